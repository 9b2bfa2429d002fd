// The NFA constructors, the rule table and the per-rule action code.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace {

using namespace VeduDaviz;
using VeduDaviz::test::ModelRun;
using Lines = std::vector<std::string>;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Whether the machine, entered at its first state, can consume all of `text` and
// then stand on an accepting state or past its exit. Characters and classes are
// compared as written (before equivalence classes are numbered).
bool matches(VeduDaviz::Run& run, int machine, const std::string& text) {
  const Nfa& n = run.nfa;
  const int exit = n.final[at(machine)];
  constexpr int kPastExit = -1;  // the exit consumed its character
  const auto close = [&](std::set<int> states) {
    std::vector<int> work(states.begin(), states.end());
    while (!work.empty()) {
      const int s = work.back();
      work.pop_back();
      if (s == kPastExit || n.sym[at(s)] != kEpsilon) continue;
      for (int t : {n.out1[at(s)], n.out2[at(s)]})
        if (t != 0 && states.insert(t).second) work.push_back(t);
    }
    return states;
  };
  std::set<int> current = close({machine});
  for (unsigned char ch : text) {
    std::set<int> next;
    for (int s : current) {
      if (s == kPastExit) continue;
      const int sym = n.sym[at(s)];
      bool takes = false;
      if (sym >= 0 && sym != kEpsilon) {
        takes = sym == ch;
      } else if (sym < 0) {
        const auto members = class_members(run, -sym);
        const bool in = std::find(members.begin(), members.end(), ch) != members.end();
        takes = in != run.classes.classes[at(-sym)].negated;
      }
      if (!takes) continue;
      if (s == exit) next.insert(kPastExit);
      if (n.out1[at(s)] != 0) next.insert(n.out1[at(s)]);
    }
    current = close(next);
  }
  return std::any_of(current.begin(), current.end(), [&](int s) {
    return s == kPastExit || (s == exit && n.sym[at(s)] == kEpsilon) || n.accept[at(s)] != 0;
  });
}

int chars(Run& run, const std::string& text) {
  int machine = 0;
  for (unsigned char ch : text) machine = concat_machines(run, machine, new_nfa_state(run, ch));
  return machine;
}

struct LanguageCase {
  const char* pattern;
  std::vector<std::string> accepted;
  std::vector<std::string> refused;
};

void expectLanguage(Run& run, int machine, const LanguageCase& c) {
  SCOPED_TRACE(c.pattern);
  for (const std::string& text : c.accepted) EXPECT_TRUE(matches(run, machine, text)) << '"' << text << '"';
  for (const std::string& text : c.refused) EXPECT_FALSE(matches(run, machine, text)) << '"' << text << '"';
}

