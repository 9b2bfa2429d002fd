A unit without a scanner section: the scanner is written by hand in the
implementation section. It reads pairs "(a,b)" and prints their sums.

@BEGIN_HEADER
int pair_sum(int left, int right);
@END_HEADER

@BEGIN_DECLARATION
#include <cctype>
#include <cstdio>
int yylex();
void yyerror(const char *message);
@END_DECLARATION

@BEGIN_YACC
%token NUM
%%
input:  /* empty */
      | input pair
      ;
pair:   '(' NUM ',' NUM ')'   { std::printf("pairs: %d\n", pair_sum($2, $4)); }
      ;
%%
@END_YACC

@BEGIN_IMPLEMENTATION
int pair_sum(int left, int right) { return left + right; }

int yylex() {
  int c = std::getchar();
  while (std::isspace(c)) c = std::getchar();
  if (c == EOF) return 0;
  if (std::isdigit(c)) {
    yylval = 0;
    for (; std::isdigit(c); c = std::getchar()) yylval = yylval * 10 + (c - '0');
    std::ungetc(c, stdin);
    return NUM;
  }
  return c;
}

void yyerror(const char *message) { std::fprintf(stderr, "%s\n", message); }

int main() { return yyparse(); }
@END_IMPLEMENTATION
