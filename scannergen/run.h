// The whole state of one scanner generator run.
//
// RunScannerGenerator creates one Run, passes it through the phases in order and
// destroys it when the run ends, so no value survives from one run to the next.
// The frame (frame.cpp) owns the options, the files and the message sink of the
// run and offers the error, exit, allocation and table-writing services; each
// phase fills the part of the run that later phases read:
//
//   reader       specification text   -> rules, NFA, classes, action text
//   classes      character classes    -> equivalence classes (Classes)
//   dfa          NFA                  -> DFA states, handed to compression
//   gen          all of the above     -> the scanner text between skeleton sections
//
// The counters that the statistics report prints live in the phase records below
// (Nfa, Classes, Dfa, Compression), next to the capacities they are measured
// against; the phases keep them up to date as they work.
#pragma once

#include <cstdarg>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format.h"
#include "forms.h"
#include "genfile.h"
#include "helpers.h"
#include "message_list.h"
#include "zededod.h"


namespace VeduDaviz {

// Thrown by end_run, and only by it; carries the exit status (0 success, 1 failure).
struct ExitEnd {
  int status;
};

constexpr const char* kProgramName = "ZedEdod";
constexpr const char* kVersion = "2.3";
constexpr const char* kDefaultSkeleton = "zededod.ske";
constexpr const char* kDefaultOutput = "lex_yy.c";
constexpr const char* kBacktrackReport = "lex.bck";
// Forward link of a code that is in no equivalence-class list.
constexpr int kNoLink = -32767;

struct Options {
  bool fullTable = false;               // -f, -Cf
  bool fullSpeed = false;               // -F, -CF
  bool equivalenceClasses = true;       // -Ce
  bool metaEquivalenceClasses = true;   // -Cm
  bool directCode = false;              // -Cd: the DFA as code, not tables
  bool compressionSeen = false;         // a -C was given: the first one clears the defaults
  bool interactive = false;             // -I
  bool caseInsensitive = false;         // -i
  bool backtrackReport = false;         // -b
  bool performanceReport = false;       // -p
  bool debug = false;                   // -d
  bool trace = false;                   // -T
  bool statistics = false;              // -v
  bool lineDirectives = true;           // -L turns them off
  bool suppressDefaultRule = false;     // -s
  bool standardOutput = false;          // -t
  int charsetSize = 128;                // 256 with -8
  std::string outputName = kDefaultOutput;  // -o
  bool skeletonGiven = false;           // -S
  std::string skeletonName;             // -S, else from the environment or the default
  bool defaultSkeleton = false;         // the skeleton shipped with the program was chosen
  // The most DFA states the run builds (ScannerGeneratorLimits, zededod.h).
  int maxDfaStates = ScannerGeneratorLimits::kDefaultMaxDfaStates;
  // The most states of a direct-coded scanner in one function (zededod.h).
  int directStatesPerPart = ScannerGeneratorLimits::kDefaultDirectStatesPerPart;

  // Present-day forms. The reader sets them from `%option` words, the frame from the
  // command-line flags that have them (a flag wins where both are given); the skeleton
  // and the code writers read them. A specification that asks for none of them leaves
  // every one at its default and gets the scanner it always got.
  bool reentrant = false;     // all of the scanner's state in a yyscan_t object
  // yylex takes a pointer to the semantic value (and to the location) ahead of the
  // scanner: decided from the specification's use of yylval/yylloc in a reentrant
  // scanner, or forced either way by an option word of our own.
  enum class ValuePointer { kFromUse, kOn, kOff };
  ValuePointer valuePointer = ValuePointer::kFromUse;
  // With the value pointer: yylex also takes a pointer to the location, decided
  // from the use of yylloc or forced either way.
  ValuePointer locationPointer = ValuePointer::kFromUse;
  bool stateStack = false;    // yy_push_state, yy_pop_state, yy_top_state
  bool mainRoutine = false;   // a main() that calls yylex
  std::string prefix = "yy";  // the external names' prefix (yylex -> <prefix>lex, ...)
  std::string headerFile;     // a header declaring the scanner's interface, when named
  std::string extraType;      // YY_EXTRA_TYPE of a reentrant scanner; empty: void *
  // Routines and accessors the specification asked to leave out (`unput`, `input`,
  // `yyget_text`, `yyalloc`, ... as the option word names them without its `no`).
  std::vector<std::string> omittedRoutines;

