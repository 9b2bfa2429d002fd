// Grammars whose programs declare the scanner and the error routine in the
// styles of their time, compiled in the language modes they were written for
// and run. C before C99 gets no prototype from the skeleton, so old-style
// definitions compile as they are; later C and C++ get the skeleton's
// prototypes unless the program says it declares a routine itself, by a macro
// of that name or by YYERROR_DECLARED or YYLEX_DECLARED. The modern programs
// compile without a warning under -Wall -Wextra -Werror, as C and as C++, and
// with -Wredundant-decls, which catches a prototype the program did not want.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "generated_support.h"

namespace {

using namespace vavodido_test;
using yarel::test::TempDir;

// The scanner's body, the same in every style.
const char* const kScannerBody = R"({
  int c;
  do c = getchar(); while (c == ' ');
  if (c == EOF) return 0;
  if (c >= '0' && c <= '9') { yylval = c - '0'; return NUM; }
  return c;
}
)";

const char* const kMain = "int main(void) { printf(\"result %d\\n\", yyparse()); return 0; }\n";

// What every program prints for this input: a sum, then the error routine's
// report of the second line, and the rejected parse.
const char* const kInput = "1+2\n2+\n";
const char* const kOutput = "3\nerror: parse error\nresult 1\n";

struct Style {
  const char* name;
  std::string prologue;
  std::string program;
  // Compiled under the strict flags (and -Wredundant-decls) as C99, C2x,
  // C++11 and C++20; otherwise as C89 and gnu89, without warning flags.
  bool modern;
};

void PrintTo(const Style& style, std::ostream* out) { *out << style.name; }

std::vector<Style> styles() {
  const std::string scanner = std::string("int yylex(void)\n") + kScannerBody;
  return {
      // Old-style definitions with implicit int results, nothing declared.
      {"OldStyleDefinitions", "",
       std::string("yylex()\n") + kScannerBody +
           "yyerror(s)\nchar *s;\n{\n  printf(\"error: %s\\n\", s);\n}\n"
           "main()\n{\n  printf(\"result %d\\n\", yyparse());\n  return 0;\n}\n",
       false},
      // int yyerror(char *), declared by nothing but the call in C89 ...
      {"IntResultInC89", "",
       scanner + "int yyerror(char *s) { printf(\"error: %s\\n\", s); return 0; }\n" + kMain, false},
      // ... and by the program itself in later C and in C++.
      {"IntResultDeclaredByTheProgram", "#define YYERROR_DECLARED\nint yyerror(char *s);\n",
       scanner + "int yyerror(char *s) { printf(\"error: %s\\n\", s); return 0; }\n" + kMain, true},
      // A static error routine, declared at the top as it must be.
      {"StaticInC89", "static int yyerror(const char *s);\n",
       scanner + "static int yyerror(const char *s) { printf(\"error: %s\\n\", s); return 0; }\n" + kMain, false},
      {"StaticDeclaredByTheProgram", "#define YYERROR_DECLARED\nstatic int yyerror(const char *s);\n",
       scanner + "static int yyerror(const char *s) { printf(\"error: %s\\n\", s); return 0; }\n" + kMain, true},
      // void yyerror(char *), declared at the top.
      {"VoidCharPointerInC89", "void yyerror(char *s);\n",
       scanner + "void yyerror(char *s) { printf(\"error: %s\\n\", s); }\n" + kMain, false},
      {"VoidCharPointerDeclaredByTheProgram", "#define YYERROR_DECLARED\nvoid yyerror(char *s);\n",
       scanner + "void yyerror(char *s) { printf(\"error: %s\\n\", s); }\n" + kMain, true},
      // Both routines as macros, around functions of other signatures.
      {"RoutinesAsMacros",
       "#define yyerror(message) report(message, 1)\n#define yylex() next_token(&yylval)\n"
       "static void report(const char *message, int errors);\nstatic int next_token(int *value);\n",
       "static int next_token(int *value)\n{\n  int c;\n  do c = getchar(); while (c == ' ');\n"
       "  if (c == EOF) return 0;\n  if (c >= '0' && c <= '9') { *value = c - '0'; return NUM; }\n  return c;\n}\n"
       "static void report(const char *message, int errors) { printf(\"error: %s\\n\", message); (void) errors; }\n" +
           std::string(kMain),
       true},
      // A scanner of the program's own signature.
      {"ScannerDeclaredByTheProgram", "#define YYLEX_DECLARED\nstatic int yylex(void);\n",
       std::string("static int yylex(void)\n") + kScannerBody +
           "void yyerror(const char *message) { printf(\"error: %s\\n\", message); }\n" + kMain,
       true},
      // Nothing declared: both routines defined after the parser, which
      // declared them.
      {"NothingDeclared", "",
       scanner + "void yyerror(const char *message) { printf(\"error: %s\\n\", message); }\n" + kMain, true},
  };
}

