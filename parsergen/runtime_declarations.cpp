// Declarations of the parser's runtime: what yyparse, yylex and yyerror take
// (%parse-param, %lex-param, %param) and the code run on thrown-away values
// and in the trace (%destructor, %printer); the directive table
// (directives.cpp) calls the readers here, and sets the rest of run.runtime.
//
// After the rules, finish_runtime decides whether the parser is a present-day
// one and puts the location type it needs where the classic one stood, and
// resolve_symbol_code turns each %destructor and %printer into the code of
// every symbol it is for.
#include <map>

#include "c_code.h"
#include "reader_internal.h"

namespace VerezAdavo::reader {

namespace {

// The name a parameter declaration declares: the last identifier, or in a
// declarator of a function pointer ("int (*compare)(int, int)") the one after
// "(*".
std::string declaredName(std::string_view declaration) {
  std::vector<yarel::CodeToken> tokens;
  yarel::CodeTokens reader(declaration);
  for (yarel::CodeToken t = reader.next(); t.kind != yarel::CodeToken::Kind::kEnd; t = reader.next())
    tokens.push_back(t);
  // Array bounds after the name say nothing about it.
  while (!tokens.empty() && tokens.back().is(']')) {
    int depth = 0;
    while (!tokens.empty()) {
      const yarel::CodeToken t = tokens.back();
      tokens.pop_back();
      if (t.is(']')) ++depth;
      if (t.is('[') && --depth == 0) break;
    }
  }
  for (std::size_t i = 0; i + 2 < tokens.size(); ++i)
    if (tokens[i].is('(') && (tokens[i + 1].is('*') || tokens[i + 1].is('&')) &&
        tokens[i + 2].kind == yarel::CodeToken::Kind::kIdentifier)
      return std::string(tokens[i + 2].text);
  for (std::size_t i = tokens.size(); i-- > 0;)
    if (tokens[i].kind == yarel::CodeToken::Kind::kIdentifier) return std::string(tokens[i].text);
  return {};
}

std::string trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t\n\f\r");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\n\f\r") + 1 - begin);
}

}  // namespace

// One or more "{declaration}" after %parse-param, %lex-param or %param.
void Reader::read_params(std::vector<Runtime::Param>& into, const char* directive) {
  int count = 0;
  for (;;) {
    if (peek_non_blank() != '{') break;
    getc();
    const std::string declaration = trimmed(read_braced_code());
    const std::string name = declaredName(declaration);
    if (name.empty()) run_.fatal_errorf("%s: no parameter declared in {%s}", directive, declaration.c_str());
    into.push_back({declaration, name});
    ++count;
  }
  if (count == 0) run_.fatal_errorf("%s needs a declaration in braces", directive);
}

