// The grammar reader's lexer and symbol table.
//
// Takes the characters of the grammar file (counting its lines in run.lineno) and
// produces tokens: identifiers and literal tokens as symbols, numbers, type tags,
// punctuation and the percent keywords. Every name is entered once in the symbol
// table; the table keeps the order of first appearance, which decides symbol
// numbering and the order of every list written later.
#include <climits>
#include <cstring>

#include "reader_internal.h"

namespace VerezAdavo::reader {

// The order of the symbols is their creation order alone; the index only finds
// them, in logarithmic time whatever the names are (a hash of the names could be
// made to put them all in one chain).
Symbol* Reader::lookup_symbol(std::string_view name) {
  const auto found = symbolIndex_.find(name);
  if (found != symbolIndex_.end()) return found->second;
  Symbol& created = symbols_.emplace_back();
  created.name = std::string(name);
  // The key views the record's own name: records never move in their deque.
  symbolIndex_.emplace(created.name, &created);
  ++nsyms_;
  return &created;
}

int Reader::getc() { return gf_getc(in_); }
void Reader::ungetc() { gf_ungetc(in_); }
int Reader::peekc() const {
  const std::string& text = in_->contents();
  return in_->position() < text.size() ? static_cast<unsigned char>(text[in_->position()]) : -1;
}

// After "/*": up to and including "*/".
void Reader::skip_comment_body() {
  int previous = 0;
  for (;;) {
    const int c = getc();
    if (c == -1) run_.fatal_error("unterminated comment");
    if (c == '\n') ++run_.lineno;
    if (previous == '*' && c == '/') return;
    previous = c;
  }
}

// After "//": up to the line end, which is left to be read (and counted).
void Reader::skip_line_comment_body() {
  int c;
  do c = getc();
  while (c != '\n' && c != -1);
  if (c == '\n') ungetc();
}

int Reader::skip_blanks() {
  for (;;) {
    int c = getc();
    switch (c) {
      case ' ':
      case '\t':
      case '\f':
        break;
      case '\n':
        ++run_.lineno;
        break;
      case '/':
        c = getc();
        if (c == -1) run_.fatal_error("unexpected `/' found");
        if (c == '/') {
          skip_line_comment_body();
          break;
        }
        if (c != '*') run_.fatal_errorf("unexpected `/%c' found", c);
        skip_comment_body();
        break;
      default:
        return c;
    }
  }
}

void Reader::push_back_token(Tok kind) {
  hasPushedBack_ = true;
  pushedKind_ = kind;
  pushedSymbol_ = symval_;
}

// Decimal digits from `c` on; leaves in `c` the character after them. A value too
// large for an int stays at INT_MAX rather than wrapping.
int Reader::accumulate_digits(int& c) {
  int value = 0;
  while (isDigit(c)) {
    const int digit = c - '0';
    value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    c = getc();
  }
  return value;
}

// A number starting with `first`; the character after it is stepped back.
int Reader::read_number(int first) {
  int c = first;
  const int value = accumulate_digits(c);
  ungetc();
  return value;
}

Tok Reader::next_token() {
  if (hasPushedBack_) {
    hasPushedBack_ = false;
    symval_ = pushedSymbol_;
    return pushedKind_;
  }
  int c = skip_blanks();
  switch (c) {
    case -1:
      return Tok::kEnd;
    case '\'':
      return read_literal();
    case '"':
      return read_string();
    case '<':
      return read_type_tag();
    case ',':
      return Tok::kComma;
    case ':':
      return Tok::kColon;
    case ';':
      return Tok::kSemicolon;
    case '|':
      return Tok::kBar;
    case '{':
      return Tok::kLeftBrace;
    case '=':
      do {
        c = getc();
        if (c == '\n') ++run_.lineno;
      } while (c == ' ' || c == '\t' || c == '\n');
      if (c == '{') return Tok::kLeftBrace;
      ungetc();
      return Tok::kIllegal;
    case '%':
      return read_percent_keyword();
    default:
      break;
  }
  if (isLetter(c) || c == '_' || c == '.') return read_identifier(c);
  if (isDigit(c)) {
    numval_ = read_number(c);
    return Tok::kNumber;
  }
  return Tok::kIllegal;
}

Tok Reader::read_identifier(int first) {
  tokenText_.clear();
  int c = first;
  while (isNameChar(c)) {
    if (tokenText_.size() < kMaxName) tokenText_.push_back(static_cast<char>(c));
    c = getc();
  }
  ungetc();
  symval_ = lookup_symbol(tokenText_);
  return Tok::kIdentifier;
}

// The character code of a literal token, after its opening quote.
int Reader::read_literal_code() {
  int c = getc();
  if (c == '\n') ++run_.lineno;
  if (c != '\\') return c;
  c = getc();
  if (isOctalDigit(c)) {
    int code = 0;
    while (isOctalDigit(c)) {
      code = code * 8 + (c - '0');
      if (code >= 256) run_.fatal_errorf("malformatted literal token `\\%03o'", code);
      c = getc();
    }
    ungetc();
    return code;
  }
  switch (c) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'a': return '\a';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'b': return '\b';
    case 'v': return '\v';
    case '\\':
    case '\'':
    case '"':
      return c;
    case 'x': {
      int code = 0;
      c = getc();
      while (isLetter(c) || isDigit(c)) {
        const int digit = isDigit(c) ? c - '0' : 10 + ((c | 0x20) - 'a');
        code = code * 16 + digit;
        if (code >= 256) run_.fatal_errorf("malformatted literal token `\\x%x'", static_cast<unsigned>(code));
        c = getc();
      }
      ungetc();
      return code;
    }
    default:
      break;
  }
  if (c >= 32 && c <= 127) run_.fatal_errorf("unknown escape sequence `\\%c'", c);
  run_.fatal_errorf("unknown escape sequence: `\\' followed by char code 0x%x", static_cast<unsigned>(c));
}

