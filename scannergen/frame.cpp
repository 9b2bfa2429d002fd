// The frame of a scanner generator run: the entry, the order of the phases, and
// the initialisation that turns the argument vector into options, the skeleton
// choice, the run's files and the starting equivalence-class lists. The services
// the phases call (messages, errors, end of run, writers) are in services.cpp.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>

#include "data_files.h"
#include "message_list.h"
#include "output_file.h"
#include "phases.h"
#include "zededod.h"

namespace VeduDaviz {

// ---------------------------------------------------------------------------
// Options

void Run::parseCompression(const std::string& argument, std::size_t first) {
  // Only the first -C of a run clears the defaults, so "-Cf -Ce" adds up.
  if (!options.compressionSeen) {
    options.equivalenceClasses = false;
    options.metaEquivalenceClasses = false;
    options.fullTable = false;
    options.compressionSeen = true;
  }
  commandLine.tableMode = true;
  for (std::size_t i = first; i < argument.size(); ++i) {
    switch (argument[i]) {
      case 'd':
        options.directCode = true;
        commandLine.directCode = true;
        break;
      case 'e': options.equivalenceClasses = true; break;
      case 'F': options.fullSpeed = true; break;
      case 'f': options.fullTable = true; break;
      case 'm': options.metaEquivalenceClasses = true; break;
      default: error_with_number("unknown -C option '%c'", static_cast<unsigned char>(argument[i]));
    }
  }
}

// The long options: only `--header-file=name`.
void Run::parseLongOption(const std::string& argument) {
  constexpr std::string_view kHeaderFile = "--header-file=";
  if (argument.compare(0, kHeaderFile.size(), kHeaderFile) != 0) {
    if (argument == "--header-file") error("--header-file must be followed by = and the header file name");
    error_with_string("unknown option %s", argument);
  }
  options.headerFile = argument.substr(kHeaderFile.size());
  if (options.headerFile.empty()) error("--header-file must be followed by = and the header file name");
  commandLine.headerFile = true;
}

void Run::parseOptions(const std::vector<std::string>& argv, std::size_t& next) {
  for (; next < argv.size(); ++next) {
    const std::string& argument = argv[next];
    if (argument.size() < 2 || argument[0] != '-') break;
    if (argument[1] == '-') {
      parseLongOption(argument);
      continue;
    }
    // The value of a flag that takes the rest of its argument, or else the next
    // argument ("-ofile" and "-o file").
    const auto value = [&](std::size_t i, const char* flag, const char* what) {
      if (i != 1) error_with_string("-%s flag must be given separately", flag);
      if (i + 1 < argument.size()) return argument.substr(i + 1);
      if (next + 1 == argv.size())
        error(std::string("-") + flag + " flag must be followed by the " + what);
      return argv[++next];
    };
    for (std::size_t i = 1; i < argument.size(); ++i) {
      const char flag = argument[i];
      bool restTaken = false;
      switch (flag) {
        case 'b':
          options.backtrackReport = true;
          commandLine.backtrackReport = true;
          break;
        case 'd':
          options.debug = true;
          commandLine.debug = true;
          break;
        case 'f':
          options.fullTable = true;
          options.equivalenceClasses = options.metaEquivalenceClasses = false;
          commandLine.tableMode = true;
          break;
        case 'F':
          options.fullSpeed = true;
          options.equivalenceClasses = options.metaEquivalenceClasses = false;
          commandLine.tableMode = true;
          break;
        case 'I':
          options.interactive = true;
          commandLine.interactive = true;
          break;
        case 'i':
          options.caseInsensitive = true;
          commandLine.caseInsensitive = true;
          break;
        case 'L': options.lineDirectives = false; break;
        case 'n': break;
        case 'p':
          options.performanceReport = true;
          commandLine.performanceReport = true;
          break;
        case 's':
          options.suppressDefaultRule = true;
          commandLine.suppressDefaultRule = true;
          break;
        case 't': options.standardOutput = true; break;
        case 'T': options.trace = true; break;
        case 'v':
          options.statistics = true;
          commandLine.statistics = true;
          break;
        case '7':
        case '8':
          options.charsetSize = flag == '8' ? 256 : 128;
          commandLine.charset = true;
          break;
        case 'c':
          message("%s: Assuming use of deprecated -c flag is really intended to be -C\n", programName.c_str());
          [[fallthrough]];
        case 'C':
          if (i != 1) error("-C flag must be given separately");
          parseCompression(argument, i + 1);
          restTaken = true;
          break;
        case 'S':
          if (i != 1) error("-S flag must be given separately");
          // The name is joined to the flag; an empty one would only fail later
          // with a message that names nothing.
          if (i + 1 == argument.size()) error("-S flag must be followed by the skeleton file name");
          options.skeletonGiven = true;
          options.skeletonName = argument.substr(i + 1);
          restTaken = true;
          break;
        case 'o':
          options.outputName = value(i, "o", "output file name");
          commandLine.outputName = true;
          restTaken = true;
          break;
        case 'P':
          options.prefix = value(i, "P", "prefix");
          if (!is_c_identifier(options.prefix))
            error_with_string("-P prefix %s is not a C identifier", options.prefix);
          commandLine.prefix = true;
          restTaken = true;
          break;
        default: error_with_number("unknown flag '%c'", static_cast<unsigned char>(flag));
      }
      if (restTaken) break;
    }
  }
}

void Run::checkOptions() {
  const bool fullTables = options.fullTable || options.fullSpeed;
  if (fullTables && options.metaEquivalenceClasses) error("full table and -Cm don't make sense together");
  if (fullTables && options.interactive) error("full table and -I are (currently) incompatible");
  if (options.fullTable && options.fullSpeed) error("full table and -F are mutually exclusive");
  if (options.directCode) {
    if (fullTables) error("full table and -Cd are mutually exclusive");
    // The code has no tables to make smaller: equivalence classes only keep the
    // construction short, and meta-equivalence classes have nothing to do.
    options.equivalenceClasses = true;
    options.metaEquivalenceClasses = false;
  }
}

void Run::chooseSkeleton() {
  if (options.skeletonGiven) return;
  if (const char* value = std::getenv("ZEDEDOD_SKEL")) {
    options.skeletonName = value;
  } else if (const char* value = std::getenv("ZEDEDODENV")) {
    options.skeletonName = value;
  } else if (const char* vendor = std::getenv("TEV")) {
    // The vendor's place gives way to the skeleton shipped with the program when
    // it holds none; a name the user gave is taken as it is.
    const std::string vendorSkeleton = std::string(vendor) + "/usr/lib/zededod.skel";
    options.skeletonName = yarel::ExistingOrDataFile(vendorSkeleton, kDefaultSkeleton);
    options.defaultSkeleton = options.skeletonName != vendorSkeleton;
  } else {
    // The bare default name would be read from whatever directory the run starts
    // in, and a stray file there would end up in the generated scanner; the
    // shipped skeleton is taken instead. When none ships, the failure names the
    // place it was looked for first.
    std::string shipped = yarel::FindDataFile(kDefaultSkeleton);
    if (shipped.empty() && !yarel::DataDirectories().empty())
      shipped = yarel::DataDirectories().front() + "/" + kDefaultSkeleton;
    options.skeletonName = shipped.empty() ? std::string(kDefaultSkeleton) : shipped;
    options.defaultSkeleton = true;
  }
}

// ---------------------------------------------------------------------------
// Files

// A successful run replaces its outputs: a name that is also an input of the run
// (or the other output) would lose that file, so it is refused, comparing files
// rather than spellings, before anything is created.
void Run::refuseOverwriting(const std::string& name) {
  for (const std::string& inputFile : inputNames_)
    if (yarel::SameFile(name, inputFile)) error_with_string("refusing to overwrite input file %s", inputFile);
  if (yarel::SameFile(name, options.skeletonName))
    error_with_string("refusing to overwrite skeleton file %s", options.skeletonName);
}

void Run::createOutput() {
  if (options.standardOutput) {
    // No file: the scanner text is kept and goes to standard output when the run
    // succeeds.
    output = std::make_unique<GenFile>(GenFile::Kind::kMemory, std::string());
    return;
  }
  refuseOverwriting(options.outputName);
  if (options.backtrackReport && yarel::SameFile(options.outputName, kBacktrackReport))
    error_with_string("refusing to write the scanner over the backtracking report %s", kBacktrackReport);
  // The output is written under a temporary name and takes the place of the file
  // of its name only when the run succeeds.
  auto file = std::make_unique<GenFile>(GenFile::Kind::kCreate, options.outputName);
  if (!file->ok()) error_with_string("could not create %s", options.outputName);
  output = std::move(file);
}

void Run::setInputFile(const std::string* name) {
  if (!name) error_with_string("input file \"%s\" is not supported. ", "standard input (stdin)");
  input.reset();
  inputName = *name;
  displayName = unitSourceName.empty() ? inputName : unitSourceName;
  std::unique_ptr<GenFile> file;
  const std::size_t index = nextInput_ - 1;
  if (index < inputsReadAhead_.size() && inputsReadAhead_[index])
    file = std::move(inputsReadAhead_[index]);
  else
    file = std::make_unique<GenFile>(GenFile::Kind::kRead, inputName);
  if (!file->ok()) error_with_string("can't open %s", inputName);
  input = std::move(file);
}

bool Run::next_input_file() {
  if (nextInput_ >= inputNames_.size()) return false;
  ++nextInput_;
  setInputFile(&inputNames_[nextInput_ - 1]);
  return true;
}

void Run::keep_input_read_ahead(std::size_t index, std::unique_ptr<GenFile> file) {
  if (index >= inputNames_.size()) return;
  if (inputsReadAhead_.size() <= index) inputsReadAhead_.resize(index + 1);
  inputsReadAhead_[index] = std::move(file);
}

// ---------------------------------------------------------------------------
// Initialisation

void Run::setUpClassLists() {
  const int size = options.charsetSize;
  classes.ec_of.assign(static_cast<std::size_t>(size) + 1, 0);
  classes.ec_next.assign(static_cast<std::size_t>(size) + 1, 0);
  for (int c = 1; c <= size; ++c) {
    if (options.equivalenceClasses) {
      // One class of all codes in ascending order; 0 ends the list both ways.
      classes.ec_next[c] = c < size ? c + 1 : 0;
      classes.ec_of[c] = c - 1;
    } else {
      classes.ec_of[c] = c;
      classes.ec_next[c] = kNoLink;
    }
  }
}

void Run::initialise(const std::vector<std::string>& argv) {
  if (!argv.empty()) programName = argv[0];
  std::size_t next = 1;
  parseOptions(argv, next);
  checkOptions();
  chooseSkeleton();
  inputNames_.assign(argv.begin() + static_cast<std::ptrdiff_t>(std::min(next, argv.size())), argv.end());
  // The definitions section's %option lines choose options that the output
  // depends on from its first line (its name, the character set, the tables).
  if (read_directives_ahead(*this)) checkOptions();

  createOutput();
  if (!next_input_file()) setInputFile(nullptr);

  if (options.backtrackReport) {
    refuseOverwriting(kBacktrackReport);
    auto file = std::make_unique<GenFile>(GenFile::Kind::kCreate, kBacktrackReport);
    if (!file->ok()) error("could not create lex.backtrack");
    backtrack = std::move(file);
  }

  startTime = current_time();
  auto file = std::make_unique<GenFile>(GenFile::Kind::kRead, options.skeletonName);
  if (!file->ok()) error_with_string("can't open skeleton file %s", options.skeletonName);
  skeleton = std::move(file);
  // The action text is held in memory: a fixed temporary file name would make two
  // runs in one directory write into each other's actions.
  actionText = std::make_unique<GenFile>(GenFile::Kind::kMemory, std::string());

  // Counters and phase state start from their defaults in a fresh run; the reader
  // starts at the first line of the definitions section.
  line_no = 1;
  section_no = 1;
  setUpClassLists();
}

// ---------------------------------------------------------------------------
// Run sequence

namespace {

// What of the scanner's run-time the program's own code uses decides what the
// scanner declares: the program's yywrap() instead of the default, a line
// counter only where yylineno is read (it costs time per token).
void findRunTimeUses(Run& run) {
  std::vector<std::string_view> texts = {run.definitionsCode, run.actionText->contents(), run.userCode};
  for (const Run::TopBlock& block : run.topBlocks) texts.push_back(block.code);
  for (const std::string_view text : texts) {
    const CodeMention yywrap = find_identifier(text, "yywrap");
    run.yywrap_mentioned = run.yywrap_mentioned || yywrap.found;
    run.yywrap_static = run.yywrap_static || yywrap.isStatic;
    run.yylineno_used = run.yylineno_used || find_identifier(text, "yylineno").found;
  }
  // %option yywrap and noyywrap decide for the code.
  if (run.options.yywrap == Options::FromUse::kOn) run.yywrap_mentioned = true;
  if (run.options.yywrap == Options::FromUse::kOff) run.yywrap_mentioned = run.yywrap_static = false;
  if (run.options.countLines) run.yylineno_used = true;
}

void readScannerSpecification(Run& run) {
  // The skeleton's first section has lines for the forms of the scanner, which
  // the specification chooses: it is written once the specification is read,
  // in front of what the reading wrote meanwhile.
  const std::string firstSection = read_skeleton_section(run);
  std::unique_ptr<GenFile> output = std::move(run.output);
  run.output = std::make_unique<GenFile>(GenFile::Kind::kMemory, std::string());
  if (run.options.debug) run.out("#define ZEDEDOD_DEBUG\n");
  run.out(run.options.charsetSize == 256 ? "#define YY_CHAR unsigned char\n" : "#define YY_CHAR char\n");
  run.line_directive(*run.output);
  if (read_specification(run) != 0) {
    run.line_message("fatal parse error");
    run.end_run(1);
  }
  read_user_code(run);
  findRunTimeUses(run);
  choose_scanner_form(run);
  const std::unique_ptr<GenFile> read = std::move(run.output);
  run.output = std::move(output);
  // The code of %top blocks comes before anything of ours.
  for (const Run::TopBlock& block : run.topBlocks) {
    const int line = run.line_no;
    run.line_no = block.line;
    run.line_directive(*run.output);
    run.line_no = line;
    run.out(block.code);
    if (!block.code.empty() && block.code.back() != '\n') run.out("\n");
  }
  // What follows is ours again: the compiler names the scanner's own lines.
  if (!run.topBlocks.empty() && run.options.lineDirectives) {
    // long long, not %zu: MinGW's printf checking knows no %zu.
    const long long next = static_cast<long long>(run.output->lineFeedsWritten() + 2);
    run.outf("# line %lld \"%s\"\n", next, yarel::escapedForLiteral(run.options.outputName).c_str());
  }
  write_skeleton_text(run, firstSection);
  run.out(read->contents());
  make_equivalence_classes(run);
}

// A %used mark forces a feature on, %unused off; otherwise the reader's finding stands.
void resolveMark(int mark, bool& used) {
  if (mark == 1) used = true;
  if (mark == 2) used = false;
}

void reportPerformance(Run& run) {
  if (run.options.interactive) run.message("-I (interactive) entails a minor performance penalty\n");
  if (run.yymore_used) run.message("yymore() entails a minor performance penalty\n");
  if (run.reject_used) run.message("REJECT entails a large performance penalty\n");
  if (run.var_trail_rules) run.message("Variable trailing context rules entail a large performance penalty\n");
}

[[noreturn]] void runScanner(Run& run, const std::vector<std::string>& argv) {
  run.initialise(argv);
  readScannerSpecification(run);
  if (run.syntax_error_seen) run.end_run(1);

  resolveMark(run.yymore_mark, run.yymore_used);
  resolveMark(run.reject_mark, run.reject_used);
  if (run.options.performanceReport) reportPerformance(run);

  // Variable trailing context needs the REJECT machinery, but only REJECT in the
  // actions themselves is reported as such.
  if (run.reject_used) run.real_reject = true;
  if (run.var_trail_rules) run.reject_used = true;
  if ((run.options.fullTable || run.options.fullSpeed) && run.reject_used) {
    if (run.real_reject) run.error("REJECT cannot be used with -f or -F");
    run.error("variable trailing context rules cannot be used with -f or -F");
  }
  if (run.options.directCode && run.reject_used) {
    if (run.real_reject) run.error("REJECT cannot be used with -Cd");
    run.error("variable trailing context rules cannot be used with -Cd");
  }

  build_dfa(run);
  warn_unmatchable_rules(run);
  generate_scanner(run);
  run.end_run(0);
}

// An exception other than the exit signal ends the run as a failure through the
// ordinary end of run, so its files are cleaned up the same way.
int failRun(Run* run, yarel::MessageList& messages, const std::string& text) {
  if (!run) {
    try {
      messages.append(std::string(kProgramName) + ": fatal internal error, " + text);
    } catch (...) {
    }
    return 1;
  }
  try {
    run->fatal(text);
  } catch (const ExitEnd&) {
  } catch (...) {
  }
  return 1;
}

}  // namespace

}  // namespace VeduDaviz

