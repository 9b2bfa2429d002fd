// The whole state of one parser generator run.
//
// RunParserGenerator creates one Run, passes it through the phases in order and
// destroys it when the run ends, so no value survives from one run to the next.
// The frame (frame.cpp) owns the options, the names and the files of the run and
// offers the reporting and exit services; each phase then fills the part of the
// run that later phases read:
//
//   reader       grammar text          -> Grammar (tables, names, token numbers)
//   reduce       Grammar               -> Grammar reduced in place, Reduction
//   automaton    Grammar               -> Automaton (derivations, nullable, LR(0))
//   lookaheads   Grammar, Automaton    -> Lookaheads (LALR(1) sets, gotos)
//   counterexamples (with -x) the above, before resolution -> Explanations
//   conflicts    all of the above      -> Conflicts (edits shifts and lookaheads)
//   report       all of the above      -> the .out file (with -v)
//   tables       Automaton, Lookaheads -> Tables: defaults, action rows, goto columns
//   packing      Tables                -> Tables: rows and columns in one table
//   output       all of the above      -> the parser text
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bitset.h"
#include "format.h"
#include "genfile.h"

#include "message_list.h"


namespace VerezAdavo {

// Thrown by end_run; carries the exit code (0 success, 1 error, 2 open failure).
struct ExitEnd {
  int code;
};
// Thrown by internal_error.
struct AbortEnd {};

constexpr int kMaxTableSize = 32767;  // every 16-bit count and table of the run
// The packed table and its check may grow past 32767 entries: their indices are
// ints in the parser (the bases go out as ints when one needs it).
constexpr int kMaxPackedTableSize = (1 << 24) - 1;
constexpr int kFlag = -32768;         // YYFLAG: a vector without entries, or an explicit error
constexpr const char* kProgramName = "VavOdido";
constexpr const char* kVersion = "1.11";

// The default budgets of the conflict explanations, in units of work (see
// counterexamples.cpp): about a fifth of a second and five seconds on a
// typical machine.
constexpr long long kExplainConflictUnits = 200 * 1000LL;
constexpr long long kExplainRunUnits = 5000 * 1000LL;

struct Options {
  bool fixedNames = false;  // -y
  bool verbose = false;     // -v
  bool defines = false;     // -d
  std::string definesFile;  // --defines=file: the header's name
  bool noLines = false;     // -l
  bool debug = false;       // -t
  bool hasOutput = false;   // -o
  std::string output;
  bool hasB = false;  // -b
  std::string bText;  // without -a: the prefix of the output names (--file-prefix)
  bool hasA = false;  // -a
  std::string aText;
  bool hasHairy = false;  // -h
  std::string hairy;
  bool hasSimple = false;  // -s
  std::string simple;
  // -x: explain every conflict with example inputs; -xx also the conflicts that
  // precedence settles (one -x gives those a line of the report). -X sets the
  // budgets of the explanations in units of work (and turns them on too); a
  // count of units, not a time, so that every run explains a grammar alike.
  bool explain = false;
  bool explainSettled = false;
  long long explainConflictUnits = kExplainConflictUnits;
  long long explainRunUnits = kExplainRunUnits;
  // -I: folders where the files the grammar's code includes with #include "..."
  // are looked for after the including file's own folder.
  std::vector<std::string> includeDirs;
};

// A value the grammar gave to a %define name or to a directive, as written:
// bare (`full`), quoted (`"x.h"`) or braced (`{int}`), or no value at all.
struct DirectiveValue {
  enum class Form : std::uint8_t { kAbsent, kBare, kQuoted, kBraced };
  Form form = Form::kAbsent;
  std::string text;  // without its quotes or braces
  int line = 0;      // where the grammar gave it
};

// What the grammar's present-day declarations ask for. The reader fills it;
// later phases read it. A classic grammar leaves every field as it stands here,
// and so its output is what it always was.
struct GrammarSettings {
  // Every %define the grammar gave, by name (the last one of a name counts).
  std::map<std::string, DirectiveValue, std::less<>> defines;

  // The value given to `name`, or null when the grammar did not define it.
  const DirectiveValue* define(std::string_view name) const {
    const auto found = defines.find(name);
    return found == defines.end() ? nullptr : &found->second;
  }
  // The text given to `name`, or `otherwise` when it was not defined.
  std::string_view defineText(std::string_view name, std::string_view otherwise = {}) const {
    const DirectiveValue* value = define(name);
    return value ? std::string_view(value->text) : otherwise;
  }

