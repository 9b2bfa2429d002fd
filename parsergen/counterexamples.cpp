// Conflict explanations (-x): takes the Grammar, the Automaton and the
// Lookaheads before conflict resolution edits them, and produces Explanations:
// for every state and token on which a shift and a reduction, or two
// reductions, compete, the competing items, a shortest sequence of grammar
// symbols that reaches the state with that token next, and either one
// sentential form with two derivations (the grammar is ambiguous) or one
// example per choice. After resolution it writes them into the report, after
// the conflict lines of their state, and one line per conflict into the
// message list.
//
// The search follows the published method for counterexamples of LALR
// conflicts. The automaton's states and items form a graph: an item steps to
// the next item over its symbol (into the successor state), or, before a
// nonterminal, to the first item of each of its rules (in the same state).
// A shortest path in that graph from the start to the conflict item, with the
// lookahead followed along the steps into rules, gives the prefix. Then two
// parsers run side by side on one shared input after the prefix, one taking
// each choice; each holds a stack of rule frames, may open a rule before a
// nonterminal, shifts a grammar symbol only together with the other, and
// reduces a complete frame into the frame below it. A frame that came from the
// prefix has its parent chosen only when it is reduced, among the items of
// the prefix state where it begins. When both parsers reach the start symbol,
// the two trees derive the same sentential form in two ways. The search is
// cheapest first and stops at its time budget; without a result the
// explanation shows one example for each choice instead.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <queue>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "format.h"
#include "phases.h"

namespace VerezAdavo {

namespace {

using yarel::format;

// A stack of the search holds at most this many configurations per conflict:
// the budget in memory, next to the one in time.
constexpr std::size_t kMaxConfigurations = 200000;
constexpr int kRootBefore = -1;  // the start frame before the start symbol
constexpr int kRootDone = -2;    // and after it

// Derivation trees share their subtrees: nodes and child lists live in one
// arena per search, child lists as linked cells, newest child first.
struct TreeNode {
  int symbol = 0;
  int rule = 0;       // 0 for a leaf
  int children = -1;  // cell of the last child
};
struct Cell {
  int node = 0;
  int next = -1;
};

class Trees {
 public:
  int leaf(int symbol) {
    nodes_.push_back({symbol, 0, -1});
    return static_cast<int>(nodes_.size()) - 1;
  }
  int node(int symbol, int rule, int children) {
    nodes_.push_back({symbol, rule, children});
    return static_cast<int>(nodes_.size()) - 1;
  }
  int append(int list, int node) {
    cells_.push_back({node, list});
    return static_cast<int>(cells_.size()) - 1;
  }
  std::vector<int> children(int list) const {
    std::vector<int> out;
    for (int c = list; c >= 0; c = cells_[static_cast<std::size_t>(c)].next)
      out.push_back(cells_[static_cast<std::size_t>(c)].node);
    std::reverse(out.begin(), out.end());
    return out;
  }
  const TreeNode& operator[](int n) const { return nodes_[static_cast<std::size_t>(n)]; }
  std::size_t size() const { return nodes_.size() + cells_.size(); }

 private:
  std::vector<TreeNode> nodes_;
  std::vector<Cell> cells_;
};

// A rule being recognised: the item (the dot), where its text begins, and the
// children found so far.
struct Frame {
  int item = 0;
  int start = 0;
  int children = -1;
};

// The symbols from the start to the conflict point, and the state after each.
struct Prefix {
  std::vector<int> symbols;
  std::vector<int> states;  // states[i]: the state after symbols[0..i)
};

class Explainer {
 public:
  explicit Explainer(Run& run)
      : run_(run), g_(run.grammar), a_(run.automaton), la_(run.lookaheads), words_(run.lookaheads.tokenSetSize) {}

  void explainAll();

 private:
  // ---- Grammar facts. ----
  int ruleOf(int item) const { return ruleOfItem_[static_cast<std::size_t>(item)]; }
  int dotOf(int item) const { return item - g_.rrhs[static_cast<std::size_t>(ruleOf(item))]; }
  int symbolAt(int item) const { return g_.ritem[static_cast<std::size_t>(item)]; }  // < 0 at the end
  int lhsOf(int rule) const { return g_.rlhs[static_cast<std::size_t>(rule)]; }
  bool isToken(int symbol) const { return symbol < g_.ntokens; }
  bool nullable(int symbol) const { return !isToken(symbol) && a_.nullable[static_cast<std::size_t>(symbol - g_.ntokens)]; }
  bool suffixStartsWith(int item, int token) const {
    return bitTest(itemFirst_.data() + static_cast<std::size_t>(item) * words_, token);
  }
  bool suffixNullable(int item) const { return itemNullable_[static_cast<std::size_t>(item)] != 0; }
  // Some token can begin both the rest of the item and the nonterminal.
  bool sharesFirst(int item, int nonterminal) const {
    const BitWord* a = itemFirst_.data() + static_cast<std::size_t>(item) * words_;
    const BitWord* b = first_.data() + static_cast<std::size_t>(nonterminal - g_.ntokens) * words_;
    for (int w = 0; w < words_; ++w)
      if (a[w] & b[w]) return true;
    return false;
  }
  const char* name(int symbol) const { return g_.tags[static_cast<std::size_t>(symbol)].c_str(); }
  template <typename F>
  void forEachRule(int nonterminal, F&& f) const {
    for (int i = a_.derivesStart[static_cast<std::size_t>(nonterminal - g_.ntokens)];
         a_.derives[static_cast<std::size_t>(i)] >= 0; ++i)
      f(a_.derives[static_cast<std::size_t>(i)]);
  }

  void computeGrammarFacts();
  const std::vector<int>& closure(int state);

  // ---- Conflicts. ----
  void collectConflicts(int state);
  void explain(ConflictExplanation& conflict);

  // ---- Shortest paths. ----
  struct PathStep {
    int state;
    int item;
  };
  // A shortest path from the start to (state, item); with needToken, the token
  // can follow the item's rule along it. Within `prefix` (when given) the path
  // goes through exactly its states. Empty when there is none.
  std::vector<PathStep> shortestPath(int state, int item, bool needToken, int token, const Prefix* prefix);
  Prefix prefixOf(const std::vector<PathStep>& path) const;

