// The specification reader's token layer: where each section's text goes, the
// directives of section 1, the feature flags, the %t table, escapes, the
// limits, the messages and the fatal stops, the trace, and several input files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phases.h"
#include "reader_support.h"

namespace {

using reader_test::at;
using reader_test::Lines;
using reader_test::readSpecification;
using reader_test::Reading;
using reader_test::rulesMatching;

TEST(ReaderSections, EachTextGoesWhereItBelongs) {
  const Reading r = readSpecification(
      "/* a comment */\n"     // 1
      "%{\n"                  // 2
      "#include <stdio.h>\n"  // 3
      "%}\n"                  // 4
      "  int indented;\n"     // 5
      "# a hash line\n"       // 6
      "D [0-9]\n"             // 7
      "%s A\n"                // 8
      "%%\n"                  // 9
      "  int prolog;\n"       // 10
      "{D}+  return 1;\n"     // 11
      "%%\n"                  // 12
      "user code\n");
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  EXPECT_EQ(r.lines(), Lines{});
  EXPECT_EQ(r.output,
            "#define INITIAL 0\n"
            "/* a comment */\n"
            "# line 3 \"x.l\"\n"
            "#include <stdio.h>\n"
            "int indented;\n"
            "#define A 1\n"
            "# line 9 \"x.l\"\n");
  EXPECT_EQ(r.actions,
            "\n"
            "  int prolog;\n"
            "%% end of prolog\n"
            "case 1:\n"
            "# line 11 \"x.l\"\n"
            "return 1;\n"
            "\tYY_BREAK\n"
            "case 2:\n"
            "# line 12 \"x.l\"\n"
            "ECHO;\n"
            "\tYY_BREAK\n");
  EXPECT_EQ(r.run->section_no, 3);
  EXPECT_EQ(r.run->nfa.ruleCount, 2);
  EXPECT_EQ(r.run->nfa.rule_line[1], 11);

  // Section 3 is kept for the very end of the output, after the tables; its
  // line directive names the line where it starts.
  VeduDaviz::read_user_code(*r.run);
  EXPECT_EQ(r.run->userCode, "\nuser code\n");
  EXPECT_EQ(r.run->output->contents(), r.output);
}

TEST(ReaderSections, CodeBlocksAndBracedActionsOfSectionTwo) {
  const Reading r = readSpecification(
      "%%\n"              // 1
      "a\tx;\n"           // 2
      "\tint between;\n"  // 3
      "%{\n"              // 4
      "int braced;\n"     // 5
      "%}\n"              // 6
      "b\t%{ y;\n"        // 7
      "%}\n",             // 8
      {"-s"});
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  EXPECT_EQ(r.actions,
            "\n%% end of prolog\n"
            "case 1:\n# line 2 \"x.l\"\nx;\n\tYY_BREAK\n"
            "\tint between;\n"
            "\nint braced;\n\n"
            "case 2:\n# line 7 \"x.l\"\n y;\n\n\tYY_BREAK\n"
            "case 3:\n# line 9 \"x.l\"\nYY_FATAL_ERROR( \"zededod scanner jammed\" );\n\tYY_BREAK\n");
}

TEST(ReaderSections, PrologEdges) {
  struct Case {
    std::string spec;
    std::string actions;
  };
  const std::vector<Case> cases = {
      // A rule right after the %% line: the prolog is that line's end.
      {"%%\na  x;\n", "\n%% end of prolog\ncase 1:\n"},
      // The end of input inside the prolog still ends it.
      {"%%\n  int a;\n", "\n  int a;\n%% end of prolog\ncase 1:\n"},
      {"%%", "%% end of prolog\ncase 1:\n"},
  };
  for (const Case& c : cases) {
    const Reading r = readSpecification(c.spec, {"-L"});
    ASSERT_TRUE(r.succeeded()) << c.spec << testing::PrintToString(r.lines());
    EXPECT_EQ(r.actions.substr(0, c.actions.size()), c.actions) << c.spec;
  }
}

TEST(ReaderSections, LineDirectivesOff) {
  const Reading r = readSpecification("%{\nint a;\n%}\n%%\na  x;\n", {"-L"});
  ASSERT_TRUE(r.succeeded());
  EXPECT_EQ(r.output, "#define INITIAL 0\nint a;\n");
  EXPECT_EQ(r.actions, "\n%% end of prolog\ncase 1:\nx;\n\tYY_BREAK\ncase 2:\nECHO;\n\tYY_BREAK\n");
}

TEST(ReaderSections, DirectivesInEitherCase) {
  const Reading r = readSpecification(
      "%S foo\n%X bar\n%USED REJECT\n%Unused yymore\n%p 3000\n%e 100\n%c\n%R\n%%\n<foo,bar><<eof>>  return 0;\n");
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  EXPECT_EQ(r.lines(), (Lines{at(3, "warning - %%used/%%unused have been deprecated"),
                              at(4, "warning - %%used/%%unused have been deprecated")}));
  EXPECT_EQ(r.output, "#define INITIAL 0\n#define foo 1\n#define bar 2\n# line 9 \"x.l\"\n");
  EXPECT_EQ(r.run->reject_mark, 1);
  EXPECT_EQ(r.run->yymore_mark, 2);
  EXPECT_TRUE(r.run->classes.startConditions[3].exclusive);
  EXPECT_NE(r.actions.find("case YY_STATE_EOF(foo):\ncase YY_STATE_EOF(bar):\n"), std::string::npos) << r.actions;
}

TEST(ReaderSections, ANameDefinedTwiceKeepsItsFirstDefinition) {
  const Reading r = readSpecification("a x\na y\na z\n%%\n{a}  one;\n");
  EXPECT_TRUE(r.completed());
  EXPECT_EQ(r.lines(), (Lines{at(2, "name defined twice"), at(3, "name defined twice")}));
  EXPECT_EQ(reader_test::rulesMatching(r, "x"), std::set<int>{1});
  EXPECT_EQ(reader_test::rulesMatching(r, "y"), std::set<int>{});
}

TEST(ReaderSections, DefinitionsAreLookedUpExactlyAndExpandedInParentheses) {
  const Reading r = readSpecification("Digit [0-9]\nab a|b\n%%\n{Digit}+  d;\nx{ab}  e;\n{digit}  f;\n");
  // The rule is left without a pattern.
  EXPECT_EQ(r.lines(), (Lines{at(6, "undefined {name}"), at(6, "unrecognized rule")}));
  ASSERT_TRUE(r.completed());
  EXPECT_EQ(reader_test::rulesMatching(r, "123"), std::set<int>{1});
  // Without the parentheses x{ab} would be xa|b.
  EXPECT_EQ(reader_test::rulesMatching(r, "xb"), std::set<int>{2});
  EXPECT_EQ(reader_test::rulesMatching(r, "b"), std::set<int>{});
}

TEST(ReaderFlags, RejectAndYymoreDetection) {
  struct Case {
    std::string spec;
    bool reject;
    bool yymore;
  };
  const std::vector<Case> cases = {
      {"%%\na  REJECT;\n", true, false},
      {"%%\na  { yymore(); }\n", false, true},
      {"%{\n/* REJECT here */\n%}\n%%\na  x;\n", true, false},  // a section-1 block, even in a comment
      {"%%\na  x;\n REJECT;\n", true, false},                    // a section-2 code block
      {"%%\na  %{\nREJECT;\n%}\n", true, false},                 // a braced action
      {"%%\na  \"REJECT\";\n", false, false},                    // inside a string
      {"%%\na  /* REJECT yymore */ x;\n", false, false},         // inside a comment
      {"%%\na  REJECT_x; myREJECT; reject; Reject;\n", false, false},
      {"%%\na  YYMORE(); yymore_x();\n", false, false},
      {"%%\na  c = 'x'; REJECT;\n", true, false},  // a character constant ends where it should
  };
  for (const Case& c : cases) {
    const Reading r = readSpecification(c.spec);
    ASSERT_TRUE(r.succeeded()) << c.spec << testing::PrintToString(r.lines());
    EXPECT_EQ(r.run->reject_used, c.reject) << c.spec;
    EXPECT_EQ(r.run->yymore_used, c.yymore) << c.spec;
  }
}

TEST(ReaderFlags, UsageMarks) {
  struct Case {
    std::string spec;
    int reject;
    int yymore;
    Lines messages;
  };
  const std::string warning = "warning - %%used/%%unused have been deprecated";
  const std::vector<Case> cases = {
      {"%used REJECT yymore\n%%\n", 1, 1, {at(1, warning)}},
      {"%unused REJECT\n%%\n", 2, 0, {at(1, warning)}},
      {"%used reject\n%%\n", 0, 0, {at(1, warning), at(1, "unrecognized %used/%unused construct")}},
      {"%used YYMORE\n%%\n", 0, 0, {at(1, warning), at(1, "unrecognized %used/%unused construct")}},
      {"%used REJECTED\n%%\n", 0, 0, {at(1, warning), at(1, "unrecognized %used/%unused construct")}},
  };
  for (const Case& c : cases) {
    const Reading r = readSpecification(c.spec);
    EXPECT_EQ(r.lines(), c.messages) << c.spec;
    EXPECT_EQ(r.run->reject_mark, c.reject) << c.spec;
    EXPECT_EQ(r.run->yymore_mark, c.yymore) << c.spec;
  }
}

// The value of each character as a pattern character: a quoted string of it
// gives one T_CHAR per character, so the rule matches exactly the decoded text.
TEST(ReaderEscapes, DecodedAsInC) {
  struct Case {
    std::string pattern;
    std::string matches;
  };
  const std::vector<Case> cases = {
      {"\\n\\t\\a\\b\\f\\r\\v", "\n\t\a\b\f\r\v"},
      {"\\101\\x42\\q", "ABq"},
      {"\\18", "\0018"},     // octal digits only: \1, then 8
      {"\\8\\9", "89"},      // 8 and 9 are no octal digits
      {"\\xg", "xg"},        // \x without a hexadecimal digit is the letter x
      {"\\X41", "X41"},      // only a lower-case x starts a hexadecimal escape
      {"\\x414", "A4"},      // at most two hexadecimal digits
      {"\\1234", "S4"},      // at most three octal digits
      {"\\\\\\\"", "\\\""},  // backslash, double quote
  };
  for (const Case& c : cases) {
    for (const std::string& form : {c.pattern, "\"" + c.pattern + "\"", "[" + c.pattern + "]"}) {
      const Reading r = readSpecification("%%\n" + form + "  x;\n");
      ASSERT_TRUE(r.succeeded()) << form << testing::PrintToString(r.lines());
      if (form[0] == '[') {
        for (char ch : c.matches) EXPECT_EQ(reader_test::rulesMatching(r, std::string(1, ch)), std::set<int>{1}) << form;
      } else {
        EXPECT_EQ(reader_test::rulesMatching(r, c.matches), std::set<int>{1}) << form;
      }
    }
  }
}

TEST(ReaderTranslationTable, RowsBecomeClasses) {
  // Rows: {a A}, {b}; NUL with the digits 0 and 1.
  const Reading r = readSpecification("%t\n1 aA\n2\tb\n3 \\0 01\n%t\n%%\n[ab]  x;\n");
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  const VeduDaviz::Classes& c = r.run->classes;
  EXPECT_EQ(c.xlate_rows, 3);
  EXPECT_EQ(c.xlate['a'], 1);
  EXPECT_EQ(c.xlate['A'], -1);
  EXPECT_EQ(c.xlate['b'], 2);
  EXPECT_EQ(c.ecCount, 4);  // three rows and everything else
  EXPECT_EQ(std::abs(c.ec_of['A']), std::abs(c.ec_of['a']));
  // NUL keeps the class of its row, which the %t numbering gave it.
  EXPECT_EQ(c.nul_ec, 3);
  EXPECT_EQ(std::abs(c.ec_of['0']), 3);
  EXPECT_EQ(reader_test::rulesMatching(r, "A"), std::set<int>{1});
}

TEST(ReaderTranslationTable, NulAloneInItsRowTakesTheLastClass) {
  const Reading r = readSpecification("%t\n1 a\n2 \\0\n%t\n%%\na  x;\n");
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  EXPECT_EQ(r.run->classes.ecCount, 4);
  EXPECT_EQ(r.run->classes.nul_ec, 4);
}

TEST(ReaderTranslationTable, Errors) {
  const Reading bad = readSpecification("%t\nx 1\n1 a\n%t\n%%\n");
  EXPECT_EQ(bad.lines(), Lines{at(2, "bad row in translation table")});
  const Reading high = readSpecification("%t\n1 a\\200\n%t\n%%\n");
  EXPECT_EQ(high.lines(), Lines{at(2, "translation table character \\200 requires -8 flag")});
  EXPECT_TRUE(high.run->syntax_error_seen);
  const Reading eight = readSpecification("%t\n1 a\\200\n%t\n%%\n", {"-8"});
  EXPECT_TRUE(eight.succeeded()) << testing::PrintToString(eight.lines());
  EXPECT_EQ(eight.run->classes.xlate[0200], -1);
}

TEST(ReaderLimits, LongNamesDefinitionsAndClassesAreRefused) {
  const std::string name511(511, 'n'), name512(512, 'n');
  const std::string body511(511, 'b'), body512(512, 'b');
  const std::string class511 = "[" + std::string(509, 'c') + "]", class512 = "[" + std::string(510, 'c') + "]";
  EXPECT_TRUE(readSpecification(name511 + " x\n%%\n{" + name511 + "}  y;\n").succeeded());
  EXPECT_TRUE(readSpecification("n " + body511 + "\n%%\n").succeeded());
  EXPECT_TRUE(readSpecification("%%\n" + class511 + "  y;\n").succeeded());

  EXPECT_EQ(readSpecification(name512 + " x\n%%\n").lines(), Lines{at(1, "name longer than 511 characters")});
  EXPECT_EQ(readSpecification("%s " + name512 + "\n%%\n").lines(), Lines{at(1, "name longer than 511 characters")});
  EXPECT_EQ(readSpecification("%%\n{" + name512 + "}  y;\n").lines(),
            (Lines{at(2, "name longer than 511 characters"), at(2, "unrecognized rule")}));
  EXPECT_EQ(readSpecification("n " + body512 + "\n%%\n").lines(), Lines{at(1, "definition longer than 511 characters")});
  EXPECT_EQ(readSpecification("%%\n" + class512 + "  y;\n").lines(),
            Lines{at(2, "character class longer than 511 characters")});
}

TEST(ReaderMessages, TokenLayer) {
  struct Case {
    std::string spec;
    Lines messages;
  };
  const std::vector<Case> cases = {
      {"a b\n", {at(2, "premature EOF")}},
      {"%q\n%%\n", {at(1, "unrecognized '%' directive"), at(2, "unknown error processing section 1")}},
      // A '%' alone takes its line end along, which still counts.
      {"%\n%%\n<A>a  x;\n", {at(1, "unrecognized '%' directive"), at(3, "undeclared start condition A")}},
      {"$\n%%\na  x;\n",
       {at(1, "illegal character"), at(3, "unknown error processing section 1"), at(4, "fatal parse error")}},
      {"a\n%%\n", {at(1, "incomplete name definition")}},
      {"%%\na{nope}  x;\n", {at(2, "undefined {name}")}},
      {"%s A\n%%\n<A!>a  x;\n", {at(3, "bad start condition name")}},
      {"%%\n\"ab\nx  y;\n", {at(2, "missing quote")}},
      {"%%\na{1x}  y;\n", {at(2, "bad character inside {}'s")}},
      {"%%\na{1\nb  y;\n", {at(2, "missing }")}},
      {"%%\na{-x}  y;\n", {at(2, "bad name in {}'s")}},
      {"%%\na{-x\nb  y;\n", {at(2, "missing }")}},
      {"%%\na  {\n", {at(3, "EOF encountered inside an action")}},
      {"%%\na  /* x\n", {at(3, "EOF encountered inside an action")}},
      {"%%\na  \"x\n", {at(3, "EOF encountered inside an action")}},
  };
  for (const Case& c : cases) {
    const Reading r = readSpecification(c.spec);
    EXPECT_EQ(r.lines(), c.messages) << c.spec;
    EXPECT_TRUE(r.run->syntax_error_seen || c.messages.size() == 1) << c.spec;
  }
}

TEST(ReaderMessages, FatalStopsEndTheRunAtOnce) {
  struct Case {
    std::string spec;
    std::string message;
  };
  std::string selfReferring = "a {a}" + std::string(500, 'x') + "\n%%\n{a}  y;\n";
  const std::vector<Case> cases = {
      {"%%\n<\n", at(2, "zededod scanner jammed")},
      {"%%\n  int x;", at(2, "zededod scanner jammed")},  // a last prolog line without its line end
      {selfReferring, at(3, "zededod scanner push-back overflow")},
      {"%%\n " + std::string(20000, 'x') + "\n", at(2, "fatal error - scanner input buffer overflow")},
      {"%%\na" + std::string(1, '\0') + "b  x;\n", at(2, "NUL character in the specification")},
  };
  for (const Case& c : cases) {
    const Reading r = readSpecification(c.spec);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.lines(), Lines{c.message}) << c.spec.substr(0, 40);
  }
}

