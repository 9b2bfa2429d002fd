// The declarations section: copied blocks, %union, token definitions in the
// parser text and the header file, literal tokens, names and keywords.
#include <chrono>
#include <string>
#include <vector>

#include "reader_fixture.h"

namespace {

using reader_test::readGrammar;

const std::string kLocationType =
    "\n#ifndef YYLTYPE\ntypedef\n  struct yyltype\n   {\n      int timestamp;\n      int first_line;\n"
    "      int first_column;\n      int last_line;\n      int last_column;\n      char *text;\n   }\n"
    "  yyltype;\n\n#define YYLTYPE yyltype\n#endif\n\n";
const std::string kDefaultStype = "#ifndef YYSTYPE\n#define YYSTYPE int\n#endif\n";

TEST(ReaderDeclarations, DefinitionBlocksAreCopiedWithLineDirectives) {
  const std::string grammar =
      "/* head */\n"
      "%{\n"
      "char *s = \"%}\"; char c = '\\''; /* %} */ int a = 4 / 2 % 3;\n"
      "%}\n"
      "%{ second %}\n"
      "%%\n"
      "a: ;\n";
  const auto r = readGrammar(grammar);
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.decls,
            "#line 2 \"g.y\"\n"
            "\nchar *s = \"%}\"; char c = '\\''; /* %} */ int a = 4 / 2 % 3;\n"
            "#line 5 \"g.y\"\n second " +
                kLocationType + kDefaultStype);

  const auto noLines = readGrammar(grammar, {"-l"});
  ASSERT_TRUE(noLines.completed()) << noLines.allMessages();
  EXPECT_EQ(noLines.decls.find("#line"), std::string::npos);
}

// Line comments stand wherever block comments may: between declarations and
// rules, and in copied code, where an apostrophe or a brace in them is no
// string and no brace of the code; a "%}" still ends a block.
TEST(ReaderDeclarations, LineCommentsAnywhere) {
  const std::string grammar =
      "// the grammar's own words: it's \"here\n"
      "%{\n"
      "int a; // don't stop at ' or \" here\n"
      "int b; // and end here %}\n"
      "%token A // a token's comment\n"
      "%union { int i; // the '}' is no brace\n"
      "  char *s; } // after the union\n"
      "%%\n"
      "a: A // one's rule\n"
      "   { $$ = 1; } // after the action\n"
      "  ;\n";
  const auto r = readGrammar(grammar, {"-l"});
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.decls,
            "\nint a; // don't stop at ' or \" here\nint b; // and end here "
            "\ntypedef union { int i; // the '}' is no brace\n  char *s; } YYSTYPE;\n" +
                kLocationType);
  EXPECT_EQ(r.grammar.nrules, 1);
  EXPECT_EQ(r.actions, "\n  switch (yyn) {\n\ncase 1:\n{ yyval = 1; ;\n    break;}\n}\n");
}

// A program that gives YYSTYPE as a type of its own gets no macro over it, in
// the declarations or in the header; a macro or a mere mention is no type.
TEST(ReaderDeclarations, ProgramsOwnValueTypeGetsNoDefault) {
  const std::pair<const char*, bool> cases[] = {
      {"typedef union { int i; char *s; } YYSTYPE;", false},
      {"#define YYSTYPE long", true},
      {"/* typedef int YYSTYPE; */ int x;", true},
  };
  for (const auto& [block, defaulted] : cases) {
    const std::string grammar = "%{\n" + std::string(block) + "\n%}\n%token <i> A\n%%\na: A ;\n";
    const auto r = readGrammar(grammar, {"-l", "-d"});
    ASSERT_TRUE(r.completed()) << grammar << r.allMessages();
    EXPECT_EQ(r.decls, "\n" + std::string(block) + "\n" + kLocationType + (defaulted ? kDefaultStype : "")) << block;
    EXPECT_EQ(r.header.find("#define YYSTYPE") != std::string::npos, defaulted) << block;
    EXPECT_NE(r.header.find("extern YYSTYPE yylval;"), std::string::npos);
  }
}

