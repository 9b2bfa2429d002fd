// Scanners built from automata made with the NFA constructors (no reader
// involved), generated in every table mode, compiled and run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfa_spec.h"
#include "testsupport.h"

namespace {

using nfa_spec::SpecBuilder;
using yarel::test::TempDir;

const char* kMain = R"(#include <stdio.h>
int yylex(void);
int main(void) { while (yylex() != 0) { } return 0; }
)";

struct Mode {
  std::vector<std::string> options;
};

std::string modeName(const testing::TestParamInfo<Mode>& info) {
  std::string name;
  for (const std::string& option : info.param.options)
    for (char c : option)
      if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name.empty() ? "default" : name;
}

// Compiles out.c in `dir` as C and as C++ with warnings as errors and runs the
// C program on `input`; returns its output, or the compiler's complaint.
std::string compileAndRun(const TempDir& dir, const std::string& input) {
  const std::string where = "cd " + yarel::test::shellQuote(dir.path().string()) + " && ";
  const auto cxx = yarel::test::runCommand(where + yarel::test::cxxCompiler() +
                                           " -std=c++17 -Wall -Wextra -Werror -x c++ -c out.c -o cxx.o 2>&1");
  if (cxx.exitCode != 0) return "C++ compilation failed:\n" + cxx.output;
  const auto c = yarel::test::runCommand(where + yarel::test::cCompiler() +
                                         " -std=c99 -Wall -Wextra -Werror -O1 out.c -o scanner 2>&1");
  if (c.exitCode != 0) return "C compilation failed:\n" + c.output;
  const auto run = yarel::test::runCommand(where + "./scanner 2>&1", input);
  return run.output + (run.exitCode == 0 ? "" : "[exit " + std::to_string(run.exitCode) + "]");
}

class NfaScannerTest : public testing::TestWithParam<Mode> {};

TEST_P(NfaScannerTest, LongestMatchAndRuleOrder) {
  TempDir dir;
  {
    SpecBuilder spec(dir.path(), GetParam().options);
    spec.definitions(kMain);
    spec.rule([&] { return spec.str("if"); }, "printf(\"IF \");");
    spec.rule([&] { return spec.plus(spec.cls(SpecBuilder::range('a', 'z'))); }, "printf(\"ID(%s) \", yytext);");
    spec.rule([&] { return spec.plus(spec.cls(SpecBuilder::range('0', '9'))); }, "printf(\"NUM(%d) \", yyleng);");
    spec.rule([&] { return spec.chr(' '); }, "");
    spec.rule([&] { return spec.chr('\n'); }, "printf(\"NL\\n\");");
    ASSERT_EQ(spec.finish(), 0) << testing::PrintToString(spec.messages());
  }
  EXPECT_EQ(compileAndRun(dir, "if iff i 123 x+y\n"), "IF ID(iff) ID(i) NUM(3) ID(x) +ID(y) NL\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, NfaScannerTest,
                         testing::Values(Mode{{}}, Mode{{"-Cem"}}, Mode{{"-Cm"}}, Mode{{"-Ce"}}, Mode{{"-C"}},
                                         Mode{{"-Cfe"}}, Mode{{"-Cf"}}, Mode{{"-CF"}}, Mode{{"-CFe"}},
                                         Mode{{"-8"}}, Mode{{"-Cf", "-8"}}, Mode{{"-CF", "-8"}}),
                         modeName);

}  // namespace
