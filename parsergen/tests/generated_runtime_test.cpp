// Present-day parsers compiled and run: parameters of yyparse, yylex and
// yyerror; locations with @$ and a location type or YYLLOC_DEFAULT of the
// program's; destructors on what error recovery and a failed parse throw away;
// verbose syntax error messages; the forms of api.pure; printers in the trace.
// Then a pure, reentrant calculator in two threads under ThreadSanitizer, and
// the destructors under the leak checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "generated_support.h"

namespace {

using namespace vavodido_test;
using yarel::test::TempDir;

// What implicit declarations and mismatched pointers would hide.
const char* kCStrictness =
    " -Werror=implicit-function-declaration -Werror=incompatible-pointer-types -Werror=int-conversion";

// One row of the table behind GeneratedRuntimeTest. Rows are written as brace lists, so the order
// of the fields matters: a new field goes after the ones that existing rows already fill, or every
// row has to be adapted.
struct Program {
  // Serves as the stem of the generated source, as the name of the executable and as the suffix of
  // the test's name. GoogleTest therefore needs it to be unique within programs() and made of
  // letters, digits and underscores.
  std::string name;
  std::string grammar;
  std::vector<std::string> options;  // of the generator
  // Lets a scanner and a main live outside the parser file, as in "loc", whose grammar ends after
  // its rules and whose main.c includes the header that -d writes.
  std::string mainFile;              // a second source file, main.c, when not empty
  // The argument is shell text with its own quotes: '1 2 30' in single quotes arrives as one
  // argv[1], and '' as an empty one. The output is compared whole, so the order of the printed
  // lines counts too.
  std::vector<std::pair<std::string, std::string>> runs;  // argument -> output
  // Rows that stop at `runs` leave this true; false makes CompilesAndRuns skip the C++ round.
  bool cxx = true;  // valid C++ too
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Program. Without it a failing case would print the bytes of the struct instead of its name.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

// Generates and compiles the program with `compiler` and `flags`; the error, or
// empty.
std::string build(const TempDir& dir, const Program& program, const std::string& compiler,
                  const std::string& flags) {
  // The steps stop at the first failure and return its text, so a caller that compares the result
  // with "" shows the generator's messages or the compiler's output directly.
  const Generation generated = generate(dir.path(), program.name, program.grammar, program.options);
  if (generated.exitCode != 0) return "generation failed: " + ::testing::PrintToString(generated.messages);
  // Source names are relative to the directory, which compile receives separately; the parser
  // comes first, main.c only when the program has one.
  std::vector<std::string> sources = {program.name + ".c"};
  if (!program.mainFile.empty()) {
    yarel::test::writeFile(dir / "main.c", program.mainFile);
    sources.push_back("main.c");
  }
  // The executable gets the program's name, and the callers pass that same name to runProgram
  // afterwards.
  const auto result = compile(dir.path(), compiler, flags, sources, program.name);
  // Only the exit code decides. Warnings from a successful compilation are dropped, so they count
  // only where `flags` turns them into errors.
  return result.exitCode == 0 ? "" : "compilation failed: " + result.output;
}

// Builds the whole table anew on each call. Besides the parameterized test,
// NothingLeaksOnInputsWithErrors takes the row named "destruct" from it and relies on finding one
// by that name.
std::vector<Program> programs() {
  // Two expectations worked through. In "params", '1 2 x 3' adds 1 and 2 before x fails; the
  // scanner has already stepped past x, so yyerror shows ' 3' and total 3. In "loc", the 2 stands
  // at 1.6 and, after the newline and a space, the second + at 2.2, the 3 at 2.4 and the
  // parenthesis at 2.5: the inner sum covers 1.6-2.4, and the empty mark sits at 2.5-2.5.
  std::vector<Program> list;

  // %param goes to both; the parse parameters in the order given, the lex
  // parameters too, and yyerror gets the parse parameters before the message.
  list.push_back({"params", R"(
%param {const char **cursor}
%parse-param {int *total} {const char *label}
%{
#include <stdio.h>
%}
%token NUM
%%
list:   /* empty */
      | list NUM        { *total += $2; }
      ;
%%
int yylex(const char **cursor)
{
  while (**cursor == ' ') ++*cursor;
  if (!**cursor) return 0;
  if (**cursor >= '0' && **cursor <= '9') {
    yylval = 0;
    while (**cursor >= '0' && **cursor <= '9') yylval = yylval * 10 + *(*cursor)++ - '0';
    return NUM;
  }
  return *(*cursor)++;
}
void yyerror(const char **cursor, int *total, const char *label, const char *message)
{
  printf("%s: %s before '%s' (total %d)\n", label, message, *cursor, *total);
}
int main(int argc, char **argv)
{
  const char *input = argc > 1 ? argv[1] : "";
  int total = 0;
  int result = yyparse(&input, &total, "sum");
  printf("result %d total %d\n", result, total);
  return 0;
}
)",
                  {},
                  "",
                  {{"'1 2 30'", "result 0 total 33\n"},
                   {"'1 2 x 3'", "sum: syntax error before ' 3' (total 3)\nresult 1 total 3\n"}}});

