// The grammar reader's own state, shared by its four files:
//
//   lexer.cpp         characters of the grammar file -> tokens, symbol table
//   declarations.cpp  declarations section -> symbol classes, types, precedences;
//                     symbol numbering and the token definitions
//   rules.cpp         rules section -> rule list, action and guard cases, checks,
//                     and the Grammar tables
//   directives.cpp    the present-day directives and %define: one table each
//   reader.cpp        the reading sequence that ties them together
//
// One Reader lives for the duration of read_grammar; every symbol record and the
// rule list go away with it, and what later phases need is left in run.grammar.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run.h"

namespace VerezAdavo::reader {

enum class SymbolClass : std::uint8_t { kUndecided = 0, kToken = 1, kNonterminal = 2 };

struct Symbol {
  std::string name;
  std::optional<std::string> tag;  // the value type given with <...>
  // A token's alias ("+" for PLUS), as written with its quotes; its name in
  // yytname, the report and messages about the grammar.
  std::optional<std::string> alias;
  // While reading: a nonterminal's index among nonterminals; after numbering the
  // symbol number.
  int number = 0;
  int prec = 0;
  int assoc = kNoAssoc;
  int precLine = 0;  // the line of the declaration that gave the precedence
  int userNumber = 0;  // what the scanner returns for a token; 0 until assigned
  SymbolClass cls = SymbolClass::kUndecided;
};

enum class Tok {
  kEnd,
  kIdentifier,
  kNumber,
  kTypeName,
  kComma,
  kColon,
  kSemicolon,
  kBar,
  kLeftBrace,
  kIllegal,
  kTwoPercent,
  kPercentLeftCurly,
  kTokenDecl,
  kNtermDecl,
  kTypeDecl,
  kGuard,
  kUnion,
  kExpect,
  kStart,
  kLeft,
  kRight,
  kNonassoc,
  kSemanticParser,
  kPureParser,
  kPrec,
  kDirective,  // a present-day directive; the reader's `directive_` says which
  kString,     // "text": an alias; `aliasSymbol_` is its token when declared
  kEmpty,      // %empty
  kPrecedence, // %precedence
};

// One rule as read: its left-hand side, an optional %prec symbol and the
// right-hand side (generated nonterminals of mid-rule actions included).
struct RuleRec {
  Symbol* lhs = nullptr;
  Symbol* precSym = nullptr;
  std::vector<Symbol*> rhs;
};

// Code of %destructor or %printer as read, in pieces: the value reference ($$,
// with its explicit <type> if any) and the location reference (@$) are filled
// in for each symbol the code is for, from that symbol's value type.
struct SymbolCodeTemplate {
  struct Piece {
    enum class Kind { kText, kValue, kLocation } kind = Kind::kText;
    std::string text;  // kText: the code; kValue: the explicit type, if any
    bool explicitType = false;
  };
  std::vector<Piece> pieces;
  int line = 0;  // of the code's opening brace
};

// What a %destructor or %printer is for: a symbol, or the symbols of a value
// type ("<tag>"; "<*>" every typed symbol, "<>" every untyped one).
struct SymbolCodeSelector {
  Symbol* symbol = nullptr;
  std::string tag;  // when symbol is null
  int line = 0;
};

struct SymbolCodeDeclaration {
  SymbolCodeTemplate code;
  std::vector<SymbolCodeSelector> selectors;
};

constexpr int kMaxName = 1024;      // characters of a name that are kept
constexpr int kMaxTypeName = 1023;  // longest type tag

// ASCII classification: bytes above 127 are neither letters nor digits, whatever
// locale the host program runs in.
inline bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isOctalDigit(int c) { return c >= '0' && c <= '7'; }
inline bool isNameChar(int c) { return isLetter(c) || isDigit(c) || c == '_' || c == '.'; }

class Reader {
 public:
  explicit Reader(Run& run);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The whole reading sequence; leaves the tables in run.grammar.
  void read();

  // ---- lexer.cpp ----
  int skip_blanks();
  Tok next_token();
  void push_back_token(Tok kind);
  Symbol* lookup_symbol(std::string_view name);

  // ---- declarations.cpp ----
  void read_declaration_section();
  void read_token_declaration(SymbolClass give, SymbolClass refuse);
  void read_type_declaration();
  void read_union_declaration();
  void read_start_declaration();
  void read_expect_declaration();
  void read_precedence_declaration(int assoc);
  void number_symbols();

  // ---- directives.cpp ----
  // A present-day directive: its name, what it takes and what it sets.
  struct Directive;
  // The directive named `word` (after its '%'), or null when there is none.
  static const Directive* find_directive(std::string_view word);
  void read_directive(const Directive& directive);
  // ---- runtime_declarations.cpp ----
  // After the rules: the destructors and printers for each symbol, and the
  // location type the parser's kind of locations asks for.
  void finish_runtime();
  void write_present_day_header();

  // ---- rules.cpp ----
  void read_rules_section();
  void check_rules();
  void build_tables();

