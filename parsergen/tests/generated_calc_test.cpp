// A generated calculator, compiled as C and as C++ and run: precedence and
// associativity, %prec, %nonassoc errors, recovery through the error token,
// and warning-free compilation across language standards with and without -t.
#include <gtest/gtest.h>

#include <string>

#include "generated_support.h"

namespace {

using namespace vavodido_test;
using yarel::test::TempDir;

const std::string kCalculator = std::string(R"(
%{
#include <stdio.h>
int yylex(void);
void yyerror(const char *message);
static int power(int base, int exponent);
%}
%token NUM
%nonassoc '<'
%left '+' '-'
%left '*' '/'
%right '^'
%right UMINUS
%%
input:  /* empty */
      | input line
      ;
line:   '\n'
      | e '\n'          { printf("%d\n", $1); }
      | error '\n'      { yyerrok; printf("recovered\n"); }
      ;
e:      NUM
      | e '<' e         { $$ = $1 < $3; }
      | e '+' e         { $$ = $1 + $3; }
      | e '-' e         { $$ = $1 - $3; }
      | e '*' e         { $$ = $1 * $3; }
      | e '/' e         { $$ = $3 ? $1 / $3 : 0; }
      | e '^' e         { $$ = power($1, $3); }
      | '-' e %prec UMINUS { $$ = -$2; }
      | '(' e ')'       { $$ = $2; }
      ;
%%
static int power(int base, int exponent)
{
  int result = 1;
  while (exponent-- > 0) result *= base;
  return result;
}
)") + simpleScanner() + R"(
int main(void)
{
  int result = yyparse();
  printf("result %d\n", result);
  return 0;
}
)";

// One calculator program per language, built on first use: each test process
// (the test runner starts one per test) builds only what it runs.
class CalculatorTest : public ::testing::TestWithParam<bool> {
 protected:
  struct Program {
    TempDir dir;
    bool built = false;
    std::string failure;
  };

  static Program& program(bool cxx) {
    static Program programs[2];
    Program& program = programs[cxx ? 1 : 0];
    if (!program.built && program.failure.empty()) {
      const Generation generated = generate(program.dir.path(), "calc", kCalculator);
      if (generated.exitCode != 0) {
        program.failure = "generation failed: " + ::testing::PrintToString(generated.messages);
        return program;
      }
      const std::string compiler = cxx ? yarel::test::cxxCompiler() : yarel::test::cCompiler();
      const auto built = compile(program.dir.path(), compiler, strictFlags(), {"calc.c"}, "calc");
      if (built.exitCode != 0)
        program.failure = "compilation failed: " + built.output;
      else
        program.built = true;
    }
    return program;
  }

  std::string run(const std::string& input) {
    const Program& built = program(GetParam());
    if (!built.built) return built.failure;
    return runProgram(built.dir.path(), "calc", input).output;
  }
};

TEST_P(CalculatorTest, PrecedenceAndAssociativity) {
  EXPECT_EQ(run("1+2*3\n2*3+1\n(1+2)*3\n1-2-3\n8/2/2\n2^3^2\n-2^2\n2*-3\n7-2*3-1\n"),
            "7\n7\n9\n-4\n2\n512\n4\n-6\n0\nresult 0\n");
}

TEST_P(CalculatorTest, NonassociativeOperatorIsAnError) {
  EXPECT_EQ(run("1<2\n2<1\n"), "1\n0\nresult 0\n");
  EXPECT_EQ(run("1<2<3\n3+4\n"), "parse error\nrecovered\n7\nresult 0\n");
}

TEST_P(CalculatorTest, RecoveryThroughTheErrorToken) {
  // Each bad line is reported once and skipped up to its line end.
  EXPECT_EQ(run("1 2 3\n4\n+\n5\n"), "parse error\nrecovered\n4\nparse error\nrecovered\n5\nresult 0\n");
  // An error the input never recovers from ends the parse with 1.
  EXPECT_EQ(run("1+"), "parse error\nresult 1\n");
  EXPECT_EQ(run(")"), "parse error\nresult 1\n");
  EXPECT_EQ(run(""), "result 0\n");
}

INSTANTIATE_TEST_SUITE_P(Languages, CalculatorTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Cxx" : "C"; });

// Every compiler at hand, every standard from C99 and C++11 on, with and
// without the trace code: not one warning.
TEST(GeneratedParserWarnings, NoneInAnyStandard) {
  TempDir dir;
  for (const bool trace : {false, true}) {
    const std::string name = trace ? "calc_t" : "calc";
    const Generation generated =
        generate(dir.path(), name, kCalculator, trace ? std::vector<std::string>{"-t"} : std::vector<std::string>{});
    ASSERT_EQ(generated.exitCode, 0) << ::testing::PrintToString(generated.messages);
    for (const std::string& compiler : cCompilers())
      for (const char* standard : {"c99", "c11", "c2x"}) {
        const auto result = compile(dir.path(), compiler, std::string(strictFlags()) + " -std=" + standard,
                                    {name + ".c"}, "");
        EXPECT_EQ(result.exitCode, 0) << compiler << " -std=" << standard << " " << name << "\n" << result.output;
      }
    for (const std::string& compiler : cxxCompilers())
      for (const char* standard : {"c++11", "c++17", "c++20", "c++2b"}) {
        const auto result = compile(dir.path(), compiler, std::string(strictFlags()) + " -std=" + standard,
                                    {name + ".c"}, "");
        EXPECT_EQ(result.exitCode, 0) << compiler << " -std=" << standard << " " << name << "\n" << result.output;
      }
  }
}

// The command-line program end to end: a good grammar gives a parser that
// works; a grammar with an error exits 1 and leaves the earlier parser alone.
TEST(GeneratedParserProgram, CommandLineRun) {
  TempDir dir;
  yarel::test::writeFile(dir / "calc.y", kCalculator);
  const std::string program = yarel::test::shellQuote((yarel::test::programDir() / "vavodido").string());
  const std::string skeleton = yarel::test::shellQuote((yarel::test::programDir() / "vavodido.sim").string());
  const std::string cd = "cd " + yarel::test::shellQuote(dir.path().string()) + " && ";
  auto result = yarel::test::runCommand(cd + program + " -s " + skeleton + " -o calc.c calc.y");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, "");
  result = compile(dir.path(), yarel::test::cCompiler(), strictFlags(), {"calc.c"}, "calc");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(runProgram(dir.path(), "calc", "2^10\n").output, "1024\nresult 0\n");

  const std::string parser = yarel::test::readFile(dir / "calc.c");
  yarel::test::writeFile(dir / "calc.y", "%%\ne: e '+' | missing;\n");
  result = yarel::test::runCommand(cd + program + " -s " + skeleton + " -o calc.c calc.y");
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_EQ(yarel::test::readFile(dir / "calc.c"), parser);
}

}  // namespace
