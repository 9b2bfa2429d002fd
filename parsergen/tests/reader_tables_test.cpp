// Grammar tables and symbol numbering produced by reading small grammars.
#include <cstdint>
#include <vector>

#include "reader_fixture.h"

namespace {

using reader_test::readGrammar;
using I16 = std::vector<std::int16_t>;

TEST(ReaderTables, NumbersSymbolsRulesAndItems) {
  const auto r = readGrammar(
      "%token NUM PLUS\n"
      "%%\n"
      "e: e PLUS t | t ;\n"
      "t: NUM ;\n"
      "%%\n");
  // Stops here if reading failed, because the tables are indexed directly below.
  ASSERT_TRUE(r.completed()) << r.allMessages();
  const auto& g = r.grammar;
  // $ error $illegal. NUM PLUS | e t
  EXPECT_EQ(g.ntokens, 5);
  EXPECT_EQ(g.nvars, 2);
  EXPECT_EQ(g.nsyms, 7);
  EXPECT_EQ(g.nrules, 3);
  // Five right-side symbols plus one end mark for each of the three rules. The closing 0 of ritem
  // is not counted.
  EXPECT_EQ(g.nitems, 8);
  EXPECT_EQ(g.tags, (std::vector<std::string>{"$", "error", "$illegal.", "NUM", "PLUS", "e", "t", ""}));
  // Each right side is stored as symbol numbers followed by the negated rule number: "e: e PLUS t"
  // is 5, 4, 6, -1. A 0 closes the whole list.
  EXPECT_EQ(g.ritem, (I16{5, 4, 6, -1, 6, -2, 3, -3, 0}));
  EXPECT_EQ(g.rlhs, (I16{0, 5, 5, 6}));
  // Entry n is the index in ritem where rule n starts: 0, 4 and 6. Rules count from 1, so entry 0
  // is filler.
  EXPECT_EQ(g.rrhs, (I16{0, 0, 4, 6}));
  EXPECT_EQ(g.rline, (std::vector<int>{0, 3, 3, 4}));
  EXPECT_EQ(g.startSymbol, 5);
  EXPECT_EQ(g.errorToken, 1);
  EXPECT_EQ(g.maxUserToken, 259);
  // The table is indexed by user token number, so it needs one entry more than the highest number,
  // 259.
  ASSERT_EQ(g.translations.size(), 260u);
  // Numbers that no token owns map to symbol 2, "$illegal.". That includes 0 here, although "$" is
  // symbol 0.
  EXPECT_EQ(g.translations[0], 2);
  EXPECT_EQ(g.translations[255], 2);
  EXPECT_EQ(g.translations[256], 1);
  EXPECT_EQ(g.translations[257], 2);
  EXPECT_EQ(g.translations[258], 3);
  EXPECT_EQ(g.translations[259], 4);
  EXPECT_EQ(r.failure, 0);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.table,
            "\n/*  A VavOdido parser, made from g.y  */\n\n"
            "#define\tNUM\t258\n#define\tPLUS\t259\n\n");
}

