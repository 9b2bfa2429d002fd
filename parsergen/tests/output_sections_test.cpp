// The parser file's sections, checked as text on small grammars whose tables
// are worked out by hand: default actions and gotos, explicit errors, shared
// rows, packing, the array layout, name escaping, the skeleton copy and what
// follows it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "generated_support.h"

namespace {

using namespace vavodido_test;
using yarel::test::TempDir;
using yarel::test::readFile;
using yarel::test::writeFile;

// The text from `from` up to and including `to` (both must be present).
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t begin = text.find(from);
  if (begin == std::string::npos) return "(missing " + from + ")";
  const std::size_t end = text.find(to, begin + from.size());
  if (end == std::string::npos) return "(missing " + to + ")";
  return text.substr(begin, end + to.size() - begin);
}

// The numbers of a "static const ... name[] = { ... };" array.
std::vector<int> arrayValues(const std::string& text, const std::string& name) {
  const std::size_t begin = text.find(" " + name + "[] = {");
  if (begin == std::string::npos) return {};
  const std::size_t open = text.find('{', begin);
  const std::size_t close = text.find('}', open);
  std::string body = text.substr(open + 1, close - open - 1);
  for (char& c : body)
    if (c == ',') c = ' ';
  std::istringstream in(body);
  std::vector<int> values;
  for (int value; in >> value;) values.push_back(value);
  return values;
}

// S: S 'x' | 'y';  six states, the start symbol already a successor of state 0.
TEST(OutputSections, TablesOfALeftRecursiveGrammar) {
  TempDir dir;
  const Generation g = generate(dir.path(), "left", "%%\nS: S 'x' | 'y';\n");
  ASSERT_EQ(g.exitCode, 0) << ::testing::PrintToString(g.messages);
  EXPECT_EQ(between(g.parser, "#include <stdio.h>", "#define YYTRANSLATE"),
            "#include <stdio.h>\n\n#ifndef __STDC__\n#define const\n#endif\n\n\n\n"
            "#define\tYYFINAL\t\t5\n#define\tYYFLAG\t\t-32768\n#define\tYYNTBASE\t5\n\n#define YYTRANSLATE");
  EXPECT_EQ(between(g.parser, "#define YYTRANSLATE", "{     0,\n"),
            "#define YYTRANSLATE(x) ((unsigned)(x) <= 257 ? yytranslate[x] : 6)\n\n"
            "static const char yytranslate[] = {     0,\n");
  const std::vector<int> translate = arrayValues(g.parser, "yytranslate");
  ASSERT_EQ(translate.size(), 258u);
  EXPECT_EQ(translate[120], 3);
  EXPECT_EQ(translate[121], 4);
  EXPECT_EQ(translate[256], 1);
  EXPECT_EQ(translate[257], 2);
  EXPECT_EQ(translate[10], 2);

  EXPECT_EQ(between(g.parser, "\n#if YYDEBUG != 0", "#define YYIMPURE 1\n\n"),
            "\n#if YYDEBUG != 0\nstatic const short yyrline[] = { 0,\n     2,     2\n};\n\n"
            "static const char * const yytname[] = {     0,\n\"error\",\"$illegal.\",\"'x'\",\"'y'\",\"S\"\n};\n#endif\n\n"
            "static const short yyr1[] = {     0,\n     5,     5\n};\n\n"
            "static const short yyr2[] = {     0,\n     2,     1\n};\n\n"
            "static const short yydefact[] = {     0,\n     2,     0,     1,     0,     0\n};\n\n"
            "static const short yydefgoto[] = {     2\n};\n\n"
            "static const short yypact[] = {    -3,\n-32768,     0,-32768,     2,-32768\n};\n\n"
            "static const short yypgoto[] = {-32768\n};\n\n\n"
            "#define\tYYLAST\t\t3\n\n\n"
            "static const short yytable[] = {     4,\n     1,     5,     3\n};\n\n"
            "static const short yycheck[] = {     0,\n     4,     0,     3\n};\n"
            "#define YYIMPURE 1\n\n");
}

