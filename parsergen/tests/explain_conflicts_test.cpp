// Conflict explanations (-x): the example texts for grammars whose conflicts
// are known, an independent check of every ambiguous example on random
// grammars, the budgets of work, and that without -x nothing changes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis_builder.h"
#include "generated_support.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using analysis_test::analyse;
using analysis_test::AnalysisOptions;
using analysis_test::GrammarBuilder;
using vavodido_test::generate;
using vavodido_test::Generation;
using yarel::test::readFile;
using yarel::test::TempDir;

// The lines are numbered from 0 and lose their newline. A newline at the end of the text gives no
// extra empty entry, so adding "\n" to each line restores a text that ends in one.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Tells the head of an explanation from the ordinary conflict lines of a state. "State 6 on ELSE:
// shift/reduce conflict" matches, while "State 5 contains 1 shift/reduce conflict." does not.
bool startsExplanation(const std::string& line) {
  return line.rfind("State ", 0) == 0 && line.find(" on ") != std::string::npos &&
         line.find(" conflict") != std::string::npos && line.find(" contains ") == std::string::npos;
}
// A conflict that precedence settles has one line of its own.
bool isSettledLine(const std::string& line) {
  // The trailing ": " with the decision after it is what sets this line apart from the head of a
  // full section, which ends at the word conflict.
  return startsExplanation(line) && line.find(" conflict settled by precedence: ") != std::string::npos;
}
// A full section closes with the line that tells how the conflict was decided. A settled line is
// head and end at once, so it must count here as well as in startsExplanation.
bool endsExplanation(const std::string& line) {
  return line.rfind("    left to the default: ", 0) == 0 || line.rfind("    resolved by precedence: ", 0) == 0 ||
         isSettledLine(line);
}

// The explanation sections of a report, each as its text.
std::vector<std::string> explanationsIn(const std::string& report) {
  // `current` gathers the open section, and `inside` tells whether there is one. A section that
  // never reaches its closing line is not returned, so a truncated explanation shows up as a
  // missing entry.
  std::vector<std::string> sections;
  std::string current;
  bool inside = false;
  for (const std::string& line : linesOf(report)) {
    // The start is tested before the end on the same line, so a settled line opens, fills and
    // closes a section in one pass.
    if (startsExplanation(line)) inside = true;
    if (inside) current += line + "\n";
    if (inside && endsExplanation(line)) {
      sections.push_back(current);
      current.clear();
      inside = false;
    }
  }
  return sections;
}

// The report without its explanation sections (each one with the empty line
// that comes before it).
std::string withoutExplanations(const std::string& report) {
  // Uses the same start and end tests as explanationsIn, so what one function collects the other
  // removes.
  std::vector<std::string> lines = linesOf(report);
  std::string out;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Looks one line ahead to drop the empty line that belongs to a full section. A settled line
    // brings no empty line of its own, so an empty line before it is part of the plain report and
    // must stay.
    if (!inside && lines[i].empty() && i + 1 < lines.size() && startsExplanation(lines[i + 1]) &&
        !isSettledLine(lines[i + 1]))
      continue;
    // `inside` is set before the line is copied and cleared after it, so that both the head and
    // the closing line of a section are left out.
    if (startsExplanation(lines[i])) inside = true;
    if (!inside) out += lines[i] + "\n";
    if (inside && endsExplanation(lines[i])) inside = false;
  }
  return out;
}

// The result of a generator run together with the text of its g.out.
struct Explained {
  Generation generation;
  std::string report;
};

// Generates under the base name g, which is why the expected messages say "g.y". The report is
// read from g.out, so the options given here include -v.
Explained explain(const TempDir& dir, const std::string& grammar, std::vector<std::string> options = {"-v", "-x"}) {
  Explained result;
  result.generation = generate(dir.path(), "g", grammar, options);
  result.report = readFile(dir / "g.out");
  return result;
}

// ---------------------------------------------------------------------------

