// A large grammar (5,100 rules, 600 tokens) through every analysis phase.
#include <gtest/gtest.h>

#include "analysis_builder.h"

namespace {

TEST(AnalysisLarge, SyntheticGrammarRunsThroughEveryPhase) {
  analysis_test::AnalysisOptions o;
  o.verbose = true;
  auto r = analysis_test::analyse(analysis_test::syntheticGrammar(300), o);
  ASSERT_EQ(r->exitCode, -1);
  ASSERT_FALSE(r->aborted);
  EXPECT_EQ(r->grammar().nrules, 5102);
  EXPECT_TRUE(r->lines().empty());  // nothing useless, no conflict
  EXPECT_EQ(r->reportText, "");
  const auto& a = r->automaton();
  const auto& la = r->lookaheads();
  EXPECT_GT(a.nstates(), 9000);
  EXPECT_EQ(a.finalState, a.nstates() - 1);
  for (int s = 0; s < a.nstates(); ++s) {
    for (auto t : a.shifts[s]) ASSERT_TRUE(t > 0 && t < a.nstates()) << s;
    ASSERT_LE(la.laIndex[s], la.laIndex[s + 1]);
    // Every reduction of an inconsistent state applies on some token.
    for (int e = la.laIndex[s]; e < la.laIndex[s + 1]; ++e) {
      bool any = false;
      for (int w = 0; w < la.tokenSetSize; ++w) any |= la.laSet(e)[w] != 0;
      EXPECT_TRUE(any) << "state " << s << " rule " << la.laRule[e];
    }
  }
}

}  // namespace
