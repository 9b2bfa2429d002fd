// The body of a generator's command-line program, and the conventions every
// command-line program of Yarel shares: `--help` and `--version` are answered
// wherever they stand before "--" (on standard output, exit status 0); a run
// without an operand is followed by a hint to `--help`. Everything else goes to
// the generator's entry as it is, each message line is written to standard
// error, and the run's exit code becomes the program's exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "message_list.h"

namespace yarel {

using GeneratorEntry = int (*)(const std::vector<std::string>& arguments, MessageList& messages,
                               std::string_view unitSourceName);

// A write past the file size limit fails with an error instead of killing the
// process, so that the run reports it and removes its temporary files.
void ReportOversizeWritesAsErrors();

// Memory that a program frees stays with it until it ends. A generator run is
// short and frees large arrays phase after phase only to allocate others; given
// back to the system, they would return as fresh pages, each a fault to serve
// (a sixth of a large run's time). Does nothing where the C library has no such
// setting.
void KeepFreedMemoryForTheRun();

struct GeneratorProgram {
  const char* name;              // the program's file name, "vavodido"
  const char* usage;             // the text of --help
  const char* generatorVersion;  // the generator's own version, "1.11"
  // The message line of a run that was given no operand: it is followed by the hint.
  const char* noOperandMessage;
  GeneratorEntry entry;
};

int RunGeneratorProgram(int argc, char** argv, const GeneratorProgram& program);

enum class InformationRequest { kNone, kHelp, kVersion };

// The first "--help" or "--version" among the arguments before "--".
InformationRequest FindInformationRequest(int argc, char** argv);

// "NAME (Yarel VERSION)", followed by " GENERATOR-VERSION" when one is given.
std::string VersionLine(const char* name, const char* generatorVersion = nullptr);

// The line that follows a usage mistake: "Try 'NAME --help' for more information."
std::string HelpHint(const char* name);

}  // namespace yarel
