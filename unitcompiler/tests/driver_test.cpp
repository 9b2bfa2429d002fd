// The compile driver with stand-in generators: dispatch, argument lists, the queue
// and the tick, the worker and its completion step, and whole units.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "compile_driver.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using yarel::CompileDriver;
using yarel::GeneratorOptions;
using yarel::MessagesWindow;
using yarel::QueueEntry;
using yarel::test::CurrentDir;
using yarel::test::readFile;
using yarel::test::ScopedEnv;
using yarel::test::TempDir;
using yarel::test::writeFile;
using Strings = std::vector<std::string>;

// Drives CompileDriver from the test's thread with a recording host and fake generators, so that a
// run can be frozen, inspected and ended at a chosen point. CompileFile or a timer tick starts a
// run; the fake generator records its call and blocks while held; completeRun releases it, waits
// for the wake and then runs the completion step that finishes the window. The current directory
// and the environment belong to the whole process, so the fixture sets both. The limit below
// bounds the wait for a wake, so a missing one fails a test instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(20);

// The host of the driver, recording what the user would see.
class FakeHost : public yarel::DriverServices {
 public:
  // Returned by value from the public field, so a test that edits the field between two jobs
  // affects the later one.
  GeneratorOptions currentOptions() override { return options; }
  void setProgressText(const std::string& text) override { progress.push_back(text); }
  void showMessage(const std::string& text, const std::string& caption) override {
    messages.push_back(caption + ": " + text);
    // The hook runs inside the call, after the text is recorded, which lets a test re-enter the
    // driver while its message is still up.
    if (onMessage) onMessage();
  }
  // The host keeps its own reference, so a window can still be inspected after its run. The
  // vector's order is the order in which windows were opened.
  std::shared_ptr<MessagesWindow> newMessagesWindow() override {
    windows.push_back(std::make_shared<MessagesWindow>());
    return windows.back();
  }
  // Wakes are counted under the lock, so one that arrives before the test starts waiting is not
  // lost.
  void wakeOwner() override {
    std::lock_guard lock(mutex_);
    ++wakes_;
    wakeSignal_.notify_all();
  }

  // Waits until a worker has asked for its completion step.
  bool waitForWake() {
    std::unique_lock lock(mutex_);
    // The predicate covers both an early wake and a spurious one. A successful wait uses up one
    // wake, so each completed run must bring its own.
    if (!wakeSignal_.wait_for(lock, kPatience, [this] { return wakes_ > 0; })) return false;
    --wakes_;
    return true;
  }

  // These records have no lock, unlike the wake counter; they must not be touched by two threads
  // at once.
  GeneratorOptions options;
  Strings progress;
  Strings messages;
  std::vector<std::shared_ptr<MessagesWindow>> windows;
  std::function<void()> onMessage;

 private:
  std::mutex mutex_;
  std::condition_variable wakeSignal_;
  int wakes_ = 0;
};

// A generator stand-in: records each call, can be held until released, and writes
// an output file under its "-o" name the way a successful generator does.
class FakeGenerators {
 public:
  struct Call {
    std::string generator;  // "scanner" or "parser"
    Strings arguments;
    // Empty for a file dropped on its own; for a section split from a unit it is the unit's name,
    // such as "a.ly".
    std::string unitSourceName;
    fs::path currentDirectory;
  };

  // The lambdas capture this object, so it must outlive the driver that holds them.
  yarel::GeneratorEntries entries() {
    return {[this](const Strings& a, yarel::MessageList& m, std::string_view u) { return run("scanner", a, m, u); },
            [this](const Strings& a, yarel::MessageList& m, std::string_view u) { return run("parser", a, m, u); }};
  }

  // Blocks runs until release, which leaves the gate open. A test that wants to freeze the next
  // run must call this again.
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  // Read by a run outside the lock, so change both flags only while no run is in progress.
  bool fail = false;   // every run reports failure and writes nothing
  bool raise = false;  // every run throws

