%token T
%%
s: T {a} {b} ;
