// The parser generator's frame: option scanning, names of a run, skeleton choice,
// file opening and the message sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "file_name_case.h"
#include "message_list.h"
#include "run.h"
#include "testsupport.h"
#include "vavodido.h"

namespace {

namespace fs = std::filesystem;
using VerezAdavo::ExitEnd;
using VerezAdavo::GenFile;
using GenRun = VerezAdavo::Run;
using yarel::test::CurrentDir;
using yarel::test::ScopedEnv;
using yarel::test::TempDir;
using yarel::test::writeFile;
using Lines = std::vector<std::string>;

// A scratch directory with a grammar file and a simple skeleton in it, made current.
class FrameTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so dir_ already exists when cwd_ takes its
  // path. Swapping the two declarations would read a path from an unbuilt dir_.
  FrameTest() : cwd_(dir_.path()) {
    writeFile(dir_ / "calc.y", "%%\ns: 'x';\n");
    writeFile(dir_ / "simple.sim", "$\n");
  }

  // Runs only the option scanner and the file opening on a fresh run.
  struct Opened {
    // Stands before run because run reports into this list for as long as it lives. Members are
    // destroyed in reverse order, so the run goes first and the list outlives it.
    yarel::MessageList messages;
    std::unique_ptr<GenRun> run;
    int exitCode = -1;  // -1: both steps returned normally
  };
  // The result lives on the heap so that messages keeps its address while run refers to it. The
  // grammar itself is not read here, which lets tests look at option values and names alone. Args
  // is a copy, since a program name is put in front.
  std::unique_ptr<Opened> open(std::vector<std::string> args, std::string_view unitSource = {}) {
    auto result = std::make_unique<Opened>();
    result->run = std::make_unique<GenRun>(result->messages, unitSource);
    // scanOptions expects a program name as the first entry. Without it the first real option
    // would be taken for that name.
    args.insert(args.begin(), "VavOdido");
    try {
      result->run->scanOptions(args);
      result->run->openFiles();
    } catch (const ExitEnd& exit) {
      // Early ends of a run arrive as this exception. It is caught and kept as a number, so the
      // names and messages set before the failure can still be examined, as SkeletonChoice does
      // after a code of 2.
      result->exitCode = exit.code;
    }
    return result;
  }

  // Goes through the whole generator instead of only the first two steps, and takes the options
  // without a program name. The caller gets the finished message lines, and the exit code only if
  // it passes a place for it.
  static std::vector<std::string> run(const std::vector<std::string>& args, int* exitCode = nullptr) {
    yarel::MessageList messages;
    const int code = RunParserGeneratorWithExitCode(args, messages);
    if (exitCode) *exitCode = code;
    return messages.lines();
  }

  TempDir dir_;
  CurrentDir cwd_;
  // Shields the tests from a setting in the caller's environment, which would stop option scanning
  // at the first operand. PosixOptionOrderStopsAtTheFirstOperand puts its own value over this one
  // for its duration.
  ScopedEnv noPosixOrder_{"_POSIX_OPTION_ORDER", nullptr};
};

// A missing grammar name ends with code 1, while files that cannot be opened end with code 2. The
// bool variant reports the same single line, and -v and -d add nothing to it because there is no
// name to derive outputs from.
TEST_F(FrameTest, NoGrammarFileIsOneFatalLine) {
  int code = 0;
  EXPECT_EQ(run({}, &code), std::vector<std::string>{"fatal error: grammar file not specified"});
  EXPECT_EQ(code, 1);
  yarel::MessageList messages;
  EXPECT_FALSE(RunParserGenerator({"-v", "-d"}, messages));
  EXPECT_EQ(messages.lines(), std::vector<std::string>{"fatal error: grammar file not specified"});
}