  // Impure with locations: @$ spans the rule, an empty rule sits where the
  // symbol before it ends, and the header declares yylloc and yyparse for a
  // scanner and a main of their own file.
  list.push_back({"loc", R"(
%locations
%{
#include <stdio.h>
int yylex(void);
void yyerror(const char *message);
#define SHOW(what, l) printf("%s %d.%d-%d.%d\n", what, (l).first_line, (l).first_column, (l).last_line, (l).last_column)
%}
%token NUM
%left '+'
%%
top:    e mark      { SHOW("top", @$); SHOW("mark", @2); }
      ;
mark:   /* empty */
      ;
e:      NUM
      | e '+' e     { $$ = $1 + $3; SHOW("sum", @$); }
      | '(' e ')'   { $$ = $2; SHOW("paren", @$); SHOW("inner", @2); }
      ;
)",
                  {"-d"},
                  R"(
#include <stdio.h>
#include "loc.h"
static const char *input;
static int line = 1, column = 1;
int yylex(void)
{
  int c;
  while (*input == ' ' || *input == '\n') {
    if (*input++ == '\n') { ++line; column = 1; } else ++column;
  }
  yylloc.first_line = yylloc.last_line = line;
  yylloc.first_column = yylloc.last_column = column;
  c = *input;
  if (!c) return 0;
  ++input;
  ++column;
  if (c >= '0' && c <= '9') {
    yylval = c - '0';
    return NUM;
  }
  return c;
}
void yyerror(const char *message)
{
  printf("%s at %d.%d\n", message, yylloc.first_line, yylloc.first_column);
}
int main(int argc, char **argv)
{
  int result;
  input = argc > 1 ? argv[1] : "";
  result = yyparse();
  printf("result %d\n", result);
  return 0;
}
)",
                  {{"'1 + (2\n + 3)'",
                    "sum 1.6-2.4\nparen 1.5-2.5\ninner 1.6-2.4\nsum 1.1-2.5\ntop 1.1-2.5\nmark 2.5-2.5\nresult 0\n"},
                   {"'1 + + 2'", "syntax error at 1.5\nresult 1\n"}}});

  // The program's own location type, and its own YYLLOC_DEFAULT (which counts
  // the tokens a location covers).
  list.push_back({"loctype", R"(
%define api.location.type {struct span}
%define api.pure full
%locations
%{
#include <stdio.h>
struct span { const char *file; int first_line, first_column, last_line, last_column, tokens; };
#define YYLLOC_DEFAULT(Current, Rhs, N)                                          \
  do {                                                                          \
    int i_;                                                                     \
    (Current) = (Rhs)[(N) ? 1 : 0];                                             \
    (Current).tokens = 0;                                                       \
    for (i_ = 1; i_ <= (N); ++i_) (Current).tokens += (Rhs)[i_].tokens;         \
    if (N) (Current).last_column = (Rhs)[N].last_column;                        \
  } while (0)
%}
%token WORD
%%
top:    words       { printf("%s: %d tokens, columns %d-%d\n", @$.file, @$.tokens, @$.first_column, @$.last_column); }
      ;
words:  WORD
      | words WORD
      ;
%%
static const char *input;
static int column;
int yylex(YYSTYPE *value, YYLTYPE *location)
{
  *value = 0;
  while (*input == ' ') { ++input; ++column; }
  location->file = "words.txt";
  location->first_column = location->last_column = column;
  location->tokens = 0;
  if (!*input) return 0;
  while (*input && *input != ' ') { ++input; location->last_column = column++; }
  location->tokens = 1;
  return WORD;
}
void yyerror(YYLTYPE *location, const char *message) { printf("%s: %s\n", location->file, message); }
int main(int argc, char **argv)
{
  input = argc > 1 ? argv[1] : "";
  return yyparse();
}
)",
                  {},
                  "",
                  {{"'ab cd  efg'", "words.txt: 3 tokens, columns 0-9\n"}, {"''", "words.txt: syntax error\n"}}});

  // Destructors: error recovery frees what it pops and the tokens it skips;
  // a failed parse frees what is left, but not the symbols of a rule whose
  // action said YYABORT (they are the action's); an accepted parse frees
  // nothing. <n> has no destructor, NUM one by name.
  list.push_back({"destruct", R"(
%define api.pure
%{
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
%}
%union { char *text; int n; }
%token <text> WORD
%token <n> NUM
%type <text> phrase
%destructor { printf("free %s\n", $$); free($$); } <text>
%destructor { printf("drop %d\n", $$); } NUM
%%
list:   /* empty */
      | list phrase ';'     { printf("phrase %s\n", $2); free($2); }
      | list error ';'      { printf("recovered\n"); }
      ;
phrase: WORD
      | phrase WORD         { $$ = (char *) malloc(strlen($1) + strlen($2) + 2);
                              sprintf($$, "%s+%s", $1, $2); free($1); free($2); }
      | WORD NUM '!'        { printf("abort after %s\n", $1); free($1); YYABORT; }
      ;
%%
static const char *input;
int yylex(YYSTYPE *value)
{
  while (*input == ' ') ++input;
  if (!*input) return 0;
  if (*input >= 'a' && *input <= 'z') {
    const char *start = input;
    while (*input >= 'a' && *input <= 'z') ++input;
    value->text = (char *) malloc((size_t) (input - start) + 1);
    memcpy(value->text, start, (size_t) (input - start));
    value->text[input - start] = 0;
    return WORD;
  }
  if (*input >= '0' && *input <= '9') {
    value->n = *input++ - '0';
    return NUM;
  }
  return *input++;
}
void yyerror(const char *message) { printf("%s\n", message); }
int main(int argc, char **argv)
{
  int result;
  input = argc > 1 ? argv[1] : "";
  result = yyparse();
  printf("result %d\n", result);
  return 0;
}
)",
                  {},
                  "",
                  {{"'a b;'", "phrase a+b\nresult 0\n"},
                   {"'a; b 7 c d; e;'",
                    "phrase a\nsyntax error\ndrop 7\nfree b\nfree c\nfree d\nrecovered\nphrase e\nresult 0\n"},
                   {"'x y'", "syntax error\nfree x+y\nresult 1\n"},
                   {"'p; q 1 !'", "phrase p\nabort after q\nresult 1\n"},
                   {"'m n 5'", "syntax error\nfree m+n\ndrop 5\nresult 1\n"}}});

  // Verbose messages: the lookahead, and the expected tokens when there are at
  // most four; "memory exhausted" when the stacks cannot grow.
  list.push_back({"verbose", R"(
%define parse.error verbose
%{
#include <stdio.h>
#define YYMAXDEPTH 200
int yylex(void);
void yyerror(const char *message);
%}
%token NUM NAME
%left '+' '-' '*' '/'
%%
s:      e ';'
      | s e ';'
      ;
e:      NUM
      | NAME
      | e '+' e
      | e '-' e
      | e '*' e
      | e '/' e
      | '(' e ')'
      ;
%%
static const char *input;
int yylex(void)
{
  while (*input == ' ') ++input;
  if (!*input) return 0;
  if (*input >= '0' && *input <= '9') { ++input; return NUM; }
  if (*input >= 'a' && *input <= 'z') { ++input; return NAME; }
  return *input++;
}
void yyerror(const char *message) { printf("%s\n", message); }
int main(int argc, char **argv)
{
  int result;
  input = argc > 1 ? argv[1] : "";
  result = yyparse();
  printf("result %d\n", result);
  return 0;
}
)",
                  {},
                  "",
                  {{"'1 + ;'", "syntax error, unexpected ';', expecting NUM or NAME or '('\nresult 1\n"},
                   {"'1 +'", "syntax error, unexpected end of input, expecting NUM or NAME or '('\nresult 1\n"},
                   {"'1 2'", "syntax error, unexpected NUM\nresult 1\n"},
                   {"'" + std::string(300, '(') + "'", "memory exhausted\nresult 2\n"}}});
  // In "destruct", 'b 7 c' fails at c: the stack is popped from the top, giving "drop 7" and then
  // "free b", before c and d are freed as skipped tokens. In "verbose", '1 +' can continue with
  // three tokens, which are listed, while '1 2' fails where five would fit (four operators and the
  // semicolon), so the list is left out. The 300 parentheses exceed that grammar's YYMAXDEPTH of
  // 200 and end the parse with 2.
  return list;
}

