// TMainForm, the main window: the generator options, the drop panel, the new-unit
// and option-reset buttons, the help picture and the progress text.
//
// The window is the compile driver's host. Files dropped on the panel (or named
// on the command line) go to CompileDriver::CompileFile; the 100 ms timer calls
// ExecuteTimerTimer; a worker's wake-up comes back to this thread as a queued call
// that runs the driver's completion step. Every job reads the options from the
// controls at its start. The controls are loaded from the per-user settings when
// the window is created and saved when it closes (or the settings deleted after an
// option reset).
//
// Closing the window ends the session: the files still waiting are dropped, the
// settings are saved, and a generator that runs goes on to its end in its
// messages window. Once no generator runs and the last messages window has been
// closed, the window says sessionEnded, on which the program ends.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "compile_driver.h"
#include "generator_options.h"
#include "settings_store.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
class TFileDropPanel;

namespace yarel::gui {

class DesktopServices;
class TDatas;

// What the window is made with; the program passes the real ones, the tests their own.
struct MainFormSetup {
  // Where the options persist.
  std::unique_ptr<SettingsStore> settings;
  // The directory of the program, where the template and the help documents ship.
  QString programDirectory;
  // Message boxes, file dialogs and opening documents; must outlive the window.
  DesktopServices* desktop = nullptr;
  GeneratorEntries generators = GeneratorEntries::BuiltIn();
};

class TMainForm : public QWidget, private DriverServices {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 701;
  static constexpr int kClientHeight = 340;
  static constexpr int kOptimizeItems = 6;

  explicit TMainForm(MainFormSetup setup, QWidget* parent = nullptr);
  // Waits for a running generator, then saves the options unless a close did.
  ~TMainForm() override;

  // Hands files to the driver as one drop, in order (the command line's files).
  void compileFiles(const QStringList& paths);

  // The options as the controls show them, and back.
  GeneratorOptions optionsFromControls() const;
  void setControls(const GeneratorOptions& options);

  const CompileDriver& driver() const { return *driver_; }
  int createdUnits() const { return createdUnits_; }
  // Messages windows not yet closed.
  int openMessagesWindows() const { return openMessagesWindows_; }

  // Event handlers, named after their control and event.
  void FileDropPanelFileDrop(int index, int count, const QString& fileName, int x, int y);
  void ExecuteTimerTimer();
  void CloseBtnClick();
  void MinimizeBtnClick();
  void SkeltonBrowseBtnClick();
  void SimpleBrowseBtnClick();
  void HairyBrowseBtnClick();
  void InitBtnClick();
  void NewBtnClick();
  void HelpImageMouseDown(Qt::MouseButton button);

  // The controls, under the names the settings and the tests know them by.
  QGroupBox* CommandGroupBox;
  QCheckBox* Opt_Fb;
  QCheckBox* Opt_Fd;
  QCheckBox* Opt_Fi;
  QCheckBox* Opt_FI_;
  QCheckBox* Opt_FL;
  QCheckBox* Opt_F8;
  QGroupBox* Opt_FOptimize;
  QButtonGroup* Opt_FOptimizeItems;
  QLabel* Label1;
  QLineEdit* SkeltonEdit;
  QPushButton* SkeltonBrowseBtn;
  QLabel* Label4;
  QLineEdit* ZedEdodExt;
  QGroupBox* GroupBox1;
  QCheckBox* Opt_Bd;
  QCheckBox* Opt_Bt;
  QCheckBox* Opt_Bl;
  QCheckBox* Opt_Bv;
  QLabel* Label2;
  QLineEdit* SimpleEdit;
  QPushButton* SimpleBrowseBtn;
  QLabel* Label3;
  QLineEdit* HairyEdit;
  QPushButton* HairyBrowseBtn;
  QLabel* Label5;
  QLineEdit* VavOdidoExt;
  TFileDropPanel* FileDropPanel;
  QLabel* Label7;
  QLabel* Label6;
  QLabel* HelpImage;
  QLabel* ProgressLabel;
  QListWidget* RemFilesListBox;
  QPushButton* NewBtn;
  QPushButton* InitBtn;
  QPushButton* MinimizeBtn;
  QPushButton* CloseBtn;
  QTimer* ExecuteTimer;

 signals:
  // The window has closed, no generator runs and every messages window has been
  // closed: nothing of the session is left. Said once.
  void sessionEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // DriverServices: what the compile driver asks of its host.
  GeneratorOptions currentOptions() override { return optionsFromControls(); }
  void setProgressText(const std::string& text) override;
  void showMessage(const std::string& text, const std::string& caption) override;
  std::shared_ptr<MessagesWindow> newMessagesWindow() override;
  void wakeOwner() override;

  void createControls();
  void arrangeTabOrder();
  void browse(QLineEdit* edit, const QString& title);
  int optimizedIndex() const;
  void setOptimizedIndex(int index);
  // The hidden pending-file list shows the driver's queue.
  void showQueue();
  // Where a new messages window goes: see CascadePosition.
  void placeMessagesWindow(TDatas* window);
  void saveSettings();
  // Says sessionEnded once the window has closed and nothing of its runs is left.
  void endSessionIfDone();
  // Where a file shipped with the program is: beside it, else in its data directories.
  QString dataFilePath(const QString& name) const;

  std::unique_ptr<SettingsStore> settings_;
  QString programDirectory_;
  DesktopServices* desktop_;
  bool resetRequested_ = false;
  bool settingsSaved_ = false;
  bool closed_ = false;
  bool sessionEnded_ = false;
  int createdUnits_ = 0;
  int openMessagesWindows_ = 0;
  QPointer<TDatas> lastPlacedWindow_;
  std::unique_ptr<CompileDriver> driver_;
};

// The top left corner of a new messages window's frame of `frameSize`: one step
// right of and below `previousFrame` (the last messages window placed that is still
// open, else the main window), so that the title bars of the earlier windows stay
// in sight. A window that would leave `screen` starts again at its top left
// corner.
QPoint CascadePosition(const QRect& previousFrame, const QSize& frameSize, const QRect& screen, int step);

}  // namespace yarel::gui