TEST(ExplainConflicts, KnownGrammars) {
  // The sections and messages are compared whole and in order, so a change of wording, spacing or
  // state numbering in the report has to be carried into this table.
  struct Case {
    const char* name;
    const char* grammar;
    std::vector<std::string> sections;  // the report's explanations, in order
    std::vector<std::string> messages;  // after the summary line
    std::vector<std::string> options = {"-v", "-x"};
  };
  const char* leftGrammar = "%token NUM\n%left '+'\n%left '*'\n%%\ne : e '+' e\n  | e '*' e\n  | NUM\n  ;\n";
  const Case cases[] = {
      // The short nonterminal e is shown as its token; the example starts at
      // the statement both derivations share.
      {"dangling else",
       "%token IF THEN ELSE X E\n%%\ns : IF e THEN s\n  | IF e THEN s ELSE s\n  | X\n  ;\ne : E ;\n",
       {"State 6 on ELSE: shift/reduce conflict\n"
        "    shift      s  ->  IF e THEN s . ELSE s   (rule 2, line 4)\n"
        "    reduce 1   s  ->  IF e THEN s .   (rule 1, line 3)\n"
        "    reached by: IF E THEN IF E THEN s . ELSE\n"
        "    ambiguous, two derivations of: IF E THEN IF E THEN s . ELSE s\n"
        "      shift:      s -> [ IF e -> [ E ] THEN s -> [ IF e -> [ E ] THEN s . ELSE s ] ]\n"
        "      reduce 1:   s -> [ IF e -> [ E ] THEN s -> [ IF e -> [ E ] THEN s ] . ELSE s ]\n"
        "    left to the default: shift ELSE; counted as a conflict\n"},
       {"\"g.y\", line 3: shift/reduce conflict in state 6 on ELSE between shift (rule 2) and rule 1, left to the "
        "default: shift ELSE; ambiguous: IF E THEN IF E THEN s . ELSE s"}},
      {"expressions without precedence",
       "%token NUM\n%%\ne : e '+' e\n  | e '*' e\n  | NUM\n  ;\n",
       {"State 5 on '+': shift/reduce conflict\n"
        "    shift      e  ->  e . '+' e   (rule 1, line 3)\n"
        "    reduce 1   e  ->  e '+' e .   (rule 1, line 3)\n"
        "    reached by: e '+' e . '+'\n"
        "    ambiguous, two derivations of: e '+' e . '+' e\n"
        "      shift:      e -> [ e '+' e -> [ e . '+' e ] ]\n"
        "      reduce 1:   e -> [ e -> [ e '+' e ] . '+' e ]\n"
        "    left to the default: shift '+'; counted as a conflict\n",
        "State 5 on '*': shift/reduce conflict\n"
        "    shift      e  ->  e . '*' e   (rule 2, line 4)\n"
        "    reduce 1   e  ->  e '+' e .   (rule 1, line 3)\n"
        "    reached by: e '+' e . '*'\n"
        "    ambiguous, two derivations of: e '+' e . '*' e\n"
        "      shift:      e -> [ e '+' e -> [ e . '*' e ] ]\n"
        "      reduce 1:   e -> [ e -> [ e '+' e ] . '*' e ]\n"
        "    left to the default: shift '*'; counted as a conflict\n",
        "State 6 on '+': shift/reduce conflict\n"
        "    shift      e  ->  e . '+' e   (rule 1, line 3)\n"
        "    reduce 2   e  ->  e '*' e .   (rule 2, line 4)\n"
        "    reached by: e '*' e . '+'\n"
        "    ambiguous, two derivations of: e '*' e . '+' e\n"
        "      shift:      e -> [ e '*' e -> [ e . '+' e ] ]\n"
        "      reduce 2:   e -> [ e -> [ e '*' e ] . '+' e ]\n"
        "    left to the default: shift '+'; counted as a conflict\n",
        "State 6 on '*': shift/reduce conflict\n"
        "    shift      e  ->  e . '*' e   (rule 2, line 4)\n"
        "    reduce 2   e  ->  e '*' e .   (rule 2, line 4)\n"
        "    reached by: e '*' e . '*'\n"
        "    ambiguous, two derivations of: e '*' e . '*' e\n"
        "      shift:      e -> [ e '*' e -> [ e . '*' e ] ]\n"
        "      reduce 2:   e -> [ e -> [ e '*' e ] . '*' e ]\n"
        "    left to the default: shift '*'; counted as a conflict\n"},
       {"\"g.y\", line 3: shift/reduce conflict in state 5 on '+' between shift (rule 1) and rule 1, left to the "
        "default: shift '+'; ambiguous: e '+' e . '+' e",
        "\"g.y\", line 3: shift/reduce conflict in state 5 on '*' between shift (rule 2) and rule 1, left to the "
        "default: shift '*'; ambiguous: e '+' e . '*' e",
        "\"g.y\", line 4: shift/reduce conflict in state 6 on '+' between shift (rule 1) and rule 2, left to the "
        "default: shift '+'; ambiguous: e '*' e . '+' e",
        "\"g.y\", line 4: shift/reduce conflict in state 6 on '*' between shift (rule 2) and rule 2, left to the "
        "default: shift '*'; ambiguous: e '*' e . '*' e"}},
      // What the grammar settles on purpose: a line each, no message.
      {"expressions with %left",
       leftGrammar,
       {"State 5 on '+': shift/reduce conflict settled by precedence: reduce, as rule 1 (through '+', %left at "
        "line 2) and '+' (%left at line 2) share one level, %left\n",
        "State 5 on '*': shift/reduce conflict settled by precedence: shift, as '*' (%left at line 3) binds "
        "tighter than rule 1 (through '+', %left at line 2)\n",
        "State 6 on '+': shift/reduce conflict settled by precedence: reduce, as rule 2 (through '*', %left at "
        "line 3) binds tighter than '+' (%left at line 2)\n",
        "State 6 on '*': shift/reduce conflict settled by precedence: reduce, as rule 2 (through '*', %left at "
        "line 3) and '*' (%left at line 3) share one level, %left\n"},
       {}},
      // -xx explains them whole.
      {"expressions with %left, -xx",
       leftGrammar,
       {"State 5 on '+': shift/reduce conflict\n"
        "    shift      e  ->  e . '+' e   (rule 1, line 5)\n"
        "    reduce 1   e  ->  e '+' e .   (rule 1, line 5)\n"
        "    reached by: e '+' e . '+'\n"
        "    ambiguous, two derivations of: e '+' e . '+' e\n"
        "      shift:      e -> [ e '+' e -> [ e . '+' e ] ]\n"
        "      reduce 1:   e -> [ e -> [ e '+' e ] . '+' e ]\n"
        "    precedence: reduce, as rule 1 (through '+', %left at line 2) and '+' (%left at line 2) share one "
        "level, %left\n"
        "    resolved by precedence: reduce by rule 1\n",
        "State 5 on '*': shift/reduce conflict\n"
        "    shift      e  ->  e . '*' e   (rule 2, line 6)\n"
        "    reduce 1   e  ->  e '+' e .   (rule 1, line 5)\n"
        "    reached by: e '+' e . '*'\n"
        "    ambiguous, two derivations of: e '+' e . '*' e\n"
        "      shift:      e -> [ e '+' e -> [ e . '*' e ] ]\n"
        "      reduce 1:   e -> [ e -> [ e '+' e ] . '*' e ]\n"
        "    precedence: shift, as '*' (%left at line 3) binds tighter than rule 1 (through '+', %left at line 2)\n"
        "    resolved by precedence: shift '*'\n",
        "State 6 on '+': shift/reduce conflict\n"
        "    shift      e  ->  e . '+' e   (rule 1, line 5)\n"
        "    reduce 2   e  ->  e '*' e .   (rule 2, line 6)\n"
        "    reached by: e '*' e . '+'\n"
        "    ambiguous, two derivations of: e '*' e . '+' e\n"
        "      shift:      e -> [ e '*' e -> [ e . '+' e ] ]\n"
        "      reduce 2:   e -> [ e -> [ e '*' e ] . '+' e ]\n"
        "    precedence: reduce, as rule 2 (through '*', %left at line 3) binds tighter than '+' (%left at line 2)\n"
        "    resolved by precedence: reduce by rule 2\n",
        "State 6 on '*': shift/reduce conflict\n"
        "    shift      e  ->  e . '*' e   (rule 2, line 6)\n"
        "    reduce 2   e  ->  e '*' e .   (rule 2, line 6)\n"
        "    reached by: e '*' e . '*'\n"
        "    ambiguous, two derivations of: e '*' e . '*' e\n"
        "      shift:      e -> [ e '*' e -> [ e . '*' e ] ]\n"
        "      reduce 2:   e -> [ e -> [ e '*' e ] . '*' e ]\n"
        "    precedence: reduce, as rule 2 (through '*', %left at line 3) and '*' (%left at line 3) share one "
        "level, %left\n"
        "    resolved by precedence: reduce by rule 2\n"},
       {"\"g.y\", line 5: shift/reduce conflict in state 5 on '+' between shift (rule 1) and rule 1, resolved by "
        "precedence: reduce by rule 1; ambiguous: e '+' e . '+' e",
        "\"g.y\", line 5: shift/reduce conflict in state 5 on '*' between shift (rule 2) and rule 1, resolved by "
        "precedence: shift '*'; ambiguous: e '+' e . '*' e",
        "\"g.y\", line 6: shift/reduce conflict in state 6 on '+' between shift (rule 1) and rule 2, resolved by "
        "precedence: reduce by rule 2; ambiguous: e '*' e . '+' e",
        "\"g.y\", line 6: shift/reduce conflict in state 6 on '*' between shift (rule 2) and rule 2, resolved by "
        "precedence: reduce by rule 2; ambiguous: e '*' e . '*' e"},
       {"-v", "-xx"}},
      // The two examples of the choices are one text derived two ways: that
      // is a unifying example.
      {"two rules deriving the same word",
       "%token A X\n%%\ns : a X | b X ;\na : A ;\nb : A ;\n",
       {"State 1 on X: reduce/reduce conflict\n"
        "    reduce 3   a  ->  A .   (rule 3, line 4)\n"
        "    reduce 4   b  ->  A .   (rule 4, line 5)\n"
        "    reached by: A . X\n"
        "    ambiguous, two derivations of: A . X\n"
        "      reduce 3:   s -> [ a -> [ A ] . X ]\n"
        "      reduce 4:   s -> [ b -> [ A ] . X ]\n"
        "    left to the default: reduce by rule 3; counted as a conflict\n"},
       {"\"g.y\", line 4: reduce/reduce conflict in state 1 on X between rule 3 and rule 4, left to the default: "
        "reduce by rule 3; ambiguous: A . X"}},
      // Either order of the alternatives: the second shift item unifies.
      {"several shift items, the unifying one first",
       "%token A B C\n%%\ns : /* empty */ | s item ;\nitem : A B | A B C | A | B ;\n",
       {"State 2 on B: shift/reduce conflict\n"
        "    shift      item  ->  A . B   (rule 3, line 4)\n"
        "    shift      item  ->  A . B C   (rule 4, line 4)\n"
        "    reduce 5   item  ->  A .   (rule 5, line 4)\n"
        "    reached by: s A . B\n"
        "    ambiguous, two derivations of: s A . B\n"
        "      shift:      s -> [ s item -> [ A . B ] ]\n"
        "      reduce 5:   s -> [ s -> [ s item -> [ A ] ] item -> [ . B ] ]\n"
        "    left to the default: shift B; counted as a conflict\n"},
       {"\"g.y\", line 4: shift/reduce conflict in state 2 on B between shift (rule 3) and rule 5, left to the "
        "default: shift B; ambiguous: s A . B"}},
      {"several shift items, the unifying one second",
       "%token A B C\n%%\ns : /* empty */ | s item ;\nitem : A B C | A B | A | B ;\n",
       {"State 2 on B: shift/reduce conflict\n"
        "    shift      item  ->  A . B C   (rule 3, line 4)\n"
        "    shift      item  ->  A . B   (rule 4, line 4)\n"
        "    reduce 5   item  ->  A .   (rule 5, line 4)\n"
        "    reached by: s A . B\n"
        "    ambiguous, two derivations of: s A . B\n"
        "      shift:      s -> [ s item -> [ A . B ] ]\n"
        "      reduce 5:   s -> [ s -> [ s item -> [ A ] ] item -> [ . B ] ]\n"
        "    left to the default: shift B; counted as a conflict\n"},
       {"\"g.y\", line 4: shift/reduce conflict in state 2 on B between shift (rule 4) and rule 5, left to the "
        "default: shift B; ambiguous: s A . B"}},
      // Three reductions: the first two never meet, the last two do.
      {"three reductions compared pairwise",
       "%token A X Z W\n%%\ns : a X | b X Z | c X t ;\na : A ;\nb : A ;\nc : A ;\nt : Z | W W ;\n",
       {"State 1 on X: reduce/reduce conflict\n"
        "    reduce 4   a  ->  A .   (rule 4, line 4)\n"
        "    reduce 5   b  ->  A .   (rule 5, line 5)\n"
        "    reduce 6   c  ->  A .   (rule 6, line 6)\n"
        "    reached by: A . X\n"
        "    ambiguous, two derivations of: A . X Z\n"
        "      reduce 5:   s -> [ b -> [ A ] . X Z ]\n"
        "      reduce 6:   s -> [ c -> [ A ] . X t -> [ Z ] ]\n"
        "    left to the default: reduce by rule 4; counted as a conflict\n"},
       {"\"g.y\", line 4: reduce/reduce conflict in state 1 on X between rule 4, rule 5 and rule 6, left to the "
        "default: reduce by rule 4; ambiguous: A . X Z"}},
      // LR(1), but LALR(1) merges the states after C: no input has both
      // reductions before the same token, so no unifying example may appear.
      {"LR(1) but not LALR(1)",
       "%token A B C D E\n%%\ns : A x D | B y D | A y E | B x E ;\nx : C ;\ny : C ;\n",
       {"State 3 on D: reduce/reduce conflict\n"
        "    reduce 5   x  ->  C .   (rule 5, line 4)\n"
        "    reduce 6   y  ->  C .   (rule 6, line 5)\n"
        "    reached by: A C . D\n"
        "    not proven ambiguous (no one input reaches both choices with this token next: the state merges "
        "contexts); one example for each choice:\n"
        "      reduce 5:   A C . D\n"
        "                  s -> [ A x -> [ C ] . D ]\n"
        "      reduce 6:   B C . D\n"
        "                  s -> [ B y -> [ C ] . D ]\n"
        "    left to the default: reduce by rule 5; counted as a conflict\n",
        "State 3 on E: reduce/reduce conflict\n"
        "    reduce 5   x  ->  C .   (rule 5, line 4)\n"
        "    reduce 6   y  ->  C .   (rule 6, line 5)\n"
        "    reached by: B C . E\n"
        "    not proven ambiguous (no one input reaches both choices with this token next: the state merges "
        "contexts); one example for each choice:\n"
        "      reduce 5:   B C . E\n"
        "                  s -> [ B x -> [ C ] . E ]\n"
        "      reduce 6:   A C . E\n"
        "                  s -> [ A y -> [ C ] . E ]\n"
        "    left to the default: reduce by rule 5; counted as a conflict\n"},
       {"\"g.y\", line 4: reduce/reduce conflict in state 3 on D between rule 5 and rule 6, left to the default: "
        "reduce by rule 5; not proven ambiguous: A C . D",
        "\"g.y\", line 4: reduce/reduce conflict in state 3 on E between rule 5 and rule 6, left to the default: "
        "reduce by rule 5; not proven ambiguous: B C . E"}},
      // Rooted at the lowest nonterminal both derivations share, not at top.
      {"conflict behind a chain of nonterminals",
       "%token NUM\n%%\ntop : 'b' l1 'e' ;\nl1 : l2 ;\nl2 : 'p' l3 ;\nl3 : l4 ;\nl4 : l5 'q' ;\nl5 : x ;\n"
       "x : x '-' x | NUM ;\n",
       {"State 13 on '-': shift/reduce conflict\n"
        "    shift      x  ->  x . '-' x   (rule 7, line 9)\n"
        "    reduce 7   x  ->  x '-' x .   (rule 7, line 9)\n"
        "    reached by: 'b' 'p' x '-' x . '-'\n"
        "    ambiguous, two derivations of: x '-' x . '-' x\n"
        "      shift:      x -> [ x '-' x -> [ x . '-' x ] ]\n"
        "      reduce 7:   x -> [ x -> [ x '-' x ] . '-' x ]\n"
        "    left to the default: shift '-'; counted as a conflict\n"},
       {"\"g.y\", line 9: shift/reduce conflict in state 13 on '-' between shift (rule 7) and rule 7, left to the "
        "default: shift '-'; ambiguous: x '-' x . '-' x"}},
      // Bookkeeping rules that derive nothing are left out of the sentences,
      // keyword rules shown as their tokens, and among paths of one length the
      // one without the error token is taken.
      {"bookkeeping and keyword rules",
       "%token IF ELSE ID\n%%\nprog : error stmt | ID stmt ;\n"
       "stmt : if_kw cond mark stmt | if_kw cond mark stmt else_kw stmt | ID ;\n"
       "if_kw : IF ;\nelse_kw : ELSE ;\ncond : '(' ID ')' ;\nmark : ;\n",
       {"State 13 on ELSE: shift/reduce conflict\n"
        "    shift      else_kw  ->  . ELSE   (rule 7, line 6)\n"
        "    reduce 3   stmt  ->  if_kw cond mark stmt .   (rule 3, line 4)\n"
        "    reached by: ID IF '(' ID ')' IF '(' ID ')' stmt . ELSE\n"
        "    ambiguous, two derivations of: IF '(' ID ')' IF '(' ID ')' stmt . ELSE stmt\n"
        "      shift:      stmt -> [ if_kw -> [ IF ] cond -> [ '(' ID ')' ] mark -> [ ] stmt -> [ if_kw -> [ IF ] "
        "cond -> [ '(' ID ')' ] mark -> [ ] stmt else_kw -> [ . ELSE ] stmt ] ]\n"
        "      reduce 3:   stmt -> [ if_kw -> [ IF ] cond -> [ '(' ID ')' ] mark -> [ ] stmt -> [ if_kw -> [ IF ] "
        "cond -> [ '(' ID ')' ] mark -> [ ] stmt ] else_kw -> [ . ELSE ] stmt ]\n"
        "    left to the default: shift ELSE; counted as a conflict\n"},
       {"\"g.y\", line 4: shift/reduce conflict in state 13 on ELSE between shift (rule 7) and rule 3, left to the "
        "default: shift ELSE; ambiguous: IF '(' ID ')' IF '(' ID ')' stmt . ELSE stmt"}},
  };
  // Each case gets a directory of its own, so no g.out from an earlier case can be read by
  // mistake.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Explained e = explain(dir, c.grammar, c.options);
    EXPECT_EQ(e.generation.exitCode, 0);
    // Comparing the whole vectors also catches an additional section, such as an explanation for a
    // conflict the grammar does not have.
    EXPECT_EQ(explanationsIn(e.report), c.sections);
    // The summary line (absent when precedence settles everything) comes first.
    std::vector<std::string> messages = e.generation.messages;
    // Only a summary in first place is removed. One that came after the explanations would stay in
    // the list and fail the comparison below.
    if (!messages.empty() && messages.front().rfind("g.y contains", 0) == 0) messages.erase(messages.begin());
    EXPECT_EQ(messages, c.messages);
  }
}

