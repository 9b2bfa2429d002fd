#include "generator_program.h"

#include <csignal>
#include <cstdio>

namespace yarel {

void ReportOversizeWritesAsErrors() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int RunGeneratorProgram(int argc, char** argv, const char* usage, GeneratorEntry entry) {
  ReportOversizeWritesAsErrors();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::fputs(usage, stdout);
    return 0;
  }
  MessageList messages;
  const int code = entry(arguments, messages, {});
  for (const std::string& line : messages.lines()) std::fprintf(stderr, "%s\n", line.c_str());
  return code;
}

}  // namespace yarel
