// vavodido: the parser generator as a command-line program. Each message line of
// the run goes to standard error; the exit status is the run's exit code.
#include "generator_program.h"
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

int main(int argc, char** argv) { return yarel::RunGeneratorProgram(argc, argv, kUsage, RunParserGeneratorWithExitCode); }
