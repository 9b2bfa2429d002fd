// Conflict explanations (-x): the example texts for grammars whose conflicts
// are known, an independent check of every ambiguous example on random
// grammars, the time budgets, and that without -x nothing changes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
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

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool startsExplanation(const std::string& line) {
  return line.rfind("State ", 0) == 0 && line.find(" on ") != std::string::npos &&
         line.find(" conflict") != std::string::npos && line.find(" contains ") == std::string::npos;
}
bool endsExplanation(const std::string& line) {
  return line.rfind("    left to the default: ", 0) == 0 || line.rfind("    resolved by precedence: ", 0) == 0;
}

// The explanation sections of a report, each as its text.
std::vector<std::string> explanationsIn(const std::string& report) {
  std::vector<std::string> sections;
  std::string current;
  bool inside = false;
  for (const std::string& line : linesOf(report)) {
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
  std::vector<std::string> lines = linesOf(report);
  std::string out;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!inside && lines[i].empty() && i + 1 < lines.size() && startsExplanation(lines[i + 1])) continue;
    if (startsExplanation(lines[i])) inside = true;
    if (!inside) out += lines[i] + "\n";
    if (inside && endsExplanation(lines[i])) inside = false;
  }
  return out;
}

struct Explained {
  Generation generation;
  std::string report;
};

Explained explain(const TempDir& dir, const std::string& grammar, std::vector<std::string> options = {"-v", "-x"}) {
  Explained result;
  result.generation = generate(dir.path(), "g", grammar, options);
  result.report = readFile(dir / "g.out");
  return result;
}

// ---------------------------------------------------------------------------

