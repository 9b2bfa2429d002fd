// Grammar reduction: useless nonterminals and rules are found, reported and
// taken out of the numbering; a start symbol that derives nothing ends the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_builder.h"

namespace {

using analysis_test::analyse;
using analysis_test::AnalysisOptions;
using analysis_test::grammarOf;
using analysis_test::GrammarBuilder;
using analysis_test::Until;
using Lines = std::vector<std::string>;


AnalysisOptions reductionOnly(bool verbose = false, bool fixedNames = false) {
  AnalysisOptions o;
  o.until = Until::kReduction;
  o.verbose = verbose;
  o.fixedNames = fixedNames;
  return o;
}

TEST(AnalysisReduce, GrammarWithoutUselessPartsIsLeftAlone) {
  const auto before = grammarOf("s : s 'a' | 'b' t ; t : | 'c' ;");
  auto a = analyse(before, reductionOnly(true));
  EXPECT_EQ(a->exitCode, -1);
  EXPECT_TRUE(a->lines().empty());
  EXPECT_EQ(a->reportText, "");
  const auto& g = a->grammar();
  EXPECT_EQ(g.ritem, before.ritem);
  EXPECT_EQ(g.rlhs, before.rlhs);
  EXPECT_EQ(g.tags, before.tags);
  EXPECT_EQ(g.nsyms, before.nsyms);
  EXPECT_EQ(a->run->reduction.uselessNonterminals, 0);
  EXPECT_EQ(a->run->reduction.uselessRules, 0);
}

TEST(AnalysisReduce, UnreachableNonterminalIsReportedAndRemoved) {
  // s: 'a'; x: 'b';  — x and its rule are useless, 'b' is never used.
  const auto before = grammarOf("s : 'a' ; x : 'b' ;");
  auto a = analyse(before, reductionOnly(true));
  EXPECT_EQ(a->exitCode, -1);
  EXPECT_EQ(a->lines(), Lines{"g.y contains 1 useless nonterminal and 1 useless rule."});
  EXPECT_EQ(a->reportText,
            "Useless nonterminals:\n\n   x\n"
            "\n\nTerminals which are not used:\n\n   'b'\n"
            "\n\nUseless rules:\n\n#2     x :\t 'b';\n"
            "\n\n");
  const auto& g = a->grammar();
  EXPECT_EQ(g.nsyms, before.nsyms - 1);
  EXPECT_EQ(g.nvars, 1);
  EXPECT_EQ(g.rlhs[1], g.ntokens);  // s keeps the first nonterminal number
  EXPECT_EQ(g.rlhs[2], -1);
  EXPECT_EQ(g.ritem, before.ritem);  // tokens never change
  EXPECT_EQ(g.tags[g.ntokens], "s");
}

TEST(AnalysisReduce, NoticeWording) {
  struct Case {
    const char* rules;
    bool fixedNames;
    Lines expected;
  };
  const Case cases[] = {
      // One unreachable nonterminal with two rules (the display name is calc.y below).
      {"s : 'a' ; x : 'b' | 'c' ;", false, {"calc.y contains 1 useless nonterminal and 2 useless rules."}},
      {"s : 'a' ; x : 'b' | 'c' ;", true, {"2 rules never reduced", "calc.y contains 1 useless nonterminal and 2 useless rules."}},
      // u stays useful through its first rule; its second needs the unproductive w.
      {"s : 'a' | u ; u : 'b' | w ; w : w 'c' ;", false,
       {"calc.y contains 1 useless nonterminal and 2 useless rules."}},
      {"s : 'a' ; x : 'b' ; y : 'c' ;", false, {"calc.y contains 2 useless nonterminals and 2 useless rules."}},
  };
  for (const Case& c : cases) {
    AnalysisOptions o = reductionOnly(false, c.fixedNames);
    o.displayName = "calc.y";
    auto a = analyse(grammarOf(c.rules), o);
    EXPECT_EQ(a->lines(), c.expected) << c.rules;
  }
}

TEST(AnalysisReduce, StartSymbolThatDerivesNothingEndsTheRun) {
  auto a = analyse(grammarOf("s : s 'a' ;"), reductionOnly());
  EXPECT_EQ(a->exitCode, 1);
  EXPECT_EQ(a->lines(), (Lines{"g.y contains 1 useless nonterminal and 1 useless rule.",
                               "\"g.y\", line 0: Start symbol s does not derive any sentence."}));
}

TEST(AnalysisReduce, PrecedenceOnlyTokensAndBuiltinTokensAreNotUnused) {
  // 'p' appears only as the %prec of the last rule; 'z' nowhere but in a useless rule.
  GrammarBuilder b;
  b.tokens({"'z'"}).left({"'p'"});
  b.rules("s : 'a' x ; x : 'b' %prec 'p' ; y : 'z' ;");
  auto a = analyse(b.build(), reductionOnly(true));
  EXPECT_EQ(a->reportText,
            "Useless nonterminals:\n\n   y\n"
            "\n\nTerminals which are not used:\n\n   'z'\n"
            "\n\nUseless rules:\n\n#3     y :\t 'z';\n"
            "\n\n");
  EXPECT_TRUE(a->run->reduction.precedenceOnlyTokens.test(4));  // 'p'
}

TEST(AnalysisReduce, RenumberingMovesNamesAndMarksRemovedSymbols) {
  // Nonterminals: s(5) x(6) y(7) t(8) with tokens $ error $illegal. 'a' 'b'.
  // x and y are useless (x: y; y: 'b'; both unreachable); t stays and moves to 6.
  GrammarBuilder b;
  b.rules("s : 'a' t ; x : y ; y : 'b' ; t : 'a' ;");
  const auto before = b.build();
  ASSERT_EQ(before.ntokens, 5);
  auto a = analyse(before, reductionOnly());
  const auto& g = a->grammar();
  EXPECT_EQ(g.nsyms, 7);
  EXPECT_EQ(g.nvars, 2);
  EXPECT_EQ(g.startSymbol, 5);
  EXPECT_EQ(g.tags[5], "s");
  EXPECT_EQ(g.tags[6], "t");
  EXPECT_EQ(g.tags.size(), 8u);  // the entry past the symbols stays
  EXPECT_EQ(g.rlhs, (std::vector<std::int16_t>{0, 5, -1, -1, 6}));
  // s: 'a' t  |  x: y (y removed -> -1)  |  y: 'b'  |  t: 'a'
  EXPECT_EQ(g.ritem, (std::vector<std::int16_t>{3, 6, -1, -1, -2, 4, -3, 3, -4, 0}));
}

}  // namespace
