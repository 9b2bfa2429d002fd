// DFA construction: the subset construction over the equivalence classes.
//
// In:  Nfa (states, rules), Classes (equivalence classes, start conditions,
//      character classes in class-number form), the REJECT flag of the run.
// Out: Dfa (state sets, accepting information, start and end-of-buffer states,
//      the NUL table, statistics); every row handed to table compression or, for
//      full tables, written to the output; "lex.bck" entries with -b.
//
// States are numbered in the order they are found: the two start states of each
// start condition, the end-of-buffer state, then the targets of each state's
// transitions in ascending symbol order, state by state. That order decides every
// table the scanner gets, so nothing here may reorder it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "phases.h"

namespace VeduDaviz {

namespace {

constexpr int kStateGrowth = 1000;
constexpr int kSetGrowth = 750;
// Distinct rule lines listed for one non-accepting state in "lex.bck".
constexpr int kMaxAssociatedRules = 100;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

class DfaBuilder {
 public:
  explicit DfaBuilder(Run& run)
      : run_(run),
        nfa_(run.nfa),
        classes_(run.classes),
        dfa_(run.dfa),
        classCount_(run.classes.ecCount),
        charsetSize_(run.options.charsetSize) {}

  void build();

 private:
  // The closure of `set` (input states stay members, duplicates included);
  // `accepts` receives the accepting numbers met. Returns the set's hash.
  int epsclosure(std::vector<int>& set, std::vector<int>& accepts);
  // The state for a closed set: the first equal one in number order, or a new
  // one. The set is sorted on the way.
  int snstods(std::vector<int>& set, const std::vector<int>& accepts, int hash, bool& isNew);
  void sympartition(const std::vector<int>& set);
  void symfollowset(const std::vector<int>& set, int symbol, std::vector<int>& result);
  void report_backtracking(int state, const std::vector<int>& row);
  void check_dangerous_trailing(const std::vector<int>& set, const std::vector<int>& accepts);
  // Closes `seed`, finds or makes its state, and counts and checks a new one.
  int stateFor(std::vector<int>& seed);
  void handOver(int state, std::vector<int>& row, int transitions, int common, int commonCount);
  bool accepting(int state) const;
  // Whether the (ascending) class members contain `symbol`; 0 stands for NUL.
  bool classContains(int cls, int symbol) const;
  void listCharacterSet(const std::vector<bool>& set);
  // Ends the run: a new state for `set` would pass the limit on DFA states.
  [[noreturn]] void refuseGrowth(const std::vector<int>& set);

  Run& run_;
  Nfa& nfa_;
  Classes& classes_;
  Dfa& dfa_;
  const int classCount_;
  const int charsetSize_;

  // Closure work: a visit stamp per NFA state and the walk's stack.
  std::vector<unsigned> visited_;
  unsigned stamp_ = 0;
  std::vector<int> stack_;