 private:
  bool run(const std::string& generator, const Strings& arguments, yarel::MessageList& messages,
           std::string_view unitSourceName) {
    std::unique_lock lock(mutex_);
    // Recorded before the wait, so a held run already shows up in calls(). The wait gives up the
    // mutex, so calls() and release() can take it meanwhile.
    calls_.push_back({generator, arguments, std::string(unitSourceName), fs::current_path()});
    changed_.wait(lock, [this] { return !held_; });
    lock.unlock();
    const std::string input = arguments.back();
    // Names the unit when there is one, otherwise the input: "a_lex_.l" from a.ly is reported as
    // "a.ly".
    messages.append("\"" + (unitSourceName.empty() ? input : std::string(unitSourceName)) + "\": " + generator);
    if (raise) throw std::runtime_error("stand-in failure");
    if (fail) return false;
    // The output name is relative, so the file lands in the process's current directory, which the
    // driver has set to that of the input.
    writeFile(outputName(arguments), generator + " output of " + input);
    return true;
  }

  static std::string outputName(const Strings& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      // The scanner's list joins the name to the switch ("-oX.c") and the parser's passes it as
      // the next argument. The exact match must come first: a bare "-o" also passes the prefix
      // test below and would yield an empty name.
      if (arguments[i] == "-o") return arguments[i + 1];
      if (arguments[i].rfind("-o", 0) == 0) return arguments[i].substr(2);
    }
    return "unnamed.out";
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  std::vector<Call> calls_;
};

class DriverTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Lets the running generator end and runs its completion step.
  void completeRun() { completeRunOf(driver_); }
  void completeRunOf(CompileDriver& driver) {
    // Release comes first, since a held worker would never reach its wake and the wait would time
    // out. It also lifts the hold for later runs.
    generators_.release();
    ASSERT_TRUE(host_.waitForWake()) << "the worker never asked for its completion step";
    driver.runCompletionSteps();
  }

  // Runs the driver the way the host's event loop does until nothing is left.
  void runUntilIdle() {
    for (int ticks = 0; !driver_.idle(); ++ticks) {
      ASSERT_LT(ticks, 1000) << "the driver never became idle";
      // A run in progress is finished before the tick, because a tick does nothing while the
      // driver is busy. The tick then takes the next waiting entry.
      if (driver_.busy()) completeRun();
      driver_.ExecuteTimerTimer();
    }
  }

  std::vector<QueueEntry> queued() const { return {driver_.queue().begin(), driver_.queue().end()}; }

  Strings files() const {
    Strings names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  CurrentDir restoreCurrentDir_{fs::temp_directory_path()};
  // A fixed value makes the expected skeleton paths the same on any machine.
  ScopedEnv yarel_{"YAREL", "/opt/y"};
  FakeHost host_;
  FakeGenerators generators_;
  // Declared last and so destroyed first: a worker still running uses the host and the generators,
  // which must exist until the driver has waited for it.
  CompileDriver driver_{host_, generators_.entries()};
};

TEST_F(DriverTest, FilesDroppedTogetherRunOneAfterAnother) {
  generators_.hold();
  driver_.CompileFile(path("a.l"));
  driver_.CompileFile(path("b.y"));
  EXPECT_TRUE(driver_.busy());
  EXPECT_EQ(queued(),
            (std::vector<QueueEntry>{{path("b.y"), ""}}));
  ASSERT_EQ(host_.windows.size(), 1u);
  const auto scannerWindow = host_.windows[0];
  EXPECT_EQ(scannerWindow->caption(), "a.l");
  EXPECT_TRUE(scannerWindow->running());
  EXPECT_FALSE(scannerWindow->mayClose()) << "a window may not close while its generator runs";
  EXPECT_EQ(host_.progress, Strings{"Compiling zededod unit..."});

  driver_.ExecuteTimerTimer();  // busy: the tick does nothing
  EXPECT_EQ(host_.progress.size(), 1u);
  EXPECT_EQ(driver_.queue().size(), 1u);

  completeRun();
  EXPECT_FALSE(driver_.busy());
  EXPECT_TRUE(scannerWindow->mayClose());
  EXPECT_TRUE(scannerWindow->closeEnabled());
  EXPECT_TRUE(scannerWindow->succeeded());
  EXPECT_EQ(scannerWindow->ErrList.lines(), (Strings{"\"a.l\": scanner", "[結果：成功]"}));
  EXPECT_EQ(driver_.queue().size(), 1u) << "b.y starts only with the next tick";

  // completeRun has opened the gate, so it is closed again before the tick starts b.y.
  generators_.hold();
  driver_.ExecuteTimerTimer();
  EXPECT_TRUE(driver_.queue().empty());
  ASSERT_EQ(host_.windows.size(), 2u);
  EXPECT_EQ(host_.windows[1]->caption(), "b.y");
  // The empty text between the two clears the first run's progress.
  EXPECT_EQ(host_.progress, (Strings{"Compiling zededod unit...", "", "Compiling vavodido unit..."}));
  completeRun();
  const auto calls = generators_.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].generator, "scanner");
  EXPECT_EQ(calls[1].generator, "parser");
  // Compares the directories themselves, not their spelling, so a symbolic link in the temporary
  // path does no harm.
  EXPECT_TRUE(fs::equivalent(calls[0].currentDirectory, dir_.path())) << "generators run in the file's directory";
}