// %nonassoc '<'  E: E '<' E | 'n';  the state after E '<' E keeps the explicit
// error beside its default reduction; two identical rows share one base; the
// goto column is left with the one goto that is not the default.
TEST(OutputSections, ExplicitErrorsSharedRowsAndGotoColumns) {
  TempDir dir;
  const Generation g = generate(dir.path(), "nonassoc", "%nonassoc '<'\n%%\nE: E '<' E | 'n';\n");
  ASSERT_EQ(g.exitCode, 0) << ::testing::PrintToString(g.messages);
  EXPECT_EQ(arrayValues(g.parser, "yydefact"), (std::vector<int>{0, 2, 0, 0, 1, 0, 0}));
  EXPECT_EQ(arrayValues(g.parser, "yydefgoto"), (std::vector<int>{2}));
  EXPECT_EQ(arrayValues(g.parser, "yypact"), (std::vector<int>{-3, -32768, 0, -3, -1, 4, -32768}));
  EXPECT_EQ(arrayValues(g.parser, "yypgoto"), (std::vector<int>{2}));
  EXPECT_EQ(arrayValues(g.parser, "yytable"), (std::vector<int>{5, 1, -32768, 3, 6, 4}));
  EXPECT_EQ(arrayValues(g.parser, "yycheck"), (std::vector<int>{0, 4, 3, 3, 0, 3}));
  EXPECT_NE(g.parser.find("#define\tYYLAST\t\t5\n"), std::string::npos);
  EXPECT_NE(g.parser.find("#define\tYYFINAL\t\t6\n"), std::string::npos);
}

// A state that shifts the error token reduces only on its lookaheads.
TEST(OutputSections, ErrorShiftLeavesNoDefaultReduction) {
  TempDir dir;
  const Generation g = generate(dir.path(), "errshift", "%%\nS: A 'x';\nA: /* empty */ | error;\n");
  ASSERT_EQ(g.exitCode, 0) << ::testing::PrintToString(g.messages);
  const std::vector<int> defact = arrayValues(g.parser, "yydefact");
  const std::vector<int> pact = arrayValues(g.parser, "yypact");
  const std::vector<int> table = arrayValues(g.parser, "yytable");
  const std::vector<int> check = arrayValues(g.parser, "yycheck");
  ASSERT_FALSE(defact.empty());
  EXPECT_EQ(defact[0], 0);
  // State 0: 'x' (internal 3) reduces by rule 2, the error token (1) shifts.
  ASSERT_GE(pact[0] + 3, 0);
  ASSERT_LT(static_cast<std::size_t>(pact[0] + 3), table.size());
  EXPECT_EQ(check[static_cast<std::size_t>(pact[0] + 3)], 3);
  EXPECT_EQ(table[static_cast<std::size_t>(pact[0] + 3)], -2);
  EXPECT_EQ(check[static_cast<std::size_t>(pact[0] + 1)], 1);
  EXPECT_GT(table[static_cast<std::size_t>(pact[0] + 1)], 0);
}

// yytranslate is char below 127 tokens and short from there on; a long array
// puts ten elements on a line after its first.
TEST(OutputSections, TranslationTypeFollowsTheTokenCount) {
  TempDir dir;
  for (const int named : {123, 124}) {
    std::string grammar = "%token";
    for (int i = 0; i < named; ++i) grammar += " T" + std::to_string(i);
    grammar += "\n%%\nS: T0;\n";
    const Generation g = generate(dir.path(), "many", grammar);
    ASSERT_EQ(g.exitCode, 0) << ::testing::PrintToString(g.messages);
    const bool isShort = 3 + named >= 127;
    EXPECT_NE(g.parser.find(isShort ? "\nstatic const short yytranslate[] = {     0,\n"
                                    : "\nstatic const char yytranslate[] = {     0,\n"),
              std::string::npos)
        << named;
    const std::string tname = between(g.parser, "yytname[] = {", "};");
    EXPECT_NE(tname.find("\"T6\",\"T7\",\n\"T8\","), std::string::npos) << tname.substr(0, 200);
  }
}

// Names go into yytname as C strings: quote and backslash escaped, bytes
// outside printable ASCII as octal.
TEST(OutputSections, NamesAreEscapedInYytname) {
  TempDir dir;
  const Generation g = generate(dir.path(), "names", "%%\nS: '\"' | '\\\\' | '\\t' | '\\177' | '\xE9' | 'a';\n");
  ASSERT_EQ(g.exitCode, 0) << ::testing::PrintToString(g.messages);
  EXPECT_EQ(between(g.parser, "yytname[] = {", "};"),
            "yytname[] = {     0,\n\"error\",\"$illegal.\",\"'\\\"'\",\"'\\\\\\\\'\",\"'\\\\t'\",\"'177'\",\"'\\351'\","
            "\"'a'\",\"S\"\n};");
}