TEST(ReaderTables, LiteralAndNumberedTokensTranslate) {
  const auto r = readGrammar(
      "%token A 300 B\n"
      "%token C '\\n'\n"
      "%%\n"
      "s: A '+' B C '\\012' 'x' ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  const auto& g = r.grammar;
  // error $illegal. A B C '\n' '+' 'x' | s
  EXPECT_EQ(g.tags[3], "A");
  EXPECT_EQ(g.tags[6], "'\\n'");
  EXPECT_EQ(g.tags[7], "'+'");
  EXPECT_EQ(g.tags[8], "'x'");
  EXPECT_EQ(g.ntokens, 9);
  EXPECT_EQ(g.maxUserToken, 300);
  EXPECT_EQ(g.translations[300], 3);
  EXPECT_EQ(g.translations[258], 4);  // B: the first automatic number after $illegal.
  // A's explicit 300 uses up no automatic number, so B and C still get 258 and 259.
  EXPECT_EQ(g.translations[259], 5);
  EXPECT_EQ(g.translations['\n'], 6);
  EXPECT_EQ(g.translations['+'], 7);
  EXPECT_EQ(g.translations['x'], 8);
  // '\n' and '\012' are one symbol.
  EXPECT_EQ(g.ritem, (I16{3, 7, 4, 5, 6, 8, -1, 0}));
  EXPECT_NE(r.table.find("#define\tA\t300\n#define\tB\t258\n#define\tC\t259\n\n"), std::string::npos) << r.table;
  // Token names and the file name contain no apostrophe, so one found anywhere in the parser text
  // would come from a literal.
  EXPECT_EQ(r.table.find("'"), std::string::npos) << "literal tokens get no #define";
}

// An action in the middle of a rule becomes an empty rule of its own with a made-up nonterminal,
// here "@1", which takes a place on the right side of the outer rule.
TEST(ReaderTables, MidRuleActionGetsTheRuleNumberBelowItsRule) {
  const auto r = readGrammar(
      "%token b c\n"
      "%%\n"
      "a: b { $$ = $1; }\n"
      "   c { $$ = $2; } ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  const auto& g = r.grammar;
  // Tokens $ error $illegal. b c; nonterminals a (5) and @1 (6).
  EXPECT_EQ(g.tags[5], "a");
  EXPECT_EQ(g.tags[6], "@1");
  EXPECT_EQ(g.nrules, 2);
  EXPECT_EQ(g.rlhs, (I16{0, 6, 5}));
  // Rule 1 is the empty "@1" and leaves just its end mark. Rule 2 reads b @1 c, which is 3, 6, 4,
  // -2.
  EXPECT_EQ(g.ritem, (I16{-1, 3, 6, 4, -2, 0}));
  EXPECT_EQ(g.rrhs, (I16{0, 0, 1}));
  // Lines stand in the order the rule numbers were handed out: a's ':' first.
  EXPECT_EQ(g.rline, (std::vector<int>{0, 3, 4}));
  // The offset is the "$" number minus the count of symbols read so far. "$1" after b alone gives
  // 1 - 1 = 0. "$2" at the end means the value of "@1", and gives 2 - 3 = -1, because "@1" counts
  // as a symbol.
  EXPECT_EQ(r.actions,
            "\n  switch (yyn) {\n"
            "\ncase 1:\n#line 3 \"g.y\"\n{ yyval = yyvsp[0]; ;\n    break;}"
            "\ncase 2:\n#line 4 \"g.y\"\n{ yyval = yyvsp[-1]; ;\n    break;}"
            "\n}\n");
}

TEST(ReaderTables, TwoMidRuleActionsNumberInOrderBelowTheirRule) {
  const auto r = readGrammar(
      "%token b c\n"
      "%%\n"
      "s: b ;\n"
      "a: {A} b {B} c {C} ;\n",
      {"-l"});
  ASSERT_TRUE(r.completed()) << r.allMessages();
  const auto& g = r.grammar;
  // s 5, a 6, @1 7, @2 8
  EXPECT_EQ(g.rlhs, (I16{0, 5, 7, 8, 6}));
  // Rules 2 and 3 are the empty "@1" and "@2", so their end marks stand next to each other. {C}
  // ends its rule and needs no nonterminal: rule 4 is @1 b @2 c, or 7, 3, 8, 4, -4.
  EXPECT_EQ(g.ritem, (I16{3, -1, -2, -3, 7, 3, 8, 4, -4, 0}));
  EXPECT_EQ(r.actions,
            "\n  switch (yyn) {\n"
            "\ncase 2:\n{A;\n    break;}"
            "\ncase 3:\n{B;\n    break;}"
            "\ncase 4:\n{C;\n    break;}"
            "\n}\n");
}

TEST(ReaderTables, RulePrecedenceComesFromTheLastTokenOrThePrecSymbol) {
  const auto r = readGrammar(
      "%token NUM\n"
      "%left '+' '-'\n"
      "%left '*'\n"
      "%right UMINUS\n"
      "%nonassoc LOW\n"
      "%%\n"
      "e: e '+' e\n"
      " | e '*' e\n"
      " | '-' e %prec UMINUS\n"
      " | e '+' NUM\n"
      " | NUM %prec LOW\n"
      " | e\n"
      " ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  const auto& g = r.grammar;
  // error $illegal. NUM '+' '-' '*' UMINUS LOW | e
  EXPECT_EQ(g.sprec, (I16{0, 0, 0, 0, 1, 1, 2, 3, 4, 0}));
  // The codes are 1 for right, 2 for left and 3 for nonassociative; 0 means none was declared.
  EXPECT_EQ(g.sassoc, (I16{0, 0, 0, 0, 2, 2, 2, 1, 3, 0}));
  // Rule 4, "e '+' NUM", gets 0 and not the level of '+', because its last token is NUM, which has
  // no precedence. Rule 6 has no token at all and gets 0 as well.
  EXPECT_EQ(g.rprec, (I16{0, 1, 2, 3, 0, 4, 0}));
  EXPECT_EQ(g.rassoc, (I16{0, 2, 2, 1, 0, 3, 0}));
  // Holds a symbol just for the rules with an explicit "%prec": UMINUS (7) for rule 3 and LOW (8)
  // for rule 5.
  EXPECT_EQ(g.rprecsym, (I16{0, 0, 0, 7, 0, 8, 0}));
  EXPECT_EQ(g.translations['-'], 5);
  EXPECT_NE(r.table.find("#define\tNUM\t258\n#define\tUMINUS\t259\n#define\tLOW\t260\n"), std::string::npos);
}

TEST(ReaderTables, DeclarationsSetClassesTypesStartAndFlags) {
  const auto r = readGrammar(
      "%union { int i; }\n"
      "%term <i> T1\n"
      "%0 T2\n"
      "%nterm <i> x y\n"
      "%type <i> z\n"
      "%start y\n"
      "%expect 3\n"
      "%pure_parser\n"
      "%%\n"
      "x: T1 ;\n"
      "y: x z T2 { $$ = $1; } ;\n"
      "z: T1 ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  const auto& g = r.grammar;
  // Nonterminals are numbered in the order they became nonterminals: x y z.
  EXPECT_EQ(g.ntokens, 5);
  EXPECT_EQ(g.tags[5], "x");
  EXPECT_EQ(g.tags[6], "y");
  EXPECT_EQ(g.tags[7], "z");
  // "%start y" decides, although x has the first rule.
  EXPECT_EQ(g.startSymbol, 6);
  EXPECT_EQ(g.expectedConflicts, 3);
  EXPECT_TRUE(g.pureParser);
  EXPECT_TRUE(g.unionSeen);
  EXPECT_FALSE(g.semanticParser);
  EXPECT_FALSE(g.locationsUsed);
  // The rules for x and z have no action, and their left side and first symbol share type i, so no
  // type clash is reported.
  EXPECT_TRUE(r.messages.empty()) << r.allMessages();
}

// Repeating a name in "%nterm" is harmless, within one declaration or across two: a is counted
// once and keeps its number.
TEST(ReaderTables, NontermListedTwiceKeepsOneNumber) {
  const auto r = readGrammar(
      "%nterm a a\n"
      "%nterm a\n"
      "%token t\n"
      "%%\n"
      "a: t ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.grammar.nvars, 1);
  EXPECT_EQ(r.grammar.ntokens, 4);
  EXPECT_EQ(r.grammar.rlhs, (I16{0, 4}));
  EXPECT_EQ(r.grammar.tags[4], "a");
}

TEST(ReaderTables, FirstRuleSetsStartSymbolAndUndefinedSymbolsBecomeNonterminals) {
  const auto r = readGrammar(
      "%start s\n"
      "%%\n"
      "a: b ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  // A symbol without rules is recorded as a failure, but reading still completes and fills the
  // tables checked below.
  EXPECT_EQ(r.failure, 1);
  EXPECT_EQ(r.messages, (std::vector<std::string>{
                            "symbol s used, not defined as token, and no rules for it",
                            "symbol b used, not defined as token, and no rules for it",
                        }));
  // a, then s and b in creation order.
  EXPECT_EQ(r.grammar.tags[3], "a");
  EXPECT_EQ(r.grammar.tags[4], "s");
  EXPECT_EQ(r.grammar.tags[5], "b");
  // The start symbol remains s even though it has no rules. Below, without "%start", the left side
  // of the first rule is taken.
  EXPECT_EQ(r.grammar.startSymbol, 4);

  const auto first = readGrammar("%%\nb: ;\na: b ;\n");
  ASSERT_TRUE(first.completed()) << first.allMessages();
  EXPECT_EQ(first.grammar.startSymbol, 3);
}

TEST(ReaderTables, DeclarationsAmongTheRules) {
  const auto r = readGrammar(
      "%%\n"
      "%token A B %nterm x\n"
      "%union { int i; }\n"
      "%type <i> s x ;\n"
      "s: x ;\n"
      "%type <i> y %start y %expect 2\n"
      "x: A | y ;\n"
      "y: B ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  const auto& g = r.grammar;
  // Tokens error $illegal. A B; nonterminals x (by %nterm), s, y.
  EXPECT_EQ(g.ntokens, 5);
  EXPECT_EQ(g.tags[5], "x");
  EXPECT_EQ(g.tags[6], "s");
  EXPECT_EQ(g.tags[7], "y");
  // "%start" still takes effect after the first rule has been read: the start symbol is y, not s.
  EXPECT_EQ(g.startSymbol, 7);
  EXPECT_EQ(g.expectedConflicts, 2);
  EXPECT_TRUE(g.unionSeen);
  EXPECT_EQ(g.rlhs, (I16{0, 6, 5, 5, 7}));
  // s, x and y have one type; the tokens have none.
  EXPECT_EQ(r.messages, (std::vector<std::string>{"g.y:7:  warning:  type clash ('i' '') on default action",
                                                  "g.y:8:  warning:  type clash ('i' '') on default action"}));
}

TEST(ReaderTables, LeavesTheGrammarFileAfterTheSecondSeparator) {
  // Reading must stop right after "%%": the program text that follows is copied
  // by a later phase, so a fatal character there must go unnoticed.
  const auto r = readGrammar("%%\na: ;\n%% \x01 /x 'ab'\n");
  EXPECT_TRUE(r.completed()) << r.allMessages();
}

}  // namespace