class ClassicDeclarationTest : public ::testing::TestWithParam<Style> {};

TEST_P(ClassicDeclarationTest, CompilesAndRunsInItsModes) {
  const Style& style = GetParam();
  TempDir dir;
  const Generation generated = generate(dir.path(), "calc", calculator(style.prologue, style.program));
  ASSERT_EQ(generated.exitCode, 0) << ::testing::PrintToString(generated.messages);

  struct Mode {
    std::string compiler;
    std::string flags;
  };
  std::vector<Mode> modes;
  if (style.modern) {
    const std::string flags = std::string(strictFlags()) + " -Wredundant-decls -std=";
    for (const std::string& compiler : cCompilers())
      for (const char* standard : {"c99", "c2x"}) modes.push_back({compiler, flags + standard});
    for (const std::string& compiler : cxxCompilers())
      for (const char* standard : {"c++11", "c++20"}) modes.push_back({compiler, flags + standard});
  } else {
    for (const std::string& compiler : cCompilers())
      for (const char* standard : {"c89", "gnu89"}) modes.push_back({compiler, std::string("-std=") + standard});
  }
  for (const Mode& mode : modes) {
    const auto built = compile(dir.path(), mode.compiler, mode.flags, {"calc.c"}, "calc");
    ASSERT_EQ(built.exitCode, 0) << mode.compiler << " " << mode.flags << "\n" << built.output;
    EXPECT_EQ(runProgram(dir.path(), "calc", kInput).output, kOutput) << mode.compiler << " " << mode.flags;
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, ClassicDeclarationTest, ::testing::ValuesIn(styles()),
                         [](const ::testing::TestParamInfo<Style>& info) { return info.param.name; });

// The semantic parser declares the scanner alike: an old-style scanner in C89,
// a macro around a scanner of another signature, and a scanner the program
// declares itself, both under the strict flags.
TEST(ClassicDeclarations, SemanticParserScanner) {
  const std::string grammarBase = R"(
%semantic_parser
%{
#include <stdio.h>
#define YYREPORT(message) printf("error: %s\n", message)
PROLOGUE%}
%token NUM
%left '+'
%%
list:   /* empty */
      | list e '\n'     { printf("%d\n", $2); }
      ;
e:      e '+' e         { $$ = $1 + $3; }
      | NUM
      ;
%%
SCANNER
{
  int c;
  do c = getchar(); while (c == ' ');
  if (c == EOF) return 0;
  if (c >= '0' && c <= '9') { VALUE = c - '0'; return NUM; }
  return c;
}
int main(void) { printf("result %d\n", yyparse()); return 0; }
)";
  struct Case {
    const char* prologue;
    const char* scanner;
    const char* value;
    std::string flags;
  };
  const std::string strict = std::string(strictFlags()) + " -std=c99";
  for (const Case& c :
       {Case{"", "yylex()", "yylval", "-std=gnu89"},
        Case{"#define yylex() next_token(&yylval)\nstatic int next_token(int *value);\n",
             "static int next_token(int *value)", "*value", strict},
        Case{"#define YYLEX_DECLARED\nstatic int yylex(void);\n", "static int yylex(void)", "yylval", strict}}) {
    std::string grammar = grammarBase;
    grammar.replace(grammar.find("PROLOGUE"), 8, c.prologue);
    grammar.replace(grammar.find("SCANNER"), 7, c.scanner);
    grammar.replace(grammar.find("VALUE"), 5, c.value);
    TempDir dir;
    const Generation generated = generate(dir.path(), "sem", grammar);
    ASSERT_EQ(generated.exitCode, 0) << ::testing::PrintToString(generated.messages);
    for (const std::string& compiler : cCompilers()) {
      // The guard file's fixed frame is old-style C; only the parser file is
      // held to the flags of the case.
      auto result = compile(dir.path(), compiler, c.flags + " -c", {"sem.c"}, "sem.o");
      ASSERT_EQ(result.exitCode, 0) << compiler << " " << c.flags << "\n" << result.output;
      result = compile(dir.path(), compiler, "-w -c", {"sem.guc"}, "guard.o");
      ASSERT_EQ(result.exitCode, 0) << compiler << "\n" << result.output;
      result = yarel::test::runCommand("cd " + yarel::test::shellQuote(dir.path().string()) + " && " + compiler +
                                       " sem.o guard.o -o sem 2>&1");
      ASSERT_EQ(result.exitCode, 0) << compiler << "\n" << result.output;
      EXPECT_EQ(runProgram(dir.path(), "sem", "1+2\n3+\n").output, "3\nerror: parse error\nresult 1\n")
          << compiler << " " << c.flags;
    }
  }
}

}  // namespace
