/* A small calculator: integers, + - * / and parentheses, one expression a line. */
%{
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
