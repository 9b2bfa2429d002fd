// Grammar tables for the analysis tests and the benchmark, built from a compact
// rule text instead of a grammar file:
//
//   GrammarBuilder b;
//   b.left({"'+'"}).left({"'*'"});
//   b.rules("E : E '+' E | E '*' E %prec '*' | 'n' ;");
//   Grammar g = b.build();
//
// Symbols are numbered the way the grammar reader numbers them: "$", "error",
// "$illegal.", then the tokens in the order they are declared or first used, and
// the nonterminals in the order they first stand on a left-hand side. A name that
// never stands on a left-hand side is a token. The start symbol is the first
// left-hand side unless start() names another.
#pragma once

#include <cctype>
#include <chrono>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "message_list.h"
#include "phases.h"
#include "run.h"

namespace analysis_test {

using VerezAdavo::Assoc;
using VerezAdavo::Grammar;

// A list of the automaton (a state's kernel, shifts or reductions) as a vector,
// to compare and print.
inline std::vector<std::int16_t> listOf(VerezAdavo::ShortLists::ConstList list) {
  return {list.begin(), list.end()};
}

class GrammarBuilder {
 public:
  // Declares tokens in order (no precedence).
  GrammarBuilder& tokens(const std::vector<std::string>& names) {
    for (const auto& n : names) declareToken(n, 0, VerezAdavo::kNoAssoc);
    return *this;
  }
  // Each call opens the next precedence level, binding tighter than the last.
  GrammarBuilder& left(const std::vector<std::string>& names) { return level(names, VerezAdavo::kLeftAssoc); }
  GrammarBuilder& right(const std::vector<std::string>& names) { return level(names, VerezAdavo::kRightAssoc); }
  GrammarBuilder& nonassoc(const std::vector<std::string>& names) { return level(names, VerezAdavo::kNonAssoc); }
  GrammarBuilder& start(const std::string& name) {
    start_ = name;
    return *this;
  }
  GrammarBuilder& expect(int n) {
    expect_ = n;
    return *this;
  }

  // "lhs : a b | c %prec t | ;  lhs2 : ... ;" — alternatives separated by '|',
  // rules ended by ';', "%prec name" at the end of an alternative.
  GrammarBuilder& rules(const std::string& text) {
    std::vector<std::string> words = split(text);
    std::size_t i = 0;
    while (i < words.size()) {
      const std::string lhs = words[i++];
      if (i >= words.size() || words[i++] != ":") throw std::invalid_argument("expected ':' after " + lhs);
      Rule rule{lhs, {}, {}};
      for (;;) {
        if (i >= words.size()) throw std::invalid_argument("rule of " + lhs + " not ended by ';'");
        const std::string& w = words[i++];
        if (w == "|" || w == ";") {
          rules_.push_back(rule);
          rule = Rule{lhs, {}, {}};
          if (w == ";") break;
        } else if (w == "%prec") {
          rule.precSymbol = words.at(i++);
        } else {
          rule.rhs.push_back(w);
        }
      }
    }
    return *this;
  }

