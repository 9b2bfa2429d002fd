// LALR(1) lookaheads: which states need them, the sets computed through reads,
// includes and lookback, the goto limit, the impossible lookups, and a deep
// relation chain on a thread with a small stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis_builder.h"

namespace {

using analysis_test::analyse;
using analysis_test::listOf;
using analysis_test::Analysis;
using analysis_test::AnalysisOptions;
using analysis_test::grammarOf;
using analysis_test::Until;


std::unique_ptr<Analysis> lookaheadsOf(const std::string& rules) {
  AnalysisOptions o;
  o.until = Until::kLookaheads;
  return analyse(grammarOf(rules), o);
}

int symbolNumber(const VerezAdavo::Grammar& g, const std::string& name) {
  for (int s = 0; s < g.nsyms; ++s)
    if (g.tags[s] == name) return s;
  ADD_FAILURE() << "no symbol " << name;
  return -1;
}

// The token names in the lookahead set of the entry for `rule` in any state.
std::vector<std::vector<std::string>> lookaheadsOfRule(Analysis& r, int rule) {
  const auto& la = r.lookaheads();
  const auto& g = r.grammar();
  std::vector<std::vector<std::string>> sets;
  for (int e = 0; e < la.laIndex[r.automaton().nstates()]; ++e) {
    if (la.laRule[e] != rule) continue;
    std::vector<std::string> names;
    for (int t = 0; t < g.ntokens; ++t)
      if (VerezAdavo::bitTest(la.laSet(e), t)) names.push_back(g.tags[t]);
    sets.push_back(names);
  }
  return sets;
}

using Sets = std::vector<std::vector<std::string>>;

TEST(AnalysisLookaheads, ConsistentStatesOwnNoEntries) {
  // S: L '=' R | R;  L: '*' R | id;  R: L;  — the grammar that needs LALR(1)
  // rather than follow sets: after L in state 0, R: L. reduces only on "$".
  auto r = lookaheadsOf("S : L '=' R | R ; L : '*' R | id ; R : L ;");
  ASSERT_EQ(r->exitCode, -1);
  const auto& la = r->lookaheads();
  const auto& a = r->automaton();
  int inconsistent = 0;
  for (int s = 0; s < a.nstates(); ++s) {
    const int entries = la.laIndex[s + 1] - la.laIndex[s];
    if (la.consistent[s]) {
      EXPECT_EQ(entries, 0) << "state " << s;
    } else {
      ++inconsistent;
      EXPECT_EQ(entries, static_cast<int>(a.reductions[s].size())) << "state " << s;
    }
  }
  EXPECT_EQ(inconsistent, 1);
  EXPECT_EQ(lookaheadsOfRule(*r, 5), (Sets{{"$"}}));
  EXPECT_EQ(la.tokenSetSize, 1);
}

TEST(AnalysisLookaheads, ShiftOnErrorTokenMakesStateInconsistent) {
  auto r = lookaheadsOf("S : X ; X : 'a' | 'a' error ;");
  EXPECT_EQ(lookaheadsOfRule(*r, 2), (Sets{{"$"}}));
}

TEST(AnalysisLookaheads, NullableTailsIncludeTheLeftHandSideGoto) {
  // A: 'x' B C with B and C nullable: what follows A follows B and C too.
  auto r = lookaheadsOf("S : A 'z' ; A : 'x' B C ; B : 'b' | ; C : 'c' | ;");
  EXPECT_EQ(lookaheadsOfRule(*r, 4), (Sets{{"'z'", "'c'"}}));  // B: (empty) after 'x'
  EXPECT_EQ(lookaheadsOfRule(*r, 6), (Sets{{"'z'"}}));         // C: (empty) after B
}

TEST(AnalysisLookaheads, MutuallyIncludingGotosShareFollowSets) {
  // goto(P, B) and goto(Q, A) include each other through A: 'a' B and B: 'b' A, so
  // what follows A in one context ends up after B in the other and back.
  auto r = lookaheadsOf(
      "S : 'x' A 'y' | 'z' B 'w' ; A : 'a' B | 'c' | 'c' 'e' ; B : 'b' A | 'd' | 'd' 'f' ;");
  EXPECT_EQ(lookaheadsOfRule(*r, 4), (Sets{{"'y'", "'w'"}}));  // A: 'c'
  EXPECT_EQ(lookaheadsOfRule(*r, 7), (Sets{{"'y'", "'w'"}}));  // B: 'd'
}

TEST(AnalysisLookaheads, PathsFromStateZeroPassItsOutOfOrderShift) {
  // S begins no right-hand side and is numbered below A, B and C, so the
  // augmentation puts state 0's shift to the next-to-final state after the one
  // on A: its shifts go by symbol 'a' A S B C. The walks from state 0 over
  // S: A 'x', S: B 'y' and S: C 'z' must still find each of them.
  auto r = lookaheadsOf("S : A 'x' | B 'y' | C 'z' ; A : 'a' ; B : 'a' ; C : 'a' ;");
  ASSERT_EQ(r->exitCode, -1);
  ASSERT_FALSE(r->aborted);
  const auto& a = r->automaton();
  std::vector<int> symbols;
  for (std::int16_t target : a.shifts[0]) symbols.push_back(a.states[target].accessingSymbol);
  const auto& g = r->grammar();
  EXPECT_EQ(symbols, (std::vector<int>{symbolNumber(g, "'a'"), symbolNumber(g, "A"), symbolNumber(g, "S"),
                                       symbolNumber(g, "B"), symbolNumber(g, "C")}));
  EXPECT_EQ(lookaheadsOfRule(*r, 4), (Sets{{"'x'"}}));
  EXPECT_EQ(lookaheadsOfRule(*r, 5), (Sets{{"'y'"}}));
  EXPECT_EQ(lookaheadsOfRule(*r, 6), (Sets{{"'z'"}}));
}

TEST(AnalysisLookaheads, GotoEntriesAreGroupedByNonterminalWithAscendingStates) {
  auto r = lookaheadsOf("E : E '+' T | T ; T : T '*' F | F ; F : '(' E ')' | id ;");
  const auto& g = r->grammar();
  const auto& la = r->lookaheads();
  const auto& a = r->automaton();
  ASSERT_EQ(static_cast<int>(la.gotoMap.size()), g.nsyms + 1);
  int total = 0;
  for (int s = 0; s < a.nstates(); ++s)
    for (auto t : a.shifts[s])
      if (a.states[t].accessingSymbol >= g.ntokens) ++total;
  EXPECT_EQ(la.gotoMap[g.nsyms], total);
  for (int v = g.ntokens; v < g.nsyms; ++v) {
    for (int i = la.gotoMap[v]; i < la.gotoMap[v + 1]; ++i) {
      EXPECT_EQ(a.states[la.toState[i]].accessingSymbol, v);
      if (i > la.gotoMap[v]) {
        EXPECT_LT(la.fromState[i - 1], la.fromState[i]);
      }
    }
  }
  // E from state 0 and from the state after '(', T from those two and after '+', F
  // from those three and after '*'.
  const int e = symbolNumber(g, "E"), t = symbolNumber(g, "T"), f = symbolNumber(g, "F");
  EXPECT_EQ(la.gotoMap[e + 1] - la.gotoMap[e], 2);
  EXPECT_EQ(la.gotoMap[t + 1] - la.gotoMap[t], 3);
  EXPECT_EQ(la.gotoMap[f + 1] - la.gotoMap[f], 4);
}

std::string gotoHeavyRules(int length) {
  // Every state S: X^k . X ... has gotos on X, A and B.
  std::string text = "S :";
  for (int i = 0; i < length; ++i) text += " X";
  return text + " ; X : A ; A : B ; B : 'b' ;";
}

// Goto entries are numbered in ints: a large grammar may have more than 32767.
TEST(AnalysisLookaheads, GotosPastTheClassicLimit) {
  // 3 gotos in each of the states 0 .. L-1, plus the start symbol from state 0.
  auto over = lookaheadsOf(gotoHeavyRules(10923));
  EXPECT_EQ(over->exitCode, -1);
  EXPECT_TRUE(over->lines().empty());
  EXPECT_EQ(over->lookaheads().gotoMap[over->grammar().nsyms], 32770);
}

TEST(AnalysisLookaheads, MissingLookaheadEntryIsInternalError) {
  // Damage the automaton: the state after "'a'" reduces X: 'a' and Y: 'a'; drop the
  // first from its reductions, so the lookback edge of rule 3 finds no entry.
  AnalysisOptions o;
  o.until = Until::kAutomaton;
  auto r = analyse(grammarOf("S : X 'p' | Y 'q' | Z 'r' ; X : 'a' ; Y : 'a' ; Z : 'a' ;"), o);
  auto& a = r->automaton();
  int damaged = -1;
  for (int s = 0; s < a.nstates(); ++s)
    if (listOf(a.reductions[s]) == std::vector<std::int16_t>{4, 5, 6}) damaged = s;
  ASSERT_GE(damaged, 0);
  a.reductions.replace(static_cast<std::size_t>(damaged), std::vector<std::int16_t>{5, 6});
  try {
    VerezAdavo::compute_lookaheads(*r->run);
    ADD_FAILURE() << "no internal error";
  } catch (const VerezAdavo::AbortEnd&) {
  }
  EXPECT_EQ(r->lines(), (std::vector<std::string>{"internal error, add_lookback_edge"}));
}

// Runs fn on a thread whose stack is far smaller than a recursion over tens of
// thousands of gotos would need.
template <typename Fn>
void runOnSmallStack(Fn fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<Fn*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &fn), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(AnalysisLookaheads, DeepReadsChainNeedsNoDeepStack) {
  // S: N N ... N 'z'; N: | 'w';  Each goto on N reads the next one (N is nullable),
  // a chain as long as the rule; 'z' reaches the first reduction only through it.
  const int length = 30000;
  std::string text = "S :";
  for (int i = 0; i < length; ++i) text += " N";
  text += " 'z' ; N : | 'w' ;";
  AnalysisOptions o;
  o.until = Until::kAutomaton;
  auto r = analyse(grammarOf(text), o);
  ASSERT_EQ(r->exitCode, -1);
  bool finished = false;
  runOnSmallStack([&] {
    VerezAdavo::compute_lookaheads(*r->run);
    finished = true;
  });
  ASSERT_TRUE(finished);
  // N: (empty) is reduced in every state before 'z'; only the last of them sees
  // 'z' directly.
  const Sets sets = lookaheadsOfRule(*r, 2);
  ASSERT_EQ(static_cast<int>(sets.size()), length);
  for (int k = 0; k + 1 < length; ++k) ASSERT_EQ(sets[k], (std::vector<std::string>{"'z'", "'w'"})) << k;
  EXPECT_EQ(sets.back(), (std::vector<std::string>{"'z'"}));
}

}  // namespace