// The semantic parser's extra arrays, for a grammar whose first rule is empty:
// yyrhs starts with that rule's raw end marker.
TEST(OutputSections, SemanticParserArrays) {
  TempDir dir;
  writeFile(dir / "hairy.hai", "/* hairy */\n$\n");
  const Generation g =
      generate(dir.path(), "sem", "%semantic_parser\n%%\nS: /* empty */ | S 'x';\n", {"-h", "hairy.hai"});
  ASSERT_EQ(g.exitCode, 0) << ::testing::PrintToString(g.messages);
  EXPECT_NE(g.parser.find("#include \"sem.sth\"\n#include <stdio.h>\n\n"), std::string::npos);
  EXPECT_EQ(g.parser.find("typedef\n  struct yyltype"), std::string::npos) << "declarations go to the header";
  EXPECT_EQ(between(g.parser, "\nstatic const short yyprhs[]", "\n#if YYDEBUG"),
            "\nstatic const short yyprhs[] = {     0,\n     0,     1\n};\n\n"
            "static const short yyrhs[] = {    -1,\n     4,     3,     0\n};\n\n"
            "static const short yystos[] = {     0,\n     4,     3,     0,     0\n};\n\n#if YYDEBUG");
  EXPECT_NE(g.parser.find("#define YYIMPURE 1\n\n/* hairy */\n\n#include \"sem.sth\"\nextern YYSTYPE yyval;"),
            std::string::npos);
}

// The skeleton copy: every '$' becomes the whole action text; with -l a line
// starting "#line" is emptied (its '$' not expanded) while "#li" followed by
// anything else stays; a last line without line end stays so. After it comes
// the rest of the grammar file, behind a #line unless -l. Without -l each copy
// of the actions has a line directive back to the parser file after the last
// action, which names the line after it.
TEST(OutputSections, SkeletonCopyAndTheRestOfTheGrammar) {
  TempDir dir;
  writeFile(dir / "skel.sim", "A$B\n#line 3 \"skel\" $\n#lin$\n#lie\n#\n$$\nend");
  const std::string grammar = "%%\nS: 'x' { act(); };\n%%\nint rest;\n/* tail */";
  for (const bool noLines : {false, true}) {
    std::vector<std::string> options = {"-s", "skel.sim"};
    if (noLines) options.push_back("-l");
    const Generation g = generate(dir.path(), "copy", grammar, options);
    ASSERT_EQ(g.exitCode, 0) << ::testing::PrintToString(g.messages);
    const std::string actions = noLines ? "\n  switch (yyn) {\n\ncase 1:\n{ act(); ;\n    break;}\n}\n"
                                        : "\n  switch (yyn) {\n\ncase 1:\n#line 2 \"copy.y\"\n{ act(); ;\n    break;}\n}\n";
    const std::string copied = noLines ? "A" + actions + "B\n\n#lin" + actions + "\n#lie\n#\n" + actions + actions +
                                             "\nend\nint rest;\n/* tail */"
                                       : "A" + actions + "B\n#line 3 \"skel\" " + actions + "\n#lin" + actions +
                                             "\n#lie\n#\n" + actions + actions + "\nend#line 3 \"copy.y\"\n\nint rest;\n/* tail */";
    const std::size_t start = g.parser.find("#define YYIMPURE 1\n\n");
    ASSERT_NE(start, std::string::npos);
    // Each directive back is checked against the lines of the text as written,
    // then left out of the comparison.
    std::string parser;
    int directivesBack = 0;
    int line = 1;
    std::istringstream lines(g.parser);
    for (std::string text; std::getline(lines, text); ++line) {
      if (text.starts_with("#line ") && text.ends_with(" \"copy.c\"")) {
        EXPECT_EQ(text, "#line " + std::to_string(line + 1) + " \"copy.c\"");
        ++directivesBack;
        continue;
      }
      parser += text;
      if (!lines.eof()) parser += '\n';
    }
    EXPECT_EQ(directivesBack, noLines ? 0 : 5);
    EXPECT_EQ(parser.substr(start + 20), copied) << (noLines ? "-l" : "with lines");
  }
}

