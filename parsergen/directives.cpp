// The present-day directives of the declarations section, and %define.
//
// Takes the text after a directive's name (the lexer has found the name in the
// table below) and records what the directive asks for: in run.settings, in
// run.options where a command-line option says the same, or in the reader.
// Each directive and each %define name is one row of a table (name, what it
// takes, what it sets), read by one loop; a new one is a new row.
#include <cstdarg>
#include <string>

#include "format.h"
#include "phases.h"
#include "reader_internal.h"

namespace VerezAdavo::reader {

// What a directive takes after its name.
enum class Takes : std::uint8_t {
  kNothing,
  kText,          // "quoted" (or bare) text, optionally after '='
  kOptionalText,  // the same, or nothing
  kNumber,
  kCode,          // {braced code}
  kDefine,        // NAME [VALUE]
};

struct Reader::Directive {
  const char* name;
  Takes takes;
  void (*apply)(Reader& reader, const DirectiveValue& value);
};

namespace {

// What a %define name takes.
enum class Accepts : std::uint8_t {
  kBoolean,   // nothing (true), true or false
  kKeywords,  // one of the row's words
  kText,      // any text: bare, quoted or braced
};

bool isValueChar(int c) { return isNameChar(c) || c == '-'; }

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\n");
  return std::string(text.substr(first, last - first + 1));
}

// Does the '|'-separated list `words` hold `word`?
bool listed(std::string_view words, std::string_view word) {
  while (!words.empty()) {
    const std::size_t bar = words.find('|');
    if (words.substr(0, bar) == word) return true;
    if (bar == std::string_view::npos) break;
    words.remove_prefix(bar + 1);
  }
  return false;
}

}  // namespace

void Reader::warn(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = yarel::vformat(format, args);
  va_end(args);
  run_.message_printf("%s:%d:  warning:  %s\n", run_.displayName.c_str(), run_.lineno, text.c_str());
}

const Reader::Directive* Reader::find_directive(std::string_view word) {
  using Value = const DirectiveValue&;
  static constexpr Directive kDirectives[] = {
      {"define", Takes::kDefine, nullptr},
      {"code", Takes::kDefine, nullptr},
      {"pure-parser", Takes::kNothing, [](Reader& r, Value) { r.pureParser_ = true; }},
      // The runtime of the parser: parameters, locations, destructors, printers,
      // verbose messages (runtime_declarations.cpp reads the longer forms).
      {"parse-param", Takes::kNothing,
       [](Reader& r, Value) { r.read_params(r.run_.runtime.parseParams, "%parse-param"); }},
      {"lex-param", Takes::kNothing, [](Reader& r, Value) { r.read_params(r.run_.runtime.lexParams, "%lex-param"); }},
      {"param", Takes::kNothing,
       [](Reader& r, Value) {
         std::vector<Runtime::Param> params;
         r.read_params(params, "%param");
         Runtime& runtime = r.run_.runtime;
         runtime.parseParams.insert(runtime.parseParams.end(), params.begin(), params.end());
         runtime.lexParams.insert(runtime.lexParams.end(), params.begin(), params.end());
       }},
      {"locations", Takes::kNothing, [](Reader& r, Value) { r.run_.runtime.locations = true; }},
      {"destructor", Takes::kNothing, [](Reader& r, Value) { r.read_symbol_code(r.destructors_, "%destructor"); }},
      {"printer", Takes::kNothing, [](Reader& r, Value) { r.read_symbol_code(r.printers_, "%printer"); }},
      {"error-verbose", Takes::kNothing, [](Reader& r, Value) { r.run_.runtime.verboseErrors = true; }},
      {"debug", Takes::kNothing, [](Reader& r, Value) { r.run_.options.debug = true; }},
      {"token-table", Takes::kNothing, [](Reader& r, Value) { r.run_.settings.tokenTable = true; }},
      {"require", Takes::kText, [](Reader& r, Value v) { r.run_.settings.requiredVersion = v.text; }},
      {"name-prefix", Takes::kText,
       [](Reader& r, Value v) {
         // A prefix given on the command line wins over the grammar's.
         if (r.run_.settings.namePrefix.empty()) r.run_.settings.namePrefix = v.text;
       }},
      {"expect-rr", Takes::kNumber,
       [](Reader& r, Value v) { r.run_.settings.expectedReduceReduce = std::stoi(v.text); }},
      {"initial-action", Takes::kCode,
       [](Reader& r, Value v) {
         r.run_.settings.initialAction = v.text;
         r.run_.settings.initialActionLine = v.line;
       }},
      {"skeleton", Takes::kText,
       [](Reader& r, Value v) {
         // What we generate is a deterministic parser in C: a skeleton named for
         // C (".c") that is not the generalised one is that, any other is not.
         const std::string name = v.text.substr(v.text.find_last_of('/') + 1);
         const bool c = name.size() > 2 && name.ends_with(".c");
         if (!c || name.starts_with("glr"))
           r.run_.fatal_errorf("%%skeleton \"%s\" is not available: only deterministic parsers in C are generated",
                               v.text.c_str());
       }},
      {"language", Takes::kText,
       [](Reader& r, Value v) {
         if (v.text != "c" && v.text != "C")
           r.run_.fatal_errorf("%%language \"%s\" is not available: parsers are generated in C", v.text.c_str());
       }},
      {"glr-parser", Takes::kNothing,
       [](Reader& r, Value) {
         r.run_.fatal_error("%glr-parser is not available: only deterministic (LALR(1)) parsers are generated");
       }},
  };
  for (const Directive& directive : kDirectives)
    if (word == directive.name) return &directive;
  return nullptr;
}

