// Grammars written the way programs for the classic parser generators are
// written — their own yyerror in each of its usual forms, their own yylex
// declared or defined before or after the parser — each generated with the
// default options, compiled by gcc in its default dialect with the errors that
// the newest compilers turn on, as C and (where the idiom is valid C++) as C++,
// run on an input, and its output compared. And the line directives after the
// grammar's code: each names the file it stands in at its true line, so that a
// compiler's message about the code after it points there.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "generated_support.h"

namespace {

using namespace vavodido_test;
using yarel::test::TempDir;

const char* const kMain = "int main(void) { printf(\"result %d\\n\", yyparse()); return 0; }\n";
// What every program prints for this input: a sum, then the error routine's
// report of the second line, and the rejected parse.
const char* const kInput = "1+2\n2+\n";
const char* const kOutput = "3\nerror: parse error\nresult 1\n";

struct Program {
  std::string name;
  std::string prologue;  // in %{ %}
  std::string program;   // after the second %%
  bool cxx = true;       // the idiom is valid C++ too
  std::vector<std::pair<std::string, std::string>> files = {};  // written beside the grammar
  std::string declarations = "";  // more declarations after %{ %}
  std::string input = kInput;
  std::string expected = kOutput;
  std::string sumAction = "";  // in place of the sum's action
};

// The scanner's body, the same in every style; `value` is where the token's
// value goes.
std::string scannerBody(const std::string& value = "yylval") {
  return "{\n  int c;\n  do c = getchar(); while (c == ' ');\n  if (c == EOF) return 0;\n"
         "  if (c >= '0' && c <= '9') { " +
         value + " = c - '0'; return NUM; }\n  return c;\n}\n";
}


std::vector<Program> programs() {
  const std::string scanner = "int yylex(void)\n" + scannerBody();
  return {
      // ---- the program's own yyerror, defined after the parser
      {"StaticVoidCharPointer", "",
       scanner + "static void yyerror(char *s) { printf(\"error: %s\\n\", s); }\n" + kMain},
      {"VoidVariadic", "#include <stdarg.h>\n",
       scanner +
           "void yyerror(char *format, ...)\n{\n  va_list args;\n  va_start(args, format);\n"
           "  printf(\"error: \");\n  vprintf(format, args);\n  printf(\"\\n\");\n  va_end(args);\n}\n" +
           kMain},
      {"IntConstCharPointer", "",
       scanner + "int yyerror(const char *s) { return printf(\"error: %s\\n\", s); }\n" + kMain},
      {"OldStyleDefinition", "",
       scanner + "int\nyyerror(s)\nchar *s;\n{\n  printf(\"error: %s\\n\", s);\n  return 0;\n}\n" + kMain, false},
      // ... called by the scanner before its definition, which is still the one taken
      {"CalledBeforeItsDefinition", "",
       "int yylex(void)\n{\n  int c;\n  do c = getchar(); while (c == ' ');\n  if (c == EOF) return 0;\n"
       "  if (c == '?') { yyerror((char *) \"question\"); return c; }\n"
       "  if (c >= '0' && c <= '9') { yylval = c - '0'; return NUM; }\n  return c;\n}\n"
       "static void yyerror(char *s) { printf(\"error: %s\\n\", s); }\n" +
           std::string(kMain),
       true, {}, "", "1+2\n?\n", "3\nerror: question\nerror: parse error\nresult 1\n"},
      // ---- declared before the parser
      {"StaticDeclaredAtTheTop", "static void yyerror(char *);\n",
       scanner + "static void yyerror(char *s) { printf(\"error: %s\\n\", s); }\n" + kMain},
      {"IntDeclaredAtTheTop", "int yyerror(char *s);\n",
       scanner + "int yyerror(char *s) { return printf(\"error: %s\\n\", s); }\n" + kMain},
      // ---- the program's own yylex
      {"YylexDeclaredAtTheTop", "int yylex(void);\nvoid yyerror(const char *);\n",
       scanner + "void yyerror(const char *s) { printf(\"error: %s\\n\", s); }\n" + kMain},
      {"StaticYylexDeclaredAtTheTop", "static int yylex();\n",
       "static int yylex()\n" + scannerBody() + "void yyerror(const char *s) { printf(\"error: %s\\n\", s); }\n" +
           kMain},
      {"StaticYylexAfterTheParser", "",
       "static int yylex()\n" + scannerBody() + "void yyerror(const char *s) { printf(\"error: %s\\n\", s); }\n" +
           kMain},
      {"PureParserStaticYylex", "",
       "static int yylex(YYSTYPE *lvalp)\n" + scannerBody("*lvalp") +
           "static void yyerror(char *s) { printf(\"error: %s\\n\", s); }\n" + kMain,
       true, {}, "%pure_parser\n"},
      // ---- nothing in sight: the skeleton declares both
      {"RoutinesOutOfSight", "/* yyerror and yylex come with routines.inc */\n",
       "#include \"routines.inc\"\n" + std::string(kMain), true,
       {{"routines.inc", scanner + "void yyerror(const char *s) { printf(\"error: %s\\n\", s); }\n"}}},
      // ---- line comments in the code and among the declarations, with an
      // apostrophe or a lone double quote in them
      {"LineComments", "// the parser's own: it's \"quoted\n",
       scanner + "void yyerror(const char *s) { printf(\"error: %s\\n\", s); } // it's ours\n" + kMain, true, {},
       "// NUM's value is an int\n%token NUM // the number's token\n", kInput, kOutput,
       "{ $$ = $1 + $3; // the sum's value, \" the\n }"},
      // ---- declared in a header the grammar includes, found beside the grammar
      // (a calculator language's proto.h), and beside that header when it
      // includes another (a compiler's main.h in its own folder)
      {"YyerrorInIncludedHeader", "#include \"proto.h\"\n",
       scanner + "#include <stdarg.h>\nvoid yyerror(char *str, ...)\n{\n  va_list args;\n  va_start(args, str);\n"
                 "  printf(\"error: \");\n  vprintf(str, args);\n  printf(\"\\n\");\n  va_end(args);\n}\n" +
           kMain,
       true, {{"proto.h", "#ifndef PROTO_H\n#define PROTO_H\n#include \"proto.h\" /* a cycle ends */\n"
                          "void yyerror(char *str, ...);\n#endif\n"}}},
      {"NestedHeaderInAFolder", "#include \"include/main.h\"\n",
       "int yylex(void) { int c = next(); if (c >= '0' && c <= '9') { yylval = c - '0'; return NUM; } return c; }\n"
       "int next(void) { int c; do c = getchar(); while (c == ' '); return c == EOF ? 0 : c; }\n"
       "int yyerror(char *s) { return printf(\"error: %s\\n\", s); }\n" +
           std::string(kMain),
       true,
       {{"include/main.h", "#include \"routines.h\"\n#if 0\n#include \"missing.h\" /* skipped */\n#endif\n"},
        {"include/routines.h", "int next(void);\nint yyerror(char *s);\nint yylex(void);\n"},
        // Looked up beside the including file first, as the compiler does.
        {"routines.h", "/* not this one */\n"}}},
      // ---- the value type given by the program as a type, with typed symbols
      // and no %union
      {"YystypeTypedef", "typedef union { int num; const char *name; } YYSTYPE;\n",
       "int yylex(void)\n" + scannerBody("yylval.num") +
           "void yyerror(const char *s) { printf(\"error: %s\\n\", s); }\n" + kMain,
       true, {}, "%token <num> NUM\n%type <num> e\n"},
      {"YystypeAndYyerrorInHeader", "#include \"main.h\"\n",
       "int yylex(void)\n" + scannerBody("yylval.num") + "void yyerror(char *s) { printf(\"error: %s\\n\", s); }\n" +
           kMain,
       true, {{"main.h", "typedef union {\n  int num; // a number's value\n  char *text;\n} YYSTYPE;\n"
                         "extern YYSTYPE yylval;\nvoid yyerror(char *s);\n"}},
       "%token <num> NUM\n%type <num> e\n"},
      // ---- the older escape still works
      {"DeclaredMacroKept", "#define YYERROR_DECLARED\n#include \"err.h\"\n",
       scanner + "long yyerror(char *s) { return printf(\"error: %s\\n\", s); }\n" + kMain, true,
       {{"err.h", "long yyerror(char *s);\n"}}},
  };
}

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

class ClassicGrammarTest : public testing::TestWithParam<Program> {};

// gcc as it comes, plus the errors its newest versions turn on by default.
const char* const kClassicFlags =
    " -Wall -Wextra -Werror -Werror=implicit-function-declaration -Werror=incompatible-pointer-types"
    " -Werror=int-conversion";

TEST_P(ClassicGrammarTest, BuildsAndRunsUnchanged) {
  const Program& program = GetParam();
  TempDir dir;
  for (const auto& [name, contents] : program.files) {
    std::filesystem::create_directories((dir / name).parent_path());
    yarel::test::writeFile(dir / name, contents);
  }
  std::string grammar = calculator(program.prologue, program.program, program.declarations);
  if (!program.sumAction.empty()) {
    const std::string sum = "{ $$ = $1 + $3; }";
    grammar.replace(grammar.find(sum), sum.size(), program.sumAction);
  }
  const Generation generated = generate(dir.path(), "calc", grammar);
  ASSERT_EQ(generated.exitCode, 0) << testing::PrintToString(generated.messages);

  const std::string& input = program.input;
  const std::string& expected = program.expected;
  const std::string cd = "cd " + yarel::test::shellQuote(dir.path().string()) + " && ";
  auto built = yarel::test::runCommand(cd + yarel::test::cCompiler() + kClassicFlags + " -o calc_c calc.c 2>&1");
  ASSERT_EQ(built.exitCode, 0) << built.output;
  EXPECT_EQ(runProgram(dir.path(), "calc_c", input).output, expected) << "as C";

  if (!program.cxx) return;
  built = yarel::test::runCommand(cd + yarel::test::cxxCompiler() +
                                  " -x c++ -Wall -Wextra -Werror -o calc_cxx calc.c 2>&1");
  ASSERT_EQ(built.exitCode, 0) << built.output;
  EXPECT_EQ(runProgram(dir.path(), "calc_cxx", input).output, expected) << "as C++";
}

INSTANTIATE_TEST_SUITE_P(ClassicGrammars, ClassicGrammarTest, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<Program>& info) { return info.param.name; });

