// Speed of the scanner generator.
//
//   BM_ReadKeywords/<n>  reading a specification of n keyword rules and an
//                        identifier rule: the token layer, the rule grammar, the
//                        NFA and the equivalence classes. 3,700 keywords of up
//                        to seven characters come close to the NFA limit of
//                        30,999 states, and 8,191 rules are the rule limit, so
//                        larger keyword sets do not fit into one specification.
//
//   build/bin/scannergen_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "message_list.h"
#include "phases.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

using yarel::bench::Scratch;
using yarel::bench::writeText;

// A scanner for a language with `keywords` keywords ("kw0", "kw1", ...), numbers,
// identifiers and blanks, in the usual shape: definitions, then one rule per
// keyword with its action, then the general rules.
std::string keywordSpecification(int keywords) {
  std::string spec = "%{\n#include \"tokens.h\"\n%}\nD\t[0-9]\nL\t[a-zA-Z_]\n%%\n";
  for (int k = 0; k < keywords; ++k) {
    const std::string n = std::to_string(k);
    spec += "kw" + n + "\t{ return KEYWORD_BASE + " + n + "; }\n";
  }
  spec += "{L}({L}|{D})*\t{ yylval.name = yytext; return IDENTIFIER; }\n";
  spec += "{D}+\t{ yylval.number = atoi(yytext); return NUMBER; }\n";
  spec += "[ \\t\\n]+\t;\n";
  return spec;
}

// Reads the specification through a run of its own, as the frame does before
// the DFA is built.
bool readOnly(const std::vector<std::string>& args) {
  yarel::MessageList messages;
  VeduDaviz::Run run(messages, {});
  try {
    run.initialise(args);
    if (VeduDaviz::read_specification(run) != 0 || run.syntax_error_seen) return false;
    VeduDaviz::make_equivalence_classes(run);
  } catch (const VeduDaviz::ExitEnd&) {
    return false;
  }
  return true;
}

void BM_ReadKeywords(benchmark::State& state) {
  Scratch scratch("zededod-bench");
  const fs::path spec = scratch.path() / "keywords.l";
  const fs::path skeleton = scratch.path() / "sk";
  writeText(spec, keywordSpecification(static_cast<int>(state.range(0))));
  writeText(skeleton, "%%\n");
  const std::vector<std::string> args = {"ZedEdod", "-t", "-S" + skeleton.string(), spec.string()};
  for (auto _ : state) {
    if (!readOnly(args)) {
      state.SkipWithError("reading the specification failed");
      break;
    }
  }
  state.counters["rules"] = static_cast<double>(state.range(0) + 3);
  state.counters["spec_bytes"] = static_cast<double>(fs::file_size(spec));
}

}  // namespace

BENCHMARK(BM_ReadKeywords)->Arg(1000)->Arg(3700)->Unit(benchmark::kMillisecond);

YAREL_BENCHMARK_MAIN()