  // Per symbol 1..E: the duplicate lists of sympartition and the transition flags.
  std::vector<int> dupNext_;
  std::vector<int> dupPrev_;
  std::vector<char> hasTransition_;
};

bool DfaBuilder::accepting(int state) const {
  return run_.reject_used ? !dfa_.acceptSets[at(state)].empty() : dfa_.acceptRule[at(state)] != 0;
}

int DfaBuilder::epsclosure(std::vector<int>& set, std::vector<int>& accepts) {
  accepts.clear();
  stack_.clear();
  // The start states' branch states are made during the construction.
  if (visited_.size() <= at(nfa_.stateCount)) visited_.resize(at(nfa_.stateCount) + 1, 0u);
  if (++stamp_ == 0) {
    std::fill(visited_.begin(), visited_.end(), 0u);
    stamp_ = 1;
  }
  int hash = 0;
  const auto grow = [&] {
    // The working sets grow in steps, and each step counts as a reallocation.
    if (static_cast<int>(std::max(set.size(), stack_.size())) + 1 >= dfa_.maxStateSize) {
      dfa_.maxStateSize += kSetGrowth;
      ++run_.reallocations;
    }
  };

  const std::size_t inputCount = set.size();
  for (std::size_t i = 0; i < inputCount; ++i) {
    const int s = set[i];
    // A state that reaches the set twice is one state: its accepting number
    // counts once, or REJECT would run its rule twice for one match.
    if (visited_[at(s)] != stamp_) {
      visited_[at(s)] = stamp_;
      stack_.push_back(s);
      grow();
      if (nfa_.accept[at(s)] != 0) accepts.push_back(nfa_.accept[at(s)]);
    }
    hash += s;
  }

  const auto stackState = [&](int t) {
    visited_[at(t)] = stamp_;
    stack_.push_back(t);
    const int accept = nfa_.accept[at(t)];
    if (accept != 0) accepts.push_back(accept);
    // Pure epsilon states are only passed through.
    if (accept != 0 || nfa_.sym[at(t)] != kEpsilon) {
      set.push_back(t);
      hash += t;
    }
    grow();
  };
  for (std::size_t i = 0; i < stack_.size(); ++i) {
    const int s = stack_[i];
    if (nfa_.sym[at(s)] != kEpsilon || nfa_.out1[at(s)] == 0) continue;
    if (visited_[at(nfa_.out1[at(s)])] != stamp_) stackState(nfa_.out1[at(s)]);
    const int second = nfa_.out2[at(s)];
    if (second != 0 && visited_[at(second)] != stamp_) stackState(second);
  }
  return hash;
}

int DfaBuilder::snstods(std::vector<int>& set, const std::vector<int>& accepts, int hash, bool& isNew) {
  const int size = static_cast<int>(set.size());
  std::sort(set.begin(), set.end());
  // An equal state is found through the index of contents. Only states of the
  // same hash can be equal, and the statistics count what a walk over those in
  // number order would meet before the equal one: the states of another size
  // and, all unequal, those of the same size.
  std::uint64_t content = 14695981039346656037ull;
  for (const int s : set) content = (content ^ static_cast<std::uint64_t>(s)) * 1099511628211ull;
  int& firstOfContent = dfa_.firstByContent[content];
  for (int candidate = firstOfContent; candidate != 0; candidate = dfa_.nextByContent[at(candidate)]) {
    if (dfa_.nfaSets[at(candidate)] == set) {
      const int sameSize = dfa_.placeInHashAndSize[at(candidate)];
      dfa_.hashSaves += dfa_.placeInHash[at(candidate)] - sameSize;
      dfa_.hashCollisions += sameSize;
      ++dfa_.equalDfas;
      isNew = false;
      return candidate;
    }
  }
  const std::uint64_t hashAndSize = static_cast<std::uint64_t>(static_cast<std::uint32_t>(hash)) << 32 |
                                    static_cast<std::uint32_t>(size);
  int& withHash = dfa_.statesWithHash[hash];
  int& withHashAndSize = dfa_.statesWithHashAndSize[hashAndSize];
  dfa_.hashSaves += withHash - withHashAndSize;
  dfa_.hashCollisions += withHashAndSize;

  if (dfa_.stateCount >= run_.options.maxDfaStates) refuseGrowth(set);
  const int state = ++dfa_.stateCount;
  if (state >= dfa_.stateCapacity) grow_state_tables(run_, dfa_.stateCapacity + kStateGrowth);
  try {
    dfa_.nfaSets[at(state)] = set;
  } catch (const std::bad_alloc&) {
    run_.fatal("dynamic memory failure in snstods()");
  }
  dfa_.setHash[at(state)] = hash;
  dfa_.nfaWords += size;
  dfa_.placeInHash[at(state)] = withHash++;
  dfa_.placeInHashAndSize[at(state)] = withHashAndSize++;
  dfa_.nextByContent[at(state)] = firstOfContent;
  firstOfContent = state;
  if (!accepts.empty()) {
    if (run_.reject_used) {
      std::vector<int>& sortedAccepts = dfa_.acceptSets[at(state)];
      sortedAccepts = accepts;
      std::sort(sortedAccepts.begin(), sortedAccepts.end());
    } else {
      // Among rules that match the same text, the one listed first wins.
      dfa_.acceptRule[at(state)] = *std::min_element(accepts.begin(), accepts.end());
    }
  }
  isNew = true;
  return state;
}

void DfaBuilder::refuseGrowth(const std::vector<int>& set) {
  // The rule with the most NFA states in the state that would pass the limit is
  // the one whose pattern multiplies the states (the first of equal ones).
  std::vector<int> members(at(nfa_.ruleCount) + 1, 0);
  int rule = 0;
  for (int s : set) {
    const int r = nfa_.rule_of[at(s)];
    if (r < 1 || r > nfa_.ruleCount) continue;
    ++members[at(r)];
    if (rule == 0 || members[at(r)] > members[at(rule)] || (members[at(r)] == members[at(rule)] && r < rule))
      rule = r;
  }
  const std::string text = yarel::format("the DFA grows past the limit of %d states in this rule",
                                         run_.options.maxDfaStates);
  if (rule != 0) {
    run_.line_no = nfa_.rule_line[at(rule)];
    run_.line_message(text);
  } else {
    run_.message("%s: %s\n", run_.programName.c_str(), text.c_str());
  }
  run_.end_run(1);
}

bool DfaBuilder::classContains(int cls, int symbol) const {
  for (unsigned char member : class_members(run_, cls)) {
    const int m = member == 0 ? classes_.nul_ec : member;
    if (m == symbol) return true;
    if (m > symbol) break;
  }
  return false;
}

void DfaBuilder::sympartition(const std::vector<int>& set) {
  const int E = classCount_;
  for (int i = 1; i <= E; ++i) {
    dupPrev_[at(i)] = i - 1;
    dupNext_[at(i)] = i < E ? i + 1 : 0;
    hasTransition_[at(i)] = 0;
  }
  for (int s : set) {
    const int sym = nfa_.sym[at(s)];
    if (sym == kEpsilon) continue;
    if (sym >= 0) {
      if (sym > 256) run_.fatal("bad transition character detected in sympartition()");
      if (sym >= charsetSize_) run_.error("scanner requires -8 flag");
      const int symbol = std::abs(classes_.ec_of[at(sym)]);
      single_char_ec(symbol, dupNext_, dupPrev_);
      hasTransition_[at(symbol)] = 1;
      continue;
    }
    const int cls = -sym;
    if (cls > classes_.classCount) run_.fatal("bad transition character detected in sympartition()");
    std::span<const unsigned char> members = class_members(run_, cls);
    if (!run_.options.equivalenceClasses) {
      // Without equivalence classes the members are the characters themselves.
      for (unsigned char member : members)
        if (member >= charsetSize_) run_.error("scanner requires -8 flag");
    }
    class_ec_split(members, dupNext_, dupPrev_, E, classes_.nul_ec);
    const bool negated = classes_.classes[at(cls)].negated;
    if (!negated) {
      for (unsigned char member : members) hasTransition_[at(member == 0 ? classes_.nul_ec : member)] = 1;
    } else {
      // The members ascend (NUL, as 0, stands last for the highest symbol).
      std::size_t next = 0;
      for (int i = 1; i <= E; ++i) {
        while (next < members.size() && (members[next] == 0 ? classes_.nul_ec : members[next]) < i) ++next;
        if (next < members.size() && (members[next] == 0 ? classes_.nul_ec : members[next]) == i) continue;
        hasTransition_[at(i)] = 1;
      }
    }
  }
}

void DfaBuilder::symfollowset(const std::vector<int>& set, int symbol, std::vector<int>& result) {
  result.clear();
  for (int s : set) {
    const int sym = nfa_.sym[at(s)];
    if (sym == kEpsilon) continue;
    if (sym < 0) {
      const int cls = -sym;
      if (classContains(cls, symbol) != classes_.classes[at(cls)].negated) result.push_back(nfa_.out1[at(s)]);
      continue;
    }
    if (run_.options.caseInsensitive && sym >= 'A' && sym <= 'Z')
      run_.fatal("consistency check failed in symfollowset");
    if (std::abs(classes_.ec_of[at(sym)]) == symbol) result.push_back(nfa_.out1[at(s)]);
  }
}

void DfaBuilder::listCharacterSet(const std::vector<bool>& set) {
  GenFile& file = *run_.backtrack;
  file.write("[");
  for (int i = 0; i < charsetSize_; ++i) {
    if (!set[at(i)]) continue;
    const int first = i;
    file.write(" ");
    file.write(readable_form(i));
    while (i + 1 < charsetSize_ && set[at(i + 1)]) ++i;
    if (i > first) file.write("-" + readable_form(i));
    file.write(" ");
  }
  file.write("]");
}

void DfaBuilder::report_backtracking(int state, const std::vector<int>& row) {
  if (accepting(state)) return;
  ++dfa_.backtrackingStates;
  ++dfa_.nonAcceptingStates;
  if (!run_.options.backtrackReport) return;
  GenFile& file = *run_.backtrack;
  file.write(yarel::format("State #%d is non-accepting -\n", state));

  std::vector<int> lines;
  for (int s : dfa_.nfaSets[at(state)]) {
    const int line = nfa_.rule_line[at(nfa_.rule_of[at(s)])];
    if (std::find(lines.begin(), lines.end(), line) == lines.end() &&
        static_cast<int>(lines.size()) < kMaxAssociatedRules)
      lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  file.write(" associated rule line numbers:");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % 8 == 0) file.write("\n");
    file.write(yarel::format("\t%d", lines[i]));
  }
  file.write("\n");

