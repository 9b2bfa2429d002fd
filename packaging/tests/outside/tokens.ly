A whole unit: header, declarations, scanner, grammar and implementation. It
adds the numbers of each line.

@BEGIN_HEADER
int add(int left, int right);
@END_HEADER

@BEGIN_DECLARATION
#include <cstdio>
#include <cstdlib>
int yylex();
void yyerror(const char *message);
@END_DECLARATION

@BEGIN_YACC
%token NUM NL
%%
input:  /* empty */
      | input line
      ;
line:   sum NL              { std::printf("tokens: %d\n", $1); }
      ;
sum:    NUM
      | sum NUM             { $$ = add($1, $2); }
      ;
%%
@END_YACC

@BEGIN_LEX
%%
[0-9]+      { yylval = std::atoi(yytext); return NUM; }
\n          { return NL; }
[ \t]       { }
%%
@END_LEX

@BEGIN_IMPLEMENTATION
int add(int left, int right) { return left + right; }
void yyerror(const char *message) { std::fprintf(stderr, "%s\n", message); }
int main() { return yyparse(); }
@END_IMPLEMENTATION