// Unprintable option characters are shown by their octal code after a leading 0: 0x01 gives 01,
// and 0x7f, which is 127 = 1*64 + 7*8 + 7, gives 0177. The colon has its own case because in
// getopt-style option strings it is a marker and not a letter.
TEST_F(FrameTest, OptionMessages) {
  struct Case {
    std::vector<std::string> args;
    std::string firstMessage;
  };
  const std::vector<Case> cases = {
      {{"-q", "-s", "simple.sim", "calc.y"}, "VavOdido: unrecognized option `-q'"},
      {{"-:", "-s", "simple.sim", "calc.y"}, "VavOdido: unrecognized option `-:'"},
      {{"-\x01", "-s", "simple.sim", "calc.y"}, "VavOdido: unrecognized option, character code 01"},
      {{"-\x7f", "-s", "simple.sim", "calc.y"}, "VavOdido: unrecognized option, character code 0177"},
      {{"-s", "simple.sim", "calc.y", "-o"}, "VavOdido: option `-o' requires an argument"},
      {{"-s", "simple.sim", "calc.y", "other.y"}, "vavodido: warning: extra arguments ignored"},
  };
  for (const Case& c : cases) {
    auto opened = open(c.args);
    const auto lines = opened->messages.lines();
    // Must be an ASSERT, since the next check reads element 0 and an empty list has none.
    ASSERT_FALSE(lines.empty()) << c.firstMessage;
    EXPECT_EQ(lines[0], c.firstMessage);
    // The run goes on after each of these messages.
    EXPECT_EQ(opened->exitCode, -1) << c.firstMessage;
    // The first operand is the grammar, so other.y in the last case is dropped with a warning and
    // does not replace calc.y.
    EXPECT_EQ(opened->run->grammarFileName, "calc.y");
  }
}

// Here -d and -s come after the operand calc.y and must still count. A non-null header shows that
// the file opening acted on -d as well.
TEST_F(FrameTest, OperandsMayStandBetweenOptions) {
  auto opened = open({"calc.y", "-d", "-s", "simple.sim"});
  EXPECT_TRUE(opened->messages.lines().empty());
  EXPECT_TRUE(opened->run->options.defines);
  EXPECT_NE(opened->run->header, nullptr);
}

// Scanning ends at calc.y, so the -d behind it becomes a second operand. That is why it causes the
// warning about extra arguments and leaves defines unset and the header unopened.
TEST_F(FrameTest, PosixOptionOrderStopsAtTheFirstOperand) {
  ScopedEnv posix("_POSIX_OPTION_ORDER", "1");
  auto opened = open({"-s", "simple.sim", "calc.y", "-d"});
  EXPECT_EQ(opened->messages.lines(), std::vector<std::string>{"vavodido: warning: extra arguments ignored"});
  EXPECT_FALSE(opened->run->options.defines);
  EXPECT_EQ(opened->run->header, nullptr);
}

// The "--" is consumed and is no operand itself: calc.y is still the grammar, and -d after it is a
// surplus operand.
TEST_F(FrameTest, DoubleDashEndsTheOptions) {
  auto opened = open({"-s", "simple.sim", "--", "calc.y", "-d"});
  EXPECT_EQ(opened->messages.lines(), std::vector<std::string>{"vavodido: warning: extra arguments ignored"});
  EXPECT_FALSE(opened->run->options.defines);
  EXPECT_EQ(opened->run->grammarFileName, "calc.y");
}

// In "-vo-d", v is a flag and o takes the rest of the entry, "-d". The separate -a has no rest, so
// it takes the next entry, also "-d". Neither text may switch on defines.
TEST_F(FrameTest, OptionArgumentsTakeTheRestOrTheNextEntry) {
  // An argument is the next entry whatever it holds, even when it looks like an option.
  auto opened = open({"-vo-d", "-s", "simple.sim", "-a", "-d", "calc.y"});
  EXPECT_TRUE(opened->run->options.verbose);
  EXPECT_FALSE(opened->run->options.defines);
  EXPECT_EQ(opened->run->options.output, "-d");
  EXPECT_EQ(opened->run->options.aText, "-d");
}

// Read letter by letter, "-version" would begin with -v, so the word has to be recognised as a
// whole. In "-vd" the letters do count one by one, and v sets verbose.
TEST_F(FrameTest, VersionBannerDoesNotSetVerbose) {
  auto opened = open({"-version", "-s", "simple.sim", "calc.y"});
  EXPECT_FALSE(opened->run->options.verbose);
  EXPECT_FALSE(fs::exists("calc.out"));
  // Any other v sets -v.
  EXPECT_TRUE(open({"-vd", "-s", "simple.sim", "calc.y"})->run->options.verbose);
}

