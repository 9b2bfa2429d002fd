// LR(0) automaton: takes the reduced Grammar and produces the Automaton — the
// derivation lists (rules of each nonterminal), the nullable set, and the LR(0)
// states with their shift and reduction lists, augmented with the next-to-final,
// final and termination states that the parser's accept logic needs.
//
// Useless rules (left-hand side -1) take part in nothing here. Their right-hand
// sides may hold -1 for removed nonterminals, which looks like the end of rule 1,
// so every walk over a right-hand side starts at a useful rule's first item, where
// the first negative entry really is the rule's end.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <vector>

#include "phases.h"

namespace VerezAdavo {

namespace {

bool usefulRule(const Grammar& g, int rule) { return g.rlhs[rule] >= 0; }

// The rules of nonterminal index v, ended by -1.
const std::int16_t* derivesOf(const Automaton& a, int v) { return a.derives.data() + a.derivesStart[v]; }

// Builds the states of one run; the working storage lives only as long as this.
class StateBuilder {
 public:
  explicit StateBuilder(Run& run) : run_(run), g_(run.grammar), a_(run.automaton) {}

  void build() {
    prepareClosure();
    prepareKernels();
    a_.states.clear();
    a_.kernels.clear();
    a_.shifts.clear();
    a_.reductions.clear();
    slots_.assign(kFirstSlots, -1);
    kernelHash_.clear();
    newState(0, {});  // state 0: empty kernel, accessing symbol 0
    for (int s = 0; s < a_.nstates(); ++s) processState(s);
    augment();
  }

 private:
  // The closure rule matrix: row A holds every rule of every nonterminal that can
  // begin a sentential form derived from A (A itself included).
  //
  // Which nonterminals can begin one is the reflexive transitive closure of
  // "A has a rule that begins with B". Taking it over the strongly connected
  // components of that relation, sinks first, gives every row as the union of
  // its component's own rules and the finished rows of the components it
  // reaches: the same rows as a closure of the full nonterminal matrix, in time
  // proportional to the relation's edges instead of the cube of the nonterminal
  // count, and without that matrix.
  void prepareClosure() {
    const int nvars = g_.nvars;
    ruleWords_ = wordsFor(g_.nrules + 1);
    closureRules_.assign(static_cast<std::size_t>(nvars) * ruleWords_, 0);

    std::vector<int> edgeStart(static_cast<std::size_t>(nvars) + 1, 0);
    std::vector<int> edges;
    for (int v = 0; v < nvars; ++v) {
      for (const std::int16_t* r = derivesOf(a_, v); *r >= 0; ++r) {
        const int first = g_.ritem[g_.rrhs[*r]];
        if (first >= g_.ntokens) edges.push_back(first - g_.ntokens);
      }
      edgeStart[v + 1] = static_cast<int>(edges.size());
    }

    // Tarjan's algorithm on an explicit stack; a component is complete when its
    // root finishes, and every component it reaches is complete before it.
    std::vector<int> order(static_cast<std::size_t>(nvars), 0);  // visit number + 1; 0 = unvisited
    std::vector<int> low(static_cast<std::size_t>(nvars), 0);
    std::vector<int> component(static_cast<std::size_t>(nvars), -1);
    std::vector<int> members;
    struct Frame {
      int v;
      int edge;
    };
    std::vector<Frame> frames;
    int visited = 0;
    int components = 0;
    auto enter = [&](int v) {
      order[v] = low[v] = ++visited;
      members.push_back(v);
      frames.push_back({v, edgeStart[v]});
    };
    for (int root = 0; root < nvars; ++root) {
      if (order[root] != 0) continue;
      enter(root);
      while (!frames.empty()) {
        Frame& frame = frames.back();
        const int v = frame.v;
        if (frame.edge < edgeStart[v + 1]) {
          const int w = edges[static_cast<std::size_t>(frame.edge++)];
          if (order[w] == 0) {
            enter(w);
          } else if (component[w] < 0) {
            low[v] = std::min(low[v], order[w]);
          }
          continue;
        }
        frames.pop_back();
        if (!frames.empty()) low[frames.back().v] = std::min(low[frames.back().v], low[v]);
        if (low[v] == order[v]) finishComponent(v, members, component, components++, edgeStart, edges);
      }
    }
    findRowSpans();
    ruleSet_.assign(static_cast<std::size_t>(ruleWords_), 0);
    rowSeen_.assign(static_cast<std::size_t>(nvars), -1);
  }