  Grammar build() const {
    Grammar g;
    std::map<std::string, int> lhsOrder;
    std::vector<std::string> nonterminals;
    for (const Rule& r : rules_)
      if (lhsOrder.emplace(r.lhs, static_cast<int>(nonterminals.size())).second) nonterminals.push_back(r.lhs);

    std::vector<Token> tokens = {{"$", 0, 0}, {"error", 0, 0}, {"$illegal.", 0, 0}};
    std::map<std::string, int> number = {{"$", 0}, {"error", 1}, {"$illegal.", 2}};
    auto addToken = [&](const Token& t) {
      if (number.count(t.name) || lhsOrder.count(t.name)) return;
      number[t.name] = static_cast<int>(tokens.size());
      tokens.push_back(t);
    };
    for (const Token& t : declared_) addToken(t);
    for (const Rule& r : rules_) {
      for (const auto& s : r.rhs) addToken({s, 0, 0});
      if (!r.precSymbol.empty()) addToken({r.precSymbol, 0, 0});
    }
    g.ntokens = static_cast<int>(tokens.size());
    g.nvars = static_cast<int>(nonterminals.size());
    g.nsyms = g.ntokens + g.nvars;
    for (int v = 0; v < g.nvars; ++v) number[nonterminals[v]] = g.ntokens + v;

    g.tags.resize(static_cast<std::size_t>(g.nsyms) + 1);
    g.sprec.assign(static_cast<std::size_t>(g.nsyms), 0);
    g.sassoc.assign(static_cast<std::size_t>(g.nsyms), 0);
    for (int t = 0; t < g.ntokens; ++t) {
      g.tags[t] = tokens[t].name;
      g.sprec[t] = static_cast<std::int16_t>(tokens[t].prec);
      g.sassoc[t] = static_cast<std::int16_t>(tokens[t].assoc);
    }
    for (int v = 0; v < g.nvars; ++v) g.tags[g.ntokens + v] = nonterminals[v];

    g.nrules = static_cast<int>(rules_.size());
    g.rlhs.assign(static_cast<std::size_t>(g.nrules) + 1, 0);
    g.rrhs.assign(static_cast<std::size_t>(g.nrules) + 1, 0);
    g.rprec.assign(static_cast<std::size_t>(g.nrules) + 1, 0);
    g.rassoc.assign(static_cast<std::size_t>(g.nrules) + 1, 0);
    g.rprecsym.assign(static_cast<std::size_t>(g.nrules) + 1, 0);
    g.rline.assign(static_cast<std::size_t>(g.nrules) + 1, 0);
    for (int r = 1; r <= g.nrules; ++r) {
      const Rule& rule = rules_[r - 1];
      g.rlhs[r] = static_cast<std::int16_t>(number.at(rule.lhs));
      g.rrhs[r] = static_cast<std::int16_t>(g.ritem.size());
      int precFrom = 0;
      for (const auto& s : rule.rhs) {
        const int sym = number.at(s);
        g.ritem.push_back(static_cast<std::int16_t>(sym));
        if (sym < g.ntokens) precFrom = sym;
      }
      g.ritem.push_back(static_cast<std::int16_t>(-r));
      if (!rule.precSymbol.empty()) {
        precFrom = number.at(rule.precSymbol);
        g.rprecsym[r] = static_cast<std::int16_t>(precFrom);
      }
      if (precFrom != 0) {
        g.rprec[r] = g.sprec[precFrom];
        g.rassoc[r] = g.sassoc[precFrom];
      }
    }
    if (g.ritem.size() >= static_cast<std::size_t>(VerezAdavo::kMaxTableSize) || g.nsyms > VerezAdavo::kMaxTableSize)
      throw std::length_error("grammar too large for 16-bit tables");
    g.nitems = static_cast<int>(g.ritem.size());
    g.ritem.push_back(0);
    g.startSymbol = number.at(start_.empty() ? nonterminals.at(0) : start_);
    g.errorToken = 1;
    g.expectedConflicts = expect_;
    g.maxUserToken = 255 + g.ntokens;
    g.translations.assign(static_cast<std::size_t>(g.maxUserToken) + 1, 2);
    return g;
  }

 private:
  struct Token {
    std::string name;
    int prec;
    int assoc;
  };
  struct Rule {
    std::string lhs;
    std::vector<std::string> rhs;
    std::string precSymbol;
  };

  GrammarBuilder& level(const std::vector<std::string>& names, Assoc assoc) {
    ++levels_;
    for (const auto& n : names) declareToken(n, levels_, assoc);
    return *this;
  }
  void declareToken(const std::string& name, int prec, int assoc) {
    for (Token& t : declared_) {
      if (t.name == name) {
        t.prec = prec;
        t.assoc = assoc;
        return;
      }
    }
    declared_.push_back({name, prec, assoc});
  }

  // Words are names, character literals, ':', '|', ';' and "%prec".
  static std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == ':' || c == '|' || c == ';') {
        words.emplace_back(1, c);
        ++i;
      } else if (c == '\'') {
        const std::size_t close = text.find('\'', i + 2);
        words.push_back(text.substr(i, close - i + 1));
        i = close + 1;
      } else {
        std::size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != ':' &&
               text[j] != '|' && text[j] != ';')
          ++j;
        words.push_back(text.substr(i, j - i));
        i = j;
      }
    }
    return words;
  }

  std::vector<Token> declared_;
  std::vector<Rule> rules_;
  std::string start_;
  int levels_ = 0;
  int expect_ = 0;
};