  // What the program's code decides unless an option word forces it: whether the
  // scanner calls the program's yywrap().
  enum class FromUse { kFromUse, kOn, kOff };
  FromUse yywrap = FromUse::kFromUse;
  bool countLines = false;  // %option yylineno: yylineno even where the code does not show it
  bool warnings = true;     // %option nowarn: no warnings about the specification
};

// The options that the command line chose, which a `%option` word does not change.
struct CommandLineChoices {
  bool tableMode = false;  // -f, -F or a -C: the kind of tables (and direct code with f or F)
  bool directCode = false; // -Cd
  bool charset = false;    // -8 or -7
  bool interactive = false;
  bool caseInsensitive = false;
  bool backtrackReport = false;
  bool performanceReport = false;
  bool debug = false;
  bool statistics = false;
  bool suppressDefaultRule = false;
  bool outputName = false;
  bool prefix = false;
  bool headerFile = false;
};

// Specification reader (reader.cpp, rules.y): the token layer's input buffer,
// mode and in-block flags, and the rule grammar's per-rule state. line_no,
// section_no, the feature flags and pipe_action are in the Run itself, because
// the frame and the NFA constructors read them too.
struct Reader {
  // The unread input passes through a buffer of fixed size, which also takes
  // the text pushed back before it (reader.cpp explains the bounds).
  std::vector<char> buffer;
  int bufferStart = 0;         // the first unread byte
  int bufferEnd = 0;           // the end of the buffered bytes
  std::size_t fileOffset = 0;  // bytes of the current input file taken into the buffer
  bool atLineStart = true;     // the last byte read was a line end, or none was read yet
  bool inputEnded = false;     // the last input file has been read to its end
  long long expandedBytes = 0; // definition text pushed back by {name} so far

  int mode = 0;  // the token layer's mode (reader.cpp)
  bool eof_seen = false;
  std::string pending_name;  // the last name, the name being defined, or a bracket text
  int brace_level = 0;
  bool indented_block = false;
  bool in_code_block = false;
  bool def_body_seen = false;
  int usage_kind = 0;  // 1 %used, 2 %unused
  bool row_start = false;
  bool traceAtLineStart = true;  // -T: the next token starts a trace line

  // The rule grammar (rules.y).
  bool exclusive = false;  // the %s or %x line being read
  bool trail_seen = false;
  bool var_length = false;
  int head_len = 0;
  int trail_len = 0;
  int rule_len = 0;
  bool var_trail_rule = false;
  bool prev_continued = false;
  std::vector<int> active_conds;  // start conditions of the rule's <...> prefix
  bool class_sorted = false;
  int last_class_char = 0;
  int any_class = 0;  // the class of '.', made at its first use
  bool any_class_made = false;
  // The last message of an error production and its line (reported once a line).
  std::string recoveryMessage;
  int recoveryLine = 0;

