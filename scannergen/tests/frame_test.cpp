// The scanner generator's frame: options and their checks, the skeleton choice,
// the run's files and their clean-up, the end of a run with its statistics, and
// the command-line program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "data_files.h"
#include "message_list.h"
#include "run.h"
#include "testsupport.h"
#include "zededod.h"

namespace {

namespace fs = std::filesystem;
using VeduDaviz::ExitEnd;
using ScanRun = VeduDaviz::Run;
using yarel::test::CurrentDir;
using yarel::test::readFile;
using yarel::test::ScopedEnv;
using yarel::test::TempDir;
using yarel::test::writeFile;

using Lines = std::vector<std::string>;

// "bad.l" fails after reading, before any table is built.
constexpr const char* kBadSpecMessage = "\"bad.l\", line 2: bad iteration values";

// A scratch directory, made current, with a specification "x.l" and a skeleton
// "sk"; the skeleton variables of the environment are cleared.
class FrameTest : public ::testing::Test {
 protected:
  // cwd_ is built from dir_, which works because dir_ is declared first. The three files are
  // written in the body, once both members exist, so a test can name them by bare relative names
  // such as "x.l".
  FrameTest() : cwd_(dir_.path()) {
    writeFile(dir_ / "x.l", "%%\na  ECHO;\n");
    // The minimum 2 is above the maximum 1. The pattern stands on the second line of the file,
    // which is the line kBadSpecMessage names.
    writeFile(dir_ / "bad.l", "%%\na{2,1}  ECHO;\n");
    writeFile(dir_ / "sk", "/* head */\n%%\n/* tail */\n");
  }

  // Takes a whole run through the public entry point. `args` leaves out the program name, unlike
  // the vector Run::initialise receives. The returned messages are in the order they were
  // reported, so tests can compare whole lists, and `status` may be null when only the messages
  // matter.
  static Lines run(const std::vector<std::string>& args, int* status = nullptr, std::string_view unitSource = {}) {
    yarel::MessageList messages;
    const int code = RunScannerGeneratorWithExitCode(args, messages, unitSource);
    if (status) *status = code;
    return messages.lines();
  }

  // A run object taken through initialisation only; exitStatus is -1 when
  // initialisation returned normally.
  struct Initialised {
    // Declared before `run`, which is constructed with a reference to it: members are destroyed in
    // reverse order, so the list outlives the run. Holding Initialised by unique_ptr also keeps
    // the address of the list fixed.
    yarel::MessageList messages;
    std::unique_ptr<ScanRun> run;
    int exitStatus = -1;
  };
  // Stops after initialisation so that a test can look at the options and files, or set counters
  // by hand, before calling endRun. `args` is taken by value because the program name is put in
  // front of it here.
  static std::unique_ptr<Initialised> initialise(std::vector<std::string> args, std::string_view unitSource = {}) {
    auto result = std::make_unique<Initialised>();
    result->run = std::make_unique<ScanRun>(result->messages, unitSource);
    args.insert(args.begin(), "ZedEdod");
    try {
      // A refused command line or a file that cannot be opened leaves by throwing ExitEnd.
      // Catching it here keeps the Run object alive, so SkeletonChoice can still read the options
      // of a run that failed.
      result->run->initialise(args);
    } catch (const ExitEnd& exit) {
      result->exitStatus = exit.status;
    }
    return result;
  }

  // Ends an initialised run and returns its messages.
  static int endRun(Initialised& init, int status) {
    // The result is the status carried by ExitEnd, not the one passed in:
    // WriteErrorsFailTheRunAndKeepTheOldOutput passes 0 and gets 1. A result of -1 means that
    // end_run came back without throwing, which no test expects.
    try {
      init.run->end_run(status);
    } catch (const ExitEnd& exit) {
      return exit.status;
    }
    return -1;
  }

