// Generated scanners compiled as C and as C++ and run, one feature at a time,
// in every table mode: each mode is a test case of its own so that the modes
// build and run in parallel.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scanner_support.h"

namespace {

using namespace scanner_test;
using yarel::test::TempDir;

struct Case {
  std::string input;
  std::string expected;
};

struct Feature {
  std::string name;
  std::string spec;
  std::vector<Case> cases;
  std::vector<std::string> options = {};  // added to the mode's
  bool needsReject = false;          // not available with full tables
  bool sevenBit = false;             // about 7-bit scanners only
};

const char* kPrintingMain = "int main(void) { while (yylex() != 0) { } return 0; }\n";

std::string spec(const std::string& definitions, const std::string& rules, const std::string& user = kPrintingMain) {
  return "%{\n#include <stdio.h>\n" + definitions + "%}\n" + "%%\n" + rules + "%%\n" + user;
}

std::vector<Feature> features() {
  std::vector<Feature> list;
  list.push_back({"LongestMatchAndRuleOrder",
                  spec("",
                       "if|then                 printf(\"KW(%s)\", yytext);\n"
                       "[a-z][a-z0-9]*          printf(\"ID(%s)\", yytext);\n"
                       "[0-9]+                  printf(\"NUM(%s)\", yytext);\n"
                       "[0-9]+\".\"[0-9]*       printf(\"REAL(%s)\", yytext);\n"
                       "\"<\"|\"<=\"|\"<<\"     printf(\"OP(%s)\", yytext);\n"
                       "[ \\t]+                 ;\n"),
                  {{"if iff then2 12 3.5 7. <<= <\n", "KW(if)ID(iff)ID(then2)NUM(12)REAL(3.5)REAL(7.)OP(<<)=OP(<)\n"}}});
  list.push_back({"StartConditions",
                  "%{\n#include <stdio.h>\n%}\n%s ALT\n%x CMT\n%%\n"
                  "\"/*\"            { BEGIN(CMT); printf(\"[c\"); }\n"
                     "<CMT>\"*/\"       { BEGIN(INITIAL); printf(\"]\"); }\n"
                     "<CMT>.|\\n       ;\n"
                     "alt             { BEGIN(ALT); printf(\"{%d}\", YY_START); }\n"
                     "<ALT>x          printf(\"ALTX\");\n"
                     "<INITIAL>x      printf(\"INITX\");\n"
                     "x               printf(\"X\");\n"
                     "end             { BEGIN(0); }\n"
                     "\\n              printf(\"|\");\n"
                     "%%\n" +
                     std::string(kPrintingMain),
                  {{"x/* x\n */x alt x end x\n", "INITX[c]INITX {1} ALTX  INITX|"}}});
  list.push_back({"Anchors",
                  spec("",
                       "^\"#\"[a-z]+      printf(\"DIR(%s)\", yytext);\n"
                       "\"#\"             printf(\"HASH\");\n"
                       "a$              printf(\"A-EOL\");\n"
                       "a               printf(\"A\");\n"
                       "\\n              printf(\"|\");\n"),
                  {{"#if a#b a\n#x aa\n", "DIR(#if) AHASHb A-EOL|DIR(#x) AA-EOL|"}}});
  list.push_back({"FixedTrailingContext",
                  spec("",
                       "[a-z]+/\"(\"      printf(\"CALL(%s)\", yytext);\n"
                       "\"@@\"/[0-9]+     printf(\"AT(%s)\", yytext);\n"
                       "[a-z]+          printf(\"ID(%s)\", yytext);\n"),
                  {{"f(x) g (y) @@12 @@ h(\n", "CALL(f)(ID(x)) ID(g) (ID(y)) AT(@@)12 @@ CALL(h)(\n"}}});
  list.push_back({"VariableTrailingContext",
                  spec("",
                       "[a-z]+/[0-9]*\"!\"  printf(\"V(%s)\", yytext);\n"
                       "[a-z]+             printf(\"ID(%s)\", yytext);\n"
                       "[0-9]+             printf(\"N(%s)\", yytext);\n"),
                  {{"ab12! cd! ef12 g\n", "V(ab)N(12)! V(cd)! ID(ef)N(12) ID(g)\n"}},
                  {},
                  true});
  list.push_back({"Reject",
                  spec("",
                       "frob        { printf(\"[frob]\"); REJECT; }\n"
                       "[a-z]+      { printf(\"<%s>\", yytext); }\n"
                       "\"123\"       { printf(\"[123]\"); REJECT; }\n"
                       "\"12\"        { printf(\"[12]\"); REJECT; }\n"
                       "\"1\"         { printf(\"[1]\"); }\n"
                       "X\\0Y       { printf(\"[X0Y]\"); REJECT; }\n"
                       "X          { printf(\"[X]\"); }\n"),
                  {{"frob frobs fro 1234\n", "[frob]<frob> <frobs> <fro> [123][12][1]234\n"},
                   {std::string("X\0Y\n", 4), std::string("[X0Y][X]\0Y\n", 11)}},
                  {},
                  true});
  list.push_back({"Yymore",
                  spec("",
                       "\"<\"[a-z]*    { yymore(); }\n"
                       "\">\"          { printf(\"TAG(%s:%d)\", yytext, yyleng); }\n"),
                  {{"<abc> > x\n", "TAG(<abc>:5) TAG(>:1) x\n"}}});
  list.push_back({"EndOfFile",
                  "%{\n#include <stdio.h>\n%}\n%x Q\n%%\n"
                  "\\\"            BEGIN(Q);\n"
                  "<Q>[^\"]*      printf(\"STR(%s)\", yytext);\n"
                  "<Q>\\\"         BEGIN(INITIAL);\n"
                  "<Q><<EOF>>    { printf(\"[unterminated]\"); yyterminate(); }\n"
                  "<<EOF>>       { printf(\"[end]\"); yyterminate(); }\n"
                  "%%\n"
                  "int main(void) { while (yylex() != 0) { } printf(\"|done\\n\"); return 0; }\n",
                  {{"a\"bc\"d", "aSTR(bc)d[end]|done\n"}, {"a\"bc", "aSTR(bc)[unterminated]|done\n"}, {"", "[end]|done\n"}}});
  list.push_back({"NulBytes",
                  spec("",
                       "a\\0b        printf(\"A0B\");\n"
                       "\\0+         printf(\"NUL(%d)\", yyleng);\n"
                       "[a-z]+      printf(\"W(%s)\", yytext);\n"),
                  {{std::string("xa\0by\0\0z\0 a\0b\n", 14), "W(xa)NUL(1)W(by)NUL(2)W(z)NUL(1) A0B\n"}}});
  list.push_back({"LongTokens",
                  spec("",
                       "a+      printf(\"A(%d)\", yyleng);\n"
                       "\\n      printf(\"|\");\n"),
                  {{std::string(10000, 'a') + "\n" + std::string(16000, 'a') + "\nb\n", "A(10000)|A(16000)|b|"},
                   {std::string(20000, 'a') + "\n" + std::string(70000, 'a'), "A(20000)|A(70000)"}}});
  list.push_back({"DefaultRuleEchoes",
                  spec("", "[0-9]+     printf(\"N\");\n"),
                  {{"a1b\n", "aNb\n"}}});
  list.push_back({"DefaultRuleSuppressed",
                  spec("", "[0-9]+     printf(\"N\");\n"),
                  {{"12a", "zededod scanner jammed\nN[exit 1]"}},
                  {"-s"}});
  list.push_back({"CaseInsensitive",
                  spec("",
                       "begin|END    printf(\"KW(%s)\", yytext);\n"
                       "[a-z]+       printf(\"ID(%s)\", yytext);\n"),
                  {{"BEGIN end Begin xY\n", "KW(BEGIN) KW(end) KW(Begin) ID(xY)\n"}},
                  {"-i"}});
  list.push_back({"EightBitCharacters",
                  spec("",
                       "\\xe9+         printf(\"E(%d)\", yyleng);\n"
                       "[\\x80-\\xff]   printf(\"H\");\n"),
                  {{"a\xe9\xe9" "b\xff\n", "aE(2)bH\n"}},
                  {"-8"}});
  list.push_back({"SevenBitScannerRefusesEightBitInput",
                  spec("", "[a-z]+     printf(\"W\");\n"),
                  {{"ab\xe9",
                    "fatal error - scanner input has a character above 127 (generate the scanner with -8)\nW[exit 1]"},
                   {"\xe9" "ab", "fatal error - scanner input has a character above 127 (generate the scanner with -8)\n[exit 1]"}},
                  {},
                  false,
                  true});
  list.push_back({"InputAndUnput",
                  spec("",
                       "\"(*\"    { int c; printf(\"[comment:\");\n"
                       "          while ((c = yyinput()) != EOF && c != ')') putchar(c);\n"
                       "          printf(\"]\"); }\n"
                       "x       { unput('y'); unput('y'); }\n"
                       "y       printf(\"Y\");\n"),
                  {{"a(*bc)d x\n", "a[comment:bc]d YY\n"}, {"(*open", "[comment:open]"}}});
  list.push_back({"OwnYywrap",
                  spec("#define YY_OWN_YYWRAP\n", "[a-z]+     printf(\"W(%s)\", yytext);\n",
                       "static int wraps = 0;\n"
                       "int yywrap(void) { printf(\"[wrap %d]\", ++wraps); return wraps > 1; }\n" +
                           std::string(kPrintingMain)),
                  {{"ab", "W(ab)[wrap 1][wrap 2]"}}});
  return list;
}

// The C compiler with the address and undefined-behaviour checks that stop a
// program at a table index out of bounds, as far as the compiler and the
// machine have them.
std::string checkedCompiler() {
  static const std::string compiler = [] {
    TempDir probe;
    yarel::test::writeFile(probe / "p.c", "int main(void) { return 0; }\n");
    for (const char* checks : {" -fsanitize=address,undefined -fno-sanitize-recover=all",
                               " -fsanitize=undefined -fno-sanitize-recover=all"}) {
      const std::string candidate = yarel::test::cCompiler() + checks;
      if (yarel::test::runCommand("cd " + yarel::test::shellQuote(probe.path().string()) + " && " + candidate +
                                  " p.c -o p >/dev/null 2>&1 && ./p")
              .exitCode == 0)
        return candidate;
    }
    return yarel::test::cCompiler();
  }();
  return compiler;
}

struct Mode {
  std::string name;
  std::vector<std::string> options;
  bool full = false;  // full or full-speed tables, or direct code: no REJECT
  int statesPerPart = 0;  // direct code split into functions of this many states
  // Compiled as C with the address and undefined-behaviour checks only: a
  // direct-coded scanner's jumps and its step tables index no table the
  // compiler sees, so they are checked where they run.
  bool checked = false;
};

// The mode's name rather than bytes in the test listings.
void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class GeneratedScannerTest : public testing::TestWithParam<Mode> {};

TEST_P(GeneratedScannerTest, EveryFeatureInCAndCxx) {
  const Mode& mode = GetParam();
  for (const Feature& feature : features()) {
    if (feature.needsReject && mode.full) continue;
    const bool eightBit = std::find(mode.options.begin(), mode.options.end(), "-8") != mode.options.end();
    if (feature.sevenBit && eightBit) continue;
    SCOPED_TRACE(feature.name);
    TempDir dir;
    std::vector<std::string> options = mode.options;
    options.insert(options.end(), feature.options.begin(), feature.options.end());
    ScannerGeneratorLimits limits;
    if (mode.statesPerPart) limits.directStatesPerPart = mode.statesPerPart;
    const Generation generated = generate(dir.path(), "scan", feature.spec, options, limits);
    ASSERT_EQ(generated.exitCode, 0) << testing::PrintToString(generated.messages);
    if (mode.statesPerPart) {  // the automaton was split: the parts' calls are what is tested
      ASSERT_NE(yarel::test::readFile(dir / "scan.c").find("yy_direct_part1("), std::string::npos);
    }
    for (Language language : {Language::kC, Language::kCxx}) {
      if (mode.checked && language == Language::kCxx) continue;
      const std::string failure = compile(dir.path(), "scan", language, mode.checked ? checkedCompiler() : "");
      ASSERT_EQ(failure, "");
      const std::string program = language == Language::kC ? "scan_c" : "scan_cxx";
      for (const Case& c : feature.cases) EXPECT_EQ(run(dir.path(), program, c.input), c.expected) << program;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GeneratedScannerTest,
    testing::Values(Mode{"Default", {}}, Mode{"Cem", {"-Cem"}}, Mode{"Cm", {"-Cm"}}, Mode{"Ce", {"-Ce"}},
                    Mode{"C", {"-C"}}, Mode{"Cfe", {"-Cfe"}, true}, Mode{"Cf", {"-Cf"}, true},
                    Mode{"CF", {"-CF"}, true}, Mode{"CFe", {"-CFe"}, true}, Mode{"f", {"-f"}, true},
                    Mode{"F", {"-F"}, true}, Mode{"EightBit", {"-8"}}, Mode{"EightBitCf", {"-Cf", "-8"}, true},
                    Mode{"EightBitCF", {"-CF", "-8"}, true}, Mode{"EightBitC", {"-C", "-8"}},
                    Mode{"Interactive", {"-I"}}, Mode{"InteractiveC", {"-C", "-I"}},
                    Mode{"InteractiveCe", {"-Ce", "-I"}}, Mode{"Cd", {"-Cd"}, true},
                    Mode{"EightBitCd", {"-Cd", "-8"}, true}, Mode{"InteractiveCd", {"-Cd", "-I"}, true},
                    Mode{"CdInParts", {"-Cd"}, true, 3}, Mode{"EightBitCdInParts", {"-Cd", "-8"}, true, 3},
                    Mode{"CdChecked", {"-Cd"}, true, 0, true}, Mode{"EightBitCdChecked", {"-Cd", "-8"}, true, 0, true},
                    Mode{"CdInPartsChecked", {"-Cd"}, true, 3, true}),
    [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });

}  // namespace

namespace {

// With -I the scanner hands over each token of a line as soon as the line is
// there; without it, the line end's token waits for a look at the next line.
TEST(InteractiveScannerTest, TokensOfATypedLineComeAtOnce) {
  if (!haveCommand("bash")) GTEST_SKIP() << "no bash for the coprocess";
  const std::string specText = spec("",
                                    "[a-z]+   { printf(\"ID\\n\"); fflush(stdout); }\n"
                                    "\\n       { printf(\"NL\\n\"); fflush(stdout); }\n");
  // Types one line and reads the two tokens' lines back, each within `wait`
  // seconds, while the input stays open.
  const auto session = [](const fs::path& program, const std::string& wait) {
    const std::string script = "coproc S { " + yarel::test::shellQuote(program.string()) +
                               "; }\n"
                               "printf 'abc\\n' >&\"${S[1]}\"\n"
                               "IFS= read -r -t " + wait + " first <&\"${S[0]}\" || first=none\n"
                               "IFS= read -r -t " + wait + " second <&\"${S[0]}\" || second=none\n"
                               "echo \"$first $second\"\n"
                               "exec {S[1]}>&-\n"
                               "wait\n";
    yarel::test::writeFile(program.parent_path() / "session.sh", script);
    return yarel::test::runCommand("bash " + yarel::test::shellQuote((program.parent_path() / "session.sh").string()))
        .output;
  };
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-I"}, {"-C", "-I"}, {"-Cd", "-I"}}) {
    TempDir dir;
    ASSERT_EQ(generate(dir.path(), "scan", specText, options).exitCode, 0);
    ASSERT_EQ(compile(dir.path(), "scan", Language::kC), "");
    EXPECT_EQ(session(dir / "scan_c", "20"), "ID NL\n") << options.back();
  }
  TempDir dir;
  ASSERT_EQ(generate(dir.path(), "scan", specText).exitCode, 0);
  ASSERT_EQ(compile(dir.path(), "scan", Language::kC), "");
  EXPECT_EQ(session(dir / "scan_c", "1"), "ID none\n");
}

TEST(ScannerRunTest, TwoRunsWriteTheSameScanner) {
  TempDir first, second;
  const std::string specText = features().front().spec;
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"-Cf"}, {"-CF"}, {"-C", "-d", "-b"}, {"-Cd", "-d"}}) {
    ASSERT_EQ(generate(first.path(), "scan", specText, options).exitCode, 0);
    ASSERT_EQ(generate(second.path(), "scan", specText, options).exitCode, 0);
    EXPECT_EQ(yarel::test::readFile(first / "scan.c"), yarel::test::readFile(second / "scan.c"));
  }
  EXPECT_EQ(yarel::test::readFile(first / "lex.bck"), yarel::test::readFile(second / "lex.bck"));
}