  std::string namePrefix;     // %name-prefix, api.prefix, -p: replaces "yy" in the public names
  bool prefixTypes = false;   // api.prefix: YYSTYPE and YYLTYPE take the prefix too
  bool tokenTable = false;    // %token-table, -k
  std::string requiredVersion;  // %require, accepted whatever it says
  int expectedReduceReduce = -1;  // %expect-rr; -1 when not given
  // Code the grammar placed with %code: its text and the line it starts on.
  struct Code {
    std::string text;
    int line = 0;
  };
  std::vector<Code> codeTop;       // %code top: the very top of the parser file
  std::vector<Code> codeProvides;  // %code provides: after the declarations, also in the header
  std::vector<Code> code;          // %code: in the parser file after what the header holds
  // %initial-action: code run once before the parser reads its first token.
  std::string initialAction;
  int initialActionLine = 0;
};

// Associativity values of symbols and rules.
// kPrecedenceOnly (%precedence) ranks a token without saying how it groups
// with itself: a conflict between equals stays a conflict.
enum Assoc : std::int16_t { kNoAssoc = 0, kRightAssoc = 1, kLeftAssoc = 2, kNonAssoc = 3, kPrecedenceOnly = 4 };

// The grammar tables: written by the reader, reduced in place by the reduction.
// Symbols 0 .. ntokens-1 are tokens (0 = end of input "$", 1 = "error",
// 2 = "$illegal."), ntokens .. nsyms-1 nonterminals. Rules are numbered from 1.
struct Grammar {
  int ntokens = 0;
  int nvars = 0;
  int nsyms = 0;
  int nrules = 0;
  int nitems = 0;
  int startSymbol = 0;
  int errorToken = 0;
  int maxUserToken = 0;
  int expectedConflicts = 0;
  bool semanticParser = false;
  bool pureParser = false;
  bool locationsUsed = false;  // an action or guard used '@'
  bool unionSeen = false;

  // Right-hand sides of rules 1, 2, ... end to end, each followed by -rule; then 0.
  std::vector<std::int16_t> ritem;
  // Indexed by rule number 1 .. nrules (entry 0 unused).
  std::vector<std::int16_t> rlhs;      // left-hand side; -1 for a useless rule
  std::vector<std::int16_t> rrhs;      // index in ritem of the first right-hand-side item
  std::vector<std::int16_t> rprec;     // precedence level, 0 for none
  std::vector<std::int16_t> rassoc;    // Assoc
  std::vector<std::int16_t> rprecsym;  // %prec symbol, 0 for none
  std::vector<int> rline;              // line of each rule in the grammar file
  // Indexed by symbol number.
  std::vector<std::string> tags;       // names; nsyms + 1 entries, tags[0] = "$"
  std::vector<std::int16_t> sprec;
  std::vector<std::int16_t> sassoc;
  // Line of the %left, %right or %nonassoc that gave the symbol its precedence;
  // 0 (or no entry) when unknown.
  std::vector<int> sprecLine;
  // User token number -> symbol number, 0 .. maxUserToken; 2 for unused numbers.
  std::vector<std::int16_t> translations;
};

// What a present-day grammar asks of the runtime of its parser: parameters of
// yyparse, yylex and yyerror, locations, destructors and printers, verbose
// syntax error messages. A grammar that asks for none of it (presentDay stays
// false) gets the parser it always got, byte for byte; otherwise the skeleton's
// present-day lines are written, filled in from here.
struct Runtime {
  bool presentDay = false;
  // A declaration of a parameter as written, and the name it declares.
  struct Param {
    std::string declaration;
    std::string name;
  };
  std::vector<Param> parseParams;  // yyparse's, handed on to yyerror
  std::vector<Param> lexParams;    // handed to yylex
  // yyerror gets the location (with locations, in a pure parser) also when no
  // parse parameter is declared: `%define api.pure full`.
  bool pureFull = false;
  bool locations = false;     // %locations or @$ (or, in a present-day grammar, @N)
  std::string locationType;   // api.location.type; empty: the default struct
  bool verboseErrors = false;  // parse.error verbose or detailed, %error-verbose, YYERROR_VERBOSE
  // The code of %destructor and %printer for one symbol, translated for its
  // value type; each becomes a case of a switch on the symbol number.
  struct SymbolCode {
    int symbol = 0;  // follows the renumbering of the reduction; -1 when removed
    std::string code;  // in braces
    int line = 0;      // where the code stands in the grammar
    std::string name;  // of the symbol
  };
  std::vector<SymbolCode> destructors;
  std::vector<SymbolCode> printers;
};

// What the reduction leaves for the later phases and the report.
struct Reduction {
  int uselessNonterminals = 0;
  int uselessRules = 0;
  BitSet precedenceOnlyTokens;  // by symbol number
};

// Many short lists of 16-bit values, numbered from 0, all in one block. A large
// grammar has tens of thousands of states with a few kernel items, shifts and
// reductions each, and as many table vectors with a few entries: one block
// instead of a vector per list spares the allocations and keeps the lists close
// together. Lists are added in number order; the few that change length
// afterwards are written anew at the end of the block.
class ShortLists {
 public:
  using List = std::span<std::int16_t>;
  using ConstList = std::span<const std::int16_t>;