// %define NAME [VALUE]: the value is checked against the name's row and kept in
// run.settings.defines, where later phases look for it; a row may also set
// something at once. An unknown name is reported and otherwise ignored.
void Reader::read_define() {
  struct Row {
    const char* name;
    Accepts accepts;
    const char* words;  // with kKeywords
    void (*apply)(Reader& reader, const DirectiveValue& value);
  };
  using Value = const DirectiveValue&;
  static constexpr Row kRows[] = {
      {"api.pure", Accepts::kKeywords, "true|full|false",
       [](Reader& r, Value v) {
         r.pureParser_ = v.text != "false";
         r.run_.runtime.pureFull = v.text == "full";
       }},
      {"api.prefix", Accepts::kText, nullptr,
       [](Reader& r, Value v) {
         r.run_.settings.namePrefix = v.text;
         r.run_.settings.prefixTypes = true;
       }},
      {"api.value.type", Accepts::kText, nullptr, nullptr},
      {"api.location.type", Accepts::kText, nullptr,
       [](Reader& r, Value v) { r.run_.runtime.locationType = v.text; }},
      {"api.token.prefix", Accepts::kText, nullptr, nullptr},
      {"api.header.include", Accepts::kText, nullptr, nullptr},
      {"api.token.raw", Accepts::kBoolean, nullptr, nullptr},
      {"api.push-pull", Accepts::kKeywords, "pull|push|both",
       [](Reader& r, Value v) {
         if (v.text != "pull") r.run_.fatal_errorf("%%define api.push-pull %s: only pull parsers are generated",
                                                   v.text.c_str());
       }},
      {"parse.error", Accepts::kKeywords, "simple|verbose|detailed",
       [](Reader& r, Value v) { r.run_.runtime.verboseErrors = v.text != "simple"; }},
      {"parse.trace", Accepts::kBoolean, nullptr,
       [](Reader& r, Value v) {
         if (v.text == "true") r.run_.options.debug = true;
       }},
      {"parse.lac", Accepts::kKeywords, "none|full",
       [](Reader& r, Value v) {
         if (v.text == "full") r.warn("%%define parse.lac full is not supported; ignored");
       }},
      {"lr.type", Accepts::kKeywords, "lalr|ielr|canonical-lr", nullptr},
      {"lr.default-reduction", Accepts::kKeywords, "most|consistent|accepting",
       [](Reader& r, Value v) {
         if (v.text != "most") r.warn("%%define lr.default-reduction %s is not supported; ignored", v.text.c_str());
       }},
  };

  int c = skip_blanks();
  std::string name;
  for (; isValueChar(c); c = getc()) name.push_back(static_cast<char>(c));
  ungetc();
  if (name.empty()) run_.fatal_error("%define needs a variable name");
  DirectiveValue value = read_directive_value();
  // A braced value names a type or a file: the blanks around it mean nothing.
  if (value.form == DirectiveValue::Form::kBraced) value.text = trimmed(value.text);

  const Row* row = nullptr;
  for (const Row& candidate : kRows)
    if (name == candidate.name) row = &candidate;
  if (!row) {
    warn("%%define variable `%s' is not known; ignored", name.c_str());
    return;
  }
  switch (row->accepts) {
    case Accepts::kBoolean:
      if (value.form == DirectiveValue::Form::kAbsent) value.text = "true";
      if (value.text != "true" && value.text != "false")
        run_.fatal_errorf("invalid value `%s' for %%define %s (true or false)", value.text.c_str(), name.c_str());
      break;
    case Accepts::kKeywords:
      if (value.form == DirectiveValue::Form::kAbsent && name == "api.pure") value.text = "true";
      if (!listed(row->words, value.text)) {
        std::string expected = row->words;
        for (char& ch : expected)
          if (ch == '|') ch = ',';
        run_.fatal_errorf("invalid value `%s' for %%define %s (one of %s)", value.text.c_str(), name.c_str(),
                          expected.c_str());
      }
      break;
    case Accepts::kText:
      if (value.form == DirectiveValue::Form::kAbsent)
        run_.fatal_errorf("%%define %s needs a value", name.c_str());
      break;
  }
  if (row->apply) row->apply(*this, value);
  run_.settings.defines[name] = std::move(value);
}