TEST(ReaderDeclarations, UnionBecomesTheValueTypeInDeclarationsAndHeader) {
  const std::string grammar =
      "%token A\n"
      "%union { int i; /* } */ struct { char *s; } p; } ;\n"
      "%%\n"
      "a: A ;\n";
  const std::string typedefText = "typedef union { int i; /* } */ struct { char *s; } p; } YYSTYPE;\n";
  const auto r = readGrammar(grammar, {"-l", "-d"});
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.decls, "\n" + typedefText + kLocationType);
  ASSERT_TRUE(r.headerExists);
  EXPECT_EQ(r.header, typedefText + "#define\tA\t258\n\n\nextern YYSTYPE yylval;\n");

  const auto withLines = readGrammar(grammar);
  ASSERT_TRUE(withLines.completed()) << withLines.allMessages();
  EXPECT_EQ(withLines.decls.substr(0, 16), "\n#line 2 \"g.y\"\nt");
  EXPECT_FALSE(withLines.headerExists);
}

TEST(ReaderDeclarations, UserTokenNumbers) {
  struct Case {
    const char* declaration;
    std::vector<std::pair<std::string, int>> defines;
  };
  const Case cases[] = {
      {"%token NUM PLUS", {{"NUM", 258}, {"PLUS", 259}}},
      {"%token A 300 B", {{"A", 300}, {"B", 258}}},
      {"%token A B 300", {{"A", 258}, {"B", 300}}},
      {"%token A, 300", {{"A", 300}}},
      {"%token A 0 B", {{"A", 258}, {"B", 259}}},
      {"%left A 5 B\n%right <x> C 7", {{"A", 5}, {"B", 258}, {"C", 7}}},
      {"%token a.b c_d", {{"c_d", 259}}},  // names with '.' get no #define
  };
  for (const Case& c : cases) {
    const std::string grammar = std::string(c.declaration) + "\n%%\ns: ;\n";
    const auto r = readGrammar(grammar);
    ASSERT_TRUE(r.completed()) << grammar << r.allMessages();
    std::string expected;
    for (const auto& [name, number] : c.defines) expected += "#define\t" + name + "\t" + std::to_string(number) + "\n";
    EXPECT_EQ(r.table, "\n/*  A VavOdido parser, made from g.y  */\n\n" + expected + "\n") << grammar;
  }
}

TEST(ReaderDeclarations, LiteralTokensHaveOneCanonicalName) {
  struct Case {
    const char* written;
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"'\\n'", "'\\n'", 10},   {"'\\012'", "'\\n'", 10},  {"'\\v'", "'013'", 11},   {"'\\013'", "'013'", 11},
      {"'\\x41'", "'A'", 65},   {"'A'", "'A'", 65},        {"'\\xa'", "'\\n'", 10},  {"'\\\\'", "'\\\\'", 92},
      {"'\\''", "'\\''", 39},   {"'\\\"'", "'\"'", 34},    {"'\\a'", "'007'", 7},    {"'\\177'", "'177'", 127},
      {"'\\t'", "'\\t'", 9},    {"'\\r'", "'\\r'", 13},    {"'\\b'", "'\\b'", 8},    {"'\\f'", "'\\f'", 12},
      {"'\\1'", "'001'", 1},    {"'\xe9'", "'\xe9'", 233}, {"'\\351'", "'\xe9'", 233}, {"'\\x7F'", "'177'", 127},
  };
  for (const Case& c : cases) {
    const std::string grammar = std::string("%%\ns: ") + c.written + " ;\n";
    const auto r = readGrammar(grammar);
    ASSERT_TRUE(r.completed()) << grammar << r.allMessages();
    EXPECT_EQ(r.grammar.tags[3], c.name) << grammar;
    ASSERT_GT(r.grammar.translations.size(), static_cast<std::size_t>(c.code));
    EXPECT_EQ(r.grammar.translations[static_cast<std::size_t>(c.code)], 3) << grammar;
  }
}