// After '{': the code of a %destructor or %printer, with its $$ and @$ kept
// apart so that each symbol gets them in its own type.
SymbolCodeTemplate Reader::read_symbol_code_template() {
  SymbolCodeTemplate code;
  code.line = run_.lineno;
  std::string text;
  const auto flushText = [&] {
    if (!text.empty()) code.pieces.push_back({SymbolCodeTemplate::Piece::Kind::kText, std::move(text), false});
    text.clear();
  };
  int depth = 0;
  int c = getc();
  for (;;) {
    if (c == -1) run_.fatal_error("unmatched '{'");
    if (c == '}' && depth == 0) break;
    if (c == '$' || c == '@') {
      const bool value = c == '$';
      c = getc();
      std::string type;
      bool explicitType = false;
      if (value && c == '<') {
        explicitType = true;
        for (c = getc(); c != '>' && c != -1 && c != '\n'; c = getc()) type.push_back(static_cast<char>(c));
        c = getc();
      }
      if (c != '$') run_.fatal_error(value ? "only $$ may stand for the value in this code" : "only @$ may stand for the location in this code");
      flushText();
      code.pieces.push_back({value ? SymbolCodeTemplate::Piece::Kind::kValue : SymbolCodeTemplate::Piece::Kind::kLocation,
                             type, explicitType});
      if (!value) run_.runtime.locations = true;
      c = getc();
      continue;
    }
    text.push_back(static_cast<char>(c));
    switch (c) {
      case '\n':
        ++run_.lineno;
        break;
      case '{':
        ++depth;
        break;
      case '}':
        --depth;
        break;
      case '\'':
      case '"': {
        const int quote = c;
        for (c = getc(); c != quote; c = getc()) {
          if (c == '\n' || c == -1) run_.fatal_error("unterminated string");
          text.push_back(static_cast<char>(c));
          if (c == '\\') {
            c = getc();
            if (c == -1) run_.fatal_error("unterminated string");
            if (c == '\n') ++run_.lineno;
            text.push_back(static_cast<char>(c));
          }
        }
        text.push_back(static_cast<char>(c));
        break;
      }
      case '/':
        c = getc();
        if (c == '*') {
          text.push_back('*');
          int previous = 0;
          for (c = getc();; previous = c, c = getc()) {
            if (c == -1) run_.fatal_error("unterminated comment");
            if (c == '\n') ++run_.lineno;
            text.push_back(static_cast<char>(c));
            if (previous == '*' && c == '/') break;
          }
        } else if (c == '/') {
          text.push_back('/');
          for (c = getc(); c != '\n' && c != -1; c = getc()) text.push_back(static_cast<char>(c));
          continue;  // the line end is copied and counted as any other
        } else {
          continue;
        }
        break;
      default:
        break;
    }
    c = getc();
  }
  flushText();
  return code;
}

// %destructor {code} and %printer {code}, followed by the symbols and <tags>
// the code is for.
void Reader::read_symbol_code(std::vector<SymbolCodeDeclaration>& into, const char* directive) {
  if (skip_blanks() != '{') run_.fatal_errorf("%s needs its code in braces", directive);
  SymbolCodeDeclaration declaration;
  declaration.code = read_symbol_code_template();
  while (peek_non_blank() != '%') {
    const Tok t = next_token();
    if (t == Tok::kEnd || t == Tok::kSemicolon) break;
    if (t == Tok::kComma) continue;
    if (t == Tok::kIdentifier)
      declaration.selectors.push_back({symval_, {}, run_.lineno});
    else if (t == Tok::kTypeName)
      declaration.selectors.push_back({nullptr, tokenText_, run_.lineno});
    else
      run_.fatal_errorf("invalid text in %s: a symbol or a <type> expected", directive);
  }
  if (declaration.selectors.empty()) run_.fatal_errorf("%s names no symbol or <type>", directive);
  into.push_back(std::move(declaration));
}

