// Conflict resolution: takes the Automaton and the Lookaheads and settles, in
// every inconsistent state, the shift/reduce conflicts between a token and a rule
// that both carry a precedence. It edits the automaton in place (blanked shifts,
// tokens taken out of lookahead sets) and produces Conflicts: the tokens that
// %nonassoc made errors, the states where conflicts remain, and the counts and
// summary lines that tell the user about them.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "phases.h"

namespace VerezAdavo {

namespace {

int countMembers(const BitWord* set, int words) {
  int n = 0;
  for (int w = 0; w < words; ++w) n += std::popcount(set[w]);
  return n;
}

bool intersects(const BitWord* a, const BitWord* b, int words) {
  for (int w = 0; w < words; ++w)
    if (a[w] & b[w]) return true;
  return false;
}

void orInto(BitWord* to, const BitWord* from, int words) {
  for (int w = 0; w < words; ++w) to[w] |= from[w];
}

class Resolver {
 public:
  explicit Resolver(Run& run)
      : run_(run), g_(run.grammar), a_(run.automaton), la_(run.lookaheads), c_(run.conflicts),
        words_(la_.tokenSetSize) {}

  void resolveAll() {
    const int nstates = a_.nstates();
    c_.conflicted.assign(static_cast<std::size_t>(nstates), 0);
    c_.errs.assign(static_cast<std::size_t>(nstates), {});
    c_.any = false;
    c_.shiftSet.assign(static_cast<std::size_t>(words_), 0);
    c_.lookaheadSet.assign(static_cast<std::size_t>(words_), 0);
    for (int s = 0; s < nstates; ++s) {
      if (la_.consistent[s]) continue;
      resolveState(s);
      // A state that precedence settled whole has no conflict line: its
      // explanations follow its resolution lines.
      if (!c_.conflicted[s]) write_state_explanations(run_, s);
    }
  }

 private:
  int symbolOf(int state) const { return la_.accessingSymbol[state]; }

  void resolveState(int s) {
    BitWord* lookahead = c_.lookaheadSet.data();
    collect_shifted_tokens(run_, s, lookahead);

    const int first = la_.laIndex[s];
    const int end = la_.laIndex[s + 1];
    for (int entry = first; entry < end; ++entry) {
      if (g_.rprec[la_.laRule[entry]] != 0 && intersects(la_.laSet(entry), lookahead, words_))
        resolveEntry(s, entry);
    }
    // What is left: a shift and a reduction, or two reductions, on one token.
    for (int entry = first; entry < end; ++entry) {
      const BitWord* set = la_.laSet(entry);
      if (intersects(set, lookahead, words_)) {
        c_.conflicted[s] = 1;
        c_.any = true;
      }
      orInto(lookahead, set, words_);
    }
  }

  // Settles the tokens that rule and shift both claim, by their precedences.
  void resolveEntry(int s, int entry) {
    const int rule = la_.laRule[entry];
    const int rulePrec = g_.rprec[rule];
    BitWord* lookahead = c_.lookaheadSet.data();
    BitWord* ruleSet = la_.laSet(entry);
    std::vector<std::int16_t> errors;
    for (int t = 0; t < g_.ntokens; ++t) {
      if (!bitTest(lookahead, t) || !bitTest(ruleSet, t)) continue;
      const int tokenPrec = g_.sprec[t];
      if (tokenPrec == 0) continue;  // left for the conflict count
      if (tokenPrec < rulePrec) {
        log(s, rule, t, "reduce");
        bitClear(lookahead, t);
        blankShift(s, t);
      } else if (tokenPrec > rulePrec) {
        log(s, rule, t, "shift");
        bitClear(ruleSet, t);
      } else if (g_.sassoc[t] == kPrecedenceOnly) {
        continue;  // left for the conflict count
      } else {
        const int assoc = g_.sassoc[t];
        if (assoc == kRightAssoc) log(s, rule, t, "shift");
        if (assoc == kLeftAssoc) log(s, rule, t, "reduce");
        if (assoc == kNonAssoc) log(s, rule, t, "an error");
        if (assoc != kRightAssoc) {
          bitClear(lookahead, t);
          blankShift(s, t);
        }
        if (assoc != kLeftAssoc) bitClear(ruleSet, t);
        if (assoc == kNonAssoc) errors.push_back(static_cast<std::int16_t>(t));
      }
    }
    c_.errs[s] = std::move(errors);
  }

  void blankShift(int s, int token) {
    for (std::int16_t& target : a_.shifts[s])
      if (target != 0 && symbolOf(target) == token) target = 0;
  }

  void log(int s, int rule, int token, const char* resolution) {
    if (!run_.options.verbose || !run_.report) return;
    gf_printf(run_.report, "Conflict in state %d between rule %d and token %s resolved as %s.\n", s, rule,
              g_.tags[token].c_str(), resolution);
  }

