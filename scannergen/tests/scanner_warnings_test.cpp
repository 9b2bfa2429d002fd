// Generated scanners compile without a warning under -Wall -Wextra with gcc and
// clang, as C (C99 to C17) and as C++ (C++11 to C++23), in every table mode, in
// direct code, and with the trace code of -d: one test case per mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner_support.h"

namespace {

using namespace scanner_test;
using yarel::test::TempDir;

// Most of what a specification can ask for: start conditions, a prolog, a
// beginning-of-line pattern, a '|' action, fixed and variable trailing context,
// REJECT, yymore, '$', input and unput, yyless, yylineno, an end-of-file rule,
// the program's own yywrap and the input buffers.
std::string featureSpec(bool fullTables) {
  std::string rules =
      "%{\n#include <stdio.h>\n%}\n%s ALT\n%x CMT\ndigit [0-9]\n%%\n"
      "    int local_count = 0;\n"
      "\"/*\"                 { BEGIN(CMT); }\n"
      "<CMT>\"*/\"            { BEGIN(INITIAL); }\n"
      "<CMT>.|\\n            ;\n"
      "^\"#\"[a-z]+           { printf(\"DIR(%s)\", yytext); }\n"
      "if |\n"
      "then                 { printf(\"KW(%s)\", yytext); }\n"
      "[a-z]+/\"(\"           { printf(\"CALL(%s)\", yytext); }\n";
  if (!fullTables) {
    rules +=
        "[a-z]+/{digit}*\"!\"   { printf(\"V(%s)\", yytext); }\n"
        "frob                 { REJECT; }\n";
  }
  rules +=
      "[a-z]+               { ++local_count; printf(\"ID(%s:%d)\", yytext, local_count); }\n"
      "\"<\"[a-z]*            { yymore(); }\n"
      "\">\"                  { printf(\"TAG(%s)\", yytext); }\n"
      "x$                   { printf(\"XEOL\"); }\n"
      "<ALT>y               { int c = yyinput(); if (c != EOF) unput(c); }\n"
      "\"==\"                 { yyless(1); printf(\"%d\", yylineno); }\n"
      "<CMT><<EOF>>         { printf(\"[unterminated]\"); yyterminate(); }\n"
      "%%\n"
      "int yywrap(void) { return 1; }\n"
      "int main(void) {\n"
      "    YY_BUFFER_STATE b = yy_scan_string(\"if x\");\n"
      "    while (yylex() != 0) { }\n"
      "    yy_delete_buffer(b);\n"
      "    yy_switch_to_buffer(yy_create_buffer(stdin, YY_BUF_SIZE));\n"
      "    yy_flush_buffer(YY_CURRENT_BUFFER);\n"
      "    while (yylex() != 0) { }\n"
      "    return 0;\n"
      "}\n";
  return rules;
}

struct Mode {
  std::string name;
  std::vector<std::string> options;
  bool full = false;
  int statesPerPart = 0;  // direct code split into functions of this many states
};

class ScannerWarningsTest : public testing::TestWithParam<Mode> {};

TEST_P(ScannerWarningsTest, CompilesCleanWithEveryCompilerAndStandard) {
  const Mode& mode = GetParam();
  TempDir dir;
  std::vector<std::string> options = mode.options;
  options.push_back("-d");
  ScannerGeneratorLimits limits;
  if (mode.statesPerPart) limits.directStatesPerPart = mode.statesPerPart;
  const Generation generated = generate(dir.path(), "scan", featureSpec(mode.full), options, limits);
  ASSERT_EQ(generated.exitCode, 0) << testing::PrintToString(generated.messages);

  struct Compiler {
    std::string command;
    Language language;
    std::vector<std::string> standards;
  };
  std::vector<Compiler> compilers = {{"gcc", Language::kC, {"c99", "c11", "c17"}},
                                     {"g++", Language::kCxx, {"c++11", "c++14", "c++17", "c++20", "c++23"}}};
  if (haveCommand("clang") && haveCommand("clang++")) {
    compilers.push_back({"clang", Language::kC, {"c99", "c11", "c17"}});
    compilers.push_back({"clang++", Language::kCxx, {"c++11", "c++14", "c++17", "c++20", "c++2b"}});
  }
  for (const Compiler& compiler : compilers) {
    for (const std::string& standard : compiler.standards) {
      SCOPED_TRACE(compiler.command + " -std=" + standard);
      const bool cxx = compiler.language == Language::kCxx;
      const auto result = yarel::test::runCommand("cd " + yarel::test::shellQuote(dir.path().string()) + " && " +
                                                  compiler.command + " -std=" + standard +
                                                  " -Wall -Wextra -Werror -O2 -c" + (cxx ? " -x c++" : "") +
                                                  " scan.c -o /dev/null 2>&1");
      EXPECT_EQ(result.exitCode, 0) << result.output;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScannerWarningsTest,
    testing::Values(Mode{"Cem", {"-Cem"}}, Mode{"Cm", {"-Cm"}}, Mode{"Ce", {"-Ce"}}, Mode{"C", {"-C"}},
                    Mode{"Cfe", {"-Cfe"}, true}, Mode{"Cf", {"-Cf"}, true}, Mode{"CF", {"-CF"}, true},
                    Mode{"CFe", {"-CFe"}, true}, Mode{"EightBit", {"-8"}}, Mode{"EightBitCf", {"-Cf", "-8"}, true},
                    Mode{"EightBitCF", {"-CF", "-8"}, true}, Mode{"Interactive", {"-I"}},
                    Mode{"InteractiveC", {"-C", "-I"}}, Mode{"Cd", {"-Cd"}, true},
                    Mode{"EightBitCd", {"-Cd", "-8"}, true}, Mode{"CdInParts", {"-Cd"}, true, 3}),
    [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });

}  // namespace
