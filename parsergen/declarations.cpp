// The declarations section of a grammar, and the numbering of its symbols.
//
// Takes the tokens of the declarations section (up to its "%%") and records what
// each declaration says about the symbols: class, value type, precedence and
// associativity, user token numbers; copies "%{ %}" blocks and the %union into
// the declarations text (and the union into the header file with -d). After the
// rules have been read, number_symbols gives every symbol its number, builds the
// token translation table and writes the token definitions.
#include <algorithm>
#include <climits>

#include "phases.h"
#include "reader_internal.h"

namespace VerezAdavo::reader {

namespace {

// Where copied text goes: a file, and a copy kept for the header file.
struct Sink {
  GenFile* first;
  std::string* second = nullptr;
  void put(int c) const {
    gf_putc(c, first);
    if (second) second->push_back(static_cast<char>(c));
  }
  void write(std::string_view text) const {
    first->write(text);
    if (second) second->append(text);
  }
};

}  // namespace

int Reader::peek_non_blank() {
  const int c = skip_blanks();
  ungetc();
  return c;
}

void Reader::write_decl_and_header(std::string_view text) {
  run_.declText->write(text);
  if (run_.header) run_.header->write(text);
}

void Reader::make_nonterminal(Symbol* symbol) {
  // Listing a nonterminal twice must not give it a second index: the indices are
  // the nonterminals' symbol numbers, and a gap would shift every later one.
  if (symbol->cls == SymbolClass::kNonterminal) return;
  symbol->cls = SymbolClass::kNonterminal;
  symbol->number = nvars_++;
}

void Reader::give_tag(Symbol* symbol, const std::optional<std::string>& tag) {
  if (!tag) return;
  if (symbol->tag) run_.fatal_errorf("type redeclaration for %s", symbol->name.c_str());
  symbol->tag = *tag;
}

void Reader::set_user_number(Symbol* symbol, int number) {
  // The translation table is indexed by user token numbers and holds 16-bit
  // entries; a larger number would leave it.
  if (number > kMaxTableSize) run_.fatal_errorf("token number %d too large (%d max)", number, kMaxTableSize);
  symbol->userNumber = number;
  translationFlag_ = true;
}

void Reader::read_declaration_section() {
  for (;;) {
    const int c = skip_blanks();
    if (c == -1) run_.fatal_error("no input grammar");
    if (c == ';') continue;  // present-day grammars may end a declaration with one
    if (c != '%') {
      if (c < 32 || c >= 128) run_.fatal_errorf("unknown character with code 0x%x in declaration section", c);
      run_.fatal_errorf("unknown character `%c' in declaration section", c);
    }
    switch (read_percent_keyword()) {
      case Tok::kTwoPercent:
        return;
      case Tok::kPercentLeftCurly:
        copy_definition_block();
        break;
      case Tok::kTokenDecl:
        read_token_declaration(SymbolClass::kToken, SymbolClass::kNonterminal);
        break;
      case Tok::kNtermDecl:
        read_token_declaration(SymbolClass::kNonterminal, SymbolClass::kToken);
        break;
      case Tok::kTypeDecl:
        read_type_declaration();
        break;
      case Tok::kUnion:
        read_union_declaration();
        break;
      case Tok::kStart:
        read_start_declaration();
        break;
      case Tok::kExpect:
        read_expect_declaration();
        break;
      case Tok::kLeft:
        read_precedence_declaration(kLeftAssoc);
        break;
      case Tok::kRight:
        read_precedence_declaration(kRightAssoc);
        break;
      case Tok::kNonassoc:
        read_precedence_declaration(kNonAssoc);
        break;
      case Tok::kPrecedence:
        read_precedence_declaration(kPrecedenceOnly);
        break;
      case Tok::kSemanticParser:
        // A second %semantic_parser changes nothing: the files are already in use.
        if (!semanticParser_) {
          semanticParser_ = true;
          run_.grammar.semanticParser = true;
          run_.switch_to_semantic_files();
        }
        break;
      case Tok::kPureParser:
        pureParser_ = true;
        break;
      case Tok::kDirective:
        read_directive(*directive_);
        break;
      default:
        run_.fatal_error("junk after `%%' in definition section");
    }
  }
}

// A quoted string inside copied C text, from its opening quote (already read) to
// the matching one.
void Reader::copy_quoted(GenFile* out, int quote) {
  gf_putc(quote, out);
  for (;;) {
    int c = getc();
    if (c == '\n' || c == -1) run_.fatal_error("unterminated string");
    gf_putc(c, out);
    if (c == quote) return;
    if (c == '\\') {
      c = getc();
      if (c == -1) run_.fatal_error("unterminated string");
      gf_putc(c, out);
      if (c == '\n') ++run_.lineno;
    }
  }
}

// After "/*" (already copied): the comment text through "*/".
void Reader::copy_comment_body(GenFile* out, std::string* also, const char* unterminatedMessage) {
  const Sink sink{out, also};
  int previous = 0;
  for (;;) {
    const int c = getc();
    if (c == -1) run_.fatal_error(unterminatedMessage);
    sink.put(c);
    if (c == '\n') ++run_.lineno;
    if (previous == '*' && c == '/') return;
    previous = c;
  }
}

// After "//" (already copied): the comment text up to its line end, which is
// returned unread, like the end of input. Nothing in it is a string, a brace or
// a reference. In a "%{ %}" block (`inBlock`) a "%}" still ends the block: the
// '%' is returned with the '}' left to be read.
int Reader::copy_line_comment_body(GenFile* out, std::string* also, bool inBlock) {
  const Sink sink{out, also};
  for (int c = getc();; c = getc()) {
    if (c == '\n' || c == -1) return c;
    if (inBlock && c == '%') {
      if (getc() == '}') {
        ungetc();
        return c;
      }
      ungetc();
    }
    sink.put(c);
  }
}

// "%{" ... "%}": C text copied unchanged into the declarations text.
void Reader::copy_definition_block() {
  GenFile* out = run_.declText;
  if (!run_.options.noLines) {
    // The directive starts a line of its own, also after a block that ended in
    // mid-line.
    if (blockEndedMidLine_) gf_putc('\n', out);
    gf_printf(out, "#line %d \"%s\"\n", run_.lineno, run_.lineDirectiveName.c_str());
  }
  codeInDeclarations_ = true;
  const std::size_t begin = in_->position();
  int c = getc();
  for (;;) {
    switch (c) {
      case -1:
        run_.fatal_error("unterminated `%%{' definition");
      case '\n':
        gf_putc(c, out);
        ++run_.lineno;
        c = getc();
        break;
      case '\'':
      case '"':
        copy_quoted(out, c);
        c = getc();
        break;
      case '/':
        gf_putc(c, out);
        c = getc();
        if (c == '*') {
          gf_putc(c, out);
          copy_comment_body(out, nullptr, "unterminated comment in `%%{' definition");
          c = getc();
        } else if (c == '/') {
          gf_putc(c, out);
          c = copy_line_comment_body(out, nullptr, true);
        }
        break;
      case '%':
        c = getc();
        if (c == '}') {
          const std::size_t end = in_->position() - 2;
          blockEndedMidLine_ = end > begin && in_->contents()[end - 1] != '\n';
          run_.definitionCode.emplace_back(begin, end);
          return;
        }
        gf_putc('%', out);
        break;
      default:
        gf_putc(c, out);
        c = getc();
        break;
    }
  }
}

// %token / %term / %0 (tokens) and %nterm (nonterminals), up to the next '%'.
void Reader::read_token_declaration(SymbolClass give, SymbolClass refuse) {
  std::optional<std::string> tag;
  Tok previous = Tok::kEnd;
  Symbol* symbol = nullptr;
  Symbol* aliasable = nullptr;  // the name just declared, which a string may follow
  while (peek_non_blank() != '%') {
    Tok t = next_token();
    if (t == Tok::kComma) continue;
    if (t == Tok::kSemicolon) return;
    if (t == Tok::kString && aliasable) {
      if (give != SymbolClass::kToken) run_.fatal_errorf("nonterminal %s cannot have an alias", aliasable->name.c_str());
      if (aliasable->alias && *aliasable->alias != tokenText_)
        run_.fatal_errorf("token %s has two aliases, %s and %s", aliasable->name.c_str(), aliasable->alias->c_str(),
                          tokenText_.c_str());
      if (aliasSymbol_ && aliasSymbol_ != aliasable)
        run_.fatal_errorf("alias %s is given to both %s and %s", tokenText_.c_str(), aliasSymbol_->name.c_str(),
                          aliasable->name.c_str());
      aliasable->alias = tokenText_;
      aliases_.emplace(tokenText_, aliasable);
      aliasable = nullptr;
      previous = t;
      continue;
    }
    t = alias_as_identifier(t);
    aliasable = nullptr;
    if (t == Tok::kTypeName) {
      tag = tokenText_;
    } else if (t == Tok::kIdentifier) {
      symbol = symval_;
      if (symbol->cls == refuse) run_.fatal_errorf("symbol %s redefined", symbol->name.c_str());
      if (give == SymbolClass::kNonterminal)
        make_nonterminal(symbol);
      else
        symbol->cls = give;
      give_tag(symbol, tag);
      aliasable = symbol;
    } else if (t == Tok::kNumber && previous == Tok::kIdentifier) {
      set_user_number(symbol, numval_);
      aliasable = symbol;
    } else {
      run_.fatal_error("invalid text in %%token or %%nterm declaration");
    }
    previous = t;
  }
}

void Reader::read_type_declaration() {
  if (next_token() != Tok::kTypeName) run_.fatal_error("ill-formed %%type declaration");
  const std::optional<std::string> tag = tokenText_;
  while (peek_non_blank() != '%') {
    const Tok t = next_symbol_token();
    if (t == Tok::kIdentifier)
      give_tag(symval_, tag);
    else if (t == Tok::kSemicolon)
      return;
    else if (t != Tok::kComma)
      run_.fatal_error("invalid %%type declaration");
  }
}

// %union { ... }: becomes "typedef union { ... } YYSTYPE;".
void Reader::read_union_declaration() {
  if (unionSeen_) run_.fatal_error("multiple %%union declarations");
  unionSeen_ = true;
  codeInDeclarations_ = true;
  blockEndedMidLine_ = false;  // the union ends its line
  unionStart_ = run_.declText->contents().size();
  if (run_.options.noLines)
    gf_putc('\n', run_.declText);
  else
    gf_printf(run_.declText, "\n#line %d \"%s\"\n", run_.lineno, run_.lineDirectiveName.c_str());
  // The header gets the union once the declarations are read, after what
  // %code requires puts before it.
  const Sink sink{run_.declText, &unionText_};
  sink.write("typedef union");

  int depth = 0;
  for (int c = getc(); c != -1; c = getc()) {
    sink.put(c);
    switch (c) {
      case '\n':
        ++run_.lineno;
        break;
      case '/': {
        const int next = getc();
        if (next == '*') {
          sink.put('*');
          copy_comment_body(sink.first, sink.second, "unterminated comment");
        } else if (next == '/') {
          sink.put('/');
          if (copy_line_comment_body(sink.first, sink.second, false) != -1) ungetc();
        } else {
          ungetc();
        }
        break;
      }
      case '{':
        ++depth;
        break;
      case '}':
        if (--depth == 0) {
          sink.write(" YYSTYPE;\n");
          if (skip_blanks() != ';') ungetc();
          return;
        }
        break;
      default:
        break;
    }
  }
  // The input ended inside the union; the declarations section reports it.
}

void Reader::read_start_declaration() {
  if (startSeen_) run_.fatal_error("multiple %%start declarations");
  if (next_token() != Tok::kIdentifier) run_.fatal_error("invalid %%start declaration");
  startSeen_ = true;
  startSymbol_ = symval_;
}

void Reader::read_expect_declaration() {
  int c;
  do c = getc();
  while (c == ' ' || c == '\t');
  // Only the first 20 digits count; the value stays at INT_MAX rather than wrap.
  int value = 0;
  for (int digits = 0; isDigit(c); c = getc(), ++digits) {
    if (digits >= 20) continue;
    const int digit = c - '0';
    value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
  }
  ungetc();
  expectedConflicts_ = value;
}

// %left, %right, %nonassoc and their short forms: one precedence level, binding
// tighter than every earlier declaration.
void Reader::read_precedence_declaration(int assoc) {
  ++precLevel_;
  std::optional<std::string> tag;
  Tok previous = Tok::kEnd;
  Symbol* symbol = nullptr;
  while (peek_non_blank() != '%') {
    const Tok t = next_symbol_token();
    switch (t) {
      case Tok::kIdentifier:
        symbol = symval_;
        symbol->prec = precLevel_;
        symbol->assoc = assoc;
        symbol->precLine = run_.lineno;
        if (symbol->cls == SymbolClass::kNonterminal) run_.fatal_errorf("symbol %s redefined", symbol->name.c_str());
        symbol->cls = SymbolClass::kToken;
        give_tag(symbol, tag);
        break;
      case Tok::kComma:
        continue;
      case Tok::kTypeName:
        tag = tokenText_;
        break;
      case Tok::kSemicolon:
        return;
      case Tok::kNumber:
        if (previous != Tok::kIdentifier) run_.fatal_error("invalid text in association declaration");
        set_user_number(symbol, numval_);
        break;
      default:
        run_.fatal_error("malformatted association declaration");
    }
    previous = t;
  }
}

void Reader::write_code_blocks(GenFile* out, const std::vector<GrammarSettings::Code>& blocks) {
  for (const GrammarSettings::Code& block : blocks) out->write(code_block_text(run_, block));
}

// "#define NAME user-number" for every named token (with %semantic_parser also
// "#define TNAME symbol-number"), then an empty line.
void Reader::write_token_definitions(GenFile* out) {
  for (const Symbol& s : symbols_) {
    if (s.cls != SymbolClass::kToken || &s == errorSymbol_) continue;
    if (s.name[0] == '\'' || s.name.find('.') != std::string::npos) continue;
    gf_printf(out, "#define\t%s\t%d\n", s.name.c_str(), s.userNumber);
    if (semanticParser_) gf_printf(out, "#define\tT%s\t%d\n", s.name.c_str(), s.number);
  }
  gf_putc('\n', out);
}

void Reader::number_symbols() {
  Grammar& g = run_.grammar;
  g.tags.clear();
  g.tags.emplace_back("$");
  g.tags.resize(static_cast<std::size_t>(nsyms_) + 1);
  g.sprec.assign(static_cast<std::size_t>(nsyms_), 0);
  g.sassoc.assign(static_cast<std::size_t>(nsyms_), 0);
  // Only tokens carry a precedence, and the reduction keeps token numbers.
  g.sprecLine.assign(static_cast<std::size_t>(nsyms_), 0);

  int tokenCounter = 1;
  int lastUserNumber = 256;
  int maxUserNumber = 256;
  for (Symbol& s : symbols_) {
    if (s.cls == SymbolClass::kNonterminal) {
      s.number += ntokens_;
    } else {
      if (s.userNumber == 0) {
        if (lastUserNumber >= kMaxTableSize) run_.limit_error("tokens");
        s.userNumber = ++lastUserNumber;
      }
      maxUserNumber = std::max(maxUserNumber, s.userNumber);
      s.number = tokenCounter++;
    }
    g.tags[static_cast<std::size_t>(s.number)] = s.alias ? *s.alias : s.name;
    g.sprec[static_cast<std::size_t>(s.number)] = static_cast<std::int16_t>(s.prec);
    g.sassoc[static_cast<std::size_t>(s.number)] = static_cast<std::int16_t>(s.assoc);
    g.sprecLine[static_cast<std::size_t>(s.number)] = s.precLine;
  }

  // Every user number that no token claims stands for "$illegal." (symbol 2).
  g.translations.assign(static_cast<std::size_t>(maxUserNumber) + 1, 2);
  for (const Symbol& s : symbols_) {
    if (s.cls != SymbolClass::kToken) continue;
    std::int16_t& entry = g.translations[static_cast<std::size_t>(s.userNumber)];
    if (entry != 2)
      run_.fatal_errorf("tokens %s and %s both assigned number %d", g.tags[static_cast<std::size_t>(entry)].c_str(),
                        s.name.c_str(), s.userNumber);
    entry = static_cast<std::int16_t>(s.number);
  }
  g.maxUserToken = maxUserNumber;
  g.errorToken = errorSymbol_->number;

  write_token_definitions(run_.tableText);

  if (startSymbol_->cls == SymbolClass::kToken)
    run_.fatal_errorf("the start symbol %s is a token", startSymbol_->name.c_str());
  g.startSymbol = startSymbol_->number;

  if (run_.header) {
    write_token_definitions(run_.header);
    gf_printf(run_.header, "\nextern YYSTYPE %slval;\n",
              run_.settings.namePrefix.empty() ? "yy" : run_.settings.namePrefix.c_str());
    write_present_day_header();
    write_code_blocks(run_.header, run_.settings.codeProvides);
    if (semanticParser_) {
      for (int n = ntokens_; n < nsyms_; ++n) {
        const std::string& name = g.tags[static_cast<std::size_t>(n)];
        if (name[0] != '@') gf_printf(run_.header, "#define\tNT%s\t%d\n", name.c_str(), n);
      }
    }
    run_.gf_close(run_.header);
  }
}

}  // namespace VerezAdavo::reader