  // Start-condition scopes open at this point of section 2, innermost last:
  // the conditions of each (its own and those of the scopes around it) and the
  // line that opened it.
  struct Scope {
    std::vector<int> conditions;
    int line = 0;
  };
  std::vector<Scope> scopes;
  bool scopeGiven = false;  // the rule line under way has had its kScope token
  // A %top block being passed over (its code was written before the run).
  CodeBraces topBraces;
};

// NFA construction: rules and states (nfa.cpp).
//
// States are numbered from 1 and live in parallel arrays indexed by state number
// (index 0 is "no state"). A machine is named by its first state; `first`, `last`
// and `final` of that state give the range of states it covers and its exit.
constexpr int kEpsilon = 257;              // `sym` of a state that consumes nothing
constexpr int kNormalState = 1;            // `kind` of states outside trailing context
constexpr int kTrailingState = 2;          // `kind` of states inside a rule's trailing context
constexpr int kTrailingHeadMark = 0x4000;  // on the accept of a variable-trail rule's head
constexpr int kTrailingMark = 0x2000;      // on a variable-trail rule's number in yy_acclist
constexpr int kMaxRuleNumber = 8191;       // rule numbers stay below kTrailingMark
constexpr int kNfaCapacityLimit = 32000;   // the state arrays never grow to this

struct Nfa {
  int stateCount = 0;
  int stateCapacity = 2000;
  std::vector<int> sym;      // character 0..255, -k for class k, or kEpsilon
  std::vector<int> out1;
  std::vector<int> out2;     // only epsilon states have a second out-transition
  std::vector<int> accept;   // rule number, possibly with kTrailingHeadMark; 0 none
  std::vector<int> rule_of;  // the rule count when the state was made
  std::vector<int> kind;     // kNormalState or kTrailingState
  std::vector<int> first;
  std::vector<int> last;
  std::vector<int> final;
  // The kind new states get; the rule grammar switches it inside trailing context.
  int state_kind = kNormalState;

  int ruleCount = 0;  // includes the default rule once reading is done
  int ruleCapacity = 100;
  std::vector<int> rule_kind;  // per rule: 0 normal, 1 variable trailing context
  std::vector<int> rule_line;  // per rule: its source line
  // The rule being read follows a '|' action: the cases of the earlier rules
  // of the chain fall through into its case.
  bool ruleJoinsChain = false;

  int epsilonStates = 0;
  int doubleEpsilonStates = 0;  // epsilon states given a second out-transition
};

// Start conditions, symbol tables, character classes and equivalence classes
// (symbols.cpp). Start conditions and classes are numbered from 1; index 0 of
// their arrays is unused.
struct StartCondition {
  std::string name;
  int normal_entry = 0;  // rules without '^' branch in here
  int bol_entry = 0;     // rules anchored with '^' branch in here
  bool exclusive = false;
  bool has_eof_action = false;
};

struct CharClass {
  int start = 0;  // offset of the first member in the class store
  int length = 0;
  bool negated = false;
};

// One of the three named tables: name definitions, start conditions, class
// texts. The 101 buckets and their hash are the tables' defined shape; inside a
// bucket an index keeps lookups constant-time however many keys share it.
class SymbolTable {
 public:
  struct Entry {
    std::string text;
    int value = 0;
  };
  static constexpr int kBuckets = 101;
  static int hash(std::string_view key);

  // False, with nothing added, when the key is present already.
  bool add(std::string_view key, std::string_view text, int value);
  // The entry of `key`, or null.
  const Entry* find(std::string_view key) const;

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> buckets_[kBuckets];
};

struct Classes {
  SymbolTable definitions;
  SymbolTable startConditionNames;
  SymbolTable classTexts;

  int startConditionCount = 0;
  int startConditionCapacity = 40;
  std::vector<StartCondition> startConditions;

  int classCount = 0;
  int classCapacity = 100;
  std::vector<CharClass> classes;
  std::vector<unsigned char> classStore;  // members: characters, later class numbers
  int classStoreUsed = 0;                 // bytes of the class member store in use
  int classStoreCapacity = 500;
  int reusedClasses = 0;  // bracket texts that named an existing class

  // Codes 1 .. charset size, NUL kept at the index charset size: ec_next is the
  // forward and ec_of the backward link of each code's class list (0 ends a list).
  // After numbering, ec_of[c] is +k for the first member of class k and -k for
  // the others; ec_of[0] is NUL's entry.
  std::vector<int> ec_of;
  std::vector<int> ec_next;
  int ecCount = 0;  // equivalence classes after numbering
  int nul_ec = 0;