TEST_F(FrameTest, NamesOfARun) {
  struct Case {
    std::vector<std::string> args;
    std::string parser, header, report, declHeader, guard;
  };
  // The header name replaces a final .c by .h or, without one, appends .h. The other three names
  // also drop a _tab or .tab before adding their suffix: calc.tab.c gives calc.tab.h but calc.out.
  // Only .c is cut off, so calc.cpp keeps its ending and gives calc.cpp.h. With -a the text is the
  // whole base, so no _tab is added.
  const std::vector<Case> cases = {
      {{"calc.y"}, "calc_tab.c", "calc_tab.h", "calc.out", "calc.sth", "calc.guc"},
      {{"-o", "calc.c", "calc.y"}, "calc.c", "calc.h", "calc.out", "calc.sth", "calc.guc"},
      {{"-o", "calc.tab.c", "calc.y"}, "calc.tab.c", "calc.tab.h", "calc.out", "calc.sth", "calc.guc"},
      {{"-o", "calc.cpp", "calc.y"}, "calc.cpp", "calc.cpp.h", "calc.cpp.out", "calc.cpp.sth", "calc.cpp.guc"},
      {{"-o", "p_tab", "calc.y"}, "p_tab", "p_tab.h", "p.out", "p.sth", "p.guc"},
      // Suffixes are recognised in any case; the files keep the case they were given.
      {{"-o", "Parser.TAB.C", "calc.y"}, "Parser.TAB.C", "Parser.TAB.h", "Parser.out", "Parser.sth", "Parser.guc"},
      {{"-y", "calc.y"}, "y_tab.c", "y_tab.h", "y.out", "y.sth", "y.guc"},
      {{"-b", "x", "-a", "base", "calc.y"}, "base.c", "base.h", "base.out", "base.sth", "base.guc"},
      // -b without -a names the outputs after its text, as the grammar's name would.
      {{"-b", "x", "calc.y"}, "x_tab.c", "x_tab.h", "x.out", "x.sth", "x.guc"},
      {{"--file-prefix=dir/p", "calc.y"}, "dir/p_tab.c", "dir/p_tab.h", "dir/p.out", "dir/p.sth", "dir/p.guc"},
      {{"--output=o.c", "--defines=defs.h", "calc.y"}, "o.c", "defs.h", "o.out", "o.sth", "o.guc"},
  };
  for (const Case& c : cases) {
    auto args = c.args;
    // The skeleton option goes in front so that opening succeeds in each case. The directory dir
    // does not exist, yet its case passes: with neither -v nor -d, opening the files needs nothing
    // in that place.
    args.insert(args.begin(), {"-s", "simple.sim"});
    auto opened = open(args);
    ASSERT_EQ(opened->exitCode, -1) << c.parser;
    const GenRun& r = *opened->run;
    EXPECT_EQ(r.parserFileName, c.parser);
    EXPECT_EQ(r.headerFileName, c.header);
    EXPECT_EQ(r.reportFileName, c.report);
    EXPECT_EQ(r.declHeaderName, c.declHeader);
    EXPECT_EQ(r.guardFileName, c.guard);
  }
}

// Where file names are case-sensitive, a lower-cased display name would name a
// file that does not exist; elsewhere it is lower-cased.
TEST_F(FrameTest, UnitSourceNameIsTheDisplayName) {
  // Only Calc_yacc_.y is on disk. The unit source name Calc.LY is passed separately, names no
  // existing file here, and affects the display name but not the output names, which follow -o.
  writeFile(dir_ / "Calc_yacc_.y", "%%\n");
  auto opened = open({"-s", "simple.sim", "-o", "Calc_yacc_.c", "-d", "Calc_yacc_.y"}, "Calc.LY");
  ASSERT_EQ(opened->exitCode, -1);
  EXPECT_EQ(opened->run->displayName, yarel::kFileNamesIgnoreCase ? "calc.ly" : "Calc.LY");
  EXPECT_EQ(opened->run->headerFileName, "Calc_yacc_.h");
  EXPECT_NE(opened->run->header, nullptr);
}

