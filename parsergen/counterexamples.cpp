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
// the two trees derive the same sentential form in two ways. Every pair of
// choices (each shift item against each reduction, each two reductions) starts
// in the one cheapest-first search. Without a result the explanation shows one
// example for each choice instead.
//
// Examples are shown from the lowest nonterminal the two derivations share,
// and a nonterminal that derives only a few tokens (or nothing, as bookkeeping
// rules and mid-rule actions do) is shown as those tokens.
//
// All of this work is counted in units (see Work), never timed, so a grammar
// is explained alike on every run and every machine.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <queue>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "format.h"
#include "phases.h"

namespace VerezAdavo {

namespace {

using yarel::format;

// A search holds at most this many configurations per conflict: a bound on
// memory, next to the budgets of work.
constexpr std::size_t kMaxConfigurations = 200000;
constexpr int kRootBefore = -1;  // the start frame before the start symbol
constexpr int kRootDone = -2;    // and after it
// A nonterminal is shown as tokens when every text it derives has at most
// this many tokens and the derivation shown has at most kShortNodes rules.
constexpr int kShortTokens = 3;
constexpr int kShortNodes = 6;

// ---------------------------------------------------------------------------
// Units of work
//
// The work is counted in steps: a configuration of the search is one step
// and one more for each rule frame it copies; a node or an edge of a path
// search, a step of building an example, a word of a rendering and a rule
// visited while computing facts are a step each. A unit of the budgets is
// kStepsPerUnit steps, about a microsecond on a typical machine (2020s, one
// core; under two on the shared build machine), so `-X 200,5000` (the
// default) allows about a fifth of a second per conflict and five seconds
// per run. The clock is only a last guard for a machine
// that stalls: it stops the work at ten microseconds a unit plus ten seconds,
// far beyond any ordinary run.
constexpr long long kStepsPerUnit = 32;

class Work {
 public:
  enum Limit { kNone, kConflict, kRun, kGuard };

  explicit Work(Run& run) : run_(run), runLeft_(steps(run.options.explainRunUnits)) {
    guardAt_ = run.clock() + std::chrono::seconds(10) +
               std::chrono::microseconds(std::min<long long>(run.options.explainRunUnits, 1LL << 40) * 10);
  }
  static long long steps(long long units) { return std::min<long long>(units, 1LL << 50) * kStepsPerUnit; }
  // Whole units, rounded up.
  static long long units(long long steps) { return (steps + kStepsPerUnit - 1) / kStepsPerUnit; }

  void startConflict(long long budget) {
    conflictLeft_ = budget;
    if (limit_ == kConflict) limit_ = kNone;
  }
  long long conflictLeft() const { return conflictLeft_; }
  // Holds back all but `cap` of the conflict's budget; returns what it held back.
  long long holdBack(long long cap) {
    const long long held = std::max(0LL, conflictLeft_ - cap);
    conflictLeft_ -= held;
    return held;
  }
  void giveBack(long long held) {
    conflictLeft_ += held;
    if (limit_ == kConflict) limit_ = kNone;
  }

  // Takes n units before the step they pay for; false (and nothing taken)
  // when a budget cannot pay, and from then on until a new conflict starts.
  bool spend(long long n) {
    if (limit_ != kNone) return false;
    if (n > runLeft_) return stop(kRun);
    if (n > conflictLeft_) return stop(kConflict);
    runLeft_ -= n;
    conflictLeft_ -= n;
    spent_ += n;
    if ((sinceClock_ += n) >= 4096) {
      sinceClock_ = 0;
      if (run_.clock() >= guardAt_) return stop(kGuard);
    }
    return true;
  }
  // Work that must be finished once begun (the grammar's facts, writing out
  // an example found): counted as far as the budgets reach, never cut short.
  void count(long long n) {
    const long long paid = std::min({n, runLeft_, conflictLeft_});
    runLeft_ -= paid;
    conflictLeft_ -= paid;
    spent_ += paid;
    if (paid < n && limit_ == kNone) limit_ = runLeft_ == 0 ? kRun : kConflict;
  }
  bool out() const { return limit_ != kNone; }
  Limit limit() const { return limit_; }
  long long spent() const { return spent_; }

 private:
  bool stop(Limit limit) {
    limit_ = limit;
    return false;
  }

