// The services of a scanner generator run that every phase calls: the message
// sink, the error routines, the end of a run with its clean-up and statistics,
// string copies, skeleton and action text copies, line directives and the writers
// of the numeric tables in the output file.
#include <cstdio>
#include <utility>

#include "format.h"
#include "message_list.h"
#include "run.h"

namespace VeduDaviz {

namespace {

using yarel::format;
using yarel::vformat;

}  // namespace

Run::Run(yarel::MessageList& messages, std::string_view unitSource)
    : unitSourceName(unitSource), startTime(current_time()), messages_(messages) {}

// Whichever way the run ended, its files are closed when their owners go, and an
// output that a successful end did not put in place leaves no trace.
Run::~Run() = default;

// ---------------------------------------------------------------------------
// Messages

void Run::message_text(std::string_view text) { messages_.write(text); }

void Run::message(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  message_text(text);
}

void Run::flush_messages() { messages_.flushPending(); }

void Run::line_message(std::string_view text) {
  message("\"%s\", line %d: %.*s\n", displayName.c_str(), line_no, static_cast<int>(text.size()), text.data());
}

void Run::report_syntax_error(std::string_view text) {
  line_message(text);
  syntax_error_seen = true;
}

void Run::report_line_fmt(const char* fmt, std::string_view text) {
  line_message(format(fmt, std::string(text).c_str()));
}

// ---------------------------------------------------------------------------
// Errors

void Run::error(std::string_view text) {
  message_text(programName + ": " + std::string(text) + "\n");
  end_run(1);
}

void Run::fatal(std::string_view text) {
  message_text(programName + ": fatal internal error, " + std::string(text) + "\n");
  end_run(1);
}

void Run::error_with_number(const char* fmt, int number) { error(format(fmt, number)); }

void Run::error_with_string(const char* fmt, std::string_view text) {
  // A NUL byte would end the text early; it is shown as an escape instead.
  std::string shown;
  for (char c : text) {
    if (c == '\0')
      shown += "\\0";
    else
      shown.push_back(c);
  }
  error(format(fmt, shown.c_str()));
}

std::string Run::copy_string(std::string_view text) {
  try {
    return std::string(text);
  } catch (const std::exception&) {
    fatal("dynamic memory failure in copy_string()");
  }
}

std::string Run::copy_unsigned_string(std::string_view text) {
  try {
    return std::string(text);
  } catch (const std::exception&) {
    fatal("dynamic memory failure in copy_unsigned_string()");
  }
}

// ---------------------------------------------------------------------------
// End of run

void Run::finishBacktrackReport(int& status) {
  if (status != 0 || !options.backtrackReport || !backtrack || !backtrack->isOpen()) return;
  if (options.directCode) {
    // Direct code has no tables: it backs up from the states listed above
    // and from no other.
    if (dfa.nonAcceptingStates == 0)
      backtrack->write("No backtracking.\n");
    else
      backtrack->write(format("%d backtracking (non-accepting) states.\n", dfa.nonAcceptingStates));
  } else if (dfa.backtrackingStates == 0) {
    backtrack->write("No backtracking.\n");
  } else if (options.fullTable || options.fullSpeed) {
    backtrack->write(format("%d backtracking (non-accepting) states.\n", dfa.backtrackingStates));
  } else {
    backtrack->write("Compressed tables always backtrack.\n");
  }
  if (!backtrack->close()) {
    message("%s: could not write %s: %s\n", programName.c_str(), kBacktrackReport, backtrack->error().c_str());
    status = 1;
  }
}

void Run::finishOutput(int& status) {
  if (status != 0 || !output) return;
  if (options.standardOutput) {
    const std::string& text = output->contents();
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      message("%s: could not write %s\n", programName.c_str(), "standard output");
      status = 1;
    }
  } else if (!output->close()) {
    // A scanner that could not be stored whole must not pass for a result.
    message("%s: could not write %s: %s\n", programName.c_str(), options.outputName.c_str(),
            output->error().c_str());
    status = 1;
  }
}