  // The order of these members matters. The directory must exist before cwd_ can enter it, and as
  // destruction runs backwards, cwd_ is gone before dir_ is.
  TempDir dir_;
  CurrentDir cwd_;
  // A value left in the environment of whoever starts the tests would otherwise take part in the
  // skeleton choice. A test that wants a value puts another ScopedEnv on top, as SkeletonChoice
  // and StatisticsOfFullTables do.
  ScopedEnv noSkel_{"ZEDEDOD_SKEL", nullptr};
  ScopedEnv noEnv_{"ZEDEDODENV", nullptr};
  ScopedEnv noVendor_{"TEV", nullptr};
};

// The rows show defaults and clearing at work. With no option both class kinds are on; a bare -C
// switches both off, and the letters after it switch single ones back on. "-Cf", "-Ce" therefore
// ends as full table plus equivalence classes, the same as "-Cfe", since the second -C adds to the
// first.
TEST_F(FrameTest, CompressionOptionTable) {
  struct Case {
    std::vector<std::string> options;
    bool fullTable, fullSpeed, equivalence, meta;
    // The default lets rows that have nothing to do with direct code leave the last column out,
    // while the loop still checks that it stayed off.
    bool direct = false;
  };
  const std::vector<Case> cases = {
      {{}, false, false, true, true},
      {{"-Cem"}, false, false, true, true},
      {{"-C"}, false, false, false, false},
      {{"-Ce"}, false, false, true, false},
      {{"-Cf", "-Ce"}, true, false, true, false},  // only the first -C clears
      {{"-f"}, true, false, false, false},         // -f turns the default classes off
      {{"-F"}, false, true, false, false},
      {{"-CF"}, false, true, false, false},
      {{"-Cfe", "-8"}, true, false, true, false},
      // Direct code always builds over equivalence classes and has no use for meta classes.
      {{"-Cd"}, false, false, true, false, true},
      {{"-Cdm"}, false, false, true, false, true},
      {{"-f", "-Cd"}, false, false, true, false, true},  // the first -C clears -f
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    // Appended after the options under test, because option parsing ends at the first argument
    // that is not an option. Both files exist, so a failure here can only come from the options of
    // the row.
    args.insert(args.end(), {"-Ssk", "x.l"});
    auto init = initialise(args);
    SCOPED_TRACE(testing::PrintToString(c.options));
    ASSERT_EQ(init->exitStatus, -1) << testing::PrintToString(init->messages.lines());
    const VeduDaviz::Options& o = init->run->options;
    EXPECT_EQ(o.fullTable, c.fullTable);
    EXPECT_EQ(o.fullSpeed, c.fullSpeed);
    EXPECT_EQ(o.equivalenceClasses, c.equivalence);
    EXPECT_EQ(o.metaEquivalenceClasses, c.meta);
    EXPECT_EQ(o.directCode, c.direct);
  }
}

// One argument carries ten letters, and each must be taken without swallowing the rest. For `n`
// the test asks no more than that it is accepted; the other letters have an expectation below. -I
// and -o stand apart, and -I accounts for `interactive`.
TEST_F(FrameTest, SimpleFlagsShareOneArgument) {
  auto init = initialise({"-bdiLnpsTv8", "-I", "-oout.c", "-Ssk", "x.l"});
  ASSERT_EQ(init->exitStatus, -1) << testing::PrintToString(init->messages.lines());
  const VeduDaviz::Options& o = init->run->options;
  EXPECT_TRUE(o.backtrackReport && o.debug && o.caseInsensitive && o.performanceReport && o.suppressDefaultRule &&
              o.trace && o.statistics && o.interactive);
  EXPECT_FALSE(o.lineDirectives);
  EXPECT_FALSE(o.standardOutput);
  // The trailing 8 of the cluster chooses 256 character codes; 7-bit scanners have 128.
  EXPECT_EQ(o.charsetSize, 256);
  EXPECT_EQ(o.outputName, "out.c");
  EXPECT_EQ(init->run->output->name(), "out.c");
  // The report object exists because `b` was in the cluster. The assertion guards the dereference
  // on the next line.
  ASSERT_NE(init->run->backtrack, nullptr);
  EXPECT_EQ(init->run->backtrack->name(), "lex.bck");
}

// Messages are compared as complete lists, so a row also proves that the run stopped at its first
// complaint and added no second one.
TEST_F(FrameTest, MalformedArgumentsAreRefusedBeforeAnyFileIsCreated) {
  struct Case {
    std::vector<std::string> options;
    Lines messages;
  };
  // Where a row breaks several rules, the expected text fixes the order of the checks. "-Cf",
  // "-F", "-I" conflicts both over -I and over -F, and the -I message must win. "-bc" gives two
  // messages: the lower-case c is first taken as C, with its notice, and is then refused because
  // it is not an argument of its own.
  const std::vector<Case> cases = {
      {{"-bC"}, {"ZedEdod: -C flag must be given separately"}},
      {{"-Cx"}, {"ZedEdod: unknown -C option 'x'"}},
      {{"-Cfm"}, {"ZedEdod: full table and -Cm don't make sense together"}},
      // -C leaves full speed on: the first check fires before the -I one.
      {{"-F", "-I", "-Cm"}, {"ZedEdod: full table and -Cm don't make sense together"}},
      {{"-Cf", "-F", "-I"}, {"ZedEdod: full table and -I are (currently) incompatible"}},
      {{"-C", "-fF"}, {"ZedEdod: full table and -F are mutually exclusive"}},
      {{"-Cdf"}, {"ZedEdod: full table and -Cd are mutually exclusive"}},
      {{"-Cd", "-F"}, {"ZedEdod: full table and -Cd are mutually exclusive"}},
      {{"-bS"}, {"ZedEdod: -S flag must be given separately"}},
      {{"-bo"}, {"ZedEdod: -o flag must be given separately"}},
      {{"-S"}, {"ZedEdod: -S flag must be followed by the skeleton file name"}},
      {{"-bq"}, {"ZedEdod: unknown flag 'q'"}},
      {{"--help"}, {"ZedEdod: unknown option --help"}},
      {{"--header-file="}, {"ZedEdod: --header-file must be followed by = and the header file name"}},
      {{"--header-file"}, {"ZedEdod: --header-file must be followed by = and the header file name"}},
      {{"-sP"}, {"ZedEdod: -P flag must be given separately"}},
      {{"-P1x"}, {"ZedEdod: -P prefix 1x is not a C identifier"}},
      {{"-bc"},
       {"ZedEdod: Assuming use of deprecated -c flag is really intended to be -C",
        "ZedEdod: -C flag must be given separately"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-Ssk", "x.l"});
    int status = 0;
    EXPECT_EQ(run(args, &status), c.messages) << testing::PrintToString(c.options);
    EXPECT_EQ(status, 1);
    // The path is relative and resolves in the scratch directory, which is current. Finding the
    // default output name there would mean that the output was put in place before the arguments
    // were checked.
    EXPECT_FALSE(fs::exists("lex_yy.c"));
    EXPECT_FALSE(fs::exists("out.c"));
  }
}

// -o and -P take their value either from the next argument, as here, or joined to the letter, as
// in "-Pxx" below. An "x.l" read as such a value would leave the run without input, so the
// assertion on exitStatus checks the argument counting too.
TEST_F(FrameTest, PresentDayFlags) {
  auto init = initialise({"-o", "out.c", "-P", "calc_", "--header-file=calc.h", "-8", "-7", "-Ssk", "x.l"});
  ASSERT_EQ(init->exitStatus, -1) << testing::PrintToString(init->messages.lines());
  const VeduDaviz::Options& o = init->run->options;
  EXPECT_EQ(o.outputName, "out.c");
  EXPECT_EQ(init->run->output->name(), "out.c");
  EXPECT_EQ(o.prefix, "calc_");
  EXPECT_EQ(o.headerFile, "calc.h");
  EXPECT_EQ(o.charsetSize, 128);  // the last of -8 and -7

  auto joined = initialise({"-Pxx", "-Ssk", "x.l"});
  ASSERT_EQ(joined->exitStatus, -1);
  EXPECT_EQ(joined->run->options.prefix, "xx");

  int status = 0;
  // Here -o is the last argument, so there is no next one to take the name from. The run must say
  // so instead of reading past the end of the list.
  EXPECT_EQ(run({"-Ssk", "-o"}, &status), Lines{"ZedEdod: -o flag must be followed by the output file name"});
  EXPECT_EQ(status, 1);
}

// %option words choose options before anything is written; a flag of the
// command line wins over the word for the same option.
TEST_F(FrameTest, OptionWordsChooseOptions) {
  using VeduDaviz::Options;
  // `definitions` becomes the definitions section of a specification and `flags` the command line.
  // `holds` is a predicate rather than a list of expected values because each row cares about a
  // different few options.
  struct Case {
    std::string definitions;
    std::vector<std::string> flags;
    std::function<bool(const Options&)> holds;
  };
  // Reading the rows in pairs shows the precedence. "full" alone turns both class kinds off and
  // "full ecs" brings one back. With "-Cem" on the command line "full" loses, as the flag already
  // settles the table form; direct-code survives "-Cem" but gives way to "-Cf".
  const Case cases[] = {
      {"%option full", {}, [](const Options& o) { return o.fullTable && !o.equivalenceClasses && !o.metaEquivalenceClasses; }},
      {"%option fast", {}, [](const Options& o) { return o.fullSpeed && !o.equivalenceClasses; }},
      {"%option full ecs", {}, [](const Options& o) { return o.fullTable && o.equivalenceClasses; }},
      {"%option ecs", {}, [](const Options& o) { return o.equivalenceClasses && !o.metaEquivalenceClasses; }},
      {"%option nometa-ecs", {}, [](const Options& o) { return o.equivalenceClasses && !o.metaEquivalenceClasses; }},
      {"%option full", {"-Cem"}, [](const Options& o) { return !o.fullTable && o.metaEquivalenceClasses; }},
      {"%option direct-code", {}, [](const Options& o) { return o.directCode && !o.metaEquivalenceClasses; }},
      // The desktop program always gives a -C; direct code from the specification still counts.
      {"%option direct-code", {"-Cem"}, [](const Options& o) { return o.directCode; }},
      {"%option direct-code", {"-Cf"}, [](const Options& o) { return !o.directCode && o.fullTable; }},
      {"%option nodirect-code", {"-Cd"}, [](const Options& o) { return o.directCode; }},
      // Present-day specifications are 8-bit unless they or the command line say otherwise.
      {"%option noyywrap", {}, [](const Options& o) { return o.charsetSize == 256; }},
      {"%option 7bit", {}, [](const Options& o) { return o.charsetSize == 128; }},
      {"%option 8bit", {"-7"}, [](const Options& o) { return o.charsetSize == 128; }},
      {"%option noyywrap", {"-7"}, [](const Options& o) { return o.charsetSize == 128; }},
      {"%option caseless", {}, [](const Options& o) { return o.caseInsensitive; }},
      {"%option case-insensitive\n%option case-sensitive", {}, [](const Options& o) { return !o.caseInsensitive; }},
      {"%option case-sensitive", {"-i"}, [](const Options& o) { return o.caseInsensitive; }},
      {"%option always-interactive", {}, [](const Options& o) { return o.interactive; }},
      {"%option interactive batch", {}, [](const Options& o) { return !o.interactive; }},
      {"%option never-interactive", {"-I"}, [](const Options& o) { return o.interactive; }},
      {"%option nodefault debug perf-report verbose backup", {},
       [](const Options& o) {
         // The words differ from the option names: nodefault sets suppressDefaultRule, verbose
         // sets statistics, and backup sets backtrackReport.
         return o.suppressDefaultRule && o.debug && o.performanceReport && o.statistics && o.backtrackReport;
       }},
      {"%option default nodebug", {"-s", "-d"}, [](const Options& o) { return o.suppressDefaultRule && o.debug; }},
      {"%option noyywrap yylineno nowarn", {},
       [](const Options& o) { return o.yywrap == Options::FromUse::kOff && o.countLines && !o.warnings; }},
      {"%option yywrap", {}, [](const Options& o) { return o.yywrap == Options::FromUse::kOn; }},
      {"%option reentrant stack main value-pointer", {},
       [](const Options& o) {
         // valuePointer is not a plain flag: the word gives kOn here and its `no` form gives kOff
         // in the next row, so both forms are told apart by name.
         return o.reentrant && o.stateStack && o.mainRoutine && o.valuePointer == Options::ValuePointer::kOn;
       }},
      {"%option novalue-pointer", {}, [](const Options& o) { return o.valuePointer == Options::ValuePointer::kOff; }},
      {"%option prefix=\"calc_\" header-file=\"calc lex.h\" extra-type=\"struct state *\" outfile=c.c", {},
       [](const Options& o) {
         // Quoted values keep their blanks, as in "calc lex.h" and "struct state *", while an
         // unquoted value such as c.c is taken as it stands.
         return o.prefix == "calc_" && o.headerFile == "calc lex.h" && o.extraType == "struct state *" &&
                o.outputName == "c.c";
       }},
      {"%option prefix = pp", {}, [](const Options& o) { return o.prefix == "pp"; }},
      {"%option prefix=pp outfile=c.c header-file=a.h", {"-Pqq", "-oq.c", "--header-file=q.h"},
       [](const Options& o) { return o.prefix == "qq" && o.outputName == "q.c" && o.headerFile == "q.h"; }},
      {"%option nounput noinput noyyget_text noyyalloc\n%option yyalloc", {},
       [](const Options& o) {
         // Each word with `no` in front puts the rest of its name on the list, in the order read:
         // unput, input, yyget_text, yyalloc. The plain `yyalloc` on the second line takes its
         // entry off again, which leaves three.
         return o.omittedRoutines == std::vector<std::string>{"unput", "input", "yyget_text"};
       }},
      // Words with a problem change nothing; the reader reports them.
      {"%option prefix=1x debug=yes", {}, [](const Options& o) { return o.prefix == "yy" && !o.debug; }},
      // Not a directive where the token layer reads code, a comment or a table.
      {"%{\n%option full\n%}\n/* \n%option full\n*/\n  %option full\n%t\n%option full\n%t", {},
       [](const Options& o) { return !o.fullTable && o.charsetSize == 128; }},
  };
  // Rows share the one file name o.l, rewritten each time around. SCOPED_TRACE names the
  // definitions, since a failing predicate by itself prints nothing about which option was wrong.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definitions);
    writeFile(dir_ / "o.l", c.definitions + "\n%%\na  ECHO;\n");
    std::vector<std::string> args = c.flags;
    // With -t the scanner is collected in memory, so rows that set outfile, or pass -oq.c, prepare
    // no file under that name.
    args.insert(args.end(), {"-t", "-Ssk", "o.l"});
    auto init = initialise(args);
    // Initialisation must succeed even for the row with prefix=1x and debug=yes. Bad words are
    // passed over at this stage and fail the run later, when the specification itself is read; see
    // OptionWordProblemsAreReportedAtTheirLine.
    ASSERT_EQ(init->exitStatus, -1) << testing::PrintToString(init->messages.lines());
    EXPECT_TRUE(c.holds(init->run->options));
  }
}

// The token layer tells what is wrong with a word at its line: an unknown word
// is a warning and the run goes on; a word that cannot be taken fails the run.
TEST_F(FrameTest, OptionWordProblemsAreReportedAtTheirLine) {
  writeFile(dir_ / "o.l",
            "%{\n%}\n%option noyywrap bridge-to-elsewhere\n%option NOYYWRAP\n%%\na  ECHO;\n");
  int status = -1;
  EXPECT_EQ(run({"-ou.c", "-Ssk", "o.l"}, &status),
            Lines{"\"o.l\", line 3: warning - unknown %option word \"bridge-to-elsewhere\" ignored"});
  EXPECT_EQ(status, 0);
  // Removed so that the check for u.c after the next run speaks of that run and not of this
  // successful one.
  fs::remove(dir_ / "u.c");

  writeFile(dir_ / "o.l",
            "%option c++ yyclass=\"Lexer\"\n%option prefix=1x\n%option debug=yes noprefix outfile\n"
            "%option extra-type=\"int\n%option = x\n%%\na  ECHO;\n");
  EXPECT_EQ(run({"-ou.c", "-Ssk", "o.l"}, &status),
            (Lines{"\"o.l\", line 1: %option c++ is not supported: ZedEdod writes scanners in C, not C++ scanner classes",
                   "\"o.l\", line 1: %option yyclass is not supported: ZedEdod writes scanners in C, not C++ scanner "
                   "classes",
                   "\"o.l\", line 2: %option prefix=\"1x\": the value is not a C identifier",
                   "\"o.l\", line 3: %option debug takes no value",
                   "\"o.l\", line 3: %option prefix cannot be turned off; it takes a value (prefix=...)",
                   "\"o.l\", line 3: %option outfile needs a value (outfile=...)",
                   "\"o.l\", line 4: %option extra-type: missing \" after the value",
                   "\"o.l\", line 5: bad %option line at \"= x\""}));
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "u.c"));