TEST(NfaConstructors, LanguagesOfTheOperators) {
  ModelRun r;
  VeduDaviz::Run& run = *r;
  const auto abc = [&] {
    const int cls = new_class(run);
    for (int ch : {'a', 'b', 'c'}) class_add(run, cls, ch);
    return new_nfa_state(run, -cls);
  };
  const auto notX = [&] {
    const int cls = new_class(run);
    class_add(run, cls, 'x');
    negate_class(run, cls);
    return new_nfa_state(run, -cls);
  };
  struct Built {
    int machine;
    LanguageCase language;
  };
  const std::vector<Built> cases = {
      {chars(run, "ab"), {"ab", {"ab"}, {"", "a", "abb", "b"}}},
      {alt_machines(run, chars(run, "a"), chars(run, "bc")), {"a|bc", {"a", "bc"}, {"", "b", "abc"}}},
      {alt_machines(run, alt_machines(run, chars(run, "a"), chars(run, "b")), chars(run, "c")),
       {"(a|b)|c", {"a", "b", "c"}, {"", "ab"}}},
      {opt_machine(run, chars(run, "ab")), {"(ab)?", {"", "ab"}, {"a", "abab"}}},
      {plus_machine(run, chars(run, "x")), {"x+", {"x", "xxx"}, {"", "y"}}},
      {plus_machine(run, chars(run, "xy")), {"(xy)+", {"xy", "xyxy"}, {"", "x", "xyx"}}},
      {star_machine(run, chars(run, "x")), {"x*", {"", "x", "xxxx"}, {"y", "xy"}}},
      {star_machine(run, alt_machines(run, chars(run, "a"), chars(run, "bb"))),
       {"(a|bb)*", {"", "a", "bba", "abbbba"}, {"b", "bbb"}}},
      {repeat_machine(run, chars(run, "a"), 2, 4), {"a{2,4}", {"aa", "aaa", "aaaa"}, {"", "a", "aaaaa"}}},
      {repeat_machine(run, chars(run, "ab"), 1, 2), {"(ab){1,2}", {"ab", "abab"}, {"", "ababab"}}},
      {repeat_machine(run, chars(run, "a"), 2, -1), {"a{2,}", {"aa", "aaaaaaa"}, {"", "a"}}},
      {repeat_machine(run, chars(run, "a"), 3, 3), {"a{3}", {"aaa"}, {"aa", "aaaa"}}},
      {concat_machines(run, chars(run, "a"), copy_machine_n(run, chars(run, "b"), 2)),
       {"a then two copies of b", {"abb"}, {"ab", "abbb"}}},
      {concat_machines(run, abc(), star_machine(run, notX())), {"[abc][^x]*", {"a", "b\ny", "cab"}, {"", "x", "ax", "d"}}},
      {concat_machines(run, chars(run, "q"), chars(run, std::string(1, '\0'))),
       {"q then NUL", {std::string("q\0", 2)}, {"q"}}},
  };
  for (const Built& b : cases) expectLanguage(run, b.machine, b.language);
}

TEST(NfaConstructors, CopiesAreIndependentOfTheirOriginal) {
  ModelRun r;
  const int original = plus_machine(*r, chars(*r, "ab"));
  const int copy = dupmachine(*r, original);
  EXPECT_NE(copy, original);
  EXPECT_GT(r->nfa.first[at(copy)], r->nfa.last[at(original)]);
  // Extending the copy leaves the original's language alone.
  const int longer = concat_machines(*r, copy, chars(*r, "c"));
  EXPECT_TRUE(matches(*r, longer, "ababc"));
  EXPECT_TRUE(matches(*r, original, "abab"));
  EXPECT_FALSE(matches(*r, original, "abc"));
}

TEST(NfaConstructors, AlternationSharesOneExit) {
  ModelRun r;
  const int a = new_nfa_state(*r, 'a');
  const int b = new_nfa_state(*r, 'b');
  const int either = alt_machines(*r, a, b);
  const Nfa& n = r->nfa;
  // One new head with two transitions, and one new epsilon exit both reach.
  EXPECT_EQ(n.sym[at(either)], kEpsilon);
  EXPECT_EQ(n.out1[at(either)], a);
  EXPECT_EQ(n.out2[at(either)], b);
  const int exit = n.final[at(either)];
  EXPECT_EQ(n.sym[at(exit)], kEpsilon);
  EXPECT_EQ(n.out1[at(a)], exit);
  EXPECT_EQ(n.out1[at(b)], exit);
  EXPECT_EQ(r->nfa.stateCount, 4);

  // A free exit that does not accept is reused; an accepting one is not.
  const int c = new_nfa_state(*r, 'c');
  const int before = r->nfa.stateCount;
  const int three = alt_machines(*r, either, c);
  EXPECT_EQ(r->nfa.final[at(three)], exit);
  EXPECT_EQ(r->nfa.stateCount, before + 1);  // only the new head

  const int d = new_nfa_state(*r, 'd');
  const int e = new_nfa_state(*r, 'e');
  const int de = alt_machines(*r, d, e);
  set_accepting(*r, de, 1);
  const int f = new_nfa_state(*r, 'f');
  const int counted = r->nfa.stateCount;
  const int def = alt_machines(*r, de, f);
  EXPECT_EQ(r->nfa.stateCount, counted + 2);  // a head and a fresh exit
  EXPECT_EQ(r->nfa.final[at(def)], r->nfa.stateCount);
}

