// The main of the widget tests: a QApplication for the whole run, on the offscreen
// platform unless the environment names another one (to watch the tests on a
// display, run them with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QApplication>

namespace {

// The offscreen platform notes every window-manager request it cannot carry out
// (raising a window, size hints); those notes say nothing about the test.
QtMessageHandler standardHandler = nullptr;

void SkipPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  standardHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  standardHandler = qInstallMessageHandler(SkipPlatformNotes);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
