// Helpers for the tests that run the parser generator on a grammar and then
// compile and run the parser it wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "message_list.h"
#include "testsupport.h"
#include "vavodido.h"

namespace vavodido_test {

namespace fs = std::filesystem;

// Flags every generated parser must compile with, silently.
inline const char* strictFlags() { return "-Wall -Wextra -Werror -O1"; }

struct Generation {
  int exitCode = -1;
  std::vector<std::string> messages;
  std::string parser;  // the parser file, empty when none was written
};

// Writes `grammar` as <name>.y into `dir` and runs the generator on it there with
// the shipped skeletons; the parser file is <name>.c.
inline Generation generate(const fs::path& dir, const std::string& name, const std::string& grammar,
                           std::vector<std::string> options = {}) {
  yarel::test::writeFile(dir / (name + ".y"), grammar);
  yarel::test::CurrentDir cwd(dir);
  const fs::path skeletons = yarel::test::programDir();
  std::vector<std::string> args = {"-s", (skeletons / "vavodido.sim").string(), "-h",
                                   (skeletons / "vavodido.hai").string(), "-o", name + ".c"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(name + ".y");
  yarel::MessageList messages;
  Generation result;
  result.exitCode = RunParserGeneratorWithExitCode(args, messages);
  result.messages = messages.lines();
  if (fs::exists(dir / (name + ".c"))) result.parser = yarel::test::readFile(dir / (name + ".c"));
  return result;
}

// The compilers to try: the ones CMake found, plus clang when it is installed.
inline bool haveCommand(const std::string& name) {
  return yarel::test::runCommand("command -v " + name + " >/dev/null 2>&1").exitCode == 0;
}
inline std::vector<std::string> cCompilers() {
  std::vector<std::string> compilers = {yarel::test::cCompiler()};
  if (haveCommand("clang") && compilers.front().find("clang") == std::string::npos) compilers.push_back("clang");
  return compilers;
}
inline std::vector<std::string> cxxCompilers() {
  std::vector<std::string> compilers = {yarel::test::cxxCompiler()};
  if (haveCommand("clang++") && compilers.front().find("clang") == std::string::npos)
    compilers.push_back("clang++");
  return compilers;
}

// Compiles `sources` (in `dir`) with `compiler` into `output`, or only to an
// object that is thrown away; C++ compilers get "-x c++" so that the .c parser
// file is compiled as C++.
inline yarel::test::CommandResult compile(const fs::path& dir, const std::string& compiler,
                                          const std::string& flags, const std::vector<std::string>& sources,
                                          const std::string& output) {
  const bool cxx = compiler.find("++") != std::string::npos;
  std::string command = "cd " + yarel::test::shellQuote(dir.string()) + " && " + compiler + " " + flags;
  command += cxx ? " -x c++" : " -x c";
  for (const std::string& source : sources) command += " " + source;
  // Without an output the code is still compiled (not only parsed), so that the
  // warnings that need the optimizer's analysis show too.
  command += output.empty() ? " -c -o /dev/null" : " -o " + output;
  return yarel::test::runCommand(command + " 2>&1");
}

// Runs a program built in `dir` with the given standard input.
inline yarel::test::CommandResult runProgram(const fs::path& dir, const std::string& program,
                                             const std::string& input, const std::string& arguments = {}) {
  return yarel::test::runCommand(yarel::test::shellQuote((dir / program).string()) + " " + arguments + " 2>&1",
                                 input);
}

// A scanner for test grammars: integers as NUM (when the grammar defines it),
// blanks skipped, every other character its own token, 0 at the end of input.
inline const char* simpleScanner() {
  return R"(
#include <ctype.h>
#include <stdio.h>
int yylex(void)
{
  int c;
  do c = getchar(); while (c == ' ' || c == '\t');
  if (c == EOF) return 0;
  if (isdigit(c)) {
    int v = 0;
    while (isdigit(c)) { v = v * 10 + (c - '0'); c = getchar(); }
    ungetc(c, stdin);
    yylval = v;
    return NUM;
  }
  return c;
}
void yyerror(const char *message) { printf("%s\n", message); }
)";
}

// A summing calculator around a program's own code: `prologue` goes into
// %{ %}, `declarations` after it, `program` after the second %%.
inline std::string calculator(const std::string& prologue, const std::string& program,
                              const std::string& declarations = "") {
  return "%{\n#include <stdio.h>\n" + prologue + "%}\n" + declarations + R"(%token NUM
%left '+' '-'
%%
input:  /* empty */
      | input line
      ;
line:   '\n'
      | e '\n'          { printf("%d\n", $1); }
      ;
e:      NUM
      | e '+' e         { $$ = $1 + $3; }
      | e '-' e         { $$ = $1 - $3; }
      ;
%%
)" + program;
}

}  // namespace vavodido_test
