// Direct-coded scanners (-Cd): the DFA written as C code instead of tables.
//
// In:  the DFA rows kept during the construction (Dfa::directRows, a target per
//      equivalence class), the accepting rule of each state, the equivalence
//      classes and the end-of-buffer state.
// Out: the yy_accept table and the step function with its tables (inserted
//      with the declarations), and the matching code (inserted where the table modes
//      write their matching loop).
//
// Each state is a label; equal states (the same rule, equal targets) share
// one. A state that loops on itself over some characters first runs over them
// in a tight loop; of the other characters, the few that go to rare targets
// are tested first, and the rest goes through a small tree of comparisons, or
// a switch where it branches many ways, written once for all states with the
// same rest. NUL never needs a test of its own per character: the
// end-of-buffer marks are NULs, so a NUL leads to the end-of-buffer action (in
// the skeleton), which tells a NUL of the input from the end of the buffer and
// resumes matching at the label of the state that the step function computes.
// The step function also serves the skeleton's recomputation of the state
// after a buffer refill; it is the only place a real NUL transition is taken.
//
// A large automaton is split into parts, each a function of its own, in an
// order that keeps a state's successors near it (depth first), so that most
// transitions stay inside a part; a transition to another part returns to the
// matching code in yylex, which calls the part of the new state. Scanners of
// ordinary size are one part, written in yylex itself.
//
// The last accepting state is remembered only where it can matter: in an
// accepting state that can lead to a state that does not accept. A state that
// jams goes straight to its rule's action when it accepts (in yylex through a
// block of the rule that sets up yytext and jumps to the label the action
// text carries after its case, so that no switch on the rule number stands
// between the end of a match and its action), else the match goes back to the
// last accepting state, as in the compressed tables. A state without
// transitions ends the match without reading on, which is also what -I needs.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "phases.h"

namespace VeduDaviz {

namespace {

using yarel::format;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// What a character does in a state.
constexpr int kJam = 0;         // no transition
constexpr int kEndOfBuffer = -1;  // NUL in the matching code: the sentinel
constexpr int kDontCare = -2;   // taken by the state's own loop before the test

// More ranges than this are tested by a switch; fewer by a tree of comparisons.
constexpr int kSwitchRanges = 12;
// Ranges of rare targets tested before a shared rest, at most.
constexpr int kExceptionRanges = 4;
// Ranges tested one after the other rather than split in halves.
constexpr int kLinearRanges = 3;
// Loop sets of more ranges than this are tested through a table, unless the
// set or the characters outside it are at most kBitTestCharacters characters,
// all below kBitTestLimit:
// compilers test those with one shift and mask, which leaves no table load
// between reading the character that ends a token and the branch it decides.
// (They do so for comparisons with single characters, so the set is written
// character by character.)
constexpr int kLoopCompareRanges = 1;
constexpr int kBitTestCharacters = 8;
constexpr int kBitTestLimit = 64;

struct Range {
  int low, high, action;
};

class DirectWriter {
 public:
  explicit DirectWriter(Run& run)
      : run_(run),
        dfa_(run.dfa),
        D_(run.dfa.stateCount),
        E_(run.classes.ecCount),
        charset_(run.options.charsetSize),
        R_(run.nfa.ruleCount),
        classOf_(at(run.options.charsetSize), 0) {
    const std::vector<int>& ec_of = run.classes.ec_of;
    for (int c = 0; c < charset_; ++c) {
      int code = c;
      // Upper-case letters never reach a pattern under -i: they scan as their
      // lower-case letters.
      if (run.options.caseInsensitive && code >= 'A' && code <= 'Z') code += 'a' - 'A';
      classOf_[at(c)] = std::abs(ec_of[at(code)]);
    }
  }

  void declarations();

