// LR(0) automaton: derivation lists, nullable set, state numbering, the three
// cases of the augmentation, and the state limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_builder.h"

namespace {

using analysis_test::analyse;
using analysis_test::listOf;
using analysis_test::AnalysisOptions;
using analysis_test::grammarOf;
using analysis_test::Until;
using Targets = std::vector<std::int16_t>;


std::unique_ptr<analysis_test::Analysis> automatonOf(const std::string& rules) {
  AnalysisOptions o;
  o.until = Until::kAutomaton;
  return analyse(grammarOf(rules), o);
}

std::vector<int> accessingSymbols(const VerezAdavo::Automaton& a) {
  std::vector<int> symbols;
  for (const auto& s : a.states) symbols.push_back(s.accessingSymbol);
  return symbols;
}

TEST(AnalysisAutomaton, StartSymbolBeginningItsOwnRuleBecomesNextToFinal) {
  // 'x' = 3, 'y' = 4, S = 5.
  auto r = automatonOf("S : S 'x' | 'y' ;");
  ASSERT_EQ(r->exitCode, -1);
  const auto& a = r->automaton();
  EXPECT_EQ(a.nstates(), 6);
  EXPECT_EQ(accessingSymbols(a), (std::vector<int>{0, 4, 5, 3, 0, 0}));
  EXPECT_EQ(listOf(a.shifts[0]), (Targets{1, 2}));
  EXPECT_EQ(listOf(a.shifts[2]), (Targets{4, 3}));  // the end of input first, then 'x'
  EXPECT_EQ(listOf(a.shifts[4]), (Targets{5}));
  EXPECT_TRUE(a.shifts[5].empty());
  EXPECT_EQ(listOf(a.reductions[1]), (Targets{2}));
  EXPECT_EQ(listOf(a.reductions[3]), (Targets{1}));
  EXPECT_EQ(a.finalState, 5);
  EXPECT_EQ(listOf(a.kernels[2]), (Targets{1}));
}

TEST(AnalysisAutomaton, StartSymbolNotShiftedGetsNewNextToFinalState) {
  // 'a' = 3, S = 4, A = 5: state 0 shifts 'a' to 1 and A to 2.
  auto r = automatonOf("S : A ; A : 'a' ;");
  const auto& a = r->automaton();
  EXPECT_EQ(a.nstates(), 6);
  EXPECT_EQ(listOf(a.shifts[0]), (Targets{1, 2, 3}));
  EXPECT_EQ(a.states[3].accessingSymbol, 4);
  EXPECT_TRUE(a.kernels[3].empty());
  EXPECT_EQ(listOf(a.shifts[3]), (Targets{4}));
  EXPECT_EQ(a.states[4].accessingSymbol, 0);
  EXPECT_EQ(listOf(a.shifts[4]), (Targets{5}));
  EXPECT_EQ(a.finalState, 5);
}

TEST(AnalysisAutomaton, NextToFinalStateSharedWithInnerContextsIsCopied) {
  // 'x' = 3, 'y' = 4, 'a' = 5, 'b' = 6, S = 7, X = 8. The state entered on S
  // (kernel X: S . 'x') is reached from state 0 and from the state after 'a'. If
  // it shifted the end of input, "a y" would be accepted; state 0 gets a copy.
  AnalysisOptions o;
  o.until = Until::kLookaheads;
  auto r = analyse(grammarOf("S : X ; X : S 'x' | 'y' | 'a' X 'b' ;"), o);
  const auto& a = r->automaton();
  EXPECT_EQ(a.nstates(), 11);
  EXPECT_EQ(listOf(a.shifts[0]), (Targets{1, 2, 8, 4}));
  EXPECT_EQ(listOf(a.shifts[2]), (Targets{1, 2, 3, 5}));
  EXPECT_EQ(listOf(a.shifts[3]), (Targets{6}));     // inner contexts: no way to the final state
  EXPECT_EQ(listOf(a.shifts[8]), (Targets{9, 6}));  // state 0's copy
  EXPECT_EQ(listOf(a.kernels[8]), listOf(a.kernels[3]));
  EXPECT_EQ(a.states[8].accessingSymbol, 7);
  EXPECT_EQ(listOf(a.shifts[9]), (Targets{10}));
  EXPECT_EQ(a.finalState, 10);
  // After 'a' X, S: X reduces only where an 'x' can follow, never at the end.
  const auto& la = r->lookaheads();
  ASSERT_EQ(listOf(a.reductions[5]), (Targets{1}));
  ASSERT_EQ(la.laIndex[6] - la.laIndex[5], 1);
  const VerezAdavo::BitWord* set = la.laSet(la.laIndex[5]);
  EXPECT_TRUE(VerezAdavo::bitTest(set, 3));
  EXPECT_FALSE(VerezAdavo::bitTest(set, 0));
}

TEST(AnalysisAutomaton, EmptyStartSymbolGetsShiftFromStateZero) {
  auto r = automatonOf("S : ;");
  const auto& a = r->automaton();
  EXPECT_EQ(a.nstates(), 4);
  EXPECT_EQ(listOf(a.shifts[0]), (Targets{1}));
  EXPECT_EQ(listOf(a.reductions[0]), (Targets{1}));
  EXPECT_EQ(listOf(a.shifts[1]), (Targets{2}));
  EXPECT_EQ(listOf(a.shifts[2]), (Targets{3}));
  EXPECT_EQ(a.finalState, 3);
}

TEST(AnalysisAutomaton, StartSymbolAfterLastSuccessorOfStateZeroIsAppended) {
  // Every successor of state 0 is entered on a token ('a' = 3, 'b' = 4): the shift
  // to the next-to-final state comes after all of them.
  auto r = automatonOf("S : 'a' | 'b' ;");
  const auto& a = r->automaton();
  EXPECT_EQ(listOf(a.shifts[0]), (Targets{1, 2, 3}));
  EXPECT_EQ(a.finalState, 5);
}

TEST(AnalysisAutomaton, ClassicExpressionGrammarHasTwelveStatesBeforeAugmentation) {
  auto r = automatonOf("E : E '+' T | T ; T : T '*' F | F ; F : '(' E ')' | id ;");
  const auto& a = r->automaton();
  // The state entered on E from state 0 is the next-to-final state, so only the
  // final and termination states are added.
  EXPECT_EQ(a.nstates(), 14);
  EXPECT_EQ(a.finalState, 13);
  // Successors of a new state are numbered in ascending symbol order.
  const auto& g = r->grammar();
  for (int s = 0; s < a.nstates(); ++s) {
    int last = -1;
    for (auto t : a.shifts[s]) {
      if (s == 0 && a.states[t].accessingSymbol == g.startSymbol) continue;
      EXPECT_LT(last, a.states[t].accessingSymbol) << "state " << s;
      last = a.states[t].accessingSymbol;
    }
  }
}

TEST(AnalysisAutomaton, DerivationListsSkipUselessRules) {
  // Rules: 1 s: a  2 s: b  3 a: 'x'  4 b: 'y'  5 b: u  6 u: u 'z'  (u is useless)
  auto r = automatonOf("s : a | b ; a : 'x' ; b : 'y' | u ; u : u 'z' ;");
  const auto& a = r->automaton();
  ASSERT_EQ(r->grammar().nvars, 3);
  EXPECT_EQ(a.derives, (Targets{1, 2, -1, 3, -1, 4, -1}));
  EXPECT_EQ(a.derivesStart, (std::vector<int>{0, 3, 5}));
}

TEST(AnalysisAutomaton, NullableThroughOtherNullableNonterminals) {
  // S: A 'z'; A: B B; B: ; C: A 'q' | ;  — A only through B, S never.
  auto r = automatonOf("S : A 'z' | C S ; A : B B ; B : ; C : A 'q' | ;");
  const auto& nullable = r->automaton().nullable;
  EXPECT_EQ(nullable, (std::vector<std::uint8_t>{0, 1, 1, 1}));
}

TEST(AnalysisAutomaton, RemovedNonterminalInsideUselessRuleIsNotEndOfRuleOne) {
  // Rule 2 (x: y) is useless and y is removed, so rule 2's right-hand side begins
  // with -1 — the same value that ends rule 1. Rule 1 (s: 'a') must stay
  // non-nullable and state 0 must not reduce by it.
  auto r = automatonOf("s : 'a' ; x : y ; y : 'b' ;");
  const auto& g = r->grammar();
  ASSERT_EQ(g.ritem[g.rrhs[2]], -1);
  const auto& a = r->automaton();
  EXPECT_EQ(a.nullable, (std::vector<std::uint8_t>{0}));
  EXPECT_TRUE(a.reductions[0].empty());
  EXPECT_EQ(a.nstates(), 5);  // 0, 'a', next-to-final, final, termination
}

std::string longRule(int length) {
  std::string text = "S :";
  for (int i = 0; i < length; ++i) text += " 't'";
  return text + " ;";
}

TEST(AnalysisAutomaton, StateLimitCountsEveryState) {
  // S: 't' x L gives L + 1 states and the augmentation adds three more.
  auto fits = automatonOf(longRule(32763));
  EXPECT_EQ(fits->exitCode, -1);
  EXPECT_EQ(fits->automaton().nstates(), 32767);
  EXPECT_EQ(fits->automaton().finalState, 32766);

  auto over = automatonOf(longRule(32764));
  EXPECT_EQ(over->exitCode, 1);
  EXPECT_EQ(over->lines(), (std::vector<std::string>{"\"g.y\", line 0: limit of 32767 exceeded, too many states"}));
}

}  // namespace