  // The %t translation table: +r for the first character of row r, -r for the
  // others of that row, 0 for characters in no row. Empty when none was given.
  std::vector<int> xlate;
  int xlate_rows = 0;
};

// DFA construction (dfa.cpp). DFA states are numbered from 1; index 0 of the
// per-state arrays is unused.
struct Dfa {
  int stateCount = 0;
  int stateCapacity = 1000;
  int maxStateSize = 750;  // NFA states in the largest DFA state
  int nfaWords = 0;        // NFA states in all DFA state sets together
  int acceptingNumbers = 0;  // accepting numbers of all DFA states together
  int statePairs = 0;      // state/next-state pairs created
  int uniqueTransitions = 0;
  int duplicateTransitions = 0;
  int hashCollisions = 0;
  int hashSaves = 0;
  int equalDfas = 0;
  // The non-accepting states the construction found; the scanner writer adds
  // one for compressed tables and direct code, which always keep the last
  // accepting state.
  int backtrackingStates = 0;
  int nonAcceptingStates = 0;  // as found, for the backtracking report

  std::vector<std::vector<int>> nfaSets;     // per state: its NFA states, ascending
  std::vector<int> setHash;                  // per state: the sum of its NFA states
  std::vector<std::vector<int>> acceptSets;  // per state, with REJECT: accepting numbers, ascending
  std::vector<int> acceptRule;               // per state, without REJECT: lowest accepting rule, 0 none

  // The start states of the start conditions (2 per condition) and, except with
  // full-speed tables, the end-of-buffer state after them.
  int startStateCount = 0;
  int eobState = 0;
  // Per state, when NUL gets a table of its own: the target on NUL (0 none).
  bool nulTable = false;
  std::vector<int> nullTransitions;

  // Equal sets are found through an index of their contents. The statistics
  // describe a walk over the states of the same set hash in number order up to
  // the equal one (states of another size are "saved", those of the same size
  // "collisions"); each state's place among the states of its hash, and among
  // those of its hash and size, answers what that walk would count.
  // The states of each content hash: the first, and per state the next (0 ends).
  std::unordered_map<std::uint64_t, int> firstByContent;
  std::vector<int> nextByContent;
  std::unordered_map<int, int> statesWithHash;
  std::unordered_map<std::uint64_t, int> statesWithHashAndSize;
  std::vector<int> placeInHash;         // per state
  std::vector<int> placeInHashAndSize;  // per state

  // With -Cd: the row of each state (E + 1 entries from state 1 on), and the
  // matching code, made with the declarations and written later.
  std::vector<int> directRows;
  std::string directMatching;
  std::string directParts;
  // Set when every match of a direct-coded scanner begins in state 1 (one start
  // condition, no '^'): the matching code is entered at that state's label,
  // without a look at yy_start.
  bool directFixedStart = false;

  // With -f, the output file while the full table's rows are collected in memory.
  std::unique_ptr<GenFile> fullTableOutput;
};

// Table compression (compress.cpp): the comb of nxt/chk pairs, the per-state
// base and default links, templates, protos and the single-transition stack.
constexpr int kJamMarker = -32766;  // base: no transitions of its own; def: the jam state
constexpr int kSameMarker = -1;     // a row entry the default row supplies
constexpr int kProtoSlots = 50;     // slots 1..49 of the proto queue
constexpr int kProtoSaveSize = 2000;
constexpr int kSingleStackSize = 500;  // up to 499 stacked single transitions

struct Compression {
  int tableEnd = 0;
  int pairCapacity = 2000;
  int templatePairCapacity = 2500;
  int peakPairs = 0;
  int templateCount = 0;  // the jam row included once the tables are finished
  int emptyEntries = 0;
  int protos = 0;         // protos made (the queue holds at most 49)
  int templateUses = 0;
  int metaClassCount = 0;

  std::vector<int> base;  // per DFA state, the jam state and the templates
  std::vector<int> def;
  std::vector<int> nxt;   // per position 0 .. pairCapacity - 1
  std::vector<int> chk;
  int firstFree = 1;
  int jamState = 0;
  int jamBase = 0;

  std::vector<int> templateRows;  // template k's row at k * classes + class