 private:
  // The DFA's target of `state` on equivalence class `k` (0 where it jams).
  int row(int state, int k) const { return dfa_.directRows[at((state - 1) * (E_ + 1) + k)]; }
  // The target of a character, as the first state of its class of equal states.
  int target(int state, int c) const {
    const int t = row(state, classOf_[at(c)]);
    return t == 0 ? 0 : first_[at(t)];
  }
  // States that accept the same rule and go to equal states on every class are
  // equal: their code is written once. (The tables keep them apart, and their
  // numbers stay valid: the dispatch and the step function take any of them.)
  void findEqualStates();
  int accepts(int state) const { return state == dfa_.eobState ? R_ + 1 : dfa_.acceptRule[at(state)]; }
  bool deadEnd(int state) const {
    for (int k = 1; k <= E_; ++k)
      if (row(state, k) != 0) return false;
    return true;
  }

  static std::vector<Range> ranges(const std::vector<int>& actions);
  static std::string test(const Range& range);
  // Writes the choice among `ranges` on yy_c at `level`; `action` writes the
  // statement of an action.
  template <typename Action>
  void choose(const std::vector<Range>& ranges, std::size_t first, std::size_t last, int level, Action& action);
  template <typename Action>
  void switchOn(const std::vector<Range>& ranges, int level, Action& action);

  std::string matching();
  // Writes the choice among the actions per character: the few characters of
  // rare targets first, then the rest, which is written once for all states
  // with the same rest (`share` writes the jump there and the block itself).
  template <typename Action, typename Share>
  void dispatch(std::vector<int> actions, int level, Action& action, Share& share);
  // Writes the block of the shared choice `key` once; returns its number.
  int sharedBlock(const std::vector<int>& key, const std::vector<Range>& choice, bool accepting);
  void findSaves();
  void findParts();
  void stepTables();
  // The statements of the transitions: to a state, and out of the match.
  std::string go(int target);
  std::string jam();
  std::string endOfBuffer();
  std::string actionFound() const { return part_ < 0 ? "goto yy_direct_act;" : "goto yy_return;"; }
  // Writes the statement of what a character does: on to a state, the end of
  // the buffer, or the jam whose statement `onJam` gives.
  template <typename OnJam>
  void transition(int act, int level, OnJam onJam) {
    if (act == kEndOfBuffer)
      line(level, endOfBuffer());
    else if (act == kJam)
      line(level, onJam());
    else
      line(level, go(act));
  }
  void writePart(int part, const std::vector<int>& states);
  void state(int s);
  std::string loopTest(const std::vector<int>& loop);

  void line(int level, std::string_view text) {
    const int columns = level * 4;
    text_.append(at(columns / 8), '\t');
    text_.append(at(columns % 8), ' ');
    text_ += text;
    text_ += '\n';
  }

