// Speed of the scanner generator's back half and of the scanners it writes.
//
//   BM_GenerateCTokenizer/<level>   a whole ZedEdod run on a C tokenizer
//                                   specification, at each table level.
//   BM_GenerateKeywords/<n>/<level> n keywords beside an identifier rule (the
//                                   DFA grows with the keywords' characters).
//   BM_Scan/<level>                 a word, line and character counter written
//                                   as a specification, compiled at -O2 and run
//                                   over at least 100 MB of the system's C headers;
//   BM_ScanGetcharLoop              the same count by a hand-written C loop that
//                                   reads with getchar(), the classic form;
//   BM_ScanBlockLoop                and by one that reads 64 KB blocks.
//
// The scans are timed by the processor time of the program (user and system),
// which the load of other programs on the machine does not inflate.
//
// Levels: 0 -Cem, 1 -Cm, 2 -Ce, 3 -C, 4 -Cfe, 5 -Cf, 6 -CF, 7 -CFe.
//
//   build/bin/scannergen_tables_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "message_list.h"
#include "zededod.h"

namespace {

namespace fs = std::filesystem;

const char* kLevels[] = {"-Cem", "-Cm", "-Ce", "-C", "-Cfe", "-Cf", "-CF", "-CFe"};

// A scratch directory for the whole benchmark program, removed at its end.
const fs::path& scratch() {
  static const yarel::bench::Scratch instance("zededod-bench");
  return instance.path();
}

using yarel::bench::writeText;

std::string skeleton() { return (fs::path(YAREL_BENCH_PROGRAM_DIR) / "zededod.ske").string(); }

bool generate(const fs::path& spec, const fs::path& output, const std::vector<std::string>& options) {
  std::vector<std::string> args = options;
  args.push_back("-S" + skeleton());
  args.push_back("-o" + output.string());
  args.push_back(spec.string());
  yarel::MessageList messages;
  return RunScannerGenerator(args, messages);
}

// ---------------------------------------------------------------------------
// Generation

const char* kCTokenizer = R"(%{
#include <stdio.h>
%}
%x COMMENT
D   [0-9]
L   [a-zA-Z_]
H   [a-fA-F0-9]
E   [Ee][+-]?{D}+
FS  (f|F|l|L)
IS  (u|U|l|L)*
%%
"/*"                    BEGIN(COMMENT);
<COMMENT>"*/"           BEGIN(INITIAL);
<COMMENT>[^*\n]+        ;
<COMMENT>"*"            ;
<COMMENT>\n             ;
"//".*                  ;
^[ \t]*"#".*            return 1;
auto|break|case|char|const|continue|default|do      return 2;
double|else|enum|extern|float|for|goto|if|inline     return 2;
int|long|register|restrict|return|short|signed       return 2;
sizeof|static|struct|switch|typedef|union|unsigned   return 2;
void|volatile|while|_Bool|_Complex|_Imaginary        return 2;
{L}({L}|{D})*           return 3;
0[xX]{H}+{IS}?          return 4;
0{D}+{IS}?              return 4;
{D}+{IS}?               return 4;
L?'(\\.|[^\\'\n])+'     return 4;
{D}+{E}{FS}?            return 5;
{D}*"."{D}+({E})?{FS}?  return 5;
{D}+"."{D}*({E})?{FS}?  return 5;
L?\"(\\.|[^\\"\n])*\"   return 6;
"..."|">>="|"<<="|"+="|"-="|"*="|"/="|"%="|"&="|"^="|"|="  return 7;
">>"|"<<"|"++"|"--"|"->"|"&&"|"||"|"<="|">="|"=="|"!="     return 7;
[;{},:=()\[\].&!~\-+*/%<>^|?]                               return 7;
[ \t\v\n\f]+            ;
.                       return 8;
%%
int main(void) { while (yylex() != 0) { } return 0; }
)";

void BM_GenerateCTokenizer(benchmark::State& state) {
  const fs::path spec = scratch() / "ctok.l";
  writeText(spec, kCTokenizer);
  const std::vector<std::string> options = {kLevels[state.range(0)], "-8"};
  for (auto _ : state) {
    if (!generate(spec, scratch() / "ctok.c", options)) state.SkipWithError("generation failed");
  }
  state.SetLabel(kLevels[state.range(0)]);
}
BENCHMARK(BM_GenerateCTokenizer)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// n distinct lower-case words of 3 to 10 letters, each a rule of its own.
std::string keywordSpec(int n) {
  std::mt19937 random(7);
  std::set<std::string> words;
  while (static_cast<int>(words.size()) < n) {
    std::string word(3 + random() % 8, 'a');
    for (char& c : word) c = static_cast<char>('a' + random() % 26);
    words.insert(word);
  }
  std::string spec = "%%\n";
  int number = 0;
  for (const std::string& word : words) spec += word + "\treturn " + std::to_string(++number) + ";\n";
  return spec + "[a-z_][a-z0-9_]*\treturn -1;\n[ \\t\\n]+\t;\n%%\n";
}

