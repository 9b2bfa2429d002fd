// The reentrant and prefixed forms of the generated scanner, its programming
// interface and its header (forms.h says what comes in and what goes out).
#include "forms.h"

#include <algorithm>
#include <cctype>

#include "c_code.h"
#include "phases.h"

namespace VeduDaviz {

namespace {

using yarel::format;

// The scanner's fields that only the scanner's own code names: the skeleton's
// state, the code writers' (the last accepting state, REJECT's, yymore()'s,
// the parts of direct code) and the stacks of the interface. The type comes
// before the name, what follows it after. `when` says which scanners have it.
enum class When { kAlways, kBacksUp, kReject, kTrailing, kYymore, kDirect };
// Types end in a blank or a star so that writeScannerObject can set type, name and suffix side by
// side: "long ", "yy_offsets" and "[4]" give `long yy_offsets[4];`.
struct Field {
  const char* type;
  const char* name;
  const char* suffix;
  When when;
};
// The table serves twice: writeScannerObject makes struct members of it, and choose_scanner_form
// hands the names to the rewriter, which puts `yyg->` before them. A member missing here would
// stay a bare name in the reentrant scanner. yylval_r and yylloc_r are marked kAlways but still
// depend on the form, which writeScannerObject checks by name.
constexpr Field kFields[] = {
    {"YY_BUFFER_STATE ", "yy_current_buffer", "", When::kAlways},
    {"YY_BUFFER_STATE ", "yy_orphan_buffer", "", When::kAlways},
    {"YY_CHAR *", "yy_ch_buf", "", When::kAlways},
    {"int ", "yy_n_chars", "", When::kAlways},
    {"YY_CHAR *", "yy_c_buf_p", "", When::kAlways},
    {"YY_CHAR ", "yy_hold_char", "", When::kAlways},
    {"YY_CHAR *", "yy_text_end", "", When::kAlways},
    {"int ", "yy_did_buffer_switch", "", When::kAlways},
    {"int ", "yy_init", "", When::kAlways},
    {"int ", "yy_start", "", When::kAlways},
    {"YY_CHAR *", "yy_lines_p", "", When::kAlways},
    {"long ", "yy_offsets", "[4]", When::kAlways},
    {"int ", "yy_text_inside", "", When::kAlways},
    {"YY_BUFFER_STATE *", "yy_buffer_stack", "", When::kAlways},
    {"int ", "yy_buffer_stack_top", "", When::kAlways},
    {"int ", "yy_buffer_stack_max", "", When::kAlways},
    {"int *", "yy_start_stack", "", When::kAlways},
    {"int ", "yy_start_stack_ptr", "", When::kAlways},
    {"int ", "yy_start_stack_depth", "", When::kAlways},
    {"int ", "yy_bol_set", "", When::kAlways},
    {"int ", "yy_zededod_debug", "", When::kAlways},
    {"YYSTYPE *", "yylval_r", "", When::kAlways},
    {"YYLTYPE *", "yylloc_r", "", When::kAlways},
    {"yy_state_type ", "yy_last_accepting_state", "", When::kBacksUp},
    {"YY_CHAR *", "yy_last_accepting_cpos", "", When::kBacksUp},
    {"yy_state_type ", "yy_state_buf", "[YY_BUF_SIZE + 2]", When::kReject},
    {"yy_state_type *", "yy_state_ptr", "", When::kReject},
    {"YY_CHAR *", "yy_full_match", "", When::kReject},
    {"int ", "yy_lp", "", When::kReject},
    {"int ", "yy_looking_for_trail_begin", "", When::kTrailing},
    {"int ", "yy_full_lp", "", When::kTrailing},
    {"int *", "yy_full_state", "", When::kTrailing},
    {"int ", "yy_more_flag", "", When::kYymore},
    {"int ", "yy_doing_yy_more", "", When::kYymore},
    {"int ", "yy_more_len", "", When::kYymore},
    {"YY_CHAR *", "yy_direct_cp", "", When::kDirect},
    {"yy_state_type ", "yy_direct_state", "", When::kDirect},
};

// The fields the program's code names too (yytext in an action, ...): macros
// name them, so that the program's code needs no rewriting.
struct VisibleField {
  // The member in the object is called name plus "_r", and a macro with the plain name leads to
  // it: `yytext` stands for `yyg->yytext_r`.
  const char* type;
  const char* name;
};
// These names are not given to the rewriter: their macros do the same work, and they do it in code
// that is not rewritten too.
constexpr VisibleField kVisibleFields[] = {
    {"FILE *", "yyin"},   {"FILE *", "yyout"},   {"char *", "yytext"},         {"int ", "yyleng"},
    {"int ", "yylineno"}, {"YY_EXTRA_TYPE ", "yyextra"},
};

// The routines that take the scanner as their last argument in the reentrant
// form. yylex_init and yylex_init_extra make the scanner and are not among them.
constexpr const char* kScannerRoutines[] = {
    "yylex", "yyrestart", "yy_create_buffer", "yy_switch_to_buffer", "yy_delete_buffer", "yy_flush_buffer",
    "yy_scan_string", "yy_scan_bytes", "yy_scan_buffer", "yypush_buffer_state", "yypop_buffer_state",
    "yy_current_buffer_state", "yyinput", "yyunput", "yywrap", "yylex_destroy", "yyalloc", "yyrealloc", "yyfree",
    "yyget_text", "yyget_leng", "yyget_in", "yyset_in", "yyget_out", "yyset_out", "yyget_lineno", "yyset_lineno",
    "yyget_extra", "yyset_extra", "yyget_lval", "yyset_lval", "yyget_lloc", "yyset_lloc", "yyget_debug",
    "yyset_debug",
    // The skeleton's own.
    "yy_read_input", "yy_count_lines", "yy_in_buffer", "yy_note_positions", "yy_move_positions", "yy_grow_buffer",
    "yy_hide_from", "yy_unhide", "yy_hide_high", "yy_get_next_buffer", "yy_get_previous_state", "yy_try_NUL_trans",
    "yy_initialise", "yy_load_buffer_state", "yy_save_buffer_state", "yy_text_end_back", "yy_free_orphan",
    "yy_read_on", "yy_make_room_in_front", "yy_less", "yy_push_state", "yy_pop_state", "yy_top_state"};

// The names a scanner exports, which a prefix renames. The program's variables
// among them are fields of a reentrant scanner, and not exported.
constexpr const char* kExportedRoutines[] = {
    "yylex", "yyrestart", "yy_create_buffer", "yy_switch_to_buffer", "yy_delete_buffer", "yy_flush_buffer",
    "yy_scan_string", "yy_scan_bytes", "yy_scan_buffer", "yypush_buffer_state", "yypop_buffer_state",
    "yy_current_buffer_state", "yyinput", "yyunput", "yylex_init", "yylex_init_extra", "yylex_destroy", "yyalloc",
    "yyrealloc", "yyfree", "yyget_text", "yyget_leng", "yyget_in", "yyset_in", "yyget_out", "yyset_out",
    "yyget_lineno", "yyset_lineno", "yyget_extra", "yyset_extra", "yyget_lval", "yyset_lval", "yyget_lloc",
    "yyset_lloc", "yyget_debug", "yyset_debug", "yy_guts"};
// Entries here and in kExportedRoutines must begin with "yy", because the renaming cuts off the
// first two characters without looking at them.
constexpr const char* kExportedVariables[] = {"yyin", "yyout", "yytext", "yyleng", "yylineno", "yy_zededod_debug",
                                              "yylval", "yylloc"};

// Names of the interface whose use in the program's code asks for it.
constexpr const char* kInterfaceNames[] = {
    "yylex_destroy", "yypush_buffer_state", "yypop_buffer_state", "yy_scan_buffer", "yy_set_bol", "YY_AT_BOL",
    "yy_set_interactive", "YY_USER_INIT", "yyget_text", "yyget_leng", "yyget_in", "yyset_in", "yyget_out",
    "yyset_out", "yyget_lineno", "yyset_lineno", "yyget_extra", "yyset_extra", "yyget_debug", "yyset_debug",
    "yyextra", "yyalloc", "yyrealloc", "yyfree"};

// These words can stand before a name that is used, as in `return yy_start`. Any other word before
// a name is taken for a type by declares().
bool isKeyword(std::string_view word) {
  return word == "return" || word == "else" || word == "case" || word == "do" || word == "sizeof" || word == "goto";
}
// The first character is enough, since the tokenizer delivers whole tokens.
bool isWordToken(std::string_view token) {
  return !token.empty() && (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_');
}
// A name after this token is declared (a type, or a pointer to one), not used.
bool declares(std::string_view prev, std::string_view prevPrev) {
  // `int yy_start` declares the name, while `return yy_start` uses it.
  if (isWordToken(prev)) return !isKeyword(prev);
  // A star alone does not tell a pointer's declaration from a dereference, so the token before it
  // decides: `YY_CHAR *yy_cp` and `YY_CHAR **yy_cp` declare, `= *yy_c_buf_p` and `return
  // *yy_c_buf_p` use.
  return prev == "*" && ((isWordToken(prevPrev) && !isKeyword(prevPrev)) || prevPrev == "*");
}

// Text of nothing but blanks, tabs and newlines gives the empty string, which callers test to see
// whether an argument list is empty.
std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\n");
  return std::string(text.substr(first, last - first + 1));
}

// The identifiers of the program's code (definitions, actions, user code),
// read once.
std::set<std::string, std::less<>> programIdentifiers(const Run& run) {
  // std::less<> lets the set be searched with a string_view without building a string.
  std::set<std::string, std::less<>> names;
  const std::string_view texts[] = {run.definitionsCode, run.actionText->contents(), run.userCode};
  for (const std::string_view text : texts) {
    yarel::CodeTokens tokens(text);
    // Names that begin with neither "yy" nor "YY" are dropped, so the result can answer questions
    // about the scanner's own names and no others.
    for (yarel::CodeToken token = tokens.next(); token.kind != yarel::CodeToken::Kind::kEnd; token = tokens.next())
      if (token.kind == yarel::CodeToken::Kind::kIdentifier &&
          (token.text.starts_with("yy") || token.text.starts_with("YY")))
        names.emplace(token.text);
  }
  return names;
}

// The code uses `name` as a pointer: `name->` or `*name`.
bool usesAsPointer(const Run& run, std::string_view name) {
  const std::string_view texts[] = {run.definitionsCode, run.actionText->contents(), run.userCode};
  for (const std::string_view text : texts) {
    yarel::CodeTokens tokens(text);
    yarel::CodeToken previous;
    for (yarel::CodeToken token = tokens.next(); token.kind != yarel::CodeToken::Kind::kEnd; token = tokens.next()) {
      if (token.kind == yarel::CodeToken::Kind::kIdentifier && token.text == name) {
        // The test comes first because `*yylval` is settled by the token already read, without
        // looking ahead.
        if (previous.is('*')) return true;
        // The look-ahead takes tokens from the same stream, so they do not come round again in the
        // loop. The second is taken after a '-' and not otherwise.
        const yarel::CodeToken after = tokens.next();
        const yarel::CodeToken arrow = after.is('-') ? tokens.next() : yarel::CodeToken{};
        // '-' and '>' come as two tokens, and they make an arrow if nothing lies between them:
        // with '-' at offset 10, '>' must be at 11.
        if (after.is('-') && arrow.is('>') && arrow.offset == after.offset + 1) return true;
        // The last token taken by the look-ahead becomes the previous one, so that a star among
        // them still counts for the name that follows.
        previous = arrow.kind != yarel::CodeToken::Kind::kEnd ? arrow : after;
        continue;
      }
      previous = token;
    }
  }
  return false;
}

// Tells whether this scanner's struct gets the fields marked `when`. It reads the results of the
// analysis in run (backtracking states, REJECT, variable trailing context), so these must be
// settled before the object is written.
bool fieldPresent(const Run& run, When when) {
  switch (when) {
    case When::kAlways: return true;
    // Direct code gets the last accepting state and position even when no state of the automaton
    // backs up.
    case When::kBacksUp: return run.dfa.backtrackingStates > 0 || run.options.directCode;
    case When::kReject: return run.reject_used;
    // Variable trailing context needs its fields together with REJECT's, hence both conditions.
    case When::kTrailing: return run.reject_used && run.var_trail_rules;
    case When::kYymore: return run.yymore_used;
    case When::kDirect: return run.options.directCode;
  }
  // Not reached for the listed values; it gives the function a result on the path after the
  // switch.
  return false;
}

// ---------------------------------------------------------------------------
// Inserts

// At the top: the prefix's names, the scanner's type and the extra data's.
void writeNames(Run& run) {
  const ScannerForm& form = run.form;
  std::string text;
  if (form.prefix != "yy") {
    text += format("/* The names of this scanner begin with \"%s\". */\n", form.prefix.c_str());
    // Replaces the leading "yy" by the prefix: with the prefix "calc", yylex becomes `#define
    // yylex calclex` and yy_scan_bytes becomes `#define yy_scan_bytes calc_scan_bytes`. The
    // scanner's code can go on using the yy names.
    const auto rename = [&](std::string_view name) {
      text += format("#define %s %s%s\n", std::string(name).c_str(), form.prefix.c_str(),
                     std::string(name.substr(2)).c_str());
    };
    for (const char* name : kExportedRoutines) rename(name);
    if (!form.reentrant)
      for (const char* name : kExportedVariables) rename(name);
    // Without a yywrap() of the program's the scanner's own stands in, unrenamed.
    if (run.yywrap_mentioned) rename("yywrap");
  }
  if (form.reentrant) {
    // The interface's declarations contain the same typedef under the same guard, so the macro set
    // here keeps it from being written twice for the compiler.
    text += "#ifndef YY_TYPEDEF_YY_SCANNER_T\n#define YY_TYPEDEF_YY_SCANNER_T\n";
    text += "typedef void *yyscan_t;\n#endif\n";
  }
  // The program's renamed yywrap(), which the skeleton leaves undeclared as a
  // macro of the program's.
  if (form.prefix != "yy" && run.yywrap_mentioned) {
    // What has been gathered must go out before the prototype, which code_text writes at once.
    // Otherwise `yywrap` would be declared before its #define, and yyscan_t used before its
    // typedef.
    run.out(text);
    text.clear();
    // Written in the classic form; for a reentrant scanner the rewriter turns `( void )` into `(
    // yyscan_t yyscanner )`.
    code_text(run, run.yywrap_static ? "static int yywrap( void );\n" : "int yywrap( void );\n");
  }
  // Must come before the scanner object, which falls back to `void *` when YY_EXTRA_TYPE is not
  // defined by then.
  if (!run.options.extraType.empty()) text += "#define YY_EXTRA_TYPE " + run.options.extraType + "\n";
  // The interface's declarations test this macro, so their own typedef of YY_BUFFER_STATE drops
  // out in the scanner.
  text += "#define YY_TYPEDEF_YY_BUFFER_STATE\n";
  run.out(text);
}

// With fullSpeed a state is a pointer to its transitions, otherwise a number. The choice is made
// in one place because members such as yy_last_accepting_state have this type.
std::string stateTypeDefinition(const Run& run) {
  return run.options.fullSpeed ? "typedef const struct yy_trans_info *yy_state_type;\n"
                               : "typedef int yy_state_type;\n";
}

// In place of the classic scanner's variables: the object that holds them.
void writeScannerObject(Run& run) {
  const ScannerForm& form = run.form;
  std::string text = "#ifndef YY_EXTRA_TYPE\n#define YY_EXTRA_TYPE void *\n#endif\n";
  // The typedef stands before the struct because some of the struct's members use it.
  text += stateTypeDefinition(run);
  text += "\n/* All of the scanner's state: a yyscan_t points to one. */\n";
  text += "struct yy_guts\n    {\n";
  for (const VisibleField& field : kVisibleFields) text += format("    %s%s_r;\n", field.type, field.name);
  for (const Field& field : kFields) {
    const std::string_view name = field.name;
    // Without the pointer form nothing hands the scanner a YYSTYPE or YYLTYPE, so the members that
    // need those types are left out.
    if ((name == "yylval_r" && !form.pointer) || (name == "yylloc_r" && !form.location)) continue;
    if (fieldPresent(run, field.when)) text += format("    %s%s%s;\n", field.type, field.name, field.suffix);
  }
  text += "    };\n\n";
  text += "/* The program's names for the current scanner's fields. */\n";
  // The macros expand to an expression on `yyg`, so they work where a local of that name is in
  // scope. The rewriter declares it at the start of the functions that take the scanner.
  for (const VisibleField& field : kVisibleFields) text += format("#define %s yyg->%s_r\n", field.name, field.name);
  // The macro follows the way the program writes the name: `yylval->num` needs the pointer itself,
  // `yylval.num` needs the value it points to.
  if (form.pointer) text += form.valueIsPointer ? "#define yylval yyg->yylval_r\n" : "#define yylval (*yyg->yylval_r)\n";
  if (form.location)
    text += form.locationIsPointer ? "#define yylloc yyg->yylloc_r\n" : "#define yylloc (*yyg->yylloc_r)\n";
  // Goes out directly and not through code_text, since the text already has its final, reentrant
  // form.
  run.out(text);
}

void writeInterface(Run& run);

void writeInsert(Run& run, std::string_view name) {
  // Without the interface the scanner keeps its plain form, and the insert lines leave no trace. A
  // name that matches none of the three is passed over as well.
  if (!run.form.interface) return;
  if (name == "names")
    writeNames(run);
  else if (name == "scanner")
    writeScannerObject(run);
  else if (name == "interface")
    writeInterface(run);
}

// ---------------------------------------------------------------------------
// The header

// The interface in the classic form; the header's writer gives it the form and
// the names of the scanner.
constexpr const char* kHeaderInterface = R"(%if reentrant
#ifndef YY_TYPEDEF_YY_SCANNER_T
#define YY_TYPEDEF_YY_SCANNER_T
typedef void *yyscan_t;
#endif
%endif
#ifndef YY_TYPEDEF_YY_BUFFER_STATE
#define YY_TYPEDEF_YY_BUFFER_STATE
typedef struct yy_buffer_state *YY_BUFFER_STATE;
#endif
#ifndef YY_TYPEDEF_YY_SIZE_T
#define YY_TYPEDEF_YY_SIZE_T
typedef size_t yy_size_t;
#endif

%if reentrant
int yylex_init( yyscan_t *scanner );
int yylex_init_extra( YY_EXTRA_TYPE extra, yyscan_t *scanner );
%else
extern FILE *yyin, *yyout;
extern char *yytext;
extern int yyleng;
extern int yylineno;
%endif
%if header
int yylex( void );
%endif
int yylex_destroy( void );
void yyrestart( FILE *input_file );
YY_BUFFER_STATE yy_create_buffer( FILE *file, int size );
void yy_switch_to_buffer( YY_BUFFER_STATE new_buffer );
void yy_delete_buffer( YY_BUFFER_STATE buffer );
void yy_flush_buffer( YY_BUFFER_STATE buffer );
void yypush_buffer_state( YY_BUFFER_STATE new_buffer );
void yypop_buffer_state( void );
%if yy_scan_string
YY_BUFFER_STATE yy_scan_string( const char *text );
%endif
YY_BUFFER_STATE yy_scan_bytes( const char *bytes, int length );
%if yy_scan_buffer
YY_BUFFER_STATE yy_scan_buffer( char *base, yy_size_t size );
%endif
YY_BUFFER_STATE yy_current_buffer_state( void );
%if yyget_text
char *yyget_text( void );
%endif
%if yyget_leng
int yyget_leng( void );
%endif
%if yyget_in
FILE *yyget_in( void );
%endif
%if yyset_in
void yyset_in( FILE *in );
%endif
%if yyget_out
FILE *yyget_out( void );
%endif
%if yyset_out
void yyset_out( FILE *out );
%endif
%if yyget_lineno
int yyget_lineno( void );
%endif
%if yyset_lineno
void yyset_lineno( int line );
%endif
%if yyget_extra
YY_EXTRA_TYPE yyget_extra( void );
%endif
%if yyset_extra
void yyset_extra( YY_EXTRA_TYPE extra );
%endif
%if pointer
%if yyget_lval
YYSTYPE *yyget_lval( void );
%endif
%if yyset_lval
void yyset_lval( YYSTYPE *value );
%endif
%endif
%if location
%if yyget_lloc
YYLTYPE *yyget_lloc( void );
%endif
%if yyset_lloc
void yyset_lloc( YYLTYPE *location );
%endif
%endif
%if yyget_debug
int yyget_debug( void );
%endif
%if yyset_debug
void yyset_debug( int flag );
%endif
void *yyalloc( yy_size_t size );
void *yyrealloc( void *pointer, yy_size_t size );
void yyfree( void *pointer );
)";

// Keeps the lines of `text` whose `%if` conditions hold; writes each
// `%insert` line through `insert`.
template <typename Insert>
std::string chooseLines(const ScannerForm& form, std::string_view text, Insert insert) {
  std::string kept;
  // One entry for each open %if, the innermost last, so that conditions can be nested.
  std::vector<bool> conditions;
  // With no condition open this is true, so lines outside any %if are kept.
  const auto keeping = [&] { return std::all_of(conditions.begin(), conditions.end(), [](bool c) { return c; }); };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The newline belongs to its line; a last line without one ends with the text.
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(start, end - start);
    start = end;
    const std::size_t blank = line.find(' ');
    // Everything after the first blank, without its newline: "%if reentrant\n" gives "reentrant",
    // "%endif\n" gives an empty word.
    const std::string word = blank == std::string_view::npos ? std::string() : trimmed(line.substr(blank + 1));
    if (line.starts_with("%if ")) {
      // Pushed even inside a part that is being dropped; otherwise the inner %endif would close
      // the outer condition.
      conditions.push_back(form.holds(word));
    } else if (line.starts_with("%else")) {
      // Turns round the innermost condition alone, so an %else within a dropped part stays dropped
      // because of the outer entry.
      if (!conditions.empty()) conditions.back() = !conditions.back();
    } else if (line.starts_with("%endif")) {
      if (!conditions.empty()) conditions.pop_back();
    } else if (line.starts_with("%insert ")) {
      // `kept` is passed so that the callee can write out and clear what came before, which keeps
      // the insert in its place in the text.
      if (keeping()) insert(kept, word);
    } else if (keeping()) {
      kept += line;
    }
  }
  return kept;
}

