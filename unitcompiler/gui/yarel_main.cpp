// yarel, the desktop program: sets YAREL to its own directory, shows the main
// window with the stored options and runs the event loop. Files named on the
// command line are handled as one drop on the window, in order. The program ends
// when the main window's session does: the window has closed, the run it left
// going has ended and the last messages window has been closed.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <exception>

#include "MainF.h"
#include "application_setup.h"
#include "desktop_services.h"
#include "environment.h"
#include "settings_store.h"

namespace {

// Shows an exception that reaches the event loop instead of ending the program
// with it: the user's work in other windows goes on.
class TApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      QMessageBox::critical(nullptr, QString::fromUtf8(yarel::gui::kApplicationTitle),
                            QString::fromLocal8Bit(error.what()));
    } catch (...) {
      QMessageBox::critical(nullptr, QString::fromUtf8(yarel::gui::kApplicationTitle),
                            QStringLiteral("unknown exception"));
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Before anything starts a thread: the generators read it from the environment.
  const std::string programDirectory = yarel::SetProgramDirectoryVariable(argc > 0 ? argv[0] : nullptr);

  TApplication application(argc, argv);
  yarel::gui::SetUpApplication(application);

  yarel::gui::QtDesktopServices desktop;
  yarel::gui::MainFormSetup setup;
  setup.settings = yarel::OpenUserSettingsStore();
  setup.programDirectory = programDirectory.empty() ? QCoreApplication::applicationDirPath()
                                                    : QString::fromStdString(programDirectory);
  setup.desktop = &desktop;
  yarel::gui::TMainForm mainForm(std::move(setup));
  QObject::connect(&mainForm, &yarel::gui::TMainForm::sessionEnded, &application, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  mainForm.show();

  // Whatever Qt left of the command line names files.
  const QStringList files = QCoreApplication::arguments().mid(1);
  if (!files.isEmpty()) {
    QTimer::singleShot(0, &mainForm, [&mainForm, files] { mainForm.compileFiles(files); });
  }
  return QApplication::exec();
}