TEST(ReaderDeclarations, KeywordSpellingsAreSynonyms) {
  // %term and %0 declare tokens; %< %> %2 and %binary are precedence levels;
  // %= is %prec.
  const auto r = readGrammar(
      "%term A\n%0 B\n%< C\n%> D\n%2 E\n%binary F\n%nonassoc G\n"
      "%%\n"
      "s: A B %= F ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  const auto& g = r.grammar;
  EXPECT_EQ(g.ntokens, 10);
  EXPECT_EQ(g.sassoc, (std::vector<std::int16_t>{0, 0, 0, 0, 0, 2, 1, 3, 3, 3, 0}));
  EXPECT_EQ(g.sprec, (std::vector<std::int16_t>{0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(g.rprec[1], 4);
  EXPECT_EQ(g.rprecsym[1], 8);
}

// Present-day directives and %define values are kept for the phases that act on
// them; an unknown %define name is a warning and reading goes on.
TEST(ReaderDeclarations, DirectivesAndDefinesAreRecorded) {
  const auto r = readGrammar(
      "%require \"3.2\"\n"
      "%define api.pure full\n"
      "%define api.value.type { struct value }\n"
      "%define api.header.include {\"calc.h\"}\n"
      "%define parse.error verbose;\n"
      "%define api.prefix {calc_}\n"
      "%define parse.trace\n"
      "%define lr.type=ielr\n"
      "%define api.not.a.name 1\n"
      "%token-table\n"
      "%expect-rr 2\n"
      "%initial-action { yylloc.first_line = 1; /* } */ }\n"
      "%skeleton \"lib/yacc.c\"\n"
      "%language \"C\"\n"
      "%token A;\n"
      "%%\n"
      "s: A ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.allMessages(), "g.y:9:  warning:  %define variable `api.not.a.name' is not known; ignored\n");
  const VerezAdavo::GrammarSettings& s = r.settings;
  EXPECT_TRUE(r.grammar.pureParser);
  EXPECT_TRUE(r.options.debug);
  EXPECT_EQ(s.defineText("api.pure"), "full");
  EXPECT_EQ(s.defineText("api.value.type"), "struct value");
  EXPECT_EQ(s.define("api.value.type")->form, VerezAdavo::DirectiveValue::Form::kBraced);
  EXPECT_EQ(s.defineText("api.header.include"), "\"calc.h\"");
  EXPECT_EQ(s.defineText("parse.error"), "verbose");
  EXPECT_EQ(s.define("parse.error")->line, 5);
  EXPECT_EQ(s.defineText("parse.trace"), "true");
  EXPECT_EQ(s.defineText("lr.type"), "ielr");
  EXPECT_EQ(s.define("api.not.a.name"), nullptr);
  EXPECT_EQ(s.defineText("parse.lac", "none"), "none");
  EXPECT_EQ(s.namePrefix, "calc_");
  EXPECT_TRUE(s.prefixTypes);
  EXPECT_TRUE(s.tokenTable);
  EXPECT_EQ(s.requiredVersion, "3.2");
  EXPECT_EQ(s.expectedReduceReduce, 2);
  EXPECT_EQ(s.initialAction, " yylloc.first_line = 1; /* } */ ");
  EXPECT_EQ(s.initialActionLine, 12);

  // Both spellings of the pure parser; "api.pure false" undoes an earlier one.
  EXPECT_TRUE(readGrammar("%pure-parser\n%%\ns: ;\n").grammar.pureParser);
  EXPECT_FALSE(readGrammar("%pure-parser\n%define api.pure false\n%%\ns: ;\n").grammar.pureParser);
  const auto plain = readGrammar("%%\ns: ;\n");
  EXPECT_TRUE(plain.settings.defines.empty());
  EXPECT_EQ(plain.settings.expectedReduceReduce, -1);
}

// %code requires goes before the value type and %code provides after the
// declarations, in the header as in the parser file.
TEST(ReaderDeclarations, CodeBlocksStandWhereTheirQualifierSays) {
  const auto r = readGrammar(
      "%{ int before; %}\n"
      "%union { number n; }\n"
      "%code requires { typedef int number; }\n"
      "%code provides { void provided(void); }\n"
      "%code { int plain; }\n"
      "%token A\n%%\ns: A ;\n",
      {"-d", "-l"});
  ASSERT_TRUE(r.completed()) << r.allMessages();
  // A present-day parser without locations declares no location type; its
  // header declares yyparse before the provided code.
  EXPECT_EQ(r.decls, " int before; \n typedef int number; \n\ntypedef union { number n; } YYSTYPE;\n");
  EXPECT_EQ(r.header,
            " typedef int number; \ntypedef union { number n; } YYSTYPE;\n#define\tA\t258\n\n\n"
            "extern YYSTYPE yylval;\nint yyparse(void);\n void provided(void); \n");
  ASSERT_EQ(r.settings.codeProvides.size(), 1u);
  ASSERT_EQ(r.settings.code.size(), 1u);
  EXPECT_EQ(r.settings.code[0].text, " int plain; ");
  EXPECT_EQ(r.settings.code[0].line, 5);
}

// Aliases name their tokens in yytname and in the report; %empty warns when
// the rule it marks is not empty; %precedence ranks without associativity.
TEST(ReaderDeclarations, AliasesEmptyAndPrecedence) {
  const auto r = readGrammar(
      "%token PLUS \"+\" NUM 300 \"number\"\n"
      "%precedence \"+\"\n"
      "%type <x> \"number\"\n"
      "%%\n"
      "s: %empty | s \"+\" NUM | %empty s ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.allMessages(), "g.y:5:  warning:  %empty on a rule that is not empty\n");
  const auto& g = r.grammar;
  EXPECT_EQ(g.tags[3], "\"+\"");
  EXPECT_EQ(g.tags[4], "\"number\"");
  EXPECT_EQ(g.sprec[3], 1);
  EXPECT_EQ(g.sassoc[3], VerezAdavo::kPrecedenceOnly);
  EXPECT_EQ(g.translations[300], 4);
  EXPECT_NE(r.table.find("#define\tPLUS\t258\n#define\tNUM\t300\n"), std::string::npos);
}

TEST(ReaderDeclarations, NamesKeepTheirFirst1024Characters) {
  const std::string longName(2000, 'n');
  const auto r = readGrammar("%token " + longName + "\n%%\ns: " + longName + " ;\n");
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.grammar.tags[3], longName.substr(0, 1024));
  EXPECT_EQ(r.grammar.ritem[0], 3);

  const std::string tag(1023, 't');
  const auto typed = readGrammar("%union { int i; }\n%token <" + tag + "> A\n%%\ns: A { $<" + tag + ">$ = 1; } ;\n");
  ASSERT_TRUE(typed.completed()) << typed.allMessages();
  EXPECT_NE(typed.actions.find("yyval." + tag + " = 1;"), std::string::npos);
}

TEST(ReaderDeclarations, ExpectTakesTheFirstTwentyDigits) {
  EXPECT_EQ(readGrammar("%expect\n%%\ns: ;\n").grammar.expectedConflicts, 0);
  EXPECT_EQ(readGrammar("%expect \t 12\n%%\ns: ;\n").grammar.expectedConflicts, 12);
  const std::string eighteenZeros(18, '0');
  EXPECT_EQ(readGrammar("%expect " + eighteenZeros + "1234\n%%\ns: ;\n").grammar.expectedConflicts, 12);
  EXPECT_EQ(readGrammar("%expect " + eighteenZeros + "00999\n%%\ns: ;\n").grammar.expectedConflicts, 0);
}

TEST(ReaderDeclarations, SemanticParserMovesTheDeclarationsIntoTheirHeader) {
  const auto r = readGrammar("%{ before %}\n%semantic_parser\n%{ after %}\n%%\ns: ;\n", {"-l"});
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_TRUE(r.grammar.semanticParser);
  // The header is guarded: the parser file and the action code both include it.
  EXPECT_EQ(r.decls, "#ifndef YYSTH_INCLUDED\n#define YYSTH_INCLUDED\n before  after " + kLocationType + kDefaultStype);
  EXPECT_EQ(r.guards.find("\n    }\n}\n"), r.guards.size() - 9);
}

TEST(ReaderDeclarations, HeaderTextIsCompleteWhenTheRunFailsAfterReading) {
  const auto r = readGrammar("%token T\n%%\ns: T u ;\n", {"-d"});
  ASSERT_TRUE(r.completed()) << r.allMessages();
  EXPECT_EQ(r.failure, 1);
  EXPECT_EQ(r.header, kDefaultStype + "#define\tT\t258\n\n\nextern YYSTYPE yylval;\n");

  // The start symbol is checked after the parser text got its token definitions
  // and before the header gets them.
  const auto token = readGrammar("%token T\n%start T\n%%\ns: T ;\n", {"-d"});
  EXPECT_EQ(token.code, 1);
  EXPECT_EQ(token.messages.back(), reader_test::errorAt(5, "the start symbol T is a token"));
  EXPECT_EQ(token.header, kDefaultStype);
}

// Names that share their last fifteen characters fell into one bucket of a hash
// on the last characters; finding each of them once must not take a walk along
// all the others (a hundred thousand took 24 seconds that way).
TEST(ReaderDeclarations, LookupsStayFastForNamesOfAnyKind) {
  constexpr int kNames = 100000;
  std::string grammar;
  for (int i = 0; i < kNames; ++i) grammar += "%token A" + std::to_string(i) + "_zzzzzzzzzzzzzzz\n";
  grammar += "%%\ns: A0_zzzzzzzzzzzzzzz ;\n";
  const auto start = std::chrono::steady_clock::now();
  const auto r = readGrammar(grammar);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.code, 1);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages.back(),
            reader_test::errorAt(kNames + 3, "too many symbols (tokens plus nonterminals); maximum 32767"));
  EXPECT_LT(seconds, 4.0 * yarel::test::slowdownOfThisBuild());
}

}  // namespace