  Run& run_;
  long long runLeft_;
  long long conflictLeft_ = 1LL << 62;  // no conflict's budget before the first conflict
  long long spent_ = 0;
  long long sinceClock_ = 0;
  Limit limit_ = kNone;
  std::chrono::steady_clock::time_point guardAt_;
};

const char* whyStopped(Work::Limit limit) {
  switch (limit) {
    case Work::kRun: return "the run's budget for explanations was spent";
    case Work::kGuard: return "the explanations reached their time limit, a guard against a stalled machine";
    default: return "the conflict's budget for explanations was spent";
  }
}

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
  std::size_t nodeCount() const { return nodes_.size(); }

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

// Where the search starts: one prefix and the items of two choices in its
// last state.
struct SearchStart {
  int prefix = 0;
  int items[2] = {0, 0};
  int choices[2] = {kShiftChoice, kShiftChoice};
};

// What a conflict's search needs, kept between the rounds of the run.
struct Plan {
  std::vector<Prefix> prefixes;
  std::vector<SearchStart> starts;
  bool again = false;  // the first round stopped at its share of the budget
};

// A unifying example: two trees in one arena, the leaf of the conflict's
// token, and the two choices.
struct Found {
  Trees trees;
  int roots[2] = {0, 0};
  int marker = 0;
  int choices[2] = {kShiftChoice, kShiftChoice};
  int start = 0;
};

const char* declarationOf(int assoc) {
  switch (assoc) {
    case kLeftAssoc: return "%left";
    case kRightAssoc: return "%right";
    case kNonAssoc: return "%nonassoc";
    case kPrecedenceOnly: return "%precedence";
    default: return "%token";
  }
}

// How resolution settles one conflict: what each reduction becomes against the
// shift, and what the parser does on the token in the end. Depends on the
// grammar's precedences alone, so the search can skip what precedence decides.
struct Outcome {
  std::vector<std::string> precedenceLines;
  bool byPrecedenceOnly = false;  // nothing of it is left for the default
  std::string action;             // "shift", "reduce by rule 3", "an error"
};

int precedenceSymbol(const Grammar& g, int rule) {
  if (g.rprecsym[static_cast<std::size_t>(rule)] > 0) return g.rprecsym[static_cast<std::size_t>(rule)];
  int last = 0;
  for (int i = g.rrhs[static_cast<std::size_t>(rule)]; g.ritem[static_cast<std::size_t>(i)] >= 0; ++i)
    if (g.ritem[static_cast<std::size_t>(i)] < g.ntokens) last = g.ritem[static_cast<std::size_t>(i)];
  return last;
}

std::string declarationText(const Grammar& g, int symbol) {
  std::string text = declarationOf(g.sassoc[static_cast<std::size_t>(symbol)]);
  const int at = static_cast<std::size_t>(symbol) < g.sprecLine.size() ? g.sprecLine[static_cast<std::size_t>(symbol)] : 0;
  if (at > 0) text += format(" at line %d", at);
  return text;
}

// Replays, for this token alone, what resolution does in the state: each
// reduction with a precedence, in order, against the shift while the shift
// stands; then the table takes the shift if it is left, else the lowest rule.
Outcome outcomeOf(const Grammar& g, const ConflictExplanation& conflict) {
  auto name = [&](int symbol) { return g.tags[static_cast<std::size_t>(symbol)].c_str(); };
  Outcome result;
  const int t = conflict.token;
  bool shiftStands = !conflict.shiftItems.empty() || conflict.accept;
  bool error = false;
  std::vector<int> left;  // rules that keep the token
  bool decided = false;
  for (int rule : conflict.rules) {
    const int rulePrec = g.rprec[static_cast<std::size_t>(rule)];
    const int tokenPrec = g.sprec[static_cast<std::size_t>(t)];
    if (!shiftStands || rulePrec == 0 || tokenPrec == 0 ||
        (rulePrec == tokenPrec && g.sassoc[static_cast<std::size_t>(t)] == kPrecedenceOnly)) {
      left.push_back(rule);
      continue;
    }
    decided = true;
    const int through = precedenceSymbol(g, rule);
    const std::string ruleSide =
        format("rule %d (through %s, %s)", rule, name(through), declarationText(g, through).c_str());
    const std::string tokenSide = format("%s (%s)", name(t), declarationText(g, t).c_str());
    if (tokenPrec < rulePrec) {
      result.precedenceLines.push_back(
          format("reduce, as %s binds tighter than %s", ruleSide.c_str(), tokenSide.c_str()));
      shiftStands = false;
      left.push_back(rule);
    } else if (tokenPrec > rulePrec) {
      result.precedenceLines.push_back(
          format("shift, as %s binds tighter than %s", tokenSide.c_str(), ruleSide.c_str()));
    } else {
      const int assoc = g.sassoc[static_cast<std::size_t>(t)];
      const char* word = assoc == kRightAssoc ? "shift" : assoc == kLeftAssoc ? "reduce" : "an error";
      result.precedenceLines.push_back(format("%s, as %s and %s share one level, %s", word, ruleSide.c_str(),
                                              tokenSide.c_str(), declarationOf(assoc)));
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
    result.action = "an error";
  // A nonassociative token is an error whatever the other rules say.
  if (error) result.action = "an error (nonassociative)";
  return result;
}

class Explainer {
 public:
  explicit Explainer(Run& run)
      : run_(run), g_(run.grammar), a_(run.automaton), la_(run.lookaheads), words_(run.lookaheads.tokenSetSize),
        work_(run) {}

  void explainAll();

 private:
  // ---- Grammar facts. ----
  int ruleOf(int item) const { return ruleOfItem_[static_cast<std::size_t>(item)]; }
  int dotOf(int item) const { return item - g_.rrhs[static_cast<std::size_t>(ruleOf(item))]; }
  int symbolAt(int item) const { return g_.ritem[static_cast<std::size_t>(item)]; }  // < 0 at the end
  int lhsOf(int rule) const { return g_.rlhs[static_cast<std::size_t>(rule)]; }
  int endOf(int item) const {
    while (symbolAt(item) >= 0) ++item;
    return item;
  }
  int endItem(int rule) const { return endOf(g_.rrhs[static_cast<std::size_t>(rule)]); }
  bool isToken(int symbol) const { return symbol < g_.ntokens; }
  std::size_t var(int nonterminal) const { return static_cast<std::size_t>(nonterminal - g_.ntokens); }
  bool nullable(int symbol) const { return !isToken(symbol) && a_.nullable[var(symbol)]; }
  bool suffixStartsWith(int item, int token) const {
    return bitTest(itemFirst_.data() + static_cast<std::size_t>(item) * words_, token);
  }
  bool suffixNullable(int item) const { return itemNullable_[static_cast<std::size_t>(item)] != 0; }
  // Some token can begin both the rest of the item and the nonterminal.
  bool sharesFirst(int item, int nonterminal) const {
    const BitWord* a = itemFirst_.data() + static_cast<std::size_t>(item) * words_;
    const BitWord* b = first_.data() + var(nonterminal) * words_;
    for (int w = 0; w < words_; ++w)
      if (a[w] & b[w]) return true;
    return false;
  }
  const char* name(int symbol) const { return g_.tags[static_cast<std::size_t>(symbol)].c_str(); }
  template <typename F>
  void forEachRule(int nonterminal, F&& f) const {
    for (int i = a_.derivesStart[var(nonterminal)]; a_.derives[static_cast<std::size_t>(i)] >= 0; ++i)
      f(a_.derives[static_cast<std::size_t>(i)]);
  }
  // The rule through which a nonterminal is shown as a few tokens, or 0.
  int shortRule(int symbol) const { return isToken(symbol) ? 0 : shortRule_[var(symbol)]; }

  void computeGrammarFacts();
  void computeShortForms();
  const std::vector<int>& closure(int state);

  // ---- Conflicts. ----
  void collectConflicts(int state);
  void explain(ConflictExplanation& conflict, Plan& plan);
  void search(ConflictExplanation& conflict, Plan& plan, long long cap);

  // ---- Shortest paths. ----
  struct PathStep {
    int state;
    int item;
  };
  // A shortest path from the start to (state, item), among the shortest one
  // with the fewest error tokens; with needToken, the token can follow the
  // item's rule along it. Within `prefix` (when given) the path goes through
  // exactly its states. Empty when there is none or the work ran out.
  std::vector<PathStep> shortestPath(int state, int item, bool needToken, int token, const Prefix* prefix);
  Prefix prefixOf(const std::vector<PathStep>& path) const;

  // ---- Examples. ----
  enum class SearchEnd { kFound, kExhausted, kSizeLimit, kOutOfWork };
  SearchEnd unifyingSearch(const Plan& plan, int token, Found& found);
  // The tree of an example of one choice, built into `trees`; -1 when none.
  int exampleFromPath(Trees& trees, const std::vector<PathStep>& path, int token, bool shift);
  bool computeTokenCosts(int token);

  // ---- Presentation. ----
  struct Holder {
    int node;
    int begin;
    int end;
  };
  std::vector<Holder> holders(const Trees& trees, int root, int at);
  std::vector<int> leavesOf(const Trees& trees, int root);
  void presentUnifying(ConflictExplanation& conflict, const Trees& trees, const int roots[2], int marker,
                       const int choices[2]);
  ConflictExample presentExample(const Trees& trees, int root, int marker, int choice);
  std::string render(const Trees& trees, int root, int marker, bool derivation);
  std::string sentence(const std::vector<int>& symbols, int marker);

  Run& run_;
  const Grammar& g_;
  const Automaton& a_;
  const Lookaheads& la_;
  const int words_;
  Work work_;

  std::vector<int> ruleOfItem_;
  std::vector<BitWord> first_;  // by nonterminal index
  std::vector<BitWord> itemFirst_;
  std::vector<std::uint8_t> itemNullable_;
  std::vector<int> shortRule_;  // by nonterminal index
  std::vector<std::vector<int>> closures_;
  std::vector<std::uint8_t> closureDone_;
  std::vector<std::vector<int>> predecessors_;
  // Per token of a conflict: per nonterminal, the rule that brings the token
  // first soonest. And per nonterminal the rule that derives nothing soonest.
  std::map<int, std::vector<int>> towardToken_;
  std::vector<int> emptyRule_;
  std::vector<int> emptyCost_;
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
  work_.count(g_.nitems);

  // FIRST of every nonterminal, to a fixed point.
  first_.assign(static_cast<std::size_t>(g_.nvars) * words_, 0);
  auto firstOf = [&](int symbol) { return first_.data() + var(symbol) * words_; };
  for (bool changed = true; changed;) {
    changed = false;
    work_.count(g_.nitems);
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
    int end = endItem(r);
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
  work_.count(g_.nitems);

  const int nstates = a_.nstates();
  predecessors_.assign(static_cast<std::size_t>(nstates), {});
  const ShortLists& shifts = a_.shifts;
  for (int s = 0; s < nstates; ++s)
    for (std::int16_t target : shifts[static_cast<std::size_t>(s)])
      if (target > 0 && !a_.kernels[static_cast<std::size_t>(target)].empty())
        predecessors_[static_cast<std::size_t>(target)].push_back(s);
  work_.count(nstates);

  // Per nonterminal the rule that derives the empty text with the fewest rules.
  constexpr int kInfinite = 1 << 29;
  emptyCost_.assign(static_cast<std::size_t>(g_.nvars), kInfinite);
  emptyRule_.assign(static_cast<std::size_t>(g_.nvars), 0);
  for (bool changed = true; changed;) {
    changed = false;
    work_.count(g_.nitems);
    for (int r = 1; r <= g_.nrules; ++r) {
      if (lhsOf(r) < 0) continue;
      int c = 1;
      for (int i = g_.rrhs[static_cast<std::size_t>(r)]; symbolAt(i) >= 0 && c < kInfinite; ++i)
        c = isToken(symbolAt(i)) ? kInfinite : std::min(kInfinite, c + emptyCost_[var(symbolAt(i))]);
      const std::size_t v = var(lhsOf(r));
      if (c < emptyCost_[v]) emptyCost_[v] = c, emptyRule_[v] = r, changed = true;
    }
  }
  computeShortForms();
}

// The nonterminals shown as tokens: every text they derive is short, so the
// tokens of their shortest text stand for them without losing anything a
// reader needs (a keyword rule, an operator list, an empty bookkeeping rule).
// In the order in which a nonterminal's rules all become known: recursion
// never does, so a recursive nonterminal is never short.
void Explainer::computeShortForms() {
  const std::size_t nvars = static_cast<std::size_t>(g_.nvars);
  std::vector<int> longest(nvars, 0), shortest(nvars, 0), nodes(nvars, 0);
  std::vector<int> rulesLeft(nvars, 0);
  std::vector<int> unknownIn(static_cast<std::size_t>(g_.nrules) + 1, 0);
  std::vector<std::vector<int>> usedBy(nvars);
  std::vector<int> ready;
  shortRule_.assign(nvars, 0);
  std::vector<std::uint8_t> known(nvars, 0);
  for (int r = 1; r <= g_.nrules; ++r) {
    if (lhsOf(r) < 0) continue;
    ++rulesLeft[var(lhsOf(r))];
    for (int i = g_.rrhs[static_cast<std::size_t>(r)]; symbolAt(i) >= 0; ++i)
      if (!isToken(symbolAt(i))) {
        ++unknownIn[static_cast<std::size_t>(r)];
        usedBy[var(symbolAt(i))].push_back(r);
      }
  }
  for (int r = 1; r <= g_.nrules; ++r)
    if (lhsOf(r) >= 0 && unknownIn[static_cast<std::size_t>(r)] == 0 && --rulesLeft[var(lhsOf(r))] == 0)
      ready.push_back(lhsOf(r));
  work_.count(g_.nitems);
  constexpr int kLong = kShortTokens + 1;
  while (!ready.empty()) {
    const int n = ready.back();
    ready.pop_back();
    const std::size_t v = var(n);
    known[v] = 1;
    int best = 0, bestLength = 0, bestNodes = 0;
    int most = 0;
    forEachRule(n, [&](int rule) {
      int length = 0, low = 0, count = 1;
      for (int i = g_.rrhs[static_cast<std::size_t>(rule)]; symbolAt(i) >= 0; ++i) {
        const int x = symbolAt(i);
        length += isToken(x) ? 1 : longest[var(x)];
        low += isToken(x) ? 1 : shortest[var(x)];
        count += isToken(x) ? 0 : nodes[var(x)];
      }
      most = std::max(most, std::min(length, kLong));
      if (best == 0 || low < bestLength || (low == bestLength && count < bestNodes))
        best = rule, bestLength = low, bestNodes = count;
    });
    longest[v] = most;
    shortest[v] = std::min(bestLength, kLong);
    nodes[v] = std::min(bestNodes, kShortNodes + 1);
    if (most <= kShortTokens && bestNodes <= kShortNodes) shortRule_[v] = best;
    for (int r : usedBy[v]) {
      work_.count(1);
      if (--unknownIn[static_cast<std::size_t>(r)] == 0 && --rulesLeft[var(lhsOf(r))] == 0) ready.push_back(lhsOf(r));
    }
  }
  // A nonterminal that derives only the empty text is left out even when it
  // is recursive (`list : | list empty ;`): every rule of it holds only such
  // nonterminals, and its rule that derives nothing soonest shows it.
  std::vector<std::uint8_t> onlyEmpty(nvars, 0);
  for (std::size_t v = 0; v < nvars; ++v) onlyEmpty[v] = a_.nullable[v];
  for (bool changed = true; changed;) {
    changed = false;
    work_.count(g_.nitems);
    for (int r = 1; r <= g_.nrules; ++r) {
      if (lhsOf(r) < 0 || !onlyEmpty[var(lhsOf(r))]) continue;
      for (int i = g_.rrhs[static_cast<std::size_t>(r)]; symbolAt(i) >= 0; ++i)
        if (isToken(symbolAt(i)) || !onlyEmpty[var(symbolAt(i))]) {
          onlyEmpty[var(lhsOf(r))] = 0;
          changed = true;
          break;
        }
    }
  }
  for (std::size_t v = 0; v < nvars; ++v)
    if (onlyEmpty[v] && shortRule_[v] == 0) shortRule_[v] = emptyRule_[v];
  // A short nonterminal's shortest rule holds only short nonterminals (and an
  // empty one's only empty ones, each closer to nothing), so an expansion ends.
}

// The items of a state: its kernel and the first items of every rule that can
// begin after a dot in it.
const std::vector<int>& Explainer::closure(int state) {
  std::vector<int>& items = closures_[static_cast<std::size_t>(state)];
  if (closureDone_[static_cast<std::size_t>(state)]) return items;
  closureDone_[static_cast<std::size_t>(state)] = 1;
  std::vector<std::uint8_t> opened(static_cast<std::size_t>(g_.nvars), 0);
  auto open = [&](int nonterminal) {
    if (opened[var(nonterminal)]) return;
    opened[var(nonterminal)] = 1;
    forEachRule(nonterminal, [&](int rule) { items.push_back(g_.rrhs[static_cast<std::size_t>(rule)]); });
  };
  for (std::int16_t item : a_.kernels[static_cast<std::size_t>(state)]) items.push_back(item);
  if (state == 0) open(g_.startSymbol);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int x = symbolAt(items[i]);
    if (x >= g_.ntokens) open(x);
  }
  work_.count(static_cast<long long>(items.size()) + g_.nvars / 64);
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
      if (!conflict.shiftItems.empty()) conflict.shiftRule = -symbolAt(endOf(conflict.shiftItems.front()));
    }
    conflict.settled = outcomeOf(g_, conflict).byPrecedenceOnly;
    run_.explanations.conflicts.push_back(std::move(conflict));
  }
}

// ---------------------------------------------------------------------------
// Shortest paths

// Searched backwards from the conflict item: a step over a symbol costs one
// (and the error token a little more, so an ordinary construct comes first
// among paths of one length), a step into a rule nothing.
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
  auto stateOf = [&](const Node& n) { return prefix ? prefix->states[static_cast<std::size_t>(n.where)] : n.where; };
  constexpr long long kSymbolCost = 1LL << 20;
  std::unordered_map<std::uint64_t, std::uint64_t> next;  // toward the conflict item
  std::unordered_map<std::uint64_t, Node> nodes;
  std::unordered_map<std::uint64_t, long long> cost;
  using Entry = std::pair<long long, std::uint64_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;