// An explanation follows the conflict lines of its state: the "State %d
// contains" line of a state with conflicts left, else the lines of the
// precedence decisions.
TEST(ExplainConflicts, SectionsFollowTheirStatesConflictLines) {
  // Only '+' has a precedence here. In state 5, rule 1 against '+' is settled by %left, while '*'
  // has no level and stays a conflict. In state 6 the reduction is by rule 2, whose token '*' has
  // no level either, so both tokens conflict.
  TempDir dir;
  const Explained e = explain(dir,
                              "%token NUM\n%left '+'\n%%\ne : e '+' e | e '*' e | NUM ;\n");
  // Only the lines that begin a decision, a state's count or an explanation are kept. The details
  // of the explanations are indented and fall away, which leaves the order as the thing compared.
  const std::vector<std::string> lines = linesOf(e.report);
  std::vector<std::string> heads;
  for (const std::string& line : lines)
    if (line.rfind("Conflict in state", 0) == 0 || line.rfind("State ", 0) == 0) heads.push_back(line);
  // For state 5 the order is the precedence decision, the count of what is left, and then the
  // explanations of '+' and '*'. State 6 has no decision, so its count comes first.
  const std::vector<std::string> expected = {
      "Conflict in state 5 between rule 1 and token '+' resolved as reduce.",
      "State 5 contains 1 shift/reduce conflict.",
      "State 5 on '+': shift/reduce conflict settled by precedence: reduce, as rule 1 (through '+', %left at line "
      "2) and '+' (%left at line 2) share one level, %left",
      "State 5 on '*': shift/reduce conflict",
      "State 6 contains 2 shift/reduce conflicts.",
      "State 6 on '+': shift/reduce conflict",
      "State 6 on '*': shift/reduce conflict",
  };
  EXPECT_EQ(heads, expected);
}

