// Grammar reduction: takes the Grammar as the reader left it and finds the
// nonterminals that derive no token string and the symbols and rules that the
// start symbol cannot reach. It reports them (the lists in the report file with
// -v, one notice line in the messages), refuses a start symbol that derives
// nothing, and then reduces the Grammar in place: useless rules keep their
// numbers but get the left-hand side -1, useless nonterminals leave the symbol
// numbering, and Reduction keeps the counts and the precedence-only tokens.
//
// Both fixpoints are computed with work lists instead of repeated sweeps over all
// rules: the sets that come out are the least fixpoints either way, and a long
// chain of nonterminals then costs one pass instead of one pass per link.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "phases.h"

namespace VerezAdavo {

namespace {

struct UsefulSets {
  BitSet productive;  // by nonterminal index
  BitSet usefulRules;  // by rule number
  BitSet reachable;    // by symbol number
  int usefulRuleCount = 0;
  int usefulNonterminalCount = 0;
};

// The right-hand side of rule r: ritem[rrhs[r]] up to the negated rule number.
// Before the reduction every non-negative entry is a symbol, so the first
// negative entry ends the rule.
template <typename Visit>
void forEachRhsSymbol(const Grammar& g, int rule, Visit visit) {
  for (int i = g.rrhs[rule]; g.ritem[i] >= 0; ++i) visit(static_cast<int>(g.ritem[i]));
}

// Nonterminals that derive a token string, and the rules all of whose
// right-hand-side nonterminals do.
void findProductive(const Grammar& g, UsefulSets& sets) {
  sets.productive = BitSet(g.nvars);
  sets.usefulRules = BitSet(g.nrules + 1);

  // Each rule waits on its right-hand-side nonterminals (repeats counted); a rule
  // whose count drops to zero makes its left-hand side productive.
  std::vector<int> pending(static_cast<std::size_t>(g.nrules) + 1, 0);
  std::vector<int> waitStart(static_cast<std::size_t>(g.nvars) + 1, 0);
  for (int r = 1; r <= g.nrules; ++r)
    forEachRhsSymbol(g, r, [&](int s) {
      if (s >= g.ntokens) ++waitStart[s - g.ntokens + 1];
    });
  for (int v = 0; v < g.nvars; ++v) waitStart[v + 1] += waitStart[v];
  std::vector<int> waiting(static_cast<std::size_t>(waitStart[g.nvars]));
  std::vector<int> fill(waitStart.begin(), waitStart.end() - 1);

  std::vector<int> queue;
  queue.reserve(static_cast<std::size_t>(g.nvars));
  auto ruleReady = [&](int r) {
    sets.usefulRules.set(r);
    const int lhs = g.rlhs[r] - g.ntokens;
    if (!sets.productive.test(lhs)) {
      sets.productive.set(lhs);
      queue.push_back(lhs);
    }
  };
  for (int r = 1; r <= g.nrules; ++r) {
    forEachRhsSymbol(g, r, [&](int s) {
      if (s >= g.ntokens) {
        waiting[static_cast<std::size_t>(fill[s - g.ntokens]++)] = r;
        ++pending[r];
      }
    });
    if (pending[r] == 0) ruleReady(r);
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int v = queue[head];
    for (int k = waitStart[v]; k < waitStart[v + 1]; ++k) {
      const int r = waiting[static_cast<std::size_t>(k)];
      if (--pending[r] == 0) ruleReady(r);
    }
  }
}

// Symbols reachable from the start symbol through productive rules; the useful
// rules become those whose left-hand side is reachable.
void findReachable(const Grammar& g, UsefulSets& sets) {
  sets.reachable = BitSet(g.nsyms);
  BitSet useful(g.nrules + 1);

  const int start = g.startSymbol - g.ntokens;
  if (sets.productive.test(start)) {
    // The productive rules of each nonterminal, so that reaching one visits them.
    std::vector<int> first(static_cast<std::size_t>(g.nvars) + 1, 0);
    for (int r = 1; r <= g.nrules; ++r)
      if (sets.usefulRules.test(r)) ++first[g.rlhs[r] - g.ntokens + 1];
    for (int v = 0; v < g.nvars; ++v) first[v + 1] += first[v];
    std::vector<int> rulesOf(static_cast<std::size_t>(first[g.nvars]));
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (int r = 1; r <= g.nrules; ++r)
      if (sets.usefulRules.test(r)) rulesOf[static_cast<std::size_t>(fill[g.rlhs[r] - g.ntokens]++)] = r;

    std::vector<int> queue{g.startSymbol};
    sets.reachable.set(g.startSymbol);
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const int v = queue[head] - g.ntokens;
      for (int k = first[v]; k < first[v + 1]; ++k) {
        const int r = rulesOf[static_cast<std::size_t>(k)];
        useful.set(r);
        forEachRhsSymbol(g, r, [&](int s) {
          if (sets.reachable.test(s)) return;
          if (s < g.ntokens) {
            sets.reachable.set(s);
          } else if (sets.productive.test(s - g.ntokens)) {
            sets.reachable.set(s);
            queue.push_back(s);
          }
        });
      }
    }
  }
  // The end of input, "error" and "$illegal." are part of every parser.
  for (int t = 0; t < 3 && t < g.nsyms; ++t) sets.reachable.set(t);