// The fixture holds no state; each test body makes its own directories, so the cases do not depend
// on each other or on their order.
class GeneratedRuntimeTest : public ::testing::TestWithParam<Program> {};

// Takes one row through generation, compilation and all of its runs, first as C and then as C++,
// so the same grammar has to give the same output in both languages.
TEST_P(GeneratedRuntimeTest, CompilesAndRuns) {
  const Program& program = GetParam();
  for (const bool cxx : {false, true}) {
    if (cxx && !program.cxx) continue;
    // A new directory for each language: an executable left by the C round can't stand in for one
    // that the C++ round failed to produce.
    TempDir dir;
    const std::string compiler = cxx ? yarel::test::cxxCompiler() : yarel::test::cCompiler();
    // The extra options go to the C compiler only. What they turn into errors, such as calls of
    // undeclared functions and mismatched pointers, is ill-formed in C++ anyway.
    const std::string error =
        build(dir, program, compiler, std::string(strictFlags()) + (cxx ? "" : kCStrictness));
    // A failed build leaves the test at once, since there is nothing to run; a failure in C
    // therefore also hides the C++ round. The runs below use EXPECT, so each wrong output is
    // reported.
    ASSERT_EQ(error, "") << (cxx ? "C++" : "C");
    // Standard input stays empty here, because the programs in the table read their text from
    // argv[1].
    for (const auto& [argument, expected] : program.runs)
      EXPECT_EQ(runProgram(dir.path(), program.name, "", argument).output, expected)
          << (cxx ? "C++ " : "C ") << argument;
  }
}