// Each symbol gets the code declared for it by name, else for its <type>, else
// that of <*> (a typed symbol) or <> (an untyped one).
void Reader::resolve_symbol_code(const std::vector<SymbolCodeDeclaration>& declarations, const char* directive,
                                 std::vector<Runtime::SymbolCode>& into) {
  if (declarations.empty()) return;
  std::map<const Symbol*, const SymbolCodeTemplate*> bySymbol;
  std::map<std::string, const SymbolCodeTemplate*> byTag;
  for (const SymbolCodeDeclaration& declaration : declarations) {
    for (const SymbolCodeSelector& selector : declaration.selectors) {
      const bool fresh = selector.symbol ? bySymbol.emplace(selector.symbol, &declaration.code).second
                                         : byTag.emplace(selector.tag, &declaration.code).second;
      if (!fresh) {
        run_.lineno = selector.line;
        run_.fatal_errorf("%s redeclared for %s%s%s", directive, selector.symbol ? "" : "<",
                          selector.symbol ? selector.symbol->name.c_str() : selector.tag.c_str(),
                          selector.symbol ? "" : ">");
      }
    }
  }
  for (const Symbol& symbol : symbols_) {
    // The error token and the symbols the reader makes up have no value of the grammar's.
    if (&symbol == errorSymbol_ || symbol.name == "$illegal." || symbol.name[0] == '@') continue;
    const SymbolCodeTemplate* code = nullptr;
    if (const auto named = bySymbol.find(&symbol); named != bySymbol.end()) {
      code = named->second;
    } else if (const auto tagged = byTag.find(symbol.tag ? *symbol.tag : std::string()); tagged != byTag.end()) {
      code = tagged->second;
    } else if (symbol.tag) {
      if (const auto any = byTag.find("*"); any != byTag.end()) code = any->second;
    }
    if (!code) continue;
    std::string text;
    for (const SymbolCodeTemplate::Piece& piece : code->pieces) {
      switch (piece.kind) {
        case SymbolCodeTemplate::Piece::Kind::kText:
          text += piece.text;
          break;
        case SymbolCodeTemplate::Piece::Kind::kValue: {
          text += "(*yyvaluep)";
          const std::string* type = piece.explicitType ? &piece.text : symbol.tag ? &*symbol.tag : nullptr;
          if (type && !type->empty()) text += "." + *type;
          break;
        }
        case SymbolCodeTemplate::Piece::Kind::kLocation:
          text += "(*yylocationp)";
          break;
      }
    }
    into.push_back({symbol.number, "{" + text + "}", code->line, symbol.name});
  }
}

std::string Reader::location_type_text() const {
  const Runtime& runtime = run_.runtime;
  if (!runtime.locations) return {};
  if (!runtime.locationType.empty())
    return "\ntypedef " + runtime.locationType + " YYLTYPE;\n#define YYLTYPE_IS_DECLARED 1\n\n";
  return "\n#if !defined(YYLTYPE) && !defined(YYLTYPE_IS_DECLARED)\n"
         "typedef struct YYLTYPE\n{\n  int first_line;\n  int first_column;\n  int last_line;\n"
         "  int last_column;\n} YYLTYPE;\n#define YYLTYPE_IS_DECLARED 1\n#define YYLTYPE_IS_TRIVIAL 1\n#endif\n\n";
}

// The -d header of a present-day parser declares what a program needs from it
// besides the tokens and the value: the location of the lookahead (impure) and
// yyparse itself.
void Reader::write_present_day_header() {
  const Runtime& runtime = run_.runtime;
  if (!runtime.presentDay || !run_.header) return;
  if (runtime.locations && !pureParser_) gf_printf(run_.header, "extern YYLTYPE yylloc;\n");
  std::string params;
  for (const Runtime::Param& param : runtime.parseParams) params += (params.empty() ? "" : ", ") + param.declaration;
  gf_printf(run_.header, "int yyparse(%s);\n", params.empty() ? "void" : params.c_str());
}

void Reader::finish_runtime() {
  Runtime& runtime = run_.runtime;
  // The older way to ask for verbose messages: the grammar's code defines
  // YYERROR_VERBOSE.
  for (const auto& [begin, end] : run_.definitionCode) {
    yarel::CodeTokens tokens(std::string_view(in_->contents()).substr(begin, end - begin));
    bool afterDefine = false;
    for (yarel::CodeToken t = tokens.next(); t.kind != yarel::CodeToken::Kind::kEnd; t = tokens.next()) {
      if (t.directive && afterDefine && t.text == "YYERROR_VERBOSE") {
        runtime.verboseErrors = true;
        runtime.presentDay = true;
      }
      afterDefine = t.directive && t.text == "define";
    }
  }
  if (!runtime.presentDay) return;
  if (semanticParser_)
    run_.fatal_error(
        "%%semantic_parser takes no parameters, locations of the present-day kind, destructors, printers or "
        "verbose error messages");
  if (locationsUsed_) runtime.locations = true;
  // The location type goes where the classic one stood, after the grammar's declarations.
  std::string& declarations = run_.declText->memoryText();
  declarations.replace(locationTypeAt_, locationTypeLength_, location_type_text());
}

}  // namespace VerezAdavo::reader
