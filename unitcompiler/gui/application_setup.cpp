// The application object of the desktop program.
#include "application_setup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "window_fonts.h"

namespace yarel::gui {

void SetUpApplication(QApplication& application) {
  // No display name: Qt would append it to every window title, the main window's
  // caption, each messages window's file name and every message box's caption.
  QApplication::setApplicationName(QStringLiteral("yarel"));
  QApplication::setApplicationVersion(QStringLiteral("1.0"));
  QApplication::setOrganizationName(QStringLiteral("VELDRIK"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/yarel/help.png")));
  QApplication::setFont(WindowFont());
  // The program ends when its main window has closed and the runs shown in the
  // messages windows are over (TMainForm::sessionEnded), whatever Qt counts as
  // the last window.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallQtJapanese(application);
}

QTranslator* InstallQtJapanese(QCoreApplication& application) {
  auto* translator = new QTranslator(&application);
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace yarel::gui
