%{
// The rule grammar of a scanner specification: the start-condition
// declarations of the definitions section, then one rule line after another.
// While it recognises them it builds the NFA of every rule, measures its
// trailing context, hangs the rule off the entry states of its start
// conditions and, at the end, adds the default rule. The token layer
// (reader.cpp) supplies the tokens; our own parser generator turns this file
// into C++ at build time.
//
// In:  tokens and their values from next_token.
// Out: the NFA and the rules (Nfa), the entries of the start conditions, the
//      classes (Classes), case labels and the default action in the action
//      text, caret_used and var_trail_rules.
//
// Two runs on two threads share nothing: %pure_parser keeps the lookahead, its
// value and the stacks of the parser local to yyparse, and the actions and
// yylex reach their run through a thread_local pointer that parse_rules sets
// for the duration of one parse.
//
// The C headers that the skeleton of the parser includes are included here
// first, at global scope, so that the includes of the skeleton (which land
// inside the namespace below) add nothing. Comments in this block avoid quote
// characters: the parser generator reads them as the start of a string.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <span>
#include <vector>

#include "reader.h"

#define YYSTYPE int
// The stacks of the parser hold 150 entries and never grow: a pattern nested
// deeper than that ends the parse as a failure.
#define YYINITDEPTH 150
#define YYMAXDEPTH 150

namespace VeduDaviz {
namespace {

thread_local Run* currentRun = nullptr;

Run& run() { return *currentRun; }
Reader& reader() { return currentRun->reader; }

int yylex(YYSTYPE* value);
void yyerror(const char* message);

void syntaxError(const char* text) { run().report_syntax_error(text); }

// The message of an error production. While the parser recovers it discards
// the tokens that cannot follow one by one, and after each it shifts the error
// token and reduces the error production again; the message is given once for
// the line, as a parser that discards them all in one state would give it.
void recoveryError(const char* text) {
  Reader& r = reader();
  if (r.recoveryLine == run().line_no && r.recoveryMessage == text) return;
  r.recoveryLine = run().line_no;
  r.recoveryMessage = text;
  syntaxError(text);
}

// A character as a pattern sees it: lowered under -i.
int folded(int c) { return run().options.caseInsensitive ? lower(c) : c; }

void declareNamedCondition() {
  declare_start_condition(run(), reader().pending_name, reader().exclusive);
}

void addActive(int number) {
  std::vector<int>& active = reader().active_conds;
  if (std::find(active.begin(), active.end(), number) == active.end()) active.push_back(number);
}

// A name of a <...> prefix. The rule joins only the declared names (so a list of
// undeclared names leaves it in no start condition); a name given twice is
// listed once, so the list never outgrows the start-condition table.
void addActiveCondition() {
  Reader& r = reader();
  const int number = find_start_condition(run(), r.pending_name);
  if (number == 0) {
    run().report_line_fmt("undeclared start condition %s", r.pending_name);
    return;
  }
  addActive(number);
}

// <*>: every start condition, exclusive ones included.
void addAllConditions() {
  for (int number = 1; number <= run().classes.startConditionCount; ++number) addActive(number);
}

// A rule line inside a scope starts with the scope's conditions.
void enterScope() {
  Reader& r = reader();
  r.active_conds.clear();
  if (!r.scopes.empty()) r.active_conds = r.scopes.back().conditions;
}

void startRule() {
  Reader& r = reader();
  r.trail_seen = r.var_trail_rule = r.var_length = false;
  r.trail_len = r.head_len = r.rule_len = 0;
  run().nfa.state_kind = kNormalState;
  r.prev_continued = run().pipe_action;
  open_rule(run());
}

enum class Conditions { kActive, kNonExclusive };

// Closes the rule and branches its machine in at the chosen entry of each of its
// start conditions.
void finishRule(int machine, bool anchored, Conditions which) {
  Run& rn = run();
  Reader& r = reader();
  close_rule(rn, machine, r.var_trail_rule, r.head_len, r.trail_len);
  auto join = [&](StartCondition& condition) {
    int& entry = anchored ? condition.bol_entry : condition.normal_entry;
    entry = branch_machines(rn, entry, machine);
  };
  if (which == Conditions::kActive) {
    for (int number : r.active_conds) join(rn.classes.startConditions[static_cast<std::size_t>(number)]);
  } else {
    for (int number = 1; number <= rn.classes.startConditionCount; ++number) {
      StartCondition& condition = rn.classes.startConditions[static_cast<std::size_t>(number)];
      if (!condition.exclusive) join(condition);
    }
  }
  if (anchored && !rn.caret_used) {
    rn.caret_used = true;
    if (rn.options.performanceReport) rn.line_message("'^' operator results in sub-optimal performance");
  }
}

// <<EOF>> without a prefix: every start condition that has no end-of-file
// action yet.
void eofForAllConditions() {
  Run& rn = run();
  Reader& r = reader();
  r.active_conds.clear();
  for (int number = 1; number <= rn.classes.startConditionCount; ++number)
    if (!rn.classes.startConditions[static_cast<std::size_t>(number)].has_eof_action) r.active_conds.push_back(number);
  if (r.active_conds.empty()) {
    if (rn.options.warnings) rn.line_message("warning - all start conditions already have <<EOF>> rules");
  }
  else
    emit_eof_cases(rn, r.active_conds);
}

// A rule after a | action shares its action, which cannot know how long a
// fixed trailing context of this rule was: the context becomes variable.
void madeVariableByPipe() {
  Run& rn = run();
  Reader& r = reader();
  if (!(r.var_length && r.head_len == 0) && rn.options.warnings) {
    rn.message("%s: warning - trailing context rule at line %d made variable because\n", rn.programName.c_str(),
               rn.line_no);
    rn.message("      of preceding '|' action\n");
  }
  r.var_length = true;
  r.head_len = 0;
}

// head/trail: the states of the trail are trailing context except for the epsilon
// states it starts with; a rule whose head and trail both vary marks the end of
// its head for the scanner to find again.
int trailingContext(int head, int trail) {
  Run& rn = run();
  Reader& r = reader();
  Nfa& n = rn.nfa;
  if (n.sym[static_cast<std::size_t>(n.last[static_cast<std::size_t>(trail)])] != kEpsilon)
    trail = concat_machines(rn, trail, new_nfa_state(rn, kEpsilon));
  mark_beginning_as_normal(rn, trail);
  n.state_kind = kNormalState;
  if (r.prev_continued) madeVariableByPipe();
  if (r.var_length && r.head_len == 0) {
    set_accepting(rn, head, n.ruleCount | kTrailingHeadMark);
    r.var_trail_rule = true;
  } else {
    r.trail_len = r.rule_len;
  }
  return concat_machines(rn, head, trail);
}

// pattern$: the line end is a trailing context of one character.
int lineEndContext(int machine) {
  Run& rn = run();
  Reader& r = reader();
  if (r.trail_seen)
    syntaxError("trailing context used twice");
  else if (r.prev_continued)
    madeVariableByPipe();
  r.trail_seen = true;
  if (!r.var_length) r.head_len = r.rule_len;
  ++r.rule_len;
  r.trail_len = 1;
  const int epsilon = new_nfa_state(rn, kEpsilon);
  return concat_machines(rn, machine, concat_machines(rn, epsilon, new_nfa_state(rn, '\n')));
}

void startTrailingContext() {
  Reader& r = reader();
  if (r.trail_seen)
    syntaxError("trailing context used twice");
  else
    r.trail_seen = true;
  if (r.var_length)
    r.var_length = false;
  else
    r.head_len = r.rule_len;
  r.rule_len = 0;
  run().nfa.state_kind = kTrailingState;
}

// e{n,m}. Zero repetitions are allowed: e{0,m} matches 0 to m times, e{0,0}
// only the empty string.
int repeatRange(int machine, int low, int high) {
  Run& rn = run();
  reader().var_length = true;
  if (low > high || low < 0) {
    syntaxError("bad iteration values");
    return machine;
  }
  if (low > 0) return repeat_machine(rn, machine, low, high);
  if (high == 0) return new_nfa_state(rn, kEpsilon);
  return opt_machine(rn, repeat_machine(rn, machine, 1, high));
}

// e{n,}
int repeatAtLeast(int machine, int low) {
  reader().var_length = true;
  if (low <= 0) {
    syntaxError("iteration value must be positive");
    return machine;
  }
  return repeat_machine(run(), machine, low, -1);
}

// e{n}
int repeatExactly(int machine, int count) {
  reader().var_length = true;
  if (count <= 0) {
    syntaxError("iteration value must be positive");
    return machine;
  }
  return concat_machines(run(), machine, copy_machine_n(run(), machine, count - 1));
}

// A class that reaches a pattern splits the equivalence classes. Codes beyond
// the character set are left to the later check that reports them.
void registerClass(int cls) {
  Run& rn = run();
  if (!rn.options.equivalenceClasses) return;
  const int size = rn.options.charsetSize;
  std::vector<unsigned char> members;
  for (unsigned char c : class_members(rn, cls))
    if (c < size) members.push_back(c);
  class_ec_split(members, rn.classes.ec_next, rn.classes.ec_of, size, size);
}

int classState(int cls) {
  ++reader().rule_len;
  return new_nfa_state(run(), -cls);
}

int anyCharacter() {
  Run& rn = run();
  Reader& r = reader();
  if (!r.any_class_made) {
    r.any_class = new_class(rn);
    class_add(rn, r.any_class, '\n');
    negate_class(rn, r.any_class);
    registerClass(r.any_class);
    r.any_class_made = true;
  }
  return classState(r.any_class);
}

// A bracket class as a pattern or an operand of {-} and {+} uses: sorted and
// registered with the equivalence-class builder.
int preparedClass(int cls) {
  Reader& r = reader();
  if (!r.class_sorted) {
    std::span<unsigned char> members = class_members(run(), cls);
    shell_sort_chars(members, static_cast<int>(members.size()), true);
  }
  registerClass(cls);
  return cls;
}

int bracketClassState(int cls) { return classState(preparedClass(cls)); }

// The characters a class matches, negation applied, over the character set.
std::vector<bool> classCharacters(int cls) {
  Run& rn = run();
  std::vector<bool> in(256, false);
  for (unsigned char c : class_members(rn, cls)) in[c] = true;
  if (rn.classes.classes[static_cast<std::size_t>(cls)].negated) {
    for (int c = 0; c < 256; ++c) in[static_cast<std::size_t>(c)] = c < rn.options.charsetSize && !in[static_cast<std::size_t>(c)];
  }
  return in;
}

// first{-}second and first{+}second: a new class of the characters of the
// first without (or with) those of the second, in ascending order, NUL last.
int combinedClass(int first, int second, bool difference) {
  Run& rn = run();
  std::vector<bool> characters = classCharacters(first);
  const std::vector<bool> other = classCharacters(second);
  for (std::size_t c = 0; c < characters.size(); ++c)
    characters[c] = difference ? characters[c] && !other[c] : characters[c] || other[c];
  const int cls = new_class(rn);
  for (int c = 1; c < 256; ++c)
    if (characters[static_cast<std::size_t>(c)]) class_add(rn, cls, c);
  if (characters[0]) class_add(rn, cls, 0);
  return cls;
}

int classExpressionState(int cls) {
  registerClass(cls);
  return classState(cls);
}

int characterState(int c) {
  ++reader().rule_len;
  return new_nfa_state(run(), folded(c));
}

int newClass() {
  reader().class_sorted = true;
  reader().last_class_char = 0;
  return new_class(run());
}

void addClassCharacter(int cls, int c) {
  Reader& r = reader();
  c = folded(c);
  class_add(run(), cls, c);
  r.class_sorted = r.class_sorted && c > r.last_class_char;
  r.last_class_char = c;
}

// [:name:] inside a bracket class; with -i [:upper:] and [:lower:] are letters
// of either case, as every letter is.
void addNamedClass(int cls, int named) {
  if (named == 0) return;  // unknown, and reported
  for (int c = 0; c < 128; ++c)
    if (named_class_has(named, c)) addClassCharacter(cls, c);
}

void addClassRange(int cls, int first, int last) {
  Reader& r = reader();
  if (first > last) {
    syntaxError("negative range in character class");
    return;
  }
  first = folded(first);
  last = folded(last);
  for (int c = first; c <= last; ++c) class_add(run(), cls, c);
  r.class_sorted = r.class_sorted && first > r.last_class_char;
  r.last_class_char = last;
}

// The rule that matches any character no other rule matches, in every start
// condition: it echoes the character, or with -s stops the scanner.
void addDefaultRule() {
  Run& rn = run();
  const int cls = new_class(rn);
  negate_class(rn, cls);
  const int machine = new_nfa_state(rn, -cls);
  close_rule(rn, machine, false, 0, 0);
  for (int number = 1; number <= rn.classes.startConditionCount; ++number) {
    StartCondition& condition = rn.classes.startConditions[static_cast<std::size_t>(number)];
    condition.normal_entry = branch_machines(rn, condition.normal_entry, machine);
  }
  rn.actionText->write(rn.options.suppressDefaultRule ? "YY_FATAL_ERROR( \"zededod scanner jammed\" )" : "ECHO");
  rn.actionText->write(";\n\tYY_BREAK\n");
}

%}

%pure_parser

%token T_CHAR 258 T_NUMBER 259 T_SECTION_END 260 T_INCL_DECL 261 T_EXCL_DECL 262
%token T_BLANK 263 T_NAME 264 T_PREV_CLASS 265 T_EOF_MARK 266
%token T_SCOPE 267 T_CLASS_DIFFERENCE 268 T_CLASS_UNION 269 T_NAMED_CLASS 270

%%

spec            : spec_start defs defs_end rule_list rule_start
                    { addDefaultRule(); }
                ;

spec_start      : /* empty */
                    { declare_start_condition(run(), "INITIAL", false); }
                ;

defs            : defs decl_kind T_BLANK decl_names '\n'
                | /* empty */
                | error '\n'
                    { recoveryError("unknown error processing section 1"); }
                ;

defs_end        : T_SECTION_END
                ;

decl_kind       : T_INCL_DECL
                    { reader().exclusive = false; }
                | T_EXCL_DECL
                    { reader().exclusive = true; }
                ;

decl_names      : decl_names T_BLANK T_NAME
                    { declareNamedCondition(); }
                | T_NAME
                    { declareNamedCondition(); }
                | error
                    { recoveryError("bad start condition list"); }
                ;

rule_list       : rule_list rule_start rule_line '\n'
                | /* empty */
                ;

rule_start      : /* empty */
                    { startRule(); }
                ;

rule_line       : cond_prefix '^' pattern
                    { finishRule($3, true, Conditions::kActive); }
                | cond_prefix pattern
                    { finishRule($2, false, Conditions::kActive); }
                | '^' pattern
                    { finishRule($2, true, Conditions::kNonExclusive); }
                | pattern
                    { finishRule($1, false, Conditions::kNonExclusive); }
                | cond_prefix T_EOF_MARK
                    { emit_eof_cases(run(), reader().active_conds); }
                | T_EOF_MARK
                    { eofForAllConditions(); }
                | error
                    { recoveryError("unrecognized rule"); }
                ;

cond_prefix     : cond_open cond_names '>'
                | scope
                | scope '<' cond_names '>'
                ;

cond_open       : '<'
                    { reader().active_conds.clear(); }
                ;

scope           : T_SCOPE
                    { enterScope(); }
                ;

cond_names      : cond_names ',' cond_name
                | cond_name
                | error
                    { recoveryError("bad start condition list"); }
                ;

cond_name       : T_NAME
                    { addActiveCondition(); }
                | '*'
                    { addAllConditions(); }
                ;

pattern         : slash_head alternation
                    { $$ = trailingContext($1, $2); }
                | slash_head alternation '$'
                    { syntaxError("trailing context used twice"); }
                | alternation '$'
                    { $$ = lineEndContext($1); }
                | alternation
                    {
                      Reader& r = reader();
                      if (r.trail_seen) {
                        if (r.var_length && r.head_len == 0)
                          r.var_trail_rule = true;
                        else
                          r.trail_len = r.rule_len;
                      }
                    }
                ;

alternation     : alternation '|' sequence
                    {
                      reader().var_length = true;
                      $$ = alt_machines(run(), $1, $3);
                    }
                | sequence
                ;

slash_head      : alternation '/'
                    { startTrailingContext(); }
                ;

sequence        : sequence element
                    { $$ = concat_machines(run(), $1, $2); }
                | element
                ;

element         : element '*'
                    {
                      reader().var_length = true;
                      $$ = star_machine(run(), $1);
                    }
                | element '+'
                    {
                      reader().var_length = true;
                      $$ = plus_machine(run(), $1);
                    }
                | element '?'
                    {
                      reader().var_length = true;
                      $$ = opt_machine(run(), $1);
                    }
                | element '{' T_NUMBER ',' T_NUMBER '}'
                    { $$ = repeatRange($1, $3, $5); }
                | element '{' T_NUMBER ',' '}'
                    { $$ = repeatAtLeast($1, $3); }
                | element '{' T_NUMBER '}'
                    { $$ = repeatExactly($1, $3); }
                | '.'
                    { $$ = anyCharacter(); }
                | bracket_class
                    { $$ = bracketClassState($1); }
                | T_PREV_CLASS
                    { $$ = classState($1); }
                | class_expression
                    { $$ = classExpressionState($1); }
                | '"' quoted_chars '"'
                    { $$ = $2; }
                | '(' alternation ')'
                    { $$ = $2; }
                | T_CHAR
                    { $$ = characterState($1); }
                ;

class_expression : class_operand T_CLASS_DIFFERENCE class_operand
                    { $$ = combinedClass($1, $3, true); }
                | class_operand T_CLASS_UNION class_operand
                    { $$ = combinedClass($1, $3, false); }
                | class_expression T_CLASS_DIFFERENCE class_operand
                    { $$ = combinedClass($1, $3, true); }
                | class_expression T_CLASS_UNION class_operand
                    { $$ = combinedClass($1, $3, false); }
                ;

class_operand   : bracket_class
                    { $$ = preparedClass($1); }
                | T_PREV_CLASS
                ;

bracket_class   : '[' class_items ']'
                    { $$ = $2; }
                | '[' '^' class_items ']'
                    {
                      negate_class(run(), $3);
                      $$ = $3;
                    }
                ;

class_items     : class_items T_CHAR '-' T_CHAR
                    { addClassRange($1, $2, $4); }
                | class_items T_CHAR
                    { addClassCharacter($1, $2); }
                | class_items T_NAMED_CLASS
                    { addNamedClass($1, $2); }
                | /* empty */
                    { $$ = newClass(); }
                ;

quoted_chars    : quoted_chars T_CHAR
                    { $$ = concat_machines(run(), $1, characterState($2)); }
                | /* empty */
                    { $$ = new_nfa_state(run(), kEpsilon); }
                ;

%%

int yylex(YYSTYPE* value) { return next_token(run(), *value); }

// The error productions give the messages, so a syntax error found by the
// parser itself says nothing more.
void yyerror(const char*) {}

static_assert(T_CHAR == Token::kChar && T_NUMBER == Token::kNumber && T_SECTION_END == Token::kSectionEnd &&
                  T_INCL_DECL == Token::kInclusiveDecl && T_EXCL_DECL == Token::kExclusiveDecl &&
                  T_BLANK == Token::kBlank && T_NAME == Token::kName && T_PREV_CLASS == Token::kPreviousClass &&
                  T_EOF_MARK == Token::kEofMark && T_SCOPE == Token::kScope &&
                  T_CLASS_DIFFERENCE == Token::kClassDifference && T_CLASS_UNION == Token::kClassUnion &&
                  T_NAMED_CLASS == Token::kNamedClass,
              "the grammar's token numbers are the token layer's");

}  // namespace

int parse_rules(Run& runToRead) {
  struct Scope {
    Run* saved;
    ~Scope() { currentRun = saved; }
  } scope{currentRun};
  currentRun = &runToRead;
  return yyparse();
}

}  // namespace VeduDaviz