  Run& run_;
  Dfa& dfa_;
  const int D_;
  const int E_;
  const int charset_;
  const int R_;
  std::vector<int> classOf_;
  std::string text_;
  // The loop sets tested through yy_loop, one row each.
  std::vector<std::vector<int>> loopRows_;
  // Per state: it accepts and must remember so, since a state that does not
  // accept can follow it.
  std::vector<char> saves_;
  // Per state: the first state equal to it.
  std::vector<int> first_;
  // The shared rests of choices in the matching code.
  std::map<std::vector<int>, int> matchBlocks_;
  std::string matchBlockText_;
  // The parts of a split automaton: per state (the first of its equal
  // states) its part, and the states of each part in their order.
  std::vector<int> partOf_;
  std::vector<std::vector<int>> parts_;
  // The part being written, -1 for the matching code in yylex, and the exits
  // its code has used.
  int part_ = -1;
  // Rules whose actions the matching code in yylex enters directly, past the
  // switch on the rule number (each through a block of its own that sets up
  // yytext first).
  std::vector<char> direct_;
  bool leaves_ = false;
  bool jams_ = false;
  bool endsBuffer_ = false;
};

std::vector<Range> DirectWriter::ranges(const std::vector<int>& actions) {
  std::vector<Range> result;
  // Characters that cannot occur take the action of their neighbour, so that
  // ranges join.
  int previous = kJam;
  for (int c = 0; c < static_cast<int>(actions.size()); ++c) {
    if (actions[at(c)] != kDontCare) {
      previous = actions[at(c)];
      break;
    }
  }
  for (int c = 0; c < static_cast<int>(actions.size()); ++c) {
    int action = actions[at(c)];
    if (action == kDontCare) action = previous;
    previous = action;
    if (!result.empty() && result.back().action == action)
      result.back().high = c;
    else
      result.push_back({c, c, action});
  }
  return result;
}

std::string DirectWriter::test(const Range& range) {
  if (range.low == range.high) return format("yy_c == %d", range.low);
  if (range.low == 0) return format("yy_c <= %d", range.high);
  return format("(unsigned int) (yy_c - %d) <= %du", range.low, range.high - range.low);
}

template <typename Action>
void DirectWriter::switchOn(const std::vector<Range>& ranges, int level, Action& action) {
  // The action of the most characters is the default.
  std::vector<int> actions;
  std::vector<int> counts;
  for (const Range& range : ranges) {
    const auto found = std::find(actions.begin(), actions.end(), range.action);
    if (found == actions.end()) {
      actions.push_back(range.action);
      counts.push_back(range.high - range.low + 1);
    } else {
      counts[at(static_cast<int>(found - actions.begin()))] += range.high - range.low + 1;
    }
  }
  const int common = actions[at(static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin()))];
  line(level, "switch ( yy_c )");
  line(level + 1, "{");
  for (const int act : actions) {
    if (act == common) continue;
    std::string labels;
    int onLine = 0;
    for (const Range& range : ranges) {
      if (range.action != act) continue;
      for (int c = range.low; c <= range.high; ++c) {
        labels += format("case %d: ", c);
        if (++onLine == 8) {
          labels.pop_back();
          line(level + 1, labels);
          labels.clear();
          onLine = 0;
        }
      }
    }
    if (!labels.empty()) {
      labels.pop_back();
      line(level + 1, labels);
    }
    action(act, level + 2);
  }
  line(level + 1, "default:");
  action(common, level + 2);
  line(level + 1, "}");
}

template <typename Action>
void DirectWriter::choose(const std::vector<Range>& ranges, std::size_t first, std::size_t last, int level,
                          Action& action) {
  const std::size_t count = last - first;
  if (count == 1) {
    action(ranges[first].action, level);
    return;
  }
  if (count <= kLinearRanges) {
    for (std::size_t i = first; i + 1 < last; ++i) {
      line(level, "if ( " + test(ranges[i]) + " )");
      action(ranges[i].action, level + 1);
    }
    action(ranges[last - 1].action, level);
    return;
  }
  const std::size_t middle = first + count / 2;
  line(level, format("if ( yy_c < %d )", ranges[middle].low));
  line(level + 1, "{");
  choose(ranges, first, middle, level + 1, action);
  line(level + 1, "}");
  choose(ranges, middle, last, level, action);
}

std::string DirectWriter::loopTest(const std::vector<int>& loop) {
  std::vector<Range> inside;
  std::vector<Range> outside;
  for (const Range& range : ranges(loop)) (range.action == 1 ? inside : outside).push_back(range);
  const auto anyOf = [](const std::vector<Range>& set) {
    std::string text;
    for (const Range& range : set) {
      if (!text.empty()) text += " || ";
      text += set.size() > 1 ? "(" + test(range) + ")" : test(range);
    }
    return text;
  };
  const auto bitTest = [](const std::vector<Range>& set) {
    std::string text;
    int count = 0;
    for (const Range& range : set)
      for (int c = range.low; c <= range.high; ++c) {
        if (++count > kBitTestCharacters || c >= kBitTestLimit) return std::string();
        text += format(text.empty() ? "yy_c == %d" : " || yy_c == %d", c);
      }
    return text;
  };
  if (static_cast<int>(inside.size()) <= kLoopCompareRanges) return anyOf(inside);
  if (const std::string test = bitTest(inside); !test.empty()) return test;
  // Above the characters outside, all are inside. Where those are control
  // characters and the blank, the printable characters that make up most of
  // a text pass such a loop ("anything but a blank") on one comparison; a
  // higher bound would send the letters below it through both tests.
  if (const std::string test = bitTest(outside); !test.empty()) {
    if (outside.back().high <= ' ') return format("yy_c > %d || !(%s)", outside.back().high, test.c_str());
    return "!(" + test + ")";
  }
  auto row = std::find(loopRows_.begin(), loopRows_.end(), loop);
  if (row == loopRows_.end()) row = loopRows_.insert(loopRows_.end(), loop);
  return format("yy_loop[%d][yy_c]", static_cast<int>(row - loopRows_.begin()));
}

template <typename Action, typename Share>
void DirectWriter::dispatch(std::vector<int> actions, int level, Action& action, Share& share) {
  const std::vector<Range> all = ranges(actions);
  if (static_cast<int>(all.size()) <= kLinearRanges + 1) {
    choose(all, 0, all.size(), level, action);
    return;
  }
  // The target of the most characters stays in the rest; the others, when
  // they are few, are tested first.
  std::map<int, int> counts;
  for (const int act : actions)
    if (act > 0) ++counts[act];
  int common = 0;
  int most = 0;
  for (const auto& [target, count] : counts)
    if (count > most) {
      most = count;
      common = target;
    }
  int exceptions = 0;
  for (const Range& range : all)
    if (range.action > 0 && range.action != common) ++exceptions;
  if (exceptions > kExceptionRanges) {
    if (static_cast<int>(all.size()) > kSwitchRanges)
      switchOn(all, level, action);
    else
      choose(all, 0, all.size(), level, action);
    return;
  }
  for (const Range& range : all) {
    if (range.action <= 0 || range.action == common) continue;
    line(level, "if ( " + test(range) + " )");
    action(range.action, level + 1);
    for (int c = range.low; c <= range.high; ++c) actions[at(c)] = kDontCare;
  }
  const std::vector<Range> rest = ranges(actions);
  if (static_cast<int>(rest.size()) <= kLinearRanges + 1)
    choose(rest, 0, rest.size(), level, action);
  else
    share(rest, level);
}

int DirectWriter::sharedBlock(const std::vector<int>& key, const std::vector<Range>& choice, bool accepting) {
  const auto found = matchBlocks_.find(key);
  if (found != matchBlocks_.end()) return found->second;
  const int number = static_cast<int>(matchBlocks_.size());
  matchBlocks_.emplace(key, number);
  std::string saved;
  saved.swap(text_);
  line(0, format("yy_M%d:", number));
  // The character is read again rather than taken from the state that came
  // here: otherwise yy_c reaches the block as a merge of the values of
  // thousands of states, and optimizing compilers spend time quadratic in
  // the states on it (gcc -O2 took minutes for a few thousand keywords).
  line(1, "yy_c = *yy_cp;");
  // An accepting state has set yy_act to its rule.
  auto action = [&](int act, int level) {
    transition(act, level, [&] { return accepting ? actionFound() : jam(); });
  };
  if (static_cast<int>(choice.size()) > kSwitchRanges)
    switchOn(choice, 2, action);
  else
    choose(choice, 0, choice.size(), 2, action);
  matchBlockText_ += text_;
  text_.swap(saved);
  return number;
}

std::vector<int> shareKey(const std::vector<Range>& choice, int part, bool accepting) {
  std::vector<int> key = {part, accepting ? 1 : 0};
  for (const Range& range : choice) key.insert(key.end(), {range.low, range.action});
  return key;
}

void DirectWriter::findSaves() {
  // The states from which a state that does not accept can be reached, found
  // backwards from those states.
  std::vector<std::vector<int>> sources(at(D_) + 1);
  for (int s = 1; s <= D_; ++s)
    for (int k = 1; k <= E_; ++k) {
      const int t = row(s, k);
      if (t != 0 && t != s) sources[at(t)].push_back(s);
    }
  std::vector<char> reaches(at(D_) + 1, 0);
  std::vector<int> work;
  for (int s = 1; s <= D_; ++s)
    if (accepts(s) == 0) {
      reaches[at(s)] = 1;
      work.push_back(s);
    }
  while (!work.empty()) {
    const int t = work.back();
    work.pop_back();
    for (const int s : sources[at(t)])
      if (!reaches[at(s)]) {
        reaches[at(s)] = 1;
        work.push_back(s);
      }
  }
  saves_.assign(at(D_) + 1, 0);
  for (int s = 1; s <= D_; ++s) {
    if (accepts(s) == 0) continue;
    for (int k = 1; k <= E_ && !saves_[at(s)]; ++k) {
      const int t = row(s, k);
      if (t != 0 && t != s && reaches[at(t)]) saves_[at(s)] = 1;
    }
  }
}

void DirectWriter::state(int s) {
  line(1, format("yy_S%d:", s));
  const int accepted = accepts(s);
  // direct_ is set up only for the matching code in yylex.
  const auto jamHere = [&]() -> std::string {
    if (accepted == 0) return jam();
    if (!direct_.empty() && accepted <= R_) {
      direct_[at(accepted)] = 1;
      return format("goto yy_A%d;", accepted);
    }
    return format("{ yy_act = %d; %s }", accepted, actionFound().c_str());
  };
  if (deadEnd(s)) {
    line(2, jamHere());
    return;
  }

  std::vector<int> loop(at(charset_), 0);
  std::vector<int> actions(at(charset_), kJam);
  bool looping = false;
  actions[0] = kEndOfBuffer;
  for (int c = 1; c < charset_; ++c) {
    const int t = target(s, c);
    if (t == s) {
      loop[at(c)] = 1;
      actions[at(c)] = kDontCare;
      looping = true;
    } else {
      actions[at(c)] = t;
    }
  }

  line(2, "yy_c = *yy_cp;");
  if (looping) {
    line(2, "while ( " + loopTest(loop) + " )");
    line(3, "yy_c = *++yy_cp;");
  }
  if (saves_[at(s)]) {
    line(2, format("yy_last_accepting_state = %d;", s));
    line(2, "yy_last_accepting_cpos = yy_cp;");
  }
  auto action = [&](int act, int level) { transition(act, level, jamHere); };
  auto share = [&](const std::vector<Range>& rest, int level) {
    const bool accepting = accepted != 0;
    const int block = sharedBlock(shareKey(rest, part_, accepting), rest, accepting);
    if (accepting) line(level, format("yy_act = %d;", accepted));
    line(level, format("goto yy_M%d;", block));
  };
  dispatch(actions, 2, action, share);
}

std::string DirectWriter::go(int target) {
  if (part_ < 0 || partOf_[at(target)] == part_) return format("{ ++yy_cp; goto yy_S%d; }", target);
  leaves_ = true;
  return format("{ ++yy_cp; yy_direct_state = %d; goto yy_leave; }", target);
}

std::string DirectWriter::jam() {
  jams_ = true;
  return "goto yy_jam;";
}

std::string DirectWriter::endOfBuffer() {
  endsBuffer_ = true;
  return "goto yy_eob;";
}

void DirectWriter::findParts() {
  // Depth first from each state in number order (the start states come
  // first), successors in the order of their characters.
  std::vector<int> order;
  std::vector<char> seen(at(D_) + 1, 0);
  std::vector<int> work;
  for (int root = 1; root <= D_; ++root) {
    if (first_[at(root)] != root || seen[at(root)]) continue;
    work.push_back(root);
    while (!work.empty()) {
      const int s = work.back();
      work.pop_back();
      if (seen[at(s)]) continue;
      seen[at(s)] = 1;
      order.push_back(s);
      for (int c = charset_ - 1; c >= 0; --c) {
        const int t = target(s, c);
        if (t != 0 && !seen[at(t)]) work.push_back(t);
      }
    }
  }
  const std::size_t perPart = at(run_.options.directStatesPerPart);
  partOf_.assign(at(D_) + 1, 0);
  if (order.size() <= perPart) return;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i % perPart == 0) parts_.emplace_back();
    parts_.back().push_back(order[i]);
    partOf_[at(order[i])] = static_cast<int>(parts_.size()) - 1;
  }
}

