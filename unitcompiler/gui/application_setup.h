// What the desktop program sets up on its application object before the main
// window exists: its names and icon, the windows' face, Qt's own dialogs in
// Japanese, and who decides when the program ends (the main window's session,
// not Qt's count of open windows).
#pragma once

class QApplication;
class QCoreApplication;
class QTranslator;

namespace yarel::gui {

// The program's title, as the task bar and the exception display name it. Window
// titles are each window's own text: no application name is appended to them.
inline constexpr const char* kApplicationTitle = "vavodido & zededod";

void SetUpApplication(QApplication& application);

// Installs Qt's Japanese translation of its own texts (the buttons and questions
// of the file dialogs and message boxes), so that the stock dialogs speak the
// language of the windows. Returns the installed translator, owned by
// `application`, or nullptr when the translation is not on this system; the
// dialogs then stay in English.
QTranslator* InstallQtJapanese(QCoreApplication& application);

}  // namespace yarel::gui
