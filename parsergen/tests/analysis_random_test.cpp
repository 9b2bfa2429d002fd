// Many small random grammars, each checked against a slow but simple reference:
// the LR(0) states are checked item by item, and every lookahead set against
// LALR(1) lookaheads computed by propagating LR(1) items over the same states
// until nothing changes — a different method that must give the same sets.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis_builder.h"

namespace {

using analysis_test::analyse;
using analysis_test::listOf;
using analysis_test::Analysis;
using analysis_test::AnalysisOptions;
using analysis_test::GrammarBuilder;
using analysis_test::Until;
using TokenSet = std::set<int>;

// The ranges are 2 to 6 nonterminals, 1 to 3 alternatives for each and 0 to 3 symbols in an
// alternative. A length of 0 writes an empty alternative, so nullable symbols turn up often.
// Unreachable and unproductive nonterminals can turn up as well.
std::string randomRules(std::mt19937& rng) {
  const int nonterminals = 2 + static_cast<int>(rng() % 5);
  const char* tokens[] = {"'a'", "'b'", "'c'", "'d'"};
  std::string text;
  for (int n = 0; n < nonterminals; ++n) {
    text += "N" + std::to_string(n) + " :";
    const int alternatives = 1 + static_cast<int>(rng() % 3);
    for (int alt = 0; alt < alternatives; ++alt) {
      if (alt > 0) text += " |";
      const int length = static_cast<int>(rng() % 4);
      for (int i = 0; i < length; ++i) {
        // The number drawn stays below the count of nonterminals, so a reference names one that
        // has its own rule in the text.
        if (rng() % 2)
          text += " N" + std::to_string(rng() % nonterminals);
        else
          text += std::string(" ") + tokens[rng() % 4];
      }
    }
    text += " ;\n";
  }
  return text;
}

// Takes the states, kernels and shifts from the automaton under test and works out closures and
// lookaheads itself. It keeps references into the Analysis, which must outlive it.
class Reference {
 public:
  explicit Reference(Analysis& r) : g_(r.grammar()), a_(r.automaton()) {
    // Has to run before propagate(), whose firstOfRest() reads first_ and nullable_.
    computeNullableAndFirst();
    propagate();
  }

  // The closure of state s, computed from scratch.
  std::set<int> closureItems(int s) const {
    std::set<int> items;
    std::vector<int> work;
    auto add = [&](int item) {
      if (items.insert(item).second) work.push_back(item);
    };
    if (s == 0)
      for (int r : rulesOf(g_.startSymbol)) add(g_.rrhs[r]);
    for (auto item : a_.kernels[s]) add(item);
    while (!work.empty()) {
      const int item = work.back();
      work.pop_back();
      // An item is an index into ritem, and the dot stands before the symbol there. A rule ends in
      // its negated number, which fails the test below, so completed items add nothing.
      const int sym = g_.ritem[item];
      if (sym >= g_.ntokens)
        for (int r : rulesOf(sym)) add(g_.rrhs[r]);
    }
    return items;
  }

  // Lookaheads of the completed item of `rule` in state s.
  TokenSet lookaheads(int s, int rule) const {
    // The completed item is the index of the rule's end marker. With ritem 3 6 -1, rule 1 starts
    // at 0 and is complete at 2; an empty rule is complete where it starts.
    int end = g_.rrhs[rule];
    while (g_.ritem[end] >= 0) ++end;
    const auto it = closureLa_[s].find(end);
    return it == closureLa_[s].end() ? TokenSet{} : it->second;
  }

 private:
  std::vector<int> rulesOf(int lhs) const {
    std::vector<int> rules;
    // Rules count from 1. A rule removed by the reduction has left-hand side -1 and so matches no
    // symbol.
    for (int r = 1; r <= g_.nrules; ++r)
      if (g_.rlhs[r] == lhs) rules.push_back(r);
    return rules;
  }

  void computeNullableAndFirst() {
    nullable_.assign(static_cast<std::size_t>(g_.nsyms), false);
    first_.assign(static_cast<std::size_t>(g_.nsyms), {});
    for (int t = 0; t < g_.ntokens; ++t) first_[t] = {t};
    for (bool changed = true; changed;) {
      changed = false;
      for (int r = 1; r <= g_.nrules; ++r) {
        const int lhs = g_.rlhs[r];
        // A removed rule's -1 must not be used as an index into first_ or nullable_.
        if (lhs < 0) continue;
        bool allNullable = true;
        // Stops after the first symbol that cannot vanish, whose FIRST set still counts. An empty
        // right-hand side skips the loop and leaves allNullable true.
        for (int i = g_.rrhs[r]; g_.ritem[i] >= 0 && allNullable; ++i) {
          const int sym = g_.ritem[i];
          for (int t : first_[sym]) changed |= first_[lhs].insert(t).second;
          allNullable = sym >= g_.ntokens && nullable_[sym];
        }
        // A newly nullable symbol forces another pass, because rules already visited may now see
        // past it.
        if (allNullable && !nullable_[lhs]) nullable_[lhs] = changed = true;
      }
    }
  }

  // FIRST of ritem[from ..] to the rule's end, and whether all of it can vanish.
  TokenSet firstOfRest(int from, bool& vanishes) const {
    TokenSet result;
    vanishes = true;
    for (int i = from; g_.ritem[i] >= 0; ++i) {
      const int sym = g_.ritem[i];
      result.insert(first_[sym].begin(), first_[sym].end());
      if (sym < g_.ntokens || !nullable_[sym]) {
        vanishes = false;
        break;
      }
    }
    return result;
  }

  int target(int s, int symbol) const {
    for (auto t : a_.shifts[s])
      if (a_.states[t].accessingSymbol == symbol) return t;
    ADD_FAILURE() << "state " << s << " has no shift on " << symbol;
    return -1;
  }