  int firstProto = 0;  // most recently used
  int lastProto = 1;
  int protoNext[kProtoSlots] = {};
  int protoPrev[kProtoSlots] = {};
  int protoState[kProtoSlots] = {};   // a DFA state, or -k for template k
  int protoCommon[kProtoSlots] = {};  // its most common target
  std::vector<int> protoRows;         // slot s at (s - 1) * classes + 1 ..

  struct Single {
    int state, symbol, target, deflink;
  };
  std::vector<Single> singles;

  // Meta-equivalence lists over the classes 1..E (forward, backward).
  std::vector<int> metaNext;
  std::vector<int> metaPrev;
};

class Run {
 public:
  Run(yarel::MessageList& messages, std::string_view unitSourceName);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // ---- Messages. Text is collected into lines; each line feed completes one. ----
  void message(const char* format, ...) YAREL_PRINTF(2, 3);
  void message_text(std::string_view text);
  // Hands over text still waiting for its line feed as a line of its own.
  void flush_messages();
  // "\"%s\", line %d: %s\n" with the input's display name and line_no.
  void line_message(std::string_view text);
  // A line message that also marks the run as failed once reading is done.
  void report_syntax_error(std::string_view text);
  // A line message whose text is `format` with one string argument.
  void report_line_fmt(const char* format, std::string_view text);

  // ---- Errors and the end of a run: none of these returns. ----
  [[noreturn]] void error(std::string_view text);
  [[noreturn]] void fatal(std::string_view text);
  [[noreturn]] void error_with_number(const char* format, int number);
  [[noreturn]] void error_with_string(const char* format, std::string_view text);
  // Closes the run's files, puts its outputs in place when the status is 0 (else
  // throws them away), writes the statistics with -v and throws ExitEnd with the
  // status (which a failure to store a result raises to 1).
  [[noreturn]] void end_run(int status);

  // ---- Memory. Sizes that a table of the run can never have are refused with
  // the run's own messages; new elements are zero. ----
  template <typename T>
  void allocate_array(std::vector<T>& array, long long count);
  template <typename T>
  void reallocate_array(std::vector<T>& array, long long count);
  std::string copy_string(std::string_view text);
  std::string copy_unsigned_string(std::string_view text);

  // ---- Files. ----
  // Makes the next input file named on the command line current. False, with
  // nothing changed, when there is none left.
  bool next_input_file();
  // The input files named on the command line, in order.
  const std::vector<std::string>& input_names() const { return inputNames_; }
  // Keeps an input file read ahead of the run (directives.cpp), so that it is
  // read once, also when it is a pipe.
  void keep_input_read_ahead(std::size_t index, std::unique_ptr<GenFile> file);
  // Copies the next skeleton section (or the action text) to the output.
  void skeleton_section_copy();
  void action_text_copy();
  // Writes "# line %d \"%s\"\n" when line directives are on and an input is known.
  void line_directive(GenFile& file);
  // Writing to the output file.
  void out(std::string_view text);
  void outf(const char* format, ...) YAREL_PRINTF(2, 3);

  // ---- Table writers (the output file). ----
  void write_number(int value);
  void write_pair(int first, int second);
  void data_end();
  // Makes the next number start a new line after an empty one (the rows of the
  // full transition table stand apart).
  void data_break();

  // ---- Frame steps, called in order by the run sequence. ----
  void initialise(const std::vector<std::string>& argv);
  // The equivalence-class lists of a run that has read nothing yet.
  void setUpClassLists();

  // ---- Options and names. ----
  Options options;
  CommandLineChoices commandLine;
  // The specification has a `%option` line or a `%top` block: it is written for
  // the present-day tools, whose defaults it gets (8-bit characters).
  bool presentDaySpecification = false;
  // The code of the %top blocks, with the line each begins on: the first text of
  // the output.
  struct TopBlock {
    int line = 0;
    std::string code;
  };
  std::vector<TopBlock> topBlocks;
  std::string programName = kProgramName;
  std::string unitSourceName;
  std::string inputName;    // the current input file, as given
  std::string displayName;  // the unit source name when given, else inputName
  std::string startTime;

