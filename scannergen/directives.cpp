// The definitions section's directives that the output depends on from its first
// line: `%option` lines and `%top` blocks. They are read ahead, before the output is begun, by a
// look over the definitions section that finds them where the token layer will
// find them (at a line start, outside code blocks, comments and %t tables); the
// token layer reports what is wrong with them when it reaches their line.
//
// In:  the input files, the options of the command line.
// Out: the options the words choose (Options), the code of the %top blocks,
//      presentDaySpecification; the messages of the words (report_option_words,
//      called by the token layer).
//
// Every option word is a row of one table: its name, what it takes and what it
// sets. A word the command line has decided already leaves the option as the
// command line chose it.
#include <algorithm>
#include <memory>

#include "phases.h"

namespace VeduDaviz {

namespace {

// What a word takes after it.
enum class Takes {
  kSwitch,      // nothing; `no` in front turns it off
  kIdentifier,  // =name, a C identifier
  kName,        // =text, not empty (a file name, a type)
  kRefused,     // nothing we can do what it asks
};

// One word as the specification gives it, for the row that sets its option.
struct Change {
  Run& run;
  std::string_view word;
  bool on;                   // false: `no` in front
  const std::string& value;  // after `=`
};
using Setter = void (*)(const Change& change);

struct OptionWord {
  std::string_view name;
  Takes takes;
  Setter sets;
};

// A switch the command line may have set already.
void flag(bool given, bool& field, bool value) {
  if (!given) field = value;
}

// The table-mode words work as the letters of a -C flag do: the first that asks
// for a kind of tables clears the default kinds (-Cem), the others add to it.
void tableKind(Run& run, bool on, bool Options::*kind) {
  Options& o = run.options;
  if (run.commandLine.tableMode) return;
  if (on && !o.compressionSeen) {
    o.equivalenceClasses = o.metaEquivalenceClasses = o.fullTable = false;
    o.compressionSeen = true;
  }
  o.*kind = on;
}

void omit(Run& run, std::string_view routine, bool omitted) {
  std::vector<std::string>& list = run.options.omittedRoutines;
  const auto at = std::find(list.begin(), list.end(), routine);
  if (omitted && at == list.end()) list.emplace_back(routine);
  if (!omitted && at != list.end()) list.erase(at);
}

// Words that name a routine of the generated scanner: `no` in front leaves it
// out (the program supplies it or does without it).
void routine(const Change& c) { omit(c.run, c.word, !c.on); }

// Words taken for files of other tools that need nothing of ours.
void ignore(const Change&) {}

constexpr OptionWord kOptionWords[] = {
    // Table modes.
    {"full", Takes::kSwitch, [](const Change& c) { tableKind(c.run, c.on, &Options::fullTable); }},
    {"fast", Takes::kSwitch, [](const Change& c) { tableKind(c.run, c.on, &Options::fullSpeed); }},
    {"ecs", Takes::kSwitch,
     [](const Change& c) { tableKind(c.run, c.on, &Options::equivalenceClasses); }},
    {"meta-ecs", Takes::kSwitch,
     [](const Change& c) { tableKind(c.run, c.on, &Options::metaEquivalenceClasses); }},
    // Our own: the automaton as code (-Cd). A command line that asks for direct
    // code or for full tables decides; the desktop program's -C does not.
    {"direct-code", Takes::kSwitch,
     [](const Change& c) {
       const Options& o = c.run.options;
       if (!c.run.commandLine.directCode && !(c.run.commandLine.tableMode && (o.fullTable || o.fullSpeed)))
         c.run.options.directCode = c.on;
     }},
    // The tables' element types follow their values already.
    {"align", Takes::kSwitch, ignore},
    // Characters and letters.
    {"8bit", Takes::kSwitch,
     [](const Change& c) {
       if (!c.run.commandLine.charset) c.run.options.charsetSize = c.on ? 256 : 128;
     }},
    {"7bit", Takes::kSwitch,
     [](const Change& c) {
       if (!c.run.commandLine.charset) c.run.options.charsetSize = c.on ? 128 : 256;
     }},
    {"case-insensitive", Takes::kSwitch,
     [](const Change& c) { flag(c.run.commandLine.caseInsensitive, c.run.options.caseInsensitive, c.on); }},
    {"caseless", Takes::kSwitch,
     [](const Change& c) { flag(c.run.commandLine.caseInsensitive, c.run.options.caseInsensitive, c.on); }},
    {"case-sensitive", Takes::kSwitch,
     [](const Change& c) { flag(c.run.commandLine.caseInsensitive, c.run.options.caseInsensitive, !c.on); }},
    // Reading the input.
    {"interactive", Takes::kSwitch,
     [](const Change& c) { flag(c.run.commandLine.interactive, c.run.options.interactive, c.on); }},
    {"always-interactive", Takes::kSwitch,
     [](const Change& c) { flag(c.run.commandLine.interactive, c.run.options.interactive, c.on); }},
    {"never-interactive", Takes::kSwitch,
     [](const Change& c) { flag(c.run.commandLine.interactive, c.run.options.interactive, !c.on); }},
    {"batch", Takes::kSwitch,
     [](const Change& c) { flag(c.run.commandLine.interactive, c.run.options.interactive, !c.on); }},
    // What the scanner does and has.
    {"default", Takes::kSwitch,
     [](const Change& c) {
       flag(c.run.commandLine.suppressDefaultRule, c.run.options.suppressDefaultRule, !c.on);
     }},
    {"debug", Takes::kSwitch, [](const Change& c) { flag(c.run.commandLine.debug, c.run.options.debug, c.on); }},
    {"yywrap", Takes::kSwitch,
     [](const Change& c) { c.run.options.yywrap = c.on ? Options::FromUse::kOn : Options::FromUse::kOff; }},
    // Without the word the counter is there where the code uses yylineno.
    {"yylineno", Takes::kSwitch, [](const Change& c) { c.run.options.countLines = c.on; }},
    {"reject", Takes::kSwitch, [](const Change& c) { c.run.reject_mark = c.on ? 1 : 2; }},
    {"yymore", Takes::kSwitch, [](const Change& c) { c.run.yymore_mark = c.on ? 1 : 2; }},
    {"reentrant", Takes::kSwitch, [](const Change& c) { c.run.options.reentrant = c.on; }},
    // Our own: yylex takes pointers to the semantic value and the location, or
    // does not, whatever the code uses.
    {"value-pointer", Takes::kSwitch,
     [](const Change& c) {
       c.run.options.valuePointer = c.on ? Options::ValuePointer::kOn : Options::ValuePointer::kOff;
     }},
    {"location-pointer", Takes::kSwitch,
     [](const Change& c) {
       c.run.options.locationPointer = c.on ? Options::ValuePointer::kOn : Options::ValuePointer::kOff;
     }},
    {"stack", Takes::kSwitch, [](const Change& c) { c.run.options.stateStack = c.on; }},
    {"main", Takes::kSwitch, [](const Change& c) { c.run.options.mainRoutine = c.on; }},
    {"stdinit", Takes::kSwitch, ignore},
    {"unistd", Takes::kSwitch, ignore},
    {"unput", Takes::kSwitch, routine},
    {"input", Takes::kSwitch, routine},
    {"yyalloc", Takes::kSwitch, routine},
    {"yyrealloc", Takes::kSwitch, routine},
    {"yyfree", Takes::kSwitch, routine},
    {"yy_push_state", Takes::kSwitch, routine},
    {"yy_pop_state", Takes::kSwitch, routine},
    {"yy_top_state", Takes::kSwitch, routine},
    {"yy_scan_buffer", Takes::kSwitch, routine},
    {"yy_scan_bytes", Takes::kSwitch, routine},
    {"yy_scan_string", Takes::kSwitch, routine},
    {"yy_set_interactive", Takes::kSwitch, routine},
    {"yy_set_bol", Takes::kSwitch, routine},
    {"yyget_text", Takes::kSwitch, routine},
    {"yyget_leng", Takes::kSwitch, routine},
    {"yyget_in", Takes::kSwitch, routine},
    {"yyset_in", Takes::kSwitch, routine},
    {"yyget_out", Takes::kSwitch, routine},
    {"yyset_out", Takes::kSwitch, routine},
    {"yyget_lineno", Takes::kSwitch, routine},
    {"yyset_lineno", Takes::kSwitch, routine},
    {"yyget_extra", Takes::kSwitch, routine},
    {"yyset_extra", Takes::kSwitch, routine},
    {"yyget_lval", Takes::kSwitch, routine},
    {"yyset_lval", Takes::kSwitch, routine},
    {"yyget_lloc", Takes::kSwitch, routine},
    {"yyset_lloc", Takes::kSwitch, routine},
    {"yyget_debug", Takes::kSwitch, routine},
    {"yyset_debug", Takes::kSwitch, routine},
    // The generator's reports.
    {"warn", Takes::kSwitch, [](const Change& c) { c.run.options.warnings = c.on; }},
    {"perf-report", Takes::kSwitch,
     [](const Change& c) {
       flag(c.run.commandLine.performanceReport, c.run.options.performanceReport, c.on);
     }},
    {"verbose", Takes::kSwitch,
     [](const Change& c) { flag(c.run.commandLine.statistics, c.run.options.statistics, c.on); }},
    {"backup", Takes::kSwitch,
     [](const Change& c) { flag(c.run.commandLine.backtrackReport, c.run.options.backtrackReport, c.on); }},
    // Names.
    {"prefix", Takes::kIdentifier,
     [](const Change& c) {
       if (!c.run.commandLine.prefix) c.run.options.prefix = c.value;
     }},
    {"outfile", Takes::kName,
     [](const Change& c) {
       if (!c.run.commandLine.outputName) c.run.options.outputName = c.value;
     }},
    {"header-file", Takes::kName,
     [](const Change& c) {
       if (!c.run.commandLine.headerFile) c.run.options.headerFile = c.value;
     }},
    {"extra-type", Takes::kName, [](const Change& c) { c.run.options.extraType = c.value; }},
    // A scanner class is C++ of a kind we do not write.
    {"c++", Takes::kRefused, nullptr},
    {"yyclass", Takes::kRefused, nullptr},
};

const OptionWord* findWord(std::string_view name) {
  for (const OptionWord& word : kOptionWords)
    if (word.name == name) return &word;
  return nullptr;
}

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(lower(static_cast<unsigned char>(c)));
  return result;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r'; }
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '+';
}

// What is wrong with a setting of a known word, or "".
std::string problemOf(const OptionWord& word, const OptionSetting& setting) {
  const std::string name(word.name);
  switch (word.takes) {
    case Takes::kRefused:
      return "%option " + name + " is not supported: ZedEdod writes scanners in C, not C++ scanner classes";
    case Takes::kSwitch:
      if (setting.hasValue) return "%option " + name + " takes no value";
      return "";
    case Takes::kIdentifier:
    case Takes::kName:
      if (!setting.on) return "%option " + name + " cannot be turned off; it takes a value (" + name + "=...)";
      if (!setting.hasValue || setting.value.empty())
        return "%option " + name + " needs a value (" + name + "=...)";
      if (word.takes == Takes::kIdentifier && !is_c_identifier(setting.value))
        return "%option " + name + "=\"" + setting.value + "\": the value is not a C identifier";
      return "";
  }
  return "";
}

}  // namespace