// %code [QUALIFIER] {code}: the code goes where its qualifier says.
//   requires  before the value and location types, in the parser file and the header
//   provides  after the declarations, in the parser file and the header
//   top       at the very top of the parser file
//   (none)    in the parser file, after what the header holds
void Reader::read_code() {
  int c = skip_blanks();
  std::string qualifier;
  for (; isValueChar(c); c = getc()) qualifier.push_back(static_cast<char>(c));
  ungetc();
  if (skip_blanks() != '{') run_.fatal_error("%code needs {code}");
  GrammarSettings::Code block;
  block.line = run_.lineno;
  block.text = read_braced_code();
  GrammarSettings& settings = run_.settings;
  if (qualifier.empty()) {
    settings.code.push_back(std::move(block));
  } else if (qualifier == "top") {
    settings.codeTop.push_back(std::move(block));
  } else if (qualifier == "provides") {
    settings.codeProvides.push_back(std::move(block));
  } else if (qualifier == "requires") {
    const std::string text = code_block_text(run_, block);
    requiresCode_ += text;
    // In the parser file the types come from the union: the code goes before it.
    codeInDeclarations_ = true;
    if (unionSeen_ && run_.declText->kind() == GenFile::Kind::kMemory) {
      std::string& decls = run_.declText->memoryText();
      const std::string placed = unionStart_ > 0 && decls[unionStart_ - 1] != '\n' ? "\n" + text : text;
      decls.insert(unionStart_, placed);
      unionStart_ += placed.size();
    } else {
      if (blockEndedMidLine_) gf_putc('\n', run_.declText);
      run_.declText->write(text);
      blockEndedMidLine_ = false;
    }
  } else {
    run_.fatal_errorf("unknown %%code qualifier `%s' (requires, provides or top, or none)", qualifier.c_str());
  }
}