TEST(ReaderMessages, ASelfReferringDefinitionEndsTheParse) {
  // Each expansion opens one more parenthesis: the parser's stack is full first.
  const Reading r = readSpecification("a {a}\n%%\n{a}  y;\n");
  EXPECT_NE(r.parseResult, 0);
  EXPECT_EQ(r.lines(), Lines{at(3, "fatal parse error")});
}

TEST(ReaderMessages, ExponentialDefinitionsStopAtTheExpansionBound) {
  // Each level doubles the text while the parser discards it after an error.
  std::string spec = "d0 )\n";
  for (int i = 1; i <= 30; ++i)
    spec += "d" + std::to_string(i) + " {d" + std::to_string(i - 1) + "}{d" + std::to_string(i - 1) + "}\n";
  const Reading r = readSpecification(spec + "%%\n{d30}  y;\n");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.lines(), (Lines{at(33, "unrecognized rule"),
                              at(33, "name definitions expand to more than 4194304 characters")}));
}

TEST(ReaderInput, LongLinesPassThroughTheBuffer) {
  // Lines of any length are read token by token; only a single token is
  // bounded by the buffer.
  std::string action, code = "/*";
  for (int i = 0; i < 20000; ++i) {
    action += "a1 ";
    code += "c ";
  }
  code += "*/";
  const Reading r = readSpecification("%{\n" + code + "\n%}\n%%\na  " + action + ";\n");
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  EXPECT_NE(r.output.find(code + "\n"), std::string::npos);
  EXPECT_NE(r.actions.find(action + ";\n\tYY_BREAK\n"), std::string::npos);
  EXPECT_EQ(r.run->line_no, 6);
}