// The lines of a text, numbered from 1 (entry 0 is empty).
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines = {""};
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line directives of `text` that name `file`, as the line each stands on
// and the number it gives.
std::vector<std::pair<int, int>> directivesNaming(const std::string& text, const std::string& file) {
  std::vector<std::pair<int, int>> found;
  const std::vector<std::string> lines = linesOf(text);
  const std::regex directive("#line ([0-9]+) \"" + file + "\"");
  for (std::size_t n = 1; n < lines.size(); ++n) {
    std::smatch match;
    if (std::regex_match(lines[n], match, directive)) found.emplace_back(static_cast<int>(n), std::stoi(match[1]));
  }
  return found;
}

// The grammar's code in every place it is copied to: a block, the union, actions
// and the program text.
const char* const kCopiedEverywhere = R"(%{
#include <stdio.h>
PROLOGUE
%}
%union { int value; }
%{ static int count; %}
%token <value> NUM
%type <value> e
%%
line:   e '\n'          { printf("%d\n", $1); ++count; }
      ;
e:      NUM
      | e '+' NUM       { $$ = $1 + $3; }
      ;
%%
int yylex(void) { return 0; }
void yyerror(const char *s) { puts(s); }
)";

TEST(ClassicLineDirectives, NameTheParserFileAtItsTrueLine) {
  TempDir dir;
  std::string grammar = kCopiedEverywhere;
  grammar.replace(grammar.find("PROLOGUE"), 8, "");
  const Generation generated = generate(dir.path(), "calc", grammar);
  ASSERT_EQ(generated.exitCode, 0) << testing::PrintToString(generated.messages);

  // Back after the declarations and after the actions; the program text is last.
  const auto back = directivesNaming(generated.parser, "calc\\.c");
  ASSERT_EQ(back.size(), 2u) << generated.parser;
  for (const auto& [line, number] : back) EXPECT_EQ(number, line + 1);
  const std::vector<std::string> lines = linesOf(generated.parser);
  EXPECT_EQ(lines[static_cast<std::size_t>(back[0].first) + 1], "") << "the location type follows";
  EXPECT_EQ(lines[static_cast<std::size_t>(back[0].first) + 2], "#ifndef YYLTYPE");
  EXPECT_EQ(lines[static_cast<std::size_t>(back[1].first) + 1], "}") << "the end of the action switch follows";
  // Each copy of grammar code before them names the grammar.
  const auto toGrammar = directivesNaming(generated.parser, "calc\\.y");
  ASSERT_EQ(toGrammar.size(), 6u);  // two blocks, the union, two actions, the program
  EXPECT_LT(toGrammar[2].first, back[0].first);
  EXPECT_LT(back[0].first, toGrammar[3].first);
  EXPECT_LT(toGrammar[4].first, back[1].first);
  EXPECT_LT(back[1].first, toGrammar[5].first);

  // -l still writes none.
  const Generation plain = generate(dir.path(), "plain", grammar, {"-l"});
  ASSERT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.parser.find("#line"), std::string::npos);
}