INSTANTIATE_TEST_SUITE_P(Runtime, GeneratedRuntimeTest, ::testing::ValuesIn(programs()),
                         [](const ::testing::TestParamInfo<Program>& info) { return info.param.name; });

// Every way of asking for verbose messages gives them; a grammar that asks
// for none gets the simple one.
TEST(GeneratedRuntimeMessages, EveryWayOfAskingForVerboseMessages) {
  // The scanner returns NUM once and then end of input, so each parse stops at the same place,
  // where only ';' fits. Any difference in the output then comes from the declaration put in front
  // of the grammar.
  const std::string grammar = R"(
%{
#include <stdio.h>
int yylex(void);
void yyerror(const char *message);
%}
%token NUM
%%
s:      NUM ';' ;
%%
int yylex(void) { static int n; return n++ == 0 ? NUM : 0; }
void yyerror(const char *message) { printf("%s\n", message); }
int main(void) { return yyparse(); }
)";
  // Each row pairs a declaration with the complete output. The two rows without details differ in
  // wording: asking for `simple` gives "syntax error", while a grammar with no such declaration
  // gets "parse error".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"%define parse.error verbose\n", "syntax error, unexpected end of input, expecting ';'\n"},
      {"%define parse.error detailed\n", "syntax error, unexpected end of input, expecting ';'\n"},
      {"%error-verbose\n", "syntax error, unexpected end of input, expecting ';'\n"},
      {"%{\n#define YYERROR_VERBOSE 1\n%}\n", "syntax error, unexpected end of input, expecting ';'\n"},
      {"%define parse.error simple\n", "syntax error\n"},
      {"", "parse error\n"},
  };
  for (const auto& [declaration, expected] : cases) {
    TempDir dir;
    // The braces make a Program with no options, no second source and no runs of its own; the one
    // run follows below.
    const std::string error =
        build(dir, {"m", declaration + grammar, {}, "", {}}, yarel::test::cCompiler(),
              std::string(strictFlags()) + kCStrictness);
    // Each case is built under the name "m", so the streamed declaration is what tells the
    // failures apart.
    ASSERT_EQ(error, "") << declaration;
    // Only the output is compared: the parse fails on purpose, and main hands its result of 1 on
    // as the exit status.
    EXPECT_EQ(runProgram(dir.path(), "m", "").output, expected) << declaration;
  }
}