void DirectWriter::writePart(int part, const std::vector<int>& states) {
  part_ = part;
  leaves_ = jams_ = endsBuffer_ = false;
  bool reads = false;
  for (const int s : states) reads = reads || !deadEnd(s);
  text_ += format("\n/* States %d and on of the automaton. */\n", states.front());
  text_ += format("static int yy_direct_part%d( YY_CHAR *yy_cp, yy_state_type yy_state%s )\n", part,
                  scanner_parameter(run_).c_str());
  line(1, "{");
  if (reads) line(1, "register int yy_c;");
  line(1, "register int yy_act;");
  text_ += "\n";
  line(1, "switch ( yy_state )");
  line(2, "{");
  for (int s = 1; s <= D_; ++s)
    if (partOf_[at(first_[at(s)])] == part) line(2, format("case %d: goto yy_S%d;", s, first_[at(s)]));
  line(2, "default: break;");
  line(2, "}");
  for (const int s : states) state(s);
  text_ += matchBlockText_;
  matchBlockText_.clear();
  if (endsBuffer_) {
    line(0, "yy_eob: /* a NUL: the end of the buffer or a NUL of the input */");
    line(2, "++yy_cp;");
    line(2, format("yy_act = %d;", R_ + 1));
    line(2, "goto yy_return;");
  }
  if (jams_) {
    line(0, "yy_jam: /* back to the last accepting state */");
    line(2, "yy_act = 0;");
    line(2, "goto yy_return;");
  }
  if (leaves_) {
    line(0, "yy_leave: /* on in the state of another part */");
    line(2, "yy_act = -1;");
    line(2, "goto yy_return;");
  }
  line(0, "yy_return:");
  line(1, "yy_direct_cp = yy_cp;");
  line(1, "return yy_act;");
  line(1, "}");
  part_ = -1;
}

