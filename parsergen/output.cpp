// The parser file.
//
// Takes the grammar tables and the packed Tables, and appends to the table
// text everything after the token definitions: the declarations, the rule data,
// the parse tables (default actions, default gotos, bases, and the packed table
// with its check), what the grammar's own yyerror and yylex need, the skeleton
// with the grammar's action text at each '$', and the rest of the grammar file.
// After the grammar's code in the declarations and in the actions, a line
// directive names the parser file again at its true line. Each structure is
// released once the last section that needs it is out.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "phases.h"

namespace VerezAdavo {

namespace {

template <typename T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// ---------------------------------------------------------------------------
// Text of the parser file

// Writes value right-aligned in `width` columns (at most 8; wider when the
// value needs more) at p, which must have room for 16 characters; returns the
// end of what was written. The padding is laid down in one store and the digits
// written from the right over it: no library call for a number of a few
// characters.
char* formatNumber(char* p, int value, int width) {
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  int length = value < 0 ? 2 : 1;
  for (unsigned rest = magnitude / 10; rest != 0; rest /= 10) ++length;
  std::memset(p, ' ', 8);
  char* const end = p + std::max(width, length);
  char* digit = end;
  do {
    *--digit = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--digit = '-';
  return end;
}

// Appends to the parser text through a buffer of its own, emptied into the text
// when full and at the end. The tables have tens of thousands of elements of a
// few characters each: gathered here they cost a few instructions each, where
// appending each to the string costs several times their formatting.
class TextAppender {
 public:
  explicit TextAppender(std::string& text) : text_(text) {}
  ~TextAppender() { flush(); }
  TextAppender(const TextAppender&) = delete;
  TextAppender& operator=(const TextAppender&) = delete;

  TextAppender& operator+=(std::string_view text) {
    if (text.size() > kSize - used_) {
      flush();
      if (text.size() > kSize) {
        text_.append(text);
        return *this;
      }
    }
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
    return *this;
  }
  TextAppender& operator+=(char c) {
    if (used_ == kSize) flush();
    buffer_[used_++] = c;
    return *this;
  }
  // Value right-aligned in `width` columns (at most 8), wider when it needs more.
  void number(int value, int width) {
    if (kSize - used_ < kNumberRoom) flush();
    used_ = static_cast<std::size_t>(formatNumber(buffer_ + used_, value, width) - buffer_);
  }
  // A line directive that names `fileName` at its true line, on a line of its
  // own: the text's line feeds are counted on demand, each once.
  void lineDirective(const std::string& fileName) {
    flush();
    if (!text_.empty() && text_.back() != '\n') text_ += '\n';
    lineFeeds_ += static_cast<std::size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                                      text_.end(), '\n'));
    counted_ = text_.size();
    // The directive stands on line lineFeeds_ + 1 and numbers the line after it.
    text_ += "#line " + std::to_string(lineFeeds_ + 2) + " \"" + fileName + "\"\n";
  }

 private:
  static constexpr std::size_t kSize = 1 << 14;
  static constexpr std::size_t kNumberRoom = 16;  // what formatNumber may write

  void flush() {
    text_.append(buffer_, used_);
    used_ = 0;
  }

  std::string& text_;
  char buffer_[kSize];
  std::size_t used_ = 0;
  std::size_t counted_ = 0;    // the line feeds of text_ up to here are counted
  std::size_t lineFeeds_ = 0;  // in text_ up to counted_
};

// Text of the grammar's with generated text after its code: a line directive
// back to the parser file goes at `codeEnd`, where the code ends (npos: nowhere).
void appendWithLineBack(TextAppender& out, std::string_view text, std::size_t codeEnd, const Run& run) {
  if (codeEnd > text.size()) {
    out += text;
    return;
  }
  out += text.substr(0, codeEnd);
  out.lineDirective(run.parserLineName);
  out += text.substr(codeEnd);
}

// Blocks of %code, then a line directive back to the parser file.
void writeCodeBlocks(const Run& run, TextAppender& out, const std::vector<GrammarSettings::Code>& blocks) {
  if (blocks.empty()) return;
  for (const GrammarSettings::Code& block : blocks) out += code_block_text(run, block);
  if (!run.options.noLines) out.lineDirective(run.parserLineName);
}

// Writes the elements of a C array ten to a line: the header carries the first
// element, each further one starts with a comma and every tenth with a line end.
class ArrayWriter {
 public:
  explicit ArrayWriter(TextAppender& out) : out_(out) {}