// A large grammar of many similar modules: declarations with expressions over
// two operator levels, argument lists, optional and nullable parts, qualified
// names. Each module adds 17 rules, 7 nonterminals and 2 tokens of its own; all
// share a few punctuation tokens. No symbol or rule is useless.
inline std::string syntheticRules(int modules) {
  std::string text = "program : program item | ;\n";
  for (int m = 0; m < modules; ++m) {
    const std::string k = std::to_string(m);
    text += "item : decl" + k + " ;\n";
    text += "decl" + k + " : kw" + k + " name" + k + " '=' expr" + k + " ';' | kw" + k + " name" + k + " opt" +
            k + " ';' ;\n";
    text += "opt" + k + " : | '(' args" + k + " ')' ;\n";
    text += "args" + k + " : expr" + k + " | args" + k + " ',' expr" + k + " ;\n";
    text += "expr" + k + " : expr" + k + " op" + k + " term" + k + " | term" + k + " ;\n";
    text += "term" + k + " : term" + k + " '*' factor" + k + " | factor" + k + " ;\n";
    text += "factor" + k + " : name" + k + " | num | '(' expr" + k + " ')' | factor" + k + " '[' expr" + k +
            " ']' ;\n";
    text += "name" + k + " : id | name" + k + " '.' id ;\n";
  }
  return text;
}

// The tables of a grammar given only by its rules (no precedence, no %expect).
inline Grammar grammarOf(const std::string& rules) {
  GrammarBuilder b;
  b.rules(rules);
  return b.build();
}

inline Grammar syntheticGrammar(int modules) { return grammarOf(syntheticRules(modules)); }

// One run through the analysis phases on hand-made tables, the way the frame
// calls them after reading.
struct Analysis {
  yarel::MessageList messages;
  std::unique_ptr<VerezAdavo::Run> run;
  int exitCode = -1;  // -1: every phase returned
  bool aborted = false;
  std::string reportText;  // with verbose: what the phases wrote to the report file

  std::vector<std::string> lines() const { return messages.lines(); }
  VerezAdavo::Grammar& grammar() { return run->grammar; }
  VerezAdavo::Automaton& automaton() { return run->automaton; }
  VerezAdavo::Lookaheads& lookaheads() { return run->lookaheads; }
  VerezAdavo::Conflicts& conflicts() { return run->conflicts; }
};

enum class Until { kReduction, kAutomaton, kLookaheads, kResolution, kSummary };

struct AnalysisOptions {
  bool verbose = false;     // -v: report lists and conflict lines into a memory report
  bool fixedNames = false;  // -y
  std::string displayName = "g.y";
  Until until = Until::kSummary;
  bool explain = false;         // -x
  bool explainSettled = false;  // -xx
  long long explainConflictUnits = VerezAdavo::kExplainConflictUnits;
  long long explainRunUnits = VerezAdavo::kExplainRunUnits;
  // The clock of the explanations' last guard; the run's own when empty.
  std::function<std::chrono::steady_clock::time_point()> clock;
};

inline std::unique_ptr<Analysis> analyse(Grammar grammar, const AnalysisOptions& options = {}) {
  using namespace VerezAdavo;
  auto a = std::make_unique<Analysis>();
  a->run = std::make_unique<Run>(a->messages, std::string_view{});
  Run& run = *a->run;
  std::vector<std::string> argv = {kProgramName, options.displayName};
  run.scanOptions(argv);  // makes the display name known to the messages
  run.options.verbose = options.verbose;
  run.options.fixedNames = options.fixedNames;
  run.options.explain = options.explain;
  run.options.explainSettled = options.explainSettled;
  run.options.explainConflictUnits = options.explainConflictUnits;
  run.options.explainRunUnits = options.explainRunUnits;
  if (options.clock) run.clock = options.clock;
  if (options.verbose) run.report = run.open_file(GenFile::kMemory | GenFile::kText, {});
  run.grammar = std::move(grammar);
  try {
    remove_useless(run);
    if (options.until > Until::kReduction) {
      build_derivations(run);
      build_nullable(run);
      generate_states(run);
    }
    if (options.until > Until::kAutomaton) compute_lookaheads(run);
    if (options.until > Until::kLookaheads) {
      if (options.explain) find_counterexamples(run);
      resolve_conflicts(run);
    }
    if (options.until > Until::kResolution) {
      if (options.verbose)
        conflict_log_report(run);
      else
        conflict_log_terse(run);
      message_explanations(run);
    }
  } catch (const ExitEnd& exit) {
    a->exitCode = exit.code;
  } catch (const AbortEnd&) {
    a->aborted = true;
  }
  if (run.report) a->reportText = run.report->contents();
  return a;
}

}  // namespace analysis_test
