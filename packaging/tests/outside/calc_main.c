/* The scanner and the main routine of the calculator; the token numbers come
   from the header that yarel_parser(... HEADER) writes. */
#include <ctype.h>
#include <stdio.h>

#include "calc.h"

extern int yylval;
int yyparse(void);

int yylex(void) {
  int c = getchar();
  while (c == ' ' || c == '\t') c = getchar();
  if (c == EOF) return 0;
  if (isdigit(c)) {
    yylval = 0;
    while (isdigit(c)) {
      yylval = yylval * 10 + (c - '0');
      c = getchar();
    }
    ungetc(c, stdin);
    return NUM;
  }
  return c;
}

void yyerror(const char *message) { fprintf(stderr, "%s\n", message); }

int main(void) { return yyparse(); }
