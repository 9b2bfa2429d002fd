// Action text framing: the switch heading and closing that the reader writes
// around the action cases (action text) and guard cases (guard file). The simple
// parser switches inside its parse loop; the semantic parser gets functions of its
// own, yyaction and yyguard, that include the declarations header.
#include "format.h"
#include "phases.h"

namespace VerezAdavo {

void write_action_prologue(Run& run) {
  if (run.grammar.semanticParser) {
    gf_printf(run.actionText,
              "\n#include \"%s\"\nextern YYSTYPE yyval;\nextern int yychar;yyaction(n, yyvsp, yylsp)\n"
              "register int n;\nregister YYSTYPE *yyvsp;\nregister YYLTYPE *yylsp;\n{\n  switch (n)\n{",
              run.declHeaderInclude.c_str());
  } else {
    gf_printf(run.actionText, "\n  switch (yyn) {\n");
  }
}

void write_guard_prologue(Run& run) {
  gf_printf(run.guardFile,
            "\n#include \"%s\"\nextern int yyerror;\nextern int yycost;\nextern char * yymsg;\n"
            "extern YYSTYPE yyval;\n\nyyguard(n, yyvsp, yylsp)\nregister int n;\nregister YYSTYPE *yyvsp;\n"
            "register YYLTYPE *yylsp;\n{\n  yyerror = 0;\n  yycost = 0;\n  yymsg = 0;\nswitch (n)\n    {",
            run.declHeaderInclude.c_str());
}

// The last case ends in mid-line; the closing starts a new one. The action text
// is placed in the parser file only by the output, which writes the directive at
// the kept place; the guard file is written as it goes and gets it here.
void write_epilogues(Run& run, bool actionsCopied, bool guardsCopied) {
  const bool lines = !run.options.noLines;
  gf_putc('\n', run.actionText);
  if (actionsCopied && lines) run.actionCodeEnd = run.actionText->contents().size();
  if (run.grammar.semanticParser) {
    gf_printf(run.actionText, "    }\n}\n");
    gf_putc('\n', run.guardFile);
    if (guardsCopied && lines)
      gf_printf(run.guardFile, "#line %lld \"%s\"\n",
                static_cast<long long>(run.guardFile->lineFeedsWritten() + 2),
                yarel::escapedForLiteral(run.guardFileName).c_str());
    gf_printf(run.guardFile, "    }\n}\n");
  } else {
    gf_printf(run.actionText, "}\n");
  }
}

}  // namespace VerezAdavo
