/* A small calculator: integers, + - * / and parentheses, one expression a line. */
%{
#include <ctype.h>
#include <stdio.h>
int yylex(void);
void yyerror(const char *message);
%}

%token NUM
%left '+' '-'
%left '*' '/'
%right UMINUS

%%
input:    /* empty */
        | input line
        ;
line:     '\n'
        | exp '\n'              { printf("%d\n", $1); }
        | error '\n'            { yyerrok; }
        ;
exp:      NUM                   { $$ = $1; }
        | exp '+' exp           { $$ = $1 + $3; }
        | exp '-' exp           { $$ = $1 - $3; }
        | exp '*' exp           { $$ = $1 * $3; }
        | exp '/' exp           { $$ = $3 ? $1 / $3 : 0; }
        | '-' exp %prec UMINUS  { $$ = -$2; }
        | '(' exp ')'           { $$ = $2; }
        ;
%%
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

void yyerror(const char *message) {
  fflush(stdout); /* keep the order of results and messages */
  fprintf(stderr, "%s\n", message);
}

int main(void) { return yyparse(); }
