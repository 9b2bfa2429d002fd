// Generated parsers compiled and run, one grammar feature at a time: mid-rule
// actions with typed values, pure parsers with locations, growing stacks and
// their overflow, the trace, lazy token reading, error recovery that always
// ends, and the semantic parser with guards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated_support.h"

namespace {

using namespace vavodido_test;
using yarel::test::TempDir;

struct Built {
  TempDir dir;
  std::string error;  // empty when the program was built
};

// Generates, compiles (C or C++) and links `name` from `grammar`.
void build(Built& built, const std::string& name, const std::string& grammar, bool cxx,
           std::vector<std::string> options = {}) {
  const Generation generated = generate(built.dir.path(), name, grammar, std::move(options));
  if (generated.exitCode != 0) {
    built.error = "generation failed: " + ::testing::PrintToString(generated.messages);
    return;
  }
  const std::string compiler = cxx ? yarel::test::cxxCompiler() : yarel::test::cCompiler();
  const auto result = compile(built.dir.path(), compiler, strictFlags(), {name + ".c"}, name);
  if (result.exitCode != 0) built.error = "compilation failed: " + result.output;
}

class GeneratedFeatureTest : public ::testing::TestWithParam<bool> {
 protected:
  bool cxx() const { return GetParam(); }
};

const std::string kMidRuleUnion = R"(
%{
#include <stdio.h>
#include <string.h>
int yylex(void);
void yyerror(const char *message);
%}
%union { int number; const char *text; }
%token <number> NUM
%token <text> WORD
%type <number> sum
%type <text> name
%%
items:  /* empty */
      | items item
      ;
item:   name { printf("begin %s\n", $1); $<number>$ = (int) strlen($1); }
        '=' sum ';' { printf("%s = %d (name of %d, line %d)\n", $1, $4, $<number>2, @1.first_line); }
      ;
name:   WORD
      ;
sum:    NUM
      | sum '+' NUM { $$ = $1 + $3; }
      ;
%%
#include <ctype.h>
static char words[16][32];
static int nextWord, line = 1;
int yylex(void)
{
  int c;
  do {
    c = getchar();
    if (c == '\n') ++line;
  } while (c == ' ' || c == '\n');
  yylloc.first_line = yylloc.last_line = line;
  if (c == EOF) return 0;
  if (isdigit(c)) {
    yylval.number = 0;
    while (isdigit(c)) { yylval.number = yylval.number * 10 + (c - '0'); c = getchar(); }
    ungetc(c, stdin);
    return NUM;
  }
  if (isalpha(c)) {
    char *word = words[nextWord++ % 16];
    int length = 0;
    while (isalpha(c) && length < 31) { word[length++] = (char) c; c = getchar(); }
    word[length] = 0;
    ungetc(c, stdin);
    yylval.text = word;
    return WORD;
  }
  return c;
}
void yyerror(const char *message) { printf("%s\n", message); }
int main(void) { printf("result %d\n", yyparse()); return 0; }
)";

TEST_P(GeneratedFeatureTest, MidRuleActionsAndTypedValues) {
  Built built;
  build(built, "midrule", kMidRuleUnion, cxx());
  ASSERT_EQ(built.error, "");
  EXPECT_EQ(runProgram(built.dir.path(), "midrule", "x = 1 + 2 ;\nlong = 40 + 1 + 1 ;\n").output,
            "begin x\nx = 3 (name of 1, line 1)\nbegin long\nlong = 42 (name of 4, line 2)\nresult 0\n");
}

// Pure: the parser's yylval, yylloc, yychar and yynerrs are its own, so the
// program's globals of those names stay untouched; the scanner gets addresses.
const std::string kPureLocations = R"(
%pure_parser
%{
#include <stdio.h>
%}
%token NUM
%%
list:   /* empty */
      | list e ';'      { printf("%d at %d.%d-%d.%d\n", $2, @2.first_line, @2.first_column,
                                 @2.last_line, @2.last_column); }
      | list error ';'  { printf("error before %d.%d\n", @3.first_line, @3.first_column); }
      ;