  // Pops the component rooted at `root` and gives all its members one row.
  void finishComponent(int root, std::vector<int>& members, std::vector<int>& component, int number,
                       const std::vector<int>& edgeStart, const std::vector<int>& edges) {
    const auto first = std::find(members.rbegin(), members.rend(), root).base() - 1;
    for (auto m = first; m != members.end(); ++m) component[*m] = number;
    BitWord* row = closureRow(root);
    for (auto m = first; m != members.end(); ++m) {
      for (const std::int16_t* r = derivesOf(a_, *m); *r >= 0; ++r) bitSet(row, *r);
      for (int e = edgeStart[*m]; e < edgeStart[*m + 1]; ++e) {
        const int w = edges[static_cast<std::size_t>(e)];
        if (component[w] == number) continue;
        const BitWord* reached = closureRow(w);
        for (int k = 0; k < ruleWords_; ++k) row[k] |= reached[k];
      }
    }
    for (auto m = first; m != members.end(); ++m)
      if (*m != root) std::copy(row, row + ruleWords_, closureRow(*m));
    members.erase(first, members.end());
  }

  // The words of each row from its first to its last non-zero one. Most rows
  // hold the rules of a few nonterminals, close together in a large grammar:
  // closures then combine and scan only those words.
  void findRowSpans() {
    rowSpan_.assign(static_cast<std::size_t>(g_.nvars), {0, 0});
    for (int v = 0; v < g_.nvars; ++v) {
      const BitWord* row = closureRow(v);
      int first = 0;
      while (first < ruleWords_ && row[first] == 0) ++first;
      int end = ruleWords_;
      while (end > first && row[end - 1] == 0) --end;
      rowSpan_[v] = {first, end};
    }
  }

  BitWord* closureRow(int v) { return closureRules_.data() + static_cast<std::size_t>(v) * ruleWords_; }

  // One kernel buffer per symbol, as large as the symbol's number of occurrences.
  void prepareKernels() {
    std::vector<int> counts(static_cast<std::size_t>(g_.nsyms) + 1, 0);
    for (std::size_t i = 0; i < g_.ritem.size(); ++i)
      if (g_.ritem[i] > 0) ++counts[g_.ritem[i]];
    kernelBase_.assign(static_cast<std::size_t>(g_.nsyms) + 1, 0);
    std::partial_sum(counts.begin(), counts.end() - 1, kernelBase_.begin() + 1);
    kernelItems_.assign(static_cast<std::size_t>(kernelBase_[g_.nsyms]), 0);
    kernelEnd_.assign(kernelBase_.begin(), kernelBase_.end() - 1);
    shiftSymbols_.reserve(static_cast<std::size_t>(g_.nsyms));
  }

  // Calls visit(item) for each item of the closure of a sorted kernel, in
  // ascending order: the kernel merged with the first items of the closure
  // rules, which ascend with the rule numbers. Leaves the rule set empty.
  template <typename Visit>
  void forEachClosureItem(ShortLists::ConstList kernel, Visit visit) {
    int low = ruleWords_;
    int high = 0;
    auto addRow = [&](int v) {
      if (rowSeen_[v] == closures_) return;
      rowSeen_[v] = closures_;
      const auto [first, end] = rowSpan_[v];
      const BitWord* row = closureRow(v);
      for (int w = first; w < end; ++w) ruleSet_[w] |= row[w];
      if (first < end) {
        low = std::min(low, first);
        high = std::max(high, end);
      }
    };
    ++closures_;
    if (kernel.empty()) {
      addRow(g_.startSymbol - g_.ntokens);
    } else {
      for (std::int16_t item : kernel) {
        const int symbol = g_.ritem[item];
        if (symbol >= g_.ntokens) addRow(symbol - g_.ntokens);
      }
    }
    std::size_t k = 0;
    for (int w = low; w < high; ++w) {
      BitWord bits = ruleSet_[w];
      ruleSet_[w] = 0;
      for (; bits != 0; bits &= bits - 1) {
        const int first = g_.rrhs[w * 32 + std::countr_zero(bits)];
        while (k < kernel.size() && kernel[k] < first) visit(kernel[k++]);
        visit(first);
      }
    }
    while (k < kernel.size()) visit(kernel[k++]);
  }

