// The command-line programs vavodido, zededod and yarelc as a user meets them:
// --help and --version wherever they stand, the hint after a missing operand, and
// the skeletons found without any option, beside the program or where an install
// put them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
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

// The variables through which a user names skeletons are unset, so that only the
// program's own search is seen.
constexpr const char* kCleanEnvironment =
    "env -u VAVODIDO_SIMPLE -u VAVODIDO_HAIRY -u TEV -u INIT -u ZEDEDOD_SKEL -u ZEDEDODENV ";

class ProgramsTest : public ::testing::Test {
 protected:
  // Runs `program` (a path) in the scratch directory; `streams` chooses what is
  // collected ("2>&1", "2>/dev/null", ">/dev/null 2>&1"...).
  yarel::test::CommandResult run(const fs::path& program, const std::string& arguments,
                                 const std::string& streams = "2>&1") {
    return runCommand("cd " + shellQuote(dir_.path().string()) + " && XDG_CONFIG_HOME=" +
                      shellQuote((dir_ / "config").string()) + " " + kCleanEnvironment +
                      shellQuote(program.string()) + " " + arguments + " " + streams);
  }
  yarel::test::CommandResult run(const char* name, const std::string& arguments,
                                 const std::string& streams = "2>&1") {
    return run(yarel::test::programDir() / name, arguments, streams);
  }

  // An installed tree in the scratch directory: the program in root/bin, the data
  // files in root/share/yarel, nothing beside the program.
  fs::path installLike(const char* program) {
    const fs::path root = dir_ / "root";
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share" / "yarel");
    fs::copy_file(yarel::test::programDir() / program, root / "bin" / program);
    for (const char* data : {"vavodido.sim", "vavodido.hai"})
      fs::copy_file(yarel::test::programDir() / data, root / "share" / "yarel" / data,
                    fs::copy_options::skip_existing);
    return root;
  }

  TempDir dir_;
};

TEST_F(ProgramsTest, HelpAndVersionAreAnsweredWhereverTheyStand) {
  struct Program {
    const char* name;
    std::vector<std::string> around;  // argument lists in which "@" is replaced by the request
    const char* versionEnd;
  };
  const std::vector<Program> programs = {
      {"vavodido", {"@", "calc.y @", "-d @ calc.y", "-q @", "@ --version"}, " 1.11\n"},
      {"zededod", {"@", "scan.l @", "-bC @ scan.l", "@ --version"}, " 2.3\n"},
      {"yarelc", {"@", "u.ly @", "--frobnicate @", "--set NoSuch=1 @", "@ --version"}, nullptr},
  };
  for (const Program& program : programs) {
    for (const std::string& around : program.around) {
      const std::string help = std::regex_replace(around, std::regex("@"), "--help");
      auto answer = run(program.name, help, "2>/dev/null");
      EXPECT_EQ(answer.exitCode, 0) << program.name << " " << help;
      EXPECT_EQ(answer.output.rfind(std::string("usage: ") + program.name, 0), 0u) << program.name << " " << help;
      EXPECT_EQ(run(program.name, help, ">/dev/null").output, "") << "nothing on standard error";
    }
    auto version = run(program.name, "x --version", "2>/dev/null");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind(std::string(program.name) + " (Yarel ", 0), 0u) << version.output;
    if (program.versionEnd) {
      EXPECT_EQ(version.output.substr(version.output.find(')') + 1), program.versionEnd) << version.output;
    }
  }
  EXPECT_TRUE(fs::is_empty(dir_.path())) << "no run took place";

  // After "--" they are operands like any other.
  auto operand = run("vavodido", "-- --help");
  EXPECT_EQ(operand.exitCode, 2);
  EXPECT_EQ(operand.output, "vavodido: --help: No such file or directory\n");
  auto file = run("yarelc", "-- --version");
  EXPECT_EQ(file.exitCode, 0);
  EXPECT_NE(file.output.find("yarelc: --version: not a .l, .y, .ly or .ly2 file, ignored"), std::string::npos);
}