  // A header whose first element is part of its text.
  void begin(const char* header) {
    out_ += header;
    count_ = 10;
  }
  // A header followed by its first element in six columns.
  void begin(const char* header, int first) {
    out_ += header;
    out_.number(first, 6);
    count_ = 10;
  }
  void element(int value) {
    separate();
    out_.number(value, 6);
  }
  // An element written as it is (a quoted name).
  void raw(const std::string& text) {
    separate();
    out_ += text;
  }

 private:
  void separate() {
    out_ += ',';
    if (count_ >= 10) {
      out_ += '\n';
      count_ = 1;
    } else {
      ++count_;
    }
  }

  TextAppender& out_;
  int count_ = 10;
};

// A symbol name as a C string literal for yytname.
std::string quotedName(const std::string& name) {
  std::string text = "\"";
  for (unsigned char c : name) {
    switch (c) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      case '\b': text += "\\b"; break;
      default:
        // Bytes outside printable ASCII go as octal escapes of their value, so
        // the literal means the same whatever the compiler's source encoding.
        if (c < 32 || c >= 127) {
          text += '\\';
          text += static_cast<char>('0' + (c >> 6));
          text += static_cast<char>('0' + ((c >> 3) & 7));
          text += static_cast<char>('0' + (c & 7));
        } else {
          text += static_cast<char>(c);
        }
    }
  }
  text += '"';
  return text;
}

// ---------------------------------------------------------------------------
// Sections of the parser file

// The element type of an array: short while every value fits one (as the
// tables of every grammar within the classic limits do), else int.
template <typename Values>
const char* elementType(const Values& values, std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i)
    if (values[i] < -32768 || values[i] > 32767) return "int";
  return "short";
}

void writeRuleData(Run& run, int nstates, TextAppender& out) {
  const Grammar& g = run.grammar;
  ArrayWriter array(out);
  if (g.semanticParser) {
    array.begin("\nstatic const short yyprhs[] = {     0");
    for (int r = 1; r <= g.nrules; ++r) array.element(g.rrhs[static_cast<std::size_t>(r)]);
    array.begin("\n};\n\nstatic const short yyrhs[] = {", g.ritem[0]);
    for (int i = 1; i < g.nitems; ++i) {
      const int item = g.ritem[static_cast<std::size_t>(i)];
      array.element(item > 0 ? item : 0);
    }
    out += "\n};\n";

    array.begin("\nstatic const short yystos[] = {     0");
    for (int s = 1; s < nstates; ++s)
      array.element(run.lookaheads.accessingSymbol[static_cast<std::size_t>(s)]);
    out += "\n};\n";
  }

  // The accessing symbol of each state tells a present-day parser what the
  // values on its stack are, for their destructors and the trace (the
  // semantic parser's tables above have it already).
  if (run.runtime.presentDay && !g.semanticParser) {
    array.begin("\nstatic const short yystos[] = {     0");
    for (int s = 1; s < nstates; ++s)
      array.element(run.lookaheads.accessingSymbol[static_cast<std::size_t>(s)]);
    out += "\n};\n";
  }

  // Verbose syntax error messages name the tokens also without the trace.
  const bool namesAlways = run.runtime.verboseErrors;
  const std::string lineType = elementType(g.rline, 1, static_cast<std::size_t>(g.nrules) + 1);
  array.begin(("\n#if YYDEBUG != 0\nstatic const " + lineType + " yyrline[] = { 0").c_str());
  for (int r = 1; r <= g.nrules; ++r) array.element(g.rline[static_cast<std::size_t>(r)]);
  // The token table (%token-table, -k) keeps the names without the trace; a
  // program that does not look at them is not warned about them. Verbose syntax
  // error messages name the tokens also without the trace.
  const bool namesOutside = namesAlways || run.settings.tokenTable;
  const char* unusedMark = run.settings.tokenTable ? "#ifdef __GNUC__\n__attribute__((__unused__))\n#endif\n" : "";
  array.begin(namesOutside ? ("\n};\n#endif\n\n" + std::string(unusedMark) +
                              "static const char * const yytname[] = {     0").c_str()
                           : "\n};\n\nstatic const char * const yytname[] = {     0");
  for (int s = 1; s <= g.ntokens; ++s) array.raw(quotedName(g.tags[static_cast<std::size_t>(s)]));
  array.begin(namesOutside ? "\n};\n\nstatic const short yyr1[] = {     0"
                           : "\n};\n#endif\n\nstatic const short yyr1[] = {     0");
  for (int r = 1; r <= g.nrules; ++r) array.element(g.rlhs[static_cast<std::size_t>(r)]);
  array.begin("\n};\n\nstatic const short yyr2[] = {     0");
  for (int r = 1; r <= g.nrules; ++r) {
    const int first = g.rrhs[static_cast<std::size_t>(r)];
    const int next = r < g.nrules ? g.rrhs[static_cast<std::size_t>(r) + 1] : g.nitems;
    array.element(next - first - 1);
  }
  out += "\n};\n";
}