// Which arguments yyerror takes in a pure parser with locations: the location
// with `api.pure full`, or when it takes parse parameters too; not with
// `api.pure` alone (nor %pure-parser), as grammars written for that expect.
TEST(GeneratedRuntimeMessages, TheErrorRoutineOfEachKindOfPureParser) {
  // The scanner's first token is ';', which no rule contains, so yyerror is called before anything
  // is shifted. The text ends inside the epilogue, which lets a case append its own yyerror and
  // main.
  const std::string rules = R"(
%locations
%{
#include <stdio.h>
%}
%token NUM
%%
s:      NUM ;
%%
int yylex(YYSTYPE *value, YYLTYPE *location) { *value = 0; location->first_line = 7; return ';'; }
)";
  // Compiling is the larger part of the check: each program defines yyerror with one exact
  // parameter list, and a generated call with other arguments would not build. In the last row the
  // parse parameter comes between the location and the message, and main has to pass a value for
  // it to yyparse.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"%define api.pure\n", "void yyerror(const char *m) { printf(\"%s\\n\", m); }\n"
                             "int main(void) { return yyparse(); }\n"},
      {"%pure-parser\n", "void yyerror(const char *m) { printf(\"%s\\n\", m); }\n"
                         "int main(void) { return yyparse(); }\n"},
      {"%define api.pure full\n", "void yyerror(YYLTYPE *l, const char *m) { printf(\"%s\\n\", m); (void) l; }\n"
                                  "int main(void) { return yyparse(); }\n"},
      {"%define api.pure true\n%parse-param {int n}\n",
       "void yyerror(YYLTYPE *l, int n, const char *m) { printf(\"%s\\n\", m); (void) l; (void) n; }\n"
       "int main(void) { return yyparse(1); }\n"},
  };
  for (const auto& [declaration, program] : cases) {
    TempDir dir;
    // The order matters: the declaration has to come before the first %%, and the program after
    // the second, which `rules` contains.
    const std::string error = build(dir, {"e", declaration + rules + program, {}, "", {}}, yarel::test::cCompiler(),
                                    std::string(strictFlags()) + kCStrictness);
    ASSERT_EQ(error, "") << declaration;
    // The same text is expected from all four rows, because the kinds differ in the arguments of
    // yyerror and not in the message.
    EXPECT_EQ(runProgram(dir.path(), "e", "").output, "syntax error\n") << declaration;
  }
}

// The trace shows the values of symbols through their %printer code.
TEST(GeneratedRuntimeTrace, PrintersShowValues) {
  // The scanner yields NUM with 40, 41 and 42. The rule takes two numbers and then '!', so 40 and
  // 41 are shifted and 42 is the token in error. With no error rule to recover by, the parser pops
  // 41 and then 40, and the printer has to show values for tokens read as well as for symbols
  // popped.
  const std::string grammar = R"(
%define api.pure
%{
#include <stdio.h>
%}
%union { int n; }
%token <n> NUM
%printer { fprintf(yyo, "%d", $$); } <n>
%%
s:      NUM NUM '!' ;
%%
int yylex(YYSTYPE *value) { static int n; value->n = 40 + n; return n++ < 3 ? NUM : 0; }
void yyerror(const char *message) { printf("%s\n", message); }
int main(void) { yydebug = 1; return yyparse(); }
)";
  TempDir dir;
  // The -t option is needed here: main sets yydebug, which belongs to the tracing code.
  ASSERT_EQ(build(dir, {"t", grammar, {"-t"}, "", {}}, yarel::test::cCompiler(), strictFlags()), "");
  // The trace is written to standard error, so the search below depends on runProgram's output
  // holding that stream too.
  const std::string output = runProgram(dir.path(), "t", "").output;
  // Looks for single lines instead of comparing the whole trace, so state numbers and other lines
  // may change without failing the test. The order of the lines is not checked.
  for (const char* expected : {"Next token is NUM (3): 40\n", "Next token is NUM (3): 42\n",
                               "Error: popping NUM (3): 41\n", "Error: popping NUM (3): 40\n"})
    EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
}

