// Scanner specifications written the way programs for the classic scanner
// generators are written — their own yywrap(), yyless(), comment skippers on
// input(), include stacks, yylineno, an `extern char *yytext` — each generated,
// compiled by gcc in its default dialect with the errors that the newest
// compilers turn on, run on an input, and its output compared. Every idiom runs
// in the default table mode and with -Cf; those about the end of the input in
// every mode. Each run is a test case of its own, so they run in parallel.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "scanner_support.h"

namespace {

using namespace scanner_test;
using yarel::test::TempDir;

// One scanner specification together with the input it is run on and the output it must give.
// programs() and presentDayPrograms() fill lists of these, runs() multiplies each by the table
// modes that its flags select, and the parameterized test generates, builds and runs every
// combination in a directory of its own.
struct Program {
  // Becomes part of the test name through runName(), so it has to be unique within its suite and
  // made of letters, digits and underscores.
  std::string name;
  std::string spec;
  std::string input;
  std::string expected;  // standard output and error together, "[exit N]" when not 0
  // Pairs of file name and contents, for programs that open or include further files by a relative
  // name.
  std::vector<std::pair<std::string, std::string>> files = {};  // written beside it
  // Passed to the generator ahead of the table mode, which is added last.
  std::vector<std::string> options = {};
  // False for the programs that call input(): a C++ scanner has that function under the name
  // yyinput(), so the same source would not compile there. Programs written with yyinput() can
  // leave this true.
  bool cxx = true;              // the idiom is valid C++ too
  bool allModes = false;        // run in every table mode, not only the default and -Cf
  // Gives the program a single run, in the default mode, and takes precedence over allModes.
  bool compressedOnly = false;  // REJECT: no full tables
};

// Calls yylex() until it returns 0, so a rule that returns a token and a rule that just prints
// both work with it. END in the output proves that the scanner came to its normal end and did not
// stop through a fatal error.
const char* kMain = "int main(void) { while (yylex()) ; puts(\"END\"); return 0; }\n";

// Makes tokens far longer than a usual scanner buffer. With the two characters at each end, the
// comments have 27000 + 4 = 27004 and 100000 + 4 = 100004 characters, and the word has 300000: the
// numbers that TokensOfAnyLength expects after C and W.
std::string longInput() {
  return "ab /*" + std::string(27000, 'x') + "*/ cd /*" + std::string(100000, 'y') + "*/ " +
         std::string(300000, 'z') + " end\n";
}

// The traditional idioms. The string literals hold two levels of escapes: C++ turns \\n into the
// \n that the specification contains, while a plain \n ends a line of the specification. Blanks
// inside them matter too, since a pattern begins in the first column and ends at the first
// unquoted blank.
std::vector<Program> programs() {
  std::vector<Program> list;

  // ---- yywrap
  list.push_back({"OwnYywrapReadsSeveralFiles",
                  "%{\n#include <stdio.h>\n"
                  "static const char *files[] = { \"f1.txt\", \"f2.txt\" };\n"
                  "static int next_file = 0;\n%}\n"
                  "%%\n[a-z]+   printf(\"<%s>\", yytext);\n\\n       printf(\"|\");\n.        ;\n%%\n"
                  "int yywrap()\n{\n"
                  "    if (next_file < 2) {\n"
                  "        yyin = fopen(files[next_file++], \"r\");\n"
                  "        if (yyin) return 0;\n"
                  "    }\n"
                  "    return 1;\n}\n" +
                      std::string(kMain),
                  "zero\n", "<zero>|<one><one>|<two>END\n",
                  {{"f1.txt", "one one\n"}, {"f2.txt", "two"}}});
  // A static yywrap() differs in linkage from an external one, so any declaration or macro in the
  // generated code that disagrees with it would break the build. [wrap] must appear once, after
  // the last token: the scanner asks at the end of the input, gets 1 and stops.
  list.push_back({"OwnStaticYywrapAfterUndef",
                  "%{\n#include <stdio.h>\n#undef yywrap\n%}\n%%\n[a-z]+   printf(\"<%s>\", yytext);\n%%\n"
                  "static int yywrap(void) { printf(\"[wrap]\"); return 1; }\n" +
                      std::string(kMain),
                  "ab cd", "<ab> <cd>[wrap]END\n"});
  // The function's text is in wrap.h, so the specification itself shows nothing but an #include.
  // The program therefore defines YY_OWN_YYWRAP in its first section, and [hidden wrap] in the
  // output proves that its own function was called.
  list.push_back({"OwnYywrapOutOfSightWithTheMacro",
                  "%{\n#include <stdio.h>\n#define YY_OWN_YYWRAP\n%}\n%%\n[a-z]+   printf(\"<%s>\", yytext);\n%%\n"
                  "#include \"wrap.h\"\n" +
                      std::string(kMain),
                  "ab", "<ab>[hidden wrap]END\n",
                  {{"wrap.h", "int yywrap(void) { printf(\"[hidden wrap]\"); return 1; }\n"}}});
  // No yywrap() and no option about it: the scanner still has to link, as the test's compile
  // command names no scanner library, and has to finish at the first end of input.
  list.push_back({"NoYywrapEndsAtTheEnd",
                  "%{\n#include <stdio.h>\n%}\n%%\n[a-z]+   printf(\"<%s>\", yytext);\n%%\n" + std::string(kMain),
                  "ab cd", "<ab> <cd>END\n"});

  // ---- yyless, input() and unput()
  list.push_back({"YylessPushesTheRestBack",
                  "%{\n#include <stdio.h>\n%}\n%s TWO\n%%\n"
                  "foobar        { printf(\"[%s]\", yytext); yyless(3); printf(\"(%s,%d)\", yytext, yyleng); }\n"
                  "<INITIAL>\"=\"+  { BEGIN(TWO); yyless(0); }\n"
                  "<TWO>\"=\"       { printf(\"E\"); }\n"
                  "[a-z]+        printf(\"<%s>\", yytext);\n"
                  "\\n            ;\n%%\n" +
                      std::string(kMain),
                  "foobar xy\nfoobarbaz ===", "[foobar](foo,3)<bar> <xy><foobarbaz> EEEEND\n"});
  // This loop tests for 0 alone, and input() answers EOF before 0 at the end of the input (see
  // InputAtTheEndGivesEofThenZero), so it relies on a further call giving 0. The last comment ends
  // in '*' on purpose: the end then arrives in the inner input() and is handed to unput(), after
  // which the loop must still reach 0 and print C(eof).
  list.push_back({"CommentSkipperStopsAtZero",
                  "%{\n#include <stdio.h>\n%}\n%%\n"
                  "\"/*\"    { int c;\n"
                  "          while ((c = input()) != 0) {\n"
                  "              if (c == '*') { if ((c = input()) == '/') break; unput(c); }\n"
                  "          }\n"
                  "          printf(c == 0 ? \"C(eof)\" : \"C\"); }\n"
                  "[a-z]+  printf(\"<%s>\", yytext);\n.|\\n    ;\n%%\n" +
                      std::string(kMain),
                  "ab /* x ** y */ cd /* unterminated *", "<ab>C<cd>C(eof)END\n", {}, {}, false});
  // The opposite habit: this loop tests for EOF alone and would spin if the end of the input gave
  // nothing but zeros. With the final '*', the end is met in the loop that skips further stars, so
  // c is EOF when the last test is made. That prints (eof), and the C after the loop follows.
  list.push_back({"CommentSkipperStopsAtEof",
                  "%{\n#include <stdio.h>\n%}\n%%\n"
                  "\"/*\"    { int c;\n"
                  "          for (;;) {\n"
                  "              while ((c = input()) != '*' && c != EOF) ;\n"
                  "              if (c == '*') { while ((c = input()) == '*') ; if (c == '/') break; }\n"
                  "              if (c == EOF) { printf(\"(eof)\"); break; }\n"
                  "          }\n"
                  "          printf(\"C\"); }\n"
                  "[a-z]+  printf(\"<%s>\", yytext);\n.|\\n    ;\n%%\n" +
                      std::string(kMain),
                  "ab /* x ** y */ cd /* unterminated*", "<ab>C<cd>(eof)CEND\n", {}, {}, false});
  // Fixes the sequence at the end of the input as -1, 0, -1. The alternation is what lets skippers
  // that wait for 0 and skippers that wait for EOF both finish. The unput(a) pushes back EOF, and
  // since END follows directly, it must not turn into a character that the scanner then matches or
  // echoes.
  list.push_back({"InputAtTheEndGivesEofThenZero",
                  "%{\n#include <stdio.h>\n%}\n%%\n"
                  "\"?\"  { int a = yyinput(), b = yyinput(), c = yyinput(); unput(a); printf(\"%d %d %d\", a, b, c); }\n"
                  "%%\n" +
                      std::string(kMain),
                  "?", "-1 0 -1END\n"});
  // Looking ahead and pushing back must leave yytext and yyleng as they were. After `fg!` the
  // action reads h and i and returns them in reverse, i before h, because each unput() puts its
  // character in front of the rest; the scanner then finds `hi` again. The final `lm` does the
  // same with EOF in place of a character.
  list.push_back({"PeekingKeepsTheMatch",
                  "%{\n#include <stdio.h>\n#include <string.h>\nstatic char saved[64];\n%}\n%%\n"
                  "[a-z]+    { int c = yyinput(); if (c == '(') printf(\"CALL\"); unput(c);\n"
                  "            strcpy(saved, yytext); printf(\"<%s:%d>\", saved, yyleng); }\n"
                  "[a-z]+\"!\" { int a = yyinput(), b = yyinput(); unput(b); unput(a); printf(\"{%s:%d}\", yytext, yyleng); }\n"
                  "\"(\"|\")\"|\" \"  ECHO;\n"
                  "\\n        printf(\"|\");\n%%\n" +
                      std::string(kMain),
                  "abc(x) de fg!hi jk!\nlm", "CALL<abc:3>(<x:1>) <de:2> {fg!:3}<hi:2> {jk!:3}|<lm:2>END\n"});

  // ---- several input buffers
  list.push_back({"IncludeStackPoppedAtEndOfFile",
                  "%{\n#include <stdio.h>\n#define MAX_DEPTH 10\n"
                  "YY_BUFFER_STATE stack[MAX_DEPTH];\nint depth = 0;\n%}\n%x INCL\n%%\n"
                  "\"#include\"[ \\t]+   BEGIN(INCL);\n"
                  "<INCL>[^ \\t\\n]+   {\n"
                  "        stack[depth++] = YY_CURRENT_BUFFER;\n"
                  "        yyin = fopen(yytext, \"r\");\n"
                  "        if (!yyin) { printf(\"cannot open %s\\n\", yytext); return 0; }\n"
                  "        yy_switch_to_buffer(yy_create_buffer(yyin, YY_BUF_SIZE));\n"
                  "        BEGIN(INITIAL);\n"
                  "    }\n"
                  "[a-z]+    printf(\"<%s>\", yytext);\n\\n        printf(\"|\");\n.         ;\n"
                  "<<EOF>>   {\n"
                  "        if (--depth < 0) yyterminate();\n"
                  "        fclose(yyin);\n"
                  "        yy_delete_buffer(YY_CURRENT_BUFFER);\n"
                  "        yy_switch_to_buffer(stack[depth]);\n"
                  "    }\n%%\n" +
                      std::string(kMain),
                  "top\n#include inc1.txt\nbottom\n", "<top>|<inner><one>|<deep>|<after>||<bottom>|END\n",
                  {{"inc1.txt", "inner one\n#include inc2.txt\nafter\n"}, {"inc2.txt", "deep"}}});
  // Here yywrap() does the popping, and its 0 means that scanning goes on in the buffer it has
  // just restored. The depth runs 0, 1, 2, 1, 0, and the next call returns 1. The buffers are
  // created with size 4, less than `alpha` or `omega`, so they must also cope with tokens longer
  // than themselves. The file is closed while yyin still belongs to the buffer about to be
  // deleted.
  list.push_back({"IncludeStackPoppedByYywrap",
                  "%{\n#include <stdio.h>\nYY_BUFFER_STATE stack[10];\nint depth = 0;\n%}\n%%\n"
                  "\"@\"[a-z0-9.]+ { FILE *f = fopen(yytext + 1, \"r\");\n"
                  "                if (!f) { printf(\"?%s\", yytext + 1); return 0; }\n"
                  "                stack[depth++] = YY_CURRENT_BUFFER;\n"
                  "                yy_switch_to_buffer(yy_create_buffer(f, 4)); }\n"
                  "[a-z]+    printf(\"<%s>\", yytext);\n\\n        printf(\"|\");\n.         ECHO;\n%%\n"
                  "int yywrap(void)\n{\n"
                  "    if (depth == 0) return 1;\n"
                  "    fclose(yyin);\n"
                  "    yy_delete_buffer(YY_CURRENT_BUFFER);\n"
                  "    yy_switch_to_buffer(stack[--depth]);\n"
                  "    return 0;\n}\n" +
                      std::string(kMain),
                  "x @a.txt y\n", "<x> <alpha> <beta> <beta>| <omega> <y>|END\n",
                  {{"a.txt", "alpha @b.txt omega"}, {"b.txt", "beta beta\n"}}});
  // Each yylex() loop ends with its string and a new buffer starts the next one, so reaching an
  // end must not keep the scanner from being used again. yy_scan_bytes() is given a length of 5,
  // which takes `three` out of `three four`; the output would show `four` if the length were
  // ignored.
  list.push_back({"ScanningStrings",
                  "%{\n#include <stdio.h>\n%}\n%%\n[a-z]+  printf(\"<%s>\", yytext);\n.       ;\n%%\n"
                  "int main(void) {\n"
                  "    YY_BUFFER_STATE b = yy_scan_string(\"one two\");\n"
                  "    while (yylex()) ;\n"
                  "    yy_delete_buffer(b);\n"
                  "    b = yy_scan_bytes(\"three four\", 5);\n"
                  "    while (yylex()) ;\n"
                  "    yy_delete_buffer(b);\n"
                  "    puts(\"END\");\n"
                  "    return 0;\n}\n",
                  "", "<one><two><three>END\n"});

  // ---- tokens of any length
  list.push_back({"TokensOfAnyLength",
                  "%{\n#include <stdio.h>\n%}\n%%\n"
                  "\"/*\"([^*]|\"*\"+[^*/])*\"*\"+\"/\"   printf(\"C%d \", yyleng);\n"
                  "[a-z]+    printf(\"W%d \", yyleng);\n.|\\n      ;\n%%\n" +
                      std::string(kMain),
                  longInput(), "W2 C27004 W2 C100004 W300000 W3 END\n"});
  // The counterpart of TokensOfAnyLength: with REJECT in the specification, the word of 20000
  // letters ends in a fatal error instead of a larger buffer. W4 was printed earlier but comes out
  // after the message, because standard output is a pipe here and is flushed at exit, while the
  // message goes to standard error.
  list.push_back({"RejectKeepsItsBufferLimit",
                  "%{\n#include <stdio.h>\n%}\n%%\n"
                  "[a-z]+    { if (yyleng > 3) printf(\"W%d \", yyleng); else REJECT; }\n"
                  ".|\\n      ;\n%%\n" +
                      std::string(kMain),
                  "abcd " + std::string(20000, 'z'),
                  "fatal error - scanner input buffer overflow\nW4 [exit 1]", {}, {}, true, false, true});

  // ---- what the program's own headers declare
  list.push_back({"NoFeatureTestMacrosOverTheProgram",
                  "%{\n#include <net/if.h>\n#include <stdio.h>\nstatic char name[IFNAMSIZ];\n%}\n%%\n"
                  "[a-z0-9]+  { snprintf(name, sizeof name, \"%s\", yytext); printf(\"<%s>\", name); }\n"
                  ".|\\n ;\n%%\n" +
                      std::string(kMain),
                  "eth0 lo", "<eth0><lo>END\n"});
  // The program declares yytext as char * itself, so a scanner that made it unsigned char * for
  // 8-bit input would fail to compile. Passing it to atoi() checks the same thing under -Wall
  // -Werror. The two bytes above 127 must come through ECHO unchanged.
  list.push_back({"EightBitYytextIsACharPointer",
                  "%{\n#include <stdio.h>\n#include <stdlib.h>\nextern char *yytext;\nextern int yyleng;\n%}\n%%\n"
                  "[0-9]+   printf(\"<%d>\", atoi(yytext));\n.|\\n     ECHO;\n%%\n" +
                      std::string(kMain),
                  "12 x 7\xc3\xa9\n", "<12> x <7>\xc3\xa9\nEND\n", {}, {"-8"}});

  // ---- 7-bit scanners and bytes above 127
  const std::string skipper =
      "%{\n#include <stdio.h>\n%}\n%%\n"
      "\"#\"     { int c; while ((c = yyinput()) != '\\n' && c != 0 && c != EOF) ; printf(\"#\"); }\n"
      "[a-z]+  printf(\"<%s>\", yytext);\n[ \\n]   ;\n%%\n" +
      std::string(kMain);
  // No -8 is given, yet the input has bytes above 127. They all lie between a # and the end of its
  // line, where yyinput() reads them one by one, so they are never matched against a pattern and
  // must cause no error.
  list.push_back({"SevenBitSkipsHighBytesWithInput", skipper, "ab # na\xc3\xafve \xc3\xa9\ncd # \xc3\xbc\nef",
                  "<ab>#<cd>#<ef>END\n"});
  // The high byte after the # is skipped as before, but the one right behind `cd` is met while
  // matching. The token already complete, <cd>, is still delivered before the scanner stops; the
  // message precedes it in the output because standard output is flushed at exit.
  list.push_back({"SevenBitStopsWhereTheTablesWouldSeeAHighByte", skipper, "ab # \xc3\xa9\ncd\xc3\xa9 ij",
                  "fatal error - scanner input has a character above 127 (generate the scanner with -8)\n"
                  "<ab>#<cd>[exit 1]"});

  // ---- yylineno
  list.push_back({"LineNumbers",
                  "%{\n#include <stdio.h>\nextern int yylineno;\n%}\n%%\n"
                  "\"/*\"     { int c; while ((c = yyinput()) != 0 && c != EOF) {\n"
                  "                      if (c == '*') { if ((c = yyinput()) == '/') break; unput(c); } } }\n"
                  "\\\"[^\"]*\\\"   printf(\"S%d \", yylineno);\n"
                  "[a-z]+   printf(\"%s@%d \", yytext, yylineno);\n"
                  "\"<\"[a-z\\n]+\">\"   { printf(\"T%d \", yylineno); yyless(1); printf(\"L%d \", yylineno); }\n"
                  "[ \\n]    ;\n%%\n"
                  "int main(void) { while (yylex()) ; printf(\"end@%d\\n\", yylineno); return 0; }\n",
                  "a\nb /* x\ny\n*/ c \"s\nt\" d\n<p\nq> e\n\nf", "a@1 b@2 c@4 S5 d@5 T7 L6 p@6 q@7 >e@7 f@9 end@9\n"});

  // ---- trailing context in a chain of '|' actions: each rule its own match
  // (the program stops after 100 tokens: cut short, `c"` became an empty
  // match without end)
  list.push_back({"TrailingContextInAPipeChain",
                  "%{\n#include <stdio.h>\n%}\n%%\n"
                  "[a-z]+/\\\"  |\n"
                  "\"->\"$       { printf(\"[%s]\", yytext); return 1; }\n"
                  "[0-9]+   |\n"
                  "x$       { printf(\"(%s)\", yytext); return 1; }\n"
                  ".|\\n        { ECHO; return 1; }\n%%\n"
                  "int main(void) { int n = 0; while (yylex() && ++n < 100) ; puts(\"END\"); return 0; }\n",
                  "abc\" ->\n123 x\n", "[abc]\" [->]\n(123) (x)\nEND\n"});

  // ---- yymore() just before the end of the input: the kept text is dropped
  list.push_back({"YymoreAtTheEndThenAnEmptyMatch",
                  "%{\n#include <stdio.h>\n%}\n%%\nb\tyymore();\nx*\tprintf(\"<x*:%s>\", yytext);\n%%\n" +
                      std::string(kMain),
                  "b", "END\n", {}, {}, true, true});
  // Now the rule that can match nothing asks for more as well, so an empty match at the end could
  // lead to another one. END alone is expected, which means that the action of x* must not run
  // even once.
  list.push_back({"YymoreAtTheEndTwice",
                  "%{\n#include <stdio.h>\n%}\n%%\nb\tyymore();\nx*\t{ printf(\"<x*:%s>\", yytext); yymore(); }\n%%\n" +
                      std::string(kMain),
                  "b", "END\n", {}, {}, true, true});
  // No rule here can match the empty string, so the kept `b` has nothing to be joined to. It must
  // be neither echoed nor reported as an error.
  list.push_back({"YymoreAtTheEndAlone", "%{\n#include <stdio.h>\n%}\n%%\nb\tyymore();\n%%\n" + std::string(kMain),
                  "b", "END\n", {}, {}, true, true});
  // An unquoted '<' inside a pattern is a character (only where a rule begins
  // does it open a start-condition prefix).
  list.push_back({"LessThanInsidePatterns",
                  "%{\n#include <stdio.h>\n%}\n%%\n\"#\"<.*\tprintf(\"[#:%s]\", yytext);\n"
                  "a<b|x<=y\tprintf(\"[%s]\", yytext);\n%%\n" + std::string(kMain),
                  "a<b x<=y #<include>\n", "[a<b] [x<=y] [#:#<include>]\nEND\n"});
  return list;
}

// Specifications in the present-day forms, one construct each.
std::vector<Program> presentDayPrograms() {
  std::vector<Program> list;
  // ---- %option
  // The options come from the specification: case-insensitive patterns, no
  // yywrap() although the code shows one (out of the compiler's sight), a line
  // counter that only another file reads, and 8-bit input by default.
  list.push_back({"OptionWords",
                  "%option noyywrap yylineno caseless\n"
                  "%{\n#include <stdio.h>\nstatic int line(void);\n%}\n%%\n"
                  "IF       printf(\"[if]\");\n"
                  "[^ \\n]+  printf(\"<%s>\", yytext);\n"
                  "\\n       printf(\"|%d\\n\", line());\n%%\n"
                  "#if 0\nint yywrap(void) { return 1; }\n#endif\n"
                  "#include \"line.h\"\n" +
                      std::string(kMain),
                  "if If x\ncaf\xc3\xa9 iF\n", "[if] [if] <x>|2\n<caf\xc3\xa9> [if]|3\nEND\n",
                  {{"line.h", "static int line(void) { extern int yylineno; return yylineno; }\n"}}});
  // The ! matches no rule, and with nodefault it is not echoed: the scanner stops with exit code 1
  // and END is never printed. The fflush() puts <ab> ahead of the message, which would otherwise
  // come first, as standard output is buffered when it is a pipe.
  list.push_back({"OptionNodefault",
                  "%option nodefault noyywrap\n%{\n#include <stdio.h>\n%}\n%%\n[a-z]+  { printf(\"<%s>\", yytext); fflush(stdout); }\n"
                  "%%\n" + std::string(kMain),
                  "ab!", "<ab>zededod scanner jammed\n[exit 1]"});
  // ---- %top: its code comes before anything of the scanner's own.
  list.push_back({"TopBlock",
                  "%top{\n#ifdef YY_CHAR\n#error the code of %top comes after the code of the scanner\n#endif\n"
                  "#define GREETING \"top\" /* } in a comment */\n}\n"
                  "%{\n#include <stdio.h>\n%}\n%%\n[a-z]+  printf(\"<%s:%s>\", GREETING, yytext);\n%%\n" +
                      std::string(kMain),
                  "ab cd\n", "<top:ab> <top:cd>\nEND\n"});
  // ---- Start-condition scopes, nested, with indented rules, comments, '^',
  // <<EOF>> and <*>.
  list.push_back({"StartConditionScopes",
                  "%option noyywrap\n%{\n#include <stdio.h>\n%}\n%s WORDS\n%x STR\n%%\n"
                  "<*>\"!\"        printf(\"[!]\");\n"
                  "\"words\"       BEGIN(WORDS);\n"
                  "<WORDS>{\n"
                  "    \"end\"         BEGIN(INITIAL);\n"
                  "    /* words and\n       numbers */\n"
                  "    [a-z]+        printf(\"<w:%s>\", yytext);\n"
                  "    <STR>{\n"
                  "        \".\"       printf(\"[dot]\");\n"
                  "    }\n"
                  "    ^\"#\"          printf(\"[line start #]\");\n"
                  "}\n"
                  "\\\"            BEGIN(STR);\n"
                  "<STR>{\n"
                  "\t\\\"            BEGIN(INITIAL);\n"
                  "\t[^\"!.]+       printf(\"<s:%s>\", yytext);\n"
                  "\t<<EOF>>       { printf(\"[eof in string]\"); return 0; }\n"
                  "}\n"
                  ".|\\n          ECHO;\n%%\n" +
                      std::string(kMain),
                  "a.! words x.y!\n#end \"q.r!\" z\n\"open",
                  "a.[!]  <w:x>[dot]<w:y>[!]\n[line start #] <s:q>[dot]<s:r>[!] z\n<s:open>[eof in string]END\n"});
  // ---- Bracket classes: each named class in a start condition of its own,
  // the input scanned once in each.
  {
    // The order matters: it fixes the order of the conditions array in the generated main() and so
    // the order of the expected lines, with NOT_ALPHA as the thirteenth.
    const char* const names[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                 "lower", "print", "punct", "space", "upper", "xdigit"};
    // Opens the list of exclusive conditions (%x), in which no rule without a condition prefix
    // applies. A character is thus tried against one class and the fallback.
    std::string spec = "%option noyywrap\n%{\n#include <stdio.h>\n#include <string.h>\nstatic int want;\n%}\n%x";
    for (const char* name : names) spec += std::string(" C_") + name;
    // Indented code ahead of the first rule runs at each entry to yylex(). It switches to the
    // condition that main() has stored in `want`, so main() need not use BEGIN, which belongs
    // inside the scanner.
    spec += " NOT_ALPHA\n%%\n\tBEGIN(want);\n";
    // Prints 1 for each character in the class. The rules have to precede the <*> fallback: both
    // match one character, and between matches of equal length the earlier rule wins.
    for (const char* name : names) spec += std::string("<C_") + name + ">[[:" + name + ":]]\tputchar('1');\n";
    spec += "<NOT_ALPHA>[^[:alpha:]]\tputchar('1');\n<*>.|\\n\tputchar('0');\n%%\n";
    // Keeps the whole input in memory, since standard input can be read once but is scanned
    // thirteen times. One byte of the 256 is left for the terminating 0 that yy_scan_string()
    // needs.
    spec += "int main(void) {\n  static char text[256];\n  const size_t n = fread(text, 1, sizeof text - 1, stdin);\n";
    spec += "  const int conditions[] = {";
    for (const char* name : names) spec += std::string("C_") + name + ", ";
    spec += "NOT_ALPHA};\n  size_t i;\n  text[n] = 0;\n";
    spec += "  for (i = 0; i < sizeof conditions / sizeof conditions[0]; ++i) {\n";
    // `want` must be set before yylex() is entered. No action returns, so one call covers the
    // whole string and prints one digit for each of its 11 characters: for C_digit that is
    // 00100000000, as just the third, 5, is a digit.
    spec += "    YY_BUFFER_STATE buffer = yy_scan_string(text);\n    want = conditions[i];\n";
    spec += "    while (yylex()) ;\n    yy_delete_buffer(buffer);\n    putchar('\\n');\n  }\n  return 0;\n}\n";
    // a Z 5 f blank tab ! ~ \x01 \x7f line end
    list.push_back({"NamedClasses", spec, "aZ5f \t!~\x01\x7f\n",
                    "11110000000\n11010000000\n00001100000\n00000100111\n00100000000\n11110011000\n"
                    "10010000000\n11111011000\n00000011000\n00001100001\n01000000000\n10110000000\n"
                    "00101111111\n"});
  }
  // With -i (here from the specification) [:upper:] and [:lower:] are letters.
  list.push_back({"NamedClassesWithoutCase",
                  "%option caseless\n%{\n#include <stdio.h>\n%}\n%%\n[[:upper:]]+\tprintf(\"<%s>\", yytext);\n"
                  "[[:lower:][:digit:]]+\tprintf(\"(%s)\", yytext);\n%%\n" + std::string(kMain),
                  "abCD 1x\n", "<abCD> (1x)\nEND\n"});
  // ---- The class operators {-} and {+}.
  list.push_back({"ClassOperators",
                  "%{\n#include <stdio.h>\n%}\n%%\n"
                  "([[:alpha:]]{-}[aeiouAEIOU])+\tprintf(\"<c:%s>\", yytext);\n"
                  "([[:digit:]]{+}[.])+\tprintf(\"<n:%s>\", yytext);\n"
                  "[^[:space:]]{-}[[:alnum:]]{-}[.]\tprintf(\"<p:%s>\", yytext);\n"
                  "%%\n" + std::string(kMain),
                  "strength 3.14 e-mail!\n", "<c:str>e<c:ngth> <n:3.14> e<p:-><c:m>ai<c:l><p:!>\nEND\n"});
  return list;
}

// The parameter of one test case. It holds a copy of the program, so the lists it was made from
// need not outlive the call to runs().
struct IdiomRun {
  Program program;
  std::string mode;  // a table-mode option, or "" for the default
};

// Pairs each program with its modes: one for a compressedOnly program, ten for an allModes
// program, three for the others. YymoreAtTheEndTwice, for example, yields ten test cases and
// RejectKeepsItsBufferLimit one.
std::vector<IdiomRun> runs(const std::vector<Program>& programs) {
  const std::vector<std::string> everyMode = {"", "-Cm", "-Ce", "-C", "-Cfe", "-Cf", "-CF", "-CFe", "-I", "-Cd"};
  std::vector<IdiomRun> list;
  for (const Program& program : programs) {
    if (program.compressedOnly) {
      list.push_back({program, ""});
      continue;
    }
    // The conditional makes a temporary vector in either case; the range-based for keeps it alive
    // until the loop ends.
    for (const std::string& mode : program.allModes ? everyMode : std::vector<std::string>{"", "-Cf", "-Cd"})
      list.push_back({program, mode});
  }
  return list;
}

// Test names rather than bytes in the listings.
void PrintTo(const IdiomRun& run, std::ostream* out) { *out << run.program.name << " " << run.mode; }

// Test names may not contain '-', so the mode loses its first character and the empty mode gets a
// word: YylessPushesTheRestBack_Cf, NoYywrapEndsAtTheEnd_Default. Two modes that gave the same
// name would make gtest refuse the suite.
std::string runName(const testing::TestParamInfo<IdiomRun>& info) {
  const std::string mode = info.param.mode.empty() ? "Default" : info.param.mode.substr(1);
  return info.param.program.name + "_" + mode;
}

class ClassicProgramTest : public testing::TestWithParam<IdiomRun> {};

// gcc as it comes, plus the errors its newest versions turn on by default.
const char* kClassicFlags =
    " -Wall -Wextra -Werror -Werror=implicit-function-declaration -Werror=incompatible-pointer-types"
    " -Werror=int-conversion";

// Goes through generating, compiling as C, running, and then the last two again as C++. The
// ASSERTs end the case at the first failed build, since there would be no program to run.
TEST_P(ClassicProgramTest, BuildsAndRunsUnchanged) {
  const Program& program = GetParam().program;
  // A directory for each case: all of them use the names scan.c, scan_c and scan_cxx, so cases
  // running in parallel would overwrite each other in a shared one.
  TempDir dir;
  for (const auto& [name, contents] : program.files) yarel::test::writeFile(dir / name, contents);
  std::vector<std::string> options = program.options;
  // The default mode means no option at all; an empty string would reach the generator as an
  // argument of its own.
  if (!GetParam().mode.empty()) options.push_back(GetParam().mode);
  const Generation generated = generate(dir.path(), "scan", program.spec, options);
  ASSERT_EQ(generated.exitCode, 0) << testing::PrintToString(generated.messages);

  // Run in their directory, where the programs open their files.
  const std::string cd = "cd " + yarel::test::shellQuote(dir.path().string()) + " && ";
  // Runs a built program on the case's input and forms the text to compare. The parameter hides
  // the outer `program`, which is why the input is fetched through GetParam() again.
  const auto run = [&](const std::string& program) {
    // Standard error is joined to standard output, so the expected text shows them in the order in
    // which they were written, not the order of the print calls: buffered output normally follows
    // a fatal message.
    const auto result = yarel::test::runCommand(cd + "./" + program + " 2>&1", GetParam().program.input);
    // The exit code is added without a line break, and 0 leaves no trace, so expected texts
    // without [exit N] also demand success.
    return result.output + (result.exitCode == 0 ? "" : "[exit " + std::to_string(result.exitCode) + "]");
  };
  auto compiled = yarel::test::runCommand(cd + yarel::test::cCompiler() + kClassicFlags + " -o scan_c scan.c 2>&1");
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
  EXPECT_EQ(run("scan_c"), program.expected) << "as C";

  if (!program.cxx) return;
  // The same scan.c is compiled again, with -x c++ because its suffix would make it C. The extra
  // flags of kClassicFlags are left out, as they concern errors of C alone.
  compiled = yarel::test::runCommand(cd + yarel::test::cxxCompiler() +
                                     " -x c++ -Wall -Wextra -Werror -o scan_cxx scan.c 2>&1");
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
  EXPECT_EQ(run("scan_cxx"), program.expected) << "as C++";
}

// The lists are built when the tests are registered, and each suite has its own prefix, so names
// need to differ just within one list.
INSTANTIATE_TEST_SUITE_P(Idioms, ClassicProgramTest, testing::ValuesIn(runs(programs())), runName);
INSTANTIATE_TEST_SUITE_P(PresentDay, ClassicProgramTest, testing::ValuesIn(runs(presentDayPrograms())), runName);

}  // namespace