void writeIntArray(TextAppender& out, const std::string& header, const std::vector<int>& values, std::size_t first,
                   std::size_t end) {
  ArrayWriter array(out);
  array.begin(header.c_str(), values[first]);
  for (std::size_t i = first + 1; i < end; ++i) array.element(values[i]);
}

// The switch cases of yydestruct or of the trace's printer: each symbol's
// code, after a line directive that names it in the grammar.
std::string symbolCodeCases(const Run& run, std::vector<Runtime::SymbolCode> codes, const char* before) {
  std::sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) { return a.symbol < b.symbol; });
  std::string text;
  for (const Runtime::SymbolCode& code : codes) {
    if (code.symbol < 0) continue;  // a useless nonterminal, gone from the tables
    if (!text.empty()) text += '\n';
    text += "    case " + std::to_string(code.symbol) + ":";
    if (code.name.find("*/") == std::string::npos) text += " /* " + code.name + " */";
    text += '\n';
    text += before;
    if (!run.options.noLines)
      text += "#line " + std::to_string(code.line) + " \"" + run.lineDirectiveName + "\"\n";
    text += "      " + code.code + "\n      break;";
  }
  return text;
}

// What the skeleton's present-day lines name with ${name}: the parameter lists
// of the routines the parser defines and calls, and the code of destructors
// and printers.
std::map<std::string, std::string, std::less<>> skeletonInsertions(const Run& run) {
  const Runtime& runtime = run.runtime;
  const bool pure = run.grammar.pureParser;
  std::string parseDeclarations, parseTail, parseNames, voids;
  for (const Runtime::Param& param : runtime.parseParams) {
    parseDeclarations += (parseDeclarations.empty() ? "" : ", ") + param.declaration;
    parseTail += ", " + param.declaration;
    parseNames += ", " + param.name;
    voids += (voids.empty() ? "  (void) " : "\n  (void) ") + param.name + ";";
  }
  std::vector<std::string> lexFormals, lexActuals;
  if (pure) {
    lexFormals.push_back("YYSTYPE *");
    lexActuals.push_back("&yylval");
    if (runtime.locations) {
      lexFormals.push_back("YYLTYPE *");
      lexActuals.push_back("&yylloc");
    }
  }
  for (const Runtime::Param& param : runtime.lexParams) {
    lexFormals.push_back(param.declaration);
    lexActuals.push_back(param.name);
  }
  const auto joined = [](const std::vector<std::string>& parts, const char* none) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text.empty() ? std::string(none) : text;
  };
  // A pure parser hands yyerror the location first; with `api.pure true` (or
  // %pure-parser) only when yyerror takes parameters too, as such grammars
  // were written.
  const bool errorLocation = pure && runtime.locations && (runtime.pureFull || !runtime.parseParams.empty());
  std::string errorFormals = errorLocation ? "YYLTYPE *, " : "";
  std::string errorActuals = errorLocation ? "&yylloc, " : "";
  for (const Runtime::Param& param : runtime.parseParams) {
    errorFormals += param.declaration + ", ";
    errorActuals += param.name + ", ";
  }
  return {
      {"parse_formals", parseDeclarations.empty() ? "void" : parseDeclarations},
      {"parse_formals_tail", parseTail},
      {"param_actuals", parseNames},
      {"param_voids", voids},
      {"lex_formals", joined(lexFormals, "void")},
      {"lex_actuals", joined(lexActuals, "")},
      {"error_formals", errorFormals},
      {"error_actuals", errorActuals},
      {"destructor_cases", symbolCodeCases(run, runtime.destructors, "")},
      {"printer_cases", symbolCodeCases(run, runtime.printers, "      fputs(\": \", yyo);\n")},
  };
}

