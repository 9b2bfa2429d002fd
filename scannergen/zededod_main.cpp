// zededod: the scanner generator as a command-line program. Each message line of
// the run goes to standard error; the exit status is the run's exit status.
#include "generator_program.h"
#include "zededod.h"

namespace {

// The figure of 1000000 states repeats kDefaultMaxDfaStates from zededod.h as plain text, so a
// change of that default has to be made here as well. The same goes for the option letters and
// default names, which nothing ties to the code that reads them.
constexpr const char* kUsage =
    "usage: zededod [-bdfFiILnpstTv78] [-C[defFm]] [-o output-file] [-Sskeleton-file] [-Pprefix]\n"
    "               [--header-file=name] file ...\n"
    "  -b  write the backtracking report (lex.bck)\n"
    "  -d  compile the scanner's debug code\n"
    "  -f  full transition tables; -F  full-speed tables\n"
    "  -I  interactive scanner; -i  case-insensitive patterns\n"
    "  -L  no #line directives in the output\n"
    "  -p  performance warnings; -v  usage statistics\n"
    "  -s  no default rule; -t  write the scanner to standard output\n"
    "  -T  trace the generator's phases; -8  8-bit characters; -7  7-bit characters\n"
    "  -C  table compression: e equivalence classes, m meta-equivalence classes,\n"
    "      f full table, F full speed, d no tables: the automaton as C code (default -Cem)\n"
    "  -o  output file (default lex_yy.c), given as -ofile or -o file\n"
    "  -P  prefix of the scanner's external names instead of yy, as -Pxx or -P xx\n"
    "  --header-file=name  also write a header declaring the scanner's interface\n"
    "  -S  skeleton file, given as -Sfile (default $ZEDEDOD_SKEL, $ZEDEDODENV,\n"
    "      $TEV/usr/lib/zededod.skel when it exists, else the skeleton shipped\n"
    "      with zededod; a zededod.ske in the current directory is not read)\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "A specification whose DFA needs more than 1000000 states is refused.\n"
    "%option lines in the specification choose options too; a flag given here wins.\n"
    "A specification with a %option line or a %top block gets 8-bit tables unless\n"
    "it says %option 7bit or -7 is given.\n"
    "Messages go to standard error; the exit status is 0 on success, 1 on failure.\n";

}  // namespace

// Passes the run function that answers with an exit status, not the one returning bool: there true
// means success, which would turn into status 1. A function pointer carries no default arguments,
// so the caller of the pointer has to supply the unit source name itself.
int main(int argc, char** argv) {
  return yarel::RunGeneratorProgram(
      argc, argv,
      {"zededod", kUsage, kZedEdodVersion, "ZedEdod: input file \"standard input (stdin)\" is not supported. ",
       RunScannerGeneratorWithExitCode});
}