  std::size_t size() const { return extents_.size(); }
  List operator[](std::size_t s) { return {values_.data() + extents_[s].start, extents_[s].length}; }
  ConstList operator[](std::size_t s) const { return {values_.data() + extents_[s].start, extents_[s].length}; }

  // Adds the next list.
  void push_back(ConstList list) {
    extents_.push_back({});
    replace(extents_.size() - 1, list);
  }
  // Gives list s new values, which may be a part of any list here.
  void replace(std::size_t s, ConstList list) {
    const bool inside = !list.empty() && std::less_equal<>()(values_.data(), list.data()) &&
                        std::less<>()(list.data(), values_.data() + values_.size());
    const std::size_t start = values_.size();
    if (inside) {
      const std::size_t from = static_cast<std::size_t>(list.data() - values_.data());
      values_.resize(start + list.size());
      std::copy_n(values_.data() + from, list.size(), values_.data() + start);
    } else {
      values_.insert(values_.end(), list.begin(), list.end());
    }
    extents_[s] = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(list.size())};
  }
  void clear() {
    extents_.clear();
    values_.clear();
  }
  // Gives the storage back.
  void release() { *this = ShortLists(); }

  // The same lists under the same numbers, wherever they lie in the blocks.
  friend bool operator==(const ShortLists& a, const ShortLists& b) {
    if (a.extents_.size() != b.extents_.size()) return false;
    for (std::size_t s = 0; s < a.extents_.size(); ++s)
      if (!std::ranges::equal(a[s], b[s])) return false;
    return true;
  }

 private:
  struct Extent {
    std::uint32_t start = 0;  // where the list begins in values_
    std::uint32_t length = 0;
  };
  std::vector<std::int16_t> values_;
  std::vector<Extent> extents_;  // by list number
};

struct State {
  std::int16_t accessingSymbol = 0;
};

// The LR(0) automaton and the derived relations it is built from.
struct Automaton {
  // Rules of each nonterminal, ascending, each list ended by -1, in one block;
  // derivesStart[A - ntokens] is where A's list begins.
  std::vector<std::int16_t> derives;
  std::vector<int> derivesStart;
  std::vector<std::uint8_t> nullable;  // by nonterminal index
  std::vector<State> states;           // by state number
  // Per state: the kernel items, ascending; empty for state 0 and the states of
  // the augmentation.
  ShortLists kernels;
  // Per state: target states ordered by accessing symbol (tokens first), 0 for a
  // shift removed by conflict resolution; empty when the state has no shift record.
  // In state 0 alone, the shift to a next-to-final state that the augmentation
  // added may stand after a higher nonterminal.
  ShortLists shifts;
  // Per state: reducible rules, ascending; empty when the state has no reductions.
  ShortLists reductions;
  int finalState = 0;  // the termination state, written as YYFINAL

  int nstates() const { return static_cast<int>(states.size()); }
};

// LALR(1) lookaheads and the goto entries.
struct Lookaheads {
  int tokenSetSize = 0;  // words per token set
  int maxRhs = 0;
  std::vector<std::int16_t> accessingSymbol;  // by state
  std::vector<std::uint8_t> consistent;       // by state
  // laIndex[s] .. laIndex[s+1]-1 are the lookahead entries of state s.
  std::vector<int> laIndex;
  std::vector<std::int16_t> laRule;  // per entry
  std::vector<BitWord> laSets;       // per entry, tokenSetSize words each
  // gotoMap[A] .. gotoMap[A+1]-1 are the goto entries of nonterminal A (indexed by
  // symbol number; gotoMap[nsyms] is the number of goto entries).
  std::vector<int> gotoMap;
  std::vector<std::int16_t> fromState;  // per goto entry
  std::vector<std::int16_t> toState;    // per goto entry

  BitWord* laSet(int entry) { return laSets.data() + static_cast<std::size_t>(entry) * tokenSetSize; }
  const BitWord* laSet(int entry) const {
    return laSets.data() + static_cast<std::size_t>(entry) * tokenSetSize;
  }
};

