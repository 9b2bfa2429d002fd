// Builds a scanner run the way the reader would, rule by rule through the NFA
// constructors, so that the DFA construction, the table compression and the
// code generator can be tested on exactly the automaton a test describes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "message_list.h"
#include "phases.h"
#include "testsupport.h"

namespace nfa_spec {

namespace fs = std::filesystem;
using VeduDaviz::Run;

// One run in a scratch directory: the shipped skeleton, an empty input file
// and the output "out.c".
class SpecBuilder {
 public:
  explicit SpecBuilder(const fs::path& dir, std::vector<std::string> options = {}) : cwd_(dir) {
    yarel::test::writeFile(dir / "spec.l", "");
    std::vector<std::string> args = {"ZedEdod"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-S" + (yarel::test::programDir() / "zededod.ske").string());
    args.push_back("-oout.c");
    args.push_back("spec.l");
    run_ = std::make_unique<Run>(messages_, "");
    try {
      run_->initialise(args);
      run_->skeleton_section_copy();
      run_->out(run_->options.charsetSize == 256 ? "#define YY_CHAR unsigned char\n" : "#define YY_CHAR char\n");
      VeduDaviz::declare_start_condition(*run_, "INITIAL", false);
    } catch (const VeduDaviz::ExitEnd& exit) {
      status_ = exit.status;
    }
  }

  Run& run() { return *run_; }

  // Section-1 code; call before the first rule.
  void definitions(const std::string& code) { run_->out(code); }
  void startCondition(const std::string& name, bool exclusive) {
    VeduDaviz::declare_start_condition(*run_, name, exclusive);
  }
  void prolog(const std::string& code) { prolog_ += code; }

  // ---- Machines. ----
  int chr(int c) { return VeduDaviz::new_nfa_state(*run_, c); }
  int str(const std::string& text) {
    int m = 0;
    for (unsigned char c : text) m = VeduDaviz::concat_machines(*run_, m, chr(c));
    return m;
  }
  // A bracket class of the listed characters (ranges spelled out by the caller).
  int cls(const std::string& members, bool negated = false) {
    Run& r = *run_;
    const int number = VeduDaviz::new_class(r);
    for (unsigned char c : members) VeduDaviz::class_add(r, number, c);
    if (negated) VeduDaviz::negate_class(r, number);
    auto span = VeduDaviz::class_members(r, number);
    VeduDaviz::shell_sort_chars(span, static_cast<int>(span.size()), true);
    if (r.options.equivalenceClasses)
      VeduDaviz::class_ec_split(span, r.classes.ec_next, r.classes.ec_of, r.options.charsetSize,
                                r.options.charsetSize);
    return VeduDaviz::new_nfa_state(r, -number);
  }
  static std::string range(char from, char to) {
    std::string text;
    for (int c = from; c <= to; ++c) text.push_back(static_cast<char>(c));
    return text;
  }
  int cat(int a, int b) { return VeduDaviz::concat_machines(*run_, a, b); }
  int alt(int a, int b) { return VeduDaviz::alt_machines(*run_, a, b); }
  int star(int m) { return VeduDaviz::star_machine(*run_, m); }
  int plus(int m) { return VeduDaviz::plus_machine(*run_, m); }
  int opt(int m) { return VeduDaviz::opt_machine(*run_, m); }

  // A rule: `machine` builds the pattern after the rule is opened; `conditions`
  // empty means every inclusive start condition.
  struct RuleOptions {
    std::vector<int> conditions;
    bool bol = false;
    int headLength = 0;
    int trailLength = 0;
  };
  void rule(const std::function<int()>& machine, const std::string& action) { rule(machine, action, RuleOptions{}); }
  void rule(const std::function<int()>& machine, const std::string& action, RuleOptions options) {
    beginRules();
    Run& r = *run_;
    VeduDaviz::open_rule(r);
    const int m = machine();
    VeduDaviz::close_rule(r, m, false, options.headLength, options.trailLength);
    r.actionText->write(action + "\n\tYY_BREAK\n");
    hook(m, options);
  }
  // A rule with fixed head and trailing context: head/trail.
  void trailingRule(const std::function<int()>& head, const std::function<int()>& trail, int headLength,
                    int trailLength, const std::string& action) {
    beginRules();
    Run& r = *run_;
    VeduDaviz::open_rule(r);
    const int h = head();
    r.nfa.state_kind = VeduDaviz::kTrailingState;
    int t = trail();
    if (r.nfa.sym[static_cast<std::size_t>(r.nfa.final[static_cast<std::size_t>(t)])] != VeduDaviz::kEpsilon)
      t = cat(t, VeduDaviz::new_nfa_state(r, VeduDaviz::kEpsilon));
    VeduDaviz::mark_beginning_as_normal(r, t);
    r.nfa.state_kind = VeduDaviz::kNormalState;
    const bool variable = headLength == 0 && trailLength == 0;
    if (variable) VeduDaviz::set_accepting(r, h, r.nfa.ruleCount | VeduDaviz::kTrailingHeadMark);
    const int m = cat(h, t);
    VeduDaviz::close_rule(r, m, variable, headLength, trailLength);
    r.actionText->write(action + "\n\tYY_BREAK\n");
    hook(m, RuleOptions{});
  }
  void eofRule(const std::vector<int>& conditions, const std::string& action) {
    beginRules();
    VeduDaviz::open_rule(*run_);
    VeduDaviz::emit_eof_cases(*run_, conditions);
    run_->actionText->write(action + "\n\tYY_BREAK\n");
  }

  // Adds the default rule and runs the rest of a generator run. Returns the
  // exit status; the messages are in messages().
  int finish(bool rejectUsed = false, bool yymoreUsed = false) {
    if (status_ >= 0) return status_;
    Run& r = *run_;
    try {
      beginRules();
      VeduDaviz::open_rule(r);
      const int any = VeduDaviz::new_class(r);
      VeduDaviz::negate_class(r, any);
      const int m = VeduDaviz::new_nfa_state(r, -any);
      VeduDaviz::close_rule(r, m, false, 0, 0);
      for (int s = 1; s <= r.classes.startConditionCount; ++s) {
        auto& condition = r.classes.startConditions[static_cast<std::size_t>(s)];
        condition.normal_entry = VeduDaviz::branch_machines(r, condition.normal_entry, m);
      }
      r.actionText->write(r.options.suppressDefaultRule ? "YY_FATAL_ERROR( \"zededod scanner jammed\" )" : "ECHO");
      r.actionText->write(";\n\tYY_BREAK\n");
      VeduDaviz::make_equivalence_classes(r);
      r.reject_used = r.reject_used || rejectUsed;
      r.yymore_used = r.yymore_used || yymoreUsed;
      if (r.reject_used) r.real_reject = true;
      if (r.var_trail_rules) r.reject_used = true;
      VeduDaviz::build_dfa(r);
      VeduDaviz::generate_scanner(r);
      r.end_run(0);
    } catch (const VeduDaviz::ExitEnd& exit) {
      status_ = exit.status;
    }
    return status_;
  }

  std::vector<std::string> messages() const { return messages_.lines(); }

 private:
  void beginRules() {
    if (rulesBegun_) return;
    rulesBegun_ = true;
    run_->actionText->write(prolog_ + "%% end of prolog\n");
  }
  void hook(int m, const RuleOptions& options) {
    Run& r = *run_;
    auto& conditions = r.classes.startConditions;
    const auto branch = [&](int s) {
      auto& condition = conditions[static_cast<std::size_t>(s)];
      int& entry = options.bol ? condition.bol_entry : condition.normal_entry;
      entry = VeduDaviz::branch_machines(r, entry, m);
    };
    if (options.bol) r.caret_used = true;
    if (options.conditions.empty()) {
      for (int s = 1; s <= r.classes.startConditionCount; ++s)
        if (!conditions[static_cast<std::size_t>(s)].exclusive) branch(s);
    } else {
      for (int s : options.conditions) branch(s);
    }
  }

  yarel::test::CurrentDir cwd_;
  yarel::MessageList messages_;
  std::unique_ptr<Run> run_;
  int status_ = -1;
  bool rulesBegun_ = false;
  std::string prolog_;
};

}  // namespace nfa_spec
