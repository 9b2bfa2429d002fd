// The phases of a parser generator run, in the order the frame calls them.
// Each takes the run, reads what earlier phases left in it and adds its own part.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "run.h"

namespace VerezAdavo {

// reader.cpp: reads the whole grammar file, writes the beginning of the parser
// text, the token definitions, the actions and guards, and builds the Grammar.
void read_grammar(Run& run);

// framing.cpp: the switch heading and closing around the action and guard cases;
// the closing starts with a line directive back to the file when grammar code
// was copied into it.
void write_action_prologue(Run& run);
void write_guard_prologue(Run& run);
void write_epilogues(Run& run, bool actionsCopied, bool guardsCopied);

// reduce.cpp: finds, reports and removes useless nonterminals and rules.
void remove_useless(Run& run);

// automaton.cpp: derivation lists, nullable set, LR(0) states and augmentation.
void build_derivations(Run& run);
void build_nullable(Run& run);
void generate_states(Run& run);

// lookaheads.cpp: LALR(1) lookahead sets by the relational method.
void compute_lookaheads(Run& run);

// conflicts.cpp: precedence resolution, conflict counting and summaries.
void resolve_conflicts(Run& run);
void conflict_log_terse(Run& run);
void conflict_log_report(Run& run);
// Empties `set` and puts into it the tokens the state shifts (its non-zero
// token entries); true when one of them is the error token.
bool collect_shifted_tokens(const Run& run, int state, BitWord* set);

// counterexamples.cpp (with -x): finds, for every conflict, an input that
// reaches it and, where it can, one that two derivations share; then writes
// the explanations into the report and the message list.
void find_counterexamples(Run& run);
void write_state_explanations(Run& run, int state);
void message_explanations(Run& run);

// frame.cpp: the analysis phases above in their order, from the read grammar to
// the resolved automaton.
void analyse_grammar(Run& run);

// report.cpp: the verbose state report (-v).
void write_report(Run& run);

// tables.cpp: default actions and action rows, default gotos and goto columns.
void make_table_vectors(Run& run);

// packing.cpp: the rows and columns packed into one table with its check.
void pack_tables(Run& run);
// The packing on the tables alone: kPacked, or why no table came out (the
// table would pass its 32767 entries, or a vector found no base).
enum class PackResult { kPacked, kTableFull, kNoBase };
// The table grows as needed up to `maxSize` entries; where the vectors fit in
// fewer, the packing is the same whatever the limit.
PackResult pack_vectors(Tables& tables, int maxSize = kMaxPackedTableSize);

// own_routines.cpp: how the grammar's code declares the routines the parser
// calls. A declaration or definition of `name` as a function at file scope (in
// an `extern "C"` block too), outside comments, literals and preprocessor lines;
// `declaration` is how the parser can declare it ahead: the text from the
// declaration's start through its parameter list, empty for an old-style
// definition's parameters, with "int " for a definition without a result type.
struct RoutineDeclaration {
  bool found = false;
  std::string declaration;
};
RoutineDeclaration find_routine_declaration(std::string_view code, std::string_view name);
// What the parser file says before the skeleton about the grammar's own yyerror
// and yylex: nothing when the grammar's code declares neither.
std::string own_routine_declarations(Run& run);
// The names `code` includes with #include "name", in order.
std::vector<std::string> quoted_includes(std::string_view code);
// The texts of the files that `code` includes with #include "..." and of the
// files those include in turn, each file once (an include cycle ends where it
// meets a file already read). A name is looked up beside the including file
// (the code itself is in `directory`), then in `includeDirs`; a file that
// cannot be read is left out.
std::vector<std::string> read_included_code(const std::vector<std::string_view>& code,
                                            const std::filesystem::path& directory,
                                            const std::vector<std::string>& includeDirs);
// `code` declares `name` as a type at file scope (typedef, or C++'s using).
bool declares_type(std::string_view code, std::string_view name);
// The "%{ %}" blocks of the grammar or the files they include declare `name`
// as a type.
bool program_declares_type(Run& run, std::string_view name);

// output.cpp: the rule data, the parse tables, the skeleton copy and the rest
// of the grammar.
void write_parser_text(Run& run);
// One block of %code as it stands in an output: a line directive naming its
// place in the grammar (unless -l), the code, a line end.
std::string code_block_text(const Run& run, const GrammarSettings::Code& block);

}  // namespace VerezAdavo