// Both outputs are known to be whole before either replaces its target; the
// scanner, the result the user waits for, comes last.
void Run::commitOutputs(int& status) {
  for (GenFile* file : {backtrack.get(), header.get(), output.get()}) {
    if (status != 0 || !file || file->kind() != GenFile::Kind::kCreate) continue;
    if (!file->commit()) {
      message("%s: could not write %s: %s\n", programName.c_str(), file->name().c_str(), file->error().c_str());
      status = 1;
    }
  }
}

void Run::end_run(int status) {
  // A failure while ending (the statistics, say) only changes the status: the
  // outputs are in place or gone by then.
  if (ending_) throw ExitEnd{status};
  ending_ = true;
  skeleton.reset();
  actionText.reset();
  finishBacktrackReport(status);
  finishOutput(status);
  commitOutputs(status);
  if (status != 0) {
    // Nothing of a failed run replaces a file: the temporary files go.
    backtrack.reset();
    header.reset();
    output.reset();
  }
  if (options.statistics) writeStatistics();
  throw ExitEnd{status};
}

void Run::writeStatistics() {
  const Options& o = options;
  const bool fullTables = o.fullTable || o.fullSpeed;
  message("%s version %s usage statistics:\n", programName.c_str(), kVersion);
  message("  started at %s, finished at %s\n", startTime.c_str(), current_time().c_str());

  std::string flags = "  scanner options: -";
  const std::pair<bool, char> letters[] = {
      {o.backtrackReport, 'b'}, {o.debug, 'd'}, {o.interactive, 'I'}, {o.caseInsensitive, 'i'},
      {!o.lineDirectives, 'L'}, {o.performanceReport, 'p'}, {o.suppressDefaultRule, 's'},
      {o.standardOutput, 't'}, {o.trace, 'T'}, {o.statistics, 'v'}, {o.charsetSize == 256, '8'}};
  for (const auto& [on, letter] : letters)
    if (on) flags.push_back(letter);
  flags += " -C";
  if (o.directCode) flags.push_back('d');
  if (o.fullTable) flags.push_back('f');
  if (o.fullSpeed) flags.push_back('F');
  if (o.equivalenceClasses && !o.directCode) flags.push_back('e');
  if (o.metaEquivalenceClasses) flags.push_back('m');
  // Only a skeleton other than the default is shown; before the skeleton is
  // chosen (an option error) there is no name to show.
  if (!o.skeletonName.empty() && !o.defaultSkeleton) flags += " -S" + o.skeletonName;
  if (o.prefix != "yy") flags += " -P" + o.prefix;
  if (!o.headerFile.empty()) flags += " --header-file=" + o.headerFile;
  message_text(flags + "\n");

  message("  %d/%d NFA states\n", nfa.stateCount, nfa.stateCapacity);
  message("  %d/%d DFA states (%d words)\n", dfa.stateCount, dfa.stateCapacity, dfa.nfaWords);
  // Before any rule is read there is no default rule to leave out.
  message("  %d rules\n", nfa.ruleCount > 0 ? nfa.ruleCount - 1 : 0);
  if (dfa.backtrackingStates == 0)
    message("  No backtracking\n");
  else if (fullTables)
    message("  %d backtracking (non-accepting) states\n", dfa.backtrackingStates);
  else if (o.directCode)
    message("  direct code backs up where a match can jam\n");
  else
    message("  compressed tables always backtrack\n");
  if (caret_used) message("  Beginning-of-line patterns used\n");
  message("  %d/%d start conditions\n", classes.startConditionCount, classes.startConditionCapacity);
  message("  %d epsilon states, %d double epsilon states\n", nfa.epsilonStates, nfa.doubleEpsilonStates);
  if (classes.classCount == 0)
    message("  no character classes\n");
  else
    message("  %d/%d character classes needed %d/%d words of storage, %d reused\n", classes.classCount,
            classes.classCapacity, classes.classStoreUsed, classes.classStoreCapacity, classes.reusedClasses);
  message("  %d state/nextstate pairs created\n", dfa.statePairs);
  message("  %d/%d unique/duplicate transitions\n", dfa.uniqueTransitions, dfa.duplicateTransitions);

  long long total = 0;
  if (o.directCode) {
    total = dfa.stateCount;
    message("  %d states written as code\n", dfa.stateCount);
  } else if (o.fullTable) {
    total = static_cast<long long>(dfa.stateCount) * classes.ecCount;
    message("  %lld table entries\n", total);
  } else {
    const Compression& c = compression;
    message("  %d/%d base-def entries created\n", dfa.stateCount + c.templateCount, dfa.stateCapacity);
    message("  %d/%d (peak %d) nxt-chk entries created\n", c.tableEnd, c.pairCapacity, c.peakPairs);
    message("  %lld/%d (peak %lld) template nxt-chk entries created\n",
            static_cast<long long>(c.templateCount) * c.metaClassCount, c.templatePairCapacity,
            static_cast<long long>(c.templateCount) * classes.ecCount);
    message("  %d empty table entries\n", c.emptyEntries);
    message("  %d protos created\n", c.protos);
    message("  %d templates created, %d uses\n", c.templateCount, c.templateUses);
    total = 2LL * (dfa.stateCount + c.templateCount) + 2LL * c.tableEnd;
  }
  if (o.equivalenceClasses && !o.directCode) {
    total += o.charsetSize;
    message("  %d/%d equivalence classes created\n", classes.ecCount, o.charsetSize);
  }
  if (o.metaEquivalenceClasses) {
    total += classes.ecCount;
    message("  %d/%d meta-equivalence classes created\n", compression.metaClassCount, o.charsetSize);
  }
  message("  %d (%d saved) hash collisions, %d DFAs equal\n", dfa.hashCollisions, dfa.hashSaves, dfa.equalDfas);
  message("  %d sets of reallocations needed\n", reallocations);
  message("  %lld total table entries needed\n", total);
}