// The skeleton, line by line: with -l a line that starts with "#line" is left
// empty; every '$' of a written line becomes the whole action text.
//
// Lines that begin with "%if NAME", "%if !NAME", "%elif NAME", "%else" and
// "%endif" are the skeleton's own: they keep or drop the lines between them by
// what the parser is (present: a present-day parser; destructors, printers:
// the grammar declared some; verbose: verbose syntax error messages). A
// classic grammar is none of these. In the lines of a present-day parser,
// "${name}" stands for a text of the grammar's (skeletonInsertions).
void copySkeleton(Run& run, TextAppender& out) {
  static constexpr std::string_view kLine = "#line";
  const Runtime& runtime = run.runtime;
  const auto holds = [&](std::string_view condition) {
    const bool negated = !condition.empty() && condition[0] == '!';
    if (negated) condition.remove_prefix(1);
    bool value = false;
    if (condition == "present") value = runtime.presentDay;
    else if (condition == "destructors") value = runtime.presentDay && !runtime.destructors.empty();
    else if (condition == "printers") value = runtime.presentDay && !runtime.printers.empty();
    else if (condition == "verbose") value = runtime.presentDay && runtime.verboseErrors;
    return value != negated;
  };
  const auto insertions = runtime.presentDay ? skeletonInsertions(run)
                                             : std::map<std::string, std::string, std::less<>>();
  const std::string& actions = run.actionText->contents();

  // The open regions: whether the lines around each are written, and whether
  // one of its branches was taken.
  struct Region {
    bool outerWrites;
    bool taken;
  };
  std::vector<Region> regions;
  bool writes = true;

  const std::string& skeleton = run.skeleton->contents();
  std::size_t at = run.skeleton->position();
  while (at < skeleton.size()) {
    const std::size_t lineEnd = skeleton.find('\n', at);
    const bool ended = lineEnd != std::string::npos;
    std::string_view line(skeleton.data() + at, (ended ? lineEnd : skeleton.size()) - at);
    at = ended ? lineEnd + 1 : skeleton.size();

    if (line.starts_with('%')) {
      const std::size_t blank = line.find(' ');
      const std::string_view word = line.substr(1, blank == std::string_view::npos ? line.size() - 1 : blank - 1);
      const std::string_view argument = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
      if (word == "if") {
        regions.push_back({writes, false});
        writes = writes && holds(argument);
        regions.back().taken = writes;
        continue;
      }
      if (!regions.empty() && (word == "elif" || word == "else")) {
        Region& region = regions.back();
        writes = region.outerWrites && !region.taken && (word == "else" || holds(argument));
        region.taken = region.taken || writes;
        continue;
      }
      if (!regions.empty() && word == "endif") {
        writes = regions.back().outerWrites;
        regions.pop_back();
        continue;
      }
    }
    if (!writes) continue;

    if (run.options.noLines && line.starts_with(kLine)) {
      if (ended) out += '\n';
      continue;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '$') {
        out += line[i];
        continue;
      }
      if (runtime.presentDay && i + 1 < line.size() && line[i + 1] == '{') {
        const std::size_t close = line.find('}', i);
        const auto found = close == std::string_view::npos ? insertions.end()
                                                           : insertions.find(line.substr(i + 2, close - i - 2));
        if (found != insertions.end()) {
          out += found->second;
          const bool code = found->first == "destructor_cases" || found->first == "printer_cases";
          if (code && !found->second.empty() && !run.options.noLines) out.lineDirective(run.parserLineName);
          i = close;
          continue;
        }
      }
      appendWithLineBack(out, actions, run.actionCodeEnd, run);
    }
    if (ended) out += '\n';
  }
}

