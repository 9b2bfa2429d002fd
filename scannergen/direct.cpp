// Direct-coded scanners (-Cd): the DFA written as C code instead of tables.
//
// In:  the DFA rows kept during the construction (Dfa::directRows, a target per
//      equivalence class), the accepting rule of each state, the equivalence
//      classes and the end-of-buffer state.
// Out: the yy_accept table and the step function (inserted with the
//      declarations), and the matching code (inserted where the table modes
//      write their matching loop).
//
// Each state is a label. A state that loops on itself over some characters
// first runs over them in a tight loop; the other characters go through a
// small tree of comparisons, or a switch where the state branches many ways.
// NUL never needs a test of its own per character: the end-of-buffer marks
// are NULs, so a NUL leads to the end-of-buffer state, whose action (in the
// skeleton) tells a NUL of the input from the end of the buffer and resumes
// matching at the label of the state that the step function computes. The
// step function also serves the skeleton's recomputation of the state after
// a buffer refill; it is the only place a real NUL transition is taken.
//
// The last accepting state is remembered only where it can matter: in an
// accepting state that can move on to another state. A state that jams
// accepts itself when it accepts, else the match goes back to the last
// accepting state, as in the compressed tables. A state without transitions
// ends the match without reading on, which is also what -I needs.
#include <algorithm>
#include <cstdlib>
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
// Ranges tested one after the other rather than split in halves.
constexpr int kLinearRanges = 3;
// Loop sets of more ranges than this are tested through a table.
constexpr int kLoopCompareRanges = 3;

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
  int target(int state, int c) const { return dfa_.directRows[at((state - 1) * (E_ + 1) + classOf_[at(c)])]; }
  int accepts(int state) const { return state == dfa_.eobState ? R_ + 1 : dfa_.acceptRule[at(state)]; }
  bool deadEnd(int state) const {
    for (int k = 1; k <= E_; ++k)
      if (dfa_.directRows[at((state - 1) * (E_ + 1) + k)] != 0) return false;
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
  void state(int s);
  std::string loopTest(int s, const std::vector<int>& loop);

  void line(int level, std::string_view text) {
    const int columns = level * 4;
    text_.append(at(columns / 8), '\t');
    text_.append(at(columns % 8), ' ');
    text_ += text;
    text_ += '\n';
  }
  void flush() {
    run_.out(text_);
    text_.clear();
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

std::string DirectWriter::loopTest(int s, const std::vector<int>& loop) {
  std::vector<int> member(at(charset_), 0);
  for (int c = 1; c < charset_; ++c) member[at(c)] = target(s, c) == s ? 1 : 0;
  std::vector<Range> inside;
  for (const Range& range : ranges(member))
    if (range.action == 1) inside.push_back(range);
  if (static_cast<int>(inside.size()) <= kLoopCompareRanges) {
    std::string text;
    for (const Range& range : inside) {
      if (!text.empty()) text += " || ";
      text += inside.size() > 1 ? "(" + test(range) + ")" : test(range);
    }
    return text;
  }
  auto row = std::find(loopRows_.begin(), loopRows_.end(), loop);
  if (row == loopRows_.end()) row = loopRows_.insert(loopRows_.end(), loop);
  return format("yy_loop[%d][yy_c]", static_cast<int>(row - loopRows_.begin()));
}

void DirectWriter::state(int s) {
  line(1, format("yy_S%d:", s));
  const int accepted = accepts(s);
  const auto jam = [&](int level) {
    if (accepted != 0) {
      line(level, format("{ yy_current_state = %d; goto yy_find_action; }", s));
    } else {
      line(level, "goto yy_jam;");
    }
  };
  if (deadEnd(s)) {
    jam(2);
    return;
  }

  std::vector<int> loop(at(charset_), 0);
  std::vector<int> actions(at(charset_), kJam);
  bool looping = false;
  bool leaves = false;  // moves on to another state
  actions[0] = kEndOfBuffer;
  for (int c = 1; c < charset_; ++c) {
    const int t = target(s, c);
    if (t == s) {
      loop[at(c)] = 1;
      actions[at(c)] = kDontCare;
      looping = true;
    } else {
      actions[at(c)] = t;
      if (t != 0) leaves = true;
    }
  }

  line(2, "yy_c = *yy_cp;");
  if (looping) {
    line(2, "while ( " + loopTest(s, loop) + " )");
    line(3, "yy_c = *++yy_cp;");
  }
  if (accepted != 0 && leaves) {
    line(2, format("yy_last_accepting_state = %d;", s));
    line(2, "yy_last_accepting_cpos = yy_cp;");
  }
  auto action = [&](int act, int level) {
    if (act == kEndOfBuffer)
      line(level, "goto yy_eob;");
    else if (act == kJam)
      jam(level);
    else
      line(level, format("{ ++yy_cp; goto yy_S%d; }", act));
  };
  const std::vector<Range> all = ranges(actions);
  if (static_cast<int>(all.size()) > kSwitchRanges)
    switchOn(all, 2, action);
  else
    choose(all, 0, all.size(), 2, action);
}

std::string DirectWriter::matching() {
  line(2, "{");
  line(2, "register int yy_c;");
  text_ += "\n";
  line(2, "switch ( yy_current_state )");
  line(3, "{");
  for (int s = 2; s <= D_; ++s) line(3, format("case %d: goto yy_S%d;", s, s));
  line(3, "default: break;");
  line(3, "}");
  for (int s = 1; s <= D_; ++s) state(s);
  line(0, "yy_eob: /* a NUL: the end of the buffer or a NUL of the input */");
  line(2, "++yy_cp;");
  line(2, format("yy_current_state = %d;", dfa_.eobState));
  line(2, "goto yy_find_action;");
  line(0, "yy_jam: /* back to the last accepting state */");
  line(2, "yy_cp = yy_last_accepting_cpos;");
  line(2, "yy_current_state = yy_last_accepting_state;");
  line(2, "}");
  std::string text;
  text.swap(text_);
  return text;
}

void DirectWriter::declarations() {
  // The matching code is made first: it decides which loop sets need a table.
  dfa_.directMatching = matching();

  run_.out("typedef int yy_state_type;\n");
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

  // The step function: also the transitions on NUL, which the matching code
  // leaves to it.
  text_ += "\n/* The state after yy_c in yy_state, 0 where it jams. */\n";
  text_ += "static yy_state_type yy_direct_step( yy_state_type yy_state, int yy_c )\n";
  line(1, "{");
  line(1, "switch ( yy_state )");
  line(2, "{");
  for (int s = 1; s <= D_; ++s) {
    if (deadEnd(s)) continue;
    line(2, format("case %d:", s));
    std::vector<int> actions(at(charset_), kJam);
    for (int c = 0; c < charset_; ++c) actions[at(c)] = target(s, c);
    auto action = [&](int act, int level) { line(level, format("return %d;", act)); };
    const std::vector<Range> all = ranges(actions);
    if (static_cast<int>(all.size()) > kSwitchRanges)
      switchOn(all, 3, action);
    else
      choose(all, 0, all.size(), 3, action);
    if (text_.size() > 65536) flush();
  }
  line(2, "}");
  line(1, "return 0;");
  line(1, "}");
  text_ += "\n";
  flush();
}

}  // namespace

void keep_direct_row(Run& run, std::span<const int> row, int state) {
  std::vector<int>& rows = run.dfa.directRows;
  const std::size_t width = row.size();
  if (rows.size() < at(state) * width) run.reallocate_array(rows, static_cast<long long>(state) * 2 * static_cast<long long>(width));
  std::copy(row.begin(), row.end(), rows.begin() + static_cast<std::ptrdiff_t>(at(state - 1) * width));
}

void write_direct_declarations(Run& run) { DirectWriter(run).declarations(); }

void write_direct_matching(Run& run) {
  run.out(run.dfa.directMatching);
  run.dfa.directMatching.clear();
}

}  // namespace VeduDaviz
