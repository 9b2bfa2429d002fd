// The state report (-v), checked as text on small grammars worked out by hand:
// token types, items, shifts, explicit errors, reductions with their
// bracketed losers and defaults, gotos, and states without actions.
#include <gtest/gtest.h>

#include <string>

#include "generated_support.h"

namespace {

using namespace vavodido_test;
using yarel::test::TempDir;
using yarel::test::readFile;

std::string report(const std::string& grammar, const char* name = "r") {
  TempDir dir;
  const Generation g = generate(dir.path(), name, grammar, {"-v"});
  EXPECT_EQ(g.exitCode, 0) << ::testing::PrintToString(g.messages);
  return readFile(dir / (std::string(name) + ".out"));
}

// The block of one state, from its heading up to the next state's.
std::string stateBlock(const std::string& text, int state) {
  const std::string heading = "\n\nstate " + std::to_string(state) + "\n\n";
  const std::size_t begin = text.find(heading);
  if (begin == std::string::npos) return "(no " + heading + ")";
  const std::size_t end = text.find("\n\nstate ", begin + heading.size());
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

TEST(ReportLayout, WholeReportOfANonassociativeGrammar) {
  EXPECT_EQ(report("%nonassoc '<'\n%%\nE: E '<' E | 'n';\n"),
            "Conflict in state 4 between rule 1 and token '<' resolved as an error.\n"
            "\n\ntoken types:\n type -1 is $\n type 60 is '<'\n type 110 is 'n'\n type 256 is error\n"
            "\n\nstate 0\n\n    'n' \tshift, and go to state 1\n\n    E   \tgo to state 2\n\n"
            "\n\nstate 1\n\n    E  ->  'n' .   (rule 2)\n\n    $default\treduce using rule 2 (E)\n\n"
            "\n\nstate 2\n\n    E  ->  E . '<' E   (rule 1)\n\n"
            "    $   \tshift, and go to state 5\n    '<' \tshift, and go to state 3\n\n"
            "\n\nstate 3\n\n    E  ->  E '<' . E   (rule 1)\n\n    'n' \tshift, and go to state 1\n\n"
            "    E   \tgo to state 4\n\n"
            "\n\nstate 4\n\n    E  ->  E . '<' E   (rule 1)\n    E  ->  E '<' E .   (rule 1)\n\n\n"
            "    '<' \terror (nonassociative)\n\n    $default\treduce using rule 1 (E)\n\n"
            "\n\nstate 5\n\n    $   \tshift, and go to state 6\n\n"
            "\n\nstate 6\n\n    NO ACTIONS\n");
}

// An unresolved shift/reduce conflict: the token shifts, and its reduction is
// listed in brackets before the default.
TEST(ReportLayout, ShiftReduceConflictShowsTheLoserInBrackets) {
  const std::string text = report("%%\nE: E '+' E | 'n';\n");
  EXPECT_EQ(text.substr(0, text.find("\n\ntoken types:")), "State 4 contains 1 shift/reduce conflict.\n");
  EXPECT_EQ(stateBlock(text, 4),
            "\n\nstate 4\n\n    E  ->  E . '+' E   (rule 1)\n    E  ->  E '+' E .   (rule 1)\n\n"
            "    '+' \tshift, and go to state 3\n\n"
            "    '+' \t[reduce using rule 1 (E)]\n    $default\treduce using rule 1 (E)\n\n");
}

// Two rules reduced on the same tokens: the first claims them and becomes the
// default; each token shows it plainly and the other rule in brackets.
TEST(ReportLayout, ReduceReduceConflict) {
  const std::string text =
      report("%%\nS: 'a' A 'x' | 'a' B 'y' | 'b' A 'y' | 'b' B 'x';\nA: 'c';\nB: 'c';\n");
  EXPECT_EQ(text.substr(0, text.find("\n\ntoken types:")), "State 3 contains 2 reduce/reduce conflicts.\n");
  EXPECT_EQ(stateBlock(text, 3),
            "\n\nstate 3\n\n    A  ->  'c' .   (rule 5)\n    B  ->  'c' .   (rule 6)\n\n"
            "    'x' \treduce using rule 5 (A)\n    'x' \t[reduce using rule 6 (B)]\n"
            "    'y' \treduce using rule 5 (A)\n    'y' \t[reduce using rule 6 (B)]\n"
            "    $default\treduce using rule 5 (A)\n\n");
}

// Reductions on distinct tokens beside a shift on the error token: no default,
// every reduction listed plainly.
TEST(ReportLayout, ErrorShiftMeansNoDefault) {
  const std::string text = report("%%\nS: 'p' T;\nT: A 'x' | B 'y';\nA: /* empty */ | error;\nB: /* empty */;\n");
  EXPECT_EQ(stateBlock(text, 1),
            "\n\nstate 1\n\n    S  ->  'p' . T   (rule 1)\n\n    error\tshift, and go to state 2\n\n"
            "    'x' \treduce using rule 4 (A)\n    'y' \treduce using rule 6 (B)\n\n"
            "    T   \tgo to state 3\n    A   \tgo to state 4\n    B   \tgo to state 5\n\n");
}

}  // namespace