TEST(NfaConstructors, StarOfACharacter) {
  ModelRun r;
  const int x = new_nfa_state(*r, 'x');
  const int star = star_machine(*r, x);
  const Nfa& n = r->nfa;
  // x's exit is not free: a loop state follows it, then the optional wrapper.
  EXPECT_EQ(n.stateCount, 4);
  EXPECT_EQ(n.out1[at(x)], 2);
  EXPECT_EQ(n.out1[2], x);  // the back transition
  EXPECT_EQ(star, 4);       // the wrapper's head
  EXPECT_EQ(n.out1[4], 1);
  EXPECT_EQ(n.out2[4], n.final[4]);
}

TEST(NfaConstructors, AcceptingSitsOnAnEpsilonState) {
  ModelRun r;
  const int a = new_nfa_state(*r, 'a');
  set_accepting(*r, a, 3);
  const int exit = r->nfa.final[at(a)];
  EXPECT_NE(exit, a);
  EXPECT_EQ(r->nfa.sym[at(exit)], kEpsilon);
  EXPECT_EQ(r->nfa.accept[at(exit)], 3);
  set_accepting(*r, a, 5);  // an epsilon exit takes the number itself
  EXPECT_EQ(r->nfa.final[at(a)], exit);
  EXPECT_EQ(r->nfa.accept[at(exit)], 5);
}

TEST(NfaConstructors, StatesRecordRuleAndKind) {
  ModelRun r;
  open_rule(*r);
  const int head = new_nfa_state(*r, 'a');
  r->nfa.state_kind = kTrailingState;
  const int trail = concat_machines(*r, new_nfa_state(*r, kEpsilon), new_nfa_state(*r, 'b'));
  r->nfa.state_kind = kNormalState;
  EXPECT_EQ(r->nfa.rule_of[at(head)], 1);
  EXPECT_EQ(r->nfa.kind[at(head)], kNormalState);
  EXPECT_EQ(r->nfa.kind[at(trail)], kTrailingState);
  mark_beginning_as_normal(*r, trail);
  EXPECT_EQ(r->nfa.kind[at(trail)], kNormalState);
  EXPECT_EQ(r->nfa.kind[at(r->nfa.out1[at(trail)])], kNormalState);  // the 'b' state: first consumer
  EXPECT_EQ(r->nfa.epsilonStates, 1);
}

TEST(NfaConstructors, ACharacterStateGetsAnEquivalenceClassOfItsOwn) {
  ModelRun r;
  new_nfa_state(*r, 'm');
  new_nfa_state(*r, 0);
  EXPECT_EQ(r->classes.ec_next['m'], 0);
  EXPECT_EQ(r->classes.ec_of['m'], 0);
  EXPECT_EQ(r->classes.ec_next['l'], 'n');  // neighbours joined
  EXPECT_EQ(r->classes.ec_of[128], 0);      // NUL, kept at the set size
  EXPECT_EQ(r->classes.ec_next[127], 0);
}

TEST(NfaErrors, AThirdTransitionIsAnInternalError) {
  ModelRun r;
  const int a = new_nfa_state(*r, 'a');
  mkxtion(*r, a, a);
  EXPECT_EQ(r.exitOf([&] { mkxtion(*r, a, a); }), 1);
  EXPECT_EQ(r.lines(), (Lines{"ZedEdod: fatal internal error, found too many transitions in mkxtion()"}));
}

