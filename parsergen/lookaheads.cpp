// LALR(1) lookaheads: takes the Grammar and the LR(0) Automaton and produces
// Lookaheads — which states need a lookahead to decide, the goto entries (one per
// shift on a nonterminal), and for every reduction in an inconsistent state the
// set of tokens on which it applies.
//
// The sets come from the relational method: the tokens read directly after each
// goto, closed over the reads relation (gotos reachable through nullable
// nonterminals), then closed over the includes relation (gotos whose follow
// tokens also follow another goto), and finally collected along the lookback
// edges from each reduction to the gotos it returns to. Both closures use one
// strongly-connected-component traversal, run on an explicit stack: a chain of
// thousands of gotos must not exhaust the stack of the worker thread that runs
// the generator.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "phases.h"

namespace VerezAdavo {

namespace {

// A relation on goto entries in compressed rows: the successors of goto g are
// targets[start[g]] .. targets[start[g + 1] - 1].
struct Relation {
  std::vector<int> start;
  std::vector<int> targets;

  bool empty(int g) const { return start[g] == start[g + 1]; }
};

// Builds a Relation from edges collected in any order, keeping each goto's edges
// in the order they were added.
class RelationBuilder {
 public:
  explicit RelationBuilder(int ngotos) : count_(static_cast<std::size_t>(ngotos) + 1, 0) {}
  void add(int from, int to) {
    edges_.push_back({from, to});
    ++count_[from + 1];
  }
  Relation finish() {
    Relation rel;
    std::vector<int>& start = count_;
    for (std::size_t g = 1; g < start.size(); ++g) start[g] += start[g - 1];
    rel.targets.resize(edges_.size());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (const Edge& e : edges_) rel.targets[static_cast<std::size_t>(fill[e.from]++)] = e.to;
    rel.start = std::move(start);
    edges_.clear();
    return rel;
  }

 private:
  struct Edge {
    int from;
    int to;
  };
  std::vector<Edge> edges_;
  std::vector<int> count_;
};

class LookaheadBuilder {
 public:
  explicit LookaheadBuilder(Run& run) : run_(run), g_(run.grammar), a_(run.automaton), la_(run.lookaheads) {}

  void build() {
    la_.tokenSetSize = wordsFor(g_.ntokens);
    la_.accessingSymbol.resize(static_cast<std::size_t>(a_.nstates()));
    for (int s = 0; s < a_.nstates(); ++s) la_.accessingSymbol[s] = a_.states[s].accessingSymbol;
    findLongestRhs();
    setConsistency();
    buildGotos();
    initializeFollows();
    digraph(readsRelation_);
    readsRelation_ = {};
    buildIncludesAndLookback();
    digraph(includesRelation_);
    includesRelation_ = {};
    collectLookaheads();
  }

 private:
  bool isToken(int symbol) const { return symbol < g_.ntokens; }
  int symbolOf(int state) const { return la_.accessingSymbol[state]; }
  BitWord* follow(int g) { return follows_.data() + static_cast<std::size_t>(g) * la_.tokenSetSize; }
  bool nullable(int symbol) const { return a_.nullable[symbol - g_.ntokens] != 0; }

  void findLongestRhs() {
    la_.maxRhs = 0;
    for (int r = 1; r <= g_.nrules; ++r) {
      if (g_.rlhs[r] < 0) continue;
      int length = 0;
      for (int i = g_.rrhs[r]; g_.ritem[i] >= 0; ++i) ++length;
      la_.maxRhs = std::max(la_.maxRhs, length);
    }
  }

  // A state needs lookaheads when it can reduce and must decide: between two
  // rules, or between a rule and a token it shifts.
  void setConsistency() {
    const int nstates = a_.nstates();
    la_.consistent.assign(static_cast<std::size_t>(nstates), 1);
    la_.laIndex.assign(static_cast<std::size_t>(nstates) + 1, 0);
    int count = 0;
    for (int s = 0; s < nstates; ++s) {
      la_.laIndex[s] = count;
      const ShortLists::ConstList reductions = a_.reductions[s];
      const ShortLists::ConstList shifts = a_.shifts[s];
      if (reductions.empty()) continue;
      if (reductions.size() > 1 || (!shifts.empty() && isToken(symbolOf(shifts[0])))) {
        la_.consistent[s] = 0;
        count += static_cast<int>(reductions.size());
      }
    }
    la_.laIndex[nstates] = count;
    la_.laRule.clear();
    la_.laRule.reserve(static_cast<std::size_t>(count));
    for (int s = 0; s < nstates; ++s) {
      if (la_.consistent[s]) continue;
      const ShortLists::ConstList reductions = a_.reductions[s];
      la_.laRule.insert(la_.laRule.end(), reductions.begin(), reductions.end());
    }
    la_.laSets.assign(static_cast<std::size_t>(count) * la_.tokenSetSize, 0);
    lookbackHead_.assign(static_cast<std::size_t>(count), -1);
  }

