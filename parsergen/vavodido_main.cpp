// vavodido: the parser generator as a command-line program. Each message line of
// the run goes to standard error; the exit status is the run's exit code.
#include <cstdio>
#include <string>
#include <vector>

#include "message_list.h"
#include "vavodido.h"

namespace {

constexpr const char* kUsage =
    "usage: vavodido [-dltvy] [-o parser-file] [-b x -a name-base] [-s simple-skeleton]\n"
    "                [-h hairy-skeleton] grammar-file\n"
    "  -d  write the token definitions to a header file\n"
    "  -l  no #line directives in the output\n"
    "  -t  compile the parser's trace code (YYDEBUG)\n"
    "  -v  write the state report (.out)\n"
    "  -y  fixed output names (y_tab.c)\n"
    "  -version  print the version\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  yarel::MessageList messages;
  const int code = RunParserGeneratorWithExitCode(arguments, messages);
  for (const std::string& line : messages.lines()) std::fprintf(stderr, "%s\n", line.c_str());
  return code;
}