// With -x, the parser file is the same, the report only gains its sections
// and the messages only their lines; without it, nothing of them appears.
std::string randomRules(std::mt19937& rng);

// Runs each grammar with and without -x in separate directories, then strips the explanations from
// the second run and expects exactly the first.
TEST(ExplainConflicts, OnlyAddsToWhatARunWrites) {
  // The four cover a plain ambiguity, a mix of settled and remaining conflicts, a conflict caused
  // by merged states, and a grammar with no conflict at all.
  std::vector<std::string> grammars = {
      "%token IF THEN ELSE X E\n%%\ns : IF e THEN s | IF e THEN s ELSE s | X ;\ne : E ;\n",
      "%token NUM\n%left '+'\n%nonassoc '<'\n%%\ne : e '+' e | e '<' e | e '*' e | NUM ;\n",
      "%token A B C D E\n%%\ns : A x D | B y D | A y E | B x E ;\nx : C ;\ny : C ;\n",
      "%token A\n%%\ns : a | ;\na : A ;\n",
  };
  // A fixed seed makes std::mt19937 give the same sequence on every run, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  // The random rules have no %token lines; their tokens are quoted characters. Some may be
  // rejected by the generator, which is useful here because a failed run must look the same with
  // -x.
  for (int i = 0; i < 12; ++i) grammars.push_back("%%\n" + randomRules(rng));
  for (const std::string& grammar : grammars) {
    SCOPED_TRACE(grammar);
    // The run without options checks that the messages and the parser agree even when no report is
    // asked for.
    for (const std::vector<std::string>& base : {std::vector<std::string>{"-v"}, std::vector<std::string>{}}) {
      TempDir plainDir, explainedDir;
      const Generation plain = generate(plainDir.path(), "g", grammar, base);
      std::vector<std::string> withX = base;
      withX.push_back("-x");
      const Generation explained = generate(explainedDir.path(), "g", grammar, withX);
      // This compares the two codes instead of expecting 0, as the random grammars need not
      // succeed.
      EXPECT_EQ(plain.exitCode, explained.exitCode);
      EXPECT_EQ(plain.parser, explained.parser);
      // The phrase " conflict in state " occurs in the explanation messages but not in the
      // summary, which says "contains 1 shift/reduce conflict". Dropping the lines that have it
      // must leave the messages of the plain run in their order.
      std::vector<std::string> kept;
      for (const std::string& line : explained.messages)
        if (line.find(" conflict in state ") == std::string::npos) kept.push_back(line);
      EXPECT_EQ(kept, plain.messages);
      // Guards the filter above: if plain messages held the phrase too, the filter would hide a
      // real difference.
      for (const std::string& line : plain.messages) EXPECT_EQ(line.find(" conflict in state "), std::string::npos);
      // A failed run writes no report.
      ASSERT_EQ(fs::exists(plainDir / "g.out"), fs::exists(explainedDir / "g.out"));
      // Testing one directory is enough, since the assertion before this has shown that both have
      // the report or neither does.
      if (!base.empty() && fs::exists(plainDir / "g.out")) {
        const std::string plainReport = readFile(plainDir / "g.out");
        // Equality after the removal proves that -x changed no other line of the report, down to
        // its empty lines.
        EXPECT_EQ(withoutExplanations(readFile(explainedDir / "g.out")), plainReport);
        // This also shows that startsExplanation does not mistake an ordinary report line for a
        // section, which would weaken the comparison above.
        EXPECT_TRUE(explanationsIn(plainReport).empty());
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Every ambiguous example, checked against the grammar's rule text alone.

struct Tree {
  std::string symbol;
  std::vector<Tree> children;
  // An empty `children` does not mean a leaf: "mark -> [ ]" is a node that applies an empty rule,
  // with leaf false and no children. The parser clears this flag when it meets the bracket.
  bool leaf = true;
};

// Reads the rules and the printed derivations by itself and uses none of the generator's tables,
// so an error in the analysis cannot hide itself here. The constructor collects the alternatives,
// parse builds a tree from the text, and the other methods question that tree.
class DerivationChecker {
 public:
  // Rules as "lhs : a b | c ;" text, the way the builder takes them.
  explicit DerivationChecker(const std::string& rules) {
    // Words are split at white space, so ":", "|" and ";" must stand alone and a quoted token may
    // not contain a space. randomRules writes its text that way.
    std::istringstream in(rules);
    std::string word, lhs;
    std::vector<std::string> rhs;
    bool afterColon = false;
    while (in >> word) {
      // The first word of a rule is its left side. After that, words are gathered into `rhs` until
      // a bar or a semicolon ends the alternative.
      if (!afterColon) {
        lhs = word;
        in >> word;  // ':'
        afterColon = true;
        rhs.clear();
      } else if (word == "|" || word == ";") {
        // insert reports false when the alternative is there already. For "N0 : 'a' | 'a' ;"
        // rules_ keeps one copy and repeated_ notes the second. Two bars in a row, or a bar right
        // before the semicolon, store an empty alternative.
        if (!rules_[lhs].insert(rhs).second) repeated_[lhs].insert(rhs);
        rhs.clear();
        // After the semicolon the next word is a left side again. A left side that comes back
        // later adds to its earlier alternatives.
        if (word == ";") afterColon = false;
      } else {
        rhs.push_back(word);
      }
    }
  }

  // Parses "X -> [ ... ]" text; the marker "." is noted by its leaf position.
  bool parse(const std::string& text, Tree& tree, int& marker) const {
    // `tree` must come in fresh, because children are appended to it. `marker` is reset to -1 and
    // keeps that value when the text has no dot.
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    std::size_t at = 0;
    int leaves = 0;
    marker = -1;
    // The last test rejects words left over after the root's closing bracket, which would
    // otherwise go unnoticed.
    return parseNode(words, at, tree, leaves, marker) && at == words.size();
  }

  // Every node is one of the grammar's rules.
  bool valid(const Tree& tree, std::string& why) const {
    // A leaf needs no rule, since an example may leave a nonterminal unexpanded, like the inner s
    // in "IF E THEN s".
    if (tree.leaf) return true;
    std::vector<std::string> rhs;
    for (const Tree& child : tree.children) rhs.push_back(child.symbol);
    auto it = rules_.find(tree.symbol);
    // The children's symbols in order must be one of the alternatives. An empty rule matches
    // through the empty vector, so "mark -> [ ]" is accepted only if mark has an empty
    // alternative.
    if (it == rules_.end() || !it->second.count(rhs)) {
      why = "no rule " + tree.symbol + " : " + join(rhs);
      return false;
    }
    // The recursion stops at the first bad node, so `why` describes that one and is not
    // overwritten by a later failure.
    for (const Tree& child : tree.children)
      if (!valid(child, why)) return false;
    return true;
  }

  // Finds out whether a node anywhere in the tree applies an alternative that the grammar lists
  // twice. Such rules have different numbers but the same text, so two different derivations can
  // print alike.
  bool usesRepeatedRule(const Tree& tree) const {
    if (tree.leaf) return false;
    std::vector<std::string> rhs;
    for (const Tree& child : tree.children) rhs.push_back(child.symbol);
    auto it = repeated_.find(tree.symbol);
    if (it != repeated_.end() && it->second.count(rhs)) return true;
    for (const Tree& child : tree.children)
      if (usesRepeatedRule(child)) return true;
    return false;
  }

  // Appends the leaves from left to right. A node for an empty rule has no children and adds
  // nothing, so this counts leaves the same way as the marker from parse does.
  static void yield(const Tree& tree, std::vector<std::string>& out) {
    if (tree.leaf) {
      out.push_back(tree.symbol);
      return;
    }
    for (const Tree& child : tree.children) yield(child, out);
  }
  // Puts one space between the words and none at the ends; an empty list gives an empty string.
  static std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
  }

 private:
  // `at` and `leaves` are references shared by the whole recursion: the first is the reading
  // position, the second the number of leaves seen so far. In "s -> [ a -> [ A ] . X ]" one leaf
  // precedes the dot, so the marker is 1.
  bool parseNode(const std::vector<std::string>& words, std::size_t& at, Tree& tree, int& leaves,
                 int& marker) const {
    // Inside brackets the loop below takes the dot before it calls this method, so this test
    // serves a dot in front of the whole text.
    if (at < words.size() && words[at] == ".") {
      marker = leaves;
      ++at;
    }
    // Text that ends where a symbol is due is malformed, and the false result goes up through all
    // callers.
    if (at >= words.size()) return false;
    tree.symbol = words[at++];
    // Two words are looked at before either is taken. Without both "->" and "[" the symbol is a
    // leaf, and the next word belongs to the parent.
    if (at + 1 < words.size() && words[at] == "->" && words[at + 1] == "[") {
      at += 2;
      tree.leaf = false;
      for (;;) {
        // The dot can stand before a child or just before the closing bracket. It is consumed here
        // and never becomes a child, so it does not disturb the rule lookup in valid.
        if (at < words.size() && words[at] == ".") {
          marker = leaves;
          ++at;
        }
        if (at >= words.size()) return false;
        // Returns without raising `leaves`: a node with brackets is not a leaf itself, even when
        // the brackets are empty.
        if (words[at] == "]") {
          ++at;
          return true;
        }
        // The child is created first and then filled in place. The reference from back() stays
        // good because the recursive call adds only to the child's own children.
        tree.children.emplace_back();
        if (!parseNode(words, at, tree.children.back(), leaves, marker)) return false;
      }
    }
    // Reached only by a symbol without brackets, which is a leaf of the yield.
    ++leaves;
    return true;
  }

  // Maps each left side to its set of alternatives, each a sequence of symbols. The set makes
  // lookup independent of the order and number of the rules.
  std::map<std::string, std::set<std::vector<std::string>>> rules_;
  std::map<std::string, std::set<std::vector<std::string>>> repeated_;  // alternatives listed twice
};

// Writes 2 to 5 nonterminals N0, N1 and so on, each with 1 to 3 alternatives of 0 to 3 symbols.
// Nothing ensures that a nonterminal is reachable or derives a sentence, so callers must cope with
// grammars that are refused.
std::string randomRules(std::mt19937& rng) {
  const int nonterminals = 2 + static_cast<int>(rng() % 4);
  // Three tokens are few enough that alternatives often begin alike, which makes conflicts likely.
  const char* tokens[] = {"'a'", "'b'", "'c'"};
  std::string text;
  for (int n = 0; n < nonterminals; ++n) {
    text += "N" + std::to_string(n) + " :";
    const int alternatives = 1 + static_cast<int>(rng() % 3);
    for (int alt = 0; alt < alternatives; ++alt) {
      if (alt > 0) text += " |";
      // A length of 0 leaves the alternative empty, so rules that derive the empty text occur
      // regularly.
      const int length = static_cast<int>(rng() % 4);
      for (int i = 0; i < length; ++i) {
        // An even chance between a nonterminal and a token. Only names below `nonterminals` are
        // drawn, so each one used also gets a rule.
        if (rng() % 2)
          text += " N" + std::to_string(rng() % nonterminals);
        else
          text += std::string(" ") + tokens[rng() % 3];
      }
    }
    text += " ;\n";
  }
  return text;
}

// The nonterminals that derive only the empty text, from the rule text alone:
// the sentences leave them out.
std::set<std::string> onlyEmpty(const std::string& rules) {
  // Unlike the checker, this keeps the alternatives in a list, because repeats do not matter for
  // the question asked here.
  std::map<std::string, std::vector<std::vector<std::string>>> alternatives;
  std::istringstream in(rules);
  std::string word, lhs;
  std::vector<std::string> rhs;
  bool afterColon = false;
  // The same reading of words as in DerivationChecker, with the same need for spaces around the
  // punctuation.
  while (in >> word) {
    if (!afterColon) {
      lhs = word;
      in >> word;
      afterColon = true;
    } else if (word == "|" || word == ";") {
      alternatives[lhs].push_back(rhs);
      rhs.clear();
      if (word == ";") afterColon = false;
    } else {
      rhs.push_back(word);
    }
  }
  // Greatest fixed point: assume all, drop any with an alternative that has
  // a token or a nonterminal not (or no longer) in the set.
  std::set<std::string> empty;
  // Only left sides enter the set, so a token is never in it and any alternative with a token
  // rules its nonterminal out.
  for (const auto& [name, alts] : alternatives) empty.insert(name);
  // Another pass follows each removal, because it can disqualify a name already visited. For "N0 :
  // N1 ; N1 : 'a' ;" the first pass keeps N0 and drops N1, the second drops N0, and the third
  // changes nothing and ends the loop.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [name, alts] : alternatives) {
      // The loop runs over `alternatives` while names are erased from `empty`, so erasing does not
      // disturb the iteration.
      if (!empty.count(name)) continue;
      for (const auto& alt : alts)
        for (const std::string& x : alt)
          if (!empty.count(x) && empty.count(name)) empty.erase(name), changed = true;
    }
  }
  return empty;
}

// For each conflict said to be ambiguous, both printed derivations are parsed again and must be
// valid, start from the same symbol and give the same sentence with the marker in the same place.
// That is a proof of ambiguity which does not rely on the search that found it.
TEST(ExplainConflicts, AmbiguousExamplesOfRandomGrammarsDeriveTwoWays) {
  std::mt19937 rng(20240611);
  // Counts over all rounds. They guard against a test that passes because its grammars produced
  // nothing to check.
  int ambiguous = 0;
  int conflicts = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string rules = randomRules(rng);
    SCOPED_TRACE(rules);
    GrammarBuilder builder;
    try {
      // Rule text that the builder refuses is skipped, as it says nothing about explanations.
      builder.rules(rules);
    } catch (const std::exception&) {
      continue;
    }
    AnalysisOptions options;
    options.explain = true;
    options.explainSettled = true;
    // Budgets in units of work keep the 200 rounds bounded and their results repeatable. A search
    // that runs out is simply counted as not unifying.
    options.explainConflictUnits = 2000;
    options.explainRunUnits = 100000;
    auto analysis = analyse(builder.build(), options);
    // A negative exit code means that the phases returned. Grammars that ended early have no
    // explanations to check.
    if (analysis->exitCode >= 0 || analysis->aborted) continue;  // e.g. a start symbol deriving nothing

    const DerivationChecker checker(rules);
    const std::set<std::string> empty = onlyEmpty(rules);
    const auto& g = analysis->grammar();
    for (const VerezAdavo::ConflictExplanation& c : analysis->run->explanations.conflicts) {
      ++conflicts;
      // Under these budgets a path to the conflict is expected whether or not an ambiguity is
      // found.
      EXPECT_FALSE(c.path.empty());
      // Without a unifying example there is no pair of derivations to compare, but the explanation
      // must still say why.
      if (!c.unifying) {
        EXPECT_FALSE(c.why.empty());
        continue;
      }
      ++ambiguous;
      ASSERT_EQ(c.examples.size(), 2u);
      // Two derivations through the same choice would not show that the conflict itself is
      // ambiguous.
      EXPECT_NE(c.examples[0].choice, c.examples[1].choice);
      Tree trees[2];
      int markers[2];
      std::vector<std::string> yields[2];
      for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(c.examples[k].derivation);
        // An assertion here ends the whole test, since the checks below would read a tree that was
        // only partly built.
        ASSERT_TRUE(checker.parse(c.examples[k].derivation, trees[k], markers[k]));
        std::string why;
        EXPECT_TRUE(checker.valid(trees[k], why)) << why;
        DerivationChecker::yield(trees[k], yields[k]);
      }
      // Both derive the form from one nonterminal (the lowest they share).
      EXPECT_EQ(trees[0].symbol, trees[1].symbol);
      // Compared before empty nonterminals are removed, so the two derivations must agree even on
      // symbols that the printed form leaves out.
      EXPECT_EQ(yields[0], yields[1]);
      // Two derivations that read alike use an alternative the grammar lists twice.
      if (c.examples[0].derivation == c.examples[1].derivation) {
        // Checking the first tree is enough, because the two texts are the same.
        EXPECT_TRUE(checker.usesRepeatedRule(trees[0]));
      }
      // The marker counts leaves, so equal numbers over equal yields mean the same point in the
      // sentence.
      EXPECT_EQ(markers[0], markers[1]);
      // The form is the shared yield with the marker at the conflict point,
      // less what derives only the empty text; the conflict's token comes
      // right after the marker.
      std::vector<std::string> form = yields[0];
      // Excludes the -1 that parse leaves when there is no dot, which would make the index and the
      // insertion below invalid.
      ASSERT_GE(markers[0], 0);
      // With token 0 no word follows the marker, which then stands at the very end of the form.
      // Any other token must be the word at the marker's index.
      if (c.token != 0) {
        ASSERT_LT(static_cast<std::size_t>(markers[0]), form.size());
        EXPECT_EQ(form[static_cast<std::size_t>(markers[0])], g.tags[c.token]);
      } else {
        EXPECT_EQ(static_cast<std::size_t>(markers[0]), form.size());
      }
      // Done after the token check, since inserting the dot moves the words behind it. The yield
      // "A X" with marker 1 becomes "A . X".
      form.insert(form.begin() + markers[0], ".");
      std::vector<std::string> shown;
      for (const std::string& word : form)
        if (!empty.count(word)) shown.push_back(word);
      // The dot is not a nonterminal, so the filter leaves it in place and the result can be
      // compared with the printed form word for word.
      EXPECT_EQ(DerivationChecker::join(shown), c.form);
    }
  }
  // The random grammars must exercise both outcomes.
  EXPECT_GT(ambiguous, 20);
  // Strictly greater, so at least one conflict must have gone through the branch without a
  // unifying example.
  EXPECT_GT(conflicts, ambiguous);
}

