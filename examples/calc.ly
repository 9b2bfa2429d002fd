A calculator in one unit file: integers, + - * / and parentheses, and the
variables a to z, one line at a time. yarelc turns it into calc.h and calc.cpp.
Lines outside the sections, like these, belong to no section.

@BEGIN_HEADER
/* What the rest of a program may use of the calculator. */
#ifndef CALC_H
#define CALC_H
int calc_run(void);
#endif
@END_HEADER

@BEGIN_DECLARATION
#include <cstdio>
#include <cstdlib>
int yylex(void);
void yyerror(const char *message);
static int variables[26];
@END_DECLARATION

@BEGIN_LEX
%{
/* The token numbers and yylval come from the parser, which comes first in calc.cpp. */
%}
digit   [0-9]
%%
{digit}+        { yylval = atoi(yytext); return NUM; }
[a-z]           { yylval = yytext[0] - 'a'; return VAR; }
[-+*/()=\n]     { return yytext[0]; }
[ \t]+          ;
"#".*           ;
.               { return yytext[0]; }
%%
@END_LEX

@BEGIN_YACC
%token NUM VAR
%right '='
%left '+' '-'
%left '*' '/'
%right UMINUS
%%
input:    /* empty */
        | input line
        ;
line:     '\n'
        | exp '\n'              { printf("%d\n", $1); }
        | VAR '=' exp '\n'      { variables[$1] = $3; }
        | error '\n'            { yyerrok; }
        ;
exp:      NUM
        | VAR                   { $$ = variables[$1]; }
        | exp '+' exp           { $$ = $1 + $3; }
        | exp '-' exp           { $$ = $1 - $3; }
        | exp '*' exp           { $$ = $1 * $3; }
        | exp '/' exp           { $$ = $3 ? $1 / $3 : 0; }
        | '-' exp %prec UMINUS  { $$ = -$2; }
        | '(' exp ')'           { $$ = $2; }
        ;
%%
@END_YACC

@BEGIN_IMPLEMENTATION
void yyerror(const char *message)
{
    std::fflush(stdout); /* keep results and messages in order */
    std::fprintf(stderr, "%s\n", message);
}

int calc_run(void) { return yyparse(); }

int main(void) { return calc_run(); }
@END_IMPLEMENTATION
