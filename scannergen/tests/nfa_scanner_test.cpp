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

namespace {

std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const auto start = text.find(from);
  if (start == std::string::npos) return "<" + from + " missing>";
  const auto end = text.find(to, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end + to.size() - start);
}

// "a" beside the default rule, with equivalence classes and full tables: the
// classes are 1 (everything but a, NUL included) and 2 (a), so the rows have
// three columns: the end of the buffer, class 1 and class 2.
TEST(NfaTablesTest, FullTableRowsAndAcceptingStates) {
  TempDir dir;
  {
    SpecBuilder spec(dir.path(), {"-Cfe"});
    spec.rule([&] { return spec.chr('a'); }, "return 1;");
    ASSERT_EQ(spec.finish(), 0) << testing::PrintToString(spec.messages());
    EXPECT_EQ(spec.run().dfa.startStateCount, 3);  // two start states and the end-of-buffer state
    EXPECT_EQ(spec.run().dfa.eobState, 3);
  }
  const std::string scanner = yarel::test::readFile(dir / "out.c");
  EXPECT_EQ(between(scanner, "static short int yy_nxt", "} ;\n"),
            "static short int yy_nxt[][3] =\n"
            "    {\n"
            "        0,    0,    0,\n\n"
            "        3,    4,    5,\n\n"
            "        3,    4,    5,\n\n"
            "       -3,   -3,   -3,\n\n"
            "        3,   -4,   -4,\n\n"
            "        3,   -5,   -5\n\n"
            "    } ;\n");
  EXPECT_EQ(between(scanner, "static const short int yy_accept", "} ;\n"),
            "static const short int yy_accept[6] =\n"
            "    {   0,\n"
            "        0,    0,    3,    2,    1\n"
            "    } ;\n");
  EXPECT_EQ(between(scanner, "static const YY_CHAR yy_ec[128] =\n    {   0,\n", "\n\n"),
            "static const YY_CHAR yy_ec[128] =\n    {   0,\n"
            "        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,\n"
            "        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,\n"
            "        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,\n"
            "        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,\n"
            "        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,\n"
            "        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,\n"
            "        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,\n"
            "        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,\n"
            "        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,\n"
            "        1,    1,    1,    1,    1,    1,    2,    1,    1,    1,\n\n");
}

// "abc" beside the default rule: after "a" the default rule accepts, after "ab"
// nothing does, so that state backs up.
TEST(NfaTablesTest, BacktrackingReport) {
  struct Case {
    std::vector<std::string> options;
    std::string trailer;
  };
  // Direct code has no tables: it backs up from the states listed, as full tables do.
  for (const Case& c : {Case{{"-b"}, "Compressed tables always backtrack.\n"},
                        Case{{"-b", "-Cfe"}, "1 backtracking (non-accepting) states.\n"},
                        Case{{"-b", "-Cd"}, "1 backtracking (non-accepting) states.\n"}}) {
    TempDir dir;
    SpecBuilder spec(dir.path(), c.options);
    spec.rule([&] { return spec.str("abc"); }, "return 1;");
    ASSERT_EQ(spec.finish(), 0) << testing::PrintToString(spec.messages());
    EXPECT_EQ(yarel::test::readFile(dir / "lex.bck"),
              "State #6 is non-accepting -\n"
              " associated rule line numbers:\n"
              "\t1\n"
              " out-transitions: [ c ]\n"
              " jam-transitions: EOF [ \\000-b  d-\\177 ]\n"
              "\n" +
                  c.trailer);
  }
}

// Without REJECT a state accepts the first of the rules that match its text;
// with REJECT it keeps them all, in ascending order.
TEST(NfaTablesTest, AcceptingSetsWithAndWithoutReject) {
  for (bool reject : {false, true}) {
    TempDir dir;
    SpecBuilder spec(dir.path());
    spec.rule([&] { return spec.str("ab"); }, "return 1;");
    spec.rule([&] { return spec.cat(spec.chr('a'), spec.cls("bc")); }, "return 2;");
    ASSERT_EQ(spec.finish(reject), 0) << testing::PrintToString(spec.messages());
    const VeduDaviz::Dfa& dfa = spec.run().dfa;
    bool found = false;
    for (int d = 1; d <= dfa.stateCount; ++d) {
      if (reject && dfa.acceptSets[static_cast<std::size_t>(d)] == std::vector<int>{1, 2}) found = true;
      if (!reject && dfa.acceptRule[static_cast<std::size_t>(d)] == 1) found = true;
    }
    EXPECT_TRUE(found) << "reject " << reject;
  }
}

TEST(NfaTablesTest, CharacterBeyondTheSetNeedsEightBits) {
  TempDir dir;
  SpecBuilder spec(dir.path());
  spec.rule([&] { return spec.chr(200); }, "return 1;");
  EXPECT_EQ(spec.finish(), 1);
  EXPECT_EQ(spec.messages(), (std::vector<std::string>{"ZedEdod: scanner requires -8 flag"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.c"));
}

}  // namespace