TEST(ReaderInput, FilesFollowOneAnotherAsOneSpecification) {
  const Reading r = readSpecification("%s A\n", {}, {"%%\na  x;\n", "b  y;\n<B>c  z;\n"});
  ASSERT_TRUE(r.completed());
  // Line numbers run on from one file to the next.
  EXPECT_EQ(r.lines(), Lines{at(5, "undeclared start condition B")});
  EXPECT_EQ(r.run->nfa.rule_line[2], 4);
  EXPECT_EQ(reader_test::rulesMatching(r, "b"), std::set<int>{2});
}

TEST(ReaderTrace, EveryTokenIsEchoed) {
  const Reading r = readSpecification("%s A\n%%\n<A>\"a\\\"\"[^b]{2,}/\\1  x;\n", {"-T"});
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  // A line of section 2 starts with the rule count + 1; the rule being read
  // has been opened before its first token. The end of input ends section 2.
  EXPECT_EQ(r.lines(), (Lines{"%s 'A'", "%%", "2\t<'A'>\"a\\\"\"[^b]{2,}/\\001", "End Marker"}));
}

TEST(ReaderTrace, APreviousClassAndTheEndOfInput) {
  const Reading r = readSpecification("%%\n[ab]  x;\n[ab]  y;\n%%\n", {"-T"});
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  EXPECT_EQ(r.lines(), (Lines{"%%", "2\t[ab]", "3\t[1]", "End Marker"}));
}

