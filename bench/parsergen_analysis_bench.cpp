// Time of the parser generator's analysis — reduction, LR(0) automaton, LALR(1)
// lookaheads and conflict resolution — on synthetic grammars of growing size
// (17 rules and 2 tokens per module; 300 modules are 5,100 rules and 600 tokens).
//
//   build/bin/parsergen_analysis_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "analysis_builder.h"
#include "bench_support.h"

namespace {

void run(benchmark::State& state, const VerezAdavo::Grammar& grammar) {
  int states = 0;
  for (auto _ : state) {
    auto result = analysis_test::analyse(grammar);
    if (result->exitCode != -1 || result->aborted) {
      state.SkipWithError("the analysis failed");
      break;
    }
    states = result->automaton().nstates();
    benchmark::DoNotOptimize(result->conflicts().srTotal);
  }
  state.counters["rules"] = grammar.nrules;
  state.counters["tokens"] = grammar.ntokens;
  state.counters["states"] = states;
}

void BM_Analysis(benchmark::State& state) {
  run(state, analysis_test::syntheticGrammar(static_cast<int>(state.range(0))));
}

// An expression grammar with one nonterminal per binding level, like the
// operator ladders of real languages but far taller: every state that starts an
// expression closes over the whole ladder.
void BM_OperatorLadder(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  std::string rules;
  for (int i = 0; i < levels; ++i) {
    const std::string e = "e" + std::to_string(i), next = "e" + std::to_string(i + 1);
    rules += e + " : " + e + " op" + std::to_string(i) + " " + next + " | " + next + " ;\n";
  }
  rules += "e" + std::to_string(levels) + " : id | '(' e0 ')' | '-' e" + std::to_string(levels) + " ;\n";
  analysis_test::GrammarBuilder builder;
  builder.rules(rules);
  const VerezAdavo::Grammar grammar = builder.build();
  run(state, grammar);
}

// A chain of left-recursive nonterminals, each beginning with the next: the
// closure of state 0 holds every rule, and the nonterminals that can begin a
// form derived from the first one are all of them.
void BM_NonterminalChain(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  std::string rules;
  for (int i = 0; i < length; ++i)
    rules += "a" + std::to_string(i) + " : a" + std::to_string(i + 1) + " 'x' | 'y' ;\n";
  rules += "a" + std::to_string(length) + " : 'z' ;\n";
  analysis_test::GrammarBuilder builder;
  builder.rules(rules);
  run(state, builder.build());
}

}  // namespace

BENCHMARK(BM_Analysis)->Arg(30)->Arg(100)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorLadder)->Arg(20)->Arg(100)->Arg(170)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NonterminalChain)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

YAREL_BENCHMARK_MAIN()
