// vavodido: the parser generator as a command-line program. Each message line of
// the run goes to standard error; the exit status is the run's exit code.
#include "generator_program.h"
#include "vavodido.h"

namespace {

// Hands the whole run to RunGeneratorProgram: main passes on argc and argv unchanged, together
// with one descriptor that holds the program's name, its texts and the function that performs a
// run. Nothing here parses an option. The usage text is maintained by hand, so an option that is
// added or changed in the generator has to be changed here too. Its pieces are adjacent literals
// joined into one string, and each needs its own line break at the end.
constexpr const char* kUsage =
    "usage: vavodido [-dkltvxy] [-X units[,units]] [-o parser-file] [-b x -a name-base] [-b prefix] [-p xx]\n"
    "                [-s simple-skeleton] [-h hairy-skeleton] [-I folder] [--defines[=file]] grammar-file\n"
    "  -o  name of the parser file (default: the grammar's name without .y, plus _tab.c)\n"
    "  -d  write the token definitions to a header file\n"
    "  -v  write the state report (.out)\n"
    "  -l  no #line directives in the output\n"
    "  -t  compile the parser's trace code (YYDEBUG)\n"
    "  -y  fixed output names (y_tab.c)\n"
    "  -x  explain every conflict: the items, an input that reaches it, and an\n"
    "      ambiguous example where one is found (in the report and the messages);\n"
    "      a conflict that precedence settles gets one line in the report\n"
    "  -xx as -x, and explain the conflicts that precedence settles in full\n"
    "  -X per-conflict[,per-run]  -x with other budgets of work, in thousands of\n"
    "      units (default 200,5000; a thousand units take about a millisecond)\n"
    "  -b prefix  (without -a) name the outputs after prefix (--file-prefix=prefix)\n"
    "  -p xx  rename yyparse, yylex, yyerror, yylval, yychar, yydebug, yynerrs,\n"
    "      yylloc to xxparse, ... (--name-prefix=xx)\n"
    "  -k  compile yytname without YYDEBUG too (--token-table)\n"
    "  --defines[=file]  as -d, the header named file; --output=file as -o;\n"
    "  --verbose, --debug as -v, -t; -W... (warning choices) accepted\n"
    "  -s, -h  the simple and the hairy skeleton (default $VAVODIDO_SIMPLE and\n"
    "      $VAVODIDO_HAIRY, else $TEV or $INIT followed by /usr/lib/vavodido.sim (.hai),\n"
    "      else /usr/lib/vavodido.sim (.hai), else the skeletons shipped with vavodido)\n"
    "  -I  look there too for the files the grammar's code includes with\n"
    "      #include \"...\" (read for declarations of yyerror, yylex and YYSTYPE)\n"
    "  -version  print the generator's version banner\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "Messages go to standard error; the exit status is 0 on success, 1 for an error\n"
    "in the grammar, 2 when a file could not be opened.\n";

}  // namespace

// The value returned here becomes the exit status: 0, 1 or 2 when it comes from a run of the
// generator.
int main(int argc, char** argv) {
  // The descriptor is filled by position, so the order of its four texts matters. The run function
  // is the variant that returns a code, because the bool of RunParserGenerator could not tell a
  // grammar error (1) from a file that failed to open (2).
  return yarel::RunGeneratorProgram(argc, argv,
                                    {"vavodido", kUsage, kVavOdidoVersion, "fatal error: grammar file not specified",
                                     RunParserGeneratorWithExitCode});
}
