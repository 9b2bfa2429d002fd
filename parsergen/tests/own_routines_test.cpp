// How the generator reads the grammar's code for its own yyerror and yylex: a
// declaration or definition at file scope counts, a call, a mention in a
// comment, a literal, a macro or a body does not; the declaration it repeats
// ahead of the parser is the code's own, up to its parameter list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generated_support.h"
#include "phases.h"
#include "testsupport.h"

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

TEST(OwnRoutines, QuotedIncludesOfTheCode) {
  const std::string code =
      "#include \"a.h\"\n  #  include \"sub/b.h\" // why\n#include <stdio.h>\n"
      "/* #include \"comment.h\" */ const char *s = \"#include \\\"string.h\\\"\";\n"
      "#define X \\\n  include \"macro.h\"\nx #include \"not.h\"\n#include\"c.h\"";
  EXPECT_EQ(VerezAdavo::quoted_includes(code), (std::vector<std::string>{"a.h", "sub/b.h", "c.h"}));
}

// Beside the including file first, then in the include folders in order; nested
// includes followed, each file once (a cycle ends), unreadable names left out.
TEST(OwnRoutines, IncludedFilesAreFoundAndReadOnce) {
  yarel::test::TempDir dir;
  std::filesystem::create_directories(dir / "g" / "sub");
  std::filesystem::create_directories(dir / "one");
  std::filesystem::create_directories(dir / "two");
  yarel::test::writeFile(dir / "g" / "top.h", "top\n#include \"sub/mid.h\"\n#include \"top.h\"\n");
  yarel::test::writeFile(dir / "g" / "sub" / "mid.h", "mid\n#include \"low.h\"\n#include \"../top.h\"\n");
  yarel::test::writeFile(dir / "one" / "low.h", "low one\n");
  yarel::test::writeFile(dir / "two" / "low.h", "low two\n");
  yarel::test::writeFile(dir / "two" / "far.h", "far\n");
  std::filesystem::create_directories(dir / "g" / "dir.h");  // a folder is no file

  const std::string code = "#include \"top.h\"\n#include \"gone.h\"\n#include \"dir.h\"\n#include \"far.h\"\n";
  const std::vector<std::string> folders = {(dir / "one").string(), (dir / "two").string()};
  const auto texts = VerezAdavo::read_included_code({code}, dir / "g", folders);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].substr(0, 3), "top");
  EXPECT_EQ(texts[1].substr(0, 3), "mid");
  EXPECT_EQ(texts[2], "low one\n");
  EXPECT_EQ(texts[3], "far\n");

  EXPECT_EQ(VerezAdavo::read_included_code({code}, dir / "g", {}).size(), 2u) << "low.h and far.h are in folders";
}

TEST(OwnRoutines, TypeDeclaredAtFileScope) {
  struct Case {
    const char* code;
    bool declared;
  };
  const Case cases[] = {
      {"typedef union { int i; char *s; } YYSTYPE;", true},
      {"typedef union {\n  int i; // the value's\n  struct { int a; } p;\n} YYSTYPE;", true},
      {"typedef struct node *YYSTYPE;", true},
      {"typedef int YYSTYPE;", true},
      {"#include <stdio.h>\nextern \"C\" {\ntypedef double YYSTYPE;\n}", true},
      {"using YYSTYPE = long;", true},
      {"#define YYSTYPE int", false},
      {"union YYSTYPE { int i; };", false},
      {"typedef union { int i; } other; YYSTYPE x;", false},
      {"struct s { typedef int YYSTYPE; };", false},
      {"namespace n { typedef int YYSTYPE; }", false},
      {"/* typedef int YYSTYPE; */ const char *t = \"typedef int YYSTYPE;\";", false},
      {"typedef int MYSTYPE;", false},
  };
  for (const Case& c : cases) EXPECT_EQ(VerezAdavo::declares_type(c.code, "YYSTYPE"), c.declared) << c.code;
}

// The folders given with -I, in their order, after the grammar's own.
TEST(OwnRoutines, IncludeFoldersFromTheCommandLine) {
  yarel::test::TempDir dir;
  std::filesystem::create_directories(dir / "inc");
  yarel::test::writeFile(dir / "inc" / "proto.h", "void yyerror(char *str, ...);\n");
  const std::string grammar = vavodido_test::calculator("#include \"proto.h\"\n", "");
  const auto without = vavodido_test::generate(dir.path(), "calc", grammar);
  ASSERT_EQ(without.exitCode, 0);
  EXPECT_EQ(without.parser.find("#define YYERROR_DECLARED"), std::string::npos);
  const auto with = vavodido_test::generate(dir.path(), "calc", grammar, {"-I", "elsewhere", "-Iinc"});
  ASSERT_EQ(with.exitCode, 0);
  EXPECT_NE(with.parser.find("#define YYERROR_DECLARED"), std::string::npos);
}

}  // namespace