TEST(NfaLimits, StatesAndRules) {
  ModelRun r;
  for (int i = 1; i < 31000; ++i) ASSERT_EQ(r.exitOf([&] { new_nfa_state(*r, kEpsilon); }), -1) << i;
  EXPECT_EQ(r->nfa.stateCapacity, 31000);
  EXPECT_EQ(r.exitOf([&] { new_nfa_state(*r, kEpsilon); }), 1);
  EXPECT_EQ(r.lines(), (Lines{"ZedEdod: input rules are too complicated (>= 32000 NFA states)"}));

  ModelRun rules;
  for (int i = 1; i <= 8191; ++i) ASSERT_EQ(rules.exitOf([&] { open_rule(*rules); }), -1) << i;
  EXPECT_EQ(rules.exitOf([&] { open_rule(*rules); }), 1);
  EXPECT_EQ(rules.lines(), (Lines{"ZedEdod: too many rules (> 8191)!"}));
}

// ---------------------------------------------------------------------------
// Closing rules

TEST(CloseRule, CaseLabelsBackUpCodeAndLines) {
  struct Case {
    const char* name;
    bool variable;
    int head, trail;
    bool pipe;
    std::string actions;
    int kind;
    int line;
  };
  const std::vector<Case> cases = {
      {"no trailing context", false, 0, 0, false, "case 1:\n# line 9 \"t.l\"\n", 0, 9},
      {"ab/cd", false, 2, 2, false,
       "case 1:\n*yy_cp = yy_hold_char; /* undo effects of setting up yytext */\n"
       "yy_c_buf_p = yy_cp = yy_bp + 2;\nYY_DO_BEFORE_ACTION; /* set up yytext again */\n# line 9 \"t.l\"\n",
       0, 9},
      {"a*/cd", false, 0, 2, false,
       "case 1:\n*yy_cp = yy_hold_char; /* undo effects of setting up yytext */\n"
       "yy_c_buf_p = yy_cp -= 2;\nYY_DO_BEFORE_ACTION; /* set up yytext again */\n# line 9 \"t.l\"\n",
       0, 9},
      {"a*/c*", true, 0, 0, false, "case 1:\n# line 9 \"t.l\"\n", 1, 9},
      {"a pipe action", false, 0, 0, true, "case 1:\n# line 9 \"t.l\"\n", 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelRun r;
    r->options.performanceReport = true;
    r->line_no = 9;
    open_rule(*r);
    r->pipe_action = c.pipe;
    close_rule(*r, new_nfa_state(*r, 'a'), c.variable, c.head, c.trail);
    EXPECT_EQ(r.actions(), c.actions);
    EXPECT_EQ(r->nfa.rule_kind[1], c.kind);
    EXPECT_EQ(r->nfa.rule_line[1], c.line);
    EXPECT_EQ(r->var_trail_rules, c.variable);
    EXPECT_EQ(r.lines(), c.variable ? Lines{"Variable trailing context rule at line 9"} : Lines{});
    EXPECT_EQ(r->nfa.accept[at(r->nfa.stateCount)], 1);
  }
}

TEST(CloseRule, LineDirectivesOffLeaveOnlyTheLabel) {
  ModelRun r;
  r->options.lineDirectives = false;
  open_rule(*r);
  open_rule(*r);
  close_rule(*r, new_nfa_state(*r, 'a'), false, 0, 1);
  EXPECT_EQ(r.actions(),
            "case 2:\n*yy_cp = yy_hold_char; /* undo effects of setting up yytext */\n"
            "yy_c_buf_p = yy_cp -= 1;\nYY_DO_BEFORE_ACTION; /* set up yytext again */\n");
}

TEST(DumpNfa, ListsEveryState) {
  ModelRun r;
  const int a = new_nfa_state(*r, 'a');
  set_accepting(*r, a, 1);
  dump_nfa(*r, 1);
  EXPECT_EQ(r.lines(), (Lines{"", "", "********** beginning dump of nfa with start state 1",
                              "state #    1\t 97:     2,    0", "state #    2\t257:     0,    0  [1]",
                              "********** end of dump"}));
}

}  // namespace