  void processState(int s) {
    // The closure reads the kernel in place: successors, which may move it, are
    // created only afterwards.
    reductions_.clear();
    shiftSymbols_.clear();
    forEachClosureItem(a_.kernels[s], [&](int item) {
      const int symbol = g_.ritem[item];
      if (symbol < 0) {
        reductions_.push_back(static_cast<std::int16_t>(-symbol));
      } else if (symbol > 0) {
        if (kernelEnd_[symbol] == kernelBase_[symbol]) shiftSymbols_.push_back(symbol);
        kernelItems_[static_cast<std::size_t>(kernelEnd_[symbol]++)] = static_cast<std::int16_t>(item + 1);
      }
    });
    sortSymbols();
    targets_.clear();
    for (int symbol : shiftSymbols_) {
      targets_.push_back(static_cast<std::int16_t>(findOrCreateState(symbol)));
      kernelEnd_[symbol] = kernelBase_[symbol];
    }
    a_.reductions.push_back(reductions_);
    a_.shifts.push_back(targets_);
  }

  // Few symbols per state, mostly in order already: insertion sort fits.
  void sortSymbols() {
    for (std::size_t i = 1; i < shiftSymbols_.size(); ++i) {
      const int symbol = shiftSymbols_[i];
      std::size_t j = i;
      for (; j > 0 && shiftSymbols_[j - 1] > symbol; --j) shiftSymbols_[j] = shiftSymbols_[j - 1];
      shiftSymbols_[j] = symbol;
    }
  }

  static std::uint32_t hashOf(ShortLists::ConstList kernel) {
    std::uint32_t hash = static_cast<std::uint32_t>(kernel.size());
    for (std::int16_t item : kernel) hash = (hash ^ static_cast<std::uint16_t>(item)) * 0x01000193u;
    return hash ^ (hash >> 16);
  }

  // The state whose kernel is the one gathered for `symbol`, created when there
  // is none. States are found by kernel in an open-addressed table of state
  // numbers, kept at most half full; each state's kernel hash stands beside it.
  int findOrCreateState(int symbol) {
    const ShortLists::ConstList kernel(kernelItems_.data() + kernelBase_[symbol],
                                       static_cast<std::size_t>(kernelEnd_[symbol] - kernelBase_[symbol]));
    const std::uint32_t hash = hashOf(kernel);
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (; slots_[slot] >= 0; slot = (slot + 1) & mask) {
      const int s = slots_[slot];
      if (kernelHash_[s] == hash && std::ranges::equal(a_.kernels[s], kernel)) return s;
    }
    const int s = newState(symbol, kernel, hash);
    slots_[slot] = s;
    if (2 * static_cast<std::size_t>(s) >= slots_.size()) growSlots();
    return s;
  }

  // Doubles the table; every state but 0 is in it, under its kernel's hash.
  void growSlots() {
    slots_.assign(2 * slots_.size(), -1);
    const std::size_t mask = slots_.size() - 1;
    for (int s = 1; s < a_.nstates(); ++s) {
      std::size_t slot = kernelHash_[s] & mask;
      while (slots_[slot] >= 0) slot = (slot + 1) & mask;
      slots_[slot] = s;
    }
  }

