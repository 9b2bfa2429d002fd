// Parse tables, before packing: takes the LALR(1) automaton with its lookahead
// sets, the goto entries and the edits of conflict resolution, and produces
// Tables — the default action of every state and its action row (the entries
// that differ from the default), the default goto of every nonterminal and its
// goto column. The records of the automaton, the lookaheads and the conflicts
// are released here: only the accessing symbols stay, for the rule data.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "phases.h"

namespace VerezAdavo {

namespace {

template <typename T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

class VectorMaker {
 public:
  explicit VectorMaker(Run& run) : run_(run), g_(run.grammar), tables_(run.tables) {}

  void makeActionRows();
  void makeDefaultGotos();

 private:
  void makeActionRow(int state, std::vector<int>& row, std::vector<int>& touched);
  // Adds the vector gathered in froms_ and tos_ and empties them.
  void addVector();

  Run& run_;
  const Grammar& g_;
  Tables& tables_;
  std::vector<std::int16_t> froms_;
  std::vector<std::int16_t> tos_;
};

void VectorMaker::addVector() {
  tables_.vectors.push_back({froms_, tos_});
  froms_.clear();
  tos_.clear();
}

// The action row of one state: reductions by lookahead, shifts, explicit
// errors, then the most frequent reduction made the default.
void VectorMaker::makeActionRow(int state, std::vector<int>& row, std::vector<int>& touched) {
  const Automaton& a = run_.automaton;
  const Lookaheads& la = run_.lookaheads;
  const Conflicts& c = run_.conflicts;
  const int ntokens = g_.ntokens;
  touched.clear();
  auto set = [&](int token, int action) {
    if (row[static_cast<std::size_t>(token)] == 0) touched.push_back(token);
    row[static_cast<std::size_t>(token)] = action;
  };

  const ShortLists::ConstList reductions = a.reductions[static_cast<std::size_t>(state)];
  const int firstEntry = la.laIndex[static_cast<std::size_t>(state)];
  const int endEntry = la.laIndex[static_cast<std::size_t>(state) + 1];
  if (!reductions.empty()) {
    // Later entries first, so that on a token in several sets the lowest rule wins.
    for (int entry = endEntry - 1; entry >= firstEntry; --entry) {
      const BitWord* lookaheads = la.laSet(entry);
      const int rule = la.laRule[static_cast<std::size_t>(entry)];
      for (int w = 0; w < la.tokenSetSize; ++w) {
        for (BitWord bits = lookaheads[w]; bits != 0; bits &= bits - 1) {
          const int token = w * 32 + std::countr_zero(bits);
          if (token < ntokens) set(token, -rule);
        }
      }
    }
  }

  bool noDefault = false;
  for (std::int16_t target : a.shifts[static_cast<std::size_t>(state)]) {
    if (target == 0) continue;
    const int symbol = la.accessingSymbol[static_cast<std::size_t>(target)];
    if (symbol >= ntokens) break;
    set(symbol, target);
    if (symbol == g_.errorToken) noDefault = true;
  }

  if (static_cast<std::size_t>(state) < c.errs.size())
    for (std::int16_t token : c.errs[static_cast<std::size_t>(state)]) set(token, kFlag);

  int defaultRule = 0;
  if (!reductions.empty() && !noDefault) {
    if (la.consistent[static_cast<std::size_t>(state)]) {
      defaultRule = reductions.front();
    } else {
      int best = 0;
      for (int entry = firstEntry; entry < endEntry; ++entry) {
        const int rule = la.laRule[static_cast<std::size_t>(entry)];
        int count = 0;
        for (int token : touched)
          if (row[static_cast<std::size_t>(token)] == -rule) ++count;
        if (count > best) {
          best = count;
          defaultRule = rule;
        }
      }
      if (best > 0) {
        for (int token : touched)
          if (row[static_cast<std::size_t>(token)] == -defaultRule) row[static_cast<std::size_t>(token)] = 0;
      }
    }
  }
  if (defaultRule == 0) {
    // Without a default an explicit error is the same as no entry.
    for (int token : touched)
      if (row[static_cast<std::size_t>(token)] == kFlag) row[static_cast<std::size_t>(token)] = 0;
  }
  tables_.defaultActions[static_cast<std::size_t>(state)] = defaultRule;

  std::sort(touched.begin(), touched.end());
  for (int token : touched) {
    const int action = row[static_cast<std::size_t>(token)];
    if (action != 0) {
      froms_.push_back(static_cast<std::int16_t>(token));
      tos_.push_back(static_cast<std::int16_t>(action));
    }
    row[static_cast<std::size_t>(token)] = 0;
  }
  addVector();
}

void VectorMaker::makeActionRows() {
  tables_.defaultActions.assign(static_cast<std::size_t>(tables_.nstates), 0);
  std::vector<int> row(static_cast<std::size_t>(g_.ntokens), 0);
  std::vector<int> touched;
  for (int state = 0; state < tables_.nstates; ++state) makeActionRow(state, row, touched);
}

// The most frequent target of each nonterminal becomes its default; the other
// gotos form its column.
void VectorMaker::makeDefaultGotos() {
  const Lookaheads& la = run_.lookaheads;
  tables_.defaultGotos.assign(static_cast<std::size_t>(g_.nvars), -1);
  std::vector<int> count(static_cast<std::size_t>(tables_.nstates), 0);
  for (int symbol = g_.ntokens; symbol < g_.nsyms; ++symbol) {
    const int first = la.gotoMap[static_cast<std::size_t>(symbol)];
    const int end = la.gotoMap[static_cast<std::size_t>(symbol) + 1];
    int best = -1;
    int bestCount = 0;
    for (int i = first; i < end; ++i) ++count[static_cast<std::size_t>(la.toState[static_cast<std::size_t>(i)])];
    for (int i = first; i < end; ++i) {
      const int target = la.toState[static_cast<std::size_t>(i)];
      const int n = count[static_cast<std::size_t>(target)];
      if (n > bestCount || (n == bestCount && target < best)) {
        best = target;
        bestCount = n;
      }
    }
    for (int i = first; i < end; ++i) count[static_cast<std::size_t>(la.toState[static_cast<std::size_t>(i)])] = 0;

    const int index = symbol - g_.ntokens;
    tables_.defaultGotos[static_cast<std::size_t>(index)] = best;
    for (int i = first; i < end; ++i) {
      if (la.toState[static_cast<std::size_t>(i)] == best) continue;
      froms_.push_back(la.fromState[static_cast<std::size_t>(i)]);
      tos_.push_back(la.toState[static_cast<std::size_t>(i)]);
    }
    addVector();
  }
}

}  // namespace

void make_table_vectors(Run& run) {
  Automaton& a = run.automaton;
  Lookaheads& la = run.lookaheads;
  Conflicts& c = run.conflicts;
  Tables& tables = run.tables;
  tables.nstates = a.nstates();
  tables.vectors.clear();
  // The kernels served the automaton and the report; nothing reads them now.
  a.kernels.release();
  release(a.states);

  VectorMaker maker(run);
  maker.makeActionRows();
  a.shifts.release();
  a.reductions.release();
  release(la.laIndex);
  release(la.laRule);
  release(la.laSets);
  release(la.consistent);
  release(c.errs);
  release(c.conflicted);

  maker.makeDefaultGotos();
  release(la.gotoMap);
  release(la.fromState);
  release(la.toState);
}

}  // namespace VerezAdavo