  std::vector<bool> out(at(charsetSize_));
  for (int c = 0; c < charsetSize_; ++c) out[at(c)] = row[at(std::abs(classes_.ec_of[at(c)]))] != 0;
  file.write(" out-transitions: ");
  listCharacterSet(out);
  out.flip();
  file.write("\n jam-transitions: EOF ");
  listCharacterSet(out);
  file.write("\n\n");
}

void DfaBuilder::check_dangerous_trailing(const std::vector<int>& set, const std::vector<int>& accepts) {
  for (int s : set) {
    const int rule = nfa_.rule_of[at(s)];
    if (nfa_.kind[at(s)] != kTrailingState || nfa_.rule_kind[at(rule)] != 1) continue;
    for (int accept : accepts) {
      if (accept & kTrailingHeadMark) {
        run_.message("%s: Dangerous trailing context in rule at line %d\n", run_.programName.c_str(),
                     nfa_.rule_line[at(rule)]);
        return;
      }
    }
  }
}

int DfaBuilder::stateFor(std::vector<int>& seed) {
  std::vector<int> accepts;
  const int hash = epsclosure(seed, accepts);
  bool isNew = false;
  const int state = snstods(seed, accepts, hash, isNew);
  if (isNew) {
    dfa_.acceptingNumbers += static_cast<int>(accepts.size());
    if (run_.var_trail_rules && !accepts.empty()) check_dangerous_trailing(dfa_.nfaSets[at(state)], accepts);
  }
  return state;
}

void DfaBuilder::handOver(int state, std::vector<int>& row, int transitions, int common, int commonCount) {
  if (run_.options.directCode) {
    keep_direct_row(run_, row, state);
  } else if (run_.options.fullTable) {
    write_full_table_row(run_, row, state);
  } else if (run_.options.fullSpeed) {
    place_full_speed(run_, row, state, transitions);
  } else if (state == dfa_.eobState) {
    // The end-of-buffer state only ever jams; it fills a hole at the end.
    stack_single(run_, state, 0, 0, kJamMarker);
  } else {
    build_state_row(run_, row, state, transitions, common, commonCount);
  }
}

void DfaBuilder::build() {
  const int E = classCount_;
  const Options& o = run_.options;
  grow_state_tables(run_, dfa_.stateCapacity);
  dupNext_.assign(at(E) + 1, 0);
  dupPrev_.assign(at(E) + 1, 0);
  hasTransition_.assign(at(E) + 1, 0);

  if (o.trace) {
    dump_nfa(run_, classes_.startConditions[1].normal_entry);
    run_.message("\n\nDFA Dump:\n\n");
  }

  init_tables(run_);

  // NUL alone in the last class can be left out of the rows and given a
  // table of its own.
  if (!o.fullSpeed && !o.directCode && classes_.ec_of[0] == E) {
    const bool powerOfTwo = E > 0 && (E & (E - 1)) == 0;
    dfa_.nulTable = E == charsetSize_ || (o.fullTable && powerOfTwo && E <= charsetSize_);
  }
  if (dfa_.nulTable) dfa_.nullTransitions.assign(at(dfa_.stateCapacity), 0);

  if (o.fullSpeed) {
    const std::vector<int> empty(at(E) + 1, 0);
    place_full_speed(run_, empty, 0, 0);
  }
  if (o.fullTable) begin_full_table(run_);

  // Start states: each start condition has one for the middle of a line and one
  // for the beginning of a line, numbered 2c - 1 and 2c.
  const int conditions = classes_.startConditionCount;
  for (int i = 1; i <= 2 * conditions; ++i) {
    const StartCondition& condition = classes_.startConditions[at((i + 1) / 2)];
    std::vector<int> seed;
    if (i % 2 == 1)
      seed.push_back(condition.normal_entry);
    else
      seed.push_back(branch_machines(run_, condition.bol_entry, condition.normal_entry));
    stateFor(seed);
  }
  dfa_.startStateCount = 2 * conditions;

  if (!o.fullSpeed) {
    std::vector<int> none;
    std::vector<int> noAccepts;
    bool isNew = false;
    dfa_.eobState = snstods(none, noAccepts, 0, isNew);
    if (!isNew) run_.fatal("could not create unique end-of-buffer state");
    ++dfa_.acceptingNumbers;
    ++dfa_.startStateCount;
  }

  std::vector<int> row(at(E) + 1, 0);
  std::vector<int> targets;  // target entries: state and frequency
  std::vector<int> frequencies;
  std::vector<int> follow;
  for (int d = 1; d <= dfa_.stateCount; ++d) {
    std::fill(row.begin(), row.end(), 0);
    targets.clear();
    frequencies.clear();
    if (o.trace) run_.message("state # %d:\n", d);

    // The set is copied: finding targets may grow the state tables.
    const std::vector<int> set = dfa_.nfaSets[at(d)];
    sympartition(set);
    int transitions = 0;
    for (int symbol = 1; symbol <= E; ++symbol) {
      if (!hasTransition_[at(symbol)]) continue;
      int target = 0;
      if (dupPrev_[at(symbol)] == 0) {
        symfollowset(set, symbol, follow);
        target = stateFor(follow);
        targets.push_back(target);
        frequencies.push_back(1);
        ++dfa_.uniqueTransitions;
      } else {
        // Symbols of one list behave alike: take the previous member's target.
        target = row[at(dupPrev_[at(symbol)])];
        const auto entry = std::find(targets.begin(), targets.end(), target);
        ++frequencies[at(static_cast<int>(entry - targets.begin()))];
        ++dfa_.duplicateTransitions;
      }
      row[at(symbol)] = target;
      if (o.trace) run_.message("\t%d\t%d\n", symbol, target);
      ++transitions;
    }
    dfa_.statePairs += transitions;

    if (o.caseInsensitive && !o.equivalenceClasses) {
      for (int c = 'A'; c <= 'Z'; ++c) row[at(c)] = row[at(c - 'A' + 'a')];
      // The copy adds transitions the counts above never saw: a row counted with
      // one transition (on `b`) now also has one on `B`, and the one-transition
      // placement would keep only the first, `B`. The row is handed over with
      // the counts of what it now holds.
      transitions = 0;
      std::fill(frequencies.begin(), frequencies.end(), 0);
      for (int symbol = 1; symbol <= E; ++symbol) {
        if (row[at(symbol)] == 0) continue;
        ++transitions;
        const auto entry = std::find(targets.begin(), targets.end(), row[at(symbol)]);
        ++frequencies[at(static_cast<int>(entry - targets.begin()))];
      }
    }

    if (d > dfa_.startStateCount) report_backtracking(d, row);

    if (dfa_.nulTable) {
      dfa_.nullTransitions[at(d)] = row[at(classes_.nul_ec)];
      row[at(classes_.nul_ec)] = 0;
    }

    int common = 0;
    int commonCount = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (frequencies[i] > commonCount) {
        commonCount = frequencies[i];
        common = targets[i];
      }
    }
    handOver(d, row, transitions, common, commonCount);
  }