void BM_GenerateKeywords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const fs::path spec = scratch() / ("keywords" + std::to_string(n) + ".l");
  writeText(spec, keywordSpec(n));
  const std::vector<std::string> options = {kLevels[state.range(1)]};
  for (auto _ : state) {
    if (!generate(spec, scratch() / "keywords.c", options)) state.SkipWithError("generation failed");
  }
  state.SetLabel(kLevels[state.range(1)]);
}
// 3,000 keywords of 6.5 letters on average take some 28,000 NFA states: close to
// the generator's limit of 32,000.
BENCHMARK(BM_GenerateKeywords)
    ->ArgsProduct({{500, 1000, 2000, 3000}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Scanning

constexpr long long kCorpusBytes = 100LL * 1024 * 1024;

// The system's C headers, concatenated until the text reaches 100 MB.
const fs::path& corpus() {
  static const fs::path path = [] {
    std::string headers;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator("/usr/include", fs::directory_options::skip_permission_denied,
                                                    error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      if (it->is_regular_file(error) && it->path().extension() == ".h") {
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        headers += text.str();
      }
    }
    if (headers.empty()) headers = "int main(void) { return 0; }\n";
    const fs::path file = scratch() / "corpus.txt";
    std::ofstream out(file, std::ios::binary);
    long long written = 0;
    while (written < kCorpusBytes) {
      out << headers;
      written += static_cast<long long>(headers.size());
    }
    return file;
  }();
  return path;
}

const char* kCounter = R"(%{
#include <stdio.h>
static long chars, words, lines;
%}
%%
[^ \t\n]+   { ++words; chars += yyleng; }
[ \t]+      { chars += yyleng; }
\n          { ++lines; ++chars; }
%%
int main(void)
{
    while (yylex() != 0) { }
    printf("%ld %ld %ld\n", lines, words, chars);
    return 0;
}
)";

const char* kGetcharLoop = R"(#include <stdio.h>
int main(void)
{
    long chars = 0, words = 0, lines = 0;
    int c, inWord = 0;
    while ((c = getchar()) != EOF) {
        ++chars;
        if (c == '\n') { ++lines; inWord = 0; }
        else if (c == ' ' || c == '\t') inWord = 0;
        else if (!inWord) { ++words; inWord = 1; }
    }
    printf("%ld %ld %ld\n", lines, words, chars);
    return 0;
}
)";

const char* kBlockLoop = R"(#include <stdio.h>
int main(void)
{
    static unsigned char buffer[65536];
    long chars = 0, words = 0, lines = 0;
    int inWord = 0;
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = buffer[i];
            if (c == '\n') { ++lines; inWord = 0; }
            else if (c == ' ' || c == '\t') inWord = 0;
            else if (!inWord) { ++words; inWord = 1; }
        }
        chars += (long) n;
    }
    printf("%ld %ld %ld\n", lines, words, chars);
    return 0;
}
)";

bool compileC(const fs::path& source, const fs::path& program) {
  const std::string command = std::string(YAREL_BENCH_C_COMPILER) + " -O2 -o '" + program.string() + "' '" +
                              source.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

double childSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `program` on the corpus, once per iteration, timed by the processor time
// it took; the label shows the counts it printed.
void scanWith(benchmark::State& state, const fs::path& program, const std::string& label = {}) {
  const std::string command = "'" + program.string() + "' < '" + corpus().string() + "' > '" +
                              (scratch() / "counts.txt").string() + "'";
  for (auto _ : state) {
    const double start = childSeconds();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the program failed");
    state.SetIterationTime(childSeconds() - start);
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(fs::file_size(corpus())));
  std::ifstream counts(scratch() / "counts.txt");
  std::string line;
  std::getline(counts, line);
  state.SetLabel(label.empty() ? line : label + " " + line);
}

void BM_Scan(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const fs::path spec = scratch() / "counter.l";
  writeText(spec, kCounter);
  const fs::path source = scratch() / ("counter" + std::to_string(level) + ".c");
  const fs::path program = scratch() / ("counter" + std::to_string(level));
  // 8-bit tables: the headers are not all ASCII.
  if (!generate(spec, source, {kLevels[level], "-8"}) || !compileC(source, program)) {
    state.SkipWithError("could not build the counter");
    return;
  }
  scanWith(state, program, kLevels[level]);
}
BENCHMARK(BM_Scan)->DenseRange(0, 7)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void scanWithLoop(benchmark::State& state, const char* name, const char* text) {
  const fs::path source = scratch() / (std::string(name) + ".c");
  const fs::path program = scratch() / name;
  writeText(source, text);
  if (!compileC(source, program)) {
    state.SkipWithError("could not build the loop");
    return;
  }
  scanWith(state, program);
}

void BM_ScanGetcharLoop(benchmark::State& state) { scanWithLoop(state, "getchar_loop", kGetcharLoop); }
BENCHMARK(BM_ScanGetcharLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ScanBlockLoop(benchmark::State& state) { scanWithLoop(state, "block_loop", kBlockLoop); }
BENCHMARK(BM_ScanBlockLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

YAREL_BENCHMARK_MAIN()
