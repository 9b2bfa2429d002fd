// The frame of a parser generator run: the entry, option scanning, the names and
// files of the run, the skeleton choice, the message sink and the error and exit
// services that every phase uses. The phases themselves are called from
// runMainSequence in the order that each one's input requires.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>

#include "data_files.h"
#include "file_name_case.h"
#include "format.h"
#include "message_list.h"
#include "output_file.h"
#include "phases.h"
#include "vavodido.h"

namespace VerezAdavo {

namespace {

constexpr const char* kOptionString = "yvdlto:b:a:h:s:xX:I:p:k";
#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\:";
#else
constexpr const char* kPathSeparators = "/";
#endif

using yarel::format;
using yarel::vformat;

// "per-conflict[,per-run]" in thousands of units of work, each a whole number
// up to 86,400,000 (the bound of the milliseconds they once were, so every old
// value still reads); false for anything else.
bool parseBudget(const std::string& text, long long& perConflict, long long& perRun) {
  constexpr long kMaxThousands = 24L * 60 * 60 * 1000;
  long values[2] = {0, 0};
  std::size_t i = 0;
  for (int k = 0; k < 2; ++k) {
    const std::size_t begin = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      values[k] = values[k] * 10 + (text[i] - '0');
      if (values[k] > kMaxThousands) return false;
      ++i;
    }
    if (i == begin) return false;
    if (i == text.size()) {
      perConflict = values[0] * 1000LL;
      if (k == 1) perRun = values[1] * 1000LL;
      return true;
    }
    if (k == 1 || text[i] != ',') return false;
    ++i;
  }
  return false;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Case-insensitive "text[0, end) ends with suffix"; names are compared after the
// lower-casing the naming rules apply, while the files keep the case they were given.
bool endsWithAt(const std::string& text, std::size_t end, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return end >= n && lowered(text.substr(end - n, n)) == suffix;
}

// The first of: the option's path, the named environment variable, $TEV or $INIT
// followed by the fixed path, the fixed path itself. A path that the user named
// (option or variable) is taken as it is; the fixed places give way to the
// skeleton shipped with the program when they hold none.
std::string chooseSkeleton(bool hasOption, const std::string& option, const char* variable,
                           const char* fixedPath) {
  if (hasOption) return option;
  if (const char* value = std::getenv(variable)) return value;
  const char* directory = std::getenv("TEV");
  if (!directory) directory = std::getenv("INIT");
  std::string chosen = fixedPath;
  if (directory) {
    chosen = directory;
    while (!chosen.empty() && chosen.back() == '/') chosen.pop_back();
    chosen += fixedPath;
  }
  return yarel::ExistingOrDataFile(chosen, std::strrchr(fixedPath, '/') + 1);
}

}  // namespace

Run::Run(yarel::MessageList& messages, std::string_view unitSource)
    : unitSourceName(unitSource), messages_(messages) {}

Run::~Run() {
  // Final clean-up: whatever the registry still holds is closed in registry order;
  // outputs that were not put in place go with their temporary files.
  for (auto& file : registry_) file->close();
}

// ---------------------------------------------------------------------------
// Messages

void Run::message_vprintf(const char* fmt, std::va_list args) { messages_.write(vformat(fmt, args)); }

void Run::message_printf(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  message_vprintf(fmt, args);
  va_end(args);
}

void Run::message_putc(int c) {
  const char ch = static_cast<char>(c);
  messages_.write(std::string_view(&ch, 1));
}

void Run::fatal_error(std::string_view text) {
  // The text goes in verbatim: a doubled percent sign in it shows doubled.
  std::string line;
  if (displayNameKnown_) {
    line = format("\"%s\", line %d: ", displayName.c_str(), lineno);
  } else {
    line = "fatal error: ";
  }
  line.append(text);
  line.push_back('\n');
  messages_.write(line);
  end_run(1);
}

void Run::fatal_errorf(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  fatal_error(text);
}

void Run::limit_error(const char* table) {
  fatal_errorf("limit of %d exceeded, too many %s", kMaxTableSize, table);
}

void Run::internal_error(const char* routine) {
  message_printf("internal error, %s\n", routine);
  throw AbortEnd{};
}

// ---------------------------------------------------------------------------
// Files

GenFile* Run::open_file(int mode, const std::string& name) {
  auto file = std::make_unique<GenFile>(mode, name);
  if (!file->ok()) {
    messages_.write("vavodido: " + name + ": " + file->error() + "\n");
    end_run(2);
  }
  registry_.push_back(std::move(file));
  return registry_.back().get();
}

void Run::gf_close(GenFile*& file) {
  if (!file) return;
  file->close();
  if (file->kind() != GenFile::Kind::kCreate) {
    auto it = std::find_if(registry_.begin(), registry_.end(),
                           [&](const std::unique_ptr<GenFile>& owned) { return owned.get() == file; });
    if (it != registry_.end()) registry_.erase(it);
  }
  file = nullptr;
}

void Run::fileFailure(const std::string& name, const std::string& error) {
  messages_.write("vavodido: " + name + ": " + error + "\n");
  end_run(2);
}

// Every output is checked whole before the first one replaces its target, so a
// write error leaves all of them as they were. The parser file, created last, is
// put in place last.
void Run::commit_outputs() {
  for (auto& file : registry_)
    if (file->kind() == GenFile::Kind::kCreate && !file->close()) fileFailure(file->name(), file->error());
  for (auto& file : registry_)
    if (file->kind() == GenFile::Kind::kCreate && !file->commit()) fileFailure(file->name(), file->error());
}

void Run::refuseOverwriting(const std::string& output, const char* role,
                            const std::vector<std::pair<std::string, const char*>>& others) {
  for (const auto& [name, otherRole] : others) {
    if (yarel::SameFile(output, name))
      fileFailure(output, format("refusing to write the %s over the %s", role, otherRole));
  }
}

int gf_printf(GenFile* file, const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  file->write(text);
  return static_cast<int>(text.size());
}

void Run::end_run(int code) {
  gf_close(actionText);
  if (declText && declTextIsHeader_) declText->write("\n#endif\n");
  gf_close(declText);
  gf_close(guardFile);
  gf_close(grammarFile);
  gf_close(skeleton);
  gf_close(report);
  if (code == 0 && tableText) {
    GenFile* parser = open_file(GenFile::kCreate | GenFile::kText, parserFileName);
    parser->write(tableText->contents());
    gf_close(tableText);
    gf_close(parser);
  }
  // A failed run leaves every file as it was: its outputs never leave their
  // temporary names, and the final clean-up removes those.
  if (code == 0) commit_outputs();
  throw ExitEnd{code};
}

void Run::switch_to_semantic_files() {
  // The parser file names the declarations header in an #include, which has no
  // escapes: a name that cannot stand there cannot make a parser that compiles.
  if (declHeaderInclude.find_first_of("\"\n") != std::string::npos)
    fileFailure(declHeaderName, "the name cannot be written in an #include directive");
  refuseOverwriting(declHeaderName, "declarations header", claimedFiles_);
  claimedFiles_.emplace_back(declHeaderName, "declarations header");
  refuseOverwriting(guardFileName, "guard file", claimedFiles_);
  claimedFiles_.emplace_back(guardFileName, "guard file");

  gf_close(skeleton);
  skeleton = open_file(GenFile::kRead | GenFile::kText, hairySkeletonName);
  GenFile* declHeader = open_file(GenFile::kCreate | GenFile::kText, declHeaderName);
  // The parser file and its action code both include the declarations header; a
  // guard keeps the union and the user's definitions from being seen twice.
  declHeader->write("#ifndef YYSTH_INCLUDED\n#define YYSTH_INCLUDED\n");
  declHeader->write(declText->contents());
  declTextIsHeader_ = true;
  gf_close(declText);
  declText = declHeader;
  guardFile = open_file(GenFile::kCreate | GenFile::kText, guardFileName);
}

// ---------------------------------------------------------------------------
// Options

void Run::scanOptions(std::vector<std::string>& argv) {
  const bool stopAtOperand = std::getenv("_POSIX_OPTION_ORDER") != nullptr;
  const std::string& program = argv[0];
  std::vector<std::string> operands;
  std::optional<std::string> badBudget;
  bool sawExplain = false;

  std::size_t i = 1;
  for (; i < argv.size(); ++i) {
    const std::string& entry = argv[i];
    if (entry == "--") {
      ++i;
      break;
    }
    if (entry.size() < 2 || entry[0] != '-') {
      if (stopAtOperand) break;
      operands.push_back(entry);
      continue;
    }
    if (entry.starts_with("--") || entry.starts_with("-W")) {
      scanLongOption(entry);
      continue;
    }
    for (std::size_t k = 1; k < entry.size(); ++k) {
      const unsigned char letter = static_cast<unsigned char>(entry[k]);
      if (letter == 'v' && k == 1 && entry == "-version") {
        std::fputs("TEV VavOdido version 1.11\n", stdout);
        std::fflush(stdout);
        break;
      }
      const char* known = letter == ':' || letter == '\0' ? nullptr : std::strchr(kOptionString, letter);
      if (!known) {
        if (letter < 32 || letter == 127)
          message_printf("%s: unrecognized option, character code 0%o\n", program.c_str(), letter);
        else
          message_printf("%s: unrecognized option `-%c'\n", program.c_str(), letter);
        continue;
      }
      if (known[1] == ':') {
        std::string argument;
        if (k + 1 < entry.size()) {
          argument = entry.substr(k + 1);
        } else if (i + 1 < argv.size()) {
          argument = argv[++i];
        } else {
          message_printf("%s: option `-%c' requires an argument\n", program.c_str(), letter);
          break;
        }
        switch (letter) {
          case 'o': options.hasOutput = true; options.output = argument; break;
          case 'b': options.hasB = true; options.bText = argument; break;
          case 'p': settings.namePrefix = argument; break;
          case 'a': options.hasA = true; options.aText = argument; break;
          case 'h': options.hasHairy = true; options.hairy = argument; break;
          case 's': options.hasSimple = true; options.simple = argument; break;
          case 'I': options.includeDirs.push_back(argument); break;
          case 'X':
            options.explain = true;
            if (!parseBudget(argument, options.explainConflictUnits, options.explainRunUnits)) badBudget = argument;
            break;
        }
        break;  // the argument took the rest of the entry
      }
      switch (letter) {
        case 'y': options.fixedNames = true; break;
        case 'v': options.verbose = true; break;
        case 'd': options.defines = true; break;
        case 'l': options.noLines = true; break;
        case 't': options.debug = true; break;
        case 'x':
          // A second x (-xx, -x -x) also explains what precedence settles.
          if (sawExplain) options.explainSettled = true;
          options.explain = sawExplain = true;
          break;
        case 'k': settings.tokenTable = true; break;
      }
    }
  }
  for (; i < argv.size(); ++i) operands.push_back(argv[i]);

  if (badBudget)
    fatal_errorf("invalid budget `%s' for -X: thousands of units of work per conflict, optionally a comma "
                 "and thousands per run",
                 badBudget->c_str());
  if (operands.empty()) fatal_error("grammar file not specified");
  grammarFileName = operands[0];
  displaySource_ = unitSourceName.empty() ? grammarFileName : unitSourceName;
  displayName = displaySource_;
  displayNameKnown_ = true;
  if (operands.size() > 1) message_printf("vavodido: warning: extra arguments ignored\n");
}

// The long options of present-day command lines, and -W... (warning
// choices, which all messages ignore: every warning is always given).
void Run::scanLongOption(const std::string& entry) {
  if (entry.starts_with("-W")) return;
  const std::size_t equals = entry.find('=');
  const std::string name = entry.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  const bool hasValue = equals != std::string::npos;
  const std::string value = hasValue ? entry.substr(equals + 1) : std::string();
  enum class Takes { kNothing, kOptional, kValue };
  struct LongOption {
    const char* name;
    Takes takes;
    void (*apply)(Run& run, const std::string& value, bool hasValue);
  };
  static constexpr LongOption kLongOptions[] = {
      {"defines", Takes::kOptional,
       [](Run& run, const std::string& value, bool hasValue) {
         run.options.defines = true;
         if (hasValue) run.options.definesFile = value;
       }},
      {"verbose", Takes::kNothing, [](Run& run, const std::string&, bool) { run.options.verbose = true; }},
      {"debug", Takes::kNothing, [](Run& run, const std::string&, bool) { run.options.debug = true; }},
      {"token-table", Takes::kNothing, [](Run& run, const std::string&, bool) { run.settings.tokenTable = true; }},
      {"output", Takes::kValue,
       [](Run& run, const std::string& value, bool) {
         run.options.hasOutput = true;
         run.options.output = value;
       }},
      {"name-prefix", Takes::kValue,
       [](Run& run, const std::string& value, bool) { run.settings.namePrefix = value; }},
      {"file-prefix", Takes::kValue,
       [](Run& run, const std::string& value, bool) {
         run.options.hasB = true;
         run.options.bText = value;
       }},
  };
  for (const LongOption& option : kLongOptions) {
    if (name != option.name) continue;
    if (option.takes == Takes::kNothing && hasValue)
      message_printf("%s: option `--%s' takes no value\n", kProgramName, option.name);
    else if (option.takes == Takes::kValue && (!hasValue || value.empty()))
      message_printf("%s: option `--%s' requires a value (--%s=...)\n", kProgramName, option.name, option.name);
    else
      option.apply(*this, value, hasValue);
    return;
  }
  message_printf("%s: unrecognized option `%s'\n", kProgramName, entry.c_str());
}

// ---------------------------------------------------------------------------
// Names and files

void Run::openFiles() {
  displayName = yarel::kFileNamesIgnoreCase ? lowered(displaySource_) : displaySource_;

  // The name base and its two lengths. Suffixes are recognised without regard to
  // case; the names keep the case of the text they come from, so the files are
  // created under the names the caller gave.
  std::string base;
  std::size_t baseLength = 0;
  std::size_t shortLength = 0;
  if (options.hasOutput) {
    base = options.output;
    baseLength = base.size();
    if (endsWithAt(base, baseLength, ".c")) baseLength -= 2;
    shortLength = baseLength;
    if (baseLength >= 4 && (endsWithAt(base, baseLength, ".tab") || endsWithAt(base, baseLength, "_tab")))
      shortLength -= 4;
  } else if (options.hasB && options.hasA) {
    base = options.aText;
    baseLength = shortLength = base.size();
  } else {
    // -b alone names the outputs as the grammar's name would, the prefix in
    // its place.
    const std::string source = options.hasB ? options.bText : options.fixedNames ? std::string("y.y") : displaySource_;
    shortLength = source.size();
    if (!options.hasB && endsWithAt(source, shortLength, ".y")) shortLength -= 2;
    base = source.substr(0, shortLength) + "_tab";
    baseLength = shortLength + 4;
  }
  const std::string basePrefix = base.substr(0, baseLength);
  const std::string shortPrefix = base.substr(0, shortLength);
  parserFileName = options.hasOutput ? options.output : basePrefix + ".c";
  reportFileName = shortPrefix + ".out";
  headerFileName = options.definesFile.empty() ? basePrefix + ".h" : options.definesFile;
  declHeaderName = shortPrefix + ".sth";
  guardFileName = shortPrefix + ".guc";
  simpleSkeletonName = chooseSkeleton(options.hasSimple, options.simple, "VAVODIDO_SIMPLE", "/usr/lib/vavodido.sim");
  hairySkeletonName = chooseSkeleton(options.hasHairy, options.hairy, "VAVODIDO_HAIRY", "/usr/lib/vavodido.hai");
  lineDirectiveName = yarel::escapedForLiteral(displayName);
  parserLineName = yarel::escapedForLiteral(parserFileName);
  declHeaderInclude = declHeaderName.substr(declHeaderName.find_last_of(kPathSeparators) + 1);

  // No output may be written over an input or over another output: compared by
  // file identity, before anything is opened for writing.
  claimedFiles_ = {{grammarFileName, "grammar file"},
                   {simpleSkeletonName, "simple skeleton"},
                   {hairySkeletonName, "hairy skeleton"}};
  auto claim = [&](const std::string& name, const char* role) {
    refuseOverwriting(name, role, claimedFiles_);
    claimedFiles_.emplace_back(name, role);
  };
  claim(parserFileName, "parser file");
  if (options.verbose) claim(reportFileName, "report");
  if (options.defines) claim(headerFileName, "header");

  constexpr int kReadText = GenFile::kRead | GenFile::kText;
  constexpr int kCreateText = GenFile::kCreate | GenFile::kText;
  constexpr int kMemoryText = GenFile::kMemory | GenFile::kText;
  grammarFile = open_file(kReadText, grammarFileName);
  skeleton = open_file(kReadText, simpleSkeletonName);
  if (options.verbose) report = open_file(kCreateText, reportFileName);
  if (options.defines) header = open_file(kCreateText, headerFileName);
  actionText = open_file(kMemoryText, {});
  declText = open_file(kMemoryText, {});
  tableText = open_file(kMemoryText, {});
}

// ---------------------------------------------------------------------------
// Main sequence

void analyse_grammar(Run& run) {
  remove_useless(run);
  build_derivations(run);
  build_nullable(run);
  generate_states(run);
  compute_lookaheads(run);
  if (run.options.explain) find_counterexamples(run);
  resolve_conflicts(run);
}

namespace {

void runMainSequence(Run& run, std::vector<std::string>& argv) {
  run.scanOptions(argv);
  run.openFiles();
  read_grammar(run);
  analyse_grammar(run);
  if (run.options.verbose)
    write_report(run);
  else
    conflict_log_terse(run);
  message_explanations(run);
  make_table_vectors(run);
  pack_tables(run);
  write_parser_text(run);
  run.end_run(run.failure);
}

}  // namespace

}  // namespace VerezAdavo

int RunParserGeneratorWithExitCode(const std::vector<std::string>& arguments, yarel::MessageList& messages,
                                   std::string_view unitSourceName) {
  using namespace VerezAdavo;
  std::vector<std::string> argv;
  argv.reserve(arguments.size() + 1);
  argv.emplace_back(kProgramName);
  argv.insert(argv.end(), arguments.begin(), arguments.end());

  int code = 1;
  Run run(messages, unitSourceName);
  try {
    runMainSequence(run, argv);
  } catch (const ExitEnd& exit) {
    code = exit.code;
  } catch (const AbortEnd&) {
    code = 1;
  } catch (const std::bad_alloc&) {
    run.message_printf("vavodido: memory exhausted\n");
    code = 1;
  } catch (const std::exception& error) {
    run.message_printf("internal error, %s\n", error.what());
    code = 1;
  }
  return code;
}

bool RunParserGenerator(const std::vector<std::string>& arguments, yarel::MessageList& messages,
                        std::string_view unitSourceName) {
  return RunParserGeneratorWithExitCode(arguments, messages, unitSourceName) == 0;
}