  const Node target{prefix ? static_cast<int>(prefix->symbols.size()) : state, item, needToken};
  cost[key(target)] = 0;
  nodes[key(target)] = target;
  queue.push({0, key(target)});
  auto reach = [&](const Node& from, const Node& to, long long c) {
    const std::uint64_t k = key(to);
    auto it = cost.find(k);
    if (it != cost.end() && it->second <= c) return;
    cost[k] = c;
    nodes[k] = to;
    next[k] = key(from);
    queue.push({c, k});
  };

  while (!queue.empty()) {
    if (!work_.spend(1)) return {};
    const auto [c, nodeKey] = queue.top();
    queue.pop();
    if (cost[nodeKey] < c) continue;
    const Node node = nodes[nodeKey];
    const int s = stateOf(node);
    const int dot = dotOf(node.item);
    if (dot == 0 && s == 0 && lhsOf(ruleOf(node.item)) == g_.startSymbol && (!node.need || token == 0) &&
        (!prefix || node.where == 0)) {
      std::vector<PathStep> path;
      for (std::uint64_t k = nodeKey;;) {
        const Node& n = nodes[k];
        path.push_back({stateOf(n), n.item});
        auto it = next.find(k);
        if (it == next.end()) break;
        k = it->second;
      }
      return path;
    }
    if (dot > 0) {
      const long long step = kSymbolCost + (symbolAt(node.item - 1) == g_.errorToken ? 1 : 0);
      if (prefix) {
        if (node.where > 0) reach(node, {node.where - 1, node.item - 1, node.need}, c + step);
      } else {
        const auto& from = predecessors_[static_cast<std::size_t>(s)];
        if (!work_.spend(static_cast<long long>(from.size()))) return {};
        for (int p : from) reach(node, {p, node.item - 1, node.need}, c + step);
      }
      continue;
    }
    const int lhs = lhsOf(ruleOf(node.item));
    const std::vector<int>& items = closure(s);
    if (!work_.spend(static_cast<long long>(items.size()))) return {};
    for (int parent : items) {
      if (symbolAt(parent) != lhs) continue;
      bool need = false;
      if (node.need && !suffixStartsWith(parent + 1, token)) {
        if (!suffixNullable(parent + 1)) continue;
        need = true;
      }
      reach(node, {node.where, parent, need}, c);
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
// the token at the least expansion; it leads to a finite expansion.
bool Explainer::computeTokenCosts(int token) {
  if (towardToken_.count(token)) return true;
  constexpr int kInfinite = 1 << 29;
  const std::size_t nvars = static_cast<std::size_t>(g_.nvars);
  std::vector<int> cost(nvars, kInfinite);
  std::vector<int> toward(nvars, 0);
  for (bool changed = true; changed;) {
    changed = false;
    if (!work_.spend(g_.nitems)) return false;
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
        const std::size_t xv = var(x);
        if (bitTest(first_.data() + xv * words_, token)) {
          total = cost[xv] >= kInfinite ? kInfinite : c + cost[xv];
          break;
        }
        if (!nullable(x)) break;
        c += emptyCost_[xv];
      }
      const std::size_t v = var(lhsOf(r));
      if (total < cost[v]) cost[v] = total, toward[v] = r, changed = true;
    }
  }
  towardToken_[token] = std::move(toward);
  return true;
}

// Follows the path's frames, takes the choice (shift the token, or reduce the
// conflict item), brings the token next through the least expansion and
// finishes every open rule with its remaining symbols.
int Explainer::exampleFromPath(Trees& trees, const std::vector<PathStep>& path, int token, bool shift) {
  if (path.empty() || !computeTokenCosts(token)) return -1;
  const std::vector<int>& toward = towardToken_[token];
  std::vector<Frame> frames;
  int position = 0;
  frames.push_back({kRootBefore, 0, -1});
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!work_.spend(1)) return -1;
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
  bool tokenShifted = false;
  auto shiftLeaf = [&](int symbol) {
    Frame& top = frames.back();
    top.children = trees.append(top.children, trees.leaf(symbol));
    ++top.item;
    ++position;
  };
  if (shift) {
    if (symbolAt(frames.back().item) != token) return -1;
    shiftLeaf(token);
    tokenShifted = true;
  }
  for (;;) {
    if (!work_.spend(1)) return -1;
    Frame& top = frames.back();
    if (top.item == kRootDone) break;
    const int x = top.item == kRootBefore ? g_.startSymbol : symbolAt(top.item);
    if (x < 0) {  // complete: reduce into the frame below
      const int rule = -x;
      const int node = trees.node(lhsOf(rule), rule, top.children);
      frames.pop_back();
      if (frames.empty()) return -1;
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
    if (isToken(x)) return -1;
    int rule = 0;
    if (token != 0 && bitTest(first_.data() + var(x) * words_, token))
      rule = toward[var(x)];
    else if (nullable(x))
      rule = emptyRule_[var(x)];
    if (rule == 0) return -1;
    frames.push_back({g_.rrhs[static_cast<std::size_t>(rule)], position, -1});
  }
  if (frames.size() != 1 || frames.back().item != kRootDone) return -1;
  return trees.children(frames.back().children).front();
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

// ---------------------------------------------------------------------------
// Presentation

// The nodes on the way from `root` down to leaf number `at`, each with the
// leaves it spans; just the root when `at` lies past the last leaf.
std::vector<Explainer::Holder> Explainer::holders(const Trees& trees, int root, int at) {
  std::vector<int> counts(trees.nodeCount(), -1);
  auto leafCount = [&](int node) {
    std::vector<int> stack{node};
    while (!stack.empty()) {
      const int n = stack.back();
      if (counts[static_cast<std::size_t>(n)] >= 0) {
        stack.pop_back();
        continue;
      }
      work_.count(1);
      if (trees[n].rule == 0) {
        counts[static_cast<std::size_t>(n)] = 1;
        stack.pop_back();
        continue;
      }
      bool ready = true;
      int sum = 0;
      for (int child : trees.children(trees[n].children)) {
        if (counts[static_cast<std::size_t>(child)] < 0) {
          ready = false;
          stack.push_back(child);
        } else {
          sum += counts[static_cast<std::size_t>(child)];
        }
      }
      if (ready) {
        counts[static_cast<std::size_t>(n)] = sum;
        stack.pop_back();
      }
    }
    return counts[static_cast<std::size_t>(node)];
  };
  std::vector<Holder> chain{{root, 0, leafCount(root)}};
  if (at >= chain.back().end) return chain;
  for (;;) {
    const Holder here = chain.back();
    if (trees[here.node].rule == 0) break;
    int begin = here.begin;
    bool found = false;
    for (int child : trees.children(trees[here.node].children)) {
      const int n = leafCount(child);
      if (at < begin + n) {
        chain.push_back({child, begin, begin + n});
        found = true;
        break;
      }
      begin += n;
    }
    if (!found) break;
  }
  return chain;
}

std::vector<int> Explainer::leavesOf(const Trees& trees, int root) {
  std::vector<int> out;
  std::vector<int> open{root};
  while (!open.empty()) {
    const int n = open.back();
    open.pop_back();
    work_.count(1);
    if (trees[n].rule == 0) {
      out.push_back(trees[n].symbol);
      continue;
    }
    std::vector<int> children = trees.children(trees[n].children);
    open.insert(open.end(), children.rbegin(), children.rend());
  }
  return out;
}

// Two derivations of one form, shown from the lowest nonterminal they share:
// the deepest node over the conflict's token that both trees have, with the
// same symbol over the same leaves, and whose subtrees differ there.
void Explainer::presentUnifying(ConflictExplanation& conflict, const Trees& trees, const int roots[2], int marker,
                                const int choices[2]) {
  int shown[2] = {roots[0], roots[1]};
  int begin = 0;
  // The end of the input is a conflict of the whole text: keep the start symbol.
  if (conflict.token != 0) {
    const std::vector<Holder> chains[2] = {holders(trees, roots[0], marker), holders(trees, roots[1], marker)};
    bool done = false;
    for (auto a = chains[0].rbegin(); a != chains[0].rend() && !done; ++a) {
      if (trees[a->node].rule == 0) continue;
      for (const Holder& b : chains[1]) {
        if (b.begin != a->begin || b.end != a->end || trees[b.node].rule == 0 ||
            trees[b.node].symbol != trees[a->node].symbol)
          continue;
        if (ruleSignature(trees, a->node) == ruleSignature(trees, b.node)) continue;
        shown[0] = a->node;
        shown[1] = b.node;
        begin = a->begin;
        done = true;
        break;
      }
    }
  }
  conflict.unifying = true;
  conflict.form = render(trees, shown[0], marker - begin, false);
  conflict.examples.clear();
  for (int k = 0; k < 2; ++k)
    conflict.examples.push_back({choices[k], conflict.form, render(trees, shown[k], marker - begin, true)});
}

// One example of one choice, shown from the lowest nonterminal that spans the
// conflict point (what comes before it and the token after it).
ConflictExample Explainer::presentExample(const Trees& trees, int root, int marker, int choice) {
  int shown = root;
  int begin = 0;
  for (const Holder& h : holders(trees, root, marker))
    if (trees[h.node].rule != 0 && (h.begin < marker || marker == 0)) shown = h.node, begin = h.begin;
  return {choice, render(trees, shown, marker - begin, false), render(trees, shown, marker - begin, true)};
}

// The leaves (or, with `derivation`, the bracketed tree) with the marker
// before leaf number `marker`. A leaf that is a short nonterminal is shown as
// its tokens (in a derivation: as the rules that derive them).
std::string Explainer::render(const Trees& trees, int root, int marker, bool derivation) {
  std::string out;
  int leaves = 0;
  auto word = [&](const char* text) {
    if (!out.empty()) out += ' ';
    out += text;
  };
  // Iterative, as derivations through long chains of rules are deep. An entry
  // is a node to open, a symbol shown through its short rule, or a bracket to close.
  enum Kind { kNode, kShort, kClose };
  struct Open {
    Kind kind;
    int value;
  };
  std::vector<Open> open{{kNode, root}};
  auto openShort = [&](int symbol) {
    const int rule = shortRule(symbol);
    if (derivation) {
      word(name(symbol));
      word("->");
      word("[");
      open.push_back({kClose, 0});
    }
    std::vector<int> rhs;
    for (int i = g_.rrhs[static_cast<std::size_t>(rule)]; symbolAt(i) >= 0; ++i) rhs.push_back(symbolAt(i));
    for (auto it = rhs.rbegin(); it != rhs.rend(); ++it) open.push_back({kShort, *it});
  };
  while (!open.empty()) {
    const Open entry = open.back();
    open.pop_back();
    work_.count(1);
    if (entry.kind == kClose) {
      word("]");
      continue;
    }
    if (entry.kind == kShort) {
      if (shortRule(entry.value) != 0)
        openShort(entry.value);
      else
        word(name(entry.value));
      continue;
    }
    const TreeNode& node = trees[entry.value];
    if (node.rule == 0) {
      if (leaves++ == marker) word(".");
      if (shortRule(node.symbol) != 0)
        openShort(node.symbol);
      else
        word(name(node.symbol));
      continue;
    }
    if (derivation) {
      word(name(node.symbol));
      word("->");
      word("[");
      open.push_back({kClose, 0});
    }
    const std::vector<int> children = trees.children(node.children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) open.push_back({kNode, *it});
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

// A sequence of symbols as the examples show it, the marker before symbol
// number `marker`.
std::string Explainer::sentence(const std::vector<int>& symbols, int marker) {
  Trees trees;
  std::string out;
  for (std::size_t i = 0; i <= symbols.size(); ++i) {
    if (static_cast<int>(i) == marker) out += out.empty() ? "." : " .";
    if (i == symbols.size()) break;
    const std::string text = render(trees, trees.leaf(symbols[i]), -1, false);
    if (!text.empty()) out += (out.empty() ? "" : " ") + text;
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
  int start = 0;  // the search start it came from
  bool tokenShifted = false;
  int position = 0;  // the length of the input so far
  int cost = 0;
};

Explainer::SearchEnd Explainer::unifyingSearch(const Plan& plan, int token, Found& found) {
  Trees& trees = found.trees;
  std::vector<std::vector<int>> leavesOfPrefix;
  for (const Prefix& prefix : plan.prefixes) {
    leavesOfPrefix.emplace_back();
    for (int symbol : prefix.symbols) leavesOfPrefix.back().push_back(trees.leaf(symbol));
  }
  auto prefixOfStart = [&](int start) -> const Prefix& {
    return plan.prefixes[static_cast<std::size_t>(plan.starts[static_cast<std::size_t>(start)].prefix)];
  };
  auto leavesOfStart = [&](int start) -> const std::vector<int>& {
    return leavesOfPrefix[static_cast<std::size_t>(plan.starts[static_cast<std::size_t>(start)].prefix)];
  };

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
    std::string key = simKey(c.sims[0]) + '|' + simKey(c.sims[1]) + (c.tokenShifted ? '1' : '0');
    key.push_back(static_cast<char>(c.start & 0xff));
    key.push_back(static_cast<char>((c.start >> 8) & 0xff));
    return key;
  };

  std::vector<Configuration> configurations;
  using Entry = std::pair<int, int>;  // cost, configuration; cheapest and oldest first
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  std::unordered_set<std::string> seen;
  // A configuration costs a unit, and one more for every frame it copies.
  auto add = [&](Configuration c) {
    if (!work_.spend(1 + static_cast<long long>(c.sims[0].frames.size() + c.sims[1].frames.size()))) return false;
    settle(c.sims[0]);
    settle(c.sims[1]);
    configurations.push_back(std::move(c));
    queue.push({configurations.back().cost, static_cast<int>(configurations.size()) - 1});
    return true;
  };

  for (std::size_t s = 0; s < plan.starts.size(); ++s) {
    const SearchStart& from = plan.starts[s];
    const Prefix& prefix = plan.prefixes[static_cast<std::size_t>(from.prefix)];
    const int n = static_cast<int>(prefix.symbols.size());
    Configuration start;
    start.start = static_cast<int>(s);
    start.position = n;
    for (int k = 0; k < 2; ++k) {
      Frame frame{from.items[k], n - dotOf(from.items[k]), -1};
      for (int i = frame.start; i < n; ++i)
        frame.children = trees.append(frame.children, leavesOfPrefix[static_cast<std::size_t>(from.prefix)][static_cast<std::size_t>(i)]);
      start.sims[k].frames.push_back(frame);
    }
    if (!add(std::move(start))) return SearchEnd::kOutOfWork;
  }

  // When both stacks hold the same frames after the token, whatever finishes
  // one finishes the other: the rest of every rule as it stands, and for a
  // frame from the prefix the parent that reaches the start soonest.
  auto finishTogether = [&](Configuration& c) -> bool {
    const Prefix& prefix = prefixOfStart(c.start);
    const std::vector<int>& leaves = leavesOfStart(c.start);
    for (;;) {
      if (!work_.spend(1)) return false;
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
            const std::vector<int>& items = closure(prefix.states[static_cast<std::size_t>(j)]);
            if (!work_.spend(static_cast<long long>(items.size()))) return false;
            for (int p : items) {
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
            for (int i = frame.start; i < at; ++i)
              frame.children = trees.append(frame.children, leaves[static_cast<std::size_t>(i)]);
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
  };

  // Two finished parsers: their trees, when they differ (by their rules; two
  // rules alike in text still make two derivations), are the example.
  auto succeed = [&](const Configuration& c) {
    const int roots[2] = {trees.children(c.sims[0].frames.back().children).front(),
                          trees.children(c.sims[1].frames.back().children).front()};
    if (ruleSignature(trees, roots[0]) == ruleSignature(trees, roots[1])) return false;
    const SearchStart& from = plan.starts[static_cast<std::size_t>(c.start)];
    found.roots[0] = roots[0];
    found.roots[1] = roots[1];
    found.marker = static_cast<int>(prefixOfStart(c.start).symbols.size());
    found.choices[0] = from.choices[0];
    found.choices[1] = from.choices[1];
    found.start = c.start;
    return true;
  };

  while (!queue.empty()) {
    if (configurations.size() > kMaxConfigurations) return SearchEnd::kSizeLimit;
    if (work_.out()) return SearchEnd::kOutOfWork;
    const int index = queue.top().second;
    queue.pop();
    Configuration c = configurations[static_cast<std::size_t>(index)];
    if (!seen.insert(keyOf(c)).second) continue;
    const Prefix& prefix = prefixOfStart(c.start);
    const std::vector<int>& leaves = leavesOfStart(c.start);

    if (c.tokenShifted && simKey(c.sims[0]) == simKey(c.sims[1])) {
      Configuration finished = c;
      if (finishTogether(finished) && succeed(finished)) return SearchEnd::kFound;
      if (work_.out()) return SearchEnd::kOutOfWork;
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
        if (!add(std::move(next))) return SearchEnd::kOutOfWork;
      }
      for (int p : closure(prefix.states[static_cast<std::size_t>(j)])) {
        if (symbolAt(p) != b) continue;
        Configuration next = c;
        Frame frame{p + 1, j - dotOf(p), -1};
        for (int i = frame.start; i < j; ++i)
          frame.children = trees.append(frame.children, leaves[static_cast<std::size_t>(i)]);
        frame.children = trees.append(frame.children, sim.pending);
        next.sims[k].frames = {frame};
        next.sims[k].pending = -1;
        next.cost += 1;
        if (!add(std::move(next))) return SearchEnd::kOutOfWork;
      }
    }
    if (branched) continue;

    const bool done0 = isDone(c.sims[0]);
    const bool done1 = isDone(c.sims[1]);
    if (done0 && done1) {
      if (!c.tokenShifted && token != 0) continue;
      if (succeed(c)) return SearchEnd::kFound;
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
      if (!add(std::move(next))) return SearchEnd::kOutOfWork;
    }
    // Open a rule before a nonterminal. When both parsers expect the same
    // symbol, shifting it in both is what usually unifies; opening rules
    // there stays possible but comes later.
    const int openCost = x[0] == x[1] ? 4 : 1;
    for (int k = 0; k < 2; ++k) {
      if (x[k] < g_.ntokens) continue;
      const int need = required(1 - k);
      const int other = x[1 - k];
      bool ok = true;
      forEachRule(x[k], [&](int rule) {
        if (!ok) return;
        const int first = g_.rrhs[static_cast<std::size_t>(rule)];
        if (need == -1 && !suffixNullable(first)) return;
        if (need >= 0 && !suffixStartsWith(first, need) && !suffixNullable(first)) return;
        // Whatever both parsers shift next must be able to begin both.
        if (need == -2 && !suffixNullable(first) && !nullable(other) && !sharesFirst(first, other)) return;
        Configuration next = c;
        next.sims[k].frames.push_back({first, c.position, -1});
        next.cost += openCost;
        ok = add(std::move(next));
      });
      if (!ok) return SearchEnd::kOutOfWork;
    }
  }
  return SearchEnd::kExhausted;
}

// ---------------------------------------------------------------------------
// One conflict

void Explainer::explain(ConflictExplanation& conflict, Plan& plan) {
  const int state = conflict.state;
  const int token = conflict.token;
  const bool shift = !conflict.shiftItems.empty();
  auto stopped = [&] { conflict.why = whyStopped(work_.limit()); };

  // A path to each reduction with the token next: the prefixes the search may
  // start from; the first one found leads.
  std::vector<std::vector<PathStep>> reducePaths;
  for (int rule : conflict.rules) {
    reducePaths.push_back(shortestPath(state, endItem(rule), true, token, nullptr));
    if (work_.out()) return stopped();
  }
  std::size_t lead = 0;
  while (lead < reducePaths.size() && reducePaths[lead].empty()) ++lead;
  if (lead == reducePaths.size()) {
    conflict.why = "no input reaches the conflict";
    return;
  }
  const Prefix leadPrefix = prefixOf(reducePaths[lead]);
  {
    std::vector<int> symbols = leadPrefix.symbols;
    if (token != 0) symbols.push_back(token);
    conflict.path = sentence(symbols, static_cast<int>(leadPrefix.symbols.size()));
  }

  // One example for each choice: within the lead's prefix where the choice
  // fits it, so that the examples differ only after the conflict point.
  Trees trees;
  struct Shown {
    int choice;
    int root;
    int marker;
  };
  std::vector<Shown> shown;
  auto exampleOf = [&](int choice, int item, bool isShift, const std::vector<PathStep>& own) -> Shown {
    if (work_.out()) return {choice, -1, 0};
    std::vector<PathStep> path = shortestPath(state, item, !isShift, token, &leadPrefix);
    if (path.empty() && !work_.out()) path = own.empty() ? shortestPath(state, item, !isShift, token, nullptr) : own;
    if (work_.out()) return {choice, -1, 0};
    return {choice, exampleFromPath(trees, path, token, isShift), static_cast<int>(prefixOf(path).symbols.size())};
  };
  if (conflict.accept) {
    // Accepting takes the input as it stands: the prefix is the whole example.
    conflict.why = "the other choice accepts the input here";
    shown.push_back({kShiftChoice, -1, 0});
  } else if (shift) {
    shown.push_back(exampleOf(kShiftChoice, conflict.shiftItems.front(), true, {}));
  }
  for (std::size_t i = 0; i < conflict.rules.size(); ++i)
    shown.push_back(exampleOf(conflict.rules[i], endItem(conflict.rules[i]), false, reducePaths[i]));
  for (const Shown& s : shown)
    conflict.examples.push_back(s.root >= 0 ? presentExample(trees, s.root, s.marker, s.choice)
                                            : ConflictExample{s.choice, conflict.path, ""});
  if (work_.out()) return stopped();
  if (conflict.accept) return;

  // Two examples that are one sequence of symbols derived in two ways are a
  // unifying example already.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const Shown& a = shown[i];
      const Shown& b = shown[j];
      if (a.root < 0 || b.root < 0 || a.marker != b.marker) continue;
      if (leavesOf(trees, a.root) != leavesOf(trees, b.root)) continue;
      if (ruleSignature(trees, a.root) == ruleSignature(trees, b.root)) continue;
      const int roots[2] = {a.root, b.root};
      const int choices[2] = {a.choice, b.choice};
      presentUnifying(conflict, trees, roots, a.marker, choices);
      return;
    }
  }

  // The search starts from every pair of choices: each shift item against
  // each reduction, and each two reductions, in the prefix of the later
  // reduction when the earlier one fits it with the token next.
  for (std::size_t j = 0; j < conflict.rules.size(); ++j) {
    if (reducePaths[j].empty()) continue;
    const int prefixIndex = static_cast<int>(plan.prefixes.size());
    plan.prefixes.push_back(prefixOf(reducePaths[j]));
    const int reduceItem = endItem(conflict.rules[j]);
    for (std::int16_t item : conflict.shiftItems) {
      SearchStart start;
      start.prefix = prefixIndex;
      start.items[0] = item;
      start.items[1] = reduceItem;
      start.choices[0] = kShiftChoice;
      start.choices[1] = conflict.rules[j];
      plan.starts.push_back(start);
    }
    for (std::size_t i = 0; i < j; ++i) {
      const int otherItem = endItem(conflict.rules[i]);
      if (shortestPath(state, otherItem, true, token, &plan.prefixes.back()).empty()) {
        if (work_.out()) return stopped();
        continue;
      }
      SearchStart start;
      start.prefix = prefixIndex;
      start.items[0] = otherItem;
      start.items[1] = reduceItem;
      start.choices[0] = conflict.rules[i];
      start.choices[1] = conflict.rules[j];
      plan.starts.push_back(start);
    }
  }
  if (plan.starts.empty()) {
    conflict.ownPrefix = true;
    conflict.why = "no one input reaches both choices with this token next: the state merges contexts";
    return;
  }
  plan.again = true;
}

// Runs the conflict's search with at most `cap` of its budget.
void Explainer::search(ConflictExplanation& conflict, Plan& plan, long long cap) {
  const long long held = work_.holdBack(cap);
  Found found;
  const SearchEnd end = unifyingSearch(plan, conflict.token, found);
  const Work::Limit limit = work_.limit();
  const bool stoppedAtShare = end == SearchEnd::kOutOfWork && limit == Work::kConflict && held > 0;
  work_.giveBack(held);
  plan.again = stoppedAtShare;
  switch (end) {
    case SearchEnd::kFound:
      presentUnifying(conflict, found.trees, found.roots, found.marker, found.choices);
      if (found.choices[0] == kShiftChoice)
        conflict.shiftRule = ruleOf(plan.starts[static_cast<std::size_t>(found.start)].items[0]);
      plan.again = false;
      break;
    case SearchEnd::kExhausted: conflict.why = "no unifying example extends this prefix"; break;
    case SearchEnd::kSizeLimit: conflict.why = "the search for a unifying example reached its size limit"; break;
    case SearchEnd::kOutOfWork:
      conflict.why = limit == Work::kConflict ? "the search for a unifying example reached its budget"
                                               : whyStopped(limit);
      break;
  }
}

void Explainer::explainAll() {
  const std::size_t nstates = static_cast<std::size_t>(a_.nstates());
  closures_.assign(nstates, {});
  closureDone_.assign(nstates, 0);
  std::vector<ConflictExplanation>& conflicts = run_.explanations.conflicts;
  for (int s = 0; s < a_.nstates(); ++s)
    if (!la_.consistent[static_cast<std::size_t>(s)]) collectConflicts(s);
  // A grammar without conflicts costs no more than this look.
  if (conflicts.empty()) return;
  computeGrammarFacts();

  // Two rounds: first every conflict with a sixteenth of its budget for the
  // search, which finds the usual ambiguities; then the rest of its budget for
  // each search that stopped at its share, while the run's budget lasts. So a
  // few hard conflicts early in the grammar do not leave the easy ones after
  // them unexplained.
  const long long perConflict = Work::steps(run_.options.explainConflictUnits);
  const long long firstShare = std::max(perConflict / 16, std::min<long long>(perConflict, 1 << 16));
  const bool all = run_.options.explainSettled;
  std::vector<Plan> plans(conflicts.size());
  std::vector<long long> spent(conflicts.size(), 0);
  for (std::size_t i = 0; i < conflicts.size(); ++i) {
    ConflictExplanation& conflict = conflicts[i];
    if (conflict.settled && !all) continue;
    if (work_.limit() == Work::kRun || work_.limit() == Work::kGuard) {
      conflict.why = whyStopped(work_.limit());
      continue;
    }
    const long long before = work_.spent();
    work_.startConflict(perConflict);
    explain(conflict, plans[i]);
    if (plans[i].again) search(conflict, plans[i], firstShare);
    spent[i] = work_.spent() - before;
  }
  for (std::size_t i = 0; i < conflicts.size(); ++i) {
    ConflictExplanation& conflict = conflicts[i];
    if (!plans[i].again) continue;
    if (work_.limit() == Work::kRun || work_.limit() == Work::kGuard) {
      conflict.why = whyStopped(work_.limit());
      continue;
    }
    const long long before = work_.spent();
    work_.startConflict(perConflict - spent[i]);
    search(conflict, plans[i], perConflict);
    spent[i] += work_.spent() - before;
  }
  for (std::size_t i = 0; i < conflicts.size(); ++i) conflicts[i].work = Work::units(spent[i]);
  run_.explanations.work = Work::units(work_.spent());
}

// ---------------------------------------------------------------------------
// The explanations as text, once resolution has run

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
  bool brief(const ConflictExplanation& conflict) const { return conflict.settled && !run_.options.explainSettled; }
  std::string item(int item) const;
  std::string kind(const ConflictExplanation& conflict) const;
  std::string label(const ConflictExplanation& conflict, int choice) const;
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

std::string Writer::label(const ConflictExplanation& conflict, int choice) const {
  if (choice == kShiftChoice) return conflict.accept ? "accept" : "shift";
  return format("reduce %d", choice);
}

void Writer::writeState(int state) {
  for (const ConflictExplanation& conflict : run_.explanations.conflicts) {
    if (conflict.state != state) continue;
    const Outcome result = outcomeOf(g_, conflict);
    if (brief(conflict)) {
      // Settled as the grammar says: how, in one line.
      std::string how;
      for (const std::string& text : result.precedenceLines) how += (how.empty() ? "" : "; ") + text;
      put(format("State %d on %s: %s conflict settled by precedence: %s\n", state, name(conflict.token),
                 kind(conflict).c_str(), how.c_str()));
      continue;
    }
    put(format("\nState %d on %s: %s conflict\n", state, name(conflict.token), kind(conflict).c_str()));
    for (std::int16_t shiftItem : conflict.shiftItems) put(format("    %-10s %s\n", "shift", item(shiftItem).c_str()));
    if (conflict.accept) put(format("    %-10s the input ends after %s\n", "accept", name(g_.startSymbol)));
    for (std::int16_t rule : conflict.rules) {
      int end = g_.rrhs[static_cast<std::size_t>(rule)];
      while (g_.ritem[static_cast<std::size_t>(end)] >= 0) ++end;
      put(format("    %-10s %s\n", format("reduce %d", rule).c_str(), item(end).c_str()));
    }
    if (conflict.path.empty()) {
      put(format("    not explained (%s)\n", conflict.why.c_str()));
    } else {
      put(format("    reached by: %s\n", conflict.path.c_str()));
      if (conflict.unifying) {
        put(format("    ambiguous, two derivations of: %s\n", conflict.form.c_str()));
        for (const ConflictExample& example : conflict.examples)
          put(format("      %-11s %s\n", (label(conflict, example.choice) + ":").c_str(), example.derivation.c_str()));
      } else {
        put(format("    not proven ambiguous (%s); one example for each choice:\n", conflict.why.c_str()));
        for (const ConflictExample& example : conflict.examples) {
          put(format("      %-11s %s\n", (label(conflict, example.choice) + ":").c_str(), example.text.c_str()));
          if (!example.derivation.empty()) put(format("      %-11s %s\n", "", example.derivation.c_str()));
        }
      }
    }
    for (const std::string& text : result.precedenceLines) put(format("    precedence: %s\n", text.c_str()));
    if (result.byPrecedenceOnly)
      put(format("    resolved by precedence: %s\n", result.action.c_str()));
    else
      put(format("    left to the default: %s; counted as a conflict\n", result.action.c_str()));
  }
}

void Writer::message(const ConflictExplanation& conflict) {
  // What the grammar settles on purpose is no news in the message list.
  if (brief(conflict)) return;
  std::vector<std::string> choices;
  if (conflict.accept) choices.push_back("accept");
  if (!conflict.shiftItems.empty()) choices.push_back(format("shift (rule %d)", conflict.shiftRule));
  for (int rule : conflict.rules) choices.push_back(format("rule %d", rule));
  std::string between;
  for (std::size_t i = 0; i < choices.size(); ++i)
    between += (i == 0 ? "" : i + 1 == choices.size() ? " and " : ", ") + choices[i];
  const Outcome result = outcomeOf(g_, conflict);
  const std::string settled = result.byPrecedenceOnly ? "resolved by precedence: " + result.action
                                                      : "left to the default: " + result.action;
  const std::string verdict = conflict.unifying        ? "ambiguous: " + conflict.form
                              : conflict.path.empty() ? "not explained (" + conflict.why + ")"
                                                       : "not proven ambiguous: " + conflict.path;
  const int reduceRule = conflict.rules.front();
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