  // ---- Examples. ----
  bool unifyingSearch(const Prefix& prefix, int token, const int items[2],
                      std::chrono::steady_clock::time_point deadline, ConflictExplanation& conflict);
  bool exampleFromPath(const std::vector<PathStep>& path, int token, bool shift, std::string& example,
                       std::string& derivation);
  void computeTokenCosts(int token);
  std::string render(const Trees& trees, int root, int marker, bool derivation) const;

  Run& run_;
  const Grammar& g_;
  const Automaton& a_;
  const Lookaheads& la_;
  const int words_;

  std::vector<int> ruleOfItem_;
  std::vector<BitWord> first_;  // by nonterminal index
  std::vector<BitWord> itemFirst_;
  std::vector<std::uint8_t> itemNullable_;
  std::vector<std::vector<int>> closures_;
  std::vector<std::uint8_t> closureDone_;
  std::vector<std::vector<int>> predecessors_;
  // For the token of the conflict being explained: per nonterminal, the rule
  // that brings the token first soonest, and the rule that derives nothing soonest.
  int costToken_ = -1;
  std::vector<int> towardToken_;
  std::vector<int> emptyRule_;
  std::vector<int> emptyCost_;
  std::chrono::steady_clock::time_point runDeadline_;
};

// ---------------------------------------------------------------------------
// Grammar facts

void Explainer::computeGrammarFacts() {
  ruleOfItem_.assign(static_cast<std::size_t>(g_.nitems) + 1, 0);
  for (int r = 1; r <= g_.nrules; ++r) {
    if (lhsOf(r) < 0) continue;
    int i = g_.rrhs[static_cast<std::size_t>(r)];
    for (; g_.ritem[static_cast<std::size_t>(i)] >= 0; ++i) ruleOfItem_[static_cast<std::size_t>(i)] = r;
    ruleOfItem_[static_cast<std::size_t>(i)] = r;
  }

  // FIRST of every nonterminal, to a fixed point.
  first_.assign(static_cast<std::size_t>(g_.nvars) * words_, 0);
  auto firstOf = [&](int symbol) { return first_.data() + static_cast<std::size_t>(symbol - g_.ntokens) * words_; };
  for (bool changed = true; changed;) {
    changed = false;
    for (int r = 1; r <= g_.nrules; ++r) {
      if (lhsOf(r) < 0) continue;
      BitWord* into = firstOf(lhsOf(r));
      for (int i = g_.rrhs[static_cast<std::size_t>(r)]; symbolAt(i) >= 0; ++i) {
        const int x = symbolAt(i);
        if (isToken(x)) {
          if (!bitTest(into, x)) bitSet(into, x), changed = true;
          break;
        }
        const BitWord* from = firstOf(x);
        for (int w = 0; w < words_; ++w)
          if ((into[w] | from[w]) != into[w]) into[w] |= from[w], changed = true;
        if (!nullable(x)) break;
      }
    }
  }

  // FIRST and nullability of what follows each item in its rule.
  itemFirst_.assign((static_cast<std::size_t>(g_.nitems) + 1) * words_, 0);
  itemNullable_.assign(static_cast<std::size_t>(g_.nitems) + 1, 0);
  for (int r = 1; r <= g_.nrules; ++r) {
    if (lhsOf(r) < 0) continue;
    int end = g_.rrhs[static_cast<std::size_t>(r)];
    while (symbolAt(end) >= 0) ++end;
    itemNullable_[static_cast<std::size_t>(end)] = 1;
    for (int i = end - 1; i >= g_.rrhs[static_cast<std::size_t>(r)]; --i) {
      BitWord* into = itemFirst_.data() + static_cast<std::size_t>(i) * words_;
      const int x = symbolAt(i);
      if (isToken(x)) {
        bitSet(into, x);
        continue;
      }
      std::copy_n(firstOf(x), words_, into);
      if (nullable(x)) {
        const BitWord* next = itemFirst_.data() + static_cast<std::size_t>(i + 1) * words_;
        for (int w = 0; w < words_; ++w) into[w] |= next[w];
        itemNullable_[static_cast<std::size_t>(i)] = itemNullable_[static_cast<std::size_t>(i + 1)];
      }
    }
  }

  const int nstates = a_.nstates();
  predecessors_.assign(static_cast<std::size_t>(nstates), {});
  const ShortLists& shifts = a_.shifts;
  for (int s = 0; s < nstates; ++s)
    for (std::int16_t target : shifts[static_cast<std::size_t>(s)])
      if (target > 0 && !a_.kernels[static_cast<std::size_t>(target)].empty())
        predecessors_[static_cast<std::size_t>(target)].push_back(s);
}

// The items of a state: its kernel and the first items of every rule that can
// begin after a dot in it.
const std::vector<int>& Explainer::closure(int state) {
  std::vector<int>& items = closures_[static_cast<std::size_t>(state)];
  if (closureDone_[static_cast<std::size_t>(state)]) return items;
  closureDone_[static_cast<std::size_t>(state)] = 1;
  std::vector<std::uint8_t> opened(static_cast<std::size_t>(g_.nvars), 0);
  auto open = [&](int nonterminal) {
    if (opened[static_cast<std::size_t>(nonterminal - g_.ntokens)]) return;
    opened[static_cast<std::size_t>(nonterminal - g_.ntokens)] = 1;
    forEachRule(nonterminal, [&](int rule) { items.push_back(g_.rrhs[static_cast<std::size_t>(rule)]); });
  };
  for (std::int16_t item : a_.kernels[static_cast<std::size_t>(state)]) items.push_back(item);
  if (state == 0) open(g_.startSymbol);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int x = symbolAt(items[i]);
    if (x >= g_.ntokens) open(x);
  }
  return items;
}

// ---------------------------------------------------------------------------
// Conflicts before resolution

void Explainer::collectConflicts(int state) {
  const int first = la_.laIndex[static_cast<std::size_t>(state)];
  const int end = la_.laIndex[static_cast<std::size_t>(state) + 1];
  // Resolution has not run yet: the automaton is as the analysis built it.
  const BitWord* sets = la_.laSets.data();
  std::vector<BitWord> shifted(static_cast<std::size_t>(words_), 0);
  for (std::int16_t target : a_.shifts[static_cast<std::size_t>(state)]) {
    if (target == 0) continue;
    const int symbol = la_.accessingSymbol[static_cast<std::size_t>(target)];
    if (symbol < g_.ntokens) bitSet(shifted.data(), symbol);
  }
  // Word-wise first: most states have no token that two actions claim.
  std::vector<BitWord> seen = shifted;
  BitWord twice = 0;
  for (int entry = first; entry < end; ++entry) {
    const BitWord* set = sets + static_cast<std::size_t>(entry) * words_;
    for (int w = 0; w < words_; ++w) {
      twice |= seen[static_cast<std::size_t>(w)] & set[w];
      seen[static_cast<std::size_t>(w)] |= set[w];
    }
  }
  if (twice == 0) return;
  for (int t = 0; t < g_.ntokens; ++t) {
    ConflictExplanation conflict;
    conflict.state = state;
    conflict.token = t;
    for (int entry = first; entry < end; ++entry)
      if (bitTest(sets + static_cast<std::size_t>(entry) * words_, t))
        conflict.rules.push_back(la_.laRule[static_cast<std::size_t>(entry)]);
    const bool shifts = bitTest(shifted.data(), t);
    if (conflict.rules.empty() || (conflict.rules.size() == 1 && !shifts)) continue;
    std::sort(conflict.rules.begin(), conflict.rules.end());
    if (shifts) {
      for (int item : closure(state))
        if (symbolAt(item) == t) conflict.shiftItems.push_back(static_cast<std::int16_t>(item));
      // Only the end of input after the start symbol is shifted without an item.
      conflict.accept = conflict.shiftItems.empty();
    }
    run_.explanations.conflicts.push_back(std::move(conflict));
  }
}

// ---------------------------------------------------------------------------
// Shortest paths

// Searched backwards from the conflict item: a step over a symbol costs one,
// a step into a rule nothing, so the path is one with the fewest symbols.
std::vector<Explainer::PathStep> Explainer::shortestPath(int state, int item, bool needToken, int token,
                                                          const Prefix* prefix) {
  struct Node {
    int where;  // the state, or within a prefix its position
    int item;
    bool need;
  };
  auto key = [](const Node& n) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(n.where)) << 33) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(n.item)) << 1) | (n.need ? 1u : 0u);
  };
  auto stateOf = [&](const Node& n) {
    return prefix ? prefix->states[static_cast<std::size_t>(n.where)] : n.where;
  };
  std::unordered_map<std::uint64_t, std::uint64_t> next;  // toward the conflict item
  std::unordered_map<std::uint64_t, Node> nodes;
  std::deque<std::pair<Node, int>> queue;  // node and its cost
  std::unordered_map<std::uint64_t, int> cost;

  const Node target{prefix ? static_cast<int>(prefix->symbols.size()) : state, item, needToken};
  cost[key(target)] = 0;
  nodes[key(target)] = target;
  queue.push_back({target, 0});
  auto reach = [&](const Node& from, const Node& to, int c, bool front) {
    const std::uint64_t k = key(to);
    auto it = cost.find(k);
    if (it != cost.end() && it->second <= c) return;
    cost[k] = c;
    nodes[k] = to;
    next[k] = key(from);
    if (front)
      queue.push_front({to, c});
    else
      queue.push_back({to, c});
  };

  while (!queue.empty()) {
    const auto [node, c] = queue.front();
    queue.pop_front();
    if (cost[key(node)] < c) continue;
    const int s = stateOf(node);
    const int dot = dotOf(node.item);
    if (dot == 0 && s == 0 && lhsOf(ruleOf(node.item)) == g_.startSymbol && (!node.need || token == 0) &&
        (!prefix || node.where == 0)) {
      std::vector<PathStep> path;
      for (std::uint64_t k = key(node);;) {
        const Node& n = nodes[k];
        path.push_back({stateOf(n), n.item});
        auto it = next.find(k);
        if (it == next.end()) break;
        k = it->second;
      }
      return path;
    }
    if (dot > 0) {
      if (prefix) {
        if (node.where > 0) reach(node, {node.where - 1, node.item - 1, node.need}, c + 1, false);
      } else {
        for (int p : predecessors_[static_cast<std::size_t>(s)]) reach(node, {p, node.item - 1, node.need}, c + 1, false);
      }
      continue;
    }
    const int lhs = lhsOf(ruleOf(node.item));
    for (int parent : closure(s)) {
      if (symbolAt(parent) != lhs) continue;
      bool need = false;
      if (node.need && !suffixStartsWith(parent + 1, token)) {
        if (!suffixNullable(parent + 1)) continue;
        need = true;
      }
      reach(node, {node.where, parent, need}, c, true);
    }
  }
  return {};
}

