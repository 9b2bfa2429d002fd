%semantic_parser
%{
#include <stdio.h>
%}
%union { int n; char *s; }
%token <n> NUM
%type <n> e
%left '+' '-'
%left '*'
%right UMINUS
%start list
%expect 0
%%
list: /* empty */
    | list e '\n' { printf("%d\n", $2); }
    | list error '\n' { yyerrok; }
    ;
e: e '+' e { $$ = $1 + $3; }
 | e '-' e { $$ = $1 - $3; }
 | e '*' e { $$ = $1 * $3; @2; }
 | '-' e %prec UMINUS { $$ = -$2; }
 | NUM %guard { if ($1 > 100) { yyerror = 1; yymsg = "big"; } } { $$ = $1; }
 ;
%%
int after;