struct Conflicts {
  std::vector<std::uint8_t> conflicted;  // by state: unresolved conflicts remain
  bool any = false;
  // By state: tokens made errors by %nonassoc, ascending; empty when none.
  std::vector<std::vector<std::int16_t>> errs;
  std::vector<BitWord> shiftSet;      // working token sets shared with the report
  std::vector<BitWord> lookaheadSet;
  int srTotal = 0;
  int rrTotal = 0;
};

// One example of a conflict: its text with the conflict point marked, and its
// derivation, bracketed.
struct ConflictExample {
  int choice = 0;  // kShiftChoice for the shift (or accepting), else the rule reduced
  std::string text;
  std::string derivation;
};
constexpr int kShiftChoice = -1;

// One conflict (a state and a token on which a shift and a reduction, or two
// reductions, are possible before precedence is applied), with the examples
// that show it. Filled before resolution; the resolution is read afterwards.
struct ConflictExplanation {
  int state = 0;
  int token = 0;
  std::vector<std::int16_t> shiftItems;  // items with the token after the dot
  // The shift is the one on the end of input after the start symbol: the
  // parser would accept.
  bool accept = false;
  std::vector<std::int16_t> rules;  // rules reducible on the token, ascending
  // Precedence decides it whole; without -xx it is not searched, only named.
  bool settled = false;
  std::string path;  // symbols from the start, marker, token
  bool unifying = false;
  std::string form;  // with unifying: the sentential form with two derivations
  // With unifying: the two choices that derive `form`, with their derivations.
  // Otherwise one example for each choice: the shift (when there is one), then
  // each reduction in rule order.
  std::vector<ConflictExample> examples;
  int shiftRule = 0;        // the rule of the shift item shown
  bool ownPrefix = false;   // no two choices share one input to the conflict
  std::string why;          // with !unifying: why no unifying example came out
  long long work = 0;       // units of work spent on it (rounded up)
};

struct Explanations {
  std::vector<ConflictExplanation> conflicts;  // by state, then token
  long long work = 0;                          // units of work spent in all
};

// One vector of the parse tables: the action row of a state (entries for
// tokens) or the goto column of a nonterminal (entries for states), as
// ascending from-values with their actions or target states.
struct TableVector {
  ShortLists::ConstList froms;
  ShortLists::ConstList tos;

  int tally() const { return static_cast<int>(froms.size()); }
  int width() const { return froms.empty() ? 0 : froms.back() - froms.front() + 1; }
};

// The vectors of the parse tables by number, the action rows of the states
// first, then the goto columns of the nonterminals; their entries lie in two
// blocks.
class TableVectors {
 public:
  std::size_t size() const { return froms_.size(); }
  TableVector operator[](std::size_t v) const { return {froms_[v], tos_[v]}; }
  // Adds the next vector; its entries may be those of a vector here.
  void push_back(const TableVector& vector) {
    froms_.push_back(vector.froms);
    tos_.push_back(vector.tos);
  }
  void clear() {
    froms_.clear();
    tos_.clear();
  }
  // Gives the storage back.
  void release() {
    froms_.release();
    tos_.release();
  }

 private:
  ShortLists froms_;
  ShortLists tos_;
};

// The parse tables. Vector v is the row of state v for v < nstates, else the
// column of nonterminal ntokens + v - nstates.
struct Tables {
  int nstates = 0;
  std::vector<int> defaultActions;  // by state: a rule, or 0 for an error
  std::vector<int> defaultGotos;    // by nonterminal index: a state, or -1
  TableVectors vectors;  // emptied once packed
  // Filled by the packing: the base of each vector (kFlag when it has no
  // entries), and the packed table with its check up to the highest used index.
  std::vector<int> bases;
  std::vector<int> table, check;
  int high = 0;
};

class Run {
 public:
  Run(yarel::MessageList& messages, std::string_view unitSourceName);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // ---- Reporting and exit services (never return where marked). ----
  void message_printf(const char* format, ...) YAREL_PRINTF(2, 3);
  void message_vprintf(const char* format, std::va_list args);
  void message_putc(int c);
  // The text is shown verbatim with the display name and line; then end_run(1).
  [[noreturn]] void fatal_error(std::string_view text);
  [[noreturn]] void fatal_errorf(const char* format, ...) YAREL_PRINTF(2, 3);
  [[noreturn]] void limit_error(const char* table);
  [[noreturn]] void internal_error(const char* routine);
  [[noreturn]] void end_run(int code);