  // nowarn keeps the warnings of the specification quiet.
  writeFile(dir_ / "o.l", "%option nowarn nosuch\n%%\n[a-z]+  ECHO;\nif  ECHO;\n");
  // Two warnings are held back here: the one for the unknown word `nosuch`, and the one for `if`,
  // which the earlier [a-z]+ leaves nothing to match. RulesThatCanNeverMatchAreReported has the
  // same two rules without nowarn and does expect the warning.
  EXPECT_EQ(run({"-ou.c", "-Ssk", "o.l"}, &status), Lines{});
  EXPECT_EQ(status, 0);
}

// The option line is built from the options in force, not copied from the command line. `d`, -Cf
// and -Pcalc_ come from the specification, `v` from the flag, and `8` from the 8-bit default that
// a %option line brings. The output name is not shown.
TEST_F(FrameTest, StatisticsShowTheOptionsOfTheSpecification) {
  writeFile(dir_ / "o.l", "%option full debug prefix=calc_\n%%\na  ECHO;\n");
  const Lines lines = run({"-v", "-ou.c", "-Ssk", "o.l"});
  ASSERT_GE(lines.size(), 3u);
  // A successful run reports no error, so the two heading lines come first and the options are at
  // index 2. In a failed run one message stands before them and the index is 3.
  EXPECT_EQ(lines[2], "  scanner options: -dv8 -Cf -Ssk -Pcalc_");
}

