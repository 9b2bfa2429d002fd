// Speed of the scanner generator's back half and of the scanners it writes.
//
//   BM_GenerateCTokenizer/<level>   a whole ZedEdod run on a C tokenizer
//                                   specification, at each table level; the
//                                   label gives the size of the scanner.
//   BM_GenerateKeywords/<n>/<level> n keywords beside an identifier rule (the
//                                   DFA grows with the keywords' characters).
//   BM_Scan/<level>                 a word, line and character counter written
//                                   as a specification, compiled at -O2 and run
//                                   over at least 100 MB of the system's C headers;
//   BM_ScanGetcharLoop              the same count by a hand-written C loop that
//                                   reads with getchar(), the classic form;
//   BM_ScanBlockLoop                and by one that reads 64 KB blocks;
//   BM_ScanRe2c                     and by the same rules given to re2c.
//   BM_Tokenize/<level>             a C tokenizer (comments, preprocessor lines,
//                                   keywords, identifiers, numbers, strings,
//                                   operators) that counts its tokens by kind,
//                                   over the same text;
//   BM_TokenizeRe2c                 the same rules given to re2c.
//   BM_ScanReentrant/<level>,       the counter and the tokenizer as reentrant
//   BM_TokenizeReentrant/<level>    scanners (their state in a yyscan_t object),
//                                   beside BM_Scan and BM_Tokenize of the level.
//
// The scans are timed by the processor time of the program (user and system),
// which the load of other programs on the machine does not inflate. The re2c
// programs are skipped where re2c is not installed; they read into a buffer of
// 64 KB (the generated scanners read 8 KB at a time into one of 16 KB). All
// programs of one text print the same counts.
//
// Levels: 0 -Cem, 1 -Cm, 2 -Ce, 3 -C, 4 -Cfe, 5 -Cf, 6 -CF, 7 -CFe, 8 -Cd.
//
//   build/bin/scannergen_tables_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

const char* kLevels[] = {"-Cem", "-Cm", "-Ce", "-C", "-Cfe", "-Cf", "-CF", "-CFe", "-Cd"};
constexpr int kDirect = 8;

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
  state.SetLabel(std::string(kLevels[state.range(0)]) + " " + std::to_string(fs::file_size(scratch() / "ctok.c")) +
                 " bytes");
}
BENCHMARK(BM_GenerateCTokenizer)->DenseRange(0, kDirect)->Unit(benchmark::kMillisecond);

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
  state.SetLabel(std::string(kLevels[state.range(1)]) + " " +
                 std::to_string(fs::file_size(scratch() / "keywords.c")) + " bytes");
}
// 3,000 keywords of 6.5 letters on average take some 28,000 NFA states: close to
// the generator's limit of 32,000.
BENCHMARK(BM_GenerateKeywords)
    ->ArgsProduct({{500, 1000, 2000, 3000}, {0, 1, 2, 3, 4, 5, 6, 7, kDirect}})
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Scanning

constexpr long long kCorpusBytes = 100LL * 1024 * 1024;
constexpr std::size_t kLongestComment = 8 * 1024;

// Comments longer than 8 KB keep their first 8 KB: a token that long is no
// measure of a tokenizer.
std::string cutLongComments(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  std::size_t position = 0;
  for (;;) {
    const std::size_t open = text.find("/*", position);
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find("*/", open + 2);
    if (close == std::string::npos) break;
    const std::size_t body = close - (open + 2);
    result.append(text, position, open + 2 - position);
    result.append(text, open + 2, std::min(body, kLongestComment));
    result += "*/";
    position = close + 2;
  }
  result.append(text, position, std::string::npos);
  return result;
}

// The system's C headers, long comments cut, concatenated until the text
// reaches 100 MB.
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
    headers = cutLongComments(headers);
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

