// Generator runs through the windows: drops on the panel become runs, each in a
// messages window that follows its run live, refuses to close until the run has
// ended and then frees itself; the queue waits in the hidden list; the real
// generators on a grammar, a failing grammar, a scanner specification and a unit;
// files from the command line.
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "desktop_fixture.h"

namespace yarel::gui::test {
namespace {

using yarel::test::readFile;
using yarel::test::ScopedEnv;
using yarel::test::WaitUntil;
using yarel::test::writeFile;

// A stand-in generator that reports one line, then waits until the test lets it
// finish, so that a run can be watched while it goes on.
class HeldGenerator {
 public:
  ~HeldGenerator() { release(); }

  GeneratorEntries entries() {
    auto entry = [this](const std::vector<std::string>& arguments, MessageList& messages, std::string_view) {
      messages.append("started " + arguments.back());
      ++started_;
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return free_; });
      messages.append("still here");
      return arguments.back() != "bad.y";
    };
    return {entry, entry};
  }
  void release() {
    std::lock_guard lock(mutex_);
    free_ = true;
    released_.notify_all();
  }
  int started() const { return started_; }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_ = false;
  std::atomic<int> started_{0};
};

class RunsTest : public DesktopTest {
 protected:
  RunsTest() : yarel_("YAREL", yarel::test::programDir().string().c_str()) { fs::create_directories(work()); }

 private:
  ScopedEnv yarel_;  // the default skeleton paths name the programs' directory
};

TEST_F(RunsTest, AMessagesWindowFollowsItsRunAndClosesOnlyAfterIt) {
  HeldGenerator generator;
  auto form = makeForm(generator.entries());
  writeFile(work() / "one.y", "");
  writeFile(work() / "two.y", "");
  dropFiles(*form, {work() / "one.y", work() / "two.y"});

  // The first file runs at once, the second waits in the hidden list.
  ASSERT_EQ(messagesWindows(*form).size(), 1);
  QPointer<TDatas> window = messagesWindows(*form)[0];
  EXPECT_EQ(window->windowTitle(), QStringLiteral("one.y"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(form->ProgressLabel->text(), QStringLiteral("Compiling vavodido unit..."));
  ASSERT_EQ(form->RemFilesListBox->count(), 1);
  EXPECT_EQ(form->RemFilesListBox->item(0)->text(), Q(work() / "two.y"));

  // The hidden argument list holds what the generator got.
  EXPECT_FALSE(window->OptList->isVisible());
  ASSERT_GT(window->OptList->count(), 0);
  EXPECT_EQ(window->OptList->item(window->OptList->count() - 1)->text(), QStringLiteral("one.y"));

  // The generator's first line shows while it still runs.
  ASSERT_TRUE(WaitUntil([&] { return window->ErrList->count() == 1; }));
  EXPECT_EQ(window->ErrList->item(0)->text(), QStringLiteral("started one.y"));
  EXPECT_FALSE(window->CloseBtn->isEnabled());
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());

  generator.release();
  ASSERT_TRUE(waitForIdle(*form));
  EXPECT_EQ(lines(*window), (QStringList{"started one.y", "still here", "[結果：成功]"}));
  EXPECT_TRUE(window->CloseBtn->isEnabled());
  EXPECT_EQ(form->RemFilesListBox->count(), 0);
  ASSERT_TRUE(WaitUntil([&] { return form->ProgressLabel->text().isEmpty(); }));

  // The second run got its own window, after the first had ended.
  ASSERT_EQ(messagesWindows(*form).size(), 2);
  EXPECT_EQ(messagesWindows(*form)[1]->windowTitle(), QStringLiteral("two.y"));

  // Closing with the button frees the window.
  QTest::mouseClick(window->CloseBtn, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }));
  EXPECT_EQ(messagesWindows(*form).size(), 1);
}

TEST_F(RunsTest, TheMessagesWindowKeepsItsCloseButtonFillingTheBottomPanel) {
  TDatas window(nullptr);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Datas"));
  EXPECT_EQ(window.size(), QSize(TDatas::kWidth, TDatas::kHeight));
  EXPECT_FALSE(window.CloseBtn->isEnabled());
  EXPECT_TRUE(window.CloseBtn->isDefault());
  EXPECT_EQ(window.CloseBtn->text(), QStringLiteral("閉じる(&X)"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_FALSE(window.OptList->isVisible());
  EXPECT_EQ(window.OptList->height(), 105);
  for (const QSize size : {QSize(704, 346), QSize(420, 200), QSize(900, 500)}) {
    window.resize(size);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Panel1->geometry(), QRect(0, size.height() - 34, size.width(), 34));
    EXPECT_EQ(window.CloseBtn->geometry(), window.Panel1->rect());
    EXPECT_EQ(window.ErrList->geometry(), QRect(0, 0, size.width(), size.height() - 34));
  }
}

TEST_F(RunsTest, AGrammarRunsThroughTheParserGenerator) {
  writeFile(work() / "calc.y",
            "%token NUM\n%left '+'\n%%\nexpr : expr '+' expr { $$ = $1 + $3; }\n     | NUM\n     ;\n%%\n");
  auto form = makeForm();
  dropFiles(*form, {work() / "calc.y"});
  ASSERT_EQ(messagesWindows(*form).size(), 1);
  TDatas* window = messagesWindows(*form)[0];
  // The completion step needs this thread: nothing can have enabled the button yet.
  EXPECT_FALSE(window->CloseBtn->isEnabled());
  ASSERT_TRUE(waitForIdle(*form));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("calc.y"));
  EXPECT_EQ(lines(*window).last(), QStringLiteral("[結果：成功]"));
  EXPECT_TRUE(window->CloseBtn->isEnabled());
  EXPECT_TRUE(fs::exists(work() / "calc.c"));
}