std::vector<OptionSetting> read_option_words(std::string_view text) {
  std::vector<OptionSetting> settings;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && isBlank(text[i])) ++i;
  };
  for (skipBlanks(); i < text.size(); skipBlanks()) {
    OptionSetting setting;
    const std::size_t start = i;
    while (i < text.size() && isWordChar(text[i])) ++i;
    setting.written = std::string(text.substr(start, i - start));
    if (setting.written.empty()) {
      // Not a word: the rest of the line cannot be read as option words.
      setting.written = std::string(text.substr(start));
      setting.problem = "bad %option line at \"" + setting.written + "\"";
      settings.push_back(std::move(setting));
      break;
    }
    skipBlanks();
    if (i < text.size() && text[i] == '=') {
      ++i;
      skipBlanks();
      setting.hasValue = true;
      if (i < text.size() && text[i] == '"') {
        const std::size_t close = text.find('"', i + 1);
        if (close == std::string_view::npos) {
          setting.problem = "%option " + setting.written + ": missing \" after the value";
          settings.push_back(std::move(setting));
          break;
        }
        setting.value = std::string(text.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        const std::size_t valueStart = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        setting.value = std::string(text.substr(valueStart, i - valueStart));
      }
    }
    // The word itself first, so that no word is read as `no` and another.
    const std::string name = lowered(setting.written);
    const OptionWord* word = findWord(name);
    if (!word && name.size() > 2 && name.compare(0, 2, "no") == 0) {
      word = findWord(std::string_view(name).substr(2));
      if (word) setting.on = false;
    }
    if (!word) {
      setting.unknown = true;
    } else {
      setting.name = std::string(word->name);
      setting.problem = problemOf(*word, setting);
    }
    settings.push_back(std::move(setting));
  }
  return settings;
}