// Renames whole identifiers of `code`.
std::string renameIdentifiers(std::string_view code, const std::vector<std::pair<std::string, std::string>>& names) {
  std::string result;
  yarel::CodeTokens tokens(code);
  // Everything before this offset is already in the result. For `int yylex(` with yylex to become
  // calclex, the name is found at 4: "int " is copied, "calclex" added, and the offset moves to 9.
  std::size_t copied = 0;
  for (yarel::CodeToken token = tokens.next(); token.kind != yarel::CodeToken::Kind::kEnd; token = tokens.next()) {
    if (token.kind != yarel::CodeToken::Kind::kIdentifier) continue;
    const auto found = std::find_if(names.begin(), names.end(), [&](const auto& pair) { return pair.first == token.text; });
    if (found == names.end()) continue;
    result.append(code.substr(copied, token.offset - copied));
    result += found->second;
    copied = token.offset + token.text.size();
  }
  // The rest after the last renamed name, or the whole text if none was found.
  result.append(code.substr(copied));
  return result;
}

std::string guardOf(std::string_view name) {
  std::string guard;
  // The casts to unsigned char matter: the <cctype> functions are undefined for negative values
  // other than EOF, which a plain char can hold.
  for (const char c : name) guard += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '_';
  // A macro's name cannot begin with a digit: "my-scan.h" gives MY_SCAN_H_INCLUDED, while "1.h"
  // gives YY_1_H_INCLUDED.
  if (guard.empty() || std::isdigit(static_cast<unsigned char>(guard[0]))) guard = "YY_" + guard;
  return guard + "_INCLUDED";
}