  // Appends a state; every state number must fit the 16-bit fields.
  int newState(int accessingSymbol, ShortLists::ConstList kernel, std::uint32_t hash = 0) {
    if (a_.nstates() >= kMaxTableSize) run_.limit_error("states");
    a_.states.push_back(State{static_cast<std::int16_t>(accessingSymbol)});
    a_.kernels.push_back(kernel);
    kernelHash_.push_back(hash);
    return a_.nstates() - 1;
  }

  // Appends a state made by the augmentation, with its shift list.
  int appendAugmentedState(int accessingSymbol, ShortLists::ConstList shifts) {
    const int s = newState(accessingSymbol, {});
    a_.shifts.push_back(shifts);
    a_.reductions.push_back({});
    return s;
  }

  void addNextToFinal(int n) {
    const std::int16_t target = static_cast<std::int16_t>(n + 1);
    appendAugmentedState(g_.startSymbol, {&target, 1});
  }

  bool enteredOnlyFromStateZero(int s) const {
    for (int p = 1; p < a_.nstates(); ++p)
      for (std::int16_t target : a_.shifts[p])
        if (target == s) return false;
    return true;
  }

  // State s is entered on the start symbol from state 0 and from inner states
  // too. A shift on the end of input there would let an inner context accept
  // (the input "a y" for S: X; X: S 'x' | 'y' | 'a' X 'b';), and the end of input
  // would join the lookaheads of the inner contexts. So state 0 gets a copy of s
  // of its own, which alone leads to the final state.
  void splitNextToFinal(int s) {
    const int copy = newState(g_.startSymbol, a_.kernels[s]);
    std::vector<std::int16_t> shifts{static_cast<std::int16_t>(copy + 1)};
    shifts.insert(shifts.end(), a_.shifts[s].begin(), a_.shifts[s].end());
    a_.shifts.push_back(shifts);
    a_.reductions.push_back(a_.reductions[s]);
    for (std::int16_t& target : a_.shifts[0])
      if (target == s) target = static_cast<std::int16_t>(copy);
  }

  // Adds the states through which the parser accepts: the next-to-final state
  // (entered on the start symbol from state 0), the final state (entered on the
  // end of input from there) and the termination state after it.
  void augment() {
    const int n = a_.nstates();
    const ShortLists::ConstList first = a_.shifts[0];
    if (first.empty()) {
      const std::int16_t target = static_cast<std::int16_t>(n);
      a_.shifts.replace(0, {&target, 1});
      addNextToFinal(n);
    } else {
      const int k = static_cast<int>(first.size());
      int s = 1;
      while (s < k && a_.states[s].accessingSymbol < g_.startSymbol) ++s;
      if (a_.states[s].accessingSymbol == g_.startSymbol) {
        if (enteredOnlyFromStateZero(s)) {
          // s already is the next-to-final state: the end of input leads to the final state.
          std::vector<std::int16_t> shifts{static_cast<std::int16_t>(n)};
          shifts.insert(shifts.end(), a_.shifts[s].begin(), a_.shifts[s].end());
          a_.shifts.replace(static_cast<std::size_t>(s), shifts);
        } else {
          splitNextToFinal(s);
        }
      } else {
        std::vector<std::int16_t> shifts(first.begin(), first.begin() + s);
        shifts.push_back(static_cast<std::int16_t>(n));
        shifts.insert(shifts.end(), first.begin() + s, first.end());
        a_.shifts.replace(0, shifts);
        addNextToFinal(n);
      }
    }
    const int finalState = a_.nstates();
    const std::int16_t termination = static_cast<std::int16_t>(finalState + 1);
    appendAugmentedState(0, {&termination, 1});
    a_.finalState = appendAugmentedState(0, {});
  }

  static constexpr std::size_t kFirstSlots = 64;  // a power of two

  Run& run_;
  const Grammar& g_;
  Automaton& a_;

  int ruleWords_ = 0;
  std::vector<BitWord> closureRules_;  // one rule set per nonterminal
  struct Span {
    int first;
    int end;
  };
  std::vector<Span> rowSpan_;  // by nonterminal: the words of its row that hold rules
  std::vector<BitWord> ruleSet_;  // empty between closures
  std::vector<int> rowSeen_;      // by nonterminal: the last closure that took its row
  int closures_ = 0;

