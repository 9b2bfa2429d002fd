// yarelc, the headless unit compiler, run as a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using yarel::test::readFile;
using yarel::test::runCommand;
using yarel::test::shellQuote;
using yarel::test::TempDir;
using yarel::test::writeFile;

// Drives the built program from outside: each test writes its inputs into a scratch directory,
// runs yarelc there through a shell, then checks the exit code, the printed text and the files
// left behind. Exit code 0 stands for success, 1 for a run that failed and 2 for a command line
// that was refused.
class YarelcTest : public ::testing::Test {
 protected:
  // Runs yarelc in the scratch directory with its own (empty) settings store.
  yarel::test::CommandResult yarelc(const std::string& arguments) {
    // The `cd` lets tests pass relative names, and the variable assignment before the program
    // applies to this one command only. `arguments` is appended unquoted so that one string can
    // carry several words; a name with spaces or shell characters must be quoted by the caller.
    return runCommand("cd " + shellQuote(dir_.path().string()) + " && XDG_CONFIG_HOME=" +
                      shellQuote((dir_ / "config").string()) + " " +
                      shellQuote((yarel::test::programDir() / "yarelc").string()) + " " + arguments);
  }

  // Expected texts contain whole paths, so symbolic links and dot segments are resolved before
  // comparing. fs::canonical throws if the directory does not exist.
  std::string programDir() const { return fs::canonical(yarel::test::programDir()).string(); }

  // GoogleTest builds a new fixture for every test, so files and settings written by one test do
  // not reach the next.
  TempDir dir_;
};

TEST_F(YarelcTest, UnitWithoutGeneratorSectionsBecomesHeaderAndSource) {
  writeFile(dir_ / "calc.ly",
            "A unit without scanner and grammar.\n"
            "@BEGIN_HEADER\nint shared(void);\n@END_HEADER\n"
            "@BEGIN_DECLARATION\nstatic int counter;\n@END_DECLARATION\n"
            "@BEGIN_IMPLEMENTATION\nint shared(void) { return counter; }\n@END_IMPLEMENTATION\n");
  const auto result = yarelc("calc.ly");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, "");
  // The empty last line comes from FinishUnit, which adds one line feed after each part it merges.
  EXPECT_EQ(readFile(dir_ / "calc.h"), "# line 3 \"calc.ly\"\nint shared(void);\n\n");
  EXPECT_EQ(readFile(dir_ / "calc.cpp"),
            "#include \"calc.h\"\n# line 6 \"calc.ly\"\nstatic int counter;\n\n"
            "# line 9 \"calc.ly\"\nint shared(void) { return counter; }\n\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // The exact listing shows that the _head_, _decl_ and _impl_ section files were deleted after
  // the merge, and that no settings directory was created.
  EXPECT_EQ(names, (std::vector<std::string>{"calc.cpp", "calc.h", "calc.ly"}));

  // The result compiles: the directives point into the unit, the include finds the header.
  const auto compiled = runCommand("cd " + shellQuote(dir_.path().string()) + " && " +
                                   shellQuote(yarel::test::cxxCompiler()) + " -c -Wall -Werror calc.cpp -o calc.o");
  EXPECT_EQ(compiled.exitCode, 0) << compiled.output;
}

TEST_F(YarelcTest, UnfinishedLexSectionIsReportedAndTheRestStillMerged) {
  writeFile(dir_ / "calc.ly",
            "@BEGIN_HEADER\nint h;\n@END_HEADER\n"
            "@BEGIN_LEX\n%%\n[a-z]+ ;\n");
  const auto result = yarelc("calc.ly");
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find("ユニット終了宣言子 \"@END_LEX\" がみつかりません。"), std::string::npos)
      << result.output;
  EXPECT_EQ(readFile(dir_ / "calc.h"), "# line 2 \"calc.ly\"\nint h;\n\n");
  // A header section alone is enough to produce the .cpp file, which then holds just the include.
  EXPECT_EQ(readFile(dir_ / "calc.cpp"), "#include \"calc.h\"\n");
  EXPECT_EQ(readFile(dir_ / "calc_lex_.l"), "\n\n\n\n%%\n[a-z]+ ;\n") << "kept for the user to look at";
  EXPECT_FALSE(fs::exists(dir_ / "calc_head_.h"));
}

TEST_F(YarelcTest, PrintArgsShowsTheDefaultListsWithYarelExpanded) {
  // The named files are never created: printing the arguments does not need them.
  auto result = yarelc("--print-args calc_lex_.l");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, "-Cem\n-S" + programDir() + "/zededod.ske\n-ocalc_lex_.c\ncalc_lex_.l\n");
  // The directory is dropped from both the input and the output name.
  result = yarelc("--print-args some/dir/calc_yacc_.y");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, "-s\n" + programDir() + "/vavodido.sim\n-h\n" + programDir() +
                               "/vavodido.hai\n-o\ncalc_yacc_.c\ncalc_yacc_.y\n");
  // A unit is refused here as a usage error.
  result = yarelc("--print-args calc.ly");
  EXPECT_EQ(result.exitCode, 2);
}