// The declarations of the interface, for the scanner's own code and the
// program's actions.
void writeInterface(Run& run) {
  // run.form.header is not set here, so the prototype of yylex() is left out; it belongs to the
  // header file alone. The callback is empty because the text has no %insert lines.
  code_text(run, chooseLines(run.form, kHeaderInterface, [](std::string&, std::string_view) {}));
}

}  // namespace

// ---------------------------------------------------------------------------
// The rewriter

std::string CodeRewriter::rewrite(std::string_view code) {
  // Tokens are read in order and `out` grows with them, changed or not. The token history and the
  // flags are members, so they carry over to the next call, and the pieces of a scanner must be
  // passed in the order of the output.
  std::string out;
  out.reserve(code.size() + code.size() / 8);
  yarel::CodeTokens tokens(code);
  std::size_t copied = 0;
  // Two tokens of history are needed to recognise `type *name` and `->`. They are stored as
  // strings because they outlive the view into this call's code.
  const auto push = [&](std::string_view token) {
    prevPrev_ = prev_;
    prev_ = std::string(token);
  };
  for (yarel::CodeToken token = tokens.next(); token.kind != yarel::CodeToken::Kind::kEnd; token = tokens.next()) {
    // What lies between the tokens (blanks, comments) stays as it is.
    out.append(code.substr(copied, token.offset - copied));
    // From here on the token counts as copied, so each path below has to write it itself.
    copied = token.offset + token.text.size();
    const std::string_view text = token.text;
    // Blanks and tabs may stand before the parenthesis, but not a newline.
    const bool nextIsParen = copied < code.size() && code.find_first_not_of(" \t", copied) != std::string_view::npos &&
                             code[code.find_first_not_of(" \t", copied)] == '(';

    // The body must follow its parameter list directly. After a prototype the ';' clears the flag,
    // so the next unrelated '{' gets no scanner object.
    if (bodyNext_ && !token.is('{')) bodyNext_ = false;
    // Code after a preprocessor line starts afresh.
    if (!token.directive && inDirective_) prev_ = prevPrev_ = ";";
    inDirective_ = token.directive;
    // defineState_ is 0 in ordinary code, -1 after the '#' and 1 between `define` and the macro's
    // name.
    if (token.is('#') && token.directive && defineState_ == 0) {
      out += text;
      defineState_ = -1;  // the directive's name comes next
      push(text);
      continue;
    }
    if (defineState_ == -1) {
      defineState_ = text == "define" ? 1 : 0;
      out += text;
      push(text);
      continue;
    }
    // The name being defined is copied as it is: `yyg->` before it or a renaming would break the
    // directive.
    if (defineState_ == 1 && token.kind == yarel::CodeToken::Kind::kIdentifier) {
      // The macro's name; its body starts afresh.
      out += text;
      defineState_ = 0;
      // No blank is allowed for here, since in C a parenthesis belongs to the macro's parameters
      // only when it touches the name.
      if (copied < code.size() && code[copied] == '(') {
        // A macro that stands for one of the scanner's routines must take the scanner too, since
        // calls to it gain the argument: `#define yywrap() 1` becomes `#define yywrap(yyscanner)
        // 1`.
        const bool takes = functions.contains(text);
        parens_.push_back({takes ? Paren::Kind::kMacroParameters : Paren::Kind::kPlain, 0, false});
        out += '(';
        ++copied;
        parens_.back().start = out.size();
        // The parameters are names of the macro's own; skip to their end.
        const std::size_t close = code.find(')', copied);
        if (close != std::string_view::npos) {
          out.append(code.substr(copied, close - copied));
          copied = close;
          // The ')' itself comes as the next token.
          while (tokens.next().offset < close) {
          }
          const std::string inside = out.substr(parens_.back().start);
          if (takes) {
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
            out += trimmed(inside).empty() ? "yyscanner" : ", yyscanner";
          }
          parens_.pop_back();
          out += ')';
          // The loop above has taken the ')' from the tokens as well, which is why it is written
          // by hand and skipped here.
          copied = close + 1;
        }
      }
      // A ';' as history makes the body's first name count as used. With `define` still there,
      // `#define X yy_start` would look like a declaration and yy_start would stay bare.
      prev_ = prevPrev_ = ";";
      continue;
    }
    if (defineState_ == 1) defineState_ = 0;

    if (token.kind == yarel::CodeToken::Kind::kIdentifier) {
      // A renaming applies to calls and comes before the lookups below, so in the reentrant form
      // `free(p)` turns into yyfree and then gains the scanner: `yyfree(p, yyscanner)`.
      std::string name(text);
      for (const auto& [from, to] : renames)
        if (name == from && nextIsParen) name = to;
      // A name after '.' or '->' belongs to some other object and is left alone. Both tokens of
      // the arrow are checked, because a '>' by itself is a comparison: `n > yy_n_chars` does use
      // the field.
      const bool member = prev_ == "." || (prev_ == ">" && prevPrev_ == "-");
      if (!member && fields.contains(name) && !declares(prev_, prevPrev_)) {
        out += "yyg->" + name;
      } else if (!member && nextIsParen && functions.contains(name)) {
        // Prototypes count as definitions here: both have a parameter list that needs `yyscan_t
        // yyscanner`, where a call needs the bare argument.
        const bool definition = declares(prev_, prevPrev_);
        out += name;
        // The blanks before the parenthesis are kept, and the '(' is taken from the tokens here,
        // so that it is not pushed again below as a plain one.
        const std::size_t paren = code.find('(', copied);
        out.append(code.substr(copied, paren - copied));
        out += '(';
        copied = paren + 1;
        while (tokens.next().offset < paren) {
        }
        // `start` is a position in the output, not in the code, so that the text inside can be
        // read back after it has been rewritten.
        parens_.push_back({definition ? Paren::Kind::kDefinition : Paren::Kind::kCall, out.size(), name == "yylex"});
        push("(");
        continue;
      } else {
        out += name;
        // The skeleton defines yylex through YY_DECL, which takes the scanner.
        if (name == "YY_DECL") bodyNext_ = true;
      }
      push(name);
      continue;
    }
    if (token.is('(')) {
      // Plain parentheses are recorded too, so that a ')' finds its own partner: in `yyunput((c),
      // p)` the first one must not end the argument list. The 1 added is for the '(' written next.
      parens_.push_back({Paren::Kind::kPlain, out.size() + 1, false});
      out += '(';
      push(text);
      continue;
    }
    // A ')' with no partner on the stack falls through and is copied like any other token.
    if (token.is(')') && !parens_.empty()) {
      const Paren paren = parens_.back();
      parens_.pop_back();
      const std::string inside = out.substr(paren.start);
      // Blanks before the ')' are taken off and put back after the new argument, which keeps the
      // layout: `yyrestart( yyin )` becomes `yyrestart( yyin, yyscanner )`.
      std::string spaces;
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) {
        spaces.insert(spaces.begin(), out.back());
        out.pop_back();
      }
      if (paren.kind == Paren::Kind::kCall) {
        // An empty list takes the argument without a comma: `yylex()` becomes `yylex(yyscanner)`.
        out += trimmed(inside).empty() ? "yyscanner" : ", yyscanner";
      } else if (paren.kind == Paren::Kind::kDefinition) {
        const std::string leading = paren.yylex ? yylexLeading : std::string();
        if (trimmed(inside) == "void" || trimmed(inside).empty()) {
          // Removes `void`, which cannot stand beside a parameter. With the value passed by
          // pointer, `int yylex( void )` becomes `int yylex( YYSTYPE *yylval_param, yyscan_t
          // yyscanner )`.
          out.resize(paren.start);
          out += (spaces.empty() ? "" : " ") + leading + "yyscan_t yyscanner";
        } else {
          // A list that already has parameters keeps them, and the scanner comes last: `( FILE
          // *input_file, yyscan_t yyscanner )`.
          out += ", yyscan_t yyscanner";
        }
      }
      out += spaces;
      out += ')';
      // A parameter list already written with the scanner at its end counts as well, whatever the
      // function's name, so its body gets the object too.
      bodyNext_ = paren.kind == Paren::Kind::kDefinition || trimmed(inside).ends_with("yyscan_t yyscanner");
      push(text);
      continue;
    }
    if (token.is('{') && bodyNext_) {
      // The declaration of yyg goes first in the body, since the statements after it may name
      // fields, and older C wants declarations before statements.
      out += "{\n    " + scannerObject;
      bodyNext_ = false;
      push(text);
      continue;
    }
    // The backslash that continues a macro's line stays out of the history, so `return \` followed
    // by a field on the next line still counts as a use.
    if (token.kind == yarel::CodeToken::Kind::kIdentifier || text != "\\") push(text);
    out += text;
  }
  // Blanks and comments after the last token; without this line they would be lost.
  out.append(code.substr(copied));
  return out;
}