// b.l waits because a.l is running, but c.y arrives when nothing runs and overtakes it, giving the
// order a.l, c.y, b.l.
TEST_F(DriverTest, OnlyARunningGeneratorMakesADropWait) {
  generators_.hold();
  driver_.CompileFile(path("a.l"));
  driver_.CompileFile(path("b.l"));
  completeRun();
  // Between the end of a run and the next tick, a drop is handled at once.
  generators_.hold();
  driver_.CompileFile(path("c.y"));
  EXPECT_TRUE(driver_.busy());
  EXPECT_EQ(host_.windows.back()->caption(), "c.y");
  EXPECT_EQ(driver_.queue().size(), 1u);
  runUntilIdle();
  Strings order;
  for (const auto& call : generators_.calls()) order.push_back(call.arguments.back());
  EXPECT_EQ(order, (Strings{"a.l", "c.y", "b.l"}));
}

TEST_F(DriverTest, OtherExtensionsAreIgnoredButChangeTheDirectory) {
  fs::create_directory(dir_ / "sub");
  driver_.CompileFile((dir_ / "sub" / "notes.txt").string());
  EXPECT_TRUE(host_.windows.empty());
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(driver_.idle());
  EXPECT_TRUE(fs::equivalent(fs::current_path(), dir_ / "sub"));

  generators_.hold();  // queued while busy, ignored when its turn comes
  driver_.CompileFile(path("a.l"));
  driver_.CompileFile(path("notes.txt"));
  // An extension must match as a whole: ".ly3" is ignored although ".ly2" is known.
  driver_.CompileFile(path("x.ly3"));
  runUntilIdle();
  EXPECT_EQ(host_.windows.size(), 1u);
}

TEST_F(DriverTest, ExtensionsDispatchWithoutRegardToCase) {
  driver_.CompileFile(path("X.L"));
  runUntilIdle();
  driver_.CompileFile(path("Y.Y"));
  runUntilIdle();
  const auto calls = generators_.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].generator, "scanner");
  // The base name keeps its case while the extension is replaced, so "X.L" gives "X.c".
  EXPECT_EQ(calls[0].arguments, (Strings{"-Cem", "-S/opt/y/zededod.ske", "-oX.c", "X.L"}));
  EXPECT_EQ(calls[1].generator, "parser");
  EXPECT_EQ(calls[1].arguments.back(), "Y.Y");
  EXPECT_TRUE(fs::exists(dir_ / "X.c"));
}

TEST_F(DriverTest, DefaultArgumentListsExpandYarel) {
  driver_.CompileFile(path("calc_lex_.l"));
  runUntilIdle();
  driver_.CompileFile(path("calc_yacc_.y"));
  runUntilIdle();
  ASSERT_EQ(host_.windows.size(), 2u);
  EXPECT_EQ(host_.windows[0]->OptList, (Strings{"-Cem", "-S/opt/y/zededod.ske", "-ocalc_lex_.c", "calc_lex_.l"}));
  EXPECT_EQ(host_.windows[1]->OptList, (Strings{"-s", "/opt/y/vavodido.sim", "-h", "/opt/y/vavodido.hai", "-o",
                                                "calc_yacc_.c", "calc_yacc_.y"}));
  EXPECT_EQ(generators_.calls()[1].arguments, host_.windows[1]->OptList);
}