// ---------------------------------------------------------------------------
// Budgets, counted in units of work

// n conflicts, each with two reductions whose lists never agree ('d' against
// 'g'), so only the budgets end their searches.
std::string hardConflicts(int n) {
  // For i = 0 this gives "S : A0 'x' E0 | B0 'x' F0". A0 and B0 derive the same four tokens, so
  // with 'x' next either one can be reduced.
  std::string text = "S :";
  std::string rest;
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    text += std::string(i ? " |" : "") + " A" + k + " 'x' E" + k + " | B" + k + " 'x' F" + k;
    // The last letter runs from 'b' to 'u' with i % 20. Up to 20 pairs thus end in different
    // tokens and conflict in different states; more pairs would begin to share them.
    rest += "A" + k + " : 'a' 'a' 'a' '" + static_cast<char>('b' + i % 20) + "' ;\n";
    rest += "B" + k + " : 'a' 'a' 'a' '" + static_cast<char>('b' + i % 20) + "' ;\n";
    // E0 derives 'c' 'd' and then any number of 'e', F0 derives 'c' 'g' and then any number of
    // 'f'. The lists part at the second token, yet the left recursion always offers a longer one
    // to try.
    rest += "E" + k + " : E" + k + " 'e' | 'c' 'd' ;\nF" + k + " : F" + k + " 'f' | 'c' 'g' ;\n";
  }
  // S is put first and the rules it uses follow, each on a line of its own.
  return text + " ;\n" + rest;
}