// ---------------------------------------------------------------------------
// Output services

void Run::out(std::string_view text) { output->write(text); }

void Run::outf(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  output->write(text);
}

void Run::skeleton_section_copy() { copy_skeleton_section(*this); }

void Run::action_text_copy() { copy_section(*actionText, *output); }

void Run::line_directive(GenFile& file) {
  if (!options.lineDirectives || inputName.empty()) return;
  file.write(format("# line %d \"%s\"\n", line_no, yarel::escapedForLiteral(displayName).c_str()));
}

// Tables are written ten numbers to a line, with an empty line after every ten
// lines, so that long tables stay readable.
void Run::endLine() {
  out("\n");
  if (++dataLines_ >= 10) {
    out("\n");
    dataLines_ = 0;
  }
  dataPosition_ = 0;
}

namespace {

// "%<width>d" without the printf machinery: the tables of a large scanner hold
// millions of numbers.
void appendNumber(std::string& text, int value, int width) {
  char digits[16];
  int n = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  for (int pad = width - n; pad > 0; --pad) text.push_back(' ');
  while (n > 0) text.push_back(digits[--n]);
}

}  // namespace

void Run::write_number(int value) {
  if (dataPosition_ >= 10) {
    out(",");
    endLine();
  }
  std::string text = dataPosition_ == 0 ? "    " : ",";
  ++dataPosition_;
  appendNumber(text, value, 5);
  out(text);
}

void Run::write_pair(int first, int second) {
  std::string text;
  appendNumber(text, first, 7);
  text += ", ";
  appendNumber(text, second, 5);
  text += ",";
  out(text);
  dataPosition_ += 15;
  if (dataPosition_ >= 75) endLine();
}

void Run::data_break() {
  dataPosition_ = 10;
  dataLines_ = 10;
}

void Run::data_end() {
  if (dataPosition_ > 0) endLine();
  out("    } ;\n");
  dataPosition_ = 0;
  dataLines_ = 0;
}

}  // namespace VeduDaviz
