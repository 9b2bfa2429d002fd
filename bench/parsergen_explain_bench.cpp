// Cost of the conflict explanations (-x).
//
//   BM_ExplainC/<x>         a whole run on a grammar of C with conflicts
//                           (bench/grammars/c_conflicts.y), without (0) and with
//                           (1) -x; the counters give the conflicts explained and
//                           how many of them got an ambiguous example.
//   BM_ExplainNone/<x>      a whole run on a synthetic grammar of 5,100 rules
//                           without conflicts, without and with -x: the option
//                           must cost nothing there.
//
//   build/bin/parsergen_explain_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis_builder.h"
#include "bench_support.h"
#include "message_list.h"
#include "vavodido.h"

namespace {

namespace fs = std::filesystem;

using yarel::bench::Scratch;
using yarel::bench::writeText;

std::string skeleton() { return (fs::path(YAREL_BENCH_PROGRAM_DIR) / "vavodido.sim").string(); }

void runGenerator(benchmark::State& state, const fs::path& grammar, const fs::path& parser) {
  std::vector<std::string> args = {"-s", skeleton(), "-o", parser.string()};
  if (state.range(0)) args.push_back("-x");
  args.push_back(grammar.string());
  int explained = 0;
  int ambiguous = 0;
  for (auto _ : state) {
    yarel::MessageList messages;
    if (!RunParserGenerator(args, messages)) {
      state.SkipWithError("the parser generator failed");
      return;
    }
    explained = ambiguous = 0;
    for (const std::string& line : messages.lines()) {
      if (line.find(" conflict in state ") == std::string::npos) continue;
      ++explained;
      if (line.find("; ambiguous: ") != std::string::npos) ++ambiguous;
    }
  }
  state.counters["explained"] = explained;
  state.counters["ambiguous"] = ambiguous;
}

void BM_ExplainC(benchmark::State& state) {
  Scratch scratch("vavodido-explain-bench");
  runGenerator(state, fs::path(YAREL_BENCH_GRAMMAR_DIR) / "c_conflicts.y", scratch.path() / "c.c");
}
BENCHMARK(BM_ExplainC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExplainNone(benchmark::State& state) {
  Scratch scratch("vavodido-explain-bench");
  const fs::path grammar = scratch.path() / "synthetic.y";
  std::string declarations = "%token id num";
  constexpr int kModules = 300;
  for (int m = 0; m < kModules; ++m) declarations += " kw" + std::to_string(m) + " op" + std::to_string(m);
  writeText(grammar, declarations + "\n%%\n" + analysis_test::syntheticRules(kModules));
  runGenerator(state, grammar, scratch.path() / "synthetic.c");
}
BENCHMARK(BM_ExplainNone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

YAREL_BENCHMARK_MAIN()
