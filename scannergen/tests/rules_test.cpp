// The rule grammar: what each pattern form matches (walking the NFA the reader
// built), trailing context and its back-up code, start conditions and their
// prefixes, <<EOF>> rules, '|' actions, rule numbering, equivalence classes,
// -i, the grammar's messages and its stack depth, and runs on two threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "phases.h"
#include "reader_support.h"

namespace {

using reader_test::acceptedFrom;
using reader_test::at;
using reader_test::Lines;
using reader_test::readSpecification;
using reader_test::Reading;
using reader_test::rulesMatching;
using Rules = std::set<int>;

// One rule, with its pattern, as a specification.
std::string oneRule(const std::string& pattern) { return "%%\n" + pattern + "  x;\n"; }

// Texts are walked whole: "ab/cd" accepts "abcd" but not "ab", because the trailing context is
// part of the walk, and dropping it from the token is left to the action. A one-character text
// also fits the default rule, yet the expected sets are {1} or empty, so rulesMatching leaves that
// rule out.
TEST(RulePatterns, WhatEachFormMatches) {
  struct Case {
    std::string pattern;
    std::vector<std::string> accepted;
    std::vector<std::string> rejected;
  };
  // A repetition counts whole groups, whatever their length: for (a|bc){1,2}d the text "abcd" is
  // a, then bc, then d, two repetitions, while "aaad" would need three and is rejected.
  const std::vector<Case> cases = {
      {"a|b", {"a", "b"}, {"ab", ""}},
      {"ab*c", {"ac", "abc", "abbbc"}, {"ab", "abcc"}},
      {"a+", {"a", "aaa"}, {""}},
      {"a?b", {"b", "ab"}, {"aab"}},
      {"(ab)+", {"ab", "abab"}, {"aba", ""}},
      {"a(b|cd)*e", {"ae", "abe", "acdbe"}, {"ace"}},
      {"a{3}", {"aaa"}, {"aa", "aaaa"}},
      {"a{2,4}", {"aa", "aaa", "aaaa"}, {"a", "aaaaa"}},
      {"a{2,}", {"aa", "aaaaaa"}, {"a"}},
      {"(ab){2}", {"abab"}, {"ab", "ababab"}},
      {"(a|bc){1,2}d", {"ad", "bcd", "abcd", "bcbcd"}, {"d", "aaad"}},
      // {0,m}: zero to m repetitions; {0,0}: only the empty string.
      {"a{0,2}b", {"b", "ab", "aab"}, {"aaab"}},
      {"a{0,1}", {"", "a"}, {"aa"}},
      {"a{0,0}b", {"b"}, {"ab"}},
      {"(ab){0,3}c", {"c", "abc", "abababc"}, {"ababababc"}},
      {"[a-c]", {"a", "b", "c"}, {"d", "ab"}},
      {"[^a-c]", {"d", "\n", "A"}, {"a", "c"}},
      {"[a-cx-z0]", {"b", "y", "0"}, {"d", "1"}},
      {"[-a]", {"-", "a"}, {"b"}},
      {"[a-]", {"-", "a"}, {"b"}},
      {"[^-a]", {"b"}, {"-", "a"}},
      {"[\\]]", {"]"}, {"\\"}},
      {"[]]", {"[]]"}, {"]"}},  // no class: a bracket needs a member
      {".", {"a", " "}, {"\n", "ab"}},
      {"\"a.b\"", {"a.b"}, {"axb"}},
      {"\"\"x", {"x"}, {""}},
      {"a\\.b", {"a.b"}, {"axb"}},
      {"a$b", {"a$b"}, {"ab"}},  // '$' not followed by a blank is a character
      {"a^b", {"a^b"}, {"ab"}},  // so is a '^' that does not start the pattern
      {"ab/cd", {"abcd"}, {"ab", "abc"}},
      {"x$", {"x\n"}, {"x"}},
  };
  // Each pattern gets a reading of its own, so the rule under test has number 1 throughout. A
  // failed ASSERT_TRUE leaves the whole test, and the patterns after it are then not tried.
  for (const Case& c : cases) {
    const Reading r = readSpecification(oneRule(c.pattern));
    ASSERT_TRUE(r.succeeded()) << c.pattern << testing::PrintToString(r.lines());
    for (const std::string& text : c.accepted) EXPECT_EQ(rulesMatching(r, text), Rules{1}) << c.pattern << " / " << text;
    for (const std::string& text : c.rejected) EXPECT_EQ(rulesMatching(r, text), Rules{}) << c.pattern << " / " << text;
  }
}

// The last argument of rulesMatching picks the entry the walk starts from: true for the line-start
// entry, false for the normal one. The anchor is thus a choice of entry and takes no character of
// the text.
TEST(RulePatterns, AnchoredRulesHangOffTheLineStartEntry) {
  const Reading r = readSpecification("%s A\n%%\n^a  1;\n<A>^b  2;\nc  3;\n");
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  EXPECT_TRUE(r.run->caret_used);
  EXPECT_EQ(rulesMatching(r, "a", "INITIAL", true), Rules{1});
  // The same text from the normal entry reaches nothing, which shows that ^a was not linked there
  // as well.
  EXPECT_EQ(rulesMatching(r, "a", "INITIAL", false), Rules{});
  // A rule without a prefix also joins A, since %s declares an inclusive condition; the anchored
  // entry follows the same rule as the normal one.
  EXPECT_EQ(rulesMatching(r, "a", "A", true), Rules{1});
  EXPECT_EQ(rulesMatching(r, "b", "A", true), Rules{2});
  EXPECT_EQ(rulesMatching(r, "b", "INITIAL", true), Rules{});
  EXPECT_EQ(rulesMatching(r, "c", "INITIAL", false), Rules{3});
}

TEST(RuleTrailingContext, KindsAndBackUpCode) {
  // The held character has to go back into the buffer before yy_cp moves, and yytext is set up
  // again at the new end. The order undo, move, redo is therefore part of what is compared.
  const std::string undo = "*yy_cp = yy_hold_char; /* undo effects of setting up yytext */\n";
  const std::string redo = "YY_DO_BEFORE_ACTION; /* set up yytext again */\n";
  struct Case {
    std::string pattern;
    bool variable;
    std::string backUp;  // the line between undo and redo; empty: no back-up code
  };
  const std::vector<Case> cases = {
      {"ab/cd", false, "yy_c_buf_p = yy_cp = yy_bp + 2;\n"},
      {"a*/cd", false, "yy_c_buf_p = yy_cp -= 2;\n"},
      {"ab/c*", false, "yy_c_buf_p = yy_cp = yy_bp + 2;\n"},
      {"a*/c*", true, ""},
      {"ab$", false, "yy_c_buf_p = yy_cp = yy_bp + 2;\n"},
      {"a*$", false, "yy_c_buf_p = yy_cp -= 1;\n"},
      {"a|b/c", false, "yy_c_buf_p = yy_cp -= 1;\n"},    // an alternation has variable length
      {"a{3}/b", false, "yy_c_buf_p = yy_cp -= 1;\n"},   // so has any repetition
      {"ab", false, ""},
  };
  for (const Case& c : cases) {
    // With -L no line directives are written, so the whole action text can be compared as one
    // string.
    const Reading r = readSpecification(oneRule(c.pattern), {"-L"});
    ASSERT_TRUE(r.succeeded()) << c.pattern << testing::PrintToString(r.lines());
    const std::string code = c.backUp.empty() ? "" : undo + c.backUp + redo;
    EXPECT_EQ(r.actions, "\n%% end of prolog\ncase 1:\n" + code + "x;\n\tYY_BREAK\ncase 2:\nECHO;\n\tYY_BREAK\n")
        << c.pattern;
    EXPECT_EQ(r.run->nfa.rule_kind[1], c.variable ? 1 : 0) << c.pattern;
    // var_trail_rules belongs to the run and not to a rule. It can be compared per pattern because
    // each run here holds a single pattern.
    EXPECT_EQ(r.run->var_trail_rules, c.variable) << c.pattern;
  }
}

// The -p option adds the performance report, which names the variable rule by its line; the
// reading still counts as a success.
TEST(RuleTrailingContext, AVariableHeadIsMarkedWhereItEnds) {
  const Reading r = readSpecification(oneRule("a*/b*"), {"-p"});
  ASSERT_TRUE(r.succeeded());
  EXPECT_EQ(r.lines(), Lines{"Variable trailing context rule at line 2"});
  // After "aa" the head has ended (marked) and, with no b, the whole rule too.
  const int initial = r.run->classes.startConditions[1].normal_entry;
  // The head's end is accepted under the rule number combined with kTrailingHeadMark, so it is a
  // separate member of the set beside plain 1.
  EXPECT_EQ(acceptedFrom(*r.run, initial, "aa"), (Rules{1, 1 | VeduDaviz::kTrailingHeadMark}));
  // Once b has been read the walk has left the head, so the marked number is gone and the finished
  // rule alone is accepted.
  EXPECT_EQ(acceptedFrom(*r.run, initial, "aab"), Rules{1});
  // States made for the trail are trailing context (but for those it begins
  // with); the head's states and the states made after the rule are not.
  const VeduDaviz::Nfa& n = r.run->nfa;
  int trailing = 0;
  // States are numbered from 1, so the loop starts there and includes stateCount itself.
  for (int s = 1; s <= n.stateCount; ++s) {
    const auto i = static_cast<std::size_t>(s);
    if (n.kind[i] != VeduDaviz::kTrailingState) continue;
    ++trailing;
    // The letter a occurs in the head alone, so a trailing state with that symbol would mean the
    // marking had spread to the head.
    EXPECT_NE(n.sym[i], 'a');
    EXPECT_EQ(n.rule_of[i], 1);
  }
  // Without this check the loop above would also pass if no state had been marked at all.
  EXPECT_GT(trailing, 0);
}

// A '|' action writes its case label and nothing more, neither code nor YY_BREAK, so cases 1 and 2
// fall through in the generated switch to the action of rule 3.
TEST(RulePipeActions, RulesShareTheNextAction) {
  const Reading r = readSpecification("%%\na  |\nb  |\nc  x;\n", {"-L"});
  ASSERT_TRUE(r.succeeded());
  EXPECT_EQ(r.actions, "\n%% end of prolog\ncase 1:\ncase 2:\ncase 3:\nx;\n\tYY_BREAK\ncase 4:\nECHO;\n\tYY_BREAK\n");
  // Each rule of the chain has its own line.
  EXPECT_EQ(r.run->nfa.rule_line[1], 2);
  EXPECT_EQ(r.run->nfa.rule_line[2], 3);
  EXPECT_EQ(r.run->nfa.rule_line[3], 4);
}

// Rule 1 shares the action of rule 2, so back-up code placed there without a condition would also
// shorten the tokens of rule 1, which has no trailing context.
TEST(RulePipeActions, FixedTrailingContextAfterAPipeBecomesVariable) {
  // The warning is one message over two lines and carries the line number in its text, so it is
  // compared as two entries without at().
  const Lines warning = {"ZedEdod: warning - trailing context rule at line 3 made variable because",
                         "      of preceding '|' action"};
  const Reading slash = readSpecification("%%\na  |\nb/c  x;\n");
  ASSERT_TRUE(slash.succeeded());
  EXPECT_EQ(slash.lines(), warning);
  // On its own b/c has fixed lengths and would have kind 0; the '|' before it is what turns the
  // kind into 1.
  EXPECT_EQ(slash.run->nfa.rule_kind[2], 1);

  // The '$' form gets the same warning, but its back-up code stays and is put behind a test of
  // yy_act.
  const Reading dollar = readSpecification("%%\na  |\nb$  x;\n", {"-L"});
  ASSERT_TRUE(dollar.succeeded());
  EXPECT_EQ(dollar.lines(), warning);
  // Rule 1 falls through to the case of rule 2, whose context is only its own.
  EXPECT_NE(dollar.actions.find("case 2:\nif ( yy_act == 2 )"), std::string::npos);
  // One character is taken off, the line end that '$' stands for.
  EXPECT_NE(dollar.actions.find("yy_c_buf_p = yy_cp -= 1;\n"), std::string::npos);

  // Already variable: nothing to warn about.
  const Reading variable = readSpecification("%%\na  |\nb*/c*  x;\n");
  EXPECT_EQ(variable.lines(), Lines{});
}

// The rule without a prefix joins INITIAL and the inclusive A and B but not the exclusive C. A
// prefix replaces that choice altogether: <A>b is not active in INITIAL.
TEST(RuleStartConditions, PrefixesChooseTheEntries) {
  const Reading r = readSpecification("%s A B\n%x C\n%%\na  1;\n<A>b  2;\n<B,C>c  3;\n<C>^d  4;\n^e  5;\n");
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  // Conditions are numbered in the order of declaration, with %s and %x sharing one sequence that
  // starts after INITIAL at 0.
  EXPECT_EQ(r.output, "#define INITIAL 0\n#define A 1\n#define B 2\n#define C 3\n# line 3 \"x.l\"\n");
  struct Case {
    std::string text, condition;
    bool lineStart;
    Rules rules;
  };
  // The text "e" is tried at a line start in both B and C: ^e has no prefix, so it is found in the
  // inclusive B and not in the exclusive C.
  const std::vector<Case> cases = {
      {"a", "INITIAL", false, {1}}, {"a", "A", false, {1}},  {"a", "B", false, {1}},  {"a", "C", false, {}},
      {"b", "A", false, {2}},       {"b", "INITIAL", false, {}}, {"c", "B", false, {3}}, {"c", "C", false, {3}},
      {"c", "A", false, {}},        {"d", "C", true, {4}},    {"d", "C", false, {}},  {"e", "B", true, {5}},
      {"e", "C", true, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rulesMatching(r, c.text, c.condition, c.lineStart), c.rules) << c.text << " in " << c.condition;
}

// The second declaration is reported but still carried out: it takes the next number, so the
// output defines A as 1 and then again as 2. The message is no syntax error.
TEST(RuleStartConditions, DeclaredTwice) {
  const Reading r = readSpecification("%s A A\n%%\n<A>a  1;\n");
  EXPECT_EQ(r.lines(), Lines{at(1, "start condition A declared twice")});
  EXPECT_FALSE(r.run->syntax_error_seen);
  EXPECT_EQ(r.output, "#define INITIAL 0\n#define A 1\n#define A 2\n# line 2 \"x.l\"\n");
  // The name finds the first declaration.
  EXPECT_EQ(rulesMatching(r, "a", "A"), Rules{1});
}

TEST(RuleStartConditions, UndeclaredNamesAreLeftOut) {
  std::string many = "<A";
  for (int i = 0; i < 60; ++i) many += ",A";
  const Reading r = readSpecification("%s A\n%%\n<X,A>a  1;\n<A>b  2;\n<X>c  3;\n" + many + ">d  4;\n");
  // completed() is asked for in place of succeeded() because messages are expected although the
  // reading runs to its end.
  ASSERT_TRUE(r.completed());
  EXPECT_EQ(r.lines(), (Lines{at(3, "undeclared start condition X"), at(5, "undeclared start condition X")}));
  EXPECT_FALSE(r.run->syntax_error_seen);
  // An undeclared first name leaves the list to the declared names after it.
  EXPECT_EQ(rulesMatching(r, "a", "A"), Rules{1});
  // A prefix with an unknown name does not turn the rule into one without a prefix, which would
  // have been active in INITIAL too.
  EXPECT_EQ(rulesMatching(r, "a", "INITIAL"), Rules{});
  // ... and with none of them, the rule joins no start condition at all.
  EXPECT_EQ(rulesMatching(r, "c", "A"), Rules{});
  // A name listed again is listed once.
  EXPECT_EQ(rulesMatching(r, "d", "A"), Rules{4});
  // The list still holds the conditions of the last rule read. Its entries are indexes into
  // startConditions, where INITIAL is 1, so A is 2 here although its #define says 1.
  EXPECT_EQ(r.run->reader.active_conds, std::vector<int>{2});
}

// An <<EOF>> without a prefix goes to the conditions that have no end-of-file action yet,
// exclusive ones included: after <A><<EOF>> it takes INITIAL and B. This differs from an ordinary
// rule without a prefix, which would leave B out.
TEST(RuleEndOfFile, CaseLabelsForTheConditions) {
  const Reading r =
      readSpecification("%s A\n%x B\n%%\n<A><<EOF>>  a;\n<<EOF>>  b;\n<<EOF>>  c;\n<A,B><<eof>>  d;\nx  e;\n", {"-L"});
  ASSERT_TRUE(r.completed());
  // The third <<EOF>> finds no condition left and the fourth finds both of its conditions taken,
  // one message for each. Their actions c and d are still copied, but without a label.
  EXPECT_EQ(r.lines(), (Lines{at(6, "warning - all start conditions already have <<EOF>> rules"),
                              at(7, "multiple <<EOF>> rules for start condition A"),
                              at(7, "multiple <<EOF>> rules for start condition B")}));
  EXPECT_FALSE(r.run->syntax_error_seen);
  // <<EOF>> lines use up rule numbers without case labels of their own.
  EXPECT_EQ(r.actions,
            "\n%% end of prolog\n"
            "case YY_STATE_EOF(A):\na;\n\tYY_BREAK\n"
            "case YY_STATE_EOF(INITIAL):\ncase YY_STATE_EOF(B):\nb;\n\tYY_BREAK\n"
            "c;\n\tYY_BREAK\n"
            "d;\n\tYY_BREAK\n"
            "case 5:\ne;\n\tYY_BREAK\n"
            "case 6:\nECHO;\n\tYY_BREAK\n");
}

// The rejected pattern is rule 2 and the <<EOF>> line rule 3, so b is rule 4 and the default rule
// 5. Recovery after the bad line must keep this count, or later case labels would no longer fit
// the rules in the NFA.
TEST(RuleNumbering, EveryRuleLineTakesANumber) {
  const Reading r = readSpecification("%%\na  1;\n)  2;\n<<EOF>>  3;\nb  4;\n", {"-L"});
  ASSERT_TRUE(r.completed());
  EXPECT_EQ(r.lines(), Lines{at(3, "unrecognized rule")});
  EXPECT_EQ(r.run->nfa.ruleCount, 5);
  EXPECT_EQ(r.run->nfa.rule_line[4], 5);
  EXPECT_EQ(rulesMatching(r, "b"), Rules{4});
  EXPECT_NE(r.actions.find("case 4:\n4;\n\tYY_BREAK\ncase 5:\nECHO;"), std::string::npos) << r.actions;
}

// acceptedFrom is called directly because rulesMatching does not report the default rule. With no
// rules in the specification the default rule has number 1.
TEST(RuleDefaultRule, MatchesEveryCharacterInEveryCondition) {
  const Reading r = readSpecification("%x C\n%%\n");
  ASSERT_TRUE(r.succeeded());
  EXPECT_EQ(r.run->nfa.ruleCount, 1);
  for (const char* text : {"q", "\n"}) {
    EXPECT_EQ(acceptedFrom(*r.run, r.run->classes.startConditions[1].normal_entry, text), Rules{1}) << text;
    // Entry 2 is the exclusive condition C, which rules without a prefix do not join; the default
    // rule does.
    EXPECT_EQ(acceptedFrom(*r.run, r.run->classes.startConditions[2].normal_entry, text), Rules{1}) << text;
  }
  // The default rule takes exactly one character, so two characters are not accepted.
  EXPECT_EQ(acceptedFrom(*r.run, r.run->classes.startConditions[1].normal_entry, "qq"), Rules{});
}

TEST(RuleClasses, EquivalenceClassesOfCharactersAndClasses) {
  // a, b and [a-c]: everything else (NUL too), a, b, c.
  const Reading r = readSpecification("%%\na  1;\nb  2;\n[a-c]  3;\n");
  ASSERT_TRUE(r.succeeded());
  const VeduDaviz::Classes& c = r.run->classes;
  EXPECT_EQ(c.ecCount, 4);
  EXPECT_EQ(c.ec_of['a'], 2);
  EXPECT_EQ(c.ec_of['b'], 3);
  EXPECT_EQ(c.ec_of['c'], 4);
  EXPECT_EQ(c.ec_of[1], 1);
  // The sign tells the first member of a class from the others: character 1 leads class 1 and
  // holds 1, while d belongs to the same class and holds -1. The class number is the absolute
  // value.
  EXPECT_EQ(c.ec_of['d'], -1);
  EXPECT_EQ(c.nul_ec, 1);
  // Class 1 is [a-c], now in class numbers; class 2 is the default rule's.
  const auto members = VeduDaviz::class_members(*r.run, 1);
  EXPECT_EQ(std::vector<unsigned char>(members.begin(), members.end()), (std::vector<unsigned char>{2, 3, 4}));

  // With -Cf characters are not grouped, which gives 128 classes. NUL takes the last number, 128,
  // and not 0.
  const Reading full = readSpecification("%%\na  1;\n", {"-Cf"});
  ASSERT_TRUE(full.succeeded());
  EXPECT_EQ(full.run->classes.ecCount, 128);
  EXPECT_EQ(full.run->classes.nul_ec, 128);
}

// Classes are looked up by their bracket text and not by their members, so [ba] becomes a new
// class although it holds the same characters as [ab].
TEST(RuleClasses, SameBracketTextIsOneClass) {
  const Reading r = readSpecification("%%\n[ab]  1;\n[ab]  2;\n[ba]  3;\n.  4;\n.  5;\n");
  ASSERT_TRUE(r.succeeded());
  // [ab], [ba], the class of '.', the default rule's.
  EXPECT_EQ(r.run->classes.classCount, 4);
  // The second [ab] is the one reuse counted. The second '.' shares its class as well but does not
  // add to this number.
  EXPECT_EQ(r.run->classes.reusedClasses, 1);
  EXPECT_EQ(rulesMatching(r, "b"), (Rules{1, 2, 3, 4, 5}));
  EXPECT_EQ(rulesMatching(r, "\n"), Rules{});
}

TEST(RuleClasses, UnsortedClassesAreSortedBeforeSplitting) {
  const Reading r = readSpecification("%%\n[zad\\0]  1;\n[\\0]  2;\nd  3;\n");
  ASSERT_TRUE(r.succeeded());
  // The text is built with a length, since a literal "\0" converted to std::string would be empty.
  EXPECT_EQ(rulesMatching(r, std::string(1, '\0')), (Rules{1, 2}));
  EXPECT_EQ(rulesMatching(r, "z"), Rules{1});
  EXPECT_EQ(rulesMatching(r, "d"), (Rules{1, 3}));
  EXPECT_EQ(rulesMatching(r, "b"), Rules{});
}

// Rule 1 matches a single character, so "ab" and "cd" find just the two-letter rules, whose
// patterns were written with capitals.
TEST(RuleClasses, CaseInsensitive) {
  const Reading r = readSpecification("%%\n[A-z]  1;\nAB  2;\n\"Cd\"  3;\n[Q]  4;\n", {"-i"});
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  EXPECT_EQ(rulesMatching(r, "ab"), Rules{2});
  EXPECT_EQ(rulesMatching(r, "cd"), Rules{3});
  EXPECT_EQ(rulesMatching(r, "q"), (Rules{1, 4}));
  EXPECT_EQ(rulesMatching(r, "`"), Rules{});  // [A-z] is a-z: the codes between Z and a are left out

  const Reading plain = readSpecification("%%\n[A-z]  1;\n");
  // Without -i the range runs over the character codes as they are, and the backquote lies between
  // Z and a.
  EXPECT_EQ(rulesMatching(plain, "`"), Rules{1});
}

TEST(RuleClasses, ClassNumbersThatDoNotFitAByte) {
  // With 256 characters and every one in a class of its own, NUL's class is 256.
  std::string all = "\"";
  // Each character is written as a three-digit octal escape, so that no following digit can be
  // read into it: 200 gives 3, 1 and 0, that is \310. NUL is left out here and appears in the
  // second rule.
  for (int c = 1; c < 256; ++c) all += "\\" + std::to_string(c / 64) + std::to_string(c / 8 % 8) + std::to_string(c % 8);
  const Reading r = readSpecification("%%\n" + all + "\"  1;\n[\\0]  2;\n", {"-8"});
  EXPECT_EQ(r.exitStatus, 1);
  // The size is asserted first, because the next line reads element 0.
  ASSERT_EQ(r.lines().size(), 1u);
  // rfind with position 0 can match at the very start and nowhere else, so this compares the
  // beginning of the message and leaves its remaining text open.
  EXPECT_EQ(r.lines()[0].rfind("ZedEdod: character class needs equivalence class 256", 0), 0u) << r.lines()[0];
}

// Octal 200 is 128, the first code above the 7-bit range of 0 to 127.
TEST(RuleClasses, CharactersBeyondTheCharacterSet) {
  const Reading seven = readSpecification("%%\n[a\\200]  1;\n");
  EXPECT_EQ(seven.exitStatus, 1);
  EXPECT_EQ(seven.lines(), Lines{"ZedEdod: scanner requires -8 flag"});
  const Reading eight = readSpecification("%%\n[a\\200]  1;\n", {"-8"});
  EXPECT_TRUE(eight.succeeded());
  EXPECT_EQ(rulesMatching(eight, "\200"), Rules{1});
}

// syntaxError is listed separately because a message alone does not set the flag: the undeclared
// condition and the -p report leave it false. The last two cases show that '^' is reported under
// -p only, and once for two anchored rules.
TEST(RuleMessages, TheGrammarsMessages) {
  struct Case {
    std::string spec;
    std::vector<std::string> options;
    Lines messages;
    bool syntaxError;
  };
  const std::vector<Case> cases = {
      {"%s\n%%\n", {}, {at(2, "unknown error processing section 1")}, true},
      {"%s A", {}, {at(1, "premature EOF"), at(1, "bad start condition list"), at(1, "fatal parse error")}, true},
      {"%%\n<>a  x;\n", {}, {at(2, "bad start condition list")}, true},
      // Reported once for the line, however many tokens recovery discards.
      {"%%\n)))  x;\n", {}, {at(2, "unrecognized rule")}, true},
      {"%%\na/b$  x;\n", {}, {at(2, "trailing context used twice")}, true},
      {"%%\na{2,1}  x;\n", {}, {at(2, "bad iteration values")}, true},
      {"%%\na{0}  x;\n", {}, {at(2, "iteration value must be positive")}, true},
      {"%%\na{0,}  x;\n", {}, {at(2, "iteration value must be positive")}, true},
      {"%%\n[z-a]  x;\n", {}, {at(2, "negative range in character class")}, true},
      {"%%\n<B>a  x;\n", {}, {at(2, "undeclared start condition B")}, false},
      {"%%\n^a  x;\n^b  y;\n", {"-p"}, {at(2, "'^' operator results in sub-optimal performance")}, false},
      {"%%\n^a  x;\n", {}, {}, false},
  };
  for (const Case& c : cases) {
    const Reading r = readSpecification(c.spec, c.options);
    EXPECT_EQ(r.lines(), c.messages) << c.spec;
    EXPECT_EQ(r.run->syntax_error_seen, c.syntaxError) << c.spec;
  }
}

// Open parentheses stay on the parser's stack until they are closed, so the nesting depth uses it
// up. 140 levels leave room for the other entries of the rule, 150 do not.
TEST(RuleMessages, TheParserStackHolds150Entries) {
  auto nested = [](int depth) { return oneRule(std::string(depth, '(') + "a" + std::string(depth, ')')); };
  EXPECT_TRUE(readSpecification(nested(140)).succeeded());
  const Reading deep = readSpecification(nested(150));
  // A full stack ends the parse with a non-zero result and one message, where the limits in the
  // next test stop the run with exit status 1.
  EXPECT_NE(deep.parseResult, 0);
  EXPECT_EQ(deep.lines(), Lines{at(2, "fatal parse error")});
}

TEST(RuleLimits, RulesAndStates) {
  auto rules = [](int count) {
    std::string spec = "%%\n";
    for (int i = 0; i < count; ++i) spec += "a  x;\n";
    return spec;
  };
  // With the default rule: 8191 rules fit, 8192 do not.
  EXPECT_TRUE(readSpecification(rules(8190)).succeeded());
  const Reading tooMany = readSpecification(rules(8191));
  EXPECT_EQ(tooMany.exitStatus, 1);
  EXPECT_EQ(tooMany.lines(), Lines{"ZedEdod: too many rules (> 8191)!"});

  // The repetition is built by copying the pattern, and 32000 copies of a take at least one state
  // each, which reaches the limit.
  const Reading states = readSpecification(oneRule("a{32000}"));
  EXPECT_EQ(states.exitStatus, 1);
  EXPECT_EQ(states.lines(), Lines{"ZedEdod: input rules are too complicated (>= 32000 NFA states)"});
}

// Runs on two threads at once read what each reads alone.
TEST(RuleThreads, RunsOnTwoThreadsShareNothing) {
  const std::string first = "D [0-9]\n%s A\n%%\n{D}+/x  1;\n<A>[a-f]{2,3}  2;\n";
  const std::string second = "%x B\n%%\n<B>^\"q\"$  1;\nz|y  2;\n";
  // The fingerprint joins the output, the actions, the state and class counts and the messages, so
  // a difference in any of these shows as a different string.
  auto fingerprint = [](const Reading& r) {
    return r.output + r.actions + std::to_string(r.run->nfa.stateCount) + "/" +
           std::to_string(r.run->classes.ecCount) + testing::PrintToString(r.lines());
  };
  const std::string expectedFirst = fingerprint(readSpecification(first));
  const std::string expectedSecond = fingerprint(readSpecification(second));
  // If both specifications gave the same fingerprint, a mix-up between the two threads could not
  // be noticed.
  ASSERT_NE(expectedFirst, expectedSecond);

  // Each thread appends to a vector of its own, so no lock is needed. The vectors are read after
  // both joins.
  std::vector<std::string> seenFirst, seenSecond;
  std::thread one([&] {
    for (int i = 0; i < 50; ++i) seenFirst.push_back(fingerprint(readSpecification(first)));
  });
  std::thread two([&] {
    for (int i = 0; i < 50; ++i) seenSecond.push_back(fingerprint(readSpecification(second)));
  });
  one.join();
  two.join();
  // The comparisons run on the main thread, where a failure is reported after both workers have
  // ended.
  for (const std::string& seen : seenFirst) EXPECT_EQ(seen, expectedFirst);
  for (const std::string& seen : seenSecond) EXPECT_EQ(seen, expectedSecond);
}

}  // namespace