TEST_F(YarelcTest, StoredSettingsApplyAndSingleOptionsOverrideThem) {
  fs::create_directories(dir_ / "config" / "TEV");
  // Each value differs visibly from the defaults: level 2 gives -Ce instead of -Cem, and the
  // skeleton path and the extension replace the built-in ones.
  writeFile(dir_ / "config" / "TEV" / "Yarel.conf",
            "[\\Software\\TEV\\Yarel]\nZedEdodBacktrack=dword:1\nZedEdodTraceDisplay=dword:0\n"
            "ZedEdodIdentUpperLower=dword:0\nVeduDavizfaced=dword:0\nZedEdodNoLinePrepMacro=dword:0\n"
            "ZedEdod8Bits=dword:1\nZedEdodOptimized=dword:2\nZedEdodSkelton=sz:\"/skel/z.ske\"\n"
            "ZedEdodExtension=sz:\"cc\"\n");
  auto result = yarelc("--print-args a.l");
  EXPECT_EQ(result.output, "-b\n-8\n-Ce\n-S/skel/z.ske\n-oa.cc\na.l\n");
  // Covers both spellings, `--set NAME=VALUE` and `--set=NAME=VALUE`. Level 5 turns -Ce into -Cf
  // and `off` removes -8, while the other stored values stay in force.
  result = yarelc("--set ZedEdodOptimized=5 --set=ZedEdod8Bits=off --print-args a.l");
  EXPECT_EQ(result.output, "-b\n-Cf\n-S/skel/z.ske\n-oa.cc\na.l\n");
  // With --defaults the stored file is ignored, although it is still there.
  result = yarelc("--defaults --print-args a.l");
  EXPECT_EQ(result.output, "-Cem\n-S" + programDir() + "/zededod.ske\n-oa.c\na.l\n");
  EXPECT_NE(readFile(dir_ / "config" / "TEV" / "Yarel.conf").find("ZedEdodOptimized=dword:2"), std::string::npos)
      << "overrides are never saved";
}

TEST_F(YarelcTest, EachRunIsPrintedWithItsResultAndAFailureFailsTheProgram) {
  fs::create_directories(dir_ / "one");
  fs::create_directories(dir_ / "two");
  writeFile(dir_ / "one" / "u.ly", "@BEGIN_DECLARATION\nint one;\n@END_DECLARATION\n");
  writeFile(dir_ / "two" / "v.ly", "@BEGIN_DECLARATION\nint two;\n@END_DECLARATION\n");
  // The grammar does not exist, so its run fails whatever the generator can do.
  const auto result = yarelc("one/u.ly missing.y two/v.ly notes.txt");
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find("=== missing.y\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("[結果：失敗]\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("notes.txt"), std::string::npos) << "an ignored file is mentioned";
  // Relative names are taken from where yarelc was started, though each file changes directory.
  EXPECT_EQ(readFile(dir_ / "one" / "u.cpp"), "# line 2 \"u.ly\"\nint one;\n\n");
  EXPECT_EQ(readFile(dir_ / "two" / "v.cpp"), "# line 2 \"v.ly\"\nint two;\n\n");
}