TEST_F(DriverTest, ArgumentListsFollowEveryOption) {
  GeneratorOptions all;
  all.ZedEdodBacktrack = all.ZedEdodTraceDisplay = all.ZedEdodIdentUpperLower = all.VeduDavizfaced = true;
  all.ZedEdodNoLinePrepMacro = all.ZedEdod8Bits = true;
  all.VavOdidoDefTokenOutput = all.VavOdidoTrace = all.VavOdidoNoLinePrepMacro = all.VavOdidoOutFileCreation = true;
  all.VavOdidoExplain = true;
  // Any environment variable may be referenced, not just YAREL, and a path without a reference,
  // like "s.sim" below, passes through unchanged.
  all.ZedEdodSkelton = "$(HOME_OF_SKELETONS)/z.ske";
  all.VavOdidoSimple = "s.sim";
  all.VavOdidoHairy = "$YAREL/h.hai";
  all.ZedEdodExtension = "cc";
  all.VavOdidoExtension = "cpp";
  ScopedEnv skeletons("HOME_OF_SKELETONS", "/sk");
  EXPECT_EQ(yarel::ScannerJobArguments(all, "calc_lex_.l"),
            (Strings{"-b", "-d", "-i", "-I", "-L", "-8", "-Cem", "-S/sk/z.ske", "-ocalc_lex_.cc", "calc_lex_.l"}));
  EXPECT_EQ(yarel::ParserJobArguments(all, "calc_yacc_.y"),
            (Strings{"-d", "-t", "-l", "-v", "-x", "-s", "s.sim", "-h", "/opt/y/h.hai", "-o", "calc_yacc_.cpp",
                     "calc_yacc_.y"}));
  const char* const compression[] = {"-Cem", "-Cm", "-Ce", "-C", "-Cfe", "-Cf", "-Cem", "-Cem"};
  // Pairs with the array above by position. Indexes 0 to 5 select a switch; -1 and 6 are out of
  // range and fall back to "-Cem".
  const int index[] = {0, 1, 2, 3, 4, 5, -1, 6};
  for (std::size_t i = 0; i < std::size(index); ++i) {
    GeneratorOptions options;
    options.ZedEdodOptimized = index[i];
    // With the other switches at their defaults, the compression switch is the first argument.
    EXPECT_EQ(yarel::ScannerJobArguments(options, "a.l").front(), compression[i]) << index[i];
  }
}

TEST_F(DriverTest, JobsReadTheOptionsAtTheirStart) {
  generators_.hold();
  driver_.CompileFile(path("a.y"));
  driver_.CompileFile(path("b.y"));
  host_.options.VavOdidoExtension = "cpp";  // changed while b.y waits
  runUntilIdle();
  const auto calls = generators_.calls();
  ASSERT_EQ(calls.size(), 2u);
  // Index 5 is the output name: it follows "-s", its path, "-h", its path and "-o".
  EXPECT_EQ(calls[0].arguments[5], "a.c");
  EXPECT_EQ(calls[1].arguments[5], "b.cpp");
}

TEST_F(DriverTest, FailedOrCrashedGeneratorEndsAsFailureAndTheQueueGoesOn) {
  generators_.fail = true;
  generators_.hold();
  driver_.CompileFile(path("a.l"));
  driver_.CompileFile(path("b.y"));
  runUntilIdle();
  ASSERT_EQ(host_.windows.size(), 2u);
  EXPECT_EQ(host_.windows[0]->ErrList.lines(), (Strings{"\"a.l\": scanner", "[結果：失敗]"}));
  EXPECT_FALSE(host_.windows[0]->succeeded());
  EXPECT_EQ(host_.windows[1]->ErrList.lines().back(), "[結果：失敗]");

  // The flags are switched while the driver is idle, so no worker is reading them.
  generators_.fail = false;
  generators_.raise = true;
  driver_.CompileFile(path("c.l"));
  runUntilIdle();
  // What the generator reported before throwing is kept; the exception's text follows, and the
  // result line still comes last.
  EXPECT_EQ(host_.windows[2]->ErrList.lines(),
            (Strings{"\"c.l\": scanner", "Yarel: internal error: stand-in failure", "[結果：失敗]"}));
  EXPECT_TRUE(host_.windows[2]->closeEnabled());
}

TEST_F(DriverTest, FinishingEntryDroppedByHandMergesTheUnit) {
  writeFile(dir_ / "calc_decl_.cpp", "D\n");
  writeFile(dir_ / "calc_impl_.cpp", "I\n");
  // A ".ly2" entry is the last step of a unit. It runs at once and without a generator, so no
  // window opens.
  driver_.CompileFile(path("calc.ly2"));
  EXPECT_EQ(host_.progress, Strings{"Yarel unit after process..."});
  // Each part is followed by an extra line end, and the merged parts are deleted. The absent
  // scanner and parser outputs add nothing.
  EXPECT_EQ(readFile(dir_ / "calc.cpp"), "D\n\nI\n\n");
  EXPECT_EQ(files(), Strings{"calc.cpp"});
  EXPECT_TRUE(host_.windows.empty());
}