e:      NUM
      | e '+' NUM       { $$ = $1 + $3; printf("plus at %d.%d\n", @2.first_line, @2.first_column); }
      ;
%%
#include <ctype.h>
double yylval = 1.5, yychar = 2.5, yynerrs = 3.5;
static int line = 1, column = 0;
static int peek(void)
{
  int c = getchar();
  ungetc(c, stdin);
  return c;
}
static int next(void)
{
  int c = getchar();
  if (c == '\n') {
    ++line;
    column = 0;
  } else {
    ++column;
  }
  return c;
}
int yylex(YYSTYPE *value, YYLTYPE *location)
{
  int c;
  do c = next(); while (c == ' ' || c == '\n');
  location->first_line = location->last_line = line;
  location->first_column = location->last_column = column;
  if (c == EOF) return 0;
  if (!isdigit(c)) return c;
  *value = c - '0';
  while (isdigit(peek())) {
    *value = *value * 10 + (next() - '0');
    location->last_column = column;
  }
  return NUM;
}
void yyerror(const char *message) { printf("%s\n", message); }
int main(void)
{
  int result = yyparse();
  printf("result %d, globals %g %g %g\n", result, yylval, yychar, yynerrs);
  return 0;
}
)";

TEST_P(GeneratedFeatureTest, PureParserWithLocations) {
  Built built;
  build(built, "pure", kPureLocations, cxx());
  ASSERT_EQ(built.error, "");
  EXPECT_EQ(runProgram(built.dir.path(), "pure", "12 + 3;\n  7\n + 100 ;\n+ ;\n").output,
            "plus at 1.4\n15 at 1.1-1.6\nplus at 3.2\n107 at 2.3-3.6\nparse error\nerror before 4.3\n"
            "result 0, globals 1.5 2.5 3.5\n");
}

// The warnings check of the calculator, for the other kinds of parser: pure
// with locations, impure with locations and typed values; with and without -t.
TEST(GeneratedParserWarnings, NoneForPureAndLocationParsers) {
  TempDir dir;
  for (const std::string* grammar : {&kPureLocations, &kMidRuleUnion}) {
    for (const bool trace : {false, true}) {
      const std::string name = std::string(grammar == &kPureLocations ? "pure" : "union") + (trace ? "_t" : "");
      const Generation generated =
          generate(dir.path(), name, *grammar, trace ? std::vector<std::string>{"-t"} : std::vector<std::string>{});
      ASSERT_EQ(generated.exitCode, 0) << ::testing::PrintToString(generated.messages);
      for (const auto& [compilers, standards] :
           {std::pair{cCompilers(), std::vector<std::string>{"c99", "c2x"}},
            std::pair{cxxCompilers(), std::vector<std::string>{"c++11", "c++2b"}}})
        for (const std::string& compiler : compilers)
          for (const std::string& standard : standards) {
            const auto result =
                compile(dir.path(), compiler, std::string(strictFlags()) + " -std=" + standard, {name + ".c"}, "");
            EXPECT_EQ(result.exitCode, 0) << compiler << " -std=" << standard << " " << name << "\n" << result.output;
          }
    }
  }
}

// Nesting grows the stacks from 200 entries up to 10000; deeper input ends the
// parse with "parser stack overflow" and 2.
const std::string kNesting = R"(
%pure_parser
%{
#include <stdio.h>
%}
%token NUM
%%
top:    e               { printf("depth %d\n", $1); }
      ;
e:      NUM             { $$ = 0; }
      | '(' e ')'       { $$ = $2 + 1; }
      ;
%%
int yylex(YYSTYPE *value)
{
  int c = getchar();
  *value = 0;
  if (c == EOF || c == '\n') return 0;
  return c == '1' ? NUM : c;
}
void yyerror(const char *message) { printf("%s\n", message); }
int main(void) { printf("result %d\n", yyparse()); return 0; }
)";

