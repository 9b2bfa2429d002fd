// Conflict resolution and the conflict report: precedence and associativity,
// %nonassoc errors, the counts, the per-state report lines and both summary forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_builder.h"

namespace {

using analysis_test::analyse;
using analysis_test::listOf;
using analysis_test::Analysis;
using analysis_test::AnalysisOptions;
using analysis_test::GrammarBuilder;
using Lines = std::vector<std::string>;

AnalysisOptions verbose() {
  AnalysisOptions o;
  o.verbose = true;
  return o;
}

std::unique_ptr<Analysis> analyseRules(const std::string& rules, const AnalysisOptions& o = {}, int expect = 0) {
  GrammarBuilder b;
  b.rules(rules).expect(expect);
  return analyse(b.build(), o);
}

// The state whose kernel holds exactly the items of rule `rule` at the end.
int stateReducing(Analysis& r, int rule) {
  const auto& a = r.automaton();
  for (int s = 0; s < a.nstates(); ++s)
    if (listOf(a.reductions[s]) == std::vector<std::int16_t>{static_cast<std::int16_t>(rule)} &&
        !a.shifts[s].empty())
      return s;
  ADD_FAILURE() << "no state reduces rule " << rule << " and shifts";
  return -1;
}

TEST(AnalysisConflicts, TextbookGrammars) {
  struct Case {
    const char* name;
    const char* rules;
    int shiftReduce;
    int reduceReduce;
    Lines messages;
  };
  const Case cases[] = {
      {"expression", "E : E '+' T | T ; T : T '*' F | F ; F : '(' E ')' | id ;", 0, 0, {}},
      {"dangling else", "S : 'if' E 'then' S | 'if' E 'then' S 'else' S | 'x' ; E : 'e' ;", 1, 0,
       {"g.y contains 1 shift/reduce conflict."}},
      {"same token, two rules", "S : A 'x' | B 'x' ; A : 'a' ; B : 'a' ;", 0, 1,
       {"g.y contains 1 reduce/reduce conflict."}},
      {"same token, three rules", "S : A 'x' | B 'x' | C 'x' ; A : 'a' ; B : 'a' ; C : 'a' ;", 0, 1,
       {"g.y contains 1 reduce/reduce conflict."}},
      {"only reduce/reduce", "S : A 'x' | B 'x' | A 'y' | B 'y' ; A : 'a' ; B : 'a' ;", 0, 2,
       {"g.y contains 2 reduce/reduce conflicts."}},
      {"both kinds", "S : A 'x' | B 'x' | A 'y' | 'a' 'x' | 'a' 'y' 'z' ; A : 'a' ; B : 'a' ;", 2, 1,
       {"g.y contains 2 shift/reduce conflicts and 1 reduce/reduce conflict."}},
  };
  for (const Case& c : cases) {
    auto r = analyseRules(c.rules);
    ASSERT_EQ(r->exitCode, -1) << c.name;
    EXPECT_EQ(r->conflicts().srTotal, c.shiftReduce) << c.name;
    EXPECT_EQ(r->conflicts().rrTotal, c.reduceReduce) << c.name;
    EXPECT_EQ(r->conflicts().any, c.shiftReduce + c.reduceReduce > 0) << c.name;
    EXPECT_EQ(r->lines(), c.messages) << c.name;
  }
}

TEST(AnalysisConflicts, FixedNamesSummary) {
  AnalysisOptions o;
  o.fixedNames = true;
  EXPECT_EQ(analyseRules("S : 'if' S | 'if' S 'else' S | 'x' ;", o)->lines(),
            Lines{"conflicts:  1 shift/reduce"});
  EXPECT_EQ(analyseRules("S : A 'x' | B 'x' ; A : 'a' ; B : 'a' ;", o)->lines(), Lines{"conflicts:  1 reduce/reduce"});
  EXPECT_EQ(
      analyseRules("S : A 'x' | B 'x' | A 'y' | 'a' 'x' | 'a' 'y' 'z' ; A : 'a' ; B : 'a' ;", o)->lines(),
      Lines{"conflicts:  2 shift/reduce, 1 reduce/reduce"});
}

TEST(AnalysisConflicts, ExpectSilencesExactlyTheAnnouncedShiftReduceCount) {
  // Two independent dangling-else constructs: two shift/reduce conflicts.
  const char* rules =
      "S : 'if' S | 'if' S 'else' S | 'x' | 'do' T ; T : 'when' T | 'when' T 'otherwise' T | 'y' ;";
  EXPECT_EQ(analyseRules(rules, {}, 2)->lines(), Lines{});
  EXPECT_EQ(analyseRules(rules, {}, 1)->lines(), Lines{"g.y contains 2 shift/reduce conflicts."});
  EXPECT_EQ(analyseRules(rules, {}, 3)->lines(), Lines{"g.y contains 2 shift/reduce conflicts."});
  // A reduce/reduce conflict is always reported, %expect or not.
  EXPECT_EQ(analyseRules("S : A 'x' | B 'x' | 'if' S | 'if' S 'else' S ; A : 'a' ; B : 'a' ;", {}, 1)->lines(),
            Lines{"g.y contains 1 shift/reduce conflict and 1 reduce/reduce conflict."});
}

TEST(AnalysisConflicts, ReportLineOfOneState) {
  // State 0 reduces P, Q and R (all empty): P on 'x', Q on 'x' and 'y', R on 'y',
  // and it shifts 'y'.
  auto r = analyseRules("S : P 'x' | Q 'x' | Q 'y' | R 'y' | 'y' 'z' ; P : ; Q : ; R : ;", verbose());
  EXPECT_EQ(r->reportText, "State 0 contains 1 shift/reduce conflict and 2 reduce/reduce conflicts.\n");
  EXPECT_EQ(r->lines(), Lines{"g.y contains 1 shift/reduce conflict and 2 reduce/reduce conflicts."});
  EXPECT_EQ(r->conflicts().conflicted[0], 1);
}

struct Operators {
  std::string rules = "E : E '+' E | E '*' E | E '<' E | E '^' E | 'n' ;";
  GrammarBuilder builder() const {
    GrammarBuilder b;
    b.nonassoc({"'<'"}).left({"'+'"}).left({"'*'"}).right({"'^'"});
    b.rules(rules);
    return b;
  }
};

TEST(AnalysisConflicts, PrecedenceAndAssociativitySettleEveryConflict) {
  auto r = analyse(Operators().builder().build(), verbose());
  ASSERT_EQ(r->exitCode, -1);
  EXPECT_FALSE(r->conflicts().any);
  EXPECT_EQ(r->lines(), Lines{});
  const auto& g = r->grammar();
  const auto& a = r->automaton();
  const int lt = 3, plus = 4, times = 5, power = 6;
  ASSERT_EQ(g.tags[plus], "'+'");

  // After E '+' E: '*' and '^' shift (higher), '+' reduces (left), '<' reduces (lower).
  const int s = stateReducing(*r, 1);
  auto shifted = [&](int state, int token) {
    for (auto t : a.shifts[state])
      if (t != 0 && a.states[t].accessingSymbol == token) return true;
    return false;
  };
  EXPECT_TRUE(shifted(s, times));
  EXPECT_TRUE(shifted(s, power));
  EXPECT_FALSE(shifted(s, plus));
  EXPECT_FALSE(shifted(s, lt));
  const std::string resolved = "Conflict in state " + std::to_string(s) + " between rule 1 and token ";
  EXPECT_NE(r->reportText.find(resolved + "'<' resolved as reduce.\n"), std::string::npos);
  EXPECT_NE(r->reportText.find(resolved + "'+' resolved as reduce.\n"), std::string::npos);
  EXPECT_NE(r->reportText.find(resolved + "'*' resolved as shift.\n"), std::string::npos);
  EXPECT_NE(r->reportText.find(resolved + "'^' resolved as shift.\n"), std::string::npos);
  EXPECT_TRUE(r->conflicts().errs[s].empty());

  // After E '^' E: right associativity keeps the shift on '^'.
  const int p = stateReducing(*r, 4);
  EXPECT_TRUE(shifted(p, power));
  EXPECT_NE(r->reportText.find("Conflict in state " + std::to_string(p) + " between rule 4 and token '^' resolved as shift.\n"),
            std::string::npos);

  // After E '<' E: the nonassociative '<' is neither shifted nor reduced: an error.
  const int n = stateReducing(*r, 3);
  EXPECT_FALSE(shifted(n, lt));
  EXPECT_EQ(r->conflicts().errs[n], (std::vector<std::int16_t>{static_cast<std::int16_t>(lt)}));
  EXPECT_NE(r->reportText.find("Conflict in state " + std::to_string(n) + " between rule 3 and token '<' resolved as an error.\n"),
            std::string::npos);
  const auto& la = r->lookaheads();
  for (int e = la.laIndex[n]; e < la.laIndex[n + 1]; ++e) EXPECT_FALSE(VerezAdavo::bitTest(la.laSet(e), lt));
  // The blanked shift keeps its place in the record.
  int blanks = 0;
  for (auto t : a.shifts[n]) blanks += t == 0;
  EXPECT_EQ(blanks, 1);
}

TEST(AnalysisConflicts, TokenOrRuleWithoutPrecedenceIsNeverResolved) {
  // '-' has no precedence: its conflicts stay; '+' and '*' settle theirs.
  Operators ops;
  ops.rules = "E : E '+' E | E '*' E | E '-' E | 'n' ;";
  GrammarBuilder b;
  b.left({"'+'"}).left({"'*'"});
  b.rules(ops.rules);
  auto r = analyse(b.build());
  // After E '-' E: rule without precedence against '+', '*', '-' (3), and after
  // E '+' E and E '*' E: token '-' without precedence (1 each).
  EXPECT_EQ(r->conflicts().srTotal, 5);
  EXPECT_EQ(r->lines(), Lines{"g.y contains 5 shift/reduce conflicts."});
}

TEST(AnalysisConflicts, WithoutReportNoResolutionIsLogged) {
  // Without -v nothing goes to a report, but the resolution is the same.
  auto quiet = analyse(Operators().builder().build());
  auto loud = analyse(Operators().builder().build(), verbose());
  EXPECT_EQ(quiet->automaton().shifts, loud->automaton().shifts);
  EXPECT_EQ(quiet->conflicts().errs, loud->conflicts().errs);
  EXPECT_EQ(quiet->reportText, "");
}

}  // namespace