Prefix Explainer::prefixOf(const std::vector<PathStep>& path) const {
  Prefix prefix;
  prefix.states.push_back(0);
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i].item == path[i - 1].item + 1 && dotOf(path[i].item) > 0) {
      prefix.symbols.push_back(symbolAt(path[i - 1].item));
      prefix.states.push_back(path[i].state);
    }
  }
  return prefix;
}

// ---------------------------------------------------------------------------
// Examples without unification

// For the conflict's token: per nonterminal the rule whose text can begin with
// the token at the least expansion, and the rule that derives the empty text
// at the least expansion; both lead to a finite expansion.
void Explainer::computeTokenCosts(int token) {
  if (costToken_ == token) return;
  costToken_ = token;
  constexpr int kInfinite = 1 << 29;
  const std::size_t nvars = static_cast<std::size_t>(g_.nvars);
  if (emptyCost_.empty()) {
    emptyCost_.assign(nvars, kInfinite);
    emptyRule_.assign(nvars, 0);
    for (bool changed = true; changed;) {
      changed = false;
      for (int r = 1; r <= g_.nrules; ++r) {
        if (lhsOf(r) < 0) continue;
        int c = 1;
        for (int i = g_.rrhs[static_cast<std::size_t>(r)]; symbolAt(i) >= 0 && c < kInfinite; ++i)
          c = isToken(symbolAt(i)) ? kInfinite : std::min(kInfinite, c + emptyCost_[static_cast<std::size_t>(symbolAt(i) - g_.ntokens)]);
        const std::size_t v = static_cast<std::size_t>(lhsOf(r) - g_.ntokens);
        if (c < emptyCost_[v]) emptyCost_[v] = c, emptyRule_[v] = r, changed = true;
      }
    }
  }
  std::vector<int> cost(nvars, kInfinite);
  towardToken_.assign(nvars, 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (int r = 1; r <= g_.nrules; ++r) {
      if (lhsOf(r) < 0) continue;
      int c = 1;
      int total = kInfinite;
      for (int i = g_.rrhs[static_cast<std::size_t>(r)]; symbolAt(i) >= 0; ++i) {
        const int x = symbolAt(i);
        if (x == token) {
          total = c;
          break;
        }
        if (isToken(x)) break;
        const std::size_t xv = static_cast<std::size_t>(x - g_.ntokens);
        if (bitTest(first_.data() + xv * words_, token)) {
          total = cost[xv] >= kInfinite ? kInfinite : c + cost[xv];
          break;
        }
        if (!nullable(x)) break;
        c += emptyCost_[xv];
      }
      const std::size_t v = static_cast<std::size_t>(lhsOf(r) - g_.ntokens);
      if (total < cost[v]) cost[v] = total, towardToken_[v] = r, changed = true;
    }
  }
}