  // Sets in kernelLa only grow, and the tokens are finite, so the passes end. The last pass
  // changes no kernel set, so the closures it stores in closureLa_ rest on final values.
  void propagate() {
    const int n = a_.nstates();
    std::vector<std::map<int, TokenSet>> kernelLa(static_cast<std::size_t>(n));
    closureLa_.assign(static_cast<std::size_t>(n), {});
    for (bool changed = true; changed;) {
      changed = false;
      for (int s = 0; s < n; ++s) {
        std::map<int, TokenSet> la;
        std::vector<int> work;
        auto add = [&](int item, const TokenSet& tokens) {
          // A new item is queued even with an empty set, as on the first pass, because its closure
          // must still be entered. A known item is queued again only when its set grew.
          auto [it, created] = la.try_emplace(item);
          const std::size_t before = it->second.size();
          it->second.insert(tokens.begin(), tokens.end());
          if (created || it->second.size() != before) work.push_back(item);
        };
        // The start rules are followed by token 0, the end token "$".
        if (s == 0)
          for (int r : rulesOf(g_.startSymbol)) add(g_.rrhs[r], {0});
        for (auto item : a_.kernels[s]) add(item, kernelLa[s][item]);
        while (!work.empty()) {
          const int item = work.back();
          work.pop_back();
          const int sym = g_.ritem[item];
          if (sym < g_.ntokens) continue;
          bool vanishes = false;
          TokenSet follow = firstOfRest(item + 1, vanishes);
          // When the rest of the rule can vanish, what follows the whole item also follows sym.
          // For A : 'x' . B C with C nullable and 'z' after A, B gets 'c' from FIRST and 'z' from
          // here.
          if (vanishes) follow.insert(la[item].begin(), la[item].end());
          for (int r : rulesOf(sym)) add(g_.rrhs[r], follow);
        }
        for (const auto& [item, tokens] : la) {
          const int sym = g_.ritem[item];
          if (sym <= 0) continue;
          // Moving the dot over sym turns item into item + 1 in the successor's kernel. A
          // higher-numbered successor uses the tokens in this same pass, a lower one needs the
          // next, hence the changed flag.
          TokenSet& next = kernelLa[target(s, sym)][item + 1];
          const std::size_t before = next.size();
          next.insert(tokens.begin(), tokens.end());
          changed |= next.size() != before;
        }
        closureLa_[s] = std::move(la);
      }
    }
  }

  const VerezAdavo::Grammar& g_;
  const VerezAdavo::Automaton& a_;
  std::vector<bool> nullable_;
  std::vector<TokenSet> first_;
  std::vector<std::map<int, TokenSet>> closureLa_;
};

TEST(AnalysisRandom, StatesAndLookaheadsMatchReference) {
  std::mt19937 rng(20240611);
  int checked = 0;
  for (int round = 0; round < 2000; ++round) {
    const std::string rules = randomRules(rng);
    GrammarBuilder b;
    b.rules(rules);
    AnalysisOptions o;
    o.until = Until::kLookaheads;
    auto r = analyse(b.build(), o);
    if (r->exitCode != -1) continue;  // the start symbol derives nothing
    ++checked;
    const auto& g = r->grammar();
    const auto& a = r->automaton();
    const auto& la = r->lookaheads();
    Reference ref(*r);

    // Every state's successor on X has as kernel the items after X in its closure,
    // and no two states share a kernel.
    std::set<std::vector<std::int16_t>> kernels;
    for (int s = 0; s < a.nstates(); ++s) {
      // The one allowed twin: state 0's own copy of a next-to-final state that
      // inner states enter too, numbered just below the final state.
      const bool twin = s == a.finalState - 2 && a.states[s].accessingSymbol == g.startSymbol;
      if (!a.kernels[s].empty() && !twin) {
        EXPECT_TRUE(kernels.insert(listOf(a.kernels[s])).second) << rules << "state " << s;
      }
      const std::set<int> closure = ref.closureItems(s);
      std::vector<std::int16_t> reductions;
      // The closure is ordered by item, and so by rule, which means the reductions must be listed
      // in ascending rule order too.
      for (int item : closure)
        if (g.ritem[item] < 0) reductions.push_back(static_cast<std::int16_t>(-g.ritem[item]));
      // Apart from state 0, a state with an empty kernel comes from the augmentation and has no
      // items to compare with.
      if (s == 0 || !a.kernels[s].empty()) {
        EXPECT_EQ(listOf(a.reductions[s]), reductions) << rules << "state " << s;
      }
      for (auto t : a.shifts[s]) {
        const int sym = a.states[t].accessingSymbol;
        if (a.kernels[t].empty()) continue;  // made by the augmentation
        std::vector<std::int16_t> expected;
        for (int item : closure)
          if (g.ritem[item] == sym) expected.push_back(static_cast<std::int16_t>(item + 1));
        EXPECT_EQ(listOf(a.kernels[t]), expected) << rules << "state " << s << " on " << sym;
      }
    }

    for (int s = 0; s < a.nstates(); ++s) {
      for (int e = la.laIndex[s]; e < la.laIndex[s + 1]; ++e) {
        TokenSet got;
        for (int t = 0; t < g.ntokens; ++t)
          if (VerezAdavo::bitTest(la.laSet(e), t)) got.insert(t);
        EXPECT_EQ(got, ref.lookaheads(s, la.laRule[e])) << rules << "state " << s << " rule " << la.laRule[e];
      }
    }
    // Stops at the first grammar that fails, so the messages concern that one alone.
    if (HasFailure()) break;
  }
  // Keeps the test from passing on skipped rounds: more than 500 of the 2000 grammars must have
  // reached the comparison.
  EXPECT_GT(checked, 500);
}

}  // namespace