// ---------------------------------------------------------------------------

bool ScannerForm::holds(std::string_view word) const {
  // A leading '!' negates the rest of the word. A word that matches none of the names below is
  // taken for a routine's, so an unknown condition holds unless it is among the omitted ones.
  if (word.starts_with('!')) return !holds(word.substr(1));
  if (word == "reentrant") return reentrant;
  if (word == "interface") return interface;
  if (word == "pointer") return pointer;
  if (word == "location") return location;
  if (word == "stack") return stack;
  if (word == "bol") return bol;
  if (word == "main") return main;
  if (word == "header") return header;
  // The name of a routine: written unless the specification leaves it out.
  return !omitted.contains(word);
}

// Decides the form once, from the options and from the names the program's code uses. It must run
// before anything is written through code_text or the skeleton's writers, which read run.form and
// its rewriter.
void choose_scanner_form(Run& run) {
  const Options& o = run.options;
  // The program's code is read once for all the questions below, which are then lookups in the
  // set.
  const std::set<std::string, std::less<>> used = programIdentifiers(run);
  const auto usesIdentifier = [&](const Run&, std::string_view name) { return used.contains(name); };
  // A fresh form also clears the rewriter, with its names and its token history.
  run.form = ScannerForm{};
  ScannerForm* form = &run.form;
  form->reentrant = o.reentrant;
  form->prefix = o.prefix.empty() ? "yy" : o.prefix;
  form->omitted.insert(o.omittedRoutines.begin(), o.omittedRoutines.end());
  form->stack = o.stateStack;
  form->main = o.mainRoutine;
  // No option asks for this: the program's use of yy_set_bol decides.
  form->bol = usesIdentifier(run, "yy_set_bol");
  if (o.reentrant) {
    using VP = Options::ValuePointer;
    // kOn forces the pointer; kFromUse gives it when the program's code names yylval.
    form->pointer = o.valuePointer == VP::kOn || (o.valuePointer == VP::kFromUse && usesIdentifier(run, "yylval"));
    // A location pointer requires the value pointer, since yylex() takes the location as its
    // second parameter, after the value.
    form->location = form->pointer && (o.locationPointer == VP::kOn ||
                                       (o.locationPointer == VP::kFromUse && usesIdentifier(run, "yylloc")));
    form->valueIsPointer = form->pointer && usesAsPointer(run, "yylval");
    form->locationIsPointer = form->location && usesAsPointer(run, "yylloc");
  }
  // A present-day specification (an %option line, a %top block) gets the whole
  // interface, which its authors expect; another one where its code uses it.
  bool asked = run.presentDaySpecification || form->reentrant || form->prefix != "yy" || !o.headerFile.empty() ||
               form->stack || form->main || !form->omitted.empty() || !o.extraType.empty() || form->bol;
  // One use of an interface name is enough to ask for the whole interface.
  for (const char* name : kInterfaceNames) asked = asked || usesIdentifier(run, name);
  form->interface = asked;

  CodeRewriter& rewriter = form->rewriter;
  if (form->interface) rewriter.renames = {{"malloc", "yyalloc"}, {"realloc", "yyrealloc"}, {"free", "yyfree"}};
  if (form->reentrant) {
    // All the names go in, including fields this scanner's struct will lack; fieldPresent decides
    // about the members, the rewriter just about the spelling.
    for (const Field& field : kFields) rewriter.fields.insert(field.name);
    rewriter.functions.insert(std::begin(kScannerRoutines), std::end(kScannerRoutines));
    if (form->pointer)
      rewriter.yylexLeading =
          form->location ? "YYSTYPE *yylval_param, YYLTYPE *yylloc_param, " : "YYSTYPE *yylval_param, ";
    // yyscan_t is a `void *` to the program, so each function that takes it has to cast it back
    // before it can reach a field.
    rewriter.scannerObject = "struct yy_guts *yyg = (struct yy_guts *) yyscanner;";
  }
}