  // Opens and registers a generator file; on failure reports it and ends the run
  // with code 2. An output (create text) is written beside its target and takes its
  // place only when the run succeeds.
  GenFile* open_file(int mode, const std::string& name);
  // Closes a registered file and sets the pointer to null. A closed output stays
  // registered until the end of the run puts it in place or throws it away.
  void gf_close(GenFile*& file);
  // Switches to the semantic-parser files when the grammar says %semantic_parser.
  void switch_to_semantic_files();
  // Puts every output in place once all of them are known to be whole; on a write
  // failure reports it and ends the run with code 2. Called by end_run(0) (and by
  // tests that look at what a run wrote before it ended).
  void commit_outputs();

  // ---- Options and names. ----
  Options options;
  std::string unitSourceName;
  std::string grammarFileName;  // the first operand, as given
  std::string displayName;      // lower-cased; used in every message and #line
  std::string lineDirectiveName;  // the display name as the contents of a C string literal
  // The parser file's name as the contents of a C string literal: the line
  // directives after copied code name it, so that the compiler's messages about
  // the code that follows point into the parser file.
  std::string parserLineName;
  std::string parserFileName, reportFileName, headerFileName;
  std::string declHeaderName, guardFileName;
  // The declarations header as the parser file and the guard file include it: they
  // all share one directory, so its name without the directory.
  std::string declHeaderInclude;
  std::string simpleSkeletonName, hairySkeletonName;

  // ---- Files (owned by the registry; null when not open). ----
  GenFile* grammarFile = nullptr;
  GenFile* skeleton = nullptr;
  GenFile* report = nullptr;
  GenFile* header = nullptr;
  GenFile* actionText = nullptr;
  GenFile* declText = nullptr;  // or the declarations header after %semantic_parser
  GenFile* tableText = nullptr;
  GenFile* guardFile = nullptr;

  int failure = 0;  // an error after which reading went on
  std::size_t titleEnd = 0;  // where the title of the parser text ends
  int lineno = 0;   // line of the grammar file being read

  // The "%{ %}" blocks of the grammar, as offsets (begin, end) of their text
  // in the grammar file's contents. The output looks in them, and in the program
  // text after the second "%%", for the routines the parser calls.
  std::vector<std::pair<std::size_t, std::size_t>> definitionCode;
  // The files those blocks include with #include "..." (nested includes too),
  // read when first needed: the program declares its routines and its value
  // type there as well.
  std::optional<std::vector<std::string>> includedAhead;
  // Where, in the declarations text and in the action text, the grammar's code
  // ends and generated code follows: the output writes a line directive back to
  // the parser file there. npos when nothing was copied or with -l.
  std::size_t declCodeEnd = std::string::npos;
  std::size_t actionCodeEnd = std::string::npos;

  GrammarSettings settings;
  Grammar grammar;
  Runtime runtime;
  Reduction reduction;
  Automaton automaton;
  Lookaheads lookaheads;
  Conflicts conflicts;
  Explanations explanations;  // with -x
  Tables tables;
  // The clock of the explanations' last guard against a stalled machine (their
  // budgets count work, not time); tests put a clock of their own here.
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };

  // Frame steps, called in order by the main sequence.
  void scanOptions(std::vector<std::string>& argv);
  void scanLongOption(const std::string& entry);
  void openFiles();

 private:
  // Output names are refused before anything is opened for writing when they
  // would overwrite an input or another output of the run.
  void refuseOverwriting(const std::string& output, const char* role,
                         const std::vector<std::pair<std::string, const char*>>& others);
  [[noreturn]] void fileFailure(const std::string& name, const std::string& error);

  yarel::MessageLineWriter messages_;  // text without a final line feed is never shown
  std::string displaySource_;  // the display name before lower-casing
  bool displayNameKnown_ = false;
  bool declTextIsHeader_ = false;  // the declarations go to the .sth file
  // The files of the run so far, inputs and outputs, with what each one is.
  std::vector<std::pair<std::string, const char*>> claimedFiles_;
  std::vector<std::unique_ptr<GenFile>> registry_;
};

// Writes one character; a line feed becomes the platform's line end on disk.
inline void gf_putc(int c, GenFile* file) { file->putc(c); }
inline int gf_getc(GenFile* file) { return file->getc(); }
inline void gf_ungetc(GenFile* file) { file->ungetc(); }
inline void gf_rewind(GenFile* file) { file->rewind(); }
// Formats and writes; returns the formatted length.
int gf_printf(GenFile* file, const char* format, ...) YAREL_PRINTF(2, 3);

}  // namespace VerezAdavo
