// The present-day run-time of generated scanners: reentrant scanners, their
// feeding of a pure parser, the accessors, the buffer and start-condition
// stacks, a prefix, the header, a main of their own and routines left out.
// Each specification is generated in the default mode, -Cf and -Cd, compiled
// as C and C++ in the compilers' default dialects and run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner_support.h"

namespace {

using namespace scanner_test;
using yarel::test::TempDir;

// Each test follows one path: withOptions() puts the option line on a specification, generate()
// writes the scanner into a temporary directory, build() compiles it, and run() feeds it input and
// returns the output to compare. Specifications that are scanned alone carry their own main or ask
// the generator for one, so the program's printed text is the whole evidence. A failed generation
// or build ends the test, because later steps would have no program, or an old one, to run. The
// tests share no state but this list of modes, where the empty string means that no mode option is
// passed.
const char* const kModes[] = {"", "-Cf", "-Cd"};

// The compilers' default dialects, with the errors programs of another era
// would trip over.
std::string compileCommand(const fs::path& dir, const std::vector<std::string>& sources, const std::string& program,
                           Language language, const std::string& extra = {}) {
  // Builds one shell line. Source and program names are relative, so the line first changes into
  // the directory, and && keeps the compiler from starting elsewhere if that fails.
  const bool cxx = language == Language::kCxx;
  std::string command = "cd " + yarel::test::shellQuote(dir.string()) + " && ";
  command += cxx ? yarel::test::cxxCompiler() : yarel::test::cCompiler();
  // The extra words go in unquoted, so one string can carry several options, as in
  // "-fsanitize=thread -pthread".
  command += " -Wall -Wextra -Werror -O1 " + extra;
  // Given to C alone: C++ treats these three as errors by its own rules, and g++ warns about
  // options meant only for C, which -Werror would turn into a failure.
  if (!cxx)
    command += " -Werror=implicit-function-declaration -Werror=incompatible-pointer-types -Werror=int-conversion";
  // -x applies to the input files that follow it, so it must come before the sources. It is what
  // makes a file named .c compile as C++.
  command += cxx ? " -x c++" : " -x c";
  for (const std::string& source : sources) command += " " + source;
  // Diagnostics go to standard error; joining them to standard output lets build() hand them back
  // in its result.
  command += " -o " + program + " 2>&1";
  return command;
}

// Returns an empty string on success and the compiler's output on failure, so a test that compares
// the result with "" shows the diagnostics when it fails.
std::string build(const fs::path& dir, const std::vector<std::string>& sources, const std::string& program,
                  Language language, const std::string& extra = {}) {
  const auto result = yarel::test::runCommand(compileCommand(dir, sources, program, language, extra));
  // The leading words keep a failure distinct from success even when the compiler printed nothing.
  return result.exitCode == 0 ? std::string() : "compilation failed:\n" + result.output;
}

// The option line becomes the first line of the specification, ahead of any %{ block: "noyywrap"
// and "%%\n..." give "%option noyywrap\n%%\n...". With no words the specification comes back
// unchanged.
std::string withOptions(const std::string& words, const std::string& spec) {
  return words.empty() ? spec : "%option " + words + "\n" + spec;
}

// One specification with the input for its program and the exact output due. run() adds "[exit N]"
// for a status other than 0, so an expected text without that mark also demands exit status 0.
struct Construct {
  // Becomes part of the test's name, so it must be unique in the list and use only letters, digits
  // and underscores.
  std::string name;
  std::string options;  // the %option words
  // Written without an %option line, which withOptions() adds from the field above.
  std::string spec;
  std::string input;
  std::string expected;
};

// Builds the table afresh on a call. The expected texts hold for all modes and both languages, so
// an entry must not depend on either.
std::vector<Construct> constructs() {
  std::vector<Construct> list;
  // The scanner's fields under their classic names in actions; yyextra.
  list.push_back({"ReentrantFields", "reentrant noyywrap extra-type=\"struct tally *\"",
                  "%{\n#include <stdio.h>\nstruct tally { int words, lines; };\n%}\n%x COMMENT\n%%\n"
                  "\"/*\"          BEGIN(COMMENT);\n"
                  "<COMMENT>\"*/\" BEGIN(INITIAL);\n"
                  "<COMMENT>.|\\n ;\n"
                  "[a-z]+        { ++yyextra->words; fprintf(yyout, \"%s/%d@%d \", yytext, yyleng, yylineno); }\n"
                  "\\n           { ++yyextra->lines; ECHO; }\n"
                  ".             ;\n"
                  "%%\n"
                  "int main(void) {\n"
                  "  struct tally tally = {0, 0};\n"
                  "  yyscan_t scanner;\n"
                  "  if (yylex_init_extra(&tally, &scanner) != 0) return 1;\n"
                  "  yyset_in(stdin, scanner);\n"
                  "  yyset_out(stdout, scanner);\n"
                  "  while (yylex(scanner) != 0) { }\n"
                  "  printf(\"%d words, %d lines, at line %d, extra %s\\n\", tally.words, tally.lines,\n"
                  "         yyget_lineno(scanner), yyget_extra(scanner) == &tally ? \"kept\" : \"lost\");\n"
                  "  return yylex_destroy(scanner);\n"
                  "}\n",
                  "one /* two\nthree */ four\nfive\n",
                  "one/3@1 four/4@2 \nfive/4@3 \n3 words, 2 lines, at line 4, extra kept\n"});
  // Buffer routines take the scanner last: an include stack of strings.
  list.push_back({"ReentrantBufferStack", "reentrant noyywrap",
                  "%{\n#include <stdio.h>\n%}\n%%\n"
                  "@[a-z]+  { FILE *f = tmpfile(); fputs(yytext + 1, f); rewind(f);\n"
                  "           yypush_buffer_state(yy_create_buffer(f, YY_BUF_SIZE, yyscanner), yyscanner); }\n"
                  "[a-z]+   printf(\"<%s>\", yytext);\n"
                  "<<EOF>>  { if (yyin != stdin) fclose(yyin);\n"
                  "           yypop_buffer_state(yyscanner); if (!YY_CURRENT_BUFFER) yyterminate(); }\n"
                  ".|\\n    ECHO;\n"
                  "%%\n"
                  "int main(void) {\n"
                  "  yyscan_t scanner;\n"
                  "  yylex_init(&scanner);\n"
                  "  yylex(scanner);\n"
                  "  yyrestart(stdin, scanner);\n"
                  "  return yylex_destroy(scanner);\n"
                  "}\n",
                  "a @bc d\n", "<a> <bc> <d>\n"});
  // The accessors, yylex_destroy and the buffer stack in a scanner of the
  // classic kind; yy_scan_buffer, yy_set_bol, YY_AT_BOL, YY_USER_INIT.
  list.push_back({"Interface", "noyywrap",
                  "%{\n#include <stdio.h>\n#include <string.h>\n"
                  "#define YY_USER_INIT printf(\"[init]\");\n%}\n%%\n"
                  "^#        printf(\"{bol#}\");\n"
                  "#         printf(\"{#}\");\n"
                  "!         { yy_set_bol(1); printf(\"{%d}\", YY_AT_BOL()); }\n"
                  "[a-z]+    printf(\"(%s:%d)\", yyget_text(), yyget_leng());\n"
                  "<<EOF>>   { yypop_buffer_state(); if (!YY_CURRENT_BUFFER) yyterminate(); }\n"
                  ".|\\n     ECHO;\n"
                  "%%\n"
                  "int main(void) {\n"
                  "  char text[] = \"inner#\\0\";\n"
                  "  yy_set_interactive(0);\n"
                  "  yyset_in(stdin);\n"
                  "  yypush_buffer_state(yy_create_buffer(yyget_in(), 16));\n"
                  "  while (yylex() != 0) { }\n"
                  "  printf(\"|\");\n"
                  "  yy_scan_buffer(text, sizeof text);\n"
                  "  while (yylex() != 0) { }\n"
                  "  printf(\"|%s|\\n\", yy_scan_buffer(text, 3) == NULL ? \"refused\" : \"taken\");\n"
                  "  yyset_debug(0);\n"
                  "  return yylex_destroy() + yyget_debug();\n"
                  "}\n",
                  "ab!#c\n#x\n", "[init](ab:2){1}{bol#}(c:1)\n{bol#}(x:1)\n|(inner:5){#}|refused|\n"});
  // The start-condition stack.
  list.push_back({"StateStack", "stack noyywrap",
                  "%{\n#include <stdio.h>\n%}\n%x PAREN QUOTE\n%%\n"
                  "<INITIAL,PAREN>\"(\"  { yy_push_state(PAREN); printf(\"(%d\", yy_top_state()); }\n"
                  "<PAREN>\")\"          { yy_pop_state(); printf(\")%d\", YY_START); }\n"
                  "<PAREN>\\\"           { yy_push_state(QUOTE); printf(\"q\"); }\n"
                  "<QUOTE>\\\"           { yy_pop_state(); printf(\"Q\"); }\n"
                  "<QUOTE>\"(\"          printf(\"_\");\n"
                  "<INITIAL,PAREN,QUOTE>.|\\n ECHO;\n"
                  "%%\n"
                  "int main(void) { while (yylex() != 0) { } return yylex_destroy(); }\n",
                  "a(b(\"(\")c)d\n", "a(0b(1q_Q)1c)0d\n"});
  // A main of the scanner's own, in both kinds.
  list.push_back({"MainRoutine", "main noyywrap",
                  "%%\n[0-9]+  printf(\"<%s>\", yytext);\n%%\n", "a1b22\n", "a<1>b<22>\n"});
  // Same rules, input and output as the entry before, so only the reentrant option differs. The
  // generated main must therefore create the scanner and pass it along itself. Letters match no
  // rule and are echoed by default, which turns "a1b22" into "a<1>b<22>".
  list.push_back({"ReentrantMainRoutine", "main reentrant noyywrap",
                  "%%\n[0-9]+  printf(\"<%s>\", yytext);\n%%\n", "a1b22\n", "a<1>b<22>\n"});
  // Left out: unput, input, an accessor, and the allocation routines, which
  // the program supplies.
  list.push_back({"LeftOutRoutines", "nounput noinput noyyget_leng noyyalloc noyyrealloc noyyfree noyywrap",
                  "%{\n#include <stdio.h>\n#include <stdlib.h>\n"
                  "static int blocks;\n%}\n%%\n"
                  "[a-z]+  printf(\"<%s>\", yyget_text());\n"
                  "%%\n"
                  "void *yyalloc(yy_size_t size) { ++blocks; return malloc(size); }\n"
                  "void *yyrealloc(void *p, yy_size_t size) { return realloc(p, size); }\n"
                  "void yyfree(void *p) { if (p) --blocks; free(p); }\n"
                  "#ifdef unput\n#error unput left in\n#endif\n"
                  "int main(void) { while (yylex() != 0) { } yylex_destroy(); printf(\"[%d]\\n\", blocks); return 0; }\n",
                  "ab c\n", "<ab> <c>\n[0]\n"});
  // A prefix renames the scanner's names; the program's code keeps calling
  // them by their classic names within the scanner's file.
  list.push_back({"Prefix", "prefix=calc noyywrap",
                  "%{\n#include <stdio.h>\n%}\n%%\n[0-9]+  { printf(\"<%s>\", yytext); return 1; }\n%%\n"
                  "int main(void) { int n = 0; while (calclex() != 0) ++n; printf(\"%d tokens\\n\", n);\n"
                  "  return calclex_destroy(); }\n",
                  "1 22\n", "<1> <22>\n2 tokens\n"});
  // Eight entries in three modes make 24 tests, and each compiles its scanner twice. In the last
  // entry calclex returns once per number, giving 2 tokens, while the blank and the newline are
  // echoed by the default rule.
  return list;
}

// The parameter pairs a construct with a mode from kModes. The mode is a bare pointer to a string
// literal, so it stays valid for the whole run.
class Constructs : public testing::TestWithParam<std::tuple<Construct, const char*>> {};

TEST_P(Constructs, GenerateCompileAndRun) {
  const auto& [construct, mode] = GetParam();
  // A directory per test keeps the fixed names scanner.c, scanner_c and scanner_cxx from colliding
  // between tests.
  TempDir dir;
  std::vector<std::string> options;
  // Tests the first character: the default mode is an empty string, which would otherwise reach
  // the generator as an empty argument.
  if (*mode) options.push_back(mode);
  const Generation generation = generate(dir.path(), "scanner", withOptions(construct.options, construct.spec), options);
  // Stops here on failure, as there would be no usable scanner.c to compile. The generator's
  // messages go into the report.
  ASSERT_EQ(generation.exitCode, 0) << testing::PrintToString(generation.messages);
  // The scanner is generated once and the same scanner.c is compiled in both languages, so the one
  // text has to be valid C and valid C++.
  for (const Language language : {Language::kC, Language::kCxx}) {
    const std::string program = language == Language::kC ? "scanner_c" : "scanner_cxx";
    // A failed build ends the test before run() could start a program that does not exist.
    ASSERT_EQ(build(dir.path(), {"scanner.c"}, program, language), "");
    // A mismatch is recorded without stopping, so the C++ program is still tried after the C
    // program fails.
    EXPECT_EQ(run(dir.path(), program, construct.input), construct.expected) << program;
  }
}

// Combine pairs each construct with each mode, so a new entry in constructs() is tested in all
// modes with no change here.
INSTANTIATE_TEST_SUITE_P(Forms, Constructs, testing::Combine(testing::ValuesIn(constructs()), testing::ValuesIn(kModes)),
                         [](const auto& info) {
                           const char* mode = std::get<1>(info.param);
                           // Test names may not contain a hyphen, so the first two characters,
                           // "-C", are skipped: Prefix with "-Cd" becomes Prefix_d, and in the
                           // default mode it stays Prefix.
                           return std::get<0>(info.param).name + (*mode ? std::string("_") + (mode + 2) : "");
                         });

// A reentrant scanner feeding a pure caller: yylex(&value, &location, scanner),
// decided from the actions' use of yylval and yylloc, which name what the
// pointers point at.
const char* const kPureCalculator =
    "%{\n#include <stdio.h>\n#include <stdlib.h>\n"
    "typedef union { int number; } YYSTYPE;\n"
    "typedef struct { int line, column; } YYLTYPE;\n"
    "enum { NUMBER = 258, PLUS, NEWLINE };\n%}\n%%\n"
    "[0-9]+  { yylval.number = atoi(yytext); yylloc.column += yyleng; return NUMBER; }\n"
    "\"+\"   { ++yylloc.column; return PLUS; }\n"
    "\\n     { ++yylloc.line; yylloc.column = 0; return NEWLINE; }\n"
    "[ \\t]+ { yylloc.column += yyleng; }\n"
    "%%\n"
    "static void sums(yyscan_t scanner) {\n"
    "  YYSTYPE value;\n"
    "  YYLTYPE where = {1, 0};\n"
    "  int sum = 0, token;\n"
    "  while ((token = yylex(&value, &where, scanner)) != 0) {\n"
    "    if (token == NUMBER) sum += value.number;\n"
    "    else if (token == NEWLINE) { printf(\"%d on line %d\\n\", sum, where.line - 1); sum = 0; }\n"
    "  }\n"
    "  if (yyget_lval(scanner) != &value || yyget_lloc(scanner) != &where) printf(\"pointers lost\\n\");\n"
    "}\n"
    "int main(void) {\n"
    "  yyscan_t scanner;\n"
    "  if (yylex_init(&scanner) != 0) return 1;\n"
    "  sums(scanner);\n"
    "  yy_scan_string(\"5 + 6\\n\", scanner);\n"
    "  sums(scanner);\n"
    "  return yylex_destroy(scanner);\n"
    "}\n";

// Checks that token values and locations come back through the caller's own variables, and that
// the scanner still holds those pointers after the end of input.
TEST(ReentrantScanner, FeedsAPureCaller) {
  for (const char* mode : kModes) {
    // A new directory for each mode, so that a scanner from the previous mode cannot be picked up.
    TempDir dir;
    std::vector<std::string> options;
    if (*mode) options.push_back(mode);
    const Generation generation = generate(dir.path(), "calc", withOptions("reentrant noyywrap", kPureCalculator), options);
    ASSERT_EQ(generation.exitCode, 0) << testing::PrintToString(generation.messages);
    for (const Language language : {Language::kC, Language::kCxx}) {
      // Both languages write the same program name. The assertion matters here: after a failed C++
      // build the C program would still be there to run.
      ASSERT_EQ(build(dir.path(), {"calc.c"}, "calc", language), "") << mode;
      EXPECT_EQ(run(dir.path(), "calc", "1 + 2\n30+4+5\n"), "3 on line 1\n39 on line 2\n11 on line 1\n") << mode;
    }
  }
}

// Two scanners in two threads at once, each over input of its own, checked by
// ThreadSanitizer.
TEST(ReentrantScanner, TwoThreadsUnderThreadSanitizer) {
  // One directory serves the probe and both modes; the second mode overwrites words.c and the
  // program.
  TempDir dir;
  // The smallest possible program, so a failure points to the tool chain and not to a scanner.
  yarel::test::writeFile(dir.path() / "probe.c", "int main(void) { return 0; }\n");
  // The probe is run as well as compiled, because a sanitized program can link and still fail to
  // start. If the build fails, || skips the run; either failure skips the test.
  if (yarel::test::runCommand(compileCommand(dir.path(), {"probe.c"}, "probe", Language::kC, "-fsanitize=thread"))
              .exitCode != 0 ||
      yarel::test::runCommand(yarel::test::shellQuote((dir.path() / "probe").string())).exitCode != 0)
    GTEST_SKIP() << "the C compiler builds no ThreadSanitizer programs here";
  // Each thread has its own scanner and its own job, reached through yyextra, and main reads the
  // counts only after joining both threads. Any data race reported must then come from state the
  // scanners share. The 200 rounds give the threads time to overlap, and each round deletes the
  // buffer it created.
  const std::string spec =
      "%{\n#include <pthread.h>\n#include <stdio.h>\n#include <string.h>\n"
      "struct job { const char *text; int words, numbers; };\n%}\n%%\n"
      "[a-z]+  ++yyextra->words;\n"
      "[0-9]+  ++yyextra->numbers;\n"
      ".|\\n   ;\n"
      "%%\n"
      "static void *work(void *argument) {\n"
      "  struct job *job = (struct job *) argument;\n"
      "  yyscan_t scanner;\n"
      "  int round;\n"
      "  yylex_init_extra(job, &scanner);\n"
      "  for (round = 0; round < 200; ++round) {\n"
      "    YY_BUFFER_STATE buffer = yy_scan_string(job->text, scanner);\n"
      "    yylex(scanner);\n"
      "    yy_delete_buffer(buffer, scanner);\n"
      "  }\n"
      "  yylex_destroy(scanner);\n"
      "  return NULL;\n"
      "}\n"
      "int main(void) {\n"
      "  struct job jobs[2] = {{\"alpha beta 1 gamma\", 0, 0}, {\"1 2 3 x 4 5\", 0, 0}};\n"
      "  pthread_t threads[2];\n"
      "  int i;\n"
      "  for (i = 0; i < 2; ++i) pthread_create(&threads[i], NULL, work, &jobs[i]);\n"
      "  for (i = 0; i < 2; ++i) pthread_join(threads[i], NULL);\n"
      "  printf(\"%d %d / %d %d\\n\", jobs[0].words, jobs[0].numbers, jobs[1].words, jobs[1].numbers);\n"
      "  return 0;\n"
      "}\n";
  for (const char* mode : {"-Cf", "-Cd"}) {
    const Generation generation =
        generate(dir.path(), "words", withOptions("reentrant noyywrap extra-type=\"struct job *\"", spec), {mode});
    ASSERT_EQ(generation.exitCode, 0) << testing::PrintToString(generation.messages);
    // Both options are needed when compiling and when linking, which this single command does
    // together.
    ASSERT_EQ(build(dir.path(), {"words.c"}, "words", Language::kC, "-fsanitize=thread -pthread"), "");
    // "alpha beta 1 gamma" has 3 words and 1 number, times 200 rounds: 600 and 200. "1 2 3 x 4 5"
    // has 1 word and 5 numbers: 200 and 1000. Standard input is empty because the scanners read
    // strings. By default a race report goes to standard error and changes the exit status, and
    // run() puts both into the compared text.
    EXPECT_EQ(run(dir.path(), "words", ""), "600 200 / 200 1000\n") << mode;
  }
}

// Two prefixed scanners, one of each kind, linked into one program through
// their headers; each header compiles on its own.
TEST(PrefixedScanners, LinkIntoOneProgram) {
  TempDir dir;
  // The prefix keeps this scanner's external names apart from the other's; with equal names the
  // link would fail on duplicate definitions. Neither specification has a main, since main.c
  // supplies the only one.
  const Generation words = generate(dir.path(), "words",
                                    withOptions("prefix=words noyywrap header-file=\"words.h\"",
                                                "%%\n[a-z]+  return 1;\n.|\\n    ;\n%%\n"));
  ASSERT_EQ(words.exitCode, 0) << testing::PrintToString(words.messages);
  // The reentrant scanner takes its state as an argument, so its calls in main.c pass a scanner
  // that the calls to the first one lack.
  const Generation numbers = generate(dir.path(), "numbers",
                                      withOptions("prefix=numbers reentrant noyywrap header-file=\"numbers.h\"",
                                                  "%%\n[0-9]+  return 1;\n.|\\n    ;\n%%\n"));
  ASSERT_EQ(numbers.exitCode, 0) << testing::PrintToString(numbers.messages);
  // Includes both headers in one source, so their shared types and macros must not clash. The
  // string buffer of the first scanner is deleted before that scanner is destroyed.
  yarel::test::writeFile(dir.path() / "main.c",
                         "#include <stdio.h>\n#include \"words.h\"\n#include \"numbers.h\"\n"
                         "int main(void) {\n"
                         "  int w = 0, n = 0;\n"
                         "  yyscan_t scanner;\n"
                         "  YY_BUFFER_STATE text = words_scan_string(\"ab 12 cd 3 4\");\n"
                         "  while (wordslex() != 0) ++w;\n"
                         "  words_delete_buffer(text);\n"
                         "  numberslex_init(&scanner);\n"
                         "  numbers_scan_string(\"ab 12 cd 3 4\", scanner);\n"
                         "  while (numberslex(scanner) != 0) ++n;\n"
                         "  numberslex_destroy(scanner);\n"
                         "  wordslex_destroy();\n"
                         "  printf(\"%d words, %d numbers\\n\", w, n);\n"
                         "  return 0;\n"
                         "}\n");
  // Declared as std::string, not as a pointer, so that + can join it to the literals below.
  for (const std::string header : {"words.h", "numbers.h"}) {
    // Including the header twice checks that it guards against repetition, and having nothing
    // before it checks that it brings in what it needs.
    yarel::test::writeFile(dir.path() / "alone.c", "#include \"" + header + "\"\n#include \"" + header + "\"\n");
    // With -c nothing is linked, so a source without main is enough.
    for (const Language language : {Language::kC, Language::kCxx})
      EXPECT_EQ(build(dir.path(), {"alone.c"}, "alone.o", language, "-c"), "") << header;
  }
  for (const Language language : {Language::kC, Language::kCxx}) {
    // All three sources are compiled in the same language, so the function names that main.c
    // refers to match those the scanners define under C++ name mangling too.
    ASSERT_EQ(build(dir.path(), {"words.c", "numbers.c", "main.c"}, "both", language), "");
    // Both scanners read "ab 12 cd 3 4": ab and cd make 2 words, while 12, 3 and 4 make 3 numbers.
    // Other characters are dropped by the second rule, so nothing is echoed.
    EXPECT_EQ(run(dir.path(), "both", ""), "2 words, 3 numbers\n");
  }
}

}  // namespace