 private:
  // lexer.cpp
  int getc();
  void ungetc();
  int peekc() const;  // the next character, left unread
  void skip_comment_body();
  void skip_line_comment_body();
  Tok read_identifier(int first);
  Tok read_literal();
  Tok read_string();
  Tok alias_as_identifier(Tok t);
  Tok next_symbol_token();
  int read_literal_code();
  Tok read_type_tag();
  Tok read_percent_keyword();
  int read_number(int first);
  int accumulate_digits(int& c);

  // declarations.cpp
  void copy_definition_block();
  void copy_quoted(GenFile* out, int quote);
  void copy_comment_body(GenFile* out, std::string* also, const char* unterminatedMessage);
  int copy_line_comment_body(GenFile* out, std::string* also, bool inBlock);
  void write_code_blocks(GenFile* out, const std::vector<GrammarSettings::Code>& blocks);
  void give_tag(Symbol* symbol, const std::optional<std::string>& tag);
  void set_user_number(Symbol* symbol, int number);
  void make_nonterminal(Symbol* symbol);
  int peek_non_blank();
  void write_decl_and_header(std::string_view text);
  void write_token_definitions(GenFile* out);

  // directives.cpp
  void read_define();
  void read_code();
  DirectiveValue read_directive_value();
  std::string read_quoted_value();
  std::string read_braced_code();
  void warn(const char* format, ...) YAREL_PRINTF(2, 3);

  // rules.cpp
  Tok read_rules_type_declaration();
  Tok read_rule(Tok first);
  void count_rule();
  void count_item();
  void add_generated_rule(RuleRec& current, const std::optional<std::string>& type);
  void emit_action_case(const RuleRec& rule, int stackOffset);
  void emit_guard_case(const RuleRec& rule, int stackOffset);
  void write_case_heading(GenFile* out);
  int copy_element(GenFile* out, int c, const RuleRec& rule, int stackOffset, bool inGuard);
  int copy_value_reference(GenFile* out, const RuleRec& rule, int stackOffset);
  int copy_location_reference(GenFile* out, int stackOffset, bool inGuard);
  void write_location_type(GenFile* out);
  void end_copied_declarations();
  void write_header_declarations();

  // runtime_declarations.cpp
  void read_params(std::vector<Runtime::Param>& into, const char* directive);
  void read_symbol_code(std::vector<SymbolCodeDeclaration>& into, const char* directive);
  SymbolCodeTemplate read_symbol_code_template();
  void resolve_symbol_code(const std::vector<SymbolCodeDeclaration>& declarations, const char* directive,
                           std::vector<Runtime::SymbolCode>& into);
  std::string location_type_text() const;

  Run& run_;
  GenFile* in_;

  // Symbol table: records in creation order, found by name through the index.
  std::deque<Symbol> symbols_;
  std::map<std::string_view, Symbol*> symbolIndex_;
  int nsyms_ = 1;  // number 0 is the end-of-input token
  int nvars_ = 0;
  Symbol* errorSymbol_ = nullptr;

  // Lexer state.
  std::string tokenText_;
  Symbol* symval_ = nullptr;
  int numval_ = 0;
  const Directive* directive_ = nullptr;  // with Tok::kDirective
  Symbol* aliasSymbol_ = nullptr;          // with Tok::kString
  std::map<std::string, Symbol*, std::less<>> aliases_;  // by the text as written, quotes included
  bool hasPushedBack_ = false;
  Tok pushedKind_ = Tok::kEnd;
  Symbol* pushedSymbol_ = nullptr;

  // Declarations.
  int precLevel_ = 0;
  Symbol* startSymbol_ = nullptr;
  bool startSeen_ = false;
  bool unionSeen_ = false;
  std::size_t unionStart_ = 0;     // where the union begins in the declarations text
  std::string unionText_;          // the union as the header gets it
  std::string requiresCode_;       // %code requires, as the header gets it
  bool semanticParser_ = false;
  bool pureParser_ = false;
  bool translationFlag_ = true;
  int expectedConflicts_ = 0;

  // Rules.
  std::vector<RuleRec> rules_;  // in rule-number order
  Symbol* lastLhs_ = nullptr;   // for rules that begin with '|'
  int nrules_ = 0;
  int nitems_ = 0;
  int generatedCount_ = 0;
  std::optional<std::string> midActionType_;  // <type>{...}: the type of its $$
  bool locationsUsed_ = false;
  // Code of the grammar went into the declarations text, the action text, the
  // guard file: each gets a line directive back to its own file after it.
  bool codeInDeclarations_ = false;
  bool blockEndedMidLine_ = false;  // the last text in the declarations
  bool actionsCopied_ = false;
  bool guardsCopied_ = false;
  // Runtime declarations.
  std::vector<SymbolCodeDeclaration> destructors_, printers_;
  // Where in the declarations text the location type was written, and how
  // long it is: a grammar found to be present-day only by its rules gets the
  // present-day location type there instead.
  std::size_t locationTypeAt_ = 0;
  std::size_t locationTypeLength_ = 0;
  std::vector<int> rline_{0};  // by allocated rule count; entry 0 unused
  int ntokens_ = 0;
};

}  // namespace VerezAdavo::reader
