/*
 * Runs a generator as a command-line program: process-wide settings come first, then a request for
 * help or version ends the run early, and otherwise the entry gets the arguments. Messages collect
 * in a list while the entry works and reach standard error only after it returns. That pass over
 * the list also decides whether the help hint follows.
 */
#include "generator_program.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifndef YAREL_VERSION
#define YAREL_VERSION "unknown"
#endif

namespace yarel {

void ReportOversizeWritesAsErrors() {
#ifdef SIGXFSZ
  // With the signal ignored, the write itself returns an error that the caller can test.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void KeepFreedMemoryForTheRun() {
#ifdef __GLIBC__
  // Large blocks come from the heap, not from mappings of their own that a free
  // would unmap (32 MiB is the largest threshold the library takes), and the
  // heap's free top is never handed back.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, -1);
#endif
}

InformationRequest FindInformationRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // What follows "--" is an operand, so a file named --help can still be passed on.
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--help") == 0) return InformationRequest::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return InformationRequest::kVersion;
  }
  return InformationRequest::kNone;
}

std::string VersionLine(const char* name, const char* generatorVersion) {
  // The macro is joined to its neighbours as adjacent literals, so a build that defines it must
  // give a quoted string.
  std::string line = std::string(name) + " (Yarel " YAREL_VERSION ")";
  if (generatorVersion) line += std::string(" ") + generatorVersion;
  return line;
}

std::string HelpHint(const char* name) { return std::string("Try '") + name + " --help' for more information."; }

int RunGeneratorProgram(int argc, char** argv, const GeneratorProgram& program) {
  ReportOversizeWritesAsErrors();
  KeepFreedMemoryForTheRun();
  switch (FindInformationRequest(argc, argv)) {
    case InformationRequest::kHelp:
      std::fputs(program.usage, stdout);
      return 0;
    case InformationRequest::kVersion:
      std::printf("%s\n", VersionLine(program.name, program.generatorVersion).c_str());
      return 0;
    case InformationRequest::kNone:
      break;
  }
  // Leaves out the program's name; argc must be at least 1, or the range would run backwards.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  MessageList messages;
  const int code = program.entry(arguments, messages, {});
  bool noOperand = false;
  for (const std::string& line : messages.lines()) {
    std::fprintf(stderr, "%s\n", line.c_str());
    // The whole line must equal noOperandMessage, which therefore may not be null; a longer line
    // that contains it brings no hint.
    noOperand = noOperand || line == program.noOperandMessage;
  }
  if (code != 0 && noOperand) std::fprintf(stderr, "%s\n", HelpHint(program.name).c_str());
  return code;
}

}  // namespace yarel