// Follows the path's frames, takes the choice (shift the token, or reduce the
// conflict item), brings the token next through the least expansion and
// finishes every open rule with its remaining symbols.
bool Explainer::exampleFromPath(const std::vector<PathStep>& path, int token, bool shift, std::string& example,
                                std::string& derivation) {
  Trees trees;
  std::vector<Frame> frames;
  int position = 0;
  frames.push_back({kRootBefore, 0, -1});
  for (std::size_t i = 0; i < path.size(); ++i) {
    const bool advance = i > 0 && path[i].item == path[i - 1].item + 1 && dotOf(path[i].item) > 0;
    if (advance) {
      Frame& top = frames.back();
      top.children = trees.append(top.children, trees.leaf(symbolAt(top.item)));
      top.item = path[i].item;
      ++position;
    } else {
      frames.push_back({path[i].item, position, -1});
    }
  }
  const int marker = position;
  computeTokenCosts(token);
  bool tokenShifted = false;
  auto shiftLeaf = [&](int symbol) {
    Frame& top = frames.back();
    top.children = trees.append(top.children, trees.leaf(symbol));
    ++top.item;
    ++position;
  };
  if (shift) {
    if (symbolAt(frames.back().item) != token) return false;
    shiftLeaf(token);
    tokenShifted = true;
  }
  for (int steps = 0; steps < 1000000; ++steps) {
    Frame& top = frames.back();
    if (top.item == kRootDone) break;
    const int x = top.item == kRootBefore ? g_.startSymbol : symbolAt(top.item);
    if (x < 0) {  // complete: reduce into the frame below
      const int rule = -x;
      const int node = trees.node(lhsOf(rule), rule, top.children);
      frames.pop_back();
      if (frames.empty()) return false;
      Frame& parent = frames.back();
      parent.children = trees.append(parent.children, node);
      parent.item = parent.item == kRootBefore ? kRootDone : parent.item + 1;
      continue;
    }
    if (tokenShifted) {
      shiftLeaf(x);
      continue;
    }
    if (x == token) {
      shiftLeaf(x);
      tokenShifted = true;
      continue;
    }
    if (isToken(x)) return false;
    const std::size_t v = static_cast<std::size_t>(x - g_.ntokens);
    int rule = 0;
    if (token != 0 && bitTest(first_.data() + v * words_, token))
      rule = towardToken_[v];
    else if (nullable(x))
      rule = emptyRule_[v];
    if (rule == 0) return false;
    frames.push_back({g_.rrhs[static_cast<std::size_t>(rule)], position, -1});
  }
  if (frames.size() != 1 || frames.back().item != kRootDone) return false;
  const int root = trees.children(frames.back().children).front();
  example = render(trees, root, marker, false);
  derivation = render(trees, root, marker, true);
  return true;
}

// The rules of a tree in preorder, leaves as their negated symbols.
std::vector<int> ruleSignature(const Trees& trees, int root) {
  std::vector<int> out;
  std::vector<int> open{root};
  while (!open.empty()) {
    const int n = open.back();
    open.pop_back();
    const TreeNode& node = trees[n];
    out.push_back(node.rule == 0 ? -node.symbol - 1 : node.rule);
    std::vector<int> children = trees.children(node.children);
    open.insert(open.end(), children.rbegin(), children.rend());
  }
  return out;
}

// The leaves (or, with `derivation`, the bracketed tree) with the marker
// before leaf number `marker`.
std::string Explainer::render(const Trees& trees, int root, int marker, bool derivation) const {
  std::string out;
  int leaves = 0;
  auto word = [&](const char* text) {
    if (!out.empty()) out += ' ';
    out += text;
  };
  // Iterative, as derivations through long chains of rules are deep: a node
  // to open, or (-1) a bracket to close.
  std::vector<int> open{root};
  while (!open.empty()) {
    const int n = open.back();
    open.pop_back();
    if (n < 0) {
      word("]");
      continue;
    }
    const TreeNode& node = trees[n];
    if (node.rule == 0) {
      if (leaves++ == marker) word(".");
      word(name(node.symbol));
      continue;
    }
    if (derivation) {
      word(name(node.symbol));
      word("->");
      word("[");
      open.push_back(-1);
    }
    const std::vector<int> children = trees.children(node.children);
    open.insert(open.end(), children.rbegin(), children.rend());
  }
  if (leaves == marker) {
    // The marker after the last leaf: the conflict is on the end of the input.
    std::size_t insertAt = out.size();
    if (derivation)
      while (insertAt >= 2 && out.compare(insertAt - 2, 2, " ]") == 0) insertAt -= 2;
    out.insert(insertAt, insertAt == 0 ? "." : " .");
  }
  return out;
}

// ---------------------------------------------------------------------------
// The search for one sentential form with two derivations

struct Sim {
  std::vector<Frame> frames;  // frames[0] is the root, or a frame from the prefix
  int pending = -1;           // a reduced tree whose parent frame is not chosen yet
  int pendingStart = 0;
};

