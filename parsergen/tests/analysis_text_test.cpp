// The analysis phases on grammars read from text by the grammar reader: the
// messages and report lines a user sees for useless symbols, precedence
// decisions and remaining conflicts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "message_list.h"
#include "phases.h"
#include "reader_testing.h"
#include "run.h"
#include "testsupport.h"

namespace {

using Lines = std::vector<std::string>;

// The outcome of one run. `code` takes the exit code of an ExitEnd, or -2 after an AbortEnd. The
// two automaton fields are filled in last, so they stay 0 unless the analysis and the conflict
// summary both returned normally.
struct Analysed {
  int code = 0;  // -1: every phase returned
  Lines messages;
  std::string report;  // g.out, with -v
  int nstates = 0;
  int finalState = 0;
};

// Reads `grammar` as g.y with the options in front, runs the analysis phases and
// the conflict summary the way the frame does, and collects what the user sees.
Analysed analyseText(const std::string& grammar, std::vector<std::string> options = {}) {
  namespace fs = std::filesystem;
  using namespace VerezAdavo;
  // Locals are destroyed in reverse order, so `inside` goes before the directory it was built on.
  yarel::test::TempDir dir;
  yarel::test::CurrentDir inside(dir.path());
  yarel::test::writeFile(dir / "g.y", grammar);
  yarel::test::writeFile(dir / "skel.sim", "$\n");
  // The caller's options come first and the grammar's name last on the command line.
  options.insert(options.end(), {"-s", "skel.sim", "g.y"});

  Analysed result;
  yarel::MessageList messages;
  {
    // `messages` is declared outside this block because it is read after the run has ended.
    Run run(messages, {});
    // When reading stops early, its code is kept as the result and the phases below are skipped.
    result.code = VerezAdavo::testing::read_grammar_only(run, options);
    if (result.code == VerezAdavo::testing::kReadingCompleted) {
      try {
        analyse_grammar(run);
        if (run.options.verbose)
          conflict_log_report(run);
        else
          conflict_log_terse(run);
        result.nstates = run.automaton.nstates();
        result.finalState = run.automaton.finalState;
      } catch (const ExitEnd& exit) {
        result.code = exit.code;
      } catch (const AbortEnd&) {
        result.code = -2;
      }
    }
    try {
      // This runs after an early end too. An ExitEnd from here is swallowed, so the code set by
      // the phases stays the one reported.
      run.commit_outputs();  // the report as far as it was written
    } catch (const ExitEnd&) {
    }
  }  // the run closes its files
  result.messages = messages.lines();
  // Without a g.out the report stays empty, so a test can run without -v.
  if (fs::exists(dir / "g.out")) result.report = yarel::test::readFile(dir / "g.out");
  return result;
}

TEST(AnalysisText, UselessSymbolsAreListedAndAnnounced) {
  // Nothing reachable from s uses x, so rule 2 is useless. 'b' occurs only in that rule and is
  // therefore listed as unused beside UNUSED, which no rule mentions.
  const Analysed r = analyseText("%token UNUSED\n%%\ns : 'a' ;\nx : 'b' ;\n", {"-v"});
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.messages, Lines{"g.y contains 1 useless nonterminal and 1 useless rule."});
  EXPECT_EQ(r.report,
            "Useless nonterminals:\n\n   x\n"
            "\n\nTerminals which are not used:\n\n   UNUSED\n   'b'\n"
            "\n\nUseless rules:\n\n#2     x :\t 'b';\n"
            "\n\n");
}

TEST(AnalysisText, StartSymbolThatDerivesNothing) {
  // The only alternative of s contains s again, so no derivation ever ends. The run stops with
  // exit code 1 instead of returning.
  const Analysed r = analyseText("%%\ns : s 'a' ;\n", {"-y"});
  EXPECT_EQ(r.code, 1);
  ASSERT_EQ(r.messages.size(), 3u);
  EXPECT_EQ(r.messages[0], "1 rules never reduced");
  EXPECT_EQ(r.messages[1], "g.y contains 1 useless nonterminal and 1 useless rule.");
  EXPECT_NE(r.messages[2].find("Start symbol s does not derive any sentence."), std::string::npos);
}

// The start symbol recurs on its own left, occurs on no right side, or derives the empty text. In
// each case the final state is the last one, numbered nstates - 1.
TEST(AnalysisText, AugmentationCases) {
  struct Case {
    const char* rules;
    int nstates;
    int finalState;
  };
  const Case cases[] = {
      {"S : S 'x' | 'y' ;", 6, 5},
      {"S : A ; A : 'a' ;", 6, 5},
      {"S : ;", 4, 3},
  };
  for (const Case& c : cases) {
    const Analysed r = analyseText(std::string("%%\n") + c.rules + "\n");
    EXPECT_EQ(r.code, -1) << c.rules;
    EXPECT_EQ(r.nstates, c.nstates) << c.rules;
    EXPECT_EQ(r.finalState, c.finalState) << c.rules;
  }
}

// Later lines bind tighter: '<' is lowest, then '+', '*' and '^'. At equal level %left reduces,
// %right shifts and %nonassoc makes an error, so rule 1 reduces on '+' but shifts on '*'.
TEST(AnalysisText, PrecedenceDecisionsAreLoggedAndLeaveNoConflict) {
  const Analysed r = analyseText(
      "%nonassoc '<'\n%left '+'\n%left '*'\n%right '^'\n%%\n"
      "e : e '+' e | e '*' e | e '<' e | e '^' e | 'n' ;\n",
      {"-v"});
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.messages, Lines{});
  for (const char* line : {"between rule 1 and token '+' resolved as reduce.\n",
                           "between rule 1 and token '*' resolved as shift.\n",
                           "between rule 2 and token '+' resolved as reduce.\n",
                           "between rule 3 and token '<' resolved as an error.\n",
                           "between rule 4 and token '^' resolved as shift.\n"})
    EXPECT_NE(r.report.find(line), std::string::npos) << line;
  // The decision lines say "in state" in lower case, so this search does not match them.
  EXPECT_EQ(r.report.find("State "), std::string::npos);  // no unresolved conflict
}

// After IF s, an ELSE can be shifted or rule 1 reduced, which is the one conflict. %expect
// silences the message only when its number is exact: 2 still reports the conflict.
TEST(AnalysisText, RemainingConflictsAndExpect) {
  const std::string danglingElse = "%%\ns : IF s | IF s ELSE s | X ;\n";
  const std::string header = "%token IF ELSE X\n";
  EXPECT_EQ(analyseText(header + danglingElse).messages, Lines{"g.y contains 1 shift/reduce conflict."});
  EXPECT_EQ(analyseText(header + danglingElse, {"-y"}).messages, Lines{"conflicts:  1 shift/reduce"});
  EXPECT_EQ(analyseText(header + "%expect 1\n" + danglingElse).messages, Lines{});
  EXPECT_EQ(analyseText(header + "%expect 2\n" + danglingElse).messages,
            Lines{"g.y contains 1 shift/reduce conflict."});

  const Analysed verbose = analyseText(header + danglingElse, {"-v"});
  EXPECT_NE(verbose.report.find(" contains 1 shift/reduce conflict.\n"), std::string::npos);
  // rfind with position 0 tests for a prefix: without precedence decisions the report opens with
  // the state's conflict line.
  EXPECT_EQ(verbose.report.rfind("State ", 0), 0u);
}

}  // namespace
