// TMainForm, the main window: the generator options, the drop panel, the new-unit
// and option-reset buttons, the help picture and the progress text.
//
// The window is the compile driver's host. Files dropped on the panel (or named
// on the command line) go to CompileDriver::CompileFile; the 100 ms timer calls
// ExecuteTimerTimer; a worker's wake-up comes back to this thread as a queued call
// that runs the driver's completion step. Every job reads the options from the
// controls at its start. The controls are loaded from the per-user settings when
// the window is created and saved when it is destroyed (or the settings deleted
// after an option reset).
#pragma once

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
  // Waits for a running generator, then saves the options.
  ~TMainForm() override;

  // Hands files to the driver as one drop, in order (the command line's files).
  void compileFiles(const QStringList& paths);

  // The options as the controls show them, and back.
  GeneratorOptions optionsFromControls() const;
  void setControls(const GeneratorOptions& options);

  const CompileDriver& driver() const { return *driver_; }
  int createdUnits() const { return createdUnits_; }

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

 protected:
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
  // Where a file shipped with the program is: beside it, else in its data directories.
  QString dataFilePath(const QString& name) const;

  std::unique_ptr<SettingsStore> settings_;
  QString programDirectory_;
  DesktopServices* desktop_;
  bool resetRequested_ = false;
  int createdUnits_ = 0;
  std::unique_ptr<CompileDriver> driver_;
};

}  // namespace yarel::gui