// The same specification as a reentrant scanner: its main makes the scanner
// object, scans with it and frees it.
std::string reentrant(std::string spec) {
  const std::string loop = "while (yylex() != 0) { }";
  const std::size_t at = spec.find(loop);
  if (at != std::string::npos)
    spec.replace(at, loop.size(),
                 "yyscan_t scanner;\n    if (yylex_init(&scanner) != 0) return 1;\n"
                 "    while (yylex(scanner) != 0) { }\n    yylex_destroy(scanner);");
  return "%option reentrant\n" + spec;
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

void scanCounter(benchmark::State& state, bool reentrantForm) {
  const int level = static_cast<int>(state.range(0));
  const std::string name = std::string(reentrantForm ? "counter_reentrant" : "counter") + std::to_string(level);
  const fs::path spec = scratch() / (name + ".l");
  writeText(spec, reentrantForm ? reentrant(kCounter) : std::string(kCounter));
  const fs::path source = scratch() / (name + ".c");
  const fs::path program = scratch() / name;
  // 8-bit tables: the headers are not all ASCII.
  if (!generate(spec, source, {kLevels[level], "-8"}) || !compileC(source, program)) {
    state.SkipWithError("could not build the counter");
    return;
  }
  scanWith(state, program, kLevels[level]);
}
void BM_Scan(benchmark::State& state) { scanCounter(state, false); }
BENCHMARK(BM_Scan)->DenseRange(0, kDirect)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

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

// ---------------------------------------------------------------------------
// The C tokenizer, and re2c's programs

// The keywords and operators of the tokenizer, as quoted strings for both.
const char* kKeywords[] = {"auto",     "break",    "case",     "char",   "const",    "continue", "default",
                           "do",       "double",   "else",     "enum",   "extern",   "float",    "for",
                           "goto",     "if",       "inline",   "int",    "long",     "register", "restrict",
                           "return",   "short",    "signed",   "sizeof", "static",   "struct",   "switch",
                           "typedef",  "union",    "unsigned", "void",   "volatile", "while",    "_Bool",
                           "_Complex", "_Imaginary"};
const char* kOperators[] = {"...", ">>=", "<<=", "+=", "-=", "*=", "/=", "%=", "&=", "^=", "|=", ">>", "<<",
                            "++",  "--",  "->",  "&&", "||", "<=", ">=", "==", "!="};

// "a"|"b"|...: a pattern of both (spaces would end a pattern of ZedEdod's).
std::string alternatives(const char* const* words, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? "\"" : "|\"") + std::string(words[i]) + "\"";
  return text;
}

const char* kCountsMain = R"(
int main(void)
{
    while (yylex() != 0) { }
    printf("%ld %ld %ld %ld %ld %ld %ld %ld\n", counts[0], counts[1], counts[2], counts[3], counts[4],
           counts[5], counts[6], counts[7]);
    return 0;
}
)";

// Counts: 0 comments, 1 preprocessor lines, 2 keywords, 3 identifiers, 4
// numbers, 5 strings and characters, 6 operators, 7 anything else.
std::string tokenizerSpec() {
  std::string spec = R"(%{
#include <stdio.h>
static long counts[8];
%}
D   [0-9]
L   [a-zA-Z_]
H   [a-fA-F0-9]
E   [Ee][+-]?{D}+
%%
"/*"([^*]|"*"+[^*/])*"*"+"/"    ++counts[0];
"//".*                          ++counts[0];
[ \t]*"#"(\\\n|.)*              ++counts[1];
)";
  spec += alternatives(kKeywords, std::size(kKeywords)) + "    ++counts[2];\n";
  spec += R"({L}({L}|{D})*                   ++counts[3];
0[xX]{H}+[uUlL]*                ++counts[4];
{D}+[uUlL]*                     ++counts[4];
{D}+{E}[fFlL]?                  ++counts[4];
{D}*"."{D}+{E}?[fFlL]?          ++counts[4];
{D}+"."{D}*{E}?[fFlL]?          ++counts[4];
L?\"(\\.|[^\\"\n])*\"           ++counts[5];
L?'(\\.|[^\\'\n])+'             ++counts[5];
)";
  spec += alternatives(kOperators, std::size(kOperators)) + "    ++counts[6];\n";
  spec += R"([;{},:=()\[\].&!~\-+*/%<>^|?]   ++counts[6];