TEST_F(DriverTest, UnitsDroppedTogetherKeepTheirOwnNames) {
  const std::string unit =
      "@BEGIN_HEADER\nint h;\n@END_HEADER\n"
      "@BEGIN_LEX\n%%\n@END_LEX\n"
      "@BEGIN_YACC\n%%\ns: 'x';\n@END_YACC\n"
      "@BEGIN_IMPLEMENTATION\nint main() {}\n@END_IMPLEMENTATION\n";
  writeFile(dir_ / "a.ly", unit);
  writeFile(dir_ / "b.ly", unit);
  // Keeps a_lex_.l running after the first tick, so that p.l is dropped while the driver is busy.
  generators_.hold();
  driver_.CompileFile(path("a.ly"));
  driver_.CompileFile(path("b.ly"));
  // Both are split at once; no generator runs during a split.
  EXPECT_EQ(queued(),
            (std::vector<QueueEntry>{{path("a_lex_.l"), "a.ly"},
                                     {path("a_yacc_.y"), "a.ly"},
                                     {path("a.ly2"), ""},
                                     {path("b_lex_.l"), "b.ly"},
                                     {path("b_yacc_.y"), "b.ly"},
                                     {path("b.ly2"), ""}}));
  EXPECT_FALSE(driver_.busy());
  driver_.ExecuteTimerTimer();  // starts a_lex_.l
  EXPECT_TRUE(driver_.busy());
  writeFile(dir_ / "p.l", "%%\n");
  driver_.CompileFile(path("p.l"));  // a plain file dropped while the units' entries wait
  runUntilIdle();

  Strings runs;
  for (const auto& call : generators_.calls()) runs.push_back(call.arguments.back() + " as " + call.unitSourceName);
  EXPECT_EQ(runs, (Strings{"a_lex_.l as a.ly", "a_yacc_.y as a.ly", "b_lex_.l as b.ly", "b_yacc_.y as b.ly",
                           "p.l as "}));
  // Finishing entries open no window, so window indexes match the runs: 2 is b_lex_.l and 4 is
  // p.l.
  EXPECT_EQ(host_.windows[2]->ErrList.lines().front(), "\"b.ly\": scanner");
  EXPECT_EQ(host_.windows[4]->ErrList.lines().front(), "\"p.l\": scanner");
  // The parser's output precedes the scanner's. The directive says 12 because "int main() {}" is
  // the twelfth line of the unit, just as "int h;" is the second in the header check below.
  EXPECT_EQ(readFile(dir_ / "a.cpp"),
            "#include \"a.h\"\nparser output of a_yacc_.y\nscanner output of a_lex_.l\n# line 12 \"a.ly\"\n"
            "int main() {}\n\n");
  EXPECT_EQ(readFile(dir_ / "b.h"), "# line 2 \"b.ly\"\nint h;\n\n");
  // The sections and generator outputs of both units are gone, while p.c stays because p.l belongs
  // to no unit.
  EXPECT_EQ(files(), (Strings{"a.cpp", "a.h", "a.ly", "b.cpp", "b.h", "b.ly", "p.c", "p.l"}));
}

TEST_F(DriverTest, DropsDuringAMessageWaitAndTicksDoNothing) {
  writeFile(dir_ / "m.ly", "@BEGIN_LEX\n%%\n");
  // The message box runs a nested event loop: a drop and a tick arrive meanwhile.
  host_.onMessage = [this] {
    driver_.CompileFile(path("late.l"));
    driver_.ExecuteTimerTimer();
  };
  driver_.CompileFile(path("m.ly"));
  EXPECT_EQ(host_.messages, Strings{"エラー: ユニット終了宣言子 \"@END_LEX\" がみつかりません。"});
  // The nested tick came while the split was still under way, so it did not start late.l.
  EXPECT_FALSE(driver_.busy());
  // The unit's entries join the queue after its split ends, hence behind late.l. The unterminated
  // section gets no entry of its own.
  EXPECT_EQ(queued(),
            (std::vector<QueueEntry>{{path("late.l"), ""}, {path("m.ly2"), ""}}));
  // Cleared so that a further message cannot drop late.l again.
  host_.onMessage = nullptr;
  runUntilIdle();
  EXPECT_EQ(generators_.calls().size(), 1u);
  EXPECT_EQ(files(), (Strings{"late.c", "m.ly", "m_lex_.l"}));
}