// Analyses rules in memory with explanations on and both budgets set. It is verbose as well
// because callers look into reportText.
std::unique_ptr<analysis_test::Analysis> explainRules(const std::string& rules, long long perConflict,
                                                      long long perRun) {
  GrammarBuilder builder;
  builder.rules(rules);
  AnalysisOptions options;
  options.explain = true;
  options.verbose = true;
  options.explainConflictUnits = perConflict;
  options.explainRunUnits = perRun;
  return analyse(builder.build(), options);
}

TEST(ExplainConflicts, BudgetsEndTheSearchWithExamplesPerChoice) {
  // One conflict is enough here, so whichever budget is smaller is the one that ends the search.
  const std::string endless = hardConflicts(1);
  const char* dangling = "S : 'if' S | 'if' S 'else' S | 'x' ;";
  struct Case {
    const char* name;
    std::string rules;
    long long perConflict;
    long long perRun;
    std::string why;
    bool examples;  // the budget left room for the path and the examples
  };
  // The first two rows swap 200 and 100000 between the budgets and differ only in the reason
  // given. The third gives the run nothing at all, so even an easy ambiguity is left without a
  // path or examples.
  const Case cases[] = {
      {"conflict budget", endless, 200, 100000, "the search for a unifying example reached its budget", true},
      {"run budget", endless, 100000, 200, "the run's budget for explanations was spent", true},
      {"run budget spent before the search", dangling, 1000, 0, "the run's budget for explanations was spent",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto analysis = explainRules(c.rules, c.perConflict, c.perRun);
    const auto& conflicts = analysis->run->explanations.conflicts;
    // Asserted first, because the checks below index the first conflict.
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_FALSE(conflicts[0].unifying);
    EXPECT_EQ(conflicts[0].why, c.why);
    // The limits hold for the work recorded, with no allowance for a last step that goes over.
    EXPECT_LE(conflicts[0].work, c.perConflict);
    EXPECT_LE(analysis->run->explanations.work, c.perRun);
    if (c.examples) {
      // Both choices still get an example that reaches the conflict.
      ASSERT_EQ(conflicts[0].examples.size(), 2u);
      // The dot with a space on both sides shows that the example has text before the conflict and
      // a token after it.
      for (const auto& example : conflicts[0].examples) EXPECT_NE(example.text.find(" . "), std::string::npos);
      EXPECT_NE(analysis->reportText.find("not proven ambiguous (" + c.why + "); one example for each choice:"),
                std::string::npos);
    } else {
      // Without room for a path, the report gives the reason in place of the examples.
      EXPECT_NE(analysis->reportText.find("    not explained (" + c.why + ")\n"), std::string::npos);
    }
  }
}

// Many hard conflicts: every conflict keeps within its budget and the run
// within its own, the later conflicts are told that the run's budget ran
// out, and the easy conflict after them is still explained (the first round
// gives every conflict a share before any search gets its whole budget).
TEST(ExplainConflicts, ManyHardConflictsStayWithinTheRunBudget) {
  // Adds a dangling 'y' in Z, reached through a further alternative of S that starts with 'q'. It
  // comes last, so it would be the first to go without if the budget were spent strictly in order.
  const std::string rules = hardConflicts(12) + "Z : 'z' Z | 'z' Z 'y' Z | 'w' ;\nS : 'q' Z ;\n";
  // Twelve hard conflicts could use 120000 units at 10000 each, four times what the run allows, so
  // the run's budget must be the one that gives out.
  constexpr long long kPerConflict = 10000;
  constexpr long long kPerRun = 30000;
  auto analysis = explainRules(rules, kPerConflict, kPerRun);
  const auto& explanations = analysis->run->explanations;
  // Twelve reduce/reduce conflicts from the hard pairs and one shift/reduce conflict from Z.
  ASSERT_EQ(explanations.conflicts.size(), 13u);
  EXPECT_LE(explanations.work, kPerRun);
  // The lower bound shows that the budget was put to use and that the searches did not give up
  // early.
  EXPECT_GT(explanations.work, kPerRun / 2);
  int runOut = 0;
  for (const auto& c : explanations.conflicts) {
    EXPECT_LE(c.work, kPerConflict);
    if (c.why == "the run's budget for explanations was spent") ++runOut;
  }
  // At least one conflict has to name the run's budget as its reason; how many do so is left open.
  EXPECT_GT(runOut, 0);
  // The dangling 'y' is found whatever the hard ones cost.
  EXPECT_EQ(std::count_if(explanations.conflicts.begin(), explanations.conflicts.end(),
                          [](const auto& c) { return c.unifying; }),
            1);
}

// The budgets count work, not time: a clock that races ahead changes nothing
// until the last guard against a stalled machine, far beyond the budgets.
TEST(ExplainConflicts, TheClockIsOnlyALastGuard) {
  // Both rounds use the same rules and budgets, and only the speed of the clock differs.
  for (const bool stalled : {false, true}) {
    SCOPED_TRACE(stalled ? "stalled" : "busy");
    GrammarBuilder builder;
    builder.rules(hardConflicts(2));
    AnalysisOptions options;
    options.explain = true;
    // Two conflicts at 3000 units stay far below the run's 100000, so in the busy round only the
    // budget per conflict can end a search.
    options.explainConflictUnits = 3000;
    options.explainRunUnits = 100000;
    // A millisecond per look is a slow, busy machine; a day per look, a stalled one.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    // The duration type is written out in both branches because hours and milliseconds have
    // different types.
    const std::chrono::steady_clock::duration step =
        stalled ? std::chrono::steady_clock::duration(std::chrono::hours(24))
                : std::chrono::steady_clock::duration(std::chrono::milliseconds(1));
    // Each look at the clock moves the time on by one step, so it depends on how often it is asked
    // and not on the real time. The time is held by a shared pointer, so copies of the lambda
    // advance the same clock.
    options.clock = [now, step] { return *now += step; };
    auto analysis = analyse(builder.build(), options);
    for (const auto& c : analysis->run->explanations.conflicts)
      EXPECT_EQ(c.why, stalled ? "the explanations reached their time limit, a guard against a stalled machine"
                               : "the search for a unifying example reached its budget");
  }
}

// Two runs of one grammar write the same files, however busy the machine:
// one of them runs beside busy loops.
TEST(ExplainConflicts, SameFilesUnderDifferentLoad) {
  // Six hard conflicts give the searches enough work to run into the budgets below.
  std::string grammar = "%%\n" + hardConflicts(6);
  // -X counts in thousands: 5000 units per conflict and 15000 per run. Six conflicts could use
  // 30000, so the run's budget is exceeded. No -x is given; the report is still expected to hold
  // explanations.
  const std::vector<std::string> options = {"-v", "-d", "-X", "5,15"};
  TempDir quiet, busy;
  const Explained first = explain(quiet, grammar, options);
  // Atomic because the loops read it while this thread writes it. It guards no other data, so
  // relaxed loads are enough.
  std::atomic<bool> stop{false};
  std::vector<std::thread> loops;
  // hardware_concurrency may return 0 when the number is not known; the minimum of 2 still gives
  // some load.
  for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
    loops.emplace_back([&stop] {
      // Volatile makes each addition a real access, so the loop keeps the processor busy.
      volatile unsigned long spin = 0;
      while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
    });
  // The threads were started before this run and are stopped only after it, so they compete with
  // it throughout.
  const Explained second = explain(busy, grammar, options);
  stop = true;
  // All threads are joined before the checks. Destroying one that is still joinable would end the
  // program.
  for (std::thread& loop : loops) loop.join();
  EXPECT_EQ(first.generation.exitCode, 0);
  // Messages, parser, report and header are compared as text, so nothing that depends on timing
  // may get into any of them.
  EXPECT_EQ(first.generation.messages, second.generation.messages);
  EXPECT_EQ(first.generation.parser, second.generation.parser);
  EXPECT_EQ(first.report, second.report);
  EXPECT_EQ(readFile(quiet / "g.h"), readFile(busy / "g.h"));
  // The run's budget is what ends this one, so a timed budget would differ.
  EXPECT_NE(first.report.find("the run's budget for explanations was spent"), std::string::npos);
}

TEST(ExplainConflicts, BudgetOption) {
  struct Case {
    const char* budget;
    bool accepted;
  };
  // One number or two with a comma are accepted, and so is zero. An empty part on either side of
  // the comma, a third number, a sign, a letter and an eleven-digit number are refused.
  const Case cases[] = {{"5", true},    {"5,50", true},  {"0,0", true}, {"1000,10000", true},
                        {"", false},    {"5,", false},   {",5", false}, {"x", false},
                        {"5,50,7", false}, {"-5", false}, {"99999999999", false}};
  // The grammar has no conflict, so an accepted budget must leave the messages empty.
  const std::string grammar = "%token A\n%%\ns : A ;\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    TempDir dir;
    const Generation g = generate(dir.path(), "g", grammar, {"-X", c.budget});
    if (c.accepted) {
      EXPECT_EQ(g.exitCode, 0);
      EXPECT_TRUE(g.messages.empty());
    } else {
      EXPECT_EQ(g.exitCode, 1);
      // The rejected text is quoted back unchanged, and it is the only message.
      EXPECT_EQ(g.messages, std::vector<std::string>{
                                "fatal error: invalid budget `" + std::string(c.budget) +
                                "' for -X: thousands of units of work per conflict, optionally a comma and "
                                "thousands per run"});
      // A bad budget ends the run before any parser is written.
      EXPECT_TRUE(g.parser.empty());
    }
  }
}

}  // namespace