void report_option_words(Run& run, const std::vector<OptionSetting>& settings) {
  for (const OptionSetting& setting : settings) {
    if (setting.unknown) {
      if (run.options.warnings)
        run.line_message("warning - unknown %option word \"" + setting.written + "\" ignored");
    } else if (!setting.problem.empty()) {
      run.report_syntax_error(setting.problem);
    }
  }
}

namespace {

void applyOptionWords(Run& run, const std::vector<OptionSetting>& settings) {
  for (const OptionSetting& setting : settings) {
    if (setting.unknown || !setting.problem.empty()) continue;
    if (const OptionWord* word = findWord(setting.name)) word->sets(Change{run, word->name, setting.on, setting.value});
  }
}

// The definitions section, line by line, as the token layer will read it: a
// line starts a directive only where the token layer is between declarations.
class DefinitionsLookahead {
 public:
  explicit DefinitionsLookahead(Run& run) : run_(run) {}

  // Reads one input file's text; false once the definitions section has ended.
  bool readFile(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      ++line_;
      if (!readLine(text.substr(at, end - at), end < text.size())) return false;
      at = end + 1;
    }
    return true;
  }

  bool foundDirective() const { return foundDirective_; }

 private:
  enum class Place { kDeclarations, kCodeBlock, kComment, kTranslationTable, kTopBlock };