// Code for a scanner without the interface goes out exactly as it came in. Text meant for
// rewriting must be in the classic form, as the rewriter adds the scanner itself.
void code_text(Run& run, std::string_view code) {
  if (run.form.interface)
    run.out(run.form.rewriter.rewrite(code));
  else
    run.out(code);
}

std::string read_skeleton_section(Run& run) {
  // Chunks of the size the skeleton format was made for, each tested for the
  // marker that ends the section.
  constexpr std::size_t kChunk = 511;
  std::string section;
  std::string chunk;
  // The chunk with the marker is read but not returned, so the next call starts with the section
  // after it. If the skeleton ends first, the result is what was read until then, possibly
  // nothing.
  while (run.skeleton->getChunk(chunk, kChunk)) {
    if (chunk.size() >= 2 && chunk[0] == '%' && chunk[1] == '%') break;
    section += chunk;
  }
  return section;
}

void write_skeleton_text(Run& run, std::string_view text) {
  std::string pending = chooseLines(run.form, text, [&](std::string& kept, std::string_view name) {
    if (!run.form.interface) return;
    // An insert writes to the output at once, so the lines kept before it have to go out first.
    code_text(run, kept);
    kept.clear();
    writeInsert(run, name);
  });
  // The lines after the last insert, or the whole text if it has none.
  code_text(run, pending);
}