  // Calls visit(target) for each nonterminal shift of a state, last to first.
  template <typename Visit>
  void forEachGotoShift(ShortLists::ConstList shifts, Visit visit) {
    for (auto it = shifts.rbegin(); it != shifts.rend(); ++it) {
      if (isToken(symbolOf(*it))) break;
      visit(static_cast<int>(*it));
    }
  }

  void buildGotos() {
    const int nsyms = g_.nsyms;
    std::vector<int> counts(static_cast<std::size_t>(nsyms) + 1, 0);
    int ngotos = 0;
    for (int s = 0; s < a_.nstates(); ++s) {
      forEachGotoShift(a_.shifts[s], [&](int target) {
        ++ngotos;
        ++counts[symbolOf(target)];
      });
    }
    la_.gotoMap.assign(static_cast<std::size_t>(nsyms) + 1, 0);
    int position = 0;
    for (int symbol = g_.ntokens; symbol < nsyms; ++symbol) {
      la_.gotoMap[symbol] = position;
      position += counts[symbol];
    }
    la_.gotoMap[nsyms] = position;

    la_.fromState.assign(static_cast<std::size_t>(ngotos), 0);
    la_.toState.assign(static_cast<std::size_t>(ngotos), 0);
    std::vector<int> fill(la_.gotoMap);
    for (int s = 0; s < a_.nstates(); ++s) {
      forEachGotoShift(a_.shifts[s], [&](int target) {
        const int g = fill[symbolOf(target)]++;
        la_.fromState[g] = static_cast<std::int16_t>(s);
        la_.toState[g] = static_cast<std::int16_t>(target);
      });
    }
    ngotos_ = ngotos;
  }

  // Direct reads: the tokens shifted right after each goto. Reads relation: the
  // gotos taken next on nullable nonterminals, whose reads follow as well.
  void initializeFollows() {
    follows_.assign(static_cast<std::size_t>(ngotos_) * la_.tokenSetSize, 0);
    RelationBuilder reads(ngotos_);
    for (int g = 0; g < ngotos_; ++g) {
      const int to = la_.toState[g];
      for (std::int16_t target : a_.shifts[to]) {
        const int symbol = symbolOf(target);
        if (isToken(symbol))
          bitSet(follow(g), symbol);
        else if (nullable(symbol))
          reads.add(g, map_goto(to, symbol));
      }
    }
    readsRelation_ = reads.finish();
  }

  // The target of the shift on `symbol` in `state`, or -1. A state where
  // statements begin shifts on every keyword (state 0 of a long chain of
  // nonterminals on every one of them), and a state's shifts ascend by symbol:
  // a binary search finds the target.
  int shiftTarget(int state, int symbol) const {
    const ShortLists::ConstList shifts = state == 0 ? ShortLists::ConstList(stateZeroShifts_) : a_.shifts[state];
    const auto found =
        std::ranges::lower_bound(shifts, symbol, {}, [&](std::int16_t target) { return symbolOf(target); });
    return found != shifts.end() && symbolOf(*found) == symbol ? *found : -1;
  }

  void buildIncludesAndLookback() {
    // State 0's shift to the next-to-final state that the augmentation added may
    // stand after a higher symbol (see Automaton): searched, its shifts are in order.
    stateZeroShifts_.assign(a_.shifts[0].begin(), a_.shifts[0].end());
    std::ranges::sort(stateZeroShifts_, {}, [&](std::int16_t target) { return symbolOf(target); });
    RelationBuilder edges(ngotos_);
    std::vector<int> path;
    path.reserve(static_cast<std::size_t>(la_.maxRhs) + 1);
    for (int g = 0; g < ngotos_; ++g) {
      const int lhs = symbolOf(la_.toState[g]);
      const std::int16_t* rule = a_.derives.data() + a_.derivesStart[lhs - g_.ntokens];
      for (; *rule >= 0; ++rule) {
        const int first = g_.rrhs[*rule];
        path.assign(1, la_.fromState[g]);
        int i = first;
        for (; g_.ritem[i] >= 0; ++i) {
          const int next = shiftTarget(path.back(), g_.ritem[i]);
          if (next < 0) run_.internal_error("build_relations");
          path.push_back(next);
        }
        if (!la_.consistent[path.back()]) add_lookback_edge(path.back(), *rule, g);

        // Backwards over the right-hand side while it ends in nonterminals that
        // may all vanish: the goto on each of them includes g, so whatever can
        // follow g can follow it.
        for (int k = static_cast<int>(path.size()) - 1; k > 0; --k) {
          const int symbol = g_.ritem[first + k - 1];
          if (isToken(symbol)) break;
          edges.add(map_goto(path[static_cast<std::size_t>(k - 1)], symbol), g);
          if (!nullable(symbol)) break;
        }
      }
    }
    // Each edge was added from the side of the goto that includes g, so every
    // list holds its gotos in ascending order.
    includesRelation_ = edges.finish();
  }

