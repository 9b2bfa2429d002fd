Velmo: a console interpreter of integer arithmetic, one expression a line.
Yarel compiles this unit into Velmo.h and Velmo.cpp; the text outside the
sections (like these lines) is not part of the program.

@BEGIN_HEADER
/* Velmo: evaluates integer expressions read from standard input, one a line. */
#ifndef VELMO_H
#define VELMO_H

int yyparse(void);
void yyerror(const char *message);

#endif
@END_HEADER

@BEGIN_DECLARATION
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

/* Ends the program as a syntax error ends it: the message on standard error,
   the values printed so far stay printed, exit status 0. */
[[noreturn]] static void velmo_stop(const char *message, const char *text)
{
    std::fprintf(stderr, "%s: %s\n", message, text);
    std::exit(0);
}

/* The scanner's input, read by Velmo itself for three reasons.

   Its tables know 7-bit characters only, and a byte above 127 would stop it
   with a fatal error; a NUL would come back from the last scanner rule as
   token 0, the end of the input, and the lines after it would be dropped
   unread. Velmo hands both on as SUB (0x1A), an unknown character like any
   other, so they end the parse with "parse error".

   A scanner made with the default settings looks one character past each
   match before it takes it, so at the end of a line it would wait for the
   next line before returning the newline: at a terminal, the value of a line
   would appear only after the next line was typed. So when a read ended with
   a line end, the next read is a pause instead: it reports the end of the
   input at once, the scanner returns the newline it holds (nothing can extend
   it), the parser prints the value, and yywrap() below turns the pause into
   reading on. Only a read that returns nothing is the real end. */
static bool velmo_line_ended = false;
static bool velmo_paused = false;

static int velmo_read(void *buffer, int size)
{
    if (velmo_line_ended) {
        velmo_line_ended = false;
        velmo_paused = true;
        return 0;
    }
    unsigned char *text = static_cast<unsigned char *>(buffer);
    ssize_t count;
    do
        count = read(STDIN_FILENO, text, static_cast<size_t>(size));
    while (count < 0 && errno == EINTR);
    if (count < 0) {
        std::fprintf(stderr, "velmo: cannot read standard input: %s\n", std::strerror(errno));
        std::exit(1);
    }
    for (ssize_t i = 0; i < count; ++i)
        if (text[i] > 127 || text[i] == 0)
            text[i] = 0x1A;
    velmo_line_ended = count > 0 && text[count - 1] == '\n';
    return static_cast<int>(count);
}

/* Called by the scanner at each end of its input: 0 reads on after a pause,
   1 ends the scanning. */
int yywrap(void)
{
    const bool paused = velmo_paused;
    velmo_paused = false;
    return paused ? 0 : 1;
}
@END_DECLARATION

@BEGIN_LEX
%{
#define YY_INPUT(buffer, result, size) ((result) = velmo_read((buffer), (size)))
#define YY_OWN_YYWRAP
%}
%%
"+"         { return PLUS; }
"-"         { return MINUS; }
"*"         { return MUL; }
"/"         { return DIV; }
"("         { return LP; }
")"         { return RP; }
[0-9]+      {
                /* A value above INT_MAX is refused before it can overflow. */
                long value = 0;
                for (const char *p = yytext; *p; ++p) {
                    value = value * 10 + (*p - '0');
                    if (value > INT_MAX)
                        velmo_stop("number too large", yytext);
                }
                yylval = (int) value;
                return NUMBER;
            }
[ \t]       { }
\n          { return EOL; }
.           { return (unsigned char) yytext[0]; }
%%
@END_LEX

@BEGIN_YACC
%token EOL NUMBER LP RP
%left PLUS MINUS
%left MUL DIV
%start input

%{
/* Arithmetic wraps around modulo 2^32, as the machine's does: the sums and
   products are taken unsigned and converted back. */
#define VELMO_WRAP(a, op, b) ((int) ((unsigned) (a) op (unsigned) (b)))
%}

%%
input   : list
        ;
list    : /* empty */
        | list expr EOL         { printf("%d\n", $2); fflush(stdout); }
        ;
expr    : expr PLUS expr        { $$ = VELMO_WRAP($1, +, $3); }
        | expr MINUS expr       { $$ = VELMO_WRAP($1, -, $3); }
        | expr MUL expr         { $$ = VELMO_WRAP($1, *, $3); }
        | expr DIV expr         {
                                  if ($3 == 0) {
                                      yyerror("division by zero");
                                      YYABORT;
                                  }
                                  if ($1 == INT_MIN && $3 == -1) {
                                      yyerror("division overflow: -2147483648 / -1");
                                      YYABORT;
                                  }
                                  $$ = $1 / $3;
                                }
        | LP expr RP            { $$ = $2; }
        | NUMBER                { $$ = $1; }
        ;
%%
@END_YACC

@BEGIN_IMPLEMENTATION
void yyerror(const char *message)
{
    fprintf(stderr, "%s\n", message);
}

int main(void)
{
    yyparse();
    return 0;
}
@END_IMPLEMENTATION
