// Verbose state report (-v).
//
// Takes the automaton with its lookahead sets, the edits of conflict
// resolution and the grammar's names, and writes to the report file, after
// the lists of the reduction and the conflict lines: the token types, then for
// every state its kernel items, shifts, explicit errors, reductions (with the
// ones that lose to a shift or an earlier rule in brackets) and gotos.
#include <algorithm>
#include <bit>
#include <vector>

#include "phases.h"

namespace VerezAdavo {

namespace {

// Prints the automaton state by state through one Reporter, which write_report builds once and
// drives from the token types to the last state. For each state the kernel items come first, then
// writeActions walks the shift list, handing an inconsistent state's reductions to writeReductions
// before it finishes the list with the gotos. The two token sets are borrowed from the conflict
// data and overwritten, so nothing may rely on their contents across a report. Only
// writeReductions uses them, and it refills the shift set for each state.
class Reporter {
 public:
  explicit Reporter(Run& run)
      : run_(run),
        g_(run.grammar),
        a_(run.automaton),
        la_(run.lookaheads),
        c_(run.conflicts),
        out_(run.report),
        shiftSet_(run.conflicts.shiftSet),
        lookaheadSet_(run.conflicts.lookaheadSet) {
    // The working sets of conflict resolution serve here too.
    shiftSet_.assign(static_cast<std::size_t>(la_.tokenSetSize), 0);
    // Both sets get the word count of a lookahead set, because writeReductions combines them with
    // those sets word by word.
    lookaheadSet_.assign(static_cast<std::size_t>(la_.tokenSetSize), 0);
  }

  void writeTokenTypes();
  void writeState(int state);

 private:
  const char* name(int symbol) const { return g_.tags[static_cast<std::size_t>(symbol)].c_str(); }
  int accessing(int state) const { return la_.accessingSymbol[static_cast<std::size_t>(state)]; }
  ShortLists::ConstList shifts(int state) const { return a_.shifts[static_cast<std::size_t>(state)]; }
  // The error table may be shorter than the list of states; a state past its end has no explicit
  // errors. The static empty vector keeps the returned reference valid after the call.
  const std::vector<std::int16_t>& errors(int state) const {
    static const std::vector<std::int16_t> none;
    return static_cast<std::size_t>(state) < c_.errs.size() ? c_.errs[static_cast<std::size_t>(state)] : none;
  }

  void writeItems(int state);
  void writeActions(int state);
  void writeReductions(int state);
  // Shift set := the tokens the state shifts; true when it shifts the error token.
  bool collectShiftedTokens(int state);
  void reduceLine(int token, int rule, bool bracketed);