  void collectLookaheads() {
    const int words = la_.tokenSetSize;
    for (int entry = 0; entry < la_.laIndex[a_.nstates()]; ++entry) {
      BitWord* set = la_.laSet(entry);
      for (int node = lookbackHead_[entry]; node >= 0; node = lookbackNodes_[node].next) {
        const BitWord* from = follow(lookbackNodes_[node].gotoNumber);
        for (int w = 0; w < words; ++w) set[w] |= from[w];
      }
    }
    lookbackHead_ = {};
    lookbackNodes_ = {};
    follows_ = {};
  }

  // Closes the follow sets over a relation: every goto ends up with the union of
  // the sets of all gotos it reaches; gotos on one cycle share one set. The
  // traversal keeps its own stack of frames in place of recursion.
  void digraph(const Relation& rel) {
    const int words = la_.tokenSetSize;
    const int done = ngotos_ + 2;
    std::vector<int> mark(static_cast<std::size_t>(ngotos_), 0);
    std::vector<int> vertices;
    struct Frame {
      int node;
      int height;
      int edge;  // next position in the node's successor list
    };
    std::vector<Frame> frames;
    auto enter = [&](int node) {
      vertices.push_back(node);
      const int height = static_cast<int>(vertices.size());
      mark[node] = height;
      frames.push_back({node, height, rel.start[node]});
    };
    for (int root = 0; root < ngotos_; ++root) {
      if (mark[root] != 0 || rel.empty(root)) continue;
      enter(root);
      while (!frames.empty()) {
        Frame& frame = frames.back();
        const int i = frame.node;
        if (frame.edge < rel.start[i + 1]) {
          const int j = rel.targets[static_cast<std::size_t>(frame.edge)];
          if (mark[j] == 0) {
            enter(j);  // comes back here with j visited
            continue;
          }
          ++frame.edge;
          if (mark[j] < mark[i]) mark[i] = mark[j];
          BitWord* to = follow(i);
          const BitWord* from = follow(j);
          for (int w = 0; w < words; ++w) to[w] |= from[w];
          continue;
        }
        if (mark[i] == frame.height) {
          const BitWord* set = follow(i);
          for (;;) {
            const int j = vertices.back();
            vertices.pop_back();
            mark[j] = done;
            if (j == i) break;
            std::copy(set, set + words, follow(j));
          }
        }
        frames.pop_back();
      }
    }
  }

 public:
  int map_goto(int state, int symbol) {
    const int low = la_.gotoMap[symbol];
    const int high = la_.gotoMap[symbol + 1];
    const auto begin = la_.fromState.begin() + low;
    const auto end = la_.fromState.begin() + high;
    const auto it = std::lower_bound(begin, end, static_cast<std::int16_t>(state));
    if (it == end || *it != state) run_.internal_error("map_goto");
    return static_cast<int>(it - la_.fromState.begin());
  }

  void add_lookback_edge(int state, int rule, int gotoNumber) {
    for (int entry = la_.laIndex[state]; entry < la_.laIndex[state + 1]; ++entry) {
      if (la_.laRule[entry] == rule) {
        lookbackNodes_.push_back({gotoNumber, lookbackHead_[entry]});
        lookbackHead_[entry] = static_cast<int>(lookbackNodes_.size()) - 1;
        return;
      }
    }
    run_.internal_error("add_lookback_edge");
  }

 private:
  Run& run_;
  const Grammar& g_;
  const Automaton& a_;
  Lookaheads& la_;

  int ngotos_ = 0;
  std::vector<BitWord> follows_;  // one token set per goto entry
  std::vector<std::int16_t> stateZeroShifts_;  // by accessing symbol
  Relation readsRelation_;
  Relation includesRelation_;

  struct LookbackNode {
    int gotoNumber;
    int next;  // -1 ends the list
  };
  std::vector<int> lookbackHead_;  // by lookahead entry
  std::vector<LookbackNode> lookbackNodes_;
};

}  // namespace

void compute_lookaheads(Run& run) {
  LookaheadBuilder builder(run);
  builder.build();
}

}  // namespace VerezAdavo
