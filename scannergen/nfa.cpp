// NFA construction: the constructors the rule grammar builds every pattern with,
// the rule table, and the per-rule code of the action switch.
//
// In:  symbols and machines from the rule grammar, the reader's line number.
// Out: Nfa (state arrays, rule kinds and lines), the `case` label, trailing-context
//      back-up code and line directive of every rule in the action text.
//
// The order in which states are made decides their numbers, and the numbers decide
// the DFA and the tables, so each constructor makes its states in a fixed order.
// A machine covers the contiguous range first..last of states made together, which
// is what lets dupmachine copy it by offset.
#include <algorithm>
#include <vector>

#include "phases.h"

namespace VeduDaviz {

namespace {

constexpr int kNfaGrowth = 1000;
constexpr int kRuleGrowth = 100;
// The largest capacity the state arrays may have: growing to it or beyond is refused.
constexpr int kNfaCapacityRefused = 31999;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

void growNfa(Run& run, int capacity) {
  Nfa& n = run.nfa;
  for (std::vector<int>* array : {&n.sym, &n.out1, &n.out2, &n.accept, &n.rule_of, &n.kind, &n.first, &n.last,
                                  &n.final})
    run.reallocate_array(*array, capacity);
}

// An epsilon state without out-transitions: a machine ending in one can be
// extended without adding a state.
bool freeExit(const Nfa& n, int machine) {
  const int exit = n.final[at(machine)];
  return n.sym[at(exit)] == kEpsilon && n.out1[at(exit)] == 0;
}

}  // namespace

int new_nfa_state(Run& run, int sym) {
  Nfa& n = run.nfa;
  if (n.sym.empty()) growNfa(run, n.stateCapacity);
  const int state = ++n.stateCount;
  if (state >= n.stateCapacity) {
    n.stateCapacity += kNfaGrowth;
    if (n.stateCapacity >= kNfaCapacityRefused)
      run.error_with_number("input rules are too complicated (>= %d NFA states)", n.stateCapacity);
    ++run.reallocations;
    growNfa(run, n.stateCapacity);
  }
  n.first[at(state)] = n.last[at(state)] = n.final[at(state)] = state;
  n.sym[at(state)] = sym;
  n.out1[at(state)] = n.out2[at(state)] = 0;
  n.accept[at(state)] = 0;
  n.rule_of[at(state)] = n.ruleCount;
  n.kind[at(state)] = n.state_kind;

  if (sym == kEpsilon) {
    ++n.epsilonStates;
  } else if (sym >= 0 && run.options.equivalenceClasses) {
    // A character state gets a class of its own; a code beyond the character set
    // is left for the DFA construction to report.
    const int size = run.options.charsetSize;
    if (sym < size) single_char_ec(sym == 0 ? size : sym, run.classes.ec_next, run.classes.ec_of);
  }
  return state;
}

void mkxtion(Run& run, int from, int to) {
  Nfa& n = run.nfa;
  if (n.out1[at(from)] == 0) {
    n.out1[at(from)] = to;
  } else if (n.sym[at(from)] == kEpsilon && n.out2[at(from)] == 0) {
    n.out2[at(from)] = to;
    ++n.doubleEpsilonStates;
  } else {
    run.fatal("found too many transitions in mkxtion()");
  }
}

int concat_machines(Run& run, int first, int second) {
  if (first == 0) return second;
  if (second == 0) return first;
  Nfa& n = run.nfa;
  mkxtion(run, n.final[at(first)], second);
  n.final[at(first)] = n.final[at(second)];
  n.last[at(first)] = std::max(n.last[at(first)], n.last[at(second)]);
  n.first[at(first)] = std::min(n.first[at(first)], n.first[at(second)]);
  return first;
}

int branch_machines(Run& run, int first, int second) {
  if (first == 0) return second;
  if (second == 0) return first;
  const int entry = new_nfa_state(run, kEpsilon);
  mkxtion(run, entry, first);
  mkxtion(run, entry, second);
  return entry;
}

int alt_machines(Run& run, int first, int second) {
  if (first == 0) return second;
  if (second == 0) return first;
  Nfa& n = run.nfa;
  first = concat_machines(run, new_nfa_state(run, kEpsilon), first);
  mkxtion(run, first, second);

  // Both alternatives must end in one exit; a free, non-accepting exit of either
  // can serve without a new state.
  const int firstExit = n.final[at(first)];
  const int secondExit = n.final[at(second)];
  int exit = 0;
  if (freeExit(n, first) && n.accept[at(firstExit)] == 0) {
    exit = firstExit;
    mkxtion(run, secondExit, exit);
  } else if (freeExit(n, second) && n.accept[at(secondExit)] == 0) {
    exit = secondExit;
    mkxtion(run, firstExit, exit);
  } else {
    first = concat_machines(run, first, new_nfa_state(run, kEpsilon));
    exit = n.final[at(first)];
    mkxtion(run, secondExit, exit);
  }
  n.final[at(first)] = exit;
  return first;
}

int opt_machine(Run& run, int machine) {
  Nfa& n = run.nfa;
  if (!freeExit(n, machine)) machine = concat_machines(run, machine, new_nfa_state(run, kEpsilon));
  machine = concat_machines(run, new_nfa_state(run, kEpsilon), machine);
  mkxtion(run, machine, n.final[at(machine)]);
  return machine;
}

int plus_machine(Run& run, int machine) {
  Nfa& n = run.nfa;
  if (freeExit(n, machine)) {
    mkxtion(run, n.final[at(machine)], machine);
    return machine;
  }
  const int loop = new_nfa_state(run, kEpsilon);
  mkxtion(run, loop, machine);
  return concat_machines(run, machine, loop);
}

int star_machine(Run& run, int machine) { return opt_machine(run, plus_machine(run, machine)); }

int dupmachine(Run& run, int machine) {
  Nfa& n = run.nfa;
  const int from = n.first[at(machine)];
  const int to = n.last[at(machine)];
  int copy = 0;
  for (int i = from; i <= to; ++i) {
    copy = new_nfa_state(run, n.sym[at(i)]);
    // Transitions inside the machine keep their distance.
    if (n.out1[at(i)] != 0) mkxtion(run, copy, n.out1[at(i)] + copy - i);
    if (n.sym[at(i)] == kEpsilon && n.out2[at(i)] != 0) mkxtion(run, copy, n.out2[at(i)] + copy - i);
    n.accept[at(copy)] = n.accept[at(i)];
  }
  if (copy == 0) run.fatal("empty machine in dupmachine()");
  const int offset = copy - to;
  const int named = machine + offset;
  n.first[at(named)] = from + offset;
  n.final[at(named)] = n.final[at(machine)] + offset;
  n.last[at(named)] = to + offset;
  return named;
}

int copy_machine_n(Run& run, int machine, int count) {
  int copies = new_nfa_state(run, kEpsilon);
  for (int i = 0; i < count; ++i) copies = concat_machines(run, copies, dupmachine(run, machine));
  return copies;
}

int repeat_machine(Run& run, int machine, int low, int high) {
  // Every copy is made before `machine` is linked to anything: a copy takes the
  // transitions of the original's states, and a link out of it would come along.
  const int base = copy_machine_n(run, machine, low - 1);
  if (high == -1) {
    const int rest = concat_machines(run, base, star_machine(run, dupmachine(run, machine)));
    return concat_machines(run, machine, rest);
  }
  int tail = new_nfa_state(run, kEpsilon);
  for (int i = low; i < high; ++i) tail = opt_machine(run, concat_machines(run, dupmachine(run, machine), tail));
  return concat_machines(run, concat_machines(run, machine, base), tail);
}

void set_accepting(Run& run, int machine, int number) {
  Nfa& n = run.nfa;
  const int exit = n.final[at(machine)];
  if (n.sym[at(exit)] == kEpsilon) {
    n.accept[at(exit)] = number;
    return;
  }
  const int accepting = new_nfa_state(run, kEpsilon);
  n.accept[at(accepting)] = number;
  concat_machines(run, machine, accepting);
}

void mark_beginning_as_normal(Run& run, int state) {
  Nfa& n = run.nfa;
  // The epsilon prefix of a trail machine is walked with a stack of its own:
  // patterns nest deeply enough to make a recursion of this depth unwelcome.
  std::vector<int> pending{state};
  while (!pending.empty()) {
    const int s = pending.back();
    pending.pop_back();
    const int kind = n.kind[at(s)];
    if (kind == kNormalState) continue;
    if (kind != kTrailingState) run.error("bad state type in mark_beginning_as_normal()");
    n.kind[at(s)] = kNormalState;
    if (n.sym[at(s)] != kEpsilon) continue;
    // out2 is pushed first so that out1 is handled first, as a recursion would.
    if (n.out2[at(s)] != 0) pending.push_back(n.out2[at(s)]);
    if (n.out1[at(s)] != 0) pending.push_back(n.out1[at(s)]);
  }
}

// ---------------------------------------------------------------------------
// Rules

void open_rule(Run& run) {
  Nfa& n = run.nfa;
  if (n.rule_kind.empty()) {
    run.allocate_array(n.rule_kind, n.ruleCapacity);
    run.allocate_array(n.rule_line, n.ruleCapacity);
  }
  const int rule = ++n.ruleCount;
  if (rule >= n.ruleCapacity) {
    n.ruleCapacity += kRuleGrowth;
    ++run.reallocations;
    run.reallocate_array(n.rule_kind, n.ruleCapacity);
    run.reallocate_array(n.rule_line, n.ruleCapacity);
  }
  if (rule > kMaxRuleNumber) run.error_with_number("too many rules (> %d)!", kMaxRuleNumber);
  n.rule_line[at(rule)] = run.line_no;
  // Until the rule's own action is read, pipe_action tells the previous one's.
  n.ruleJoinsChain = run.pipe_action;
}

void close_rule(Run& run, int machine, bool variable, int head_len, int trail_len) {
  Nfa& n = run.nfa;
  const int rule = n.ruleCount;
  set_accepting(run, machine, rule);
  // A '|' action has already been read to its line end and counted.
  n.rule_line[at(rule)] = run.line_no - (run.pipe_action ? 1 : 0);

  GenFile& actions = *run.actionText;
  actions.write(yarel::format("case %d:\n", rule));
  // Direct code jumps here from the state where the match ends, past the switch.
  if (run.options.directCode) actions.write(yarel::format("yy_R%d:\n", rule));
  if (variable) {
    n.rule_kind[at(rule)] = 1;
    if (run.options.performanceReport)
      run.message("Variable trailing context rule at line %d\n", n.rule_line[at(rule)]);
    run.var_trail_rules = true;
  } else {
    n.rule_kind[at(rule)] = 0;
    if (head_len > 0 || trail_len > 0) {
      // The match included the trailing context; give it back to the input.
      // (A reentrant scanner's variables are its object's fields.)
      const std::string scanner = run.options.reentrant ? "yyg->" : "";
      // Earlier rules of a '|' chain fall through to here with a match of
      // their own, which this rule's context length does not fit (cut short,
      // it could even become empty and match again without end).
      const bool chained = n.ruleJoinsChain;
      if (chained) actions.write(yarel::format("if ( yy_act == %d ) /* not for the earlier rules of the '|' chain */\n{\n", rule));
      actions.write("*yy_cp = " + scanner + "yy_hold_char; /* undo effects of setting up yytext */\n");
      const std::string readPosition = scanner + "yy_c_buf_p = yy_cp";
      if (head_len > 0)
        actions.write(yarel::format("%s = %s + %d;\n", readPosition.c_str(), "yy_bp", head_len));
      else
        actions.write(yarel::format("%s -= %d;\n", readPosition.c_str(), trail_len));
      actions.write("YY_DO_BEFORE_ACTION; /* set up yytext again */\n");
      if (chained) actions.write("}\n");
    }
  }
  run.line_directive(actions);
}

void dump_nfa(Run& run, int start) {
  const Nfa& n = run.nfa;
  run.message("\n\n********** beginning dump of nfa with start state %d\n", start);
  for (int s = 1; s <= n.stateCount; ++s) {
    run.message("state # %4d\t", s);
    run.message("%3d:  %4d, %4d", n.sym[at(s)], n.out1[at(s)], n.out2[at(s)]);
    if (n.accept[at(s)] != 0) run.message("  [%d]", n.accept[at(s)]);
    run.message("\n");
  }
  run.message("********** end of dump\n");
}

}  // namespace VeduDaviz