  Run& run_;
  const Grammar& g_;
  Automaton& a_;
  Lookaheads& la_;
  Conflicts& c_;
  const int words_;
};

struct StateCounts {
  int shiftReduce = 0;
  int reduceReduce = 0;
};

StateCounts countState(Run& run, int s) {
  const Automaton& a = run.automaton;
  Lookaheads& la = run.lookaheads;
  Conflicts& c = run.conflicts;
  const int words = la.tokenSetSize;
  const int first = la.laIndex[s];
  const int end = la.laIndex[s + 1];
  StateCounts counts;

  if (!a.shifts[s].empty()) {
    BitWord* shifted = c.shiftSet.data();
    BitWord* reduced = c.lookaheadSet.data();
    collect_shifted_tokens(run, s, shifted);
    std::fill(reduced, reduced + words, 0);
    for (int entry = first; entry < end; ++entry) orInto(reduced, la.laSet(entry), words);
    for (int w = 0; w < words; ++w) counts.shiftReduce += std::popcount(shifted[w] & reduced[w]);
  }
  if (end - first >= 2) {
    // seen: tokens of some earlier entry; twice: tokens of at least two entries.
    BitWord* seen = c.lookaheadSet.data();
    BitWord* twice = c.shiftSet.data();
    std::fill(seen, seen + words, 0);
    std::fill(twice, twice + words, 0);
    for (int entry = first; entry < end; ++entry) {
      const BitWord* set = la.laSet(entry);
      for (int w = 0; w < words; ++w) {
        twice[w] |= seen[w] & set[w];
        seen[w] |= set[w];
      }
    }
    counts.reduceReduce = countMembers(twice, words);
  }
  return counts;
}

void writeStateLine(Run& run, int s, const StateCounts& counts) {
  GenFile* report = run.report;
  gf_printf(report, "State %d contains", s);
  if (counts.shiftReduce == 1)
    gf_printf(report, " 1 shift/reduce conflict");
  else if (counts.shiftReduce > 1)
    gf_printf(report, " %d shift/reduce conflicts", counts.shiftReduce);
  if (counts.shiftReduce > 0 && counts.reduceReduce > 0) gf_printf(report, " and");
  if (counts.reduceReduce == 1)
    gf_printf(report, " 1 reduce/reduce conflict");
  else if (counts.reduceReduce > 1)
    gf_printf(report, " %d reduce/reduce conflicts", counts.reduceReduce);
  gf_printf(report, ".\n");
}

// Counts the conflicts of every flagged state into the run's totals; with
// writeLines, each such state also gets its line in the report file.
void countConflicts(Run& run, bool writeLines) {
  Conflicts& c = run.conflicts;
  c.srTotal = 0;
  c.rrTotal = 0;
  for (int s = 0; s < run.automaton.nstates(); ++s) {
    if (!c.conflicted[s]) continue;
    const StateCounts counts = countState(run, s);
    c.srTotal += counts.shiftReduce;
    c.rrTotal += counts.reduceReduce;
    if (writeLines && run.report) {
      writeStateLine(run, s, counts);
      write_state_explanations(run, s);
    }
  }
}

// One message line, unless the conflicts are exactly the ones %expect announced.
void writeSummary(Run& run) {
  const int sr = run.conflicts.srTotal;
  const int rr = run.conflicts.rrTotal;
  if (sr == run.grammar.expectedConflicts && rr == 0) return;
  if (run.options.fixedNames) {
    run.message_printf("conflicts: ");
    if (sr > 0) run.message_printf(" %d shift/reduce", sr);
    if (sr > 0 && rr > 0) run.message_putc(',');
    if (rr > 0) run.message_printf(" %d reduce/reduce", rr);
    run.message_putc('\n');
    return;
  }
  run.message_printf("%s contains", run.displayName.c_str());
  if (sr == 1)
    run.message_printf(" 1 shift/reduce conflict");
  else if (sr > 1)
    run.message_printf(" %d shift/reduce conflicts", sr);
  if (sr > 0 && rr > 0) run.message_printf(" and");
  if (rr == 1)
    run.message_printf(" 1 reduce/reduce conflict");
  else if (rr > 1)
    run.message_printf(" %d reduce/reduce conflicts", rr);
  run.message_putc('.');
  run.message_putc('\n');
}

}  // namespace

bool collect_shifted_tokens(const Run& run, int state, BitWord* set) {
  std::fill(set, set + run.lookaheads.tokenSetSize, 0);
  bool shiftsError = false;
  for (std::int16_t target : run.automaton.shifts[static_cast<std::size_t>(state)]) {
    if (target == 0) continue;
    const int symbol = run.lookaheads.accessingSymbol[static_cast<std::size_t>(target)];
    if (symbol >= run.grammar.ntokens) break;
    bitSet(set, symbol);
    if (symbol == run.grammar.errorToken) shiftsError = true;
  }
  return shiftsError;
}

void resolve_conflicts(Run& run) {
  Resolver resolver(run);
  resolver.resolveAll();
}

void conflict_log_terse(Run& run) {
  if (!run.conflicts.any) return;
  countConflicts(run, false);
  writeSummary(run);
}

void conflict_log_report(Run& run) {
  if (!run.conflicts.any) return;
  countConflicts(run, true);
  writeSummary(run);
}

}  // namespace VerezAdavo