// A rule of one 17,000-character literal needs some 34,000 table entries whose
// values pass 32,767: every table's type must hold its values. The checks stop
// on an index gone negative as well as on one past the end.
TEST(ScannerRunTest, TablesBeyondShortValuesKeepEveryEntry) {
  const std::string literal(17000, 'x');
  const std::string specText = spec("", "\"" + literal + "\"\tprintf(\"<long>\");\n");
  const std::string compiler = checkedCompiler();
  const std::string shorter(15800, 'x');
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-C"}}) {
    SCOPED_TRACE(testing::PrintToString(options));
    TempDir dir;
    ASSERT_EQ(generate(dir.path(), "scan", specText, options).exitCode, 0);
    ASSERT_EQ(compile(dir.path(), "scan", Language::kC, compiler), "");
    EXPECT_EQ(run(dir.path(), "scan_c", literal + "\n" + shorter + "\n"), "<long>\n" + shorter + "\n");
  }
}

// A full-speed scanner enters its end-of-buffer state on a NUL and then indexes
// it with the class of the character after it, beyond the table's last slots;
// yy_transition is sized for that step.
TEST(ScannerRunTest, FullSpeedTableHoldsTheStepAfterANul) {
  const std::vector<Feature> all = features();
  const auto nulBytes = std::find_if(all.begin(), all.end(), [](const Feature& f) { return f.name == "NulBytes"; });
  ASSERT_NE(nulBytes, all.end());
  const std::string specText = nulBytes->spec;
  for (const char* mode : {"-CFe", "-CF"}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    ASSERT_EQ(generate(dir.path(), "scan", specText, {mode}).exitCode, 0);
    ASSERT_EQ(compile(dir.path(), "scan", Language::kC, checkedCompiler()), "");
    EXPECT_EQ(run(dir.path(), "scan_c", std::string("xa\0by\0\0z\0 a\0b\n", 14)),
              "W(xa)NUL(1)W(by)NUL(2)W(z)NUL(1) A0B\n");
  }
}