  const Run& run_;
  const Grammar& g_;
  const Automaton& a_;
  const Lookaheads& la_;
  const Conflicts& c_;
  GenFile* out_;
  std::vector<BitWord>& shiftSet_;
  std::vector<BitWord>& lookaheadSet_;
};

void Reporter::writeTokenTypes() {
  gf_printf(out_, "\n\ntoken types:\n");
  gf_printf(out_, " type %d is %s\n", -1, name(0));
  for (int user = 0; user <= g_.maxUserToken; ++user) {
    const int symbol = g_.translations[static_cast<std::size_t>(user)];
    // Several user numbers may map to symbol 2, "$illegal.", which stands for numbers without a
    // token of their own, so they get no line.
    if (symbol != 2) gf_printf(out_, " type %d is %s\n", user, name(symbol));
  }
}

// An item is an index into ritem that marks the dot. Scanning forward to the first negative entry
// gives both the end of the rule and its number. With ritem holding B, C, -1 from index 0, item 1
// prints "B . C   (rule 1)", and item 2 puts the dot last.
void Reporter::writeItems(int state) {
  const ShortLists::ConstList kernel = a_.kernels[static_cast<std::size_t>(state)];
  for (std::int16_t item : kernel) {
    int end = item;
    while (g_.ritem[static_cast<std::size_t>(end)] >= 0) ++end;
    const int rule = -g_.ritem[static_cast<std::size_t>(end)];
    gf_printf(out_, "    %s  ->  ", name(g_.rlhs[static_cast<std::size_t>(rule)]));
    for (int i = g_.rrhs[static_cast<std::size_t>(rule)]; i < item; ++i)
      gf_printf(out_, "%s ", name(g_.ritem[static_cast<std::size_t>(i)]));
    gf_putc('.', out_);
    for (int i = item; i < end; ++i) gf_printf(out_, " %s", name(g_.ritem[static_cast<std::size_t>(i)]));
    gf_printf(out_, "   (rule %d)\n", rule);
  }
  if (!kernel.empty()) gf_putc('\n', out_);
}

void Reporter::writeActions(int state) {
  const ShortLists::ConstList targets = shifts(state);
  const ShortLists::ConstList reductions = a_.reductions[static_cast<std::size_t>(state)];
  if (targets.empty() && reductions.empty()) {
    gf_printf(out_, "    NO ACTIONS\n");
    return;
  }

  // The index outlives the loop: it stops at the first target entered on a nonterminal, and the
  // goto loop below resumes there. This needs the token targets to stand before the nonterminal
  // ones in the list. A target of 0 marks no transition.
  std::size_t i = 0;
  for (; i < targets.size(); ++i) {
    const int target = targets[i];
    if (target == 0) continue;
    const int symbol = accessing(target);
    if (symbol >= g_.ntokens) break;
    gf_printf(out_, "    %-4s\tshift, and go to state %d\n", name(symbol), target);
  }
  if (i > 0) gf_putc('\n', out_);

  const std::vector<std::int16_t>& errs = errors(state);
  for (std::int16_t token : errs)
    if (token != 0) gf_printf(out_, "    %-4s\terror (nonassociative)\n", name(token));
  if (!errs.empty()) gf_putc('\n', out_);

  if (!reductions.empty()) {
    // A consistent state reduces by its one rule without looking at the token, so no lookahead set
    // is consulted.
    if (la_.consistent[static_cast<std::size_t>(state)]) {
      const int rule = reductions.front();
      gf_printf(out_, "    $default\treduce using rule %d (%s)\n\n", rule,
                name(g_.rlhs[static_cast<std::size_t>(rule)]));
    } else {
      writeReductions(state);
    }
  }

  if (i < targets.size()) {
    for (; i < targets.size(); ++i) {
      const int target = targets[i];
      if (target != 0) gf_printf(out_, "    %-4s\tgo to state %d\n", name(accessing(target)), target);
    }
    gf_putc('\n', out_);
  }
}

bool Reporter::collectShiftedTokens(int state) {
  return collect_shifted_tokens(run_, state, shiftSet_.data());
}

void Reporter::reduceLine(int token, int rule, bool bracketed) {
  gf_printf(out_, bracketed ? "    %-4s\t[reduce using rule %d (%s)]\n" : "    %-4s\treduce using rule %d (%s)\n",
            name(token), rule, name(g_.rlhs[static_cast<std::size_t>(rule)]));
}

// The reductions of an inconsistent state: which tokens reduce by which rule,
// which reductions lose (in brackets), and the default.
void Reporter::writeReductions(int state) {
  const int first = la_.laIndex[static_cast<std::size_t>(state)];
  const int end = la_.laIndex[static_cast<std::size_t>(state) + 1];
  const int words = la_.tokenSetSize;
  auto rule = [&](int entry) { return static_cast<int>(la_.laRule[static_cast<std::size_t>(entry)]); };

  const bool noDefault = collectShiftedTokens(state);
  for (std::int16_t token : errors(state))
    if (token != 0) bitSet(shiftSet_.data(), token);

  // With a single reduction, only the tokens it loses to a shift or an explicit error need a line;
  // $default covers the rest. A state that shifts the error token has no default and takes the
  // general path.
  if (end - first == 1 && !noDefault) {
    const BitWord* lookaheads = la_.laSet(first);
    for (int token = 0; token < g_.ntokens; ++token)
      if (bitTest(lookaheads, token) && bitTest(shiftSet_.data(), token)) reduceLine(token, rule(first), true);
    gf_printf(out_, "    $default\treduce using rule %d (%s)\n\n", rule(first),
              name(g_.rlhs[static_cast<std::size_t>(rule(first))]));
    return;
  }

  // The default is the entry with the most tokens that no shift, explicit
  // error or earlier entry claims.
  int defaultEntry = -1;
  // Starting at 0 with a strict comparison, a tie keeps the earlier entry, and an entry with no
  // unclaimed token never becomes the default. If a is shifted, entry 0 has {a, b} and entry 1 has
  // {b, c}, each counts one token and entry 0 wins.
  int best = 0;
  if (!noDefault) {
    for (int entry = first; entry < end; ++entry) {
      const BitWord* lookaheads = la_.laSet(entry);
      int count = 0;
      for (int w = 0; w < words; ++w) {
        lookaheadSet_[static_cast<std::size_t>(w)] = lookaheads[w] & ~shiftSet_[static_cast<std::size_t>(w)];
        count += std::popcount(lookaheadSet_[static_cast<std::size_t>(w)]);
      }
      if (count > best) {
        best = count;
        defaultEntry = entry;
      }
      // Claimed tokens join the set so that later entries cannot count them again.
      for (int w = 0; w < words; ++w) shiftSet_[static_cast<std::size_t>(w)] |= lookaheadSet_[static_cast<std::size_t>(w)];
    }
  }

  // The counting above added reduction tokens to the shift set. It is rebuilt here, or those
  // tokens would all look taken and their reductions would be bracketed.
  collectShiftedTokens(state);
  for (int token = 0; token < g_.ntokens; ++token) {
    bool taken = bitTest(shiftSet_.data(), token);
    bool pendingDefault = false;
    for (int entry = first; entry < end; ++entry) {
      if (!bitTest(la_.laSet(entry), token)) continue;
      if (!taken) {
        // A token handled by the default gets no line of its own unless a later entry also wants
        // it. In the example above, b prints the default's rule and then entry 1's in brackets,
        // while c prints entry 1's rule plainly.
        if (entry == defaultEntry)
          pendingDefault = true;
        else
          reduceLine(token, rule(entry), false);
        taken = true;
      } else {
        if (pendingDefault) {
          reduceLine(token, rule(defaultEntry), false);
          pendingDefault = false;
        }
        reduceLine(token, rule(entry), true);
      }
    }
  }
  if (defaultEntry >= 0)
    gf_printf(out_, "    $default\treduce using rule %d (%s)\n", rule(defaultEntry),
              name(g_.rlhs[static_cast<std::size_t>(rule(defaultEntry))]));
  gf_putc('\n', out_);
}

void Reporter::writeState(int state) {
  gf_printf(out_, "\n\nstate %d\n\n", state);
  writeItems(state);
  writeActions(state);
}

}  // namespace

void write_report(Run& run) {
  conflict_log_report(run);
  Reporter reporter(run);
  reporter.writeTokenTypes();
  for (int state = 0; state < run.automaton.nstates(); ++state) reporter.writeState(state);
}

}  // namespace VerezAdavo