  static bool startsWith(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() && lowered(line.substr(0, prefix.size())) == prefix;
  }
  static bool onlyBlanks(std::string_view text) { return std::all_of(text.begin(), text.end(), isBlank); }
  // `%t` and blanks: a translation table begins or ends.
  static bool isTableLine(std::string_view line) { return startsWith(line, "%t") && onlyBlanks(line.substr(2)); }

  bool readLine(std::string_view line, bool lineEnd) {
    switch (place_) {
      case Place::kTopBlock:
        takeTopCode(line, lineEnd);
        return true;
      case Place::kCodeBlock:
        if (line.size() >= 2 && line[0] == '%' && line[1] == '}') place_ = Place::kDeclarations;
        return true;
      case Place::kComment:
        if (line.find("*/") != std::string_view::npos) place_ = Place::kDeclarations;
        return true;
      case Place::kTranslationTable:
        if (line.find("%t") != std::string_view::npos || line.find("%T") != std::string_view::npos) {
          const std::size_t at = std::min(line.find("%t"), line.find("%T"));
          if (onlyBlanks(line.substr(at + 2))) place_ = Place::kDeclarations;
        }
        return true;
      case Place::kDeclarations: break;
    }
    if (startsWith(line, "%%")) return false;
    if (startsWith(line, "%{")) {
      place_ = Place::kCodeBlock;
    } else if (startsWith(line, "/*")) {
      if (line.find("*/", 2) == std::string_view::npos) place_ = Place::kComment;
    } else if (isTableLine(line)) {
      place_ = Place::kTranslationTable;
    } else if (startsWith(line, "%option") && (line.size() == 7 || isBlank(line[7]))) {
      presentDayForm();
      applyOptionWords(run_, read_option_words(line.substr(7)));
    } else if (const std::size_t brace = top_block_brace(line)) {
      presentDayForm();
      place_ = Place::kTopBlock;
      braces_ = CodeBraces();
      run_.topBlocks.push_back({line_, ""});
      // The code begins after the brace, on the next line when nothing follows it.
      std::string_view rest = line.substr(brace + 1);
      if (onlyBlanks(rest)) {
        ++run_.topBlocks.back().line;
        if (lineEnd) braces_.closes('\n');
      } else {
        takeTopCode(rest, lineEnd);
      }
    }
    return true;
  }

  // Code of a %top block up to its closing brace.
  void takeTopCode(std::string_view text, bool lineEnd) {
    std::string& code = run_.topBlocks.back().code;
    for (char c : text) {
      if (braces_.closes(c)) {
        place_ = Place::kDeclarations;
        return;
      }
      code.push_back(c);
    }
    if (lineEnd && !braces_.closes('\n')) code.push_back('\n');
  }

  // The first present-day form sets the present-day defaults, which the words
  // of the specification and the command line may change.
  void presentDayForm() {
    if (foundDirective_) return;
    foundDirective_ = true;
    if (!run_.commandLine.charset) run_.options.charsetSize = 256;
  }

  Run& run_;
  int line_ = 0;
  CodeBraces braces_;
  Place place_ = Place::kDeclarations;
  bool foundDirective_ = false;
};

}  // namespace

std::size_t top_block_brace(std::string_view line) {
  if (line.size() < 4 || lowered(line.substr(0, 4)) != "%top") return 0;
  std::size_t at = 4;
  while (at < line.size() && isBlank(line[at])) ++at;
  return at < line.size() && line[at] == '{' ? at : 0;
}

bool read_directives_ahead(Run& run) {
  DefinitionsLookahead lookahead(run);
  const std::vector<std::string>& names = run.input_names();
  for (std::size_t index = 0; index < names.size(); ++index) {
    auto file = std::make_unique<GenFile>(GenFile::Kind::kRead, names[index]);
    // A file that cannot be read is reported when the reader comes to it.
    if (!file->ok()) break;
    const bool more = lookahead.readFile(file->contents());
    run.keep_input_read_ahead(index, std::move(file));
    if (!more) break;
  }
  if (!lookahead.foundDirective()) return false;
  run.presentDaySpecification = true;
  return true;
}

}  // namespace VeduDaviz