// A value after a directive's name: bare, "quoted" or {braced}; none when the
// next thing is another directive or the end of the line's declaration. An '='
// before it, as older grammars write it, is passed over.
DirectiveValue Reader::read_directive_value() {
  DirectiveValue value;
  value.line = run_.lineno;
  // The value stands on the directive's line: a directive without one ends there.
  int c = getc();
  for (;; c = getc()) {
    if (c == '/' && peekc() == '*') {
      getc();
      skip_comment_body();
    } else if (c != ' ' && c != '\t' && c != '\f' && c != '=') {
      break;
    }
  }
  if (c == '"') {
    value.form = DirectiveValue::Form::kQuoted;
    value.text = read_quoted_value();
  } else if (c == '{') {
    value.form = DirectiveValue::Form::kBraced;
    value.text = read_braced_code();
  } else if (isValueChar(c)) {
    value.form = DirectiveValue::Form::kBare;
    for (; isValueChar(c); c = getc()) value.text.push_back(static_cast<char>(c));
    ungetc();
  } else {
    ungetc();
  }
  return value;
}

// After '"': the text up to the closing '"'; a backslash keeps the character
// after it.
std::string Reader::read_quoted_value() {
  std::string text;
  for (;;) {
    int c = getc();
    if (c == '"') return text;
    if (c == '\\') c = getc();
    if (c == '\n' || c == -1) run_.fatal_error("unterminated string");
    text.push_back(static_cast<char>(c));
  }
}

// After '{': the code up to the matching '}', which is not kept. Braces inside
// strings, character constants and comments do not count.
std::string Reader::read_braced_code() {
  std::string text;
  int depth = 0;
  for (;;) {
    int c = getc();
    switch (c) {
      case -1:
        run_.fatal_error("unmatched '{'");
      case '\n':
        ++run_.lineno;
        break;
      case '{':
        ++depth;
        break;
      case '}':
        if (depth-- == 0) return text;
        break;
      case '\'':
      case '"': {
        const int quote = c;
        text.push_back(static_cast<char>(c));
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
        break;
      }
      case '/':
        if (peekc() == '*') {
          text += "/*";
          getc();
          int previous = 0;
          for (c = getc(); !(previous == '*' && c == '/'); c = getc()) {
            if (c == -1) run_.fatal_error("unterminated comment");
            if (c == '\n') ++run_.lineno;
            text.push_back(static_cast<char>(c));
            previous = c;
          }
        } else if (peekc() == '/') {
          for (; c != '\n' && c != -1; c = getc()) text.push_back(static_cast<char>(c));
          ungetc();
          continue;
        }
        break;
      default:
        break;
    }
    text.push_back(static_cast<char>(c));
  }
}

void Reader::read_directive(const Directive& directive) {
  // A grammar that uses present-day directives gets the present-day runtime
  // (%pure-parser is only the other spelling of %pure_parser).
  if (std::string_view(directive.name) != "pure-parser") run_.runtime.presentDay = true;
  if (directive.takes == Takes::kDefine) {
    if (directive.name == std::string_view("code"))
      read_code();
    else
      read_define();
    return;
  }
  DirectiveValue value;
  if (directive.takes != Takes::kNothing) value = read_directive_value();
  const bool absent = value.form == DirectiveValue::Form::kAbsent;
  switch (directive.takes) {
    case Takes::kNothing:
    case Takes::kDefine:
    case Takes::kOptionalText:
      break;
    case Takes::kText:
      if (absent || value.form == DirectiveValue::Form::kBraced)
        run_.fatal_errorf("%%%s needs a \"quoted\" argument", directive.name);
      break;
    case Takes::kNumber:
      if (value.form != DirectiveValue::Form::kBare || value.text.find_first_not_of("0123456789") != std::string::npos ||
          value.text.size() > 5)
        run_.fatal_errorf("%%%s needs a number", directive.name);
      break;
    case Takes::kCode:
      if (value.form != DirectiveValue::Form::kBraced) run_.fatal_errorf("%%%s needs {code}", directive.name);
      break;
  }
  if (directive.apply) directive.apply(*this, value);
}

}  // namespace VerezAdavo::reader