struct Configuration {
  Sim sims[2];
  bool tokenShifted = false;
  int position = 0;  // the length of the input so far
  int cost = 0;
};

bool Explainer::unifyingSearch(const Prefix& prefix, int token, const int items[2],
                               std::chrono::steady_clock::time_point deadline, ConflictExplanation& conflict) {
  Trees trees;
  const int n = static_cast<int>(prefix.symbols.size());
  std::vector<int> leaves;
  for (int symbol : prefix.symbols) leaves.push_back(trees.leaf(symbol));

  auto isDone = [](const Sim& sim) { return sim.pending < 0 && sim.frames.back().item == kRootDone; };
  auto nextSymbol = [&](const Sim& sim) {
    const int item = sim.frames.back().item;
    return item == kRootBefore ? g_.startSymbol : symbolAt(item);
  };
  // Reduces complete frames while the frame below is known.
  auto settle = [&](Sim& sim) {
    while (sim.pending < 0) {
      Frame& top = sim.frames.back();
      if (top.item < 0 || symbolAt(top.item) >= 0) return;
      const int rule = -symbolAt(top.item);
      const int node = trees.node(lhsOf(rule), rule, top.children);
      const int start = top.start;
      sim.frames.pop_back();
      if (sim.frames.empty()) {
        sim.pending = node;
        sim.pendingStart = start;
        return;
      }
      Frame& parent = sim.frames.back();
      parent.children = trees.append(parent.children, node);
      parent.item = parent.item == kRootBefore ? kRootDone : parent.item + 1;
    }
  };
  // What decides a parser's future: its frames' items, where the bottom frame
  // begins, and a tree waiting for its parent. The trees themselves do not.
  auto simKey = [&](const Sim& sim) {
    std::string key;
    auto put = [&](int v) {
      key.push_back(static_cast<char>(v & 0xff));
      key.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    put(sim.pending >= 0 ? trees[sim.pending].symbol : -1);
    if (sim.pending >= 0) put(sim.pendingStart);
    put(sim.frames.empty() ? 0 : sim.frames.front().start);
    put(static_cast<int>(sim.frames.size()));
    for (const Frame& f : sim.frames) put(f.item);
    return key;
  };
  auto keyOf = [&](const Configuration& c) {
    return simKey(c.sims[0]) + '|' + simKey(c.sims[1]) + (c.tokenShifted ? '1' : '0');
  };

  std::vector<Configuration> configurations;
  using Entry = std::pair<int, int>;  // cost, configuration; cheapest and oldest first
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  std::unordered_set<std::string> seen;
  auto add = [&](Configuration c) {
    settle(c.sims[0]);
    settle(c.sims[1]);
    configurations.push_back(std::move(c));
    queue.push({configurations.back().cost, static_cast<int>(configurations.size()) - 1});
  };

  {
    Configuration start;
    start.position = n;
    for (int k = 0; k < 2; ++k) {
      Frame frame{items[k], n - dotOf(items[k]), -1};
      for (int i = frame.start; i < n; ++i) frame.children = trees.append(frame.children, leaves[static_cast<std::size_t>(i)]);
      start.sims[k].frames.push_back(frame);
    }
    add(std::move(start));
  }

  // When both stacks hold the same frames after the token, whatever finishes
  // one finishes the other: the rest of every rule as it stands, and for a
  // frame from the prefix the parent that reaches the start soonest.
  auto finishTogether = [&](Configuration& c) -> bool {
    for (int guard = 0; guard < 100000; ++guard) {
      if (isDone(c.sims[0]) && isDone(c.sims[1])) return true;
      if (c.sims[0].pending >= 0 || c.sims[1].pending >= 0) {
        if (c.sims[0].pending < 0 || c.sims[1].pending < 0) return false;
        // Breadth first over (nonterminal, start) toward the start symbol at 0.
        using Place = std::pair<int, int>;  // a nonterminal and where it begins
        const Place pending{trees[c.sims[0].pending].symbol, c.sims[0].pendingStart};
        struct Step {
          int parentItem;
          Place before;
        };
        std::map<Place, Step> from;
        std::deque<Place> open{pending};
        from[pending] = {-1, pending};
        int parentItem = -1;
        const bool root = pending == Place{g_.startSymbol, 0};
        if (!root) {
          Place goal{-1, -1};
          while (!open.empty() && goal.first < 0) {
            const auto [b, j] = open.front();
            open.pop_front();
            for (int p : closure(prefix.states[static_cast<std::size_t>(j)])) {
              if (symbolAt(p) != b) continue;
              const Place up{lhsOf(ruleOf(p)), j - dotOf(p)};
              if (from.count(up)) continue;
              from[up] = {p, {b, j}};
              if (up == Place{g_.startSymbol, 0}) {
                goal = up;
                break;
              }
              open.push_back(up);
            }
          }
          if (goal.first < 0) return false;
          // Back to the first step up from the pending tree.
          for (Place k = goal;;) {
            const Step& step = from[k];
            if (step.before == pending) {
              parentItem = step.parentItem;
              break;
            }
            k = step.before;
          }
        }
        const int at = pending.second;
        for (Sim& sim : c.sims) {
          Frame frame;
          if (root) {
            frame = {kRootDone, 0, trees.append(-1, sim.pending)};
          } else {
            frame = {parentItem + 1, at - dotOf(parentItem), -1};
            for (int i = frame.start; i < at; ++i) frame.children = trees.append(frame.children, leaves[static_cast<std::size_t>(i)]);
            frame.children = trees.append(frame.children, sim.pending);
          }
          sim.frames.push_back(frame);
          sim.pending = -1;
          settle(sim);
        }
        continue;
      }
      const int x = nextSymbol(c.sims[0]);
      if (x != nextSymbol(c.sims[1]) || x < 0) return false;
      const int leaf = trees.leaf(x);
      for (Sim& sim : c.sims) {
        Frame& top = sim.frames.back();
        top.children = trees.append(top.children, leaf);
        top.item = top.item == kRootBefore ? kRootDone : top.item + 1;
        settle(sim);
      }
    }
    return false;
  };

  // Two finished parsers: their trees, when they differ (by their rules; two
  // rules alike in text still make two derivations), are the example.
  auto succeed = [&](const Configuration& c) {
    const int roots[2] = {trees.children(c.sims[0].frames.back().children).front(),
                          trees.children(c.sims[1].frames.back().children).front()};
    if (ruleSignature(trees, roots[0]) == ruleSignature(trees, roots[1])) return false;
    conflict.form = render(trees, roots[0], n, false);
    for (int k = 0; k < 2; ++k) conflict.derivation[k] = render(trees, roots[k], n, true);
    return true;
  };

  std::size_t expansions = 0;
  while (!queue.empty()) {
    if (configurations.size() > kMaxConfigurations) {
      conflict.why = "the search for a unifying example reached its size limit";
      return false;
    }
    if ((++expansions & 63) == 0 && run_.clock() >= deadline) {
      conflict.why = deadline == runDeadline_ ? "the run's time budget for unifying examples was spent"
                                              : "the search for a unifying example ran out of time";
      return false;
    }
    const int index = queue.top().second;
    queue.pop();
    Configuration c = configurations[static_cast<std::size_t>(index)];
    if (!seen.insert(keyOf(c)).second) continue;

    if (c.tokenShifted && simKey(c.sims[0]) == simKey(c.sims[1])) {
      Configuration finished = c;
      if (finishTogether(finished) && succeed(finished)) return true;
    }

    // A pending tree gets each parent its prefix state offers.
    bool branched = false;
    for (int k = 0; k < 2 && !branched; ++k) {
      const Sim& sim = c.sims[k];
      if (sim.pending < 0) continue;
      branched = true;
      const int b = trees[sim.pending].symbol;
      const int j = sim.pendingStart;
      if (b == g_.startSymbol && j == 0) {
        Configuration next = c;
        next.sims[k].frames = {{kRootDone, 0, trees.append(-1, sim.pending)}};
        next.sims[k].pending = -1;
        next.cost += 1;
        add(std::move(next));
      }
      for (int p : closure(prefix.states[static_cast<std::size_t>(j)])) {
        if (symbolAt(p) != b) continue;
        Configuration next = c;
        Frame frame{p + 1, j - dotOf(p), -1};
        for (int i = frame.start; i < j; ++i) frame.children = trees.append(frame.children, leaves[static_cast<std::size_t>(i)]);
        frame.children = trees.append(frame.children, sim.pending);
        next.sims[k].frames = {frame};
        next.sims[k].pending = -1;
        next.cost += 1;
        add(std::move(next));
      }
    }
    if (branched) continue;

    const bool done0 = isDone(c.sims[0]);
    const bool done1 = isDone(c.sims[1]);
    if (done0 && done1) {
      if (!c.tokenShifted && token != 0) continue;
      if (succeed(c)) return true;
      continue;
    }
    const int x[2] = {done0 ? -1 : nextSymbol(c.sims[0]), done1 ? -1 : nextSymbol(c.sims[1])};
    // The symbol that must come next, when one is known: the conflict's token
    // first, then what a parser about to shift a token needs.
    auto required = [&](int other) {
      if (!c.tokenShifted) return token == 0 ? -1 : token;
      if (x[other] < 0) return -1;
      return isToken(x[other]) ? x[other] : -2;
    };
    // Shift one symbol in both.
    if (x[0] >= 0 && x[0] == x[1] && (c.tokenShifted || x[0] == token)) {
      Configuration next = c;
      const int leaf = trees.leaf(x[0]);
      for (Sim& sim : next.sims) {
        Frame& top = sim.frames.back();
        top.children = trees.append(top.children, leaf);
        top.item = top.item == kRootBefore ? kRootDone : top.item + 1;
      }
      next.tokenShifted = true;
      next.position += 1;
      next.cost += 2;
      add(std::move(next));
    }
    // Open a rule before a nonterminal. When both parsers expect the same
    // symbol, shifting it in both is what usually unifies; opening rules
    // there stays possible but comes later.
    const int openCost = x[0] == x[1] ? 4 : 1;
    for (int k = 0; k < 2; ++k) {
      if (x[k] < g_.ntokens) continue;
      const int need = required(1 - k);
      const int other = x[1 - k];
      forEachRule(x[k], [&](int rule) {
        const int first = g_.rrhs[static_cast<std::size_t>(rule)];
        if (need == -1 && !suffixNullable(first)) return;
        if (need >= 0 && !suffixStartsWith(first, need) && !suffixNullable(first)) return;
        // Whatever both parsers shift next must be able to begin both.
        if (need == -2 && !suffixNullable(first) && !nullable(other) && !sharesFirst(first, other)) return;
        Configuration next = c;
        next.sims[k].frames.push_back({first, c.position, -1});
        next.cost += openCost;
        add(std::move(next));
      });
    }
  }
  conflict.why = "no unifying example extends this prefix";
  return false;
}

// ---------------------------------------------------------------------------
// One conflict

void Explainer::explain(ConflictExplanation& conflict) {
  const int state = conflict.state;
  const int token = conflict.token;
  auto endItem = [&](int rule) {
    int i = g_.rrhs[static_cast<std::size_t>(rule)];
    while (symbolAt(i) >= 0) ++i;
    return i;
  };
  const bool shift = !conflict.shiftItems.empty();
  const bool firstIsReduction = !shift && !conflict.accept;
  // The first choice: the shift (or accepting), else the first reduction; the
  // second: the (next) reduction.
  const int items[2] = {shift ? conflict.shiftItems.front() : firstIsReduction ? endItem(conflict.rules[0]) : -1,
                        endItem(firstIsReduction ? conflict.rules[1] : conflict.rules[0])};

  // The reduction needs the token after its rule, so its path leads.
  std::vector<PathStep> reducePath = shortestPath(state, items[1], true, token, nullptr);
  if (reducePath.empty()) {
    conflict.why = "no input reaches the conflict";
    return;
  }
  const Prefix prefix = prefixOf(reducePath);
  std::string path;
  for (int symbol : prefix.symbols) path += std::string(name(symbol)) + " ";
  path += ".";
  if (token != 0) path += std::string(" ") + name(token);
  conflict.path = path;

  if (conflict.accept) {
    // Accepting takes the input as it stands: the prefix is the whole example.
    conflict.why = "the other choice accepts the input here";
    conflict.example[0] = path;
    if (!exampleFromPath(reducePath, token, false, conflict.example[1], conflict.derivation[1]))
      conflict.example[1] = path;
    return;
  }
  std::vector<PathStep> otherPath = shortestPath(state, items[0], !shift, token, &prefix);
  if (otherPath.empty()) {
    conflict.ownPrefix = true;
    otherPath = shortestPath(state, items[0], !shift, token, nullptr);
  }

  const auto now = run_.clock();
  const auto conflictDeadline = now + std::chrono::milliseconds(run_.options.explainConflictMs);
  const auto deadline = std::min(conflictDeadline, runDeadline_);
  if (!conflict.ownPrefix && now < deadline) {
    const int searchItems[2] = {items[0], items[1]};
    if (unifyingSearch(prefix, token, searchItems, deadline, conflict)) {
      conflict.unifying = true;
      return;
    }
  } else if (!conflict.ownPrefix) {
    conflict.why = "the run's time budget for unifying examples was spent";
  } else {
    conflict.why = "no one input reaches both choices with this token next: the state merges contexts";
  }
  if (!exampleFromPath(reducePath, token, false, conflict.example[1], conflict.derivation[1]) ||
      otherPath.empty() || !exampleFromPath(otherPath, token, shift, conflict.example[0], conflict.derivation[0])) {
    if (conflict.example[1].empty()) conflict.example[1] = conflict.path;
    if (conflict.example[0].empty()) conflict.example[0] = conflict.path;
  }
}

void Explainer::explainAll() {
  const std::size_t nstates = static_cast<std::size_t>(a_.nstates());
  closures_.assign(nstates, {});
  closureDone_.assign(nstates, 0);
  for (int s = 0; s < a_.nstates(); ++s)
    if (!la_.consistent[static_cast<std::size_t>(s)]) collectConflicts(s);
  // A grammar without conflicts costs no more than this look.
  if (run_.explanations.conflicts.empty()) return;
  computeGrammarFacts();
  runDeadline_ = run_.clock() + std::chrono::milliseconds(run_.options.explainRunMs);
  for (ConflictExplanation& conflict : run_.explanations.conflicts) explain(conflict);
}

// ---------------------------------------------------------------------------
// The explanations as text, once resolution has run

const char* declarationOf(int assoc) {
  switch (assoc) {
    case kLeftAssoc: return "%left";
    case kRightAssoc: return "%right";
    case kNonAssoc: return "%nonassoc";
    case kPrecedenceOnly: return "%precedence";
    default: return "%token";
  }
}

// How resolution settled one conflict: what each reduction became against the
// shift, and what the parser does on the token in the end.
struct Outcome {
  std::vector<std::string> precedenceLines;
  bool byPrecedenceOnly = false;  // nothing of it is left for the default
  std::string action;             // "shift", "reduce by rule 3", "an error"
};

class Writer {
 public:
  explicit Writer(Run& run) : run_(run), g_(run.grammar) {}

  void writeState(int state);
  void message(const ConflictExplanation& conflict);

 private:
  const char* name(int symbol) const { return g_.tags[static_cast<std::size_t>(symbol)].c_str(); }
  int line(int rule) const {
    return static_cast<std::size_t>(rule) < g_.rline.size() ? g_.rline[static_cast<std::size_t>(rule)] : 0;
  }
  // The symbol whose precedence a rule carries: its %prec symbol, else its last token.
  int precedenceSymbol(int rule) const {
    if (g_.rprecsym[static_cast<std::size_t>(rule)] > 0) return g_.rprecsym[static_cast<std::size_t>(rule)];
    int last = 0;
    for (int i = g_.rrhs[static_cast<std::size_t>(rule)]; g_.ritem[static_cast<std::size_t>(i)] >= 0; ++i)
      if (g_.ritem[static_cast<std::size_t>(i)] < g_.ntokens) last = g_.ritem[static_cast<std::size_t>(i)];
    return last;
  }
  std::string declaration(int symbol) const {
    std::string text = declarationOf(g_.sassoc[static_cast<std::size_t>(symbol)]);
    const int at = static_cast<std::size_t>(symbol) < g_.sprecLine.size() ? g_.sprecLine[static_cast<std::size_t>(symbol)] : 0;
    if (at > 0) text += format(" at line %d", at);
    return text;
  }
  std::string item(int item) const;
  std::string kind(const ConflictExplanation& conflict) const;
  std::string choice(const ConflictExplanation& conflict, int which) const;
  Outcome outcome(const ConflictExplanation& conflict) const;
  void put(const std::string& text) { gf_printf(run_.report, "%s", text.c_str()); }

  Run& run_;
  const Grammar& g_;
};

std::string Writer::item(int item) const {
  int end = item;
  while (g_.ritem[static_cast<std::size_t>(end)] >= 0) ++end;
  const int rule = -g_.ritem[static_cast<std::size_t>(end)];
  std::string text = format("%s  ->  ", name(g_.rlhs[static_cast<std::size_t>(rule)]));
  for (int i = g_.rrhs[static_cast<std::size_t>(rule)]; i < item; ++i)
    text += format("%s ", name(g_.ritem[static_cast<std::size_t>(i)]));
  text += '.';
  for (int i = item; i < end; ++i) text += format(" %s", name(g_.ritem[static_cast<std::size_t>(i)]));
  text += format("   (rule %d, line %d)", rule, line(rule));
  return text;
}

std::string Writer::kind(const ConflictExplanation& conflict) const {
  if (conflict.shiftItems.empty() && !conflict.accept) return "reduce/reduce";
  return conflict.rules.size() > 1 ? "shift/reduce and reduce/reduce" : "shift/reduce";
}

// The label of the first (shift, or the first reduction) or second choice.
std::string Writer::choice(const ConflictExplanation& conflict, int which) const {
  const bool shift = !conflict.shiftItems.empty() || conflict.accept;
  if (which == 0 && shift) return conflict.accept ? "accept" : "shift";
  return format("reduce %d", conflict.rules[static_cast<std::size_t>(shift ? 0 : which)]);
}

// Replays, for this token alone, what resolution does in the state: each
// reduction with a precedence, in order, against the shift while the shift
// stands; then the table takes the shift if it is left, else the lowest rule.
Outcome Writer::outcome(const ConflictExplanation& conflict) const {
  Outcome result;
  const int t = conflict.token;
  bool shiftStands = !conflict.shiftItems.empty() || conflict.accept;
  bool error = false;
  std::vector<int> left;  // rules that keep the token
  bool decided = false;
  for (int rule : conflict.rules) {
    const int rulePrec = g_.rprec[static_cast<std::size_t>(rule)];
    const int tokenPrec = g_.sprec[static_cast<std::size_t>(t)];
    if (!shiftStands || rulePrec == 0 || tokenPrec == 0 ||
        (rulePrec == tokenPrec && g_.sassoc[static_cast<std::size_t>(t)] == kPrecedenceOnly)) {
      left.push_back(rule);
      continue;
    }
    decided = true;
    const int through = precedenceSymbol(rule);
    const std::string ruleSide = format("rule %d (through %s, %s)", rule, name(through), declaration(through).c_str());
    const std::string tokenSide = format("%s (%s)", name(t), declaration(t).c_str());
    if (tokenPrec < rulePrec) {
      result.precedenceLines.push_back(format("reduce, as %s binds tighter than %s", ruleSide.c_str(), tokenSide.c_str()));
      shiftStands = false;
      left.push_back(rule);
    } else if (tokenPrec > rulePrec) {
      result.precedenceLines.push_back(format("shift, as %s binds tighter than %s", tokenSide.c_str(), ruleSide.c_str()));
    } else {
      const int assoc = g_.sassoc[static_cast<std::size_t>(t)];
      const char* word = assoc == kRightAssoc ? "shift" : assoc == kLeftAssoc ? "reduce" : "an error";
      result.precedenceLines.push_back(format("%s, as %s and %s share one level, %s", word, ruleSide.c_str(), tokenSide.c_str(),
                                              declarationOf(assoc)));
      if (assoc != kRightAssoc) shiftStands = false;
      if (assoc == kLeftAssoc) left.push_back(rule);
      if (assoc == kNonAssoc) error = true;
    }
  }
  result.byPrecedenceOnly = decided && (shiftStands ? left.empty() : left.size() <= 1);
  if (shiftStands)
    result.action = conflict.accept ? std::string("accept") : format("shift %s", name(t));
  else if (!left.empty())
    result.action = format("reduce by rule %d", *std::min_element(left.begin(), left.end()));
  else
    result.action = error ? "an error (nonassociative)" : "an error";
  // A nonassociative token is an error whatever the other rules say.
  if (error) result.action = "an error (nonassociative)";
  return result;
}

void Writer::writeState(int state) {
  for (const ConflictExplanation& conflict : run_.explanations.conflicts) {
    if (conflict.state != state) continue;
    put(format("\nState %d on %s: %s conflict\n", state, name(conflict.token), kind(conflict).c_str()));
    for (std::int16_t shiftItem : conflict.shiftItems) put(format("    %-10s %s\n", "shift", item(shiftItem).c_str()));
    if (conflict.accept) put(format("    %-10s the input ends after %s\n", "accept", name(g_.startSymbol)));
    for (std::int16_t rule : conflict.rules) {
      int end = g_.rrhs[static_cast<std::size_t>(rule)];
      while (g_.ritem[static_cast<std::size_t>(end)] >= 0) ++end;
      put(format("    %-10s %s\n", format("reduce %d", rule).c_str(), item(end).c_str()));
    }
    put(format("    reached by: %s\n", conflict.path.c_str()));
    const std::string labels[2] = {choice(conflict, 0) + ":", choice(conflict, 1) + ":"};
    if (conflict.unifying) {
      put(format("    ambiguous, two derivations of: %s\n", conflict.form.c_str()));
      for (int k = 0; k < 2; ++k) put(format("      %-11s %s\n", labels[k].c_str(), conflict.derivation[k].c_str()));
    } else {
      put(format("    not proven ambiguous (%s); one example for each choice:\n", conflict.why.c_str()));
      for (int k = 0; k < 2; ++k) {
        put(format("      %-11s %s\n", labels[k].c_str(), conflict.example[k].c_str()));
        if (!conflict.derivation[k].empty()) put(format("      %-11s %s\n", "", conflict.derivation[k].c_str()));
      }
    }
    const Outcome result = outcome(conflict);
    for (const std::string& text : result.precedenceLines) put(format("    precedence: %s\n", text.c_str()));
    if (result.byPrecedenceOnly)
      put(format("    resolved by precedence: %s\n", result.action.c_str()));
    else
      put(format("    left to the default: %s; counted as a conflict\n", result.action.c_str()));
  }
}

void Writer::message(const ConflictExplanation& conflict) {
  const bool shift = !conflict.shiftItems.empty();
  const int reduceRule = conflict.rules.front();
  std::string between;
  if (conflict.accept) {
    between = format("accept and rule %d", reduceRule);
  } else if (shift) {
    int end = conflict.shiftItems.front();
    while (g_.ritem[static_cast<std::size_t>(end)] >= 0) ++end;
    between = format("shift (rule %d) and rule %d", -g_.ritem[static_cast<std::size_t>(end)], reduceRule);
  } else {
    between = format("rule %d and rule %d", conflict.rules[0], conflict.rules[1]);
  }
  const Outcome result = outcome(conflict);
  const std::string settled = result.byPrecedenceOnly ? "resolved by precedence: " + result.action
                                                      : "left to the default: " + result.action;
  const std::string verdict = conflict.unifying ? "ambiguous: " + conflict.form : "not proven ambiguous: " + conflict.path;
  run_.message_printf("\"%s\", line %d: %s conflict in state %d on %s between %s, %s; %s\n",
                      run_.displayName.c_str(), line(reduceRule), kind(conflict).c_str(), conflict.state,
                      name(conflict.token), between.c_str(), settled.c_str(), verdict.c_str());
}

}  // namespace

void write_state_explanations(Run& run, int state) {
  if (!run.options.explain || !run.report) return;
  Writer(run).writeState(state);
}

void message_explanations(Run& run) {
  if (!run.options.explain) return;
  Writer writer(run);
  for (const ConflictExplanation& conflict : run.explanations.conflicts) writer.message(conflict);
}

void find_counterexamples(Run& run) {
  run.explanations = Explanations();
  Explainer explainer(run);
  explainer.explainAll();
}

}  // namespace VerezAdavo