// The parser is pure exactly when the grammar declared %pure_parser.
TEST(OutputSections, PurityDefine) {
  TempDir dir;
  Generation g = generate(dir.path(), "pure", "%pure_parser\n%%\nS: 'x';\n");
  ASSERT_EQ(g.exitCode, 0);
  EXPECT_NE(g.parser.find("\n#define YYPURE 1\n\n"), std::string::npos);
  EXPECT_EQ(g.parser.find("YYIMPURE 1"), std::string::npos);
  g = generate(dir.path(), "impure", "%%\nS: 'x';\n");
  ASSERT_EQ(g.exitCode, 0);
  EXPECT_NE(g.parser.find("\n#define YYIMPURE 1\n\n"), std::string::npos);
  EXPECT_EQ(g.parser.find("YYPURE 1"), std::string::npos);
}

// The trace switch comes right after the declarations.
TEST(OutputSections, DebugDefineWithDashT) {
  TempDir dir;
  const Generation g = generate(dir.path(), "debug", "%%\nS: 'x';\n", {"-t"});
  ASSERT_EQ(g.exitCode, 0);
  EXPECT_NE(g.parser.find("#endif\n#ifndef YYDEBUG\n#define YYDEBUG 1\n#endif\n\n#include <stdio.h>\n\n"),
            std::string::npos);
}

// Rows that cannot overlap pass the classic 32767 entries of the table: the
// table grows, the bases that need it go out as ints, the rest stays short.
TEST(OutputSections, TableBeyondTheClassicSize) {
  TempDir dir;
  // 250 states, each reducing one empty rule on 150 tokens and another rule of
  // its own on 150 more: 250 distinct rows of 150 consecutive entries.
  std::string grammar = "%token";
  for (int i = 0; i < 300; ++i) grammar += " K" + std::to_string(i);
  grammar += "\n%%\nS:";
  for (int i = 0; i < 250; ++i) {
    const std::string n = std::to_string(i);
    grammar += (i ? " | K" : " K") + n + " X" + n + " | K" + n + " Y" + n;
  }
  grammar += ";\nLA:";
  for (int i = 0; i < 150; ++i) grammar += (i ? " | K" : " K") + std::to_string(i);
  grammar += ";\nLB:";
  for (int i = 150; i < 300; ++i) grammar += (i > 150 ? " | K" : " K") + std::to_string(i);
  grammar += ";\n";
  for (int i = 0; i < 250; ++i) {
    const std::string n = std::to_string(i);
    grammar += "X" + n + ": E" + n + " LA;\nY" + n + ": F" + n + " LB;\nE" + n + ": ;\nF" + n + ": ;\n";
  }
  const Generation g = generate(dir.path(), "big", grammar);
  ASSERT_EQ(g.exitCode, 0) << testing::PrintToString(g.messages);
  EXPECT_NE(g.parser.find("static const int yypact[]"), std::string::npos);
  EXPECT_NE(g.parser.find("static const short yypgoto[]"), std::string::npos);
  EXPECT_NE(g.parser.find("static const short yytable[]"), std::string::npos);
  EXPECT_NE(g.parser.find("static const short yycheck[]"), std::string::npos);
}

// Two runs on one grammar write the same bytes.
TEST(OutputSections, RunsAreReproducible) {
  TempDir dir;
  const std::string grammar =
      "%token NUM\n%left '+' '-'\n%left '*'\n%%\ne: e '+' e { $$ = $1 + $3; } | e '-' e | e '*' e | '(' e ')' | NUM "
      "| error;\n%%\nint x;\n";
  std::string first[3], second[3];
  for (std::string* files : {first, second}) {
    const Generation g = generate(dir.path(), "same", grammar, {"-v", "-d"});
    ASSERT_EQ(g.exitCode, 0);
    files[0] = g.parser;
    files[1] = readFile(dir / "same.out");
    files[2] = readFile(dir / "same.h");
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i], second[i]) << i;
  EXPECT_FALSE(first[1].empty());
}

}  // namespace
