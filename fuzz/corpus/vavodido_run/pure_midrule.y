%pure_parser
%token A B 300 C
%nonassoc '<'
%type <x> s
%%
s: A { $<x>$ = 1; } B { $$ = $<x>2; }
 | s '<' s
 | C
 | /* empty */ ;