// Every entry of the current directory, hidden ones included.
std::vector<std::string> directoryEntries() {
  // The order in which directory_iterator yields entries is unspecified, so the names are sorted
  // to make two listings comparable with ==.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Names in the directory other than hidden temporary files.
std::vector<std::string> visibleFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.path().filename().string()[0] != '.') names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FrameTest, OutputsTakeTheirPlacesOnlyWhenTheRunSucceeds) {
  // The successful run has to come last. Its three output files stay in the directory and would
  // upset the count of two entries that is checked after the failing codes.
  for (int code : {1, 2, 0}) {
    auto opened = open({"-v", "-d", "-s", "simple.sim", "-o", "out.c", "calc.y"});
    ASSERT_EQ(opened->exitCode, -1);
    GenRun& r = *opened->run;
    ASSERT_NE(r.report, nullptr);
    ASSERT_NE(r.header, nullptr);
    r.report->write("report\n");
    r.header->write("header\n");
    // Closing the header early must not put it in place: out.h is still absent at the next check
    // and appears only after end_run(0).
    r.gf_close(r.header);  // as the reader does after the token definitions
    r.tableText->write("parser\n");
    EXPECT_EQ(visibleFiles(), (std::vector<std::string>{"calc.y", "simple.sim"})) << "while the run goes on";
    // end_run does not return, even for success; code 0 is thrown like the others.
    EXPECT_THROW(r.end_run(code), ExitEnd);
    // The run is destroyed before the directory is counted, so what it still holds until its end
    // is not mistaken for something left behind.
    opened->run.reset();
    if (code != 0) {
      std::size_t entries = 0;
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++entries;
      // The two are calc.y and simple.sim. This count takes in hidden entries too, which
      // visibleFiles would pass over.
      EXPECT_EQ(entries, 2u) << "a run ending with " << code << " leaves nothing behind";
    }
  }
  EXPECT_EQ(visibleFiles(), (std::vector<std::string>{"calc.y", "out.c", "out.h", "out.out", "simple.sim"}));
  EXPECT_EQ(yarel::test::readFile(dir_ / "out.h"), "header\n");
  EXPECT_EQ(yarel::test::readFile(dir_ / "out.out"), "report\n");
  EXPECT_EQ(yarel::test::readFile(dir_ / "out.c"), "parser\n");
}

TEST_F(FrameTest, OutputsOverInputsOrOtherOutputsAreRefusedBeforeAnythingIsWritten) {
  writeFile(dir_ / "h.out", "%%\ns: 'x';\n");  // a grammar whose name is a report's
  writeFile(dir_ / "sem.y", "%semantic_parser\n%%\ns: 'x';\n");
  writeFile(dir_ / "h.hai", "$\n");
  writeFile(dir_ / "sem.guc", "%semantic_parser\n%%\ns: 'x';\n");  // a grammar named like a guard file
  fs::create_symlink("calc.y", dir_ / "alias.c");
  // This link dangles, as p.out does not exist yet. The clash between header and report must
  // therefore be found without either file being there to compare.
  fs::create_symlink("p.out", dir_ / "p.h");  // the header would land in the report
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"-o", "calc.y", "calc.y"}, "vavodido: calc.y: refusing to write the parser file over the grammar file"},
      {{"-o", "./calc.y", "calc.y"}, "vavodido: ./calc.y: refusing to write the parser file over the grammar file"},
      {{"-o", "alias.c", "calc.y"}, "vavodido: alias.c: refusing to write the parser file over the grammar file"},
      {{"-v", "-o", "h.c", "h.out"}, "vavodido: h.out: refusing to write the report over the grammar file"},
      {{"-o", "simple.sim", "calc.y"}, "vavodido: simple.sim: refusing to write the parser file over the simple skeleton"},
      {{"-d", "-o", "h.c", "-h", "h.h", "calc.y"}, "vavodido: h.h: refusing to write the header over the hairy skeleton"},
      {{"-v", "-d", "-o", "p.c", "calc.y"}, "vavodido: p.h: refusing to write the header over the report"},
      {{"-h", "h.hai", "-o", "sem.c", "sem.guc"}, "vavodido: sem.guc: refusing to write the guard file over the grammar file"},
  };
  for (const Case& c : cases) {
    const Lines before = directoryEntries();
    auto args = c.args;
    args.insert(args.begin(), {"-s", "simple.sim"});
    int code = 0;
    // The refusal must be the only line, so nothing else may be reported before or after it.
    EXPECT_EQ(run(args, &code), Lines{c.message});
    EXPECT_EQ(code, 2) << c.message;
    // The listing includes hidden names, so a temporary file left over by a refused run would show
    // up as well.
    EXPECT_EQ(directoryEntries(), before) << c.message;
  }
  // An equal listing does not prove equal contents, since a file could have been emptied in place.
  // The inputs are therefore read back too.
  EXPECT_EQ(yarel::test::readFile(dir_ / "calc.y"), "%%\ns: 'x';\n");
  EXPECT_EQ(yarel::test::readFile(dir_ / "simple.sim"), "$\n");
  EXPECT_EQ(yarel::test::readFile(dir_ / "h.out"), "%%\ns: 'x';\n");
  EXPECT_FALSE(fs::exists(dir_ / "p.out"));
}

