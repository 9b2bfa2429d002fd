// Speed of the parser generator end to end and of the parsers it writes.
//
//   BM_Generate/<modules>  one whole run (reading, analysis, tables, skeleton
//                          copy, parser file on disk) on a synthetic grammar text
//                          of 17 rules and 2 tokens per module.
//   BM_WideRows/<rules>    one whole run on a grammar of many statement kinds
//                          sharing an expression sub-grammar, timed phase by
//                          phase: the counters are milliseconds of processor
//                          time per run (steadier than wall time on a machine
//                          that others share).
//   BM_ParseRate           a generated statement-language parser, compiled with
//                          the C compiler at -O2, parsing a long token stream held
//                          in memory; the counter is tokens per second.
//
//   build/bin/parsergen_output_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_builder.h"
#include "bench_support.h"
#include "message_list.h"
#include "phases.h"
#include "vavodido.h"

namespace {

namespace fs = std::filesystem;

using yarel::bench::Scratch;
using yarel::bench::writeText;

std::string skeleton() { return (fs::path(YAREL_BENCH_PROGRAM_DIR) / "vavodido.sim").string(); }

// The synthetic grammar of the analysis benchmark as a grammar file: the tokens
// of its modules declared, then its rules.
std::string syntheticGrammar(int modules) {
  std::string declarations = "%token id num";
  for (int m = 0; m < modules; ++m) declarations += " kw" + std::to_string(m) + " op" + std::to_string(m);
  return declarations + "\n%%\n" + analysis_test::syntheticRules(modules);
}

void BM_Generate(benchmark::State& state) {
  Scratch scratch("vavodido-bench");
  const fs::path grammar = scratch.path() / "synthetic.y";
  const fs::path parser = scratch.path() / "synthetic.c";
  writeText(grammar, syntheticGrammar(static_cast<int>(state.range(0))));
  const std::vector<std::string> args = {"-s", skeleton(), "-o", parser.string(), grammar.string()};
  for (auto _ : state) {
    yarel::MessageList messages;
    if (!RunParserGenerator(args, messages)) {
      state.SkipWithError("the parser generator failed");
      break;
    }
  }
  state.counters["modules"] = static_cast<double>(state.range(0));
  state.counters["parser_bytes"] = static_cast<double>(fs::exists(parser) ? fs::file_size(parser) : 0);
}

// A grammar of about `rules` rules whose action rows are wide: statement kinds
// named by two keywords out of ninety, as in "create table" or "drop index";
// every fourth kind takes an expression before its ';', the others nothing.
// The expression sub-grammar is shared by all and has eight operators, each a
// precedence level of its own. The start of a statement, and the state after
// its first keyword, act on all ninety keywords.
std::string wideRowGrammar(int rules) {
  constexpr int kKeywords = 90;
  constexpr int kOperators = 8;
  std::string declarations = "%token ID NUM ';'\n";
  std::string expression;
  for (int i = 0; i < kOperators; ++i) {
    declarations += "%left OP" + std::to_string(i) + "\n";
    expression += "expr : expr OP" + std::to_string(i) + " expr ;\n";
  }
  declarations += "%right UMINUS\n%token";
  for (int i = 0; i < kKeywords; ++i) declarations += " KW" + std::to_string(i);
  expression += "expr : '-' expr %prec UMINUS | '(' expr ')' | ID | NUM ;\n";
  std::string statements = "program : | program stmt ;\nstmt : '{' program '}' | expr ';' ;\n";
  const int fixedRules = kOperators + 4 + 4;
  for (int kind = 0; kind < rules - fixedRules; ++kind) {
    statements += "stmt : KW" + std::to_string(kind / kKeywords) + " KW" + std::to_string(kind % kKeywords);
    statements += kind % 4 == 0 ? " expr ';' ;\n" : " ';' ;\n";
  }
  return declarations + "\n%%\n" + statements + expression;
}

// The phases of a run in the frame's order, each timed on its own.
void BM_WideRows(benchmark::State& state) {
  Scratch scratch("vavodido-bench");
  const fs::path grammar = scratch.path() / "wide.y";
  const fs::path parser = scratch.path() / "wide.c";
  writeText(grammar, wideRowGrammar(static_cast<int>(state.range(0))));
  const std::vector<std::string> arguments = {VerezAdavo::kProgramName, "-s", skeleton(), "-o", parser.string(),
                                              grammar.string()};
  const char* const phases[] = {"read", "reduce", "lr0", "lalr", "conflicts", "tables", "packing", "output"};
  double seconds[std::size(phases)] = {};
  int rules = 0;
  int states = 0;
  for (auto _ : state) {
    yarel::MessageList messages;
    VerezAdavo::Run run(messages, {});
    std::vector<std::string> argv = arguments;
    int exitCode = -1;
    std::size_t phase = 0;
    double start = 0;
    auto next = [&] {
      timespec now;
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
      const double time = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
      if (phase > 0) seconds[phase - 1] += time - start;
      start = time;
      ++phase;
    };
    try {
      run.scanOptions(argv);
      run.openFiles();
      next();
      VerezAdavo::read_grammar(run);
      next();
      VerezAdavo::remove_useless(run);
      next();
      VerezAdavo::build_derivations(run);
      VerezAdavo::build_nullable(run);
      VerezAdavo::generate_states(run);
      next();
      VerezAdavo::compute_lookaheads(run);
      next();
      VerezAdavo::resolve_conflicts(run);
      VerezAdavo::conflict_log_terse(run);
      rules = run.grammar.nrules;
      states = run.automaton.nstates();
      next();
      VerezAdavo::make_table_vectors(run);
      next();
      VerezAdavo::pack_tables(run);
      next();
      VerezAdavo::write_parser_text(run);
      run.end_run(run.failure);
    } catch (const VerezAdavo::ExitEnd& exit) {
      exitCode = exit.code;
      next();
    } catch (const VerezAdavo::AbortEnd&) {
    }
    if (exitCode != 0 || phase != std::size(phases) + 1) {
      state.SkipWithError("the parser generator failed");
      break;
    }
  }
  for (std::size_t p = 0; p < std::size(phases); ++p)
    state.counters[phases[p]] = benchmark::Counter(seconds[p] * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["rules"] = rules;
  state.counters["states"] = states;
}

// A statement language with values computed in the actions, and a program that
// parses a long stream of valid statements from memory and reports how long
// yyparse took.
const char* kStatementGrammar = R"(
%{
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
%}
%token ID NUM IF WHILE
%right '='
%left '+' '-'
%left '*' '/'
%%
program:  /* empty */                      { $$ = 0; }
        | program stmt                     { $$ = $1 + $2; }
        ;
stmt:     expr ';'                         { $$ = $1; }
        | '{' program '}'                  { $$ = $2; }
        | IF '(' expr ')' stmt             { $$ = $3 ? $5 : 0; }
        | WHILE '(' expr ')' stmt          { $$ = $3 + $5; }
        ;
expr:     ID '=' expr                      { $$ = $3; }
        | expr '+' expr                    { $$ = $1 + $3; }
        | expr '-' expr                    { $$ = $1 - $3; }
        | expr '*' expr                    { $$ = $1 * $3; }
        | expr '/' expr                    { $$ = $3 ? $1 / $3 : 0; }
        | '(' expr ')'                     { $$ = $2; }
        | ID                               { $$ = $1; }
        | NUM                              { $$ = $1; }
        ;
%%
static int *tokens;
static long count, position;
int yylex(void)
{
  if (position >= count) return 0;
  yylval = (int) (position & 7);
  return tokens[position++];
}
void yyerror(const char *message) { fprintf(stderr, "%s at token %ld\n", message, position); }

static void add(int token) { tokens[count++] = token; }
/* x = (a + 3) * b - 4 / c ;   while (x) { y = y + 1 ; if (y) z = y * 2 ; } */
static void statements(void)
{
  static const int pattern[] = {
    ID, '=', '(', ID, '+', NUM, ')', '*', ID, '-', NUM, '/', ID, ';',
    WHILE, '(', ID, ')', '{', ID, '=', ID, '+', NUM, ';', IF, '(', ID, ')', ID, '=', ID, '*', NUM, ';', '}'
  };
  size_t i;
  for (i = 0; i < sizeof pattern / sizeof pattern[0]; ++i) add(pattern[i]);
}

int main(int argc, char **argv)
{
  long wanted = argc > 1 ? atol(argv[1]) : 1000000;
  struct timespec start, end;
  int result;
  tokens = (int *) malloc((size_t) (wanted + 64) * sizeof *tokens);
  if (!tokens) return 3;
  while (count < wanted) statements();
  clock_gettime(CLOCK_MONOTONIC, &start);
  result = yyparse();
  clock_gettime(CLOCK_MONOTONIC, &end);
  printf("%d %ld %.9f\n", result, count,
         (double) (end.tv_sec - start.tv_sec) + (double) (end.tv_nsec - start.tv_nsec) * 1e-9);
  free(tokens);
  return result;
}
)";

void BM_ParseRate(benchmark::State& state) {
  Scratch scratch("vavodido-bench");
  writeText(scratch.path() / "statements.y", kStatementGrammar);
  yarel::MessageList messages;
  const std::string parser = (scratch.path() / "statements.c").string();
  if (!RunParserGenerator({"-s", skeleton(), "-o", parser, (scratch.path() / "statements.y").string()}, messages)) {
    state.SkipWithError("the parser generator failed");
    return;
  }
  const std::string program = (scratch.path() / "statements").string();
  const std::string build = std::string(YAREL_BENCH_C_COMPILER) + " -O2 -o '" + program + "' '" + parser + "'";
  if (std::system(build.c_str()) != 0) {
    state.SkipWithError("the generated parser did not compile");
    return;
  }
  const long tokens = state.range(0);
  double seconds = 0;
  long parsed = 0;
  for (auto _ : state) {
    const std::string command = "'" + program + "' " + std::to_string(tokens);
    std::FILE* pipe = popen(command.c_str(), "r");
    int result = -1;
    long count = 0;
    double elapsed = 0;
    const bool read = pipe && std::fscanf(pipe, "%d %ld %lf", &result, &count, &elapsed) == 3;
    if (pipe) pclose(pipe);
    if (!read || result != 0) {
      state.SkipWithError("the generated parser failed");
      break;
    }
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    parsed += count;
  }
  if (seconds > 0) state.counters["tokens_per_second"] = static_cast<double>(parsed) / seconds;
}

}  // namespace

BENCHMARK(BM_Generate)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideRows)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(7500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRate)->Arg(10000000)->UseManualTime()->Unit(benchmark::kMillisecond);

YAREL_BENCHMARK_MAIN()