  // ---- Files (null when not open). ----
  std::unique_ptr<GenFile> input;
  // Outputs are written under temporary names and put in place by a successful end.
  std::unique_ptr<GenFile> output;      // a memory file with -t
  std::unique_ptr<GenFile> skeleton;
  std::unique_ptr<GenFile> backtrack;   // "lex.bck" with -b
  std::unique_ptr<GenFile> header;      // the header file, when the options name one
  std::unique_ptr<GenFile> actionText;  // memory: the action switch, spliced in later

  // ---- Reader state and feature flags. ----
  int line_no = 1;
  int section_no = 1;
  bool syntax_error_seen = false;
  bool reject_used = false;
  bool yymore_used = false;
  int reject_mark = 0;  // 0 none, 1 %used, 2 %unused
  int yymore_mark = 0;
  bool var_trail_rules = false;
  bool caret_used = false;
  bool real_reject = false;  // REJECT used by the actions, not forced by trailing context
  // What the program's code (definitions, actions, user code) uses of the
  // scanner's run-time: a yywrap() of its own (static or not), yylineno.
  bool yywrap_mentioned = false;
  bool yywrap_static = false;
  bool yylineno_used = false;
  std::string definitionsCode;  // the definitions section's code, as copied
  std::string userCode;         // the user code section, read with the rest
  int userCodeLine = 0;         // the line where the user code section starts
  // The rule just read ended in a '|' action: its action is the next rule's.
  bool pipe_action = false;
  Reader reader;

  // The form of the scanner (forms.h), chosen once the specification is read.
  ScannerForm form;

  // ---- Phase records. ----
  Nfa nfa;
  Classes classes;
  Dfa dfa;
  Compression compression;
  int reallocations = 0;  // sets of table reallocations

 private:
  void parseOptions(const std::vector<std::string>& argv, std::size_t& next);
  void parseCompression(const std::string& argument, std::size_t first);
  void parseLongOption(const std::string& argument);
  void checkOptions();
  void chooseSkeleton();
  void refuseOverwriting(const std::string& name);
  void createOutput();
  void setInputFile(const std::string* name);
  void finishBacktrackReport(int& status);
  void finishOutput(int& status);
  void commitOutputs(int& status);
  void writeStatistics();
  void endLine();

  yarel::MessageLineWriter messages_;
  std::vector<std::string> inputNames_;
  std::vector<std::unique_ptr<GenFile>> inputsReadAhead_;  // by index in inputNames_
  std::size_t nextInput_ = 0;
  bool ending_ = false;         // end_run has begun
  int dataPosition_ = 0;        // numbers (or pair columns) on the current table line
  int dataLines_ = 0;           // table lines written since the last blank line
};

// Byte sizes beyond int are beyond any table of a run.
constexpr long long kMaxBlockBytes = INT_MAX;

template <typename T>
void Run::allocate_array(std::vector<T>& array, long long count) {
  if (count <= 0) fatal("request for < 1 byte in allocate_array()");
  if (count > kMaxBlockBytes / static_cast<long long>(sizeof(T)))
    fatal("memory allocation failed in allocate_array()");
  try {
    array.assign(static_cast<std::size_t>(count), T{});
  } catch (const std::bad_alloc&) {
    fatal("memory allocation failed in allocate_array()");
  } catch (const std::length_error&) {
    fatal("memory allocation failed in allocate_array()");
  }
}

template <typename T>
void Run::reallocate_array(std::vector<T>& array, long long count) {
  if (count <= 0) fatal("attempt to increase array size by less than 1 byte");
  if (count > kMaxBlockBytes / static_cast<long long>(sizeof(T)))
    fatal("attempt to increase array size failed");
  try {
    array.resize(static_cast<std::size_t>(count), T{});
  } catch (const std::bad_alloc&) {
    fatal("attempt to increase array size failed");
  } catch (const std::length_error&) {
    fatal("attempt to increase array size failed");
  }
}

}  // namespace VeduDaviz