  sets.usefulRules = std::move(useful);
  sets.usefulRuleCount = 0;
  for (int r = 1; r <= g.nrules; ++r)
    if (sets.usefulRules.test(r)) ++sets.usefulRuleCount;
  sets.usefulNonterminalCount = 0;
  for (int s = g.ntokens; s < g.nsyms; ++s)
    if (sets.reachable.test(s)) ++sets.usefulNonterminalCount;
}

void writeUselessLists(Run& run, const UsefulSets& sets, const BitSet& precedenceOnly) {
  const Grammar& g = run.grammar;
  const int uselessNonterminals = g.nvars - sets.usefulNonterminalCount;
  const int uselessRules = g.nrules - sets.usefulRuleCount;
  bool wrote = false;
  if (uselessNonterminals > 0) {
    gf_printf(run.report, "Useless nonterminals:\n\n");
    for (int s = g.ntokens; s < g.nsyms; ++s)
      if (!sets.reachable.test(s)) gf_printf(run.report, "   %s\n", g.tags[s].c_str());
    wrote = true;
  }
  bool headingDone = false;
  for (int t = 0; t < g.ntokens; ++t) {
    if (sets.reachable.test(t) || precedenceOnly.test(t)) continue;
    if (!headingDone) {
      gf_printf(run.report, "\n\nTerminals which are not used:\n\n");
      headingDone = true;
      wrote = true;
    }
    gf_printf(run.report, "   %s\n", g.tags[t].c_str());
  }
  if (uselessRules > 0) {
    gf_printf(run.report, "\n\nUseless rules:\n\n");
    for (int r = 1; r <= g.nrules; ++r) {
      if (sets.usefulRules.test(r)) continue;
      gf_printf(run.report, "#%-4d  ", r);
      gf_printf(run.report, "%s :\t", g.tags[g.rlhs[r]].c_str());
      forEachRhsSymbol(g, r, [&](int s) { gf_printf(run.report, " %s", g.tags[s].c_str()); });
      gf_printf(run.report, ";\n");
    }
    wrote = true;
  }
  if (wrote) gf_printf(run.report, "\n\n");
}

// One message line, assembled from parts.
void writeNotice(Run& run, int uselessNonterminals, int uselessRules) {
  if (run.options.fixedNames && uselessRules != 0) run.message_printf("%d rules never reduced\n", uselessRules);
  run.message_printf("%s contains ", run.displayName.c_str());
  if (uselessNonterminals > 0)
    run.message_printf("%d useless nonterminal%s", uselessNonterminals, uselessNonterminals == 1 ? "" : "s");
  if (uselessNonterminals > 0 && uselessRules > 0) run.message_printf(" and ");
  if (uselessRules > 0) run.message_printf("%d useless rule%s", uselessRules, uselessRules == 1 ? "" : "s");
  run.message_printf(".\n");
}

// Moves the entries of a table indexed by symbol number to the new numbers and
// drops the vacated ones; entries past the symbols (such as a sentinel) stay.
template <typename T>
void renumberTable(std::vector<T>& table, const std::vector<std::int16_t>& map, int ntokens, int oldNsyms,
                   int newNsyms) {
  const int end = std::min(oldNsyms, static_cast<int>(table.size()));
  for (int s = ntokens; s < end; ++s)
    if (map[s] >= 0 && map[s] != s) table[map[s]] = std::move(table[s]);
  if (end > newNsyms) table.erase(table.begin() + newNsyms, table.begin() + end);
}

// Renumbers the nonterminals so that the useful ones are dense and in their old
// order; entries of removed nonterminals (only inside useless rules) become -1.
void removeUselessNonterminals(Grammar& g, Runtime& runtime, const BitSet& reachable, int uselessNonterminals) {
  std::vector<std::int16_t> map(static_cast<std::size_t>(g.nsyms), -1);
  int next = g.ntokens;
  for (int s = g.ntokens; s < g.nsyms; ++s)
    if (reachable.test(s)) map[s] = static_cast<std::int16_t>(next++);

  renumberTable(g.tags, map, g.ntokens, g.nsyms, next);
  renumberTable(g.sprec, map, g.ntokens, g.nsyms, next);
  renumberTable(g.sassoc, map, g.ntokens, g.nsyms, next);

  for (int r = 1; r <= g.nrules; ++r) {
    if (g.rlhs[r] >= 0) g.rlhs[r] = map[g.rlhs[r]];
    if (g.rprecsym[r] >= g.ntokens) {
      // A removed nonterminal named as a precedence override leaves no override.
      g.rprecsym[r] = map[g.rprecsym[r]] >= 0 ? map[g.rprecsym[r]] : std::int16_t{0};
    }
  }
  for (std::size_t i = 0; i < g.ritem.size() && g.ritem[i] != 0; ++i)
    if (g.ritem[i] >= g.ntokens) g.ritem[i] = map[g.ritem[i]];
  g.startSymbol = map[g.startSymbol];
  for (auto* codes : {&runtime.destructors, &runtime.printers})
    for (Runtime::SymbolCode& code : *codes)
      if (code.symbol >= g.ntokens) code.symbol = map[code.symbol];
  g.nsyms -= uselessNonterminals;
  g.nvars -= uselessNonterminals;
}

}  // namespace