TEST_F(FrameTest, FailedRunLeavesEveryFileAsItWas) {
  writeFile(dir_ / "bad.y", "%token T\n%%\ns: T u {a} ;\n");      // reading goes on after the error
  writeFile(dir_ / "late.y", "%token T\n%start T\n%%\ns: T ;\n");  // fails after the token definitions
  writeFile(dir_ / "sem.y", "%semantic_parser\n%token T\n%%\ns: T u {a};\n");
  writeFile(dir_ / "h.hai", "$\n");
  // With -o p.c these are the names of all five outputs. Each holds its own old text, so a file
  // that is removed, emptied or swapped with another is noticed.
  for (const char* name : {"p.c", "p.h", "p.out", "p.sth", "p.guc"}) writeFile(dir_ / name, std::string("old ") + name);
  const Lines before = directoryEntries();
  // The runs break off at different points: in the grammar's rules, after the token definitions,
  // and at a missing grammar, simple skeleton or hairy skeleton.
  const std::vector<std::vector<std::string>> runs = {
      {"-s", "simple.sim", "bad.y"},
      {"-s", "simple.sim", "late.y"},
      {"-s", "simple.sim", "-h", "h.hai", "sem.y"},
      {"-s", "simple.sim", "missing.y"},
      {"-s", "missing.sim", "calc.y"},
      {"-s", "simple.sim", "-h", "missing.hai", "sem.y"},
  };
  for (auto args : runs) {
    args.insert(args.begin(), {"-v", "-d", "-o", "p.c"});
    int code = 0;
    run(args, &code);
    // The codes differ between these failures, so only "not zero" is asked for.
    EXPECT_NE(code, 0) << testing::PrintToString(args);
    EXPECT_EQ(directoryEntries(), before) << testing::PrintToString(args);
  }
  for (const char* name : {"p.c", "p.h", "p.out", "p.sth", "p.guc"})
    EXPECT_EQ(yarel::test::readFile(dir_ / name), std::string("old ") + name);
}