std::string DirectWriter::matching() {
  findSaves();
  findParts();
  if (!parts_.empty()) {
    // The parts are functions of their own; here they are called in turn
    // until the match ends: with a rule found (yy_act above 0) or jammed.
    line(2, "for ( ; ; )");
    line(3, "{");
    line(3, format("yy_act = (*yy_direct_parts[yy_direct_part_of[yy_current_state]])( yy_cp, yy_current_state%s );",
                   scanner_argument(run_).c_str()));
    line(3, "yy_cp = yy_direct_cp;");
    line(3, "if ( yy_act >= 0 )");
    line(4, "break;");
    line(3, "yy_current_state = yy_direct_state;");
    line(3, "}");
    line(2, "if ( yy_act > 0 )");
    line(3, "goto yy_direct_act;");
    line(2, "yy_cp = yy_last_accepting_cpos;");
    line(2, "yy_current_state = yy_last_accepting_state;");
    std::string text;
    text.swap(text_);
    return text;
  }
  // The debug trace is written between the setup of yytext and the switch:
  // with -d every match goes through them.
  if (!run_.options.debug) direct_.assign(at(R_) + 1, 0);
  dfa_.directFixedStart = run_.classes.startConditionCount == 1 && !run_.caret_used;
  line(2, "{");
  line(2, "register int yy_c;");
  text_ += "\n";
  // Most matches start in the first state, which follows.
  line(2, "if ( yy_current_state != 1 )");
  line(3, "switch ( yy_current_state )");
  line(4, "{");
  for (int s = 2; s <= D_; ++s) line(4, format("case %d: goto yy_S%d;", s, first_[at(s)]));
  line(4, "default: break;");
  line(4, "}");
  for (int s = 1; s <= D_; ++s)
    if (first_[at(s)] == s) state(s);
  text_ += matchBlockText_;
  for (int rule = 1; rule < static_cast<int>(direct_.size()); ++rule) {
    if (!direct_[at(rule)]) continue;
    line(0, format("yy_A%d:", rule));
    line(2, format("yy_act = %d;", rule));
    line(2, "YY_DO_BEFORE_ACTION;");
    line(2, "YY_USER_ACTION;");
    line(2, format("goto yy_R%d;", rule));
  }
  line(0, "yy_eob: /* a NUL: the end of the buffer or a NUL of the input */");
  line(2, "++yy_cp;");
  line(2, format("yy_act = %d;", R_ + 1));
  line(2, "goto yy_direct_act;");
  line(0, "yy_jam: /* back to the last accepting state */");
  line(2, "yy_cp = yy_last_accepting_cpos;");
  line(2, "yy_current_state = yy_last_accepting_state;");
  line(2, "}");
  std::string text;
  text.swap(text_);
  return text;
}

