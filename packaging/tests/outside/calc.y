/* A calculator: one sum or product a line, printed with the prefix below. */
%{
#include <stdio.h>
int yylex(void);
void yyerror(const char *message);
%}

%token NUM
%left '+' '-'
%left '*' '/'

%%
input:  /* empty */
      | input line
      ;
line:   '\n'
      | exp '\n'        { printf("calc: %d\n", $1); }
      ;
exp:    NUM
      | exp '+' exp     { $$ = $1 + $3; }
      | exp '-' exp     { $$ = $1 - $3; }
      | exp '*' exp     { $$ = $1 * $3; }
      | exp '/' exp     { $$ = $3 ? $1 / $3 : 0; }
      | '(' exp ')'     { $$ = $2; }
      ;
%%