void remove_useless(Run& run) {
  Grammar& g = run.grammar;
  // The reader always names a nonterminal; anything else would index outside the sets.
  if (g.startSymbol < g.ntokens || g.startSymbol >= g.nsyms) run.internal_error("remove_useless");
  UsefulSets sets;
  findProductive(g, sets);
  findReachable(g, sets);

  Reduction& red = run.reduction;
  red.uselessRules = g.nrules - sets.usefulRuleCount;
  red.uselessNonterminals = g.nvars - sets.usefulNonterminalCount;
  red.precedenceOnlyTokens = BitSet(g.nsyms);
  for (int r = 1; r <= g.nrules; ++r)
    if (g.rprecsym[r] > 0) red.precedenceOnlyTokens.set(g.rprecsym[r]);

  if (run.options.verbose && run.report) writeUselessLists(run, sets, red.precedenceOnlyTokens);

  if (red.uselessNonterminals + red.uselessRules == 0) return;
  writeNotice(run, red.uselessNonterminals, red.uselessRules);
  if (!sets.productive.test(g.startSymbol - g.ntokens))
    run.fatal_errorf("Start symbol %s does not derive any sentence.", g.tags[g.startSymbol].c_str());

  if (red.uselessRules > 0)
    for (int r = 1; r <= g.nrules; ++r)
      if (!sets.usefulRules.test(r)) g.rlhs[r] = -1;
  if (red.uselessNonterminals > 0) removeUselessNonterminals(g, run.runtime, sets.reachable, red.uselessNonterminals);
}

}  // namespace VerezAdavo