void DirectWriter::findEqualStates() {
  // Classes refined until stable, from the accepting rule alone.
  std::vector<int> cls(at(D_) + 1, 0);
  std::map<int, int> byRule;
  for (int s = 1; s <= D_; ++s) cls[at(s)] = byRule.emplace(accepts(s), static_cast<int>(byRule.size())).first->second;
  int count = static_cast<int>(byRule.size());
  std::vector<int> signature(at(E_) + 1);
  for (;;) {
    std::map<std::vector<int>, int> classes;
    std::vector<int> next(at(D_) + 1, 0);
    for (int s = 1; s <= D_; ++s) {
      signature[0] = cls[at(s)];
      for (int k = 1; k <= E_; ++k) {
        const int t = row(s, k);
        signature[at(k)] = t == 0 ? -1 : cls[at(t)];
      }
      next[at(s)] = classes.emplace(signature, static_cast<int>(classes.size())).first->second;
    }
    cls.swap(next);
    const bool stable = static_cast<int>(classes.size()) == count;
    count = static_cast<int>(classes.size());
    if (stable) break;
  }
  std::vector<int> firstOfClass(at(count), 0);
  first_.assign(at(D_) + 1, 0);
  for (int s = 1; s <= D_; ++s) {
    int& first = firstOfClass[at(cls[at(s)])];
    if (first == 0) first = s;
    first_[at(s)] = first;
  }
}