// The notice is no error: initialisation goes on. Since -cf is handled as a first -C, it also
// clears the default classes, which is why metaEquivalenceClasses must be off.
TEST_F(FrameTest, DeprecatedLowerCaseCIsTakenAsCompression) {
  auto init = initialise({"-cf", "-Ssk", "x.l"});
  ASSERT_EQ(init->exitStatus, -1);
  EXPECT_EQ(init->messages.lines(), Lines{"ZedEdod: Assuming use of deprecated -c flag is really intended to be -C"});
  EXPECT_TRUE(init->run->options.fullTable);
  EXPECT_FALSE(init->run->options.metaEquivalenceClasses);
}

TEST_F(FrameTest, OptionsEndAtTheFirstNonOption) {
  // "-" alone is not an option; it and everything after it are input files.
  EXPECT_EQ(run({"-Ssk", "-", "-Cx"}), Lines{"ZedEdod: can't open -"});
}

TEST_F(FrameTest, InputFileMessages) {
  int status = 0;
  // With no file name the run falls to standard input, which is refused. The blank before the
  // closing quote belongs to the message; the command-line test expects it too.
  EXPECT_EQ(run({"-Ssk"}, &status),
            Lines{"ZedEdod: input file \"standard input (stdin)\" is not supported. "});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run({"-Ssk", "missing.l"}, &status), Lines{"ZedEdod: can't open missing.l"});
  EXPECT_EQ(status, 1);
  // A name longer than any fixed message buffer arrives whole.
  const std::string longName(3000, 'n');
  EXPECT_EQ(run({"-Ssk", longName}), Lines{"ZedEdod: can't open " + longName});
  EXPECT_EQ(run({"-Snone.ske", "x.l"}), Lines{"ZedEdod: can't open skeleton file none.ske"});
  // A NUL byte would cut the name short and open x.l instead.
  const std::string cut("x.l\0y", 5);
  // The expected text holds a backslash and a zero, two visible characters in place of the NUL.
  // The name itself is built with an explicit length of 5, because a string made from the literal
  // alone would end at the NUL.
  EXPECT_EQ(run({"-Ssk", cut}), Lines{"ZedEdod: can't open x.l\\0y"});
}