TEST_P(GeneratedFeatureTest, StacksGrowUntilTheirLimit) {
  Built built;
  build(built, "nesting", kNesting, cxx());
  ASSERT_EQ(built.error, "");
  auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')') + "\n"; };
  EXPECT_EQ(runProgram(built.dir.path(), "nesting", nested(199)).output, "depth 199\nresult 0\n");
  EXPECT_EQ(runProgram(built.dir.path(), "nesting", nested(9990)).output, "depth 9990\nresult 0\n");
  EXPECT_EQ(runProgram(built.dir.path(), "nesting", nested(10000)).output, "parser stack overflow\nresult 2\n");
  EXPECT_EQ(runProgram(built.dir.path(), "nesting", nested(30000)).output, "parser stack overflow\nresult 2\n");
}

// The parser reads a token only when the state's action depends on it: a
// line's result is printed before the scanner is asked for the next line.
const std::string kLazy = std::string(R"(
%{
#include <stdio.h>
int yylex(void);
void yyerror(const char *message);
%}
%token NUM
%left '+'
%%
list:   /* empty */
      | list e '\n'     { printf("= %d\n", $2); }
      ;
e:      NUM
      | e '+' e         { $$ = $1 + $3; }
      ;
%%
)") + R"(
#include <ctype.h>
int yylex(void)
{
  int c;
  printf("read\n");
  do c = getchar(); while (c == ' ');
  if (c == EOF) return 0;
  if (isdigit(c)) { yylval = c - '0'; return NUM; }
  return c;
}
void yyerror(const char *message) { printf("%s\n", message); }
int main(void) { printf("result %d\n", yyparse()); return 0; }
)";

TEST_P(GeneratedFeatureTest, TokensAreReadOnlyWhenNeeded) {
  Built built;
  build(built, "lazy", kLazy, cxx());
  ASSERT_EQ(built.error, "");
  EXPECT_EQ(runProgram(built.dir.path(), "lazy", "1+2\n4\n").output,
            "read\nread\nread\nread\n= 3\nread\nread\n= 4\nread\nresult 0\n");
}

// With -t the parser traces tokens, states and reductions on standard error
// once the program sets yydebug; without yydebug it stays silent.
TEST_P(GeneratedFeatureTest, TraceUnderDashT) {
  Built built;
  build(built, "trace", kLazy, cxx(), {"-t"});
  ASSERT_EQ(built.error, "");
  EXPECT_EQ(runProgram(built.dir.path(), "trace", "1\n").output, "read\nread\n= 1\nread\nresult 0\n");

  // The same grammar, this time with the trace switched on from main.
  Built traced;
  std::string grammar = kLazy;
  grammar.replace(grammar.find("int main(void) {"), 16, "int main(void) { yydebug = 1;");
  build(traced, "trace", grammar, cxx(), {"-t"});
  ASSERT_EQ(traced.error, "");
  const std::string output = runProgram(traced.dir.path(), "trace", "1\n").output;
  for (const char* expected : {"Entering state 0", "Next token is", "(NUM)", "Shifting token", "Reducing by rule 3",
                               "Reducing by rule 2", "State stack: 0", "Now at end of input", "Input accepted"})
    EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
}

// Grammars in the present-day forms, one or two forms each: generated,
// compiled, run on an input, their output compared.
struct PresentDayCase {
  const char* name;
  std::string grammar;
  std::vector<std::string> options;
  const char* input;
  const char* output;
};

// A scanner of one-character tokens, digits as NUM: enough for every case.
const std::string kDigitScanner = R"(
#include <ctype.h>
int yylex(void)
{
  int c = getchar();
  while (c == ' ' || c == '\n') c = getchar();
  if (c == EOF) return 0;
  if (isdigit(c)) { yylval.n = c - '0'; return NUM; }
  return c;
}
void yyerror(const char *message) { printf("%s\n", message); }
)";