// A literal token such as '+' or '\n'. Every way of writing one character gives
// the same canonical name, and so the same symbol.
Tok Reader::read_literal() {
  const int code = read_literal_code();
  if (getc() != '\'') run_.fatal_error("multicharacter literal tokens NOT supported");

  std::string name = "'";
  switch (code) {
    case '\\': name += "\\\\"; break;
    case '\'': name += "\\'"; break;
    case '\t': name += "\\t"; break;
    case '\n': name += "\\n"; break;
    case '\r': name += "\\r"; break;
    case '\b': name += "\\b"; break;
    case '\f': name += "\\f"; break;
    default:
      if (code >= 32 && code <= 255 && code != 127) {
        name.push_back(static_cast<char>(code));
      } else {
        name.push_back(static_cast<char>('0' + code / 64));
        name.push_back(static_cast<char>('0' + (code / 8) % 8));
        name.push_back(static_cast<char>('0' + code % 8));
      }
  }
  name.push_back('\'');

  symval_ = lookup_symbol(name);
  symval_->cls = SymbolClass::kToken;
  if (symval_->userNumber == 0) symval_->userNumber = code;
  translationFlag_ = true;
  return Tok::kIdentifier;
}

// A string such as "+" or "<=": the alias of the token that declared it, kept
// as written (quotes and escapes included), so that it reads as it did in the
// grammar wherever it is shown.
Tok Reader::read_string() {
  tokenText_.clear();
  tokenText_.push_back('"');
  for (;;) {
    int c = getc();
    if (c == '\n' || c == -1) run_.fatal_error("unterminated string");
    tokenText_.push_back(static_cast<char>(c));
    if (c == '"') break;
    if (c == '\\') {
      c = getc();
      if (c == '\n' || c == -1) run_.fatal_error("unterminated string");
      tokenText_.push_back(static_cast<char>(c));
    }
  }
  const auto found = aliases_.find(tokenText_);
  aliasSymbol_ = found == aliases_.end() ? nullptr : found->second;
  return Tok::kString;
}

// Where a symbol may stand, its alias may stand in its place once declared.
Tok Reader::alias_as_identifier(Tok t) {
  if (t != Tok::kString) return t;
  if (!aliasSymbol_) run_.fatal_errorf("alias %s is used before a %%token declares it", tokenText_.c_str());
  symval_ = aliasSymbol_;
  return Tok::kIdentifier;
}

Tok Reader::next_symbol_token() { return alias_as_identifier(next_token()); }

Tok Reader::read_type_tag() {
  tokenText_.clear();
  for (;;) {
    const int c = getc();
    if (c == '>') return Tok::kTypeName;
    if (c == '\n' || c == -1) run_.fatal_error("unterminated type name");
    if (tokenText_.size() >= kMaxTypeName) run_.fatal_errorf("type name too long (%d max)", kMaxTypeName);
    tokenText_.push_back(static_cast<char>(c));
  }
}

Tok Reader::read_percent_keyword() {
  int c = getc();
  switch (c) {
    case '%': return Tok::kTwoPercent;
    case '{': return Tok::kPercentLeftCurly;
    case '<': return Tok::kLeft;
    case '>': return Tok::kRight;
    case '2': return Tok::kNonassoc;
    case '0': return Tok::kTokenDecl;
    case '=': return Tok::kPrec;
    default: break;
  }
  if (!isLetter(c)) return Tok::kIllegal;

  tokenText_.clear();
  for (;;) {
    if (c == '-') {
      // Present-day directives join their words with '-' (%name-prefix); a '-'
      // not followed by a letter is not part of the word.
      if (!isLetter(peekc())) break;
    } else if (!isLetter(c) && c != '_') {
      break;
    }
    if (tokenText_.size() < kMaxName) tokenText_.push_back(static_cast<char>(c));
    c = getc();
  }
  ungetc();

  struct Keyword {
    const char* word;
    Tok kind;
  };
  static constexpr Keyword kKeywords[] = {
      {"token", Tok::kTokenDecl},   {"term", Tok::kTokenDecl},
      {"nterm", Tok::kNtermDecl},   {"type", Tok::kTypeDecl},
      {"guard", Tok::kGuard},       {"union", Tok::kUnion},
      {"expect", Tok::kExpect},     {"start", Tok::kStart},
      {"left", Tok::kLeft},         {"right", Tok::kRight},
      {"nonassoc", Tok::kNonassoc}, {"binary", Tok::kNonassoc},
      {"semantic_parser", Tok::kSemanticParser},
      {"pure_parser", Tok::kPureParser},
      {"prec", Tok::kPrec},
      {"empty", Tok::kEmpty},
      {"precedence", Tok::kPrecedence},
  };
  for (const Keyword& keyword : kKeywords)
    if (tokenText_ == keyword.word) return keyword.kind;
  directive_ = find_directive(tokenText_);
  return directive_ ? Tok::kDirective : Tok::kIllegal;
}

}  // namespace VerezAdavo::reader