// gcc's message about the skeleton's code after the grammar's names the parser
// file and the line that holds that code.
TEST(ClassicLineDirectives, CompilerMessagesPointIntoTheParserFile) {
  struct Case {
    const char* prologue;  // breaks the code that the message is about
    const char* code;      // what the line the message names holds
  };
  const Case cases[] = {
      // The location type, after the declarations.
      {"typedef int yyltype;", "  yyltype;"},
      // The error routine's call, after the actions.
      {"void yyerror(int code);", "yyerror((char *) \"parse error\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prologue);
    TempDir dir;
    std::string grammar = kCopiedEverywhere;
    grammar.replace(grammar.find("PROLOGUE"), 8, c.prologue);
    grammar.replace(grammar.find("void yyerror(const char *s)"), 27, "void yyerror(int code)");
    grammar.replace(grammar.find("puts(s)"), 7, "(void) code");
    const Generation generated = generate(dir.path(), "calc", grammar);
    ASSERT_EQ(generated.exitCode, 0) << testing::PrintToString(generated.messages);
    const auto built = yarel::test::runCommand("cd " + yarel::test::shellQuote(dir.path().string()) + " && " +
                                               yarel::test::cCompiler() + kClassicFlags + " -c calc.c 2>&1");
    ASSERT_NE(built.exitCode, 0);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(built.output, match, std::regex("([^\\s:]+):([0-9]+):[0-9]+: error")))
        << built.output;
    ASSERT_EQ(match[1].str(), "calc.c") << built.output;
    const std::size_t line = std::stoul(match[2]);
    const std::vector<std::string> lines = linesOf(generated.parser);
    ASSERT_LT(line, lines.size());
    EXPECT_NE(lines[line].find(c.code), std::string::npos) << "line " << line << ": " << lines[line];
  }
}

// The semantic parser's declarations header and guard file name themselves.
TEST(ClassicLineDirectives, SemanticParserFilesNameThemselves) {
  TempDir dir;
  const Generation generated = generate(dir.path(), "sem", R"(%semantic_parser
%{
#include <stdio.h>
%}
%token NUM
%%
e:      e '+' NUM  %guard { if ($3 == 0) yyerror = 1; }  { $$ = $1 + $3; }
      | NUM
      ;
%%
int yylex(void) { return 0; }
)");
  ASSERT_EQ(generated.exitCode, 0) << testing::PrintToString(generated.messages);
  const std::pair<const char*, const char*> files[] = {
      {"sem.sth", "sem\\.sth"}, {"sem.guc", "sem\\.guc"}, {"sem.c", "sem\\.c"}};
  for (const auto& [file, pattern] : files) {
    SCOPED_TRACE(file);
    const std::string text = yarel::test::readFile(dir / file);
    const auto back = directivesNaming(text, pattern);
    ASSERT_EQ(back.size(), 1u) << text;
    EXPECT_EQ(back[0].second, back[0].first + 1);
  }
}

}  // namespace