const PresentDayCase kPresentDayCases[] = {
    {"aliases",
     R"(%{
#include <stdio.h>
int yylex(void);
void yyerror(const char *message);
%}
%union { int n; }
%token <n> NUM 300 "number"
%token PLUS 43 "plus", MINUS 45 "-";
%left "plus" "-"
%precedence NEG
%type <n> e
%%
s: %empty { printf("start\n"); } | s e ';' { printf("%d\n", $2); } ;
e: e "plus" e { $$ = $1 + $3; } | e "-" e { $$ = $1 - $3; } | "-" e %prec NEG { $$ = -$2; } | "number" ;
%%
)" + kDigitScanner + R"(
int main(void)
{
  int result = yyparse();
  printf("%s %s %d\n", yytname[YYTRANSLATE(NUM)], yytname[YYTRANSLATE(PLUS)], result);
  return 0;
}
)",
     {"-t"}, "1 + 2 - 3; - 4 + 9;\n-1-1;", "start\n0\n5\n-2\n\"number\" \"plus\" 0\n"},
    {"code",
     R"(%code top {
#include <stdio.h>
}
%code requires { typedef struct { int value; } number; }
%union { number n; }
%code provides { int twice(int); }
%code { static int sums; }
%{
int yylex(void);
void yyerror(const char *message);
%}
%token <n> NUM
%type <n> e
%%
s: e { printf("%d in %d sums, %d\n", $1.value, sums, twice($1.value)); } ;
e: NUM | e '+' NUM { $$.value = $1.value + $3.value; ++sums; } ;
%%
#include <ctype.h>
int twice(int n) { return 2 * n; }
int yylex(void)
{
  int c = getchar();
  while (c == ' ' || c == '\n') c = getchar();
  if (c == EOF) return 0;
  if (isdigit(c)) { yylval.n.value = c - '0'; return NUM; }
  return c;
}
void yyerror(const char *message) { printf("%s\n", message); }
int main(void) { return yyparse(); }
)",
     {}, "1 + 2 + 4", "7 in 2 sums, 14\n"},
    {"midrule",
     R"(%{
#include <stdio.h>
int yylex(void);
void yyerror(const char *message);
%}
%union { int n; const char *s; }
%token <n> NUM
%%
s: NUM <s>{ $$ = "first"; } { printf("then\n"); } { printf("last\n"); } NUM
   { printf("%s %d %d\n", $2, $1, $5); } ;
%%
)" + kDigitScanner + "int main(void) { return yyparse(); }\n",
     {}, "4 2", "then\nlast\nfirst 4 2\n"},
    {"prefix",
     R"(%name-prefix "calc"
%token-table
%{
#include <stdio.h>
int calclex(void);
void calcerror(const char *message);
%}
%union { int n; }
%token <n> NUM "number"
%%
s: NUM NUM { printf("%d %d\n", $1, $2); } ;
%%
static const char *in = "12";
int calclex(void) { if (!*in) return 0; calclval.n = *in++ - '0'; return NUM; }
void calcerror(const char *message) { printf("%s\n", message); }
int main(void) { int r = calcparse(); printf("%s %d %d\n", yytname[3], r, calcnerrs); return 0; }
)",
     {}, "", "1 2\n\"number\" 0 0\n"},
};

TEST_P(GeneratedFeatureTest, PresentDayForms) {
  for (const PresentDayCase& c : kPresentDayCases) {
    Built built;
    build(built, c.name, c.grammar, cxx(), c.options);
    ASSERT_EQ(built.error, "") << c.name;
    EXPECT_EQ(runProgram(built.dir.path(), c.name, c.input).output, c.output) << c.name;
  }
}

