// Actions and guards: the case frame, the translation of $ and @ references, the
// semantic-parser framing and the warnings about types and default actions.
#include <string>
#include <vector>

#include "reader_fixture.h"

namespace {

using reader_test::readGrammar;

// The text of the only action case of a one-action grammar, between "{" and
// ";\n    break;}".
std::string actionBody(const reader_test::ReadResult& r) {
  // The first newline directly before a brace opens the case body. A #line directive between the
  // case label and the brace does no harm, since it ends in a newline of its own.
  const std::size_t open = r.actions.find("\n{");
  const std::size_t close = r.actions.find(";\n    break;}");
  // A missing frame yields a text holding all the actions, so the failed comparison shows what was
  // written. Going on would not do: npos + 2 wraps around to 1 and the cut would be nonsense.
  if (open == std::string::npos || close == std::string::npos) return "<no case in: " + r.actions + ">";
  // The semicolon that the reader appends to each action belongs to the searched frame and is cut
  // off. Expected texts therefore hold only the semicolons the grammar itself wrote.
  return r.actions.substr(open + 2, close - open - 2);
}

struct ReferenceCase {
  const char* declarations;
  const char* action;  // in the rule  e: e '+' e { ... }  (three positions)
  const char* translated;
};

TEST(ReaderActions, ValueAndLocationReferencesTranslate) {
  // At the end of a rule of three positions, $n becomes yyvsp[n - 3]: $1 gives -2, $3 gives 0, $0
  // gives -3 and $-1 gives -4. A bare $- reads as $0, and @n follows the same sum, so @-2 gives
  // yylsp[-5]. With a %type the member is appended; a tag in the reference replaces it, even an
  // empty one, which leaves a bare dot. $0 and $-1 lie before the rule and get no member.
  const ReferenceCase cases[] = {
      {"", " $$ = $1 + $3; ", " yyval = yyvsp[-2] + yyvsp[0]; "},
      {"", "$0 $-1 $- @1 @-2", "yyvsp[-3] yyvsp[-4] yyvsp[-3] yylsp[-2] yylsp[-5]"},
      {"", "$<p>$ = $<q>2;", "yyval.p = yyvsp[-1].q;"},
      {"%union { int i; }\n%type <i> e\n", "$$ = $1 + $3;", "yyval.i = yyvsp[-2].i + yyvsp[0].i;"},
      {"%union { int i; }\n%type <i> e\n", "$<d>$ = $<>1;", "yyval.d = yyvsp[-2].;"},
      {"%union { int i; }\n%type <i> e\n", "$0 $-1", "yyvsp[-3] yyvsp[-4]"},
      // Strings, characters and comments pass unchanged.
      {"", "s = \"$1 }\"; c = '}'; /* $2 { */ x = '\\'';", "s = \"$1 }\"; c = '}'; /* $2 { */ x = '\\'';"},
      // A line comment is copied as it stands: quotes, braces and references in it
      // are none.
      {"", "x = 1; // it's $1 { \"\n y = $3;", "x = 1; // it's $1 { \"\n y = yyvsp[0];"},
      {"", "x = 1; // $2 }\n", "x = 1; // $2 }\n"},
      // Inner braces are kept; '/' alone is copied.
      {"", "if (a) { b = $1 / 2; } else { }", "if (a) { b = yyvsp[-2] / 2; } else { }"},
      {"", "$$=$1$3", "yyval=yyvsp[-2]yyvsp[0]"},
  };
  for (const ReferenceCase& c : cases) {
    // The alternative 'n' has no action and so writes no case, which leaves the single frame that
    // actionBody looks for. The action's text stands directly against the closing brace, so a case
    // that ends in a line comment needs its own newline, or the comment would run over that brace.
    const std::string grammar = std::string(c.declarations) + "%%\ne: e '+' e {" + c.action + "} | 'n' ;\n";
    const auto r = readGrammar(grammar, {"-l"});
    ASSERT_TRUE(r.completed()) << grammar << r.allMessages();
    EXPECT_EQ(actionBody(r), c.translated) << grammar;
  }
}

TEST(ReaderActions, CaseFrameCarriesRuleNumberAndLine) {
  const auto r = readGrammar(
      "%%\n"
      "e: 'n'\n"
      " | e '+' e\n"
      "   { $$ = $1 + $3; }\n"
      " ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.actions,
            "\n  switch (yyn) {\n"
            "\ncase 2:\n#line 4 \"g.y\"\n{ yyval = yyvsp[-2] + yyvsp[0]; ;\n    break;}"
            "\n}\n");
}

TEST(ReaderActions, LineCountingGoesThroughActionsStringsAndComments) {
  const auto r = readGrammar(
      "%%\n"
      "e: 'n' { a = \"x\\\n"
      "y\"; /* one\n"
      "two */\n"
      "} ;\n"
      "f: e { b; } ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_NE(r.actions.find("\ncase 2:\n#line 6 \"g.y\"\n{ b; ;"), std::string::npos) << r.actions;
}

TEST(ReaderActions, EqualsSignBeforeBraceIntroducesAnAction) {
  // The equals sign is dropped from the output, and a line break may stand between it and the
  // brace.
  const auto r = readGrammar("%%\ne: 'n' =\n  { $$ = $1; } ;\n", {"-l"});
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(actionBody(r), " yyval = yyvsp[0]; ");
}

TEST(ReaderActions, LocationReferenceSetsTheFlagAndTheLocationTexts) {
  const auto r = readGrammar("%%\ne: 'n' { @x; } ;\n", {"-d"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.messages.back(), reader_test::errorAt(2, "invalid @-construct"));

  // @$, the location of the result, makes a present-day parser.
  const auto result = readGrammar("%%\ne: 'n' { x = @$; } ;\n", {"-l"});
  ASSERT_TRUE(result.completed()) << result.allMessages();
  EXPECT_EQ(actionBody(result), " x = yyloc; ");
  EXPECT_TRUE(result.runtime.presentDay);
  EXPECT_TRUE(result.runtime.locations);

  // A single @1 is enough to set the flag. It shows in two places: YYLSP_NEEDED in the table text
  // and the location type in the header.
  const auto used = readGrammar("%%\ne: 'n' { x = @1; } ;\n", {"-d"});
  ASSERT_TRUE(used.completed()) << used.allMessages();
  EXPECT_TRUE(used.grammar.locationsUsed);
  EXPECT_EQ(used.table,
            "\n/*  A VavOdido parser, made from g.y  */\n\n"
            "#define YYLSP_NEEDED\n\n"
            "\n");
  const std::string locationType =
      "\n#ifndef YYLTYPE\ntypedef\n  struct yyltype\n   {\n      int timestamp;\n      int first_line;\n"
      "      int first_column;\n      int last_line;\n      int last_column;\n      char *text;\n   }\n"
      "  yyltype;\n\n#define YYLTYPE yyltype\n#endif\n\n";
  // The same two blocks come in opposite orders: the location type precedes the default YYSTYPE in
  // the declarations and follows it in the header.
  EXPECT_EQ(used.decls, locationType + "#ifndef YYSTYPE\n#define YYSTYPE int\n#endif\n");
  EXPECT_EQ(used.header, "#ifndef YYSTYPE\n#define YYSTYPE int\n#endif\n" + locationType +
                             "\n\nextern YYSTYPE yylval;\n");

  const auto unused = readGrammar("%%\ne: 'n' { x = $1; } ;\n", {"-d"});
  ASSERT_TRUE(unused.completed()) << unused.allMessages();
  EXPECT_FALSE(unused.grammar.locationsUsed);
  EXPECT_EQ(unused.table.find("YYLSP_NEEDED"), std::string::npos);
  EXPECT_EQ(unused.header.find("YYLTYPE"), std::string::npos);
  EXPECT_NE(unused.decls.find("YYLTYPE"), std::string::npos) << "the declarations always get the location type";
}

TEST(ReaderActions, MissingTypesWarnWithUnion) {
  // Each reference without a type warns on its own, in the order of the text. The second action
  // gives only one warning because $<i>1 names its type, hence four in all. Warnings leave the
  // failure status at 0.
  const auto r = readGrammar(
      "%union { int i; }\n"
      "%%\n"
      "e: e '+' e { $$ = $1 + $3; } | 'n' { $$ = $<i>1; } ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.failure, 0);
  EXPECT_EQ(r.messages, (std::vector<std::string>{
                            "g.y:3:  warning:  $$ of 'e' has no declared type.",
                            "g.y:3:  warning:  $1 of 'e' has no declared type.",
                            "g.y:3:  warning:  $3 of 'e' has no declared type.",
                            "g.y:3:  warning:  $$ of 'e' has no declared type.",
                        }));
}

TEST(ReaderActions, DefaultActionWarnings) {
  struct Case {
    const char* grammar;
    const char* warning;  // empty: none
  };
  const Case cases[] = {
      {"%union {int i;}\n%type <i> a\n%token b\n%%\na: b ;\n",
       "g.y:5:  warning:  type clash ('i' '') on default action"},
      {"%union {int i;}\n%type <i> b\n%token <i> c\n%%\na: c ;\nb: c ;\n",
       "g.y:5:  warning:  type clash ('' 'i') on default action"},
      {"%union {int i; char c;}\n%type <i> a\n%token <c> b\n%%\na: b ;\n",
       "g.y:5:  warning:  type clash ('i' 'c') on default action"},
      {"%union {int i;}\n%type <i> a\n%%\na: ;\n", "g.y:4:  warning: empty rule for typed nonterminal, and no action"},
      // Same types, an action, or a mid-rule action: no warning.
      {"%union {int i;}\n%type <i> a\n%token <i> b\n%%\na: b ;\n", ""},
      {"%union {int i;}\n%type <i> a\n%token b\n%%\na: b { $$ = 1; } ;\n", ""},
      {"%union {int i;}\n%type <i> a\n%token b\n%%\na: { x(); } b ;\n", ""},
      {"%token b\n%%\na: b ;\n", ""},
  };
  for (const Case& c : cases) {
    const auto r = readGrammar(c.grammar);
    ASSERT_TRUE(r.completed()) << c.grammar << r.allMessages();
    EXPECT_EQ(r.failure, 0);
    // A case with a warning must give exactly that one message, so an extra warning fails too.
    if (*c.warning)
      EXPECT_EQ(r.messages, std::vector<std::string>{c.warning}) << c.grammar;
    else
      EXPECT_TRUE(r.messages.empty()) << c.grammar << r.allMessages();
  }
}

// The first of two actions in a row runs as a mid-rule action; a <type>
// before an action gives its value a type, for its $$ and for later $n.
TEST(ReaderActions, TwoActionsInARowAndTypedMidRuleActions) {
  // Mid-rule actions take up positions: b is 1, {A} 2, {B} 3 and the <s> action 4. In the last
  // action $1 is therefore yyvsp[-3].i and $4 is yyvsp[0].s, with the subscript copied as it
  // stands.
  const auto r = readGrammar("%union { int i; char *s; }\n%token <i> b\n%type <i> a\n%%\n"
                             "a: b {A} {B} <s>{ $$ = 0; } { $$ = $1 + $4[0]; } ;\n",
                             {"-l"});
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.failure, 0);
  EXPECT_TRUE(r.messages.empty()) << r.allMessages();
  EXPECT_EQ(r.actions,
            "\n  switch (yyn) {\n\ncase 1:\n{A;\n    break;}\ncase 2:\n{B;\n    break;}\ncase 3:\n"
            "{ yyval.s = 0; ;\n    break;}\ncase 4:\n{ yyval.i = yyvsp[-3].i + yyvsp[0].s[0]; ;\n    break;}\n}\n");
  // Three rules for the mid-rule actions, numbered ahead of the rule for a that contains them,
  // which is case 4 above.
  EXPECT_EQ(r.grammar.nrules, 4);
}

TEST(ReaderActions, SemanticParserFramesActionsAndGuards) {
  const auto r = readGrammar(
      "%semantic_parser\n"
      "%token b c\n"
      "%%\n"
      "a: b c %guard $1 > $2; { $$ = $1 + $2; } ;\n"
      "a: b %guard { if ($1) yyerror = 1; } ={ $$ = @1; } ;\n"
      "a: c %guard $0;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_TRUE(r.grammar.semanticParser);
  EXPECT_TRUE(r.grammar.locationsUsed);
  // In a semantic parser references count up from the start of the rule, so $1 is yyvsp[1]
  // whatever the rule's length. The third rule has a guard but no action and is missing here,
  // though it has a case among the guards.
  EXPECT_EQ(r.actions,
            "\n#include \"g.sth\"\nextern YYSTYPE yyval;\nextern int yychar;yyaction(n, yyvsp, yylsp)\n"
            "register int n;\nregister YYSTYPE *yyvsp;\nregister YYLTYPE *yylsp;\n{\n  switch (n)\n{"
            "\ncase 1:\n#line 4 \"g.y\"\n{ yyval = yyvsp[1] + yyvsp[2]; ;\n    break;}"
            "\ncase 2:\n#line 5 \"g.y\"\n{ yyval = yylsp[1]; ;\n    break;}"
            "\n    }\n}\n");
  EXPECT_EQ(r.guards,
            "\n#include \"g.sth\"\nextern int yyerror;\nextern int yycost;\nextern char * yymsg;\n"
            "extern YYSTYPE yyval;\n\nyyguard(n, yyvsp, yylsp)\nregister int n;\nregister YYSTYPE *yyvsp;\n"
            "register YYLTYPE *yylsp;\n{\n  yyerror = 0;\n  yycost = 0;\n  yymsg = 0;\nswitch (n)\n    {"
            "\ncase 1:\n#line 4 \"g.y\"\n{ yyvsp[1] > yyvsp[2];\n    break;}"
            "\ncase 2:\n#line 5 \"g.y\"\n{ { if (yyvsp[1]) yyerror = 1; };\n    break;}"
            "\ncase 3:\n#line 6 \"g.y\"\n{ yyvsp[0];\n    break;}"
            "\n#line 31 \"g.guc\"\n    }\n}\n");
  // Token definitions carry symbol numbers too, and the header names the nonterminals.
  EXPECT_NE(r.table.find("#define\tb\t258\n#define\tTb\t3\n#define\tc\t259\n#define\tTc\t4\n\n"), std::string::npos)
      << r.table;
}

TEST(ReaderActions, SemanticParserHeaderListsNamedNonterminals) {
  // Giving %semantic_parser twice is accepted. The mid-rule action {x} brings in a nonterminal of
  // its own, which must stay out of the header: only a is listed, with number 4 after token b's 3.
  const auto r = readGrammar(
      "%semantic_parser\n%semantic_parser\n%token b\n%%\na: {x} b ;\n", {"-d"});
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.header,
            "#ifndef YYSTYPE\n#define YYSTYPE int\n#endif\n"
            "#define\tb\t258\n#define\tTb\t3\n\n"
            "\nextern YYSTYPE yylval;\n"
            "#define\tNTa\t4\n");
}

}  // namespace
