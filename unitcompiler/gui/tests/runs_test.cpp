// Generator runs through the windows: drops on the panel become runs, each in a
// messages window that follows its run live, refuses to close until the run has
// ended and then frees itself; the queue waits in the hidden list; the real
// generators on a grammar, a failing grammar, a scanner specification and a unit;
// files from the command line; closing the main window while a run goes on; where
// new messages windows are placed.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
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

// Closing the main window ends the session: what waits is dropped, the settings
// are saved at once, the run in progress ends in its window, and the session is
// over when that window, the last, has been closed.
TEST_F(RunsTest, ClosingTheMainWindowDuringARunEndsTheSessionWithTheLastMessagesWindow) {
  HeldGenerator generator;
  auto form = makeForm(generator.entries());
  QSignalSpy ended(form.get(), &TMainForm::sessionEnded);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  for (const char* name : {"one.y", "two.y", "three.l"}) writeFile(work() / name, "");
  dropFiles(*form, {work() / "one.y", work() / "two.y", work() / "three.l"});
  ASSERT_TRUE(WaitUntil([&] { return generator.started() == 1; }));
  QPointer<TDatas> window = messagesWindows(*form)[0];
  QTest::mouseClick(form->Opt_Bv, Qt::LeftButton);  // changed in this run

  QTest::mouseClick(form->CloseBtn, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(window->isVisible()) << "the run goes on in its window";
  EXPECT_EQ(form->RemFilesListBox->count(), 0) << "the waiting files are dropped";
  GeneratorOptions saved;
  FileSettingsStore store(settingsRoot());
  LoadGeneratorOptions(store, saved);
  EXPECT_TRUE(saved.VavOdidoOutFileCreation) << "saved as the window closed";
  EXPECT_EQ(ended.count(), 0);
  EXPECT_FALSE(window->close()) << "still running";

  generator.release();
  ASSERT_TRUE(WaitUntil([&] { return window->CloseBtn->isEnabled(); }));
  EXPECT_EQ(lines(*window).last(), QStringLiteral("[結果：成功]"));
  QTest::qWait(3 * static_cast<int>(kExecuteTimerInterval.count()));
  EXPECT_EQ(generator.started(), 1) << "nothing queued runs after the window has gone";
  EXPECT_EQ(messagesWindows(*form).size(), 1);
  EXPECT_EQ(ended.count(), 0) << "the run's window is still open";

  QTest::mouseClick(window->CloseBtn, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1 && window.isNull(); }));
}

TEST_F(RunsTest, TheSessionEndsWhenTheLastOfItsWindowsCloses) {
  struct Case {
    const char* what;
    int runs;              // finished runs whose windows are open as the main window closes
    bool closeFirstBefore;  // the first of them is closed before
  };
  const Case cases[] = {{"nothing open", 0, false}, {"two windows of finished runs", 2, false},
                        {"one left of two", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = makeForm(GeneratorEntries{[](auto&, auto&, auto) { return true; }, [](auto&, auto&, auto) { return true; }});
    QSignalSpy ended(form.get(), &TMainForm::sessionEnded);
    form->show();
    std::vector<fs::path> files;
    for (int i = 0; i < c.runs; ++i) files.push_back(work() / ("f" + std::to_string(i) + ".y"));
    if (!files.empty()) dropFiles(*form, files);
    ASSERT_TRUE(waitForIdle(*form));
    QList<QPointer<TDatas>> windows;
    for (TDatas* window : messagesWindows(*form)) windows.append(window);
    ASSERT_EQ(windows.size(), c.runs);
    if (c.closeFirstBefore) windows.takeFirst()->close();

    form->close();
    for (const QPointer<TDatas>& window : windows) {
      QCoreApplication::processEvents();
      EXPECT_EQ(ended.count(), 0);
      window->close();
    }
    ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(ended.count(), 1) << "said once";
  }
}

TEST(CascadePositionTest, StepsDownAndRightWithinTheScreen) {
  const QRect screen(0, 0, 1920, 1080);
  const QSize frame(710, 372);
  struct Case {
    QRect previous;
    QPoint expected;
  };
  const Case cases[] = {
      {QRect(600, 370, 707, 366), QPoint(624, 394)},   // below and right of the main window
      {QRect(624, 394, 710, 372), QPoint(648, 418)},   // of the previous messages window
      {QRect(1200, 300, 710, 372), QPoint(0, 0)},      // would leave the right edge
      {QRect(600, 700, 710, 372), QPoint(0, 0)},       // would leave the bottom
      {QRect(1186, 684, 710, 372), QPoint(1210, 708)}, // ends exactly at the corner
  };
  for (const Case& c : cases) EXPECT_EQ(CascadePosition(c.previous, frame, screen, 24), c.expected) << c.previous.x();
  // A screen that does not start at 0,0 (a second monitor, a panel on the left).
  EXPECT_EQ(CascadePosition(QRect(3000, 500, 700, 370), frame, QRect(1920, 40, 1280, 984), 24), QPoint(1920, 40));
}

// New messages windows neither cover each other nor the main window's title, and
// stay on the screen however many runs there are.
TEST_F(RunsTest, NewMessagesWindowsCascadeOnTheScreen) {
  auto form = makeForm(GeneratorEntries{[](auto&, auto&, auto) { return true; }, [](auto&, auto&, auto) { return true; }});
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  std::vector<fs::path> files;
  for (int i = 0; i < 12; ++i) files.push_back(work() / ("f" + std::to_string(i) + ".y"));
  dropFiles(*form, files);
  ASSERT_TRUE(waitForIdle(*form));
  const QList<TDatas*> windows = messagesWindows(*form);
  ASSERT_EQ(windows.size(), 12);
  const QRect screen = form->screen()->availableGeometry();
  QPoint previous = form->frameGeometry().topLeft();
  for (TDatas* window : windows) {
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
    EXPECT_TRUE(frame.topLeft() == previous + QPoint(24, 24) || frame.topLeft() == screen.topLeft())
        << frame.x() << "," << frame.y();
    previous = frame.topLeft();
  }
  EXPECT_NE(windows[0]->pos(), form->pos());
  EXPECT_NE(windows[1]->pos(), windows[0]->pos());
}

}  // namespace
}  // namespace yarel::gui::test