[ \t\v\f\r\n]+                 ;
.                               ++counts[7];
%%
)";
  return spec + kCountsMain;
}

// What both re2c programs share: a buffer of 64 KB refilled with read() as
// the scanners of ZedEdod are, and a NUL after the text that tells re2c's code
// to refill (its "eof" sentinel method).
const char* kRe2cHead = R"(#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define SIZE 65536
typedef struct {
    unsigned char buf[SIZE + 1];
    unsigned char *lim, *cur, *mar, *tok;
    int eof;
} Input;

static int fill(Input *in)
{
    size_t shift, used;
    ssize_t n;
    if (in->eof)
        return 1;
    shift = (size_t) (in->tok - in->buf);
    used = (size_t) (in->lim - in->tok);
    if (shift < 1) {
        fprintf(stderr, "token longer than the buffer\n");
        exit(2);
    }
    memmove(in->buf, in->tok, used);
    in->lim -= shift;
    in->cur -= shift;
    in->mar -= shift;
    in->tok -= shift;
    n = read(0, in->lim, SIZE - used);
    if (n > 0)
        in->lim += n;
    in->lim[0] = 0;
    in->eof = n <= 0;
    return 0;
}

static void init(Input *in)
{
    in->cur = in->mar = in->tok = in->lim = in->buf + SIZE;
    in->lim[0] = 0;
    in->eof = 0;
    fill(in);
}
)";

// A re2c program over the shared input: `counters` declares what it counts,
// `rules` follow the configuration (the sentinel method with the refill of
// fill()), `report` prints the counts.
std::string re2cProgram(const std::string& counters, const std::string& rules, const std::string& report) {
  return std::string(kRe2cHead) + R"(
int main(void)
{
    static Input input;
    Input *in = &input;
    )" + counters + R"(
    init(in);
    for (;;) {
        in->tok = in->cur;
        /*!re2c
        re2c:api:style = free-form;
        re2c:define:YYCTYPE = "unsigned char";
        re2c:define:YYCURSOR = in->cur;
        re2c:define:YYMARKER = in->mar;
        re2c:define:YYLIMIT = in->lim;
        re2c:define:YYFILL = "fill(in) == 0";
        re2c:eof = 0;
)" + rules + R"(        */
    }
    )" + report + R"(
    return 0;
}
)";
}

std::string re2cCounter() {
  return re2cProgram("long chars = 0, words = 0, lines = 0;", R"(        [^ \t\n]+  { ++words; chars += in->cur - in->tok; continue; }
        [ \t]+     { chars += in->cur - in->tok; continue; }
        "\n"       { ++lines; ++chars; continue; }
        *          { ++words; ++chars; continue; }
        $          { break; }
)",
                     R"(printf("%ld %ld %ld\n", lines, words, chars);)");
}

std::string re2cTokenizer() {
  std::string rules = R"(        D = [0-9];
        L = [a-zA-Z_];
        H = [a-fA-F0-9];
        E = [Ee] [+-]? D+;
        N = [^\n];
        "/*" ([^*] | "*"+ [^*/])* "*"+ "/"   { ++counts[0]; continue; }
        "//" N*                              { ++counts[0]; continue; }
        [ \t]* "#" ("\\\n" | N)*             { ++counts[1]; continue; }
)";
  rules += "        " + alternatives(kKeywords, std::size(kKeywords)) + " { ++counts[2]; continue; }\n";
  rules += R"(        L (L | D)*                           { ++counts[3]; continue; }
        "0" [xX] H+ [uUlL]*                  { ++counts[4]; continue; }
        D+ [uUlL]*                           { ++counts[4]; continue; }
        D+ E [fFlL]?                         { ++counts[4]; continue; }
        D* "." D+ E? [fFlL]?                 { ++counts[4]; continue; }
        D+ "." D* E? [fFlL]?                 { ++counts[4]; continue; }
        "L"? ["] ("\\" N | [^\\"\n])* ["]    { ++counts[5]; continue; }
        "L"? ['] ("\\" N | [^\\'\n])+ [']    { ++counts[5]; continue; }
)";
  rules += "        " + alternatives(kOperators, std::size(kOperators)) + " { ++counts[6]; continue; }\n";
  rules += R"(        [;{},:=()\[\].&!~\-+*/%<>^|?]       { ++counts[6]; continue; }
        [ \t\v\f\r\n]+                       { continue; }
        N                                    { ++counts[7]; continue; }
        *                                    { ++counts[7]; continue; }
        $                                    { break; }
)";
  return re2cProgram("static long counts[8];", rules,
                     R"(printf("%ld %ld %ld %ld %ld %ld %ld %ld\n", counts[0], counts[1], counts[2], counts[3], counts[4],
           counts[5], counts[6], counts[7]);)");
}