// Every entry of the scratch directory, hidden ones included.
Lines directoryEntries() {
  // The order in which directory_iterator yields entries is unspecified, so the names are sorted
  // to make two lists comparable. Names alone are returned; a caller that cares about contents has
  // to read the files.
  Lines names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FrameTest, FailedRunLeavesEveryFileAsItWas) {
  writeFile(dir_ / "lex_yy.c", "old scanner\n");
  writeFile(dir_ / "My_Lex.c", "old named scanner\n");
  writeFile(dir_ / "lex.bck", "old report\n");
  // Taken after the three old files are written. Comparing against it after each run catches both
  // a file that vanished and a temporary one left behind.
  const Lines before = directoryEntries();
  // The rows stop the run at different stages: no input, input that cannot be opened, skeleton
  // that cannot be opened, and an error in the specification after initialisation has finished.
  const std::vector<std::vector<std::string>> runs = {
      {"-b", "-Ssk"},                       // no input: the output was begun by then
      {"-b", "-Ssk", "missing.l"},          // input cannot be opened
      {"-b", "-Snone.ske", "x.l"},          // skeleton cannot be opened
      {"-b", "-Ssk", "bad.l"},              // a later phase fails
      {"-b", "-oMy_Lex.c", "-Ssk", "bad.l"},  // a named output
  };
  for (const auto& args : runs) {
    int status = 0;
    run(args, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(directoryEntries(), before) << testing::PrintToString(args);
  }
  // The list of names would look the same if a file had been emptied or rewritten, so the contents
  // are compared as well.
  EXPECT_EQ(readFile(dir_ / "lex_yy.c"), "old scanner\n");
  EXPECT_EQ(readFile(dir_ / "My_Lex.c"), "old named scanner\n");
  EXPECT_EQ(readFile(dir_ / "lex.bck"), "old report\n");
}

TEST_F(FrameTest, OutputIsPreparedAtInitialisationUnlessStandardOutput) {
  auto init = initialise({"-Ssk", "x.l"});
  ASSERT_EQ(init->exitStatus, -1);
  // kCreate stands for an output that will become a file. It is already prepared, yet nothing is
  // visible under its final name until end_run succeeds.
  EXPECT_EQ(init->run->output->kind(), VeduDaviz::GenFile::Kind::kCreate);
  EXPECT_FALSE(fs::exists("lex_yy.c")) << "only a successful end puts it in place";
  // Destroys the run without end_run. The directory must then hold just the three files of the
  // fixture, so whatever was prepared for the output has to be cleaned up by the destructor.
  init->run.reset();  // a run that never reached its end leaves nothing either
  EXPECT_EQ(directoryEntries(), (Lines{"bad.l", "sk", "x.l"}));

  auto toStdout = initialise({"-t", "-Ssk", "x.l"});
  ASSERT_EQ(toStdout->exitStatus, -1);
  EXPECT_FALSE(fs::exists("lex_yy.c"));
  // For standard output the text is held in memory. A failure can then still drop it, as
  // StandardOutputModeWritesTheScannerOnSuccessOnly checks.
  EXPECT_EQ(toStdout->run->output->kind(), VeduDaviz::GenFile::Kind::kMemory);
}

// Putting a finished file in place under the given name would turn link.c into a plain file and
// leave target.c old. The test therefore checks both the link and the target, after a failed run
// and after a successful one.
TEST_F(FrameTest, LinksAreWrittenThroughAndDevicesNeverRemoved) {
  writeFile(dir_ / "target.c", "old\n");
  fs::create_symlink("target.c", dir_ / "link.c");
  run({"-olink.c", "-Ssk", "bad.l"});
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.c"));
  EXPECT_EQ(readFile(dir_ / "target.c"), "old\n");

  auto succeeded = initialise({"-olink.c", "-Ssk", "x.l"});
  succeeded->run->out("new\n");
  // The text reaches target.c during this call, not when out() was called.
  EXPECT_EQ(endRun(*succeeded, 0), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.c"));
  EXPECT_EQ(readFile(dir_ / "target.c"), "new\n");

  // A device is written as it is, and a failed run leaves it where it is.
  int status = 0;
  run({"-o/dev/null", "-Ssk", "bad.l"}, &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // The successful run matters as much as the failed one above: the device must not be replaced by
  // a regular file when the output is put in place.
  auto toDevice = initialise({"-o/dev/null", "-Ssk", "x.l"});
  toDevice->run->out("discarded\n");
  EXPECT_EQ(endRun(*toDevice, 0), 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Writes to /dev/full fail with "No space left on device", which gives a write error on demand.
// The device does not exist on every system, hence the skip.
TEST_F(FrameTest, WriteErrorsFailTheRunAndKeepTheOldOutput) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  auto full = initialise({"-o/dev/full", "-Ssk", "x.l"});
  full->run->out("text\n");
  // Status 0 goes in and 1 comes out: text that could not be written turns a run that was
  // otherwise successful into a failed one.
  EXPECT_EQ(endRun(*full, 0), 1);
  EXPECT_EQ(full->messages.lines(), Lines{"ZedEdod: could not write /dev/full: No space left on device"});
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(FrameTest, OutputNamingAnInputIsRefused) {
  // The refusal has to come before the output is opened for writing, or the specification would
  // already be lost. Reading x.l back afterwards checks just that.
  EXPECT_EQ(run({"-ox.l", "-Ssk", "x.l"}), Lines{"ZedEdod: refusing to overwrite input file x.l"});
  EXPECT_EQ(readFile(dir_ / "x.l"), "%%\na  ECHO;\n");
  EXPECT_EQ(run({"-osk", "-Ssk", "x.l"}), Lines{"ZedEdod: refusing to overwrite skeleton file sk"});
  EXPECT_EQ(readFile(dir_ / "sk"), "/* head */\n%%\n/* tail */\n");
  // Files are compared, not spellings: another path, a link, a hard link.
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("x.l", dir_ / "alias.l");
  // A hard link has no target to follow: sub/skel and sk are two equal names of one file.
  // Resolving paths would settle the other two spellings, but this one needs the identity of the
  // file.
  fs::create_hard_link(dir_ / "sk", dir_ / "sub" / "skel");
  EXPECT_EQ(run({"-osub/../x.l", "-Ssk", "x.l"}), Lines{"ZedEdod: refusing to overwrite input file x.l"});
  EXPECT_EQ(run({"-oalias.l", "-Ssk", "x.l"}), Lines{"ZedEdod: refusing to overwrite input file x.l"});
  EXPECT_EQ(run({"-osub/skel", "-Ssk", "x.l"}), Lines{"ZedEdod: refusing to overwrite skeleton file sk"});
  EXPECT_EQ(readFile(dir_ / "x.l"), "%%\na  ECHO;\n");
  EXPECT_EQ(readFile(dir_ / "sk"), "/* head */\n%%\n/* tail */\n");
  // The two outputs of one run.
  EXPECT_EQ(run({"-b", "-olex.bck", "-Ssk", "x.l"}),
            Lines{"ZedEdod: refusing to write the scanner over the backtracking report lex.bck"});
}

// The order of precedence is -S, ZEDEDOD_SKEL, ZEDEDODENV, TEV with a fixed path appended, then
// the shipped file. From the second row on, each adds one stronger source and keeps the weaker
// ones set, so a wrong order would show as a different name.
TEST_F(FrameTest, SkeletonChoice) {
  struct Case {
    const char* skel;
    const char* env;
    const char* vendor;
    std::vector<std::string> options;
    std::string expected;
    bool shownInStatistics;  // only a skeleton other than the default
  };
  // Without any of them the shipped skeleton is searched in the data directories,
  // never in the current directory; the tests' own directory holds none.
  writeFile(dir_ / "zededod.ske", "stray\n%%\n");
  // When the shipped skeleton is found nowhere, the message names the path in the first data
  // directory, so that is the path to expect.
  const std::string shipped = yarel::DataDirectories().front() + "/zededod.ske";
  const std::vector<Case> cases = {
      {nullptr, nullptr, nullptr, {}, shipped, false},
      {nullptr, nullptr, "/opt/tev", {}, "/opt/tev/usr/lib/zededod.skel", true},
      {nullptr, "env.ske", "/opt/tev", {}, "env.ske", true},
      {"skel.ske", "env.ske", "/opt/tev", {}, "skel.ske", true},
      {"skel.ske", "env.ske", "/opt/tev", {"-Sgiven.ske"}, "given.ske", true},
  };
  for (const Case& c : cases) {
    // A null value in a row clears the variable for that row. The three objects live for one turn
    // of the loop, so no row sees the values of another.
    ScopedEnv skel("ZEDEDOD_SKEL", c.skel);
    ScopedEnv env("ZEDEDODENV", c.env);
    ScopedEnv vendor("TEV", c.vendor);
    std::vector<std::string> args = c.options;
    args.push_back("x.l");
    // None of the skeletons exists, so this run is meant to fail, and exitStatus is not asserted.
    // The message then tells which name was chosen, and the options can still be read.
    auto init = initialise(args);
    EXPECT_EQ(init->run->options.skeletonName, c.expected);
    EXPECT_EQ(init->messages.lines(), Lines{"ZedEdod: can't open skeleton file " + c.expected});

    args.insert(args.begin(), "-v");
    const Lines lines = run(args);
    ASSERT_GE(lines.size(), 4u);
    // Index 3, because the message about the skeleton comes before the two headings. A default
    // skeleton adds no -S; one taken from a variable is shown as if -S had been given.
    EXPECT_EQ(lines[3], "  scanner options: -v -Cem" + (c.shownInStatistics ? " -S" + c.expected : ""));
  }
}

TEST_F(FrameTest, BacktrackReportTrailer) {
  int status = 0;
  // A specification with an error first, so that no lex.bck from a successful row is there to
  // confuse the check.
  run({"-b", "-Ssk", "bad.l"}, &status);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists("lex.bck")) << "a failed run writes no report";

  struct Case {
    std::vector<std::string> options;
    int states;
    std::string trailer;
  };
  // With a count of zero the sentence is the same for all table forms. Above zero, compressed
  // tables get a fixed sentence without a number, whereas full, fast and direct scanners print the
  // count: 3 with -f gives "3 backtracking (non-accepting) states."
  const std::vector<Case> cases = {
      {{"-b"}, 0, "No backtracking.\n"},
      {{"-b"}, 3, "Compressed tables always backtrack.\n"},
      {{"-b", "-f"}, 3, "3 backtracking (non-accepting) states.\n"},
      {{"-b", "-F"}, 1, "1 backtracking (non-accepting) states.\n"},
      {{"-b", "-Cd"}, 0, "No backtracking.\n"},
      {{"-b", "-Cd"}, 2, "2 backtracking (non-accepting) states.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-Ssk", "x.l"});
    auto init = initialise(args);
    ASSERT_EQ(init->exitStatus, -1);
    // Initialisation builds no automaton, so the counts are put in by hand. Both get the same
    // value, so a row does not depend on which of them the trailer prints.
    init->run->dfa.backtrackingStates = c.states;
    init->run->dfa.nonAcceptingStates = c.states;
    // The report is completed by end_run, so it has to be read after this call. No states were
    // listed in these runs, which is why the trailer makes up the whole file.
    EXPECT_EQ(endRun(*init, 0), 0);
    EXPECT_EQ(readFile(dir_ / "lex.bck"), c.trailer);
  }
}

TEST_F(FrameTest, UnwritableBacktrackReport) {
  // A directory in the place of the report makes creating the file fail for any user, where mere
  // permissions would not stop a privileged one.
  fs::create_directory(dir_ / "lex.bck");
  EXPECT_EQ(run({"-b", "-Ssk", "x.l"}), Lines{"ZedEdod: could not create lex.backtrack"});
  EXPECT_FALSE(fs::exists("lex_yy.c"));
}

// The same text is sent with status 1 and then with status 0, under the same output name. The
// failed run goes first, so out.c cannot have been left by the other.
TEST_F(FrameTest, EndOfRunKeepsTheOutputOnlyOnSuccess) {
  auto failed = initialise({"-oout.c", "-Ssk", "x.l"});
  failed->run->out("text\n");
  EXPECT_EQ(endRun(*failed, 1), 1);
  EXPECT_FALSE(fs::exists("out.c"));

  auto succeeded = initialise({"-oout.c", "-Ssk", "x.l"});
  succeeded->run->out("text\n");
  EXPECT_EQ(endRun(*succeeded, 0), 0);
  // The run is destroyed before the file is read: cleaning up unfinished output must not touch a
  // file that end_run has put in place. Compare the reset in
  // OutputIsPreparedAtInitialisationUnlessStandardOutput, where nothing may remain.
  succeeded->run.reset();
  EXPECT_EQ(readFile(dir_ / "out.c"), "text\n");
}

TEST_F(FrameTest, StandardOutputModeWritesTheScannerOnSuccessOnly) {
  auto failed = initialise({"-t", "-Ssk", "x.l"});
  failed->run->out("lost\n");
  // The capture starts after out() and right before end_run, so it shows what the end of the run
  // prints. For the failed run that must be nothing, although text was waiting.
  testing::internal::CaptureStdout();
  EXPECT_EQ(endRun(*failed, 1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  auto succeeded = initialise({"-t", "-Ssk", "x.l"});
  succeeded->run->out("scanner\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(endRun(*succeeded, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "scanner\n");
}

TEST_F(FrameTest, StatisticsOfAFailedRun) {
  const Lines lines = run({"-v", "-Ssk", "bad.l"});
  // One error message, two headings and the 21 lines compared below. The assertion also guards the
  // fixed indices that follow.
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], kBadSpecMessage);
  EXPECT_EQ(lines[1], "ZedEdod version 2.3 usage statistics:");
  // The two times change from run to run, so their form alone is checked: weekday, month, day
  // padded with a blank, time and year.
  const std::string time = "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}";
  EXPECT_TRUE(std::regex_match(lines[2], std::regex("  started at " + time + ", finished at " + time))) << lines[2];
  // The total of 130 follows the sum explained in StatisticsOfCompressedTables: no states,
  // templates or pairs yet, so 128 character codes plus 2 equivalence classes remain.
  const Lines rest(lines.begin() + 3, lines.end());
  // The run stops after reading: the automaton and the classes are there, no
  // DFA state or table yet.
  EXPECT_EQ(rest, (Lines{
                      "  scanner options: -v -Cem -Ssk",
                      // INITIAL's two entries, the rule "a" and the default rule,
                      // each with its accepting state and its branch from INITIAL.
                      "  8/2000 NFA states",
                      "  0/1000 DFA states (0 words)",
                      "  1 rules",
                      "  No backtracking",
                      "  1/40 start conditions",
                      "  6 epsilon states, 2 double epsilon states",
                      "  1/100 character classes needed 0/500 words of storage, 0 reused",
                      "  0 state/nextstate pairs created",
                      "  0/0 unique/duplicate transitions",
                      "  0/1000 base-def entries created",
                      "  0/2000 (peak 0) nxt-chk entries created",
                      "  0/2500 (peak 0) template nxt-chk entries created",
                      "  0 empty table entries",
                      "  0 protos created",
                      "  0 templates created, 0 uses",
                      "  2/128 equivalence classes created",
                      "  0/128 meta-equivalence classes created",
                      "  0 (0 saved) hash collisions, 0 DFAs equal",
                      "  0 sets of reallocations needed",
                      "  130 total table entries needed",
                  }));
}

// A DFA that would outgrow the limit on its states ends the run with a message
// naming the limit and the rule whose pattern multiplies the states (here not
// the first rule); the statistics still come, and no scanner is written.
TEST_F(FrameTest, DfaStateLimit) {
  // (a|b)*a followed by six copies of (a|b) needs 2^7 states for the pattern.
  writeFile(dir_ / "grow.l", "%%\n[0-9]+  ECHO;\n(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)  ECHO;\n");
  // Runs with -v so that the number of states can be read from the report whether the run succeeds
  // or not. The status goes out through the reference, as the messages are the result.
  const auto runWithLimit = [](int limit, int& status) {
    yarel::MessageList messages;
    ScannerGeneratorLimits limits;
    limits.maxDfaStates = limit;
    status = RunScannerGeneratorWithLimits({"-v", "-Ssk", "-ogrow.c", "grow.l"}, messages, {}, limits);
    return messages.lines();
  };
  // std::stoi skips the leading blanks and stops at the slash, so "  10/1000 DFA states (33
  // words)" gives 10. The result is -1 when there is no such line.
  const auto dfaStates = [](const Lines& lines) {
    for (const std::string& line : lines)
      if (line.find(" DFA states ") != std::string::npos) return std::stoi(line);
    return -1;
  };
  int status = -1;
  // The exact number is measured under the default limit instead of being written into the test,
  // so it may change with the construction. The two runs below then use it as the boundary.
  const int states = dfaStates(runWithLimit(ScannerGeneratorLimits::kDefaultMaxDfaStates, status));
  ASSERT_EQ(status, 0);
  // 128 is the 2^7 states of the second pattern alone; the digit rule and the start add more.
  ASSERT_GT(states, 128);

  // Clears the result of the measuring run, so that finding grow.c below proves that the limited
  // run wrote it.
  fs::remove(dir_ / "grow.c");
  // A limit equal to the number of states needed is enough: the limit is the highest count
  // allowed, not the first one refused.
  EXPECT_EQ(dfaStates(runWithLimit(states, status)), states);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "grow.c"));

  fs::remove(dir_ / "grow.c");
  const Lines refused = runWithLimit(states - 1, status);
  EXPECT_EQ(status, 1);
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused[0], "\"grow.l\", line 3: the DFA grows past the limit of " + std::to_string(states - 1) +
                            " states in this rule");
  // The state that would have gone over the limit is not counted, so the report stands at exactly
  // the limit.
  EXPECT_EQ(dfaStates(refused), states - 1);
  EXPECT_FALSE(fs::exists(dir_ / "grow.c"));
}

// Everything after the two heading lines of a statistics report.
Lines statisticsBody(const Lines& lines) {
  // Calling rfind with position 0 tests whether the line starts with the text. Searching for the
  // line, instead of using a fixed index, skips any messages before the headings. The list is
  // empty if there is no report, so the comparison in the caller fails cleanly.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("  scanner options:", 0) == 0) return Lines(lines.begin() + static_cast<long>(i), lines.end());
  return {};
}

// The counters are set by hand, mostly to different values, so that a number printed on the wrong
// line shows up. No table is built; the subject is how end_run words and adds up what the run
// holds.
TEST_F(FrameTest, StatisticsOfCompressedTables) {
  fs::create_directory(dir_ / "dir");
  // An empty skeleton is enough, since it has only to be opened. The subdirectory shows that the
  // option line repeats the whole path given to -S.
  writeFile(dir_ / "dir" / "sk", "");
  auto init = initialise({"-v", "-p", "-Sdir/sk", "x.l"});
  ASSERT_EQ(init->exitStatus, -1);
  ScanRun& r = *init->run;
  r.nfa.stateCount = 40;
  // Printed as 3 rules: the default rule is part of the count here but is not shown to the user.
  r.nfa.ruleCount = 4;
  r.nfa.epsilonStates = 7;
  r.nfa.doubleEpsilonStates = 2;
  r.dfa.stateCount = 10;
  r.dfa.nfaWords = 33;
  // This 2 must not appear in the report, which for compressed tables has a fixed sentence in
  // place of the count.
  r.dfa.backtrackingStates = 2;
  r.dfa.statePairs = 12;
  r.dfa.uniqueTransitions = 9;
  r.dfa.duplicateTransitions = 4;
  r.dfa.hashCollisions = 1;
  r.dfa.hashSaves = 5;
  r.dfa.equalDfas = 6;
  r.classes.startConditionCount = 2;
  r.classes.classCount = 3;
  r.classes.classStoreUsed = 17;
  r.classes.reusedClasses = 1;
  r.classes.ecCount = 5;
  // Adds the line on beginning-of-line patterns, which is absent from the report in
  // StatisticsOfAFailedRun.
  r.caret_used = true;
  r.compression.tableEnd = 50;
  r.compression.pairCapacity = 2000;
  r.compression.templatePairCapacity = 2500;
  r.compression.peakPairs = 60;
  // Goes into several derived numbers. The base-def entries are 10 states plus 2 templates, 12.
  // The template entries agree with 2 templates times 3 meta classes, 6, and their peak with 2
  // templates times 5 equivalence classes, 10.
  r.compression.templateCount = 2;
  r.compression.emptyEntries = 8;
  r.compression.protos = 4;
  r.compression.templateUses = 3;
  r.compression.metaClassCount = 3;
  r.reallocations = 1;
  // Status 1, so no scanner is put in place; the statistics are printed all the same.
  EXPECT_EQ(endRun(*init, 1), 1);
  EXPECT_EQ(statisticsBody(init->messages.lines()),
            (Lines{
                "  scanner options: -pv -Cem -Sdir/sk",
                "  40/2000 NFA states",
                "  10/1000 DFA states (33 words)",
                "  3 rules",
                "  compressed tables always backtrack",
                "  Beginning-of-line patterns used",
                "  2/40 start conditions",
                "  7 epsilon states, 2 double epsilon states",
                "  3/100 character classes needed 17/500 words of storage, 1 reused",
                "  12 state/nextstate pairs created",
                "  9/4 unique/duplicate transitions",
                "  12/1000 base-def entries created",
                "  50/2000 (peak 60) nxt-chk entries created",
                "  6/2500 (peak 10) template nxt-chk entries created",
                "  8 empty table entries",
                "  4 protos created",
                "  2 templates created, 3 uses",
                "  5/128 equivalence classes created",
                "  3/128 meta-equivalence classes created",
                "  1 (5 saved) hash collisions, 6 DFAs equal",
                "  1 sets of reallocations needed",
                // 2 × (10 states + 2 templates) + 2 × 50 pairs + 128 codes + 5 classes
                "  257 total table entries needed",
            }));
}

TEST_F(FrameTest, StatisticsOfFullTables) {
  // Stands in for -Ssk on the command line. The option line still ends in -Ssk, because the
  // skeleton is not the default one.
  ScopedEnv skel("ZEDEDOD_SKEL", "sk");
  auto init = initialise({"-v8", "-Cfe", "-b", "-L", "x.l"});
  ASSERT_EQ(init->exitStatus, -1);
  ScanRun& r = *init->run;
  r.dfa.stateCount = 10;
  r.dfa.backtrackingStates = 2;
  r.classes.ecCount = 7;
  EXPECT_EQ(endRun(*init, 1), 1);
  const Lines body = statisticsBody(init->messages.lines());
  // Shorter than the compressed report: a single line on table entries replaces the six on base,
  // next, templates and protos, and the line on meta classes is gone.
  ASSERT_EQ(body.size(), 15u);
  // The letters come in a fixed order, whatever the order on the command line: -v8, -b and -L are
  // shown as -bLv8.
  EXPECT_EQ(body[0], "  scanner options: -bLv8 -Cfe -Ssk");
  EXPECT_EQ(body[4], "  2 backtracking (non-accepting) states");
  // A full table has one entry for each state and class: 10 states times 7 classes make 70. The
  // total adds the 256 entries that map character codes to classes, which gives 326.
  EXPECT_EQ(Lines(body.begin() + 10, body.end()), (Lines{
                                                       "  70 table entries",
                                                       "  7/256 equivalence classes created",
                                                       "  0 (0 saved) hash collisions, 0 DFAs equal",
                                                       "  0 sets of reallocations needed",
                                                       "  326 total table entries needed",
                                                   }));
}

TEST_F(FrameTest, StatisticsAfterAnOptionError) {
  const Lines lines = run({"-v", "-Cq", "x.l"});
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ZedEdod: unknown -C option 'q'");
  // The letter that was refused is left out, and -C stands alone because it had already cleared
  // the default classes.
  EXPECT_EQ(lines[3], "  scanner options: -v -C");
}

TEST_F(FrameTest, DisplayNameAndLineDirective) {
  auto plain = initialise({"-t", "-Ssk", "x.l"});
  ASSERT_EQ(plain->exitStatus, -1);
  plain->run->line_directive(*plain->run->output);
  EXPECT_EQ(plain->run->output->contents(), "# line 1 \"x.l\"\n");

  // The second argument names the source that the specification came from. It replaces x.l both in
  // the line directive and in the messages, while the input is still read from x.l.
  auto unit = initialise({"-t", "-Ssk", "x.l"}, "Calc.ly");
  ASSERT_EQ(unit->exitStatus, -1);
  unit->run->line_no = 12;
  unit->run->line_directive(*unit->run->output);
  EXPECT_EQ(unit->run->output->contents(), "# line 12 \"Calc.ly\"\n");
  unit->run->line_message("bad rule");
  EXPECT_EQ(unit->messages.lines(), Lines{"\"Calc.ly\", line 12: bad rule"});

  auto off = initialise({"-t", "-L", "-Ssk", "x.l"});
  off->run->line_directive(*off->run->output);
  EXPECT_EQ(off->run->output->contents(), "");

  // The name stands in a C string literal.
  writeFile(dir_ / "a\\\"b.l", "");
  // The file name holds a backslash followed by a quote. In the directive each of them gets a
  // backslash of its own, so the two characters become four; without that the quote would end the
  // string early.
  auto odd = initialise({"-t", "-Ssk", "a\\\"b.l"});
  ASSERT_EQ(odd->exitStatus, -1);
  odd->run->line_directive(*odd->run->output);
  EXPECT_EQ(odd->run->output->contents(), "# line 1 \"a\\\\\\\"b.l\"\n");
}

TEST_F(FrameTest, InputFilesFollowOneAnother) {
  writeFile(dir_ / "y.l", "second\n");
  auto init = initialise({"-t", "-Ssk", "x.l", "y.l"});
  ASSERT_EQ(init->exitStatus, -1);
  ScanRun& r = *init->run;
  EXPECT_EQ(r.inputName, "x.l");
  EXPECT_EQ(r.input->contents(), "%%\na  ECHO;\n");
  // The call moves on to the next file and replaces both the name and the contents. With no file
  // left it returns false and keeps the last name, so a message written at the end of the input
  // still has a file to name.
  EXPECT_TRUE(r.next_input_file());
  EXPECT_EQ(r.inputName, "y.l");
  EXPECT_EQ(r.input->contents(), "second\n");
  EXPECT_FALSE(r.next_input_file());
  EXPECT_EQ(r.inputName, "y.l");
}

TEST_F(FrameTest, StartingEquivalenceClassLists) {
  auto withClasses = initialise({"-t", "-Ssk", "x.l"});
  ASSERT_EQ(withClasses->exitStatus, -1);
  const VeduDaviz::Classes& on = withClasses->run->classes;
  // One entry more than the 128 codes, because codes are counted from 1 and 0 serves as the end of
  // the list.
  ASSERT_EQ(on.ec_next.size(), 129u);
  // At the start all codes form a single list, linked backwards through ec_of and forwards through
  // ec_next. Code 64 has 63 behind it and 65 ahead; the 0 before code 1 and the 0 after code 128
  // mark the two ends.
  EXPECT_EQ(on.ec_of[1], 0);
  EXPECT_EQ(on.ec_next[1], 2);
  EXPECT_EQ(on.ec_of[64], 63);
  EXPECT_EQ(on.ec_next[64], 65);
  EXPECT_EQ(on.ec_of[128], 127);
  EXPECT_EQ(on.ec_next[128], 0);

  auto without = initialise({"-t", "-8", "-C", "-Ssk", "x.l"});
  ASSERT_EQ(without->exitStatus, -1);
  const VeduDaviz::Classes& off = without->run->classes;
  ASSERT_EQ(off.ec_of.size(), 257u);
  // Without equivalence classes there is no list: each code is its own class and has no link. The
  // first code, one in the middle and the last are sampled.
  for (int c : {1, 100, 256}) {
    EXPECT_EQ(off.ec_of[c], c);
    EXPECT_EQ(off.ec_next[c], VeduDaviz::kNoLink);
  }
}

// A rule that earlier rules leave nothing to match is reported with its line;
// the scanner is written all the same.
TEST_F(FrameTest, RulesThatCanNeverMatchAreReported) {
  const std::string warning = "warning - rule cannot be matched";
  struct Case {
    std::string spec;
    Lines expected;
  };
  // For `if` after [a-z]+ both rules match the same length and the earlier one wins, so the later
  // never runs; in the other order it does. REJECT hands the match on, so it hides nothing. With
  // %s the plain `ab` is active in X too and covers <X>ab, but with %x it is not. `a/b` leaves `a`
  // the cases without a following b.
  const Case cases[] = {
      {"%%\n[a-z]+  ECHO;\nif  ECHO;\n", {"\"u.l\", line 3: " + warning}},
      {"%%\nif  ECHO;\n[a-z]+  ECHO;\n", {}},
      {"%%\n[a-z]+  REJECT;\nif  ECHO;\n", {}},
      {"%s X\n%%\nab  ECHO;\n<X>ab  ECHO;\n[a-z]+  ECHO;\nabc  ECHO;\n",
       {"\"u.l\", line 4: " + warning, "\"u.l\", line 6: " + warning}},
      {"%x X\n%%\nab  ECHO;\n<X>ab  ECHO;\n", {}},
      {"%%\na/b  ECHO;\na  ECHO;\n", {}},
      {"%%\n.|\\n  ECHO;\nx  ECHO;\n<<EOF>>  yyterminate();\n", {"\"u.l\", line 3: " + warning}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    writeFile(dir_ / "u.l", c.spec);
    int status = -1;
    const Lines lines = run({"-ou.c", "-Ssk", "u.l"}, &status);
    // A rule that cannot match is a warning and does not change the exit status, unlike the errors
    // in the other tests.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, c.expected);
    EXPECT_TRUE(fs::exists(dir_ / "u.c"));
  }
}

TEST_F(FrameTest, RunsDoNotShareState) {
  int status = 0;
  // Both runs use bad.l, whose error comes after the options have been checked. Getting that
  // message, and no other, shows that the options were accepted.
  const Lines first = run({"-Cf", "-Ssk", "bad.l"}, &status);
  EXPECT_EQ(first, Lines{kBadSpecMessage});
  EXPECT_EQ(status, 1);
  // Had the first run's -C and full table survived, this -Cm would be refused.
  EXPECT_EQ(run({"-Cm", "-Ssk", "bad.l"}), Lines{kBadSpecMessage});
  // The same call made twice in one process must give the same messages, with a unit name and a
  // backtracking report in play.
  EXPECT_EQ(run({"-b", "-Ssk", "bad.l"}, nullptr, "unit.ly"), run({"-b", "-Ssk", "bad.l"}, nullptr, "unit.ly"));
  yarel::MessageList messages;
  // The entry point without an exit code reports failure as false and gives the same messages.
  EXPECT_FALSE(RunScannerGenerator({"-Ssk", "bad.l"}, messages));
  EXPECT_EQ(messages.lines(), Lines{kBadSpecMessage});
}

TEST_F(FrameTest, CommandLineProgram) {
  // The path is quoted because the command goes through a shell. With && the program is not
  // started at all if the directory cannot be entered.
  const std::string cd = "cd " + yarel::test::shellQuote(dir_.path().string()) + " && ";
  const std::string program = yarel::test::shellQuote((yarel::test::programDir() / "zededod").string());
  // Without arguments a hint about --help follows the message. The run with arguments below must
  // not print it. Messages go to standard error, so the two streams are joined to capture them.
  auto none = yarel::test::runCommand(cd + program + " 2>&1");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.output, "ZedEdod: input file \"standard input (stdin)\" is not supported. \n"
                         "Try 'zededod --help' for more information.\n");

  // No skeleton is given here and none is needed: the argument is refused before any file is
  // opened.
  auto together = yarel::test::runCommand(cd + program + " -bC x.l 2>&1");
  EXPECT_EQ(together.exitCode, 1);
  EXPECT_EQ(together.output, "ZedEdod: -C flag must be given separately\n");

  auto failed = yarel::test::runCommand(cd + program + " -Ssk bad.l 2>&1");
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.output, std::string(kBadSpecMessage) + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "lex_yy.c"));

  // Standard error is thrown away, so the usage text has to come on standard output for this to
  // pass. The library refuses --help as an unknown option, so the program must deal with it before
  // starting a run.
  auto help = yarel::test::runCommand(cd + program + " --help 2>/dev/null");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.output.rfind("usage: zededod", 0), 0u) << help.output;
}

}  // namespace
