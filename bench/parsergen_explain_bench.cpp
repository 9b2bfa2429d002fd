// Cost of the conflict explanations (-x).
//
//   BM_ExplainC/<x>         a whole run on a grammar of C with conflicts
//                           (bench/grammars/c_conflicts.y), without (0) and with
//                           (1) -x; the counters give the conflicts explained and
//                           how many of them got an ambiguous example.
//   BM_ExplainHard          a whole run with -x -X 200,1000 on the same grammar
//                           with type names read as identifiers (24 conflicts,
//                           11 of them without a unifying example): the run's
//                           budget of 1,000,000 units is what ends it, so the
//                           time per million units is the time of the run
//                           (less the 1.3 ms without -x); the
//                           counter `budget_spent` tells that it was spent.
//   BM_ExplainNone/<x>      a whole run on a synthetic grammar of 5,100 rules
//                           without conflicts, without and with -x: the option
//                           must cost nothing there.
//
//   build/bin/parsergen_explain_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string skeleton() { return (fs::path(YAREL_BENCH_PROGRAM_DIR) / "vavodido.sim").string(); }

void runGenerator(benchmark::State& state, const fs::path& grammar, const fs::path& parser,
                  std::vector<std::string> explain = {"-x"}) {
  std::vector<std::string> args = {"-s", skeleton(), "-o", parser.string()};
  if (state.range(0)) args.insert(args.end(), explain.begin(), explain.end());
  args.push_back(grammar.string());
  int explained = 0;
  int ambiguous = 0;
  int budgetSpent = 0;
  for (auto _ : state) {
    yarel::MessageList messages;
    if (!RunParserGenerator(args, messages)) {
      state.SkipWithError("the parser generator failed");
      return;
    }
    explained = ambiguous = budgetSpent = 0;
    for (const std::string& line : messages.lines()) {
      if (line.find(" conflict in state ") == std::string::npos) continue;
      ++explained;
      if (line.find("; ambiguous: ") != std::string::npos) ++ambiguous;
      if (line.find("the run's budget for explanations was spent") != std::string::npos) ++budgetSpent;
    }
  }
  state.counters["explained"] = explained;
  state.counters["ambiguous"] = ambiguous;
  state.counters["budget_spent"] = budgetSpent;
}

void BM_ExplainC(benchmark::State& state) {
  Scratch scratch("vavodido-explain-bench");
  runGenerator(state, fs::path(YAREL_BENCH_GRAMMAR_DIR) / "c_conflicts.y", scratch.path() / "c.c");
}
BENCHMARK(BM_ExplainC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExplainHard(benchmark::State& state) {
  Scratch scratch("vavodido-explain-bench");
  // A type name that is also an identifier: C's famous ambiguity, everywhere.
  std::string text = readText(fs::path(YAREL_BENCH_GRAMMAR_DIR) / "c_conflicts.y");
  const std::string typeName = "\t| TYPE_NAME\n";
  text.replace(text.find(typeName), typeName.size(), "\t| IDENTIFIER\n");
  const fs::path grammar = scratch.path() / "c_typedef.y";
  writeText(grammar, text);
  runGenerator(state, grammar, scratch.path() / "c_typedef.c", {"-x", "-X", "200,1000"});
}
BENCHMARK(BM_ExplainHard)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