// A pure, reentrant calculator: yyparse and yylex take the calculator, which
// holds all the state of one parse, so two threads parse at once. Built with
// ThreadSanitizer by the test itself.
TEST(GeneratedRuntimeThreads, TwoPureParsersInTwoThreads) {
  // Each thread parses the same text 301 times and compares the sums: 1 + 2 * 3 is 7 and 40 - (5 -
  // 1) * 2 is 32, together 39. yyerror writes into the calculator instead of printing, so the
  // message belongs to one parse as well. `work` passes NULL for the message buffer, which parse
  // writes to only after a failure, so the text given to the threads has to be valid.
  const std::string grammar = R"(
%define api.pure full
%define parse.error verbose
%locations
%parse-param {struct calc *calc}
%lex-param {struct calc *calc}
%{
#include <pthread.h>
#include <stdio.h>
#include <string.h>
struct calc {
  const char *input;
  int position, line, column;
  long sum;
  char message[200];
};
%}
%union { long number; }
%token <number> NUM
%type <number> e
%left '+' '-'
%left '*'
%%
lines:  /* empty */
      | lines e '\n'    { calc->sum += $2; }
      ;
e:      NUM
      | e '+' e         { $$ = $1 + $3; }
      | e '-' e         { $$ = $1 - $3; }
      | e '*' e         { $$ = $1 * $3; }
      | '(' e ')'       { $$ = $2; }
      ;
%%
int yylex(YYSTYPE *value, YYLTYPE *location, struct calc *calc)
{
  int c;
  while (calc->input[calc->position] == ' ') { ++calc->position; ++calc->column; }
  location->first_line = location->last_line = calc->line;
  location->first_column = location->last_column = calc->column;
  c = calc->input[calc->position];
  if (!c) return 0;
  if (c >= '0' && c <= '9') {
    value->number = 0;
    while (calc->input[calc->position] >= '0' && calc->input[calc->position] <= '9') {
      value->number = value->number * 10 + calc->input[calc->position++] - '0';
      location->last_column = calc->column++;
    }
    return NUM;
  }
  ++calc->position;
  if (c == '\n') { ++calc->line; calc->column = 1; } else ++calc->column;
  return c;
}
void yyerror(YYLTYPE *location, struct calc *calc, const char *message)
{
  snprintf(calc->message, sizeof calc->message, "%d.%d-%d.%d: %s", location->first_line, location->first_column,
           location->last_line, location->last_column, message);
}
static long parse(const char *input, char *message)
{
  struct calc calc;
  memset(&calc, 0, sizeof calc);
  calc.input = input;
  calc.line = calc.column = 1;
  if (yyparse(&calc) != 0) {
    strcpy(message, calc.message);
    return -1;
  }
  return calc.sum;
}
static void *work(void *argument)
{
  const char *input = (const char *) argument;
  long first = parse(input, NULL), i;
  for (i = 0; i < 300; ++i)
    if (parse(input, NULL) != first) return (void *) "different";
  return first == 1 + 2 * 3 + 40 - (5 - 1) * 2 ? NULL : (void *) "wrong";
}
int main(void)
{
  pthread_t threads[2];
  void *results[2];
  char message[200];
  int i;
  static const char input[] = "1 + 2 * 3\n40 - (5 - 1) * 2\n";
  for (i = 0; i < 2; ++i) pthread_create(&threads[i], NULL, work, (void *) input);
  for (i = 0; i < 2; ++i) pthread_join(threads[i], &results[i]);
  for (i = 0; i < 2; ++i) printf("thread %d: %s\n", i, results[i] ? (const char *) results[i] : "ok");
  parse("1 + 2\n  (3 * 4)) + 5\n", message);
  printf("%s\n", message);
  return 0;
}
)";
  TempDir dir;
  // The probe is run as well as built, because a sanitizer can be accepted by the compiler and
  // still fail to start on the machine.
  yarel::test::writeFile(dir / "probe.c", "int main(void) { return 0; }\n");
  // Compiler and options form one string that serves both the probe and build(), so the calculator
  // is compiled exactly as the probe showed to work.
  const std::string tsan = yarel::test::cCompiler() + " -fsanitize=thread -pthread -g";
  // The commands are chained with &&, so a failure to build or to run the probe gives a nonzero
  // status and skips the test instead of failing it.
  if (yarel::test::runCommand("cd " + yarel::test::shellQuote(dir.path().string()) + " && " + tsan +
                              " probe.c -o probe >/dev/null 2>&1 && ./probe")
          .exitCode != 0)
    GTEST_SKIP() << "the C compiler builds no program with -fsanitize=thread here";
  ASSERT_EQ(build(dir, {"calc", grammar, {}, "", {}}, tsan, std::string(strictFlags()) + kCStrictness), "");
  const auto result = runProgram(dir.path(), "calc", "");
  // ThreadSanitizer ends a program in which it reported a race with a nonzero status, while main
  // itself returns 0.
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, "thread 0: ok\nthread 1: ok\n"
            "2.10-2.10: syntax error, unexpected ')', expecting '+' or '-' or '*' or '\\n'\n")
      << result.output;
}

