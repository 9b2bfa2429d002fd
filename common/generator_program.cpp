#include "generator_program.h"

#include <cstdio>

namespace yarel {

int RunGeneratorProgram(int argc, char** argv, const char* usage, GeneratorEntry entry) {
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