TEST_F(DriverTest, MissingDirectoryIsReportedAndNothingRuns) {
  driver_.CompileFile(path("gone/a.l"));
  driver_.CompileFile(path("gone/notes.txt"));  // an ignored file needs no message
  ASSERT_EQ(host_.messages.size(), 1u);
  // Tests for a prefix only; the rest of the message is left open.
  EXPECT_EQ(host_.messages[0].rfind("エラー: ディレクトリ \"" + path("gone/") + "\"", 0), 0u) << host_.messages[0];
  EXPECT_TRUE(host_.windows.empty());
  EXPECT_TRUE(driver_.idle());
}

// The program is closing: what waits is dropped, the run in progress ends as
// usual, and nothing starts afterwards, also from a split whose message was up.
TEST_F(DriverTest, StoppingDropsTheWaitingFilesAndLetsTheRunEnd) {
  generators_.hold();
  driver_.CompileFile(path("a.l"));
  driver_.CompileFile(path("b.y"));
  driver_.CompileFile(path("c.ly"));
  // A unit dropped during a run waits unsplit as one entry, so b.y and c.ly make two. c.ly need
  // not even exist here.
  ASSERT_EQ(driver_.queue().size(), 2u);
  driver_.stopTakingFiles();
  EXPECT_TRUE(driver_.queue().empty());
  EXPECT_TRUE(driver_.busy());
  driver_.CompileFile(path("d.l"));
  EXPECT_TRUE(driver_.queue().empty()) << "a late drop is not taken";
  completeRun();
  EXPECT_TRUE(host_.windows.at(0)->closeEnabled());
  EXPECT_EQ(host_.windows[0]->ErrList.lines().back(), "[結果：成功]");
  driver_.ExecuteTimerTimer();
  EXPECT_TRUE(driver_.idle());
  EXPECT_EQ(generators_.calls().size(), 1u);
  EXPECT_EQ(host_.windows.size(), 1u);

  // A unit taken by a tick whose split reports a problem while the window closes.
  CompileDriver other(host_, generators_.entries());
  // The grammar section is complete and the scanner section lacks its end, so the split has
  // something to queue and something to report.
  writeFile(dir_ / "m.ly", "@BEGIN_YACC\n%%\n@END_YACC\n@BEGIN_LEX\n%%\n");
  generators_.hold();
  other.CompileFile(path("x.y"));
  other.CompileFile(path("m.ly"));
  completeRunOf(other);
  // The hook refers to a local driver, while the host outlives it; it must be cleared before this
  // test ends.
  host_.onMessage = [&other] { other.stopTakingFiles(); };
  other.ExecuteTimerTimer();
  host_.onMessage = nullptr;
  EXPECT_TRUE(other.queue().empty());
  EXPECT_TRUE(other.idle());
  other.ExecuteTimerTimer();
  // One call for a.l and one for x.y.
  EXPECT_EQ(generators_.calls().size(), 2u) << "the unit's grammar section is not compiled";
}

TEST(DriverLifetime, DestroyingTheDriverWaitsForItsRun) {
  TempDir dir;
  CurrentDir restore(fs::temp_directory_path());
  // Host and generators stand outside the inner block, so they still exist while the driver's
  // destructor waits for the worker.
  FakeHost host;
  FakeGenerators generators;
  generators.hold();
  std::shared_ptr<MessagesWindow> window;
  std::thread releaser;
  {
    CompileDriver driver(host, generators.entries());
    driver.CompileFile((dir.path() / "a.l").string());
    window = host.windows.at(0);
    // The release comes from another thread because this one is about to block in the destructor.
    // The pause lets the block end first.
    releaser = std::thread([&generators] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      generators.release();
    });
  }
  // Joined before the generators go away; destroying a thread that is still joinable would also
  // end the program.
  releaser.join();
  // No completion step was run by hand here, so the destructor itself must have finished the
  // window.
  EXPECT_TRUE(window->closeEnabled());
  EXPECT_EQ(window->ErrList.lines().back(), "[結果：成功]");
}

}  // namespace