// The destructors free every value a parse with errors leaves behind: the
// leak checker finds nothing.
TEST(GeneratedRuntimeDestructors, NothingLeaksOnInputsWithErrors) {
  // The vector has to stay alive as long as `program`, which refers to an element in it.
  const std::vector<Program> all = programs();
  const Program& program = *std::find_if(all.begin(), all.end(), [](const Program& p) { return p.name == "destruct"; });
  TempDir dir;
  // This probe leaks one byte on purpose: a working leak checker has to report it.
  yarel::test::writeFile(dir / "probe.c", "#include <stdlib.h>\nint main(void) { return malloc(1) == 0; }\n");
  const std::string asan = yarel::test::cCompiler() + " -fsanitize=address -g";
  // The status of the pipeline is that of grep, so the test goes on only when the report names
  // LeakSanitizer. The probe's own status, nonzero once a leak is found, plays no part.
  if (yarel::test::runCommand("cd " + yarel::test::shellQuote(dir.path().string()) + " && " + asan +
                              " probe.c -o probe >/dev/null 2>&1 && ASAN_OPTIONS=detect_leaks=1 ./probe 2>&1 | "
                              "grep -q LeakSanitizer")
          .exitCode != 0)
    GTEST_SKIP() << "no leak checker here";
  ASSERT_EQ(build(dir, program, asan, strictFlags()), "");
  // The first four inputs are those of the table that end in an error or an abort. The last one
  // fails at 1 with a+b+c on the stack, fails again at the second ';' right after recovering, and
  // reaches the end of input with d still unfinished.
  for (const char* input : {"'a; b 7 c d; e;'", "'x y'", "'p; q 1 !'", "'m n 5'", "'a b c 1 2 3 ; ; d'"}) {
    // The program is started through the shell so that the option can be set in its environment;
    // 2>&1 brings the checker's report, written to standard error, into the output searched below.
    const auto result = yarel::test::runCommand("ASAN_OPTIONS=detect_leaks=1 " +
                                                yarel::test::shellQuote((dir / "destruct").string()) + " " + input +
                                                " 2>&1");
    // The word occurs in the reports of both AddressSanitizer and LeakSanitizer, so this also
    // catches a value freed twice, once by an action and once by a destructor. What the program
    // prints itself is compared in CompilesAndRuns, not here.
    EXPECT_EQ(result.output.find("Sanitizer"), std::string::npos) << input << "\n" << result.output;
  }
}

}  // namespace