// Two parsers with prefixes of their own, one from the command line and one
// from the grammar, link into one program.
TEST_P(GeneratedFeatureTest, TwoPrefixedParsersInOneProgram) {
  TempDir dir;
  const std::string grammar = R"(
%{
#include <stdio.h>
int NAMElex(void);
void NAMEerror(const char *message);
%}
%token A
%%
s: A A { printf("NAME %d\n", NAMEchar); } ;
%%
static int n;
int NAMElex(void) { return n++ < 2 ? A : 0; }
void NAMEerror(const char *message) { printf("%s\n", message); }
)";
  auto named = [&](const std::string& name, const std::string& prefix) {
    std::string text = prefix + grammar;
    for (std::size_t at = text.find("NAME"); at != std::string::npos; at = text.find("NAME", at)) text.replace(at, 4, name);
    return text;
  };
  ASSERT_EQ(generate(dir.path(), "one", named("one", ""), {"-p", "one"}).exitCode, 0);
  ASSERT_EQ(generate(dir.path(), "two", named("two", "%define api.prefix {two}\n")).exitCode, 0);
  yarel::test::writeFile(dir / "main.c", "int oneparse(void);\nint twoparse(void);\n"
                                         "int main(void) { return oneparse() + twoparse(); }\n");
  const std::string compiler = cxx() ? yarel::test::cxxCompiler() : yarel::test::cCompiler();
  const auto result = compile(dir.path(), compiler, strictFlags(), {"one.c", "two.c", "main.c"}, "both");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(runProgram(dir.path(), "both", "").output, "one -2\ntwo -2\n");
}

INSTANTIATE_TEST_SUITE_P(Languages, GeneratedFeatureTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Cxx" : "C"; });

// Error recovery ends on every input. The grammar below has a state that acts
// on no token at all (after E '<' E the only candidate is the nonassociative
// '<'), entered without reading; recovery there must eat input rather than
// cycle. The program parses every token sequence up to length 6, with and
// without yyerrok in the error rule, under a time limit.
TEST(GeneratedRecovery, EndsOnEveryInput) {
  const std::string grammarBase = R"(
%{
#include <stdio.h>
int yylex(void);
void yyerror(const char *message);
%}
%nonassoc '<'
%%
S: E '<' 'z' ;
E: E '<' E | 'n' | error ERROR_ACTION ;
%%
static int tokens[8];
static int count, position;
int yylex(void) { return position < count ? tokens[position++] : 0; }
static int errors;
void yyerror(const char *message) { (void) message; ++errors; }
int main(void)
{
  static const int alphabet[4] = {'<', 'n', 'z', 256};
  int results[3] = {0, 0, 0};
  int length, code, i;
  /* The case the recovery must get right, then every sequence. */
  tokens[0] = '<'; tokens[1] = 256; count = 2; position = 0;
  printf("first %d\n", yyparse());
  for (length = 0; length <= 6; ++length) {
    int total = 1;
    for (i = 0; i < length; ++i) total *= 4;
    for (code = 0; code < total; ++code) {
      int rest = code, result;
      for (i = 0; i < length; ++i) { tokens[i] = alphabet[rest % 4]; rest /= 4; }
      count = length;
      position = 0;
      result = yyparse();
      if (result >= 0 && result <= 2) ++results[result];
    }
  }
  printf("accepted %d rejected %d\n", results[0], results[1]);
  return 0;
}
)";
  for (const char* action : {"", "{ yyerrok; }"}) {
    std::string grammar = grammarBase;
    grammar.replace(grammar.find("ERROR_ACTION"), 12, action);
    Built built;
    build(built, "recover", grammar, false);
    ASSERT_EQ(built.error, "") << action;
    const auto result = yarel::test::runCommand(
        "timeout 60 " + yarel::test::shellQuote((built.dir.path() / "recover").string()) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << action << "\n" << result.output;
    EXPECT_EQ(result.output.substr(0, 8), "first 1\n") << action << "\n" << result.output;
    EXPECT_NE(result.output.find("accepted "), std::string::npos) << action << "\n" << result.output;
  }
}

// The semantic parser: actions and guards as the hairy skeleton runs them,
// compiled as C with the guard file beside it. A guard that sets yyerror
// rejects its reduction; yymsg is reported (through the grammar's YYREPORT)
// and recovery takes over.
TEST(GeneratedSemanticParser, GuardsRejectReductions) {
  const std::string grammar = R"(
%semantic_parser
%{
#include <stdio.h>
#define YYREPORT(message) printf("%s\n", message)
static int twice(int n) { return 2 * n; }
%}
%union { int n; }
%token <n> NUM
%type <n> e
%left '+'
%%
list:   /* empty */
      | list e '\n'     { printf("%d\n", twice($2) / 2); }
      | list error '\n' { printf("skipped\n"); }
      ;
e:      e '+' e         { $$ = $1 + $3; }
      | NUM %guard { if ($1 > 100) { yyerror = 1; yymsg = "number too large"; } }
                        { $$ = $1; }
      ;
%%
#include <ctype.h>
int yylex(void)
{
  int c;
  do c = getchar(); while (c == ' ');
  if (c == EOF) return 0;
  if (isdigit(c)) {
    int v = 0;
    while (isdigit(c)) { v = v * 10 + (c - '0'); c = getchar(); }
    ungetc(c, stdin);
    yylval.n = v;
    return NUM;
  }
  return c;
}
int main(void) { printf("result %d\n", yyparse()); return 0; }
)";
  for (const bool trace : {false, true}) {
    Built built;
    const Generation generated =
        generate(built.dir.path(), "sem", grammar, trace ? std::vector<std::string>{"-t"} : std::vector<std::string>{});
    ASSERT_EQ(generated.exitCode, 0) << ::testing::PrintToString(generated.messages);
    for (const std::string& compiler : cCompilers()) {
      // The guard file's fixed frame uses an old-style definition without a
      // result type, which current compilers warn about; only the parser file
      // is held to the strict flags.
      auto result = compile(built.dir.path(), compiler, std::string(strictFlags()) + " -std=c99 -c", {"sem.c"}, "sem.o");
      ASSERT_EQ(result.exitCode, 0) << compiler << "\n" << result.output;
      result = compile(built.dir.path(), compiler, "-w -c", {"sem.guc"}, "guard.o");
      ASSERT_EQ(result.exitCode, 0) << compiler << "\n" << result.output;
      result = yarel::test::runCommand("cd " + yarel::test::shellQuote(built.dir.path().string()) + " && " +
                                       compiler + " sem.o guard.o -o sem 2>&1");
      ASSERT_EQ(result.exitCode, 0) << compiler << "\n" << result.output;
      EXPECT_EQ(runProgram(built.dir.path(), "sem", "1+2\n200+1\n3+4\n").output,
                "3\nnumber too large\nskipped\n7\nresult 0\n");
    }
  }
}

}  // namespace

