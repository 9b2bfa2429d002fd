// What the window tests share: a desktop that records instead of showing dialogs,
// a main window made against a scratch settings location and program directory,
// and real drag-and-drop onto its panel.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "DatasF.h"
#include "FDroppnl.h"
#include "MainF.h"
#include "desktop_services.h"
#include "qt_testsupport.h"
#include "settings_store.h"
#include "testsupport.h"

namespace yarel::gui::test {

namespace fs = std::filesystem;

inline QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

class FakeDesktop : public DesktopServices {
 public:
  struct Message {
    QString text;
    QString caption;
  };
  struct Opened {
    QString path;
    QString workingDirectory;
  };

  void showMessage(QWidget*, const QString& text, const QString& caption) override {
    messages.push_back({text, caption});
  }
  std::optional<QString> chooseFile(QWidget*, const FileDialogRequest& request) override {
    dialogs.push_back(request);
    if (answers.empty()) return std::nullopt;
    const QString answer = answers.front();
    answers.pop_front();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
  }
  void openDocument(const QString& path, const QString& workingDirectory) override {
    opened.push_back({path, workingDirectory});
  }

  std::vector<Message> messages;
  std::vector<FileDialogRequest> dialogs;
  // What the user picks in the next dialogs; without an answer, or with an empty
  // one, the user cancels.
  std::deque<QString> answers;
  std::vector<Opened> opened;
};

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() : keepDirectory_(fs::current_path()) {
    fs::create_directories(programDirectory());
    fs::copy_file(yarel::test::programDir() / "Yarel.unt", programDirectory() / "Yarel.unt");
  }

  fs::path programDirectory() const { return scratch.path() / "program"; }
  fs::path settingsRoot() const { return scratch.path() / "config"; }
  fs::path settingsFile() const { return FileSettingsStore(settingsRoot()).fileForKey(kSettingsKey); }
  fs::path work() const { return scratch.path() / "work"; }

  std::unique_ptr<TMainForm> makeForm(GeneratorEntries generators = GeneratorEntries::BuiltIn()) {
    MainFormSetup setup;
    setup.settings = std::make_unique<FileSettingsStore>(settingsRoot());
    setup.programDirectory = Q(programDirectory());
    setup.desktop = &desktop;
    setup.generators = std::move(generators);
    return std::make_unique<TMainForm>(std::move(setup));
  }

  // Drops `paths` on the form's drop panel as a file manager would.
  static void dropFiles(TMainForm& form, const std::vector<fs::path>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& path : paths) urls.append(QUrl::fromLocalFile(Q(path)));
    data.setUrls(urls);
    const QPoint point(20, 20);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.FileDropPanel, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.FileDropPanel, &drop);
  }

  static QList<TDatas*> messagesWindows(const TMainForm& form) {
    return form.findChildren<TDatas*>(QString(), Qt::FindDirectChildrenOnly);
  }

  static QStringList lines(const TDatas& window) {
    QStringList result;
    for (int i = 0; i < window.ErrList->count(); ++i) result.append(window.ErrList->item(i)->text());
    return result;
  }

  // Waits until nothing runs, nothing waits and every window shows its end.
  static bool waitForIdle(const TMainForm& form) {
    return yarel::test::WaitUntil([&form] {
      if (!form.driver().idle()) return false;
      for (TDatas* window : messagesWindows(form)) {
        if (!window->CloseBtn->isEnabled()) return false;
      }
      return true;
    });
  }

  yarel::test::TempDir scratch;
  FakeDesktop desktop;

 private:
  // The driver makes each dropped file's directory current.
  yarel::test::CurrentDir keepDirectory_;
};

}  // namespace yarel::gui::test