int RunScannerGeneratorWithExitCode(const std::vector<std::string>& arguments, yarel::MessageList& messages,
                                    std::string_view unitSourceName) {
  return RunScannerGeneratorWithLimits(arguments, messages, unitSourceName, ScannerGeneratorLimits{});
}

int RunScannerGeneratorWithLimits(const std::vector<std::string>& arguments, yarel::MessageList& messages,
                                  std::string_view unitSourceName, const ScannerGeneratorLimits& limits) {
  using namespace VeduDaviz;
  int status = 1;
  std::unique_ptr<Run> run;
  try {
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.emplace_back(kProgramName);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    run = std::make_unique<Run>(messages, unitSourceName);
    run->options.maxDfaStates = limits.maxDfaStates;
    run->options.directStatesPerPart = std::max(1, limits.directStatesPerPart);
    runScanner(*run, argv);
  } catch (const ExitEnd& exit) {
    status = exit.status;
  } catch (const std::bad_alloc&) {
    status = failRun(run.get(), messages, "memory exhausted");
  } catch (const std::exception& failure) {
    status = failRun(run.get(), messages, failure.what());
  } catch (...) {
    status = failRun(run.get(), messages, "unexpected failure");
  }
  if (run) {
    try {
      run->flush_messages();
    } catch (...) {
      status = 1;
    }
  }
  // The run's destructor closes every file still open; outputs that a failed run
  // did not put in place go with their temporary files.
  run.reset();
  return status;
}

bool RunScannerGenerator(const std::vector<std::string>& arguments, yarel::MessageList& messages,
                         std::string_view unitSourceName) {
  return RunScannerGeneratorWithExitCode(arguments, messages, unitSourceName) == 0;
}