// ---------------------------------------------------------------------------
// The present-day forms.

TEST(ReaderPresentDay, ScopesStarAndPrefixesChooseTheStartConditions) {
  const Reading r = readSpecification(
      "%s S\n%x X Y\n%%\n"
      "a  x;\n"                           // 1: INITIAL, S
      "<S>{\n"
      "  b  x;\n"                         // 2: S
      "  /* a comment\n     on two lines */\n"
      "  <X>c  x;\n"                      // 3: S, X
      "  <Y>{\n"
      "\td  x;\n"                         // 4: S, Y
      "\t<<EOF>>  x;\n"                   // 5: the end-of-file action of S and Y
      "  }\n"
      "  ^e  x;\n"                        // 6: S, at a line start
      "}\n"
      "<*>f  x;\n"                        // 7: all four
      "<*>{\n"
      "g  x;\n"                           // 8: all four
      "}\n"
      "}  x;\n"                           // 9: outside a scope '}' is a pattern
      "h<i  x;\n");                       // 10: '<' inside a pattern is a character
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  using Rules = std::set<int>;
  const struct {
    const char* text;
    const char* condition;
    Rules rules;
  } cases[] = {
      {"a", "INITIAL", {1}}, {"a", "S", {1}},    {"a", "X", {}},       {"b", "S", {2}},       {"b", "INITIAL", {}},
      {"c", "S", {3}},       {"c", "X", {3}},    {"c", "Y", {}},       {"d", "S", {4}},       {"d", "Y", {4}},
      {"d", "X", {}},        {"e", "S", {}},     {"f", "INITIAL", {7}}, {"f", "X", {7}},      {"f", "Y", {7}},
      {"g", "Y", {8}},       {"g", "S", {8}},    {"}", "INITIAL", {9}}, {"h<i", "INITIAL", {10}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rulesMatching(r, c.text, c.condition), c.rules) << c.text << " in " << c.condition;
  EXPECT_EQ(rulesMatching(r, "e", "S", true), Rules{6});
  // Scope lines take no rule numbers: ten rules and the default rule.
  EXPECT_EQ(r.run->nfa.ruleCount, 11);
  EXPECT_NE(r.actions.find("case YY_STATE_EOF(S):\ncase YY_STATE_EOF(Y):\n"), std::string::npos) << r.actions;
}

TEST(ReaderPresentDay, BracketClassesNameClassesAndJoinThem) {
  const Reading r = readSpecification(
      "%%\n[[:digit:]]  x;\n[^[:alnum:][:space:]]  x;\n[[:xdigit:]]{-}[[:digit:]]  x;\n"
      "[[:upper:]]{+}[_]{-}[A]  x;\n[:]  x;\n");
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  using Rules = std::set<int>;
  const struct {
    const char* text;
    Rules rules;
  } cases[] = {{"7", {1}}, {":", {2, 5}}, {"!", {2}}, {" ", {}}, {"\n", {}}, {"b", {3}},
               {"B", {3, 4}}, {"g", {}}, {"A", {3}}, {"_", {2, 4}}, {"Z", {4}}};
  for (const auto& c : cases) EXPECT_EQ(rulesMatching(r, c.text), c.rules) << c.text;

  // With -i, [:upper:] and [:lower:] are the letters of either case.
  const Reading caseless = readSpecification("%%\n[[:upper:]]  x;\n[[:lower:]]  x;\n", {"-i"});
  ASSERT_TRUE(caseless.succeeded());
  EXPECT_EQ(rulesMatching(caseless, "q"), (Rules{1, 2}));
}

TEST(ReaderPresentDay, Messages) {
  struct Case {
    std::string spec;
    Lines messages;
  };
  const std::string unclosed = "start condition scope is not closed (a '}' line is missing)";
  const std::vector<Case> cases = {
      {"%s A\n%%\n<A>{\na  x;\n", {at(3, unclosed)}},
      {"%s A\n%%\n<A>{\n<A>{\na  x;\n}\n%%\n", {at(3, unclosed)}},
      {"%%\n<B>{\na  x;\n}\n", {at(2, "undeclared start condition B")}},
      {"%%\n[[:digits:]]  x;\n", {at(2, "unknown character class [:digits:]")}},
      {"%top{\n#define A 1\n", {at(3, "EOF encountered inside a %top block"), at(3, "premature EOF")}},
      {"%top\n%%\n", {at(1, "%top must be followed by { on its line")}},
      {"%top{ int a; } int b;\n%%\n", {at(1, "text after the } that ends a %top block")}},
  };
  for (const Case& c : cases) {
    const Reading r = readSpecification(c.spec);
    EXPECT_EQ(r.lines(), c.messages) << c.spec;
    EXPECT_TRUE(r.run->syntax_error_seen || c.spec.find("<B>") != std::string::npos) << c.spec;
  }
}

TEST(ReaderPresentDay, TopBlocksComeFirstAndArePassedOver) {
  const Reading r = readSpecification(
      "%top{\n#define A \"}\" /* } */ // }\nint f(void) { return 1; }\n}\n%x S\n%top{ int g; }\n%%\na  x;\n");
  ASSERT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
  ASSERT_EQ(r.run->topBlocks.size(), 2u);
  EXPECT_EQ(r.run->topBlocks[0].line, 2);
  EXPECT_EQ(r.run->topBlocks[0].code, "#define A \"}\" /* } */ // }\nint f(void) { return 1; }\n");
  EXPECT_EQ(r.run->topBlocks[1].line, 6);
  EXPECT_EQ(r.run->topBlocks[1].code, " int g; ");
  // The start condition after the first block is read as a declaration.
  EXPECT_NE(r.output.find("#define S 1"), std::string::npos);
  EXPECT_EQ(r.run->options.charsetSize, 256);
}

}  // namespace