void DirectWriter::declarations() {
  findEqualStates();
  // The matching code is made first: it decides which loop sets need a table.
  dfa_.directMatching = matching();
  if (!parts_.empty()) {
    // (A reentrant scanner keeps them in its object.)
    if (!run_.form.reentrant) {
      text_ += "/* The end of a match and the state to go on in, from the parts. */\n";
      text_ += "static YY_CHAR *yy_direct_cp;\n";
      text_ += "static yy_state_type yy_direct_state;\n";
    }
    for (std::size_t part = 0; part < parts_.size(); ++part) writePart(static_cast<int>(part), parts_[part]);
    text_ += format("\nstatic int (* const yy_direct_parts[%d])( YY_CHAR *, yy_state_type%s ) =\n    {\n",
                    static_cast<int>(parts_.size()), run_.form.reentrant ? ", yyscan_t" : "");
    for (std::size_t part = 0; part < parts_.size(); ++part) text_ += format("    yy_direct_part%d,\n", static_cast<int>(part));
    text_ += "    };\n";
    dfa_.directParts.swap(text_);
    text_.clear();
  }

  if (!run_.form.reentrant) run_.out("typedef int yy_state_type;\n");  // else the scanner object's
  run_.outf("static const short int yy_accept[%d] =\n    {   0,\n", D_ + 1);
  for (int s = 1; s <= D_; ++s) run_.write_number(accepts(s));
  run_.data_end();

  if (!loopRows_.empty()) {
    run_.outf("static const unsigned char yy_loop[%d][%d] =\n    {\n", static_cast<int>(loopRows_.size()), charset_);
    for (const std::vector<int>& row : loopRows_) {
      for (int c = 0; c < charset_; ++c) run_.write_number(row[at(c)]);
      run_.data_break();
    }
    run_.data_end();
  }

  stepTables();
}