// Each call moves on by one section, so calls must come in the order of the skeleton's sections.
void copy_skeleton_section(Run& run) { write_skeleton_text(run, read_skeleton_section(run)); }

// Begins with a comma, so it fits after at least one other parameter. The classic form gives an
// empty string, and callers can add it without a test.
std::string scanner_parameter(const Run& run) { return run.form.reentrant ? ", yyscan_t yyscanner" : ""; }
std::string scanner_argument(const Run& run) { return run.form.reentrant ? ", yyscanner" : ""; }

void write_scanner_header(Run& run) {
  const Options& o = run.options;
  if (o.headerFile.empty()) return;
  const ScannerForm& form = run.form;
  std::string name = o.headerFile;
  const std::size_t slash = name.find_last_of("/\\");
  // The guard comes from the file's name without its directory: "out/scan.h" gives
  // SCAN_H_INCLUDED.
  const std::string guard = guardOf(slash == std::string::npos ? name : name.substr(slash + 1));

  // A copy, so that the flag set for the header does not bring the prototype of yylex() into the
  // scanner's own code.
  ScannerForm headerForm = form;
  headerForm.header = true;
  std::string body = chooseLines(headerForm, kHeaderInterface, [](std::string&, std::string_view) {});
  // The header's own rewriter: the same routines take the scanner, but no
  // field is named and nothing is renamed for allocation.
  if (form.reentrant) {
    CodeRewriter rewriter;
    rewriter.functions.insert(std::begin(kScannerRoutines), std::end(kScannerRoutines));
    rewriter.yylexLeading = form.rewriter.yylexLeading;
    // Must come before the prefix is applied: the rewriter knows the routines by their yy names
    // and would pass over `calclex`.
    body = rewriter.rewrite(body);
  }
  std::vector<std::pair<std::string, std::string>> names;
  if (form.prefix != "yy") {
    // `routine + 2` skips the "yy". Here the names themselves are replaced, where the scanner uses
    // #defines, so a program can include the headers of several scanners with different prefixes.
    for (const char* routine : kExportedRoutines) names.emplace_back(routine, form.prefix + (routine + 2));
    if (!form.reentrant)
      for (const char* variable : kExportedVariables) names.emplace_back(variable, form.prefix + (variable + 2));
  }
  // The type is written out in place of the macro, so the header neither defines YY_EXTRA_TYPE nor
  // needs it defined.
  names.emplace_back("YY_EXTRA_TYPE", o.extraType.empty() ? "void *" : o.extraType);
  body = renameIdentifiers(body, names);

  std::string text = format("/* The interface of the scanner %s, written by ZedEdod %s. */\n", o.outputName.c_str(), kVersion);
  text += "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdio.h>\n#include <stdlib.h>\n\n";
  if (form.pointer)
    text += "/* yylex() takes pointers to the parser's YYSTYPE" + std::string(form.location ? " and YYLTYPE" : "") +
            ": include the parser's header first. */\n";
  text += body;
  text += "\n#endif /* " + guard + " */\n";

  // run owns the file object, which therefore outlives this function.
  run.header = std::make_unique<GenFile>(GenFile::Kind::kCreate, o.headerFile);
  if (!run.header->ok()) run.error_with_string("could not create %s", o.headerFile);
  run.header->write(text);
}

}  // namespace VeduDaviz
