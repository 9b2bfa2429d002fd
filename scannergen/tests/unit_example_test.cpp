// The example unit compiled end to end: yarelc splits it, runs both generators
// and merges calc.h and calc.cpp, which compiles as C++ and runs.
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

TEST(UnitExampleTest, CalcUnitBecomesAProgramThatRuns) {
  TempDir dir;
  fs::copy_file(fs::path(YAREL_EXAMPLES_DIR) / "calc.ly", dir / "calc.ly");
  const std::string cd = "cd " + shellQuote(dir.path().string()) + " && ";
  const std::string yarelc = shellQuote((yarel::test::programDir() / "yarelc").string());

  const auto first = runCommand(cd + yarelc + " --defaults calc.ly");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const std::string header = readFile(dir / "calc.h");
  const std::string source = readFile(dir / "calc.cpp");
  // Nothing but the unit and its two results stays.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"calc.cpp", "calc.h", "calc.ly"}));
  // The parser comes before the scanner, whose actions use its token numbers.
  EXPECT_LT(source.find("yyparse"), source.find("YY_DO_BEFORE_ACTION"));

  const auto second = runCommand(cd + yarelc + " --defaults calc.ly");
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(readFile(dir / "calc.h"), header);
  EXPECT_EQ(readFile(dir / "calc.cpp"), source);

  const auto build = runCommand(cd + yarel::test::cxxCompiler() +
                                " -std=c++17 -Wall -Wextra -Werror -O1 calc.cpp -o calc 2>&1");
  ASSERT_EQ(build.exitCode, 0) << build.output;
  const auto run = runCommand(cd + "./calc 2>&1", "1 + 2 * 3\nx = 4\n(x - 10) / 2\n2 3\n-x * x\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "7\n-3\nparse error\n-16\n");
}

}  // namespace