  if (o.fullTable) {
    end_full_table(run_);
  } else if (!o.fullSpeed && !o.directCode) {
    place_template_rows(run_);
    flush_single_stack(run_);
    add_jam_row(run_);
  }
}

}  // namespace

void grow_state_tables(Run& run, int capacity) {
  Dfa& dfa = run.dfa;
  if (!dfa.nfaSets.empty()) ++run.reallocations;
  dfa.stateCapacity = capacity;
  run.reallocate_array(dfa.nfaSets, capacity);
  run.reallocate_array(dfa.setHash, capacity);
  run.reallocate_array(dfa.placeInHash, capacity);
  run.reallocate_array(dfa.placeInHashAndSize, capacity);
  run.reallocate_array(dfa.nextByContent, capacity);
  if (run.reject_used)
    run.reallocate_array(dfa.acceptSets, capacity);
  else
    run.reallocate_array(dfa.acceptRule, capacity);
  if (dfa.nulTable) run.reallocate_array(dfa.nullTransitions, capacity);
  run.reallocate_array(run.compression.base, capacity);
  run.reallocate_array(run.compression.def, capacity);
}

void build_dfa(Run& run) { DfaBuilder(run).build(); }

void warn_unmatchable_rules(Run& run) {
  if (!run.options.warnings) return;
  const Dfa& dfa = run.dfa;
  const int defaultRule = run.nfa.ruleCount;
  std::vector<bool> accepted(at(defaultRule) + 1, false);
  const auto mark = [&](int number) {
    // A trailing-context head alone does not match its rule.
    if (number & kTrailingHeadMark) return;
    number &= ~kTrailingMark;
    if (number >= 1 && number <= defaultRule) accepted[at(number)] = true;
  };
  for (int state = 1; state <= dfa.stateCount; ++state) {
    if (run.reject_used) {
      for (const int number : dfa.acceptSets[at(state)]) mark(number);
    } else {
      mark(dfa.acceptRule[at(state)]);
    }
  }
  // An <<EOF>> rule takes a rule number but has no pattern to match.
  std::vector<bool> hasPattern(at(defaultRule) + 1, false);
  for (int state = 1; state <= run.nfa.stateCount; ++state) {
    const int number = run.nfa.accept[at(state)] & ~(kTrailingHeadMark | kTrailingMark);
    if (number >= 1 && number <= defaultRule) hasPattern[at(number)] = true;
  }
  const int line = run.line_no;
  for (int rule = 1; rule < defaultRule; ++rule) {
    if (accepted[at(rule)] || !hasPattern[at(rule)]) continue;
    run.line_no = run.nfa.rule_line[at(rule)];
    run.line_message("warning - rule cannot be matched");
  }
  run.line_no = line;
}

}  // namespace VeduDaviz