TEST_F(ProgramsTest, NoOperandIsFollowedByAHintToHelp) {
  struct Case {
    const char* program;
    const char* arguments;
    int exitCode;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"vavodido", "", 1, "fatal error: grammar file not specified\n"},
      {"vavodido", "-d -o p.c", 1, "fatal error: grammar file not specified\n"},
      {"zededod", "", 1, "ZedEdod: input file \"standard input (stdin)\" is not supported. \n"},
      {"zededod", "-Cf", 1, "ZedEdod: input file \"standard input (stdin)\" is not supported. \n"},
      {"yarelc", "--defaults", 2, "yarelc: no FILE given\n"},
  };
  for (const Case& c : cases) {
    auto result = run(c.program, c.arguments, "2>&1 >/dev/null");
    EXPECT_EQ(result.exitCode, c.exitCode) << c.program << " " << c.arguments;
    EXPECT_EQ(result.output, c.errors + "Try '" + c.program + " --help' for more information.\n")
        << c.program << " " << c.arguments;
  }
  // Other failures are not usage mistakes: no hint.
  EXPECT_EQ(run("vavodido", "missing.y").output, "vavodido: missing.y: No such file or directory\n");
}

TEST_F(ProgramsTest, GrammarInAFreshFolderNeedsNoSkeletonOptionAndKeepsItsCase) {
  fs::copy_file(fs::path(YAREL_TEST_SOURCE_DIR) / "examples" / "calc.y", dir_ / "Calc.y");
  auto result = run("vavodido", "Calc.y");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string parser = readFile(dir_ / "Calc_tab.c");
  const std::vector<std::string> names = yarel::test::lineDirectiveNames(parser);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "Calc.y");
  // The directives back to the parser's own code name the parser file.
  for (const std::string& name : names) EXPECT_TRUE(name == "Calc.y" || name == "Calc_tab.c") << name;
}

TEST_F(ProgramsTest, ScannerInAFreshFolderNeedsNoSkeletonOptionAndKeepsItsCase) {
  if (!fs::exists(yarel::test::programDir() / "zededod.ske")) GTEST_SKIP() << "no scanner skeleton ships yet";
  writeFile(dir_ / "Words.l", "%%\n[a-z]+ { }\n%%\n");
  auto result = run("zededod", "Words.l");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> names = yarel::test::lineDirectiveNames(readFile(dir_ / "lex_yy.c"));
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) EXPECT_EQ(name, "Words.l");
}

TEST_F(ProgramsTest, InstalledProgramsFindTheirDataInShareYarel) {
  const fs::path root = installLike("vavodido");
  installLike("yarelc");
  fs::copy_file(fs::path(YAREL_TEST_SOURCE_DIR) / "examples" / "calc.y", dir_ / "calc.y");
  auto result = run(root / "bin" / "vavodido", "calc.y");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(fs::exists(dir_ / "calc_tab.c"));

  // $(YAREL) is the program's directory; the default skeleton paths through it
  // reach the installed data.
  const std::string data = (root / "share" / "yarel").string();
  auto arguments = run(root / "bin" / "yarelc", "--defaults --print-args calc.y");
  EXPECT_EQ(arguments.output, "-s\n" + data + "/vavodido.sim\n-h\n" + data + "/vavodido.hai\n-o\ncalc.c\ncalc.y\n");
}

TEST_F(ProgramsTest, SkeletonPlacesTheUserSetComeFirst) {
  fs::copy_file(fs::path(YAREL_TEST_SOURCE_DIR) / "examples" / "calc.y", dir_ / "calc.y");
  const fs::path tevSkeleton = dir_ / "tev" / "usr" / "lib" / "vavodido.sim";
  fs::create_directories(tevSkeleton.parent_path());
  writeFile(tevSkeleton, "/* the skeleton under TEV */\n" + readFile(yarel::test::programDir() / "vavodido.sim"));
  auto result = runCommand("cd " + shellQuote(dir_.path().string()) + " && " + kCleanEnvironment + "TEV=" +
                           shellQuote((dir_ / "tev").string()) + " " +
                           shellQuote((yarel::test::programDir() / "vavodido").string()) + " calc.y 2>&1");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(readFile(dir_ / "calc_tab.c").find("the skeleton under TEV"), std::string::npos);

  // A skeleton the user names is used as named, never replaced by the shipped one.
  auto named = runCommand("cd " + shellQuote(dir_.path().string()) + " && " + kCleanEnvironment +
                          "VAVODIDO_SIMPLE=none.sim " +
                          shellQuote((yarel::test::programDir() / "vavodido").string()) + " calc.y 2>&1");
  EXPECT_EQ(named.exitCode, 2);
  EXPECT_EQ(named.output, "vavodido: none.sim: No such file or directory\n");
}

}  // namespace
