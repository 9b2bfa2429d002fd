// The phases of a scanner generator run, in the order the frame calls them, and
// the building blocks the reader uses while it reads. Each phase takes the run,
// reads what earlier phases left in it and adds its own part.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run.h"

namespace VeduDaviz {

// ---------------------------------------------------------------------------
// reader.cpp: reads the whole specification (definitions, rules, user code up to
// the third section), streaming definitions code to the output and actions to the
// action text, and builds the NFA, the rules and the character classes. Returns
// 0 on success, nonzero when the rule grammar could not recover from an error.
int read_specification(Run& run);
// Reads the third section of the specification into Run::userCode (the code
// generator writes it after the last skeleton section, and the program's use of
// the scanner's run-time is judged from it); returns at the end of the input.
void read_user_code(Run& run);

// ---------------------------------------------------------------------------
// directives.cpp: the %option lines and %top blocks of the definitions section,
// read ahead of the run (the output depends on them from its first line).

// Reads the definitions section of the input files for %option lines, whose
// words choose options where the command line has not chosen them, and %top
// blocks, whose code it keeps for the top of the output (Run::topBlocks). True
// when the specification has either: it is written for the present-day tools
// and gets their defaults (8-bit characters).
bool read_directives_ahead(Run& run);
// A line that opens a %top block: the position of its '{', else 0.
std::size_t top_block_brace(std::string_view line);

// One word of a %option line.
struct OptionSetting {
  std::string written;  // the word as written, `no` included
  std::string name;     // the option it names, without `no` (known words)
  bool on = true;       // false: `no` in front
  bool hasValue = false;
  std::string value;    // after '=', without its quotes
  bool unknown = false;  // no option of ours: a warning, and the run goes on
  std::string problem;   // why a known word cannot be taken, or ""
};
// The words of a %option line (the text after "%option").
std::vector<OptionSetting> read_option_words(std::string_view text);
// The token layer, at the line: a warning for each unknown word, a syntax error
// for each word that cannot be taken.
void report_option_words(Run& run, const std::vector<OptionSetting>& settings);

// ---------------------------------------------------------------------------
// symbols.cpp: name definitions, start conditions, class texts, the class store
// and the equivalence-class partition.

// Adds the definition; a name defined before is the syntax error "name defined
// twice" and keeps its first definition.
void define_name(Run& run, std::string_view name, std::string_view definition);
// The definition text of `name`, or null.
const std::string* find_definition(const Run& run, std::string_view name);

// Writes the condition's #define line, numbers it and gives it fresh entry states.
void declare_start_condition(Run& run, std::string_view name, bool exclusive);
// The number of the start condition `name`, 0 when none was declared.
int find_start_condition(const Run& run, std::string_view name);
// Writes the end-of-file case labels of an <<EOF>> rule for the listed conditions.
void emit_eof_cases(Run& run, std::span<const int> conditions);

// A bracket text and the number of the class made from it (0: none yet).
void install_class_text(Run& run, std::string_view text, int number);
int find_class_text(const Run& run, std::string_view text);

// The class store: a new empty class, its members, negation.
int new_class(Run& run);
void class_add(Run& run, int cls, int ch);
void negate_class(Run& run, int cls);
// The classes a bracket class may name ([:alpha:], [:digit:], ...), numbered
// from 1 (0: no such name), in the sense of the C locale.
int named_class_number(std::string_view name);
std::string_view named_class_name(int number);
bool named_class_has(int number, int c);
// The members of a class as they are stored (characters, or after
// classes_to_ecs, class numbers).
std::span<unsigned char> class_members(Run& run, int cls);
std::span<const unsigned char> class_members(const Run& run, int cls);

// Partitions of codes 1..count held as doubly linked lists: `next` forward,
// `prev` backward, 0 ends a list. The character partition of the run is
// classes.ec_next / classes.ec_of with NUL at index charset size; the DFA and
// the table compression use the same operations on partitions of their own.
//
// Takes `c` out of its list into a list of its own.
void single_char_ec(int c, std::span<int> next, std::span<int> prev);
// Splits every list into the part inside the ascending set `members` and the
// part outside it; codes above `limit` are not touched, and a member 0 stands
// for `nul_as` when that is not 0.
void class_ec_split(std::span<const unsigned char> members, std::span<int> next, std::span<int> prev, int limit,
                    int nul_as);
// Numbers the lists of codes 1..count in ascending order of their lowest member:
// prev[c] becomes +k for the first member of class k and -k for the others.
// Returns the number of classes.
int number_ecs(std::span<int> next, std::span<int> prev, int count);
// Numbers the classes from the %t table (which also turns equivalence classes
// on); returns their number.
int ecs_from_translation(Run& run);
// Rewrites every class's members as equivalence-class numbers.
void classes_to_ecs(Run& run);

// classes.cpp: numbers the equivalence classes once the rules are read (from the
// translation table when the specification gave one), fixes the class of NUL and
// rewrites the character classes in equivalence-class form.
void make_equivalence_classes(Run& run);

// ---------------------------------------------------------------------------
// nfa.cpp: the NFA constructors, the rule table and the per-rule action code.
// Machines are named by their first state; 0 is the empty machine where a
// constructor accepts it.

int new_nfa_state(Run& run, int sym);
void mkxtion(Run& run, int from, int to);
int concat_machines(Run& run, int first, int second);
int branch_machines(Run& run, int first, int second);
int alt_machines(Run& run, int first, int second);
int opt_machine(Run& run, int machine);
int plus_machine(Run& run, int machine);
int star_machine(Run& run, int machine);
// `high` -1: unbounded.
int repeat_machine(Run& run, int machine, int low, int high);
int copy_machine_n(Run& run, int machine, int n);
int dupmachine(Run& run, int machine);
void set_accepting(Run& run, int machine, int number);
void mark_beginning_as_normal(Run& run, int state);
// Opens the next rule number at the reader's current line.
void open_rule(Run& run);
// Makes the machine accept the current rule and writes its case label, the code
// that gives fixed trailing context back and a line directive to the action text.
void close_rule(Run& run, int machine, bool variable, int head_len, int trail_len);
// With -T: every NFA state, to the message list.
void dump_nfa(Run& run, int start);

// ---------------------------------------------------------------------------
// dfa.cpp: the subset construction; every finished state is handed to table
// compression (or, for full tables, written out), and the backtracking report
// receives its non-accepting states.
void build_dfa(Run& run);
// Warns of each rule that no DFA state accepts: earlier rules match all that it
// could, so it never fires.
void warn_unmatchable_rules(Run& run);

// ---------------------------------------------------------------------------
// compress.cpp: the packed nxt/chk tables. Rows are indexed by class 1..width;
// entries are target states, 0 for none, kSameMarker where the default row
// supplies the entry.

// Before the first row: empty tables, and the meta-equivalence list.
void init_tables(Run& run);
// Compressed mode: places the row of `state` with T transitions whose most
// common target `common` occurs `commonCount` times.
void build_state_row(Run& run, std::span<const int> row, int state, int transitions, int common, int commonCount);
// Keeps a one-transition state for placement into a hole at the end.
void stack_single(Run& run, int state, int symbol, int target, int deflink);
// Places a row of `width` entries as the entry of `index` with default `deflink`.
void make_entry(Run& run, std::span<const int> row, int width, int index, int deflink, int transitions);
// The finishing steps, in this order, after the last state.
void place_template_rows(Run& run);
void flush_single_stack(Run& run);
void add_jam_row(Run& run);
// Full-speed mode: places the row of `state` (state 0 is the empty row placed first).
void place_full_speed(Run& run, std::span<const int> row, int state, int transitions);
// Makes room for `count` DFA states in the per-state arrays of the DFA and of
// the compression.
void grow_state_tables(Run& run, int count);

// ---------------------------------------------------------------------------
// gen.cpp: the full-table rows written during the DFA construction, and the
// tables and the scanner code between the skeleton's sections, the action text
// and the user code.
void begin_full_table(Run& run);
void write_full_table_row(Run& run, std::span<const int> row, int state);
void end_full_table(Run& run);
void generate_scanner(Run& run);
// The element type of a table of `values`: short int where all fit, else long int.
const char* table_integer_type(std::span<const int> values);

// ---------------------------------------------------------------------------
// direct.cpp: -Cd, the DFA as C code. The rows are kept during the
// construction; the declarations insert gets yy_accept, the loop tables and the
// step function, the matching insert the states as labels. A large automaton
// is written as functions of its parts instead (after the variables of the
// last accepting state), which the matching insert calls.
void keep_direct_row(Run& run, std::span<const int> row, int state);
void write_direct_declarations(Run& run);
void write_direct_parts(Run& run);
// Before the matching insert: the jump past its choice among the states where
// every match starts in the first one (a resumed match still chooses).
void write_direct_entry(Run& run);
void write_direct_matching(Run& run);

}  // namespace VeduDaviz