TEST_F(RunsTest, AFailingGrammarShowsItsMessagesAndTheFailureLine) {
  writeFile(work() / "bad.y", "%token A\n%%\ns : A {\n");
  auto form = makeForm();
  dropFiles(*form, {work() / "bad.y"});
  ASSERT_TRUE(waitForIdle(*form));
  const QStringList shown = lines(*messagesWindows(*form)[0]);
  ASSERT_GE(shown.size(), 2);
  EXPECT_EQ(shown.last(), QStringLiteral("[結果：失敗]"));
  EXPECT_TRUE(shown.first().startsWith(QStringLiteral("\"bad.y\", line"))) << shown.first().toStdString();
  EXPECT_FALSE(fs::exists(work() / "bad.c"));
}

TEST_F(RunsTest, AScannerSpecificationGetsARunWhateverTheScannerGeneratorSays) {
  writeFile(work() / "words.l", "%%\n[a-z]+  return 1;\n");
  auto form = makeForm();
  dropFiles(*form, {work() / "words.l"});
  EXPECT_EQ(form->ProgressLabel->text(), QStringLiteral("Compiling zededod unit..."));
  ASSERT_TRUE(waitForIdle(*form));
  TDatas* window = messagesWindows(*form)[0];
  EXPECT_EQ(window->windowTitle(), QStringLiteral("words.l"));
  EXPECT_EQ(window->OptList->item(0)->text(), QStringLiteral("-Cem"));
  const QString last = lines(*window).last();
  EXPECT_TRUE(last == QStringLiteral("[結果：成功]") || last == QStringLiteral("[結果：失敗]"));
}

TEST_F(RunsTest, AUnitIsSplitCompiledAndMerged) {
  writeFile(work() / "u.ly",
            "@BEGIN_HEADER\nint yyparse(void);\n@END_HEADER\n"
            "@BEGIN_DECLARATION\n#include <cstdio>\n@END_DECLARATION\n"
            "@BEGIN_YACC\n%token A\n%%\ns : A ;\n%%\n@END_YACC\n"
            "@BEGIN_IMPLEMENTATION\nint main() { return 0; }\n@END_IMPLEMENTATION\n");
  auto form = makeForm();
  dropFiles(*form, {work() / "u.ly"});
  ASSERT_TRUE(waitForIdle(*form));
  ASSERT_EQ(messagesWindows(*form).size(), 1);
  TDatas* window = messagesWindows(*form)[0];
  EXPECT_EQ(window->windowTitle(), QStringLiteral("u_yacc_.y"));
  EXPECT_EQ(lines(*window).last(), QStringLiteral("[結果：成功]"));
  EXPECT_TRUE(fs::exists(work() / "u.h"));
  const std::string merged = readFile(work() / "u.cpp");
  EXPECT_EQ(merged.rfind("#include \"u.h\"\n", 0), 0u);
  EXPECT_NE(merged.find("int main()"), std::string::npos);
  EXPECT_FALSE(fs::exists(work() / "u_yacc_.y"));
}

TEST_F(RunsTest, FilesFromTheCommandLineAreOneDropInOrder) {
  for (const char* name : {"b.y", "a.y"}) writeFile(work() / name, "%token A\n%%\ns : A ;\n");
  auto form = makeForm();
  yarel::test::CurrentDir inWork(work());
  form->compileFiles({QStringLiteral("b.y"), QStringLiteral("a.y")});
  ASSERT_TRUE(waitForIdle(*form));
  const QList<TDatas*> windows = messagesWindows(*form);
  ASSERT_EQ(windows.size(), 2);
  EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("b.y"));
  EXPECT_EQ(windows[1]->windowTitle(), QStringLiteral("a.y"));
  for (TDatas* window : windows) EXPECT_EQ(lines(*window).last(), QStringLiteral("[結果：成功]"));
}

TEST_F(RunsTest, ClosingTheMainWindowWaitsForTheRunningGenerator) {
  HeldGenerator generator;
  auto form = makeForm(generator.entries());
  writeFile(work() / "one.y", "");
  dropFiles(*form, {work() / "one.y"});
  ASSERT_TRUE(WaitUntil([&] { return generator.started() == 1; }));
  QPointer<TDatas> window = messagesWindows(*form)[0];
  std::thread releaser([&generator] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    generator.release();
  });
  form.reset();
  releaser.join();
  EXPECT_TRUE(window.isNull());
  // The options were saved on the way out.
  EXPECT_TRUE(fs::exists(settingsFile()));
}

}  // namespace
}  // namespace yarel::gui::test