// In (x|x) both branches reach the rule's accepting state on one x: it is one
// state of the match, and REJECT runs the rule once for it.
TEST(ScannerRunTest, RejectRunsARuleOncePerMatch) {
  const std::string specText = spec("", "(x|x)\t{ printf(\"[xx]\"); REJECT; }\nx\tprintf(\"[x]\");\n");
  for (const char* mode : {"-Cem", "-C"}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    ASSERT_EQ(generate(dir.path(), "scan", specText, {mode}).exitCode, 0);
    ASSERT_EQ(compile(dir.path(), "scan", Language::kC), "");
    EXPECT_EQ(run(dir.path(), "scan_c", "x\n"), "[xx][x]\n");
  }
}

// The inserts whose text ends in a line end of its own are followed by an empty
// line in every mode that writes them.
TEST(ScannerTextTest, InsertsEndingInALineEndAreFollowedByAnEmptyLine) {
  struct Mode {
    std::vector<std::string> options;
    bool trailingContext;  // the specification has variable trailing context
    std::vector<std::string> lines;  // patterns of the lines, without indentation
  };
  const std::vector<Mode> modes = {
      {{"-d"},
       true,
       {"while \\( yy_current_state != [0-9]+ \\);", "static YY_CHAR \\*yy_last_accepting_cpos;",
        "if \\( yy_current_state >= [0-9]+ \\)", "register YY_CHAR \\*yy_bp = \\(YY_CHAR \\*\\) yytext;",
        "int yy_zededod_debug = 1;", "else if \\( yy_act [<=]=? [0-9]+ \\)", "#define YY_TRAILING_MASK 0x2000",
        "#define YY_TRAILING_HEAD_MASK 0x4000", "yy_is_jam = \\(yy_current_state == [0-9]+\\);"}},
      {{"-I"}, false, {"while \\( yy_base\\[yy_current_state\\] != [0-9]+ \\);"}},
      {{"-Cfe"}, false, {"yy_current_state = yy_nxt\\[yy_current_state\\]\\[[0-9]+\\];"}},
      {{"-CF"},
       false,
       {"register const struct yy_trans_info \\*yy_trans_info;", "register YY_CHAR yy_c;",
        "register int yy_c = [0-9]+;"}},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.options.front());
    TempDir dir;
    const std::string rules = std::string("^a\tECHO;\n[a-z]+\tECHO;\n") + (mode.trailingContext ? "x+/y+\tECHO;\n" : "");
    ASSERT_EQ(generate(dir.path(), "scan", spec("", rules), mode.options).exitCode, 0);
    std::vector<std::string> lines;
    std::istringstream text(yarel::test::readFile(dir / "scan.c"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    for (const std::string& pattern : mode.lines) {
      const std::regex expected("[ \t]*" + pattern);
      int found = 0;
      for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!std::regex_match(lines[i], expected)) continue;
        ++found;
        EXPECT_EQ(lines[i + 1], "") << lines[i];
      }
      EXPECT_GT(found, 0) << pattern;
    }
    if (mode.options.front() == "-d") {
      // The last branch of the trace code, which other "else" lines do not share.
      EXPECT_NE(yarel::test::readFile(dir / "scan.c").find("\t    else\n\n\t\tfprintf( stderr, \"--EOF\\n\" );"),
                std::string::npos);
    }
  }
}