// What write_parser_text appends, or somewhat more (a third on the wide
// grammars): eight characters an array element (six columns, a comma and a
// line end), the names fully escaped, and the texts copied whole. The text
// grows to megabytes; reserved once, it is neither copied as it grows nor
// spread over memory touched for the first time at each doubling, and what is
// reserved beyond the end is never touched.
std::size_t expectedLength(const Run& run) {
  const Grammar& g = run.grammar;
  const Tables& tables = run.tables;
  std::size_t elements = static_cast<std::size_t>(g.maxUserToken) + 3 * static_cast<std::size_t>(g.nrules) +
                         tables.defaultActions.size() + tables.defaultGotos.size() + tables.bases.size() +
                         2 * (static_cast<std::size_t>(tables.high) + 1);
  if (g.semanticParser) elements += static_cast<std::size_t>(g.nrules + g.nitems + tables.nstates);
  std::size_t names = 0;
  for (int s = 1; s <= g.ntokens && s < static_cast<int>(g.tags.size()); ++s)
    names += 4 * g.tags[static_cast<std::size_t>(s)].size() + 4;
  const std::string& skeleton = run.skeleton->contents();
  const std::size_t actionCopies = static_cast<std::size_t>(std::count(skeleton.begin(), skeleton.end(), '$'));
  return elements * 8 + names + run.declText->contents().size() + run.declHeaderInclude.size() + skeleton.size() +
         actionCopies * (run.actionText->contents().size() + run.parserLineName.size() + 32) +
         run.grammarFile->contents().size() + run.lineDirectiveName.size() + run.parserLineName.size() + 1024;
}

}  // namespace

std::string code_block_text(const Run& run, const GrammarSettings::Code& block) {
  std::string text;
  if (!run.options.noLines)
    text = "#line " + std::to_string(block.line) + " \"" + run.lineDirectiveName + "\"\n";
  return text + block.text + "\n";
}

