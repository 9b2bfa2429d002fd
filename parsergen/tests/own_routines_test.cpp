// How the generator reads the grammar's code for its own yyerror and yylex: a
// declaration or definition at file scope counts, a call, a mention in a
// comment, a literal, a macro or a body does not; the declaration it repeats
// ahead of the parser is the code's own, up to its parameter list.
#include <gtest/gtest.h>

#include <string>

#include "phases.h"

namespace {

using VerezAdavo::find_routine_declaration;

TEST(OwnRoutines, DeclarationsAndDefinitionsAtFileScope) {
  struct Case {
    const char* code;
    bool found;
    const char* declaration;
  };
  const Case cases[] = {
      // The forms programs use.
      {"static void yyerror(char *s) { puts(s); }", true, "static void yyerror(char *s);"},
      {"void yyerror(char *fmt, ...)\n{\n}", true, "void yyerror(char *fmt, ...);"},
      {"int yyerror(const char *);", true, "int yyerror(const char *);"},
      {"int\nyyerror(s)\nchar *s;\n{\n  return 0;\n}", true, "int\nyyerror();"},
      {"yyerror(s) char *s; { }", true, "int yyerror();"},
      {"yyerror(const char *s) { }", true, "int yyerror(const char *s);"},
      {"void yyerror(string s);", true, "void yyerror(string s);"},
      {"int x;\n#include <stdio.h>\nstatic /* mine */ void\nyyerror(const char *s, int (*f)(int)) {}", true,
       "static /* mine */ void\nyyerror(const char *s, int (*f)(int));"},
      {"void yyerror(const char *) __attribute__((noreturn));", true, "void yyerror(const char *);"},
      {"extern \"C\" {\nint x;\nvoid yyerror(const char *m);\n}", true, "extern \"C\" void yyerror(const char *m);"},
      {"extern \"C\" void yyerror(const char *m) {}", true, "extern \"C\" void yyerror(const char *m);"},
      // Calls, bodies and other scopes.
      {"int main(void) { yyerror(\"x\"); return 0; }", false, ""},
      {"static int helper(void) { void yyerror(char *); return 0; }", false, ""},
      {"struct ops { int (*yylex)(void); void yyerror(int); };", false, ""},
      {"namespace p { void yyerror(const char *); }", false, ""},
      {"void Parser::yyerror(const char *m) {}", false, ""},
      {"int yyerror;", false, ""},
      // What is not code.
      {"/* void yyerror(char *); */ // int yyerror(int);\nint x;", false, ""},
      {"const char *s = \"void yyerror(char *);\";", false, ""},
      {"#define yyerror(s) report(s)\n#define X \\\n  void yyerror(char *);\nint x;", false, ""},
      {"void my_yyerror(char *); void yyerror2(char *);", false, ""},
      // The first declaration counts, after one that is not.
      {"int yyerror; } void yyerror(int code);", true, "void yyerror(int code);"},
      {"int yyerror(", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const VerezAdavo::RoutineDeclaration found = find_routine_declaration(c.code, "yyerror");
    EXPECT_EQ(found.found, c.found);
    EXPECT_EQ(found.declaration, c.declaration);
  }
}

}  // namespace