// Moving a finished file onto link.c would replace the link itself and leave real.c old. The link
// must stay a link and its target must get the new text.
TEST_F(FrameTest, LinksAreWrittenThroughAndDevicesNeverRemoved) {
  writeFile(dir_ / "real.c", "old\n");
  fs::create_symlink("real.c", dir_ / "link.c");
  int code = -1;
  run({"-s", "simple.sim", "-o", "link.c", "calc.y"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.c"));
  EXPECT_NE(yarel::test::readFile(dir_ / "real.c"), "old\n");

  // On Linux every write to /dev/full fails with "No space left on device", which gives a write
  // error on demand. The skip stands here so that the link checks above still run on other
  // systems.
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  // Write errors are failures, also for the header, and a device stays what it is.
  fs::create_symlink("/dev/full", dir_ / "full.h");
  EXPECT_EQ(run({"-d", "-s", "simple.sim", "-o", "full.c", "calc.y"}, &code),
            Lines{"vavodido: full.h: No space left on device"});
  EXPECT_EQ(code, 2);
  // The header's failure also keeps the parser file from appearing, although the parser's own path
  // was writable.
  EXPECT_FALSE(fs::exists(dir_ / "full.c"));
  EXPECT_EQ(run({"-s", "simple.sim", "-o", "/dev/full", "calc.y"}, &code),
            Lines{"vavodido: /dev/full: No space left on device"});
  EXPECT_EQ(code, 2);
  // Cleaning up after a failure must not delete the output path blindly: here it is a device, and
  // in the case before it a link to one.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "full.h"));
}

TEST_F(FrameTest, ReportThatCannotBeWrittenWholeFailsTheRun) {
  // A grammar whose report is far longer than the file size limit of the run.
  std::string grammar = "%token";
  // Two hundred tokens and one rule for each make the report grow well past the limit of 8192
  // bytes, which the last check of this test confirms.
  for (int i = 0; i < 200; ++i) grammar += " T" + std::to_string(i);
  grammar += "\n%%\ns: u";
  for (int i = 0; i < 200; ++i) grammar += " | T" + std::to_string(i) + " u";
  grammar += ";\nu: 'x';\n";
  writeFile(dir_ / "big.y", grammar);
  writeFile(dir_ / "big.out", "old report\n");
  writeFile(dir_ / "big.c", "old parser\n");
  const Lines before = directoryEntries();
  // The size limit applies to a whole process, so it is set in a child and the test process can
  // still write large files afterwards.
  const int status = yarel::test::runInChild(
      [] {
        int code = 0;
        const Lines messages = run({"-v", "-s", "simple.sim", "-o", "big.c", "big.y"}, &code);
        // A failed expectation in the child would not be counted by the parent, so the outcome is
        // packed into the exit status. With the right message it is the code itself, 2; with a
        // wrong one it is 100 more, for example 102.
        return messages == Lines{"vavodido: big.out: File too large"} ? code : 100 + code;
      },
      8192);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(directoryEntries(), before);
  EXPECT_EQ(yarel::test::readFile(dir_ / "big.out"), "old report\n");
  EXPECT_EQ(yarel::test::readFile(dir_ / "big.c"), "old parser\n");
  // Repeating the run without the limit proves that the limit, and not the grammar, caused the
  // failure.
  int code = -1;
  run({"-v", "-s", "simple.sim", "-o", "big.c", "big.y"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_GT(fs::file_size(dir_ / "big.out"), 8192u) << "without the limit the same run writes it";
}

TEST_F(FrameTest, DeclarationsHeaderIsIncludedByItsOwnNameAndMustFitThere) {
  fs::create_directory(dir_ / "sub");
  writeFile(dir_ / "sem.y", "%semantic_parser\n%%\ns: 'x';\n");
  writeFile(dir_ / "h.hai", "$\n");
  auto opened = open({"-s", "simple.sim", "-h", "h.hai", "-o", "sub/p.c", "sem.y"});
  EXPECT_EQ(opened->run->declHeaderName, "sub/p.sth");
  // A quoted #include is looked up first beside the including file. The parser is sub/p.c, so
  // "sub/p.sth" would be sought in sub/sub; the bare name is right.
  EXPECT_EQ(opened->run->declHeaderInclude, "p.sth") << "the parser file sits beside it";

  writeFile(dir_ / "q\"x.y", "%semantic_parser\n%%\ns: 'x';\n");
  int code = 0;
  // The quote in q"x.sth would end the file name early inside #include "...", so the run is
  // refused with code 2.
  EXPECT_EQ(run({"-s", "simple.sim", "-h", "h.hai", "q\"x.y"}, &code),
            Lines{"vavodido: q\"x.sth: the name cannot be written in an #include directive"});
  EXPECT_EQ(code, 2);
}

TEST_F(FrameTest, OpenFailuresEndWithCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The third case names p.out although p.c lies in the same missing directory: the report is
  // opened at the start, so its failure is the one reported.
  const std::vector<Case> cases = {
      {{"-s", "simple.sim", "missing.y"}, "vavodido: missing.y: No such file or directory"},
      {{"-s", "nowhere/simple.sim", "calc.y"}, "vavodido: nowhere/simple.sim: No such file or directory"},
      {{"-v", "-o", "nowhere/p.c", "-s", "simple.sim", "calc.y"}, "vavodido: nowhere/p.out: No such file or directory"},
  };
  for (const Case& c : cases) {
    int code = 0;
    EXPECT_EQ(run(c.args, &code), std::vector<std::string>{c.message});
    EXPECT_EQ(code, 2);
  }
}

TEST_F(FrameTest, SkeletonChoice) {
  // All four variables are cleared first, so that the built-in paths are seen whatever the
  // caller's environment holds.
  ScopedEnv noSimple("VAVODIDO_SIMPLE", nullptr);
  ScopedEnv noHairy("VAVODIDO_HAIRY", nullptr);
  ScopedEnv noTev("TEV", nullptr);
  ScopedEnv noInit("INIT", nullptr);
  auto opened = open({"calc.y"});
  // The code is 2 because the default skeleton cannot be opened, so this check needs a machine
  // without /usr/lib/vavodido.sim. The names are set before the opening and can be read after the
  // failure.
  EXPECT_EQ(opened->exitCode, 2);
  EXPECT_EQ(opened->run->simpleSkeletonName, "/usr/lib/vavodido.sim");
  EXPECT_EQ(opened->run->hairySkeletonName, "/usr/lib/vavodido.hai");
  {
    ScopedEnv init("INIT", "/init");
    EXPECT_EQ(open({"calc.y"})->run->simpleSkeletonName, "/init/usr/lib/vavodido.sim");
    ScopedEnv tev("TEV", "/tev/");  // TEV wins over INIT; one '/' joins them
    EXPECT_EQ(open({"calc.y"})->run->hairySkeletonName, "/tev/usr/lib/vavodido.hai");
    // A variable naming the skeleton itself wins over TEV and INIT, which only supply a directory
    // in front of the default path.
    ScopedEnv simple("VAVODIDO_SIMPLE", "simple.sim");
    ScopedEnv hairy("VAVODIDO_HAIRY", "h.hai");
    auto fromEnv = open({"calc.y"});
    // No h.hai exists here, yet the run opens: calc.y is not a semantic grammar, so its hairy
    // skeleton is named but not needed.
    EXPECT_EQ(fromEnv->exitCode, -1);
    EXPECT_EQ(fromEnv->run->simpleSkeletonName, "simple.sim");
    EXPECT_EQ(fromEnv->run->hairySkeletonName, "h.hai");
    // Options win over the environment. Neither a.sim nor b.hai exists, which does not matter,
    // because only the chosen name is looked at.
    EXPECT_EQ(open({"-s", "a.sim", "-h", "b.hai", "calc.y"})->run->hairySkeletonName, "b.hai");
  }
}

// The hairy skeleton h.hai is present, so the missing simple one is the sole reason for code 2.
TEST_F(FrameTest, MissingSimpleSkeletonFailsEvenForSemanticParsers) {
  writeFile(dir_ / "sem.y", "%semantic_parser\n%%\ns: 'x';\n");
  writeFile(dir_ / "h.hai", "$\n");
  int code = 0;
  run({"-s", "none.sim", "-h", "h.hai", "sem.y"}, &code);
  EXPECT_EQ(code, 2);
}

TEST_F(FrameTest, MessageSinkJoinsPiecesIntoLines) {
  yarel::MessageList messages;
  GenRun run(messages, {});
  run.message_printf("%s contains ", "g.y");
  run.message_printf("%d useless rule%s", 2, "s");
  run.message_putc('.');
  // Pieces are held back until a line feed arrives; the three calls so far form one unfinished
  // line, and the list is still empty.
  EXPECT_EQ(messages.size(), 0u);
  run.message_putc('\n');
  // One call may hold several lines. This one gives "a", "b" and an empty line, while "never
  // ended" has no line feed and does not show up in the list.
  run.message_printf("a\nb\n\nnever ended");
  EXPECT_EQ(messages.lines(), (std::vector<std::string>{"g.y contains 2 useless rules.", "a", "b", ""}));
}

TEST_F(FrameTest, FatalErrorShowsItsTextVerbatim) {
  auto opened = open({"-s", "simple.sim", "calc.y"});
  GenRun& r = *opened->run;
  r.lineno = 7;
  try {
    // fatal_error takes plain text, so both percent signs stay in the message. fatal_errorf below
    // takes a format, where %% becomes a single one.
    r.fatal_error("multiple %%start declarations");
  } catch (const ExitEnd& exit) {
    EXPECT_EQ(exit.code, 1);
  }
  try {
    r.fatal_errorf("symbol %s redefined, 100%%", "A");
  } catch (const ExitEnd&) {
  }
  try {
    r.limit_error("states");
  } catch (const ExitEnd&) {
  }
  EXPECT_EQ(opened->messages.lines(),
            (std::vector<std::string>{"\"calc.y\", line 7: multiple %%start declarations",
                                      "\"calc.y\", line 7: symbol A redefined, 100%",
                                      "\"calc.y\", line 7: limit of 32767 exceeded, too many states"}));
}

TEST_F(FrameTest, EndRunWritesTheParserFileOnlyOnSuccess) {
  // The failing code goes first, because the p.c written by the successful run would make the
  // check for its absence fail.
  for (int code : {1, 0}) {
    auto opened = open({"-s", "simple.sim", "-o", "p.c", "calc.y"});
    GenRun& r = *opened->run;
    VerezAdavo::gf_printf(r.tableText, "int x = %d;\n", 1);
    int thrown = -1;
    try {
      r.end_run(code);
    } catch (const ExitEnd& exit) {
      thrown = exit.code;
    }
    // Had end_run returned normally, thrown would still be -1, which matches neither code.
    EXPECT_EQ(thrown, code);
    EXPECT_EQ(fs::exists("p.c"), code == 0);
    // A second end_run in the same run closes nothing twice.
    EXPECT_THROW(r.end_run(1), ExitEnd);
  }
  // The file is still whole although end_run(1) was called after the successful end, so a late
  // failing call does not take back a placed output.
  EXPECT_EQ(yarel::test::readFile(dir_ / "p.c"), "int x = 1;\n");
}

TEST(GenFile, TextModeReadsCrLfAsOneLineFeed) {
  TempDir dir;
  // Only a carriage return directly before a line feed is dropped. The one between b and c and the
  // one at the very end have no line feed after them and are kept.
  writeFile(dir / "t", "a\r\nb\rc\r");
  GenFile file(GenFile::kRead | GenFile::kText, (dir / "t").string());
  ASSERT_TRUE(file.ok());
  std::string read;
  // The result is kept in an int because -1 marks the end; in a char it could not be told from the
  // byte 0xff.
  for (int c; (c = file.getc()) != -1;) read.push_back(static_cast<char>(c));
  EXPECT_EQ(read, "a\nb\rc\r");
  // Stepping back after the end has no effect; before it, one byte.
  file.ungetc();
  EXPECT_EQ(file.getc(), -1);
  file.rewind();
  EXPECT_EQ(file.getc(), 'a');
  file.ungetc();
  EXPECT_EQ(file.getc(), 'a');
}

TEST(ParserGeneratorProgram, ExitCodesAndMessages) {
  TempDir dir;
  const std::string program = yarel::test::shellQuote((yarel::test::programDir() / "vavodido").string());
  // Each command runs inside the empty scratch directory, so x.y is sure to be missing.
  const std::string cd = "cd " + yarel::test::shellQuote(dir.path().string()) + " && ";
  auto none = yarel::test::runCommand(cd + program);
  EXPECT_EQ(none.exitCode, 1);
  // The program adds the hint about --help itself; the message list in NoGrammarFileIsOneFatalLine
  // has the first line only. The failure to open x.y below gets no such hint.
  EXPECT_EQ(none.output, "fatal error: grammar file not specified\nTry 'vavodido --help' for more information.\n");
  auto unknown = yarel::test::runCommand(cd + program + " -q x.y");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.output,
            "VavOdido: unrecognized option `-q'\nvavodido: x.y: No such file or directory\n");
  auto version = yarel::test::runCommand(cd + program + " -version");
  // The banner does not end the run. Scanning goes on, finds no grammar name and ends with the
  // usual fatal line.
  EXPECT_EQ(version.output, "TEV VavOdido version 1.11\nfatal error: grammar file not specified\n"
                            "Try 'vavodido --help' for more information.\n");
  auto help = yarel::test::runCommand(cd + program + " --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("usage: vavodido"), std::string::npos);
}

}  // namespace