namespace {

// The grammar file's name goes into #line directives as a string literal: a
// quote or a backslash in it must not end or change the literal. The compiler
// then names the grammar file exactly in what it reports.
TEST(GeneratedNames, FileNamesInLineDirectivesAreEscaped) {
  const std::string grammar = "%{\nint declared;\n%}\n%%\ns: 'x' { $$ = 1; } ;\n%%\nint after;\n";
  TempDir dir;
  const std::string name = "q\"x\\y";
  const Generation generated = generate(dir.path(), name, grammar);
  ASSERT_EQ(generated.exitCode, 0) << ::testing::PrintToString(generated.messages);
  EXPECT_NE(generated.parser.find("#line 5 \"q\\\"x\\\\y.y\"\n"), std::string::npos);
  for (const std::string& compiler : cCompilers()) {
    const auto result = compile(dir.path(), compiler, strictFlags(), {yarel::test::shellQuote(name + ".c")}, "");
    EXPECT_EQ(result.exitCode, 0) << compiler << "\n" << result.output;
  }
}

// The declarations header is included by its own name, so a parser written into
// another directory compiles wherever it is compiled from.
TEST(GeneratedNames, SemanticParserInAnotherDirectoryFindsItsDeclarations) {
  TempDir dir;
  fs::create_directory(dir / "out");
  yarel::test::writeFile(dir / "sem.y", "%semantic_parser\n%union { int n; }\n%%\ns: 'x' { $$.n = 1; } ;\n");
  yarel::test::CurrentDir cwd(dir.path());
  const fs::path skeletons = yarel::test::programDir();
  yarel::MessageList messages;
  ASSERT_EQ(RunParserGeneratorWithExitCode({"-s", (skeletons / "vavodido.sim").string(), "-h",
                                            (skeletons / "vavodido.hai").string(), "-o", "out/p.c", "sem.y"},
                                           messages),
            0)
      << ::testing::PrintToString(messages.lines());
  EXPECT_NE(yarel::test::readFile(dir / "out" / "p.c").find("#include \"p.sth\"\n"), std::string::npos);
  const auto result = compile(dir.path(), yarel::test::cCompiler(), "-w -std=c99", {"out/p.c"}, "");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// A grammar of the size of a database's SQL grammar (3,340 rules, 3,341 tokens)
// whose packed table passes 32,767 entries: each statement kind has a row of
// its own over the 40 tokens that begin an operand. The bases go out as ints,
// the rest stays short, and the parser built from it (gcc's default dialect)
// parses through both of its ends.
TEST(GeneratedLargeGrammar, TablesBeyondTheClassicSizeParse) {
  constexpr int kKinds = 1650;
  constexpr int kOperands = 40;
  std::string grammar =
      "%{\n#include <stdio.h>\n#include <string.h>\nint yylex(void);\nvoid yyerror(const char *s);\n%}\n%token";
  for (int i = 0; i < kKinds; ++i) grammar += " K" + std::to_string(i);
  grammar += "\n%token";
  for (int j = 0; j < kOperands; ++j) grammar += " B" + std::to_string(j);
  grammar += "\n%token";
  for (int i = 0; i < kKinds; ++i) grammar += " C" + std::to_string(i);
  grammar += " D\n%%\nprogram: /* empty */ | program statement ;\nstatement:";
  for (int i = 0; i < kKinds; ++i) {
    const std::string n = std::to_string(i);
    grammar += (i ? "\n  | K" : " K") + n + " operand C" + n + " { printf(\"k" + n + " b%d\\n\", $2); }";
    grammar += "\n  | K" + n + " B" + std::to_string(i % kOperands) + " D { printf(\"k" + n + " d\\n\"); }";
  }
  grammar += "\n  ;\noperand:";
  for (int j = 0; j < kOperands; ++j)
    grammar += (j ? "\n  | B" : " B") + std::to_string(j) + " { $$ = " + std::to_string(j) + "; }";
  grammar += R"(
  ;
%%
/* Words such as K12, B3, C12 and D, by the order of their declarations. */
int yylex(void)
{
  char word[16];
  int n;
  if (scanf("%15s", word) != 1) return 0;
  n = atoi(word + 1);
  switch (word[0]) {
    case 'K': return K0 + n;
    case 'B': return B0 + n;
    case 'C': return C0 + n;
    case 'D': return D;
  }
  return '?';
}
void yyerror(const char *s) { printf("error: %s\n", s); }
int main(void) { return yyparse(); }
)";
  grammar.replace(grammar.find("#include <string.h>"), 19, "#include <stdlib.h>");

  Built built;
  const Generation generated = generate(built.dir.path(), "large", grammar);
  ASSERT_EQ(generated.exitCode, 0) << ::testing::PrintToString(generated.messages);
  EXPECT_NE(generated.parser.find("static const int yypact[]"), std::string::npos);
  EXPECT_NE(generated.parser.find("static const short yytable[]"), std::string::npos);
  const std::size_t last = generated.parser.find("#define\tYYLAST\t\t");
  ASSERT_NE(last, std::string::npos);
  EXPECT_GT(std::stoi(generated.parser.substr(last + 16)), 32767);

  const auto result = compile(built.dir.path(), yarel::test::cCompiler(),
                              "-Werror=implicit-function-declaration -Werror=incompatible-pointer-types "
                              "-Werror=int-conversion -Wall -Wextra -Werror",
                              {"large.c"}, "large");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(runProgram(built.dir.path(), "large", "K1649 B39 C1649 K45 B5 C45 K7 B7 D K0 B0 D K3 B1 C3\n").output,
            "k1649 b39\nk45 b5\nk7 d\nk0 d\nk3 b1\n");
  EXPECT_EQ(runProgram(built.dir.path(), "large", "K1649 B39 C1648\n").output, "error: parse error\n");
}

}  // namespace