void write_parser_text(Run& run) {
  Grammar& g = run.grammar;
  Tables& tables = run.tables;
  // Straight into the table text, which is reserved once for all that follows.
  std::string& text = run.tableText->memoryText();
  // A prefix renames what the parser shares with the program, so that parsers
  // of several grammars link into one program.
  if (!run.settings.namePrefix.empty()) {
    std::string renames;
    for (const char* name : {"parse", "lex", "error", "lval", "char", "debug", "nerrs", "lloc"})
      renames += std::string("#define yy") + name + " " + run.settings.namePrefix + name + "\n";
    text.insert(run.titleEnd, renames + "\n");
  }
  // %code top stands before everything, the title included.
  if (!run.settings.codeTop.empty()) {
    std::string top;
    for (const GrammarSettings::Code& block : run.settings.codeTop) top += code_block_text(run, block);
    if (!run.options.noLines) top += "#line " + std::to_string(std::count(top.begin(), top.end(), '\n') + 2) +
                                     " \"" + run.parserLineName + "\"\n";
    text.insert(0, top);
  }
  text.reserve(text.size() + expectedLength(run));
  TextAppender out(text);

  // 1-4: declarations, trace switch, declarations header, standard includes.
  if (!g.semanticParser) appendWithLineBack(out, run.declText->contents(), run.declCodeEnd, run);
  writeCodeBlocks(run, out, run.settings.codeProvides);
  writeCodeBlocks(run, out, run.settings.code);
  if (run.options.debug) out += "#ifndef YYDEBUG\n#define YYDEBUG 1\n#endif\n\n";
  if (g.semanticParser) out += "#include \"" + run.declHeaderInclude + "\"\n";
  out += "#include <stdio.h>\n\n";
  out += "#ifndef __STDC__\n#define const\n#endif\n\n";
  const int nstates = tables.nstates;

  // 5-6: definitions and token translation.
  out += "\n\n#define\tYYFINAL\t\t";
  out.number(run.automaton.finalState, 0);
  out += "\n#define\tYYFLAG\t\t";
  out.number(kFlag, 0);
  out += "\n#define\tYYNTBASE\t";
  out.number(g.ntokens, 0);
  out += "\n\n#define YYTRANSLATE(x) ((unsigned)(x) <= ";
  out.number(g.maxUserToken, 0);
  out += " ? yytranslate[x] : ";
  out.number(g.nsyms, 0);
  out += ")\n";
  {
    ArrayWriter array(out);
    array.begin(g.ntokens < 127 ? "\nstatic const char yytranslate[] = {     0"
                                : "\nstatic const short yytranslate[] = {     0");
    for (int u = 1; u <= g.maxUserToken; ++u) array.element(g.translations[static_cast<std::size_t>(u)]);
    out += "\n};\n";
  }
  release(g.translations);

  // 7-9: rule data.
  writeRuleData(run, nstates, out);
  release(g.rline);
  release(g.tags);
  release(run.lookaheads.accessingSymbol);

  // 10-11: default actions and default gotos.
  writeIntArray(out, "\nstatic const short yydefact[] = {", tables.defaultActions, 0, tables.defaultActions.size());
  out += "\n};\n";
  release(tables.defaultActions);
  if (!tables.defaultGotos.empty()) {
    writeIntArray(out, "\nstatic const short yydefgoto[] = {", tables.defaultGotos, 0, tables.defaultGotos.size());
    out += "\n};\n";
  }
  release(tables.defaultGotos);

  // 12: bases.
  // Past 32767 table entries a base may need an int.
  const std::size_t rows = static_cast<std::size_t>(nstates);
  writeIntArray(out, std::string("\nstatic const ") + elementType(tables.bases, 0, rows) + " yypact[] = {",
                tables.bases, 0, rows);
  if (tables.bases.size() > rows) {
    writeIntArray(out,
                  std::string("\n};\n\nstatic const ") + elementType(tables.bases, rows, tables.bases.size()) +
                      " yypgoto[] = {",
                  tables.bases, rows, tables.bases.size());
  }
  out += "\n};\n";
  release(tables.bases);

  // 13: the packed table and its check.
  out += "\n\n#define\tYYLAST\t\t";
  out.number(tables.high, 0);
  out += "\n\n";
  const std::size_t used = static_cast<std::size_t>(tables.high) + 1;
  writeIntArray(out, "\nstatic const short yytable[] = {", tables.table, 0, used);
  out += "\n};\n";
  writeIntArray(out, "\nstatic const short yycheck[] = {", tables.check, 0, used);
  out += "\n};\n";
  release(tables.table);
  release(tables.check);

  // 14: the skeleton. The parser is pure exactly when the grammar asked for it.
  out += g.pureParser ? "#define YYPURE 1\n\n" : "#define YYIMPURE 1\n\n";
  out += own_routine_declarations(run);
  copySkeleton(run, out);

  // 15: the rest of the grammar file.
  if (!run.options.noLines) {
    out += "#line ";
    out.number(run.lineno, 0);
    out += " \"" + run.lineDirectiveName + "\"\n";
  }
  for (int ch = gf_getc(run.grammarFile); ch != -1; ch = gf_getc(run.grammarFile)) out += static_cast<char>(ch);
}

}  // namespace VerezAdavo