  std::vector<int> kernelBase_;  // by symbol: where its kernel buffer begins
  std::vector<int> kernelEnd_;   // by symbol: one past its last kernel item
  std::vector<std::int16_t> kernelItems_;
  std::vector<int> shiftSymbols_;
  std::vector<std::int16_t> targets_;
  std::vector<std::int16_t> reductions_;

  std::vector<int> slots_;                // state numbers by kernel hash; -1 when free
  std::vector<std::uint32_t> kernelHash_;  // by state
};

}  // namespace

void build_derivations(Run& run) {
  const Grammar& g = run.grammar;
  Automaton& a = run.automaton;
  std::vector<int> counts(static_cast<std::size_t>(g.nvars), 0);
  for (int r = 1; r <= g.nrules; ++r)
    if (usefulRule(g, r)) ++counts[g.rlhs[r] - g.ntokens];
  a.derivesStart.assign(static_cast<std::size_t>(g.nvars), 0);
  int position = 0;
  for (int v = 0; v < g.nvars; ++v) {
    a.derivesStart[v] = position;
    position += counts[v] + 1;
  }
  a.derives.assign(static_cast<std::size_t>(position), -1);
  std::vector<int> fill(a.derivesStart);
  for (int r = 1; r <= g.nrules; ++r)
    if (usefulRule(g, r)) a.derives[static_cast<std::size_t>(fill[g.rlhs[r] - g.ntokens]++)] = static_cast<std::int16_t>(r);
}

void build_nullable(Run& run) {
  const Grammar& g = run.grammar;
  Automaton& a = run.automaton;
  a.nullable.assign(static_cast<std::size_t>(g.nvars), 0);

  // A rule of nonterminals only waits on each of its right-hand-side positions; the
  // waiting lists are laid out per nonterminal.
  std::vector<int> pending(static_cast<std::size_t>(g.nrules) + 1, 0);
  std::vector<int> waitStart(static_cast<std::size_t>(g.nvars) + 1, 0);
  std::vector<int> queue;
  queue.reserve(static_cast<std::size_t>(g.nvars));
  auto markNullable = [&](int lhs) {
    const int v = lhs - g.ntokens;
    if (a.nullable[v]) return;
    a.nullable[v] = 1;
    queue.push_back(v);
  };

  auto onlyNonterminals = [&](int r) {
    for (int i = g.rrhs[r]; g.ritem[i] >= 0; ++i)
      if (g.ritem[i] < g.ntokens) return false;
    return true;
  };
  std::vector<std::uint8_t> candidate(static_cast<std::size_t>(g.nrules) + 1, 0);
  for (int r = 1; r <= g.nrules; ++r) {
    if (!usefulRule(g, r) || !onlyNonterminals(r)) continue;
    candidate[r] = 1;
    for (int i = g.rrhs[r]; g.ritem[i] >= 0; ++i) {
      ++waitStart[g.ritem[i] - g.ntokens + 1];
      ++pending[r];
    }
  }
  for (int v = 0; v < g.nvars; ++v) waitStart[v + 1] += waitStart[v];
  std::vector<int> waiting(static_cast<std::size_t>(waitStart[g.nvars]));
  std::vector<int> fill(waitStart.begin(), waitStart.end() - 1);
  for (int r = 1; r <= g.nrules; ++r) {
    if (!candidate[r]) continue;
    if (pending[r] == 0) markNullable(g.rlhs[r]);
    for (int i = g.rrhs[r]; g.ritem[i] >= 0; ++i)
      waiting[static_cast<std::size_t>(fill[g.ritem[i] - g.ntokens]++)] = r;
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int v = queue[head];
    for (int k = waitStart[v]; k < waitStart[v + 1]; ++k) {
      const int r = waiting[static_cast<std::size_t>(k)];
      if (--pending[r] == 0) markNullable(g.rlhs[r]);
    }
  }
}

void generate_states(Run& run) {
  StateBuilder builder(run);
  builder.build();
}

}  // namespace VerezAdavo
