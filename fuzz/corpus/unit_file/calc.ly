A unit file.
@BEGIN_HEADER
int shared(void);
@END_HEADER
@BEGIN_DECLARATION
#include <stdio.h>
@END_DECLARATION
@BEGIN_LEX
%%
[0-9]+  return NUM;
@END_YACC is text here
@END_LEX
@BEGIN_YACC
%token NUM
%%
e: NUM ;
@END_YACC
@BEGIN_IMPLEMENTATION
int shared(void) { return 0; }
@END_IMPLEMENTATION