// Conflict explanations are asked for one run; the stored key never holds them.
TEST_F(YarelcTest, ExplanationsAreSetForTheRunOnly) {
  // After `IF IF s`, an ELSE can either continue the inner statement (rule 2) or follow its
  // reduction by rule 1, which is the one conflict expected below.
  writeFile(dir_ / "g.y", "%token IF THEN ELSE X\n%%\ns : IF s | IF s ELSE s | X ;\n");
  auto result = yarelc("--defaults --set VavOdidoExplain=yes --print-args g.y");
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(result.output.rfind("-x\n-s\n", 0), 0u) << result.output;
  result = yarelc("--defaults --set VavOdidoExplain=1 g.y");
  // A conflict is reported but does not fail the run.
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("\"g.y\", line 3: shift/reduce conflict in state 3 on ELSE between shift (rule 2) and "
                               "rule 1, left to the default: shift ELSE; ambiguous: IF IF s . ELSE s\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(yarelc("--set VavOdidoExplain=maybe g.y").exitCode, 2);
  EXPECT_EQ(yarelc("--defaults --print-args g.y").output.find("-x"), std::string::npos);
}

// The output extension a user sets can make the output name the grammar's own.
TEST_F(YarelcTest, OutputThatWouldReplaceItsInputFailsTheRun) {
  const std::string grammar = "%%\ns: 'x';\n";
  writeFile(dir_ / "g.y", grammar);
  // With the extension `y`, the output name derived from g.y is g.y again.
  const auto result = yarelc("--set VavOdidoExtension=y g.y");
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find("vavodido: g.y: refusing to write the parser file over the grammar file\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("[結果：失敗]\n"), std::string::npos) << result.output;
  EXPECT_EQ(readFile(dir_ / "g.y"), grammar);
}

// A file whose name begins with "-" is a file to its generator, not options.
TEST_F(YarelcTest, FileNamesThatLookLikeOptionsCompile) {
  writeFile(dir_ / "-calc.y", "%%\ns: 'x';\n");
  // After `--` the name is taken as a file. The input is passed as `./-calc.y` so that it cannot
  // start with a dash, while the output name follows -o and stays as it is.
  EXPECT_EQ(yarelc("--print-args -- -calc.y").output,
            "-s\n" + programDir() + "/vavodido.sim\n-h\n" + programDir() + "/vavodido.hai\n-o\n-calc.c\n./-calc.y\n");
  EXPECT_EQ(yarelc("--print-args -- -x.l").output, "-Cem\n-S" + programDir() + "/zededod.ske\n-o-x.c\n./-x.l\n");
  const auto result = yarelc("-- -calc.y");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(fs::exists(dir_ / "-calc.c"));
}

TEST_F(YarelcTest, SettingsThatCannotBeReadAreReportedAndLeftAlone) {
  // A directory in place of the settings file makes reading fail whatever the permissions of the
  // user running the tests.
  fs::create_directories(dir_ / "config" / "TEV" / "Yarel.conf");
  const auto result = yarelc("--print-args a.y");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("yarelc: cannot read the stored settings (" + (dir_ / "config/TEV/Yarel.conf").string() +
                               ": Is a directory); using the defaults\n"),
            std::string::npos)
      << result.output;
  EXPECT_TRUE(fs::is_directory(dir_ / "config" / "TEV" / "Yarel.conf"));
}

// The merged file holds line directives from the splitter and from the parser
// generator; all of them, and the messages, name the unit (or, back to the
// parser's own code, the merged file) as the user named it.
TEST_F(YarelcTest, UnitNameKeepsItsCaseInMessagesAndMergedFiles) {
  const std::string unit =
      "@BEGIN_HEADER\nint yylex(void);\nvoid yyerror(const char *);\n@END_HEADER\n"
      "@BEGIN_YACC\n%token A\n%%\ns : A { $$ = 1; } ;\n%%\n@END_YACC\n"
      "@BEGIN_IMPLEMENTATION\nint yylex(void) { return 0; }\n@END_IMPLEMENTATION\n";
  writeFile(dir_ / "Calc.ly", unit);
  const auto result = yarelc("--defaults Calc.ly");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string merged = readFile(dir_ / "Calc.cpp");
  const std::vector<std::string> names = yarel::test::lineDirectiveNames(merged);
  // At least three are expected: into the action's code, back to the parser's own code, and the
  // one SplitUnit puts before the implementation section.
  EXPECT_GE(names.size(), 3u) << merged;
  for (const std::string& name : names) EXPECT_TRUE(name == "Calc.ly" || name == "Calc.cpp") << name;
  // The generator names its own output file in the directives leading back; RenameLineDirectives
  // must have changed that to the merged file.
  EXPECT_NE(std::find(names.begin(), names.end(), "Calc.cpp"), names.end()) << merged;

  writeFile(dir_ / "Calc.ly", "\n@BEGIN_YACC\n%%\ns : 'a' 'b\n@END_YACC\n");
  const auto failed = yarelc("--defaults Calc.ly");
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.output.find("\"Calc.ly\", line 4: "), std::string::npos) << failed.output;
}

TEST_F(YarelcTest, CommandLineMistakesAreUsageErrors) {
  EXPECT_EQ(yarelc("").exitCode, 2);
  EXPECT_EQ(yarelc("--set NoSuchOption=1 a.l").exitCode, 2);
  // The option exists but 9 is outside its range; 5 is accepted in an earlier test.
  EXPECT_EQ(yarelc("--set ZedEdodOptimized=9 a.l").exitCode, 2);
  EXPECT_EQ(yarelc("--frobnicate a.l").exitCode, 2);
  // --print-args takes a single file.
  EXPECT_EQ(yarelc("--print-args a.l b.l").exitCode, 2);
  const auto help = yarelc("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("--print-args FILE"), std::string::npos);
  EXPECT_NE(help.output.find("VavOdidoExtension"), std::string::npos);
}

}  // namespace