// Writes the re2c program's C file from its input; false without re2c.
bool runRe2c(const fs::path& input, const fs::path& output) {
  const std::string command = "re2c -o '" + output.string() + "' '" + input.string() + "' 2>/dev/null";
  return std::system("command -v re2c >/dev/null 2>&1") == 0 && std::system(command.c_str()) == 0;
}

void scanWithRe2c(benchmark::State& state, const char* name, const std::string& text) {
  const fs::path input = scratch() / (std::string(name) + ".re");
  const fs::path source = scratch() / (std::string(name) + ".c");
  const fs::path program = scratch() / name;
  writeText(input, text);
  if (!runRe2c(input, source)) {
    state.SkipWithError("re2c is not installed");
    return;
  }
  if (!compileC(source, program)) {
    state.SkipWithError("could not build the re2c program");
    return;
  }
  scanWith(state, program, "re2c");
}

void BM_ScanRe2c(benchmark::State& state) { scanWithRe2c(state, "counter_re2c", re2cCounter()); }
BENCHMARK(BM_ScanRe2c)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void tokenize(benchmark::State& state, bool reentrantForm) {
  const int level = static_cast<int>(state.range(0));
  const std::string name = std::string(reentrantForm ? "tokenizer_reentrant" : "tokenizer") + std::to_string(level);
  const fs::path spec = scratch() / (name + ".l");
  writeText(spec, reentrantForm ? reentrant(tokenizerSpec()) : tokenizerSpec());
  const fs::path source = scratch() / (name + ".c");
  const fs::path program = scratch() / name;
  if (!generate(spec, source, {kLevels[level], "-8"}) || !compileC(source, program)) {
    state.SkipWithError("could not build the tokenizer");
    return;
  }
  scanWith(state, program, kLevels[level]);
}
void BM_Tokenize(benchmark::State& state) { tokenize(state, false); }
BENCHMARK(BM_Tokenize)->Arg(kDirect)->Arg(5)->Arg(6)->Arg(0)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

// The reentrant forms of the counter and the tokenizer, beside the classic ones.
void BM_ScanReentrant(benchmark::State& state) { scanCounter(state, true); }
BENCHMARK(BM_ScanReentrant)->Arg(kDirect)->Arg(5)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_TokenizeReentrant(benchmark::State& state) { tokenize(state, true); }
BENCHMARK(BM_TokenizeReentrant)->Arg(kDirect)->Arg(5)->Arg(0)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

// A whole -Cd run on the tokenizer's specification.
void BM_GenerateTokenizerDirect(benchmark::State& state) {
  const fs::path spec = scratch() / "tokenizer.l";
  writeText(spec, tokenizerSpec());
  for (auto _ : state) {
    if (!generate(spec, scratch() / "tokenizer_direct.c", {"-Cd", "-8"})) state.SkipWithError("generation failed");
  }
  state.SetLabel("-Cd " + std::to_string(fs::file_size(scratch() / "tokenizer_direct.c")) + " bytes");
}
BENCHMARK(BM_GenerateTokenizerDirect)->Unit(benchmark::kMillisecond);

void BM_TokenizeRe2c(benchmark::State& state) { scanWithRe2c(state, "tokenizer_re2c", re2cTokenizer()); }
BENCHMARK(BM_TokenizeRe2c)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

YAREL_BENCHMARK_MAIN()