TEST(ExplainConflicts, KnownGrammars) {
  struct Case {
    const char* name;
    const char* grammar;
    std::vector<std::string> sections;  // the report's explanations, in order
    std::vector<std::string> messages;  // after the summary line
  };
  const Case cases[] = {
      {"dangling else",
       "%token IF THEN ELSE X E\n%%\ns : IF e THEN s\n  | IF e THEN s ELSE s\n  | X\n  ;\ne : E ;\n",
       {"State 6 on ELSE: shift/reduce conflict\n"
        "    shift      s  ->  IF e THEN s . ELSE s   (rule 2, line 4)\n"
        "    reduce 1   s  ->  IF e THEN s .   (rule 1, line 3)\n"
        "    reached by: IF e THEN IF e THEN s . ELSE\n"
        "    ambiguous, two derivations of: IF e THEN IF e THEN s . ELSE s\n"
        "      shift:      s -> [ IF e THEN s -> [ IF e THEN s . ELSE s ] ]\n"
        "      reduce 1:   s -> [ IF e THEN s -> [ IF e THEN s ] . ELSE s ]\n"
        "    left to the default: shift ELSE; counted as a conflict\n"},
       {"\"g.y\", line 3: shift/reduce conflict in state 6 on ELSE between shift (rule 2) and rule 1, left to the "
        "default: shift ELSE; ambiguous: IF e THEN IF e THEN s . ELSE s"}},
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
      {"expressions with %left",
       "%token NUM\n%left '+'\n%left '*'\n%%\ne : e '+' e\n  | e '*' e\n  | NUM\n  ;\n",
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
        "precedence: reduce by rule 2; ambiguous: e '*' e . '*' e"}},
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
      // LR(1), but LALR(1) merges the states after C: no input has both
      // reductions before the same token, so no unifying example may appear.
      {"LR(1) but not LALR(1)",
       "%token A B C D E\n%%\ns : A x D | B y D | A y E | B x E ;\nx : C ;\ny : C ;\n",
       {"State 3 on D: reduce/reduce conflict\n"
        "    reduce 5   x  ->  C .   (rule 5, line 4)\n"
        "    reduce 6   y  ->  C .   (rule 6, line 5)\n"
        "    reached by: B C . D\n"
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
        "    reached by: A C . E\n"
        "    not proven ambiguous (no one input reaches both choices with this token next: the state merges "
        "contexts); one example for each choice:\n"
        "      reduce 5:   B C . E\n"
        "                  s -> [ B x -> [ C ] . E ]\n"
        "      reduce 6:   A C . E\n"
        "                  s -> [ A y -> [ C ] . E ]\n"
        "    left to the default: reduce by rule 5; counted as a conflict\n"},
       {"\"g.y\", line 4: reduce/reduce conflict in state 3 on D between rule 5 and rule 6, left to the default: "
        "reduce by rule 5; not proven ambiguous: B C . D",
        "\"g.y\", line 4: reduce/reduce conflict in state 3 on E between rule 5 and rule 6, left to the default: "
        "reduce by rule 5; not proven ambiguous: A C . E"}},
      {"conflict behind a chain of nonterminals",
       "%token NUM\n%%\ntop : 'b' l1 'e' ;\nl1 : l2 ;\nl2 : 'p' l3 ;\nl3 : l4 ;\nl4 : l5 'q' ;\nl5 : x ;\n"
       "x : x '-' x | NUM ;\n",
       {"State 13 on '-': shift/reduce conflict\n"
        "    shift      x  ->  x . '-' x   (rule 7, line 9)\n"
        "    reduce 7   x  ->  x '-' x .   (rule 7, line 9)\n"
        "    reached by: 'b' 'p' x '-' x . '-'\n"
        "    ambiguous, two derivations of: 'b' 'p' x '-' x . '-' x 'q' 'e'\n"
        "      shift:      top -> [ 'b' l1 -> [ l2 -> [ 'p' l3 -> [ l4 -> [ l5 -> [ x -> [ x '-' x -> [ x . '-' x ] ] "
        "] 'q' ] ] ] ] 'e' ]\n"
        "      reduce 7:   top -> [ 'b' l1 -> [ l2 -> [ 'p' l3 -> [ l4 -> [ l5 -> [ x -> [ x -> [ x '-' x ] . '-' x "
        "] ] 'q' ] ] ] ] 'e' ]\n"
        "    left to the default: shift '-'; counted as a conflict\n"},
       {"\"g.y\", line 9: shift/reduce conflict in state 13 on '-' between shift (rule 7) and rule 7, left to the "
        "default: shift '-'; ambiguous: 'b' 'p' x '-' x . '-' x 'q' 'e'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Explained e = explain(dir, c.grammar);
    EXPECT_EQ(e.generation.exitCode, 0);
    EXPECT_EQ(explanationsIn(e.report), c.sections);
    // The summary line (absent when precedence settles everything) comes first.
    std::vector<std::string> messages = e.generation.messages;
    if (!messages.empty() && messages.front().rfind("g.y contains", 0) == 0) messages.erase(messages.begin());
    EXPECT_EQ(messages, c.messages);
  }
}

// An explanation follows the conflict lines of its state: the "State %d
// contains" line of a state with conflicts left, else the lines of the
// precedence decisions.
TEST(ExplainConflicts, SectionsFollowTheirStatesConflictLines) {
  TempDir dir;
  const Explained e = explain(dir,
                              "%token NUM\n%left '+'\n%%\ne : e '+' e | e '*' e | NUM ;\n");
  const std::vector<std::string> lines = linesOf(e.report);
  std::vector<std::string> heads;
  for (const std::string& line : lines)
    if (line.rfind("Conflict in state", 0) == 0 || line.rfind("State ", 0) == 0) heads.push_back(line);
  const std::vector<std::string> expected = {
      "Conflict in state 5 between rule 1 and token '+' resolved as reduce.",
      "State 5 contains 1 shift/reduce conflict.",
      "State 5 on '+': shift/reduce conflict",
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

TEST(ExplainConflicts, OnlyAddsToWhatARunWrites) {
  std::vector<std::string> grammars = {
      "%token IF THEN ELSE X E\n%%\ns : IF e THEN s | IF e THEN s ELSE s | X ;\ne : E ;\n",
      "%token NUM\n%left '+'\n%nonassoc '<'\n%%\ne : e '+' e | e '<' e | e '*' e | NUM ;\n",
      "%token A B C D E\n%%\ns : A x D | B y D | A y E | B x E ;\nx : C ;\ny : C ;\n",
      "%token A\n%%\ns : a | ;\na : A ;\n",
  };
  std::mt19937 rng(7);
  for (int i = 0; i < 12; ++i) grammars.push_back("%%\n" + randomRules(rng));
  for (const std::string& grammar : grammars) {
    SCOPED_TRACE(grammar);
    for (const std::vector<std::string>& base : {std::vector<std::string>{"-v"}, std::vector<std::string>{}}) {
      TempDir plainDir, explainedDir;
      const Generation plain = generate(plainDir.path(), "g", grammar, base);
      std::vector<std::string> withX = base;
      withX.push_back("-x");
      const Generation explained = generate(explainedDir.path(), "g", grammar, withX);
      EXPECT_EQ(plain.exitCode, explained.exitCode);
      EXPECT_EQ(plain.parser, explained.parser);
      std::vector<std::string> kept;
      for (const std::string& line : explained.messages)
        if (line.find(" conflict in state ") == std::string::npos) kept.push_back(line);
      EXPECT_EQ(kept, plain.messages);
      for (const std::string& line : plain.messages) EXPECT_EQ(line.find(" conflict in state "), std::string::npos);
      // A failed run writes no report.
      ASSERT_EQ(fs::exists(plainDir / "g.out"), fs::exists(explainedDir / "g.out"));
      if (!base.empty() && fs::exists(plainDir / "g.out")) {
        const std::string plainReport = readFile(plainDir / "g.out");
        EXPECT_EQ(withoutExplanations(readFile(explainedDir / "g.out")), plainReport);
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
  bool leaf = true;
};

class DerivationChecker {
 public:
  // Rules as "lhs : a b | c ;" text, the way the builder takes them.
  explicit DerivationChecker(const std::string& rules) {
    std::istringstream in(rules);
    std::string word, lhs;
    std::vector<std::string> rhs;
    bool afterColon = false;
    while (in >> word) {
      if (!afterColon) {
        lhs = word;
        in >> word;  // ':'
        afterColon = true;
        rhs.clear();
      } else if (word == "|" || word == ";") {
        if (!rules_[lhs].insert(rhs).second) repeated_[lhs].insert(rhs);
        rhs.clear();
        if (word == ";") afterColon = false;
      } else {
        rhs.push_back(word);
      }
    }
  }

  // Parses "X -> [ ... ]" text; the marker "." is noted by its leaf position.
  bool parse(const std::string& text, Tree& tree, int& marker) const {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    std::size_t at = 0;
    int leaves = 0;
    marker = -1;
    return parseNode(words, at, tree, leaves, marker) && at == words.size();
  }

  // Every node is one of the grammar's rules.
  bool valid(const Tree& tree, std::string& why) const {
    if (tree.leaf) return true;
    std::vector<std::string> rhs;
    for (const Tree& child : tree.children) rhs.push_back(child.symbol);
    auto it = rules_.find(tree.symbol);
    if (it == rules_.end() || !it->second.count(rhs)) {
      why = "no rule " + tree.symbol + " : " + join(rhs);
      return false;
    }
    for (const Tree& child : tree.children)
      if (!valid(child, why)) return false;
    return true;
  }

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

  static void yield(const Tree& tree, std::vector<std::string>& out) {
    if (tree.leaf) {
      out.push_back(tree.symbol);
      return;
    }
    for (const Tree& child : tree.children) yield(child, out);
  }
  static std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
  }

 private:
  bool parseNode(const std::vector<std::string>& words, std::size_t& at, Tree& tree, int& leaves,
                 int& marker) const {
    if (at < words.size() && words[at] == ".") {
      marker = leaves;
      ++at;
    }
    if (at >= words.size()) return false;
    tree.symbol = words[at++];
    if (at + 1 < words.size() && words[at] == "->" && words[at + 1] == "[") {
      at += 2;
      tree.leaf = false;
      for (;;) {
        if (at < words.size() && words[at] == ".") {
          marker = leaves;
          ++at;
        }
        if (at >= words.size()) return false;
        if (words[at] == "]") {
          ++at;
          return true;
        }
        tree.children.emplace_back();
        if (!parseNode(words, at, tree.children.back(), leaves, marker)) return false;
      }
    }
    ++leaves;
    return true;
  }

  std::map<std::string, std::set<std::vector<std::string>>> rules_;
  std::map<std::string, std::set<std::vector<std::string>>> repeated_;  // alternatives listed twice
};

std::string randomRules(std::mt19937& rng) {
  const int nonterminals = 2 + static_cast<int>(rng() % 4);
  const char* tokens[] = {"'a'", "'b'", "'c'"};
  std::string text;
  for (int n = 0; n < nonterminals; ++n) {
    text += "N" + std::to_string(n) + " :";
    const int alternatives = 1 + static_cast<int>(rng() % 3);
    for (int alt = 0; alt < alternatives; ++alt) {
      if (alt > 0) text += " |";
      const int length = static_cast<int>(rng() % 4);
      for (int i = 0; i < length; ++i) {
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

TEST(ExplainConflicts, AmbiguousExamplesOfRandomGrammarsDeriveTwoWays) {
  std::mt19937 rng(20240611);
  int ambiguous = 0;
  int conflicts = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string rules = randomRules(rng);
    SCOPED_TRACE(rules);
    GrammarBuilder builder;
    try {
      builder.rules(rules);
    } catch (const std::exception&) {
      continue;
    }
    AnalysisOptions options;
    options.explain = true;
    // A clock that moves on by a millisecond at every look keeps the search
    // within a fixed number of steps, however fast the machine.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    options.clock = [now] { return *now += std::chrono::milliseconds(1); };
    options.explainConflictMs = 20;
    options.explainRunMs = 1000;
    auto analysis = analyse(builder.build(), options);
    if (analysis->exitCode >= 0 || analysis->aborted) continue;  // e.g. a start symbol deriving nothing

    const DerivationChecker checker(rules);
    const auto& g = analysis->grammar();
    for (const VerezAdavo::ConflictExplanation& c : analysis->run->explanations.conflicts) {
      ++conflicts;
      EXPECT_FALSE(c.path.empty());
      if (!c.unifying) {
        EXPECT_FALSE(c.why.empty());
        continue;
      }
      ++ambiguous;
      Tree trees[2];
      int markers[2];
      std::vector<std::string> yields[2];
      for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(c.derivation[k]);
        ASSERT_TRUE(checker.parse(c.derivation[k], trees[k], markers[k]));
        EXPECT_EQ(trees[k].symbol, g.tags[g.startSymbol]);
        std::string why;
        EXPECT_TRUE(checker.valid(trees[k], why)) << why;
        DerivationChecker::yield(trees[k], yields[k]);
      }
      EXPECT_EQ(yields[0], yields[1]);
      // Two derivations that read alike use an alternative the grammar lists twice.
      if (c.derivation[0] == c.derivation[1]) {
        EXPECT_TRUE(checker.usesRepeatedRule(trees[0]));
      }
      EXPECT_EQ(markers[0], markers[1]);
      // The form is the shared yield with the marker at the conflict point,
      // and the conflict's token comes right after it.
      std::vector<std::string> form = yields[0];
      ASSERT_GE(markers[0], 0);
      if (c.token != 0) {
        ASSERT_LT(static_cast<std::size_t>(markers[0]), form.size());
        EXPECT_EQ(form[static_cast<std::size_t>(markers[0])], g.tags[c.token]);
      } else {
        EXPECT_EQ(static_cast<std::size_t>(markers[0]), form.size());
      }
      form.insert(form.begin() + markers[0], ".");
      EXPECT_EQ(DerivationChecker::join(form), c.form);
    }
  }
  // The random grammars must exercise both outcomes.
  EXPECT_GT(ambiguous, 20);
  EXPECT_GT(conflicts, ambiguous);
}

// ---------------------------------------------------------------------------
// Budgets

TEST(ExplainConflicts, BudgetsEndTheSearchWithExamplesPerChoice) {
  // After 'a' on 'x' both reductions are possible, and each side's list can
  // be opened without end, yet the two sides never agree ('d' against 'g'):
  // only the budget ends the search.
  const char* endless =
      "S : A 'x' E | B 'x' F ; A : 'a' ; B : 'a' ; E : E 'e' | 'c' 'd' ; F : F 'f' | 'c' 'g' ;";
  const char* dangling = "S : 'if' S | 'if' S 'else' S | 'x' ;";
  struct Case {
    const char* name;
    const char* rules;
    int conflictMs;
    int runMs;
    std::string why;
  };
  const Case cases[] = {
      {"conflict budget", endless, 50, 10000, "the search for a unifying example ran out of time"},
      {"run budget", endless, 1000, 50, "the run's time budget for unifying examples was spent"},
      {"run budget spent before the search", dangling, 1000, 0,
       "the run's time budget for unifying examples was spent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrammarBuilder builder;
    builder.rules(c.rules);
    AnalysisOptions options;
    options.explain = true;
    options.verbose = true;
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    options.clock = [now] { return *now += std::chrono::milliseconds(1); };
    options.explainConflictMs = c.conflictMs;
    options.explainRunMs = c.runMs;
    auto analysis = analyse(builder.build(), options);
    const auto& conflicts = analysis->run->explanations.conflicts;
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_FALSE(conflicts[0].unifying);
    EXPECT_EQ(conflicts[0].why, c.why);
    // Both choices still get an example that reaches the conflict.
    for (const std::string& example : conflicts[0].example) EXPECT_NE(example.find(" . "), std::string::npos);
    EXPECT_NE(analysis->reportText.find("not proven ambiguous (" + c.why + "); one example for each choice:"),
              std::string::npos);
  }
}

TEST(ExplainConflicts, BudgetOption) {
  struct Case {
    const char* budget;
    bool accepted;
  };
  const Case cases[] = {{"5", true},    {"5,50", true},  {"0,0", true}, {"", false},
                        {"5,", false},  {",5", false},   {"x", false},  {"5,50,7", false},
                        {"-5", false},  {"99999999999", false}};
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
      EXPECT_EQ(g.messages, std::vector<std::string>{
                                "fatal error: invalid time budget `" + std::string(c.budget) +
                                "' for -X: milliseconds per conflict, optionally a comma and milliseconds per run"});
      EXPECT_TRUE(g.parser.empty());
    }
  }
}

}  // namespace
