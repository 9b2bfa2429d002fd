// Parser tables and parser file.
//
// Takes the grammar tables, the LALR(1) automaton with its lookahead sets and
// the edits of conflict resolution, and appends to the table text everything
// after the token definitions: the declarations, the rule data, the parse
// tables (default actions, default gotos, and the action rows and goto columns
// packed into one table with a check table), the skeleton with the grammar's
// action text at each '$', and the rest of the grammar file. Each structure of
// the earlier phases is released once the last section that needs it is out.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "phases.h"

namespace VerezAdavo {

namespace {

constexpr int kFlag = -32768;                 // YYFLAG: no row, or an explicit error
constexpr int kTableSize = kMaxTableSize;      // indices 0 .. 32766

template <typename T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// ---------------------------------------------------------------------------
// Text of the parser file

void appendNumber(std::string& out, int value, int width) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const int length = static_cast<int>(result.ptr - digits);
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(digits, result.ptr);
}

// Writes the elements of a C array ten to a line: the header carries the first
// element, each further one starts with a comma and every tenth with a line end.
class ArrayWriter {
 public:
  explicit ArrayWriter(std::string& out) : out_(out) {}

  // A header whose first element is part of its text.
  void begin(const char* header) {
    out_ += header;
    count_ = 10;
  }
  // A header followed by its first element in six columns.
  void begin(const char* header, int first) {
    out_ += header;
    appendNumber(out_, first, 6);
    count_ = 10;
  }
  void element(int value) {
    separate();
    appendNumber(out_, value, 6);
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

  std::string& out_;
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
// The tables

// One vector: an action row (entries for tokens) or a goto column (entries for
// states), as ascending from-values with their actions or targets.
struct Vector {
  std::vector<std::int16_t> froms;
  std::vector<std::int16_t> tos;

  int tally() const { return static_cast<int>(froms.size()); }
  int width() const { return froms.empty() ? 0 : froms.back() - froms.front() + 1; }
};

class TableMaker {
 public:
  explicit TableMaker(Run& run)
      : run_(run),
        g_(run.grammar),
        nstates_(run.automaton.nstates()),
        nvectors_(nstates_ + run.grammar.nvars),
        vectors_(static_cast<std::size_t>(nvectors_)) {}

  int nstates() const { return nstates_; }

  void makeActionRows();
  void makeDefaultGotos();
  void packVectors();

  std::vector<int> defaultActions;  // by state: a rule, or 0 for an error
  std::vector<int> defaultGotos;    // by nonterminal index: a state, or -1
  std::vector<int> bases;           // by vector: the base, or kFlag
  std::vector<int> table, check;
  int high = 0;

  void releaseVectors() {
    release(vectors_);
    release(order_);
    release(usedBase_);
    release(nextFree_);
    runBases_.clear();
  }

 private:
  void makeActionRow(int state, std::vector<int>& row, std::vector<int>& touched);
  void sortVectors();
  int matchingBase(std::size_t position);
  static std::string contentKey(const Vector& vector);
  int nextFree(int slot);
  int placeVector(int v);

  Run& run_;
  const Grammar& g_;
  int nstates_;
  int nvectors_;
  std::vector<Vector> vectors_;
  std::vector<int> order_;
  std::vector<char> usedBase_;  // by base + kTableSize
  std::vector<int> nextFree_;   // by slot: itself when free, else a later slot
  std::unordered_map<std::string, int> runBases_;  // content -> latest base in the run
  int lowZero_ = 0;
};

// The action row of one state: reductions by lookahead, shifts, explicit
// errors, then the most frequent reduction made the default.
void TableMaker::makeActionRow(int state, std::vector<int>& row, std::vector<int>& touched) {
  const Automaton& a = run_.automaton;
  const Lookaheads& la = run_.lookaheads;
  const Conflicts& c = run_.conflicts;
  const int ntokens = g_.ntokens;
  touched.clear();
  auto set = [&](int token, int action) {
    if (row[static_cast<std::size_t>(token)] == 0) touched.push_back(token);
    row[static_cast<std::size_t>(token)] = action;
  };

  const std::vector<std::int16_t>& reductions = a.reductions[static_cast<std::size_t>(state)];
  const int firstEntry = la.laIndex[static_cast<std::size_t>(state)];
  const int endEntry = la.laIndex[static_cast<std::size_t>(state) + 1];
  if (!reductions.empty()) {
    // Later entries first, so that on a token in several sets the lowest rule wins.
    for (int entry = endEntry - 1; entry >= firstEntry; --entry) {
      const BitWord* lookaheads = la.laSet(entry);
      const int rule = la.laRule[static_cast<std::size_t>(entry)];
      for (int w = 0; w < la.tokenSetSize; ++w) {
        for (BitWord bits = lookaheads[w]; bits != 0; bits &= bits - 1) {
          const int token = w * 32 + std::countr_zero(bits);
          if (token < ntokens) set(token, -rule);
        }
      }
    }
  }

  bool noDefault = false;
  for (std::int16_t target : a.shifts[static_cast<std::size_t>(state)]) {
    if (target == 0) continue;
    const int symbol = la.accessingSymbol[static_cast<std::size_t>(target)];
    if (symbol >= ntokens) break;
    set(symbol, target);
    if (symbol == g_.errorToken) noDefault = true;
  }

  if (static_cast<std::size_t>(state) < c.errs.size())
    for (std::int16_t token : c.errs[static_cast<std::size_t>(state)]) set(token, kFlag);

  int defaultRule = 0;
  if (!reductions.empty() && !noDefault) {
    if (la.consistent[static_cast<std::size_t>(state)]) {
      defaultRule = reductions.front();
    } else {
      int best = 0;
      for (int entry = firstEntry; entry < endEntry; ++entry) {
        const int rule = la.laRule[static_cast<std::size_t>(entry)];
        int count = 0;
        for (int token : touched)
          if (row[static_cast<std::size_t>(token)] == -rule) ++count;
        if (count > best) {
          best = count;
          defaultRule = rule;
        }
      }
      if (best > 0) {
        for (int token : touched)
          if (row[static_cast<std::size_t>(token)] == -defaultRule) row[static_cast<std::size_t>(token)] = 0;
      }
    }
  }
  if (defaultRule == 0) {
    // Without a default an explicit error is the same as no entry.
    for (int token : touched)
      if (row[static_cast<std::size_t>(token)] == kFlag) row[static_cast<std::size_t>(token)] = 0;
  }
  defaultActions[static_cast<std::size_t>(state)] = defaultRule;

  std::sort(touched.begin(), touched.end());
  Vector& vector = vectors_[static_cast<std::size_t>(state)];
  for (int token : touched) {
    const int action = row[static_cast<std::size_t>(token)];
    if (action != 0) {
      vector.froms.push_back(static_cast<std::int16_t>(token));
      vector.tos.push_back(static_cast<std::int16_t>(action));
    }
    row[static_cast<std::size_t>(token)] = 0;
  }
}

void TableMaker::makeActionRows() {
  defaultActions.assign(static_cast<std::size_t>(nstates_), 0);
  std::vector<int> row(static_cast<std::size_t>(g_.ntokens), 0);
  std::vector<int> touched;
  for (int state = 0; state < nstates_; ++state) makeActionRow(state, row, touched);
}

// The most frequent target of each nonterminal becomes its default; the other
// gotos form its column.
void TableMaker::makeDefaultGotos() {
  const Lookaheads& la = run_.lookaheads;
  defaultGotos.assign(static_cast<std::size_t>(g_.nvars), -1);
  std::vector<int> count(static_cast<std::size_t>(nstates_), 0);
  for (int symbol = g_.ntokens; symbol < g_.nsyms; ++symbol) {
    const int first = la.gotoMap[static_cast<std::size_t>(symbol)];
    const int end = la.gotoMap[static_cast<std::size_t>(symbol) + 1];
    int best = -1;
    int bestCount = 0;
    for (int i = first; i < end; ++i) ++count[static_cast<std::size_t>(la.toState[static_cast<std::size_t>(i)])];
    for (int i = first; i < end; ++i) {
      const int target = la.toState[static_cast<std::size_t>(i)];
      const int n = count[static_cast<std::size_t>(target)];
      if (n > bestCount || (n == bestCount && target < best)) {
        best = target;
        bestCount = n;
      }
    }
    for (int i = first; i < end; ++i) count[static_cast<std::size_t>(la.toState[static_cast<std::size_t>(i)])] = 0;

    const int index = symbol - g_.ntokens;
    defaultGotos[static_cast<std::size_t>(index)] = best;
    Vector& vector = vectors_[static_cast<std::size_t>(nstates_ + index)];
    for (int i = first; i < end; ++i) {
      if (la.toState[static_cast<std::size_t>(i)] == best) continue;
      vector.froms.push_back(la.fromState[static_cast<std::size_t>(i)]);
      vector.tos.push_back(la.toState[static_cast<std::size_t>(i)]);
    }
  }
}

// Widest vectors first, then those with most entries; equal ones keep their
// order, which puts identical neighbouring rows side by side.
void TableMaker::sortVectors() {
  order_.clear();
  for (int v = 0; v < nvectors_; ++v)
    if (vectors_[static_cast<std::size_t>(v)].tally() > 0) order_.push_back(v);
  std::stable_sort(order_.begin(), order_.end(), [&](int x, int y) {
    const Vector& a = vectors_[static_cast<std::size_t>(x)];
    const Vector& b = vectors_[static_cast<std::size_t>(y)];
    if (a.width() != b.width()) return a.width() > b.width();
    return a.tally() > b.tally();
  });
}

// Vectors of one width and tally stand together in the order. A row takes the
// base of the nearest vector before it in that run with the same entries;
// remembering the latest base of each content gives that base without
// comparing the row with every vector of the run.
int TableMaker::matchingBase(std::size_t position) {
  const int v = order_[position];
  const Vector& vector = vectors_[static_cast<std::size_t>(v)];
  if (position == 0 || vectors_[static_cast<std::size_t>(order_[position - 1])].width() != vector.width() ||
      vectors_[static_cast<std::size_t>(order_[position - 1])].tally() != vector.tally())
    runBases_.clear();
  if (v >= nstates_) return kFlag;
  const auto found = runBases_.find(contentKey(vector));
  return found == runBases_.end() ? kFlag : found->second;
}

std::string TableMaker::contentKey(const Vector& vector) {
  std::string key;
  key.reserve(vector.froms.size() * 4);
  for (std::size_t k = 0; k < vector.froms.size(); ++k) {
    for (std::int16_t value : {vector.froms[k], vector.tos[k]}) {
      key += static_cast<char>(value & 0xff);
      key += static_cast<char>((value >> 8) & 0xff);
    }
  }
  return key;
}

// The first free slot at or after `slot` (kTableSize when none): slots only
// ever fill, so each one links to the next once taken.
int TableMaker::nextFree(int slot) {
  int root = slot;
  while (root < kTableSize && nextFree_[static_cast<std::size_t>(root)] != root)
    root = nextFree_[static_cast<std::size_t>(root)];
  while (slot < root) {
    const int next = nextFree_[static_cast<std::size_t>(slot)];
    nextFree_[static_cast<std::size_t>(slot)] = root;
    slot = next;
  }
  return root;
}

// First fit from the lowest free position: a base where every entry lands on a
// free slot and that no other vector uses, so that a lookup can never take
// another vector's entry for its own. Bases whose first entry would land on a
// taken slot cannot fit and are skipped in one step.
int TableMaker::placeVector(int v) {
  const Vector& vector = vectors_[static_cast<std::size_t>(v)];
  if (vector.tally() == 0) run_.internal_error("pack_vector");
  const int first = vector.froms.front();
  for (int j = lowZero_ - first; j < kTableSize; ++j) {
    if (j + first < kTableSize) j = nextFree(j + first) - first;
    if (j >= kTableSize) break;
    bool fits = true;
    for (std::int16_t from : vector.froms) {
      const int loc = j + from;
      if (loc > kTableSize - 1) run_.fatal_errorf("maximum table size (%d) exceeded", kTableSize);
      if (table[static_cast<std::size_t>(loc)] != 0) {
        fits = false;
        break;
      }
    }
    if (!fits || usedBase_[static_cast<std::size_t>(j + kTableSize)]) continue;

    for (int k = 0; k < vector.tally(); ++k) {
      const int loc = j + vector.froms[static_cast<std::size_t>(k)];
      table[static_cast<std::size_t>(loc)] = vector.tos[static_cast<std::size_t>(k)];
      check[static_cast<std::size_t>(loc)] = vector.froms[static_cast<std::size_t>(k)];
      nextFree_[static_cast<std::size_t>(loc)] = loc + 1;
      high = std::max(high, loc);
    }
    lowZero_ = nextFree(lowZero_);
    return j;
  }
  run_.internal_error("pack_vector");
}

void TableMaker::packVectors() {
  sortVectors();
  bases.assign(static_cast<std::size_t>(nvectors_), kFlag);
  table.assign(static_cast<std::size_t>(kTableSize), 0);
  check.assign(static_cast<std::size_t>(kTableSize), -1);
  usedBase_.assign(static_cast<std::size_t>(2 * kTableSize), 0);
  nextFree_.resize(static_cast<std::size_t>(kTableSize));
  for (int slot = 0; slot < kTableSize; ++slot) nextFree_[static_cast<std::size_t>(slot)] = slot;
  runBases_.clear();
  lowZero_ = 0;
  high = 0;
  for (std::size_t position = 0; position < order_.size(); ++position) {
    const int v = order_[position];
    int base = matchingBase(position);
    if (base == kFlag) base = placeVector(v);
    bases[static_cast<std::size_t>(v)] = base;
    usedBase_[static_cast<std::size_t>(base + kTableSize)] = 1;
    runBases_[contentKey(vectors_[static_cast<std::size_t>(v)])] = base;
  }
}

// ---------------------------------------------------------------------------
// Sections of the parser file

void writeRuleData(Run& run, int nstates, std::string& out) {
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

  array.begin("\n#if YYDEBUG != 0\nstatic const short yyrline[] = { 0");
  for (int r = 1; r <= g.nrules; ++r) array.element(g.rline[static_cast<std::size_t>(r)]);
  array.begin("\n};\n\nstatic const char * const yytname[] = {     0");
  for (int s = 1; s <= g.ntokens; ++s) array.raw(quotedName(g.tags[static_cast<std::size_t>(s)]));
  array.begin("\n};\n#endif\n\nstatic const short yyr1[] = {     0");
  for (int r = 1; r <= g.nrules; ++r) array.element(g.rlhs[static_cast<std::size_t>(r)]);
  array.begin("\n};\n\nstatic const short yyr2[] = {     0");
  for (int r = 1; r <= g.nrules; ++r) {
    const int first = g.rrhs[static_cast<std::size_t>(r)];
    const int next = r < g.nrules ? g.rrhs[static_cast<std::size_t>(r) + 1] : g.nitems;
    array.element(next - first - 1);
  }
  out += "\n};\n";
}

void writeIntArray(std::string& out, const char* header, const std::vector<int>& values, std::size_t first,
                   std::size_t end) {
  ArrayWriter array(out);
  array.begin(header, values[first]);
  for (std::size_t i = first + 1; i < end; ++i) array.element(values[i]);
}

// The skeleton, line by line: with -l a line that starts with "#line" is left
// empty; every '$' of a written line becomes the whole action text.
void copySkeleton(Run& run, std::string& out) {
  static constexpr char kLine[] = "#line";
  const std::string& actions = run.actionText->contents();
  GenFile* skeleton = run.skeleton;
  int c = gf_getc(skeleton);
  while (c != -1) {
    // At the start of a line.
    if (run.options.noLines) {
      int matched = 0;
      while (matched < 5 && c == kLine[matched]) {
        ++matched;
        c = gf_getc(skeleton);
      }
      if (matched == 5) {
        while (c != -1 && c != '\n') c = gf_getc(skeleton);
        if (c == '\n') {
          out += '\n';
          c = gf_getc(skeleton);
        }
        continue;
      }
      out.append(kLine, static_cast<std::size_t>(matched));
    }
    while (c != -1 && c != '\n') {
      if (c == '$')
        out += actions;
      else
        out += static_cast<char>(c);
      c = gf_getc(skeleton);
    }
    if (c == '\n') {
      out += '\n';
      c = gf_getc(skeleton);
    }
  }
}

}  // namespace

void write_parser_text(Run& run) {
  Grammar& g = run.grammar;
  Automaton& a = run.automaton;
  Lookaheads& la = run.lookaheads;
  Conflicts& c = run.conflicts;
  std::string out;
  auto flush = [&] {
    run.tableText->write(out);
    out.clear();
  };

  // 1-4: declarations, trace switch, declarations header, standard includes.
  if (!g.semanticParser) out += run.declText->contents();
  if (run.options.debug) out += "#ifndef YYDEBUG\n#define YYDEBUG 1\n#endif\n\n";
  if (g.semanticParser) out += "#include \"" + run.declHeaderInclude + "\"\n";
  out += "#include <stdio.h>\n\n";
  out += "#ifndef __STDC__\n#define const\n#endif\n\n";
  TableMaker tables(run);
  const int nstates = tables.nstates();
  for (State& state : a.states) release(state.kernel);
  release(a.states);

  // 5-6: definitions and token translation.
  out += "\n\n#define\tYYFINAL\t\t";
  appendNumber(out, a.finalState, 0);
  out += "\n#define\tYYFLAG\t\t";
  appendNumber(out, kFlag, 0);
  out += "\n#define\tYYNTBASE\t";
  appendNumber(out, g.ntokens, 0);
  out += "\n\n#define YYTRANSLATE(x) ((unsigned)(x) <= ";
  appendNumber(out, g.maxUserToken, 0);
  out += " ? yytranslate[x] : ";
  appendNumber(out, g.nsyms, 0);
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
  flush();
  release(g.rline);
  release(g.tags);

  // 10: default actions, after which the automaton's records are done with.
  tables.makeActionRows();
  {
    std::vector<int>& defact = tables.defaultActions;
    writeIntArray(out, "\nstatic const short yydefact[] = {", defact, 0, defact.size());
    out += "\n};\n";
  }
  release(a.shifts);
  release(a.reductions);
  release(la.laIndex);
  release(la.laRule);
  release(la.laSets);
  release(la.consistent);
  release(c.errs);
  release(c.conflicted);

  // 11: default gotos.
  tables.makeDefaultGotos();
  if (!tables.defaultGotos.empty()) {
    writeIntArray(out, "\nstatic const short yydefgoto[] = {", tables.defaultGotos, 0, tables.defaultGotos.size());
    out += "\n};\n";
  }
  release(la.gotoMap);
  release(la.fromState);
  release(la.toState);
  release(la.accessingSymbol);

  // 12: bases.
  tables.packVectors();
  tables.releaseVectors();
  writeIntArray(out, "\nstatic const short yypact[] = {", tables.bases, 0, static_cast<std::size_t>(nstates));
  if (tables.bases.size() > static_cast<std::size_t>(nstates)) {
    writeIntArray(out, "\n};\n\nstatic const short yypgoto[] = {", tables.bases, static_cast<std::size_t>(nstates),
                  tables.bases.size());
  }
  out += "\n};\n";
  release(tables.bases);

  // 13: the packed table and its check.
  out += "\n\n#define\tYYLAST\t\t";
  appendNumber(out, tables.high, 0);
  out += "\n\n";
  const std::size_t used = static_cast<std::size_t>(tables.high) + 1;
  writeIntArray(out, "\nstatic const short yytable[] = {", tables.table, 0, used);
  out += "\n};\n";
  writeIntArray(out, "\nstatic const short yycheck[] = {", tables.check, 0, used);
  out += "\n};\n";
  release(tables.table);
  release(tables.check);
  flush();

  // 14: the skeleton. The parser is pure exactly when the grammar asked for it.
  out += g.pureParser ? "#define YYPURE 1\n\n" : "#define YYIMPURE 1\n\n";
  copySkeleton(run, out);
  flush();

  // 15: the rest of the grammar file.
  if (!run.options.noLines) {
    out += "#line ";
    appendNumber(out, run.lineno, 0);
    out += " \"" + run.lineDirectiveName + "\"\n";
  }
  for (int ch = gf_getc(run.grammarFile); ch != -1; ch = gf_getc(run.grammarFile)) out += static_cast<char>(ch);
  flush();
}

}  // namespace VerezAdavo