void DirectWriter::stepTables() {
  // Every state's characters as ranges, each with its target: the first
  // character of each range in yy_direct_from, the target in yy_direct_to, a
  // state's ranges found through yy_direct_base and yy_direct_count (states
  // with equal ranges share them). State 0, where a match has jammed, stays
  // there.
  std::map<std::vector<int>, int> offsets;
  std::vector<int> from = {0};
  std::vector<int> to = {0};
  std::vector<int> base = {0};
  std::vector<int> count = {1};
  std::vector<int> actions(at(charset_));
  for (int s = 1; s <= D_; ++s) {
    for (int c = 0; c < charset_; ++c) actions[at(c)] = target(s, c);
    std::vector<int> key;
    for (const Range& range : ranges(actions)) key.insert(key.end(), {range.low, range.action});
    const auto [found, added] = offsets.emplace(key, static_cast<int>(from.size()));
    if (added)
      for (std::size_t i = 0; i < key.size(); i += 2) {
        from.push_back(key[i]);
        to.push_back(key[i + 1]);
      }
    base.push_back(found->second);
    count.push_back(static_cast<int>(key.size() / 2));
  }
  const auto table = [&](const char* name, const std::vector<int>& values) {
    run_.outf("static const %s %s[%d] =\n    {   %d,\n", table_integer_type(values), name,
              static_cast<int>(values.size()), values[0]);
    for (std::size_t i = 1; i < values.size(); ++i) run_.write_number(values[i]);
    run_.data_end();
  };
  table("yy_direct_from", from);
  table("yy_direct_to", to);
  table("yy_direct_base", base);
  table("yy_direct_count", count);
  if (!parts_.empty()) {
    std::vector<int> partOf = {0};
    for (int s = 1; s <= D_; ++s) partOf.push_back(partOf_[at(first_[at(s)])]);
    table("yy_direct_part_of", partOf);
  }
  // The step serves only the recomputation of the state after a buffer refill
  // and the transitions on NUL, so tables, which cost the C compiler nothing,
  // serve it better than code.
  run_.out(
      "\n/* The state after yy_c in yy_state, 0 where it jams: the target of the\n"
      " * last of the state's ranges that starts at or below yy_c.\n"
      " */\n"
      "static yy_state_type yy_direct_step( yy_state_type yy_state, int yy_c )\n"
      "    {\n"
      "    register long yy_low = yy_direct_base[yy_state];\n"
      "    register long yy_high = yy_low + yy_direct_count[yy_state];\n"
      "\n"
      "    while ( yy_high - yy_low > 1 )\n"
      "\t{\n"
      "\tregister long yy_middle = yy_low + (yy_high - yy_low) / 2;\n"
      "\n"
      "\tif ( yy_direct_from[yy_middle] <= yy_c )\n"
      "\t    yy_low = yy_middle;\n"
      "\telse\n"
      "\t    yy_high = yy_middle;\n"
      "\t}\n"
      "    return (yy_state_type) yy_direct_to[yy_low];\n"
      "    }\n\n");
}

}  // namespace

void keep_direct_row(Run& run, std::span<const int> row, int state) {
  std::vector<int>& rows = run.dfa.directRows;
  const std::size_t width = row.size();
  if (rows.size() < at(state) * width) run.reallocate_array(rows, static_cast<long long>(state) * 2 * static_cast<long long>(width));
  std::copy(row.begin(), row.end(), rows.begin() + static_cast<std::ptrdiff_t>(at(state - 1) * width));
}

void write_direct_declarations(Run& run) { DirectWriter(run).declarations(); }

void write_direct_parts(Run& run) {
  code_text(run, run.dfa.directParts);
  run.dfa.directParts.clear();
}

void write_direct_entry(Run& run) {
  if (run.dfa.directFixedStart) run.out("\tgoto yy_S1;\n");
}

void write_direct_matching(Run& run) {
  code_text(run, run.dfa.directMatching);
  run.dfa.directMatching.clear();
}

}  // namespace VeduDaviz