// A failed run leaves no scanner behind and no file of the user changed.
TEST(ScannerRunTest, FailedRunLeavesNoOutput) {
  TempDir dir;
  yarel::test::writeFile(dir / "notes.txt", "mine\n");
  struct Failure {
    std::string spec;
    std::vector<std::string> options;
  };
  for (const Failure& failure : {Failure{"%%\nab{3,1}  ECHO;\n", {}},               // an error in a rule
                                 Failure{"%%\nx   REJECT;\n", {"-Cf"}},             // REJECT with full tables
                                 Failure{"%%\nx   REJECT;\n", {"-Cd"}},             // REJECT in direct code
                                 Failure{"%%\nx*/y+   ECHO;\n", {"-Cd"}},          // variable trailing context
                                 Failure{"%%\n\\x80   ECHO;\n", {}},                 // 8-bit pattern, 7-bit scanner
                                 Failure{"%%\nx   ECHO;\n", {"-Cf", "-I"}}}) {      // an option conflict
    const Generation generated = generate(dir.path(), "scan", failure.spec, failure.options);
    EXPECT_EQ(generated.exitCode, 1) << failure.spec;
    EXPECT_FALSE(fs::exists(dir / "scan.c")) << failure.spec;
  }
  EXPECT_EQ(yarel::test::readFile(dir / "notes.txt"), "mine\n");
}

}  // namespace
