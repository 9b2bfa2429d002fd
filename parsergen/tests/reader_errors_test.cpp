// Every error of the grammar reader ends the run with its message at the right
// line; input that ends anywhere is reported, never read past.
#include <string>
#include <vector>

#include "reader_fixture.h"

namespace {

using reader_test::errorAt;
using reader_test::readGrammar;

struct ErrorCase {
  std::string grammar;
  int line;
  std::string message;
};

// Passes when the run exits with code 1 and its last message is the expected one. Earlier messages
// are not compared, so a warning before the error does not fail a case.
void expectFatal(const ErrorCase& c) {
  const auto r = readGrammar(c.grammar);
  EXPECT_EQ(r.code, 1) << c.grammar;
  // Guards back() below, which is undefined on an empty vector. ASSERT returns from this helper
  // alone, so the caller's loop still goes on to its remaining cases.
  ASSERT_FALSE(r.messages.empty()) << c.grammar;
  EXPECT_EQ(r.messages.back(), errorAt(c.line, c.message)) << c.grammar;
}

TEST(ReaderErrors, DeclarationSection) {
  const ErrorCase cases[] = {
      {"/* open\n\n", 3, "unterminated comment"},
      {"%token A /* open", 1, "unterminated comment"},
      {"\n/x", 2, "unexpected `/x' found"},
      {"/", 1, "unexpected `/' found"},
      {"%token '\\400'", 1, "malformatted literal token `\\400'"},
      {"%token '\\x100'", 1, "malformatted literal token `\\x100'"},
      {"%token '\\q'", 1, "unknown escape sequence `\\q'"},
      {"%token '\\\x01'", 1, "unknown escape sequence: `\\' followed by char code 0x1"},
      {"%token '\\\xe9'", 1, "unknown escape sequence: `\\' followed by char code 0xe9"},
      {"%token 'ab'", 1, "multicharacter literal tokens NOT supported"},
      {"%token '", 1, "multicharacter literal tokens NOT supported"},
      {"%token 'a", 1, "multicharacter literal tokens NOT supported"},
      {"%token <abc\n>", 1, "unterminated type name"},
      {"%token <abc", 1, "unterminated type name"},
      {"%token <" + std::string(1024, 'x') + "> A", 1, "type name too long (1023 max)"},
      {"\n%prec", 2, "junk after `%%' in definition section"},
      {"%guard", 1, "junk after `%%' in definition section"},
      {"%frobnicate", 1, "junk after `%%' in definition section"},
      {"%", 1, "junk after `%%' in definition section"},
      {"%3", 1, "junk after `%%' in definition section"},
      {"", 1, "no input grammar"},
      {"%token A\n", 2, "invalid text in %%token or %%nterm declaration"},
      {"%token A\n\n", 3, "invalid text in %%token or %%nterm declaration"},
      {"%union { int i;", 1, "no input grammar"},
      {"x", 1, "unknown character `x' in declaration section"},
      {"\x01", 1, "unknown character with code 0x1 in declaration section"},
      {"\xc3\xa9", 1, "unknown character with code 0xc3 in declaration section"},
      {"\r\n\r", 2, "unknown character with code 0xd in declaration section"},
      {"%{ 'abc\n'", 1, "unterminated string"},
      {"%{ \"abc\\", 1, "unterminated string"},
      {"%{\n/* ", 2, "unterminated comment in `%%{' definition"},
      {"%{ int x;\n", 2, "unterminated `%%{' definition"},
      {"%{ int x; %", 1, "unterminated `%%{' definition"},
      {"%nterm A\n%token A", 2, "symbol A redefined"},
      {"%token A\n%nterm A", 2, "symbol A redefined"},
      {"%nterm A\n%left A", 2, "symbol A redefined"},
      {"%type <x> a\n%token <y> a", 2, "type redeclaration for a"},
      {"%type <x> a\n%type <x> a", 2, "type redeclaration for a"},
      {"%token <x> a\n%left <y> a", 2, "type redeclaration for a"},
      {"%token 300", 1, "invalid text in %%token or %%nterm declaration"},
      {"%token A 300 400", 1, "invalid text in %%token or %%nterm declaration"},
      {"%token A ; B", 1, "unknown character `B' in declaration section"},
      {"%type a", 1, "ill-formed %%type declaration"},
      {"%type <x> a ; b", 1, "unknown character `b' in declaration section"},
      {"%type <x> a", 1, "invalid %%type declaration"},
      {"%union {int i;}\n%union {int j;}", 2, "multiple %%union declarations"},
      {"%left 300", 1, "invalid text in association declaration"},
      {"%left A 3 4", 1, "invalid text in association declaration"},
      {"%left A", 1, "malformatted association declaration"},
      {"%left A :", 1, "malformatted association declaration"},
      {"%start a\n%start b", 2, "multiple %%start declarations"},
      {"%start ;", 1, "invalid %%start declaration"},
      {"%token A 40000", 1, "token number 40000 too large (32767 max)"},
      {"%token A 99999999999999", 1, "token number 2147483647 too large (32767 max)"},
  };
  for (const ErrorCase& c : cases) expectFatal(c);
}

TEST(ReaderErrors, PresentDayDirectives) {
  const ErrorCase cases[] = {
      {"%define\n", 2, "%define needs a variable name"},
      {"%define api.pure maybe", 1, "invalid value `maybe' for %define api.pure (one of true,full,false)"},
      {"%define parse.trace yes", 1, "invalid value `yes' for %define parse.trace (true or false)"},
      {"\n%define api.prefix\n%%", 2, "%define api.prefix needs a value"},
      {"%define api.push-pull push", 1, "%define api.push-pull push: only pull parsers are generated"},
      {"%define api.value.type {int", 1, "unmatched '{'"},
      {"%define api.header.include \"x.h", 1, "unterminated string"},
      {"%require", 1, "%require needs a \"quoted\" argument"},
      {"%name-prefix {yy}", 1, "%name-prefix needs a \"quoted\" argument"},
      {"%expect-rr x", 1, "%expect-rr needs a number"},
      {"%expect-rr 9999999", 1, "%expect-rr needs a number"},
      {"%initial-action \"x\"", 1, "%initial-action needs {code}"},
      {"%initial-action { /* } ", 1, "unterminated comment"},
      {"%glr-parser", 1, "%glr-parser is not available: only deterministic (LALR(1)) parsers are generated"},
      {"%skeleton \"lalr1.cc\"", 1,
       "%skeleton \"lalr1.cc\" is not available: only deterministic parsers in C are generated"},
      {"%skeleton \"glr.c\"", 1,
       "%skeleton \"glr.c\" is not available: only deterministic parsers in C are generated"},
      {"%language \"Java\"", 1, "%language \"Java\" is not available: parsers are generated in C"},
      {"%token-", 1, "invalid text in %%token or %%nterm declaration"},
      {"%code lexer { x }", 1, "unknown %code qualifier `lexer' (requires, provides or top, or none)"},
      {"%code requires", 1, "%code needs {code}"},
      {"\n%code top { \"x }\n", 2, "unterminated string"},
      {"%left \"+\"\n%token PLUS \"+\"", 1, "alias \"+\" is used before a %token declares it"},
      {"%token A \"a\" B \"a\"", 1, "alias \"a\" is given to both A and B"},
      {"%token A \"a\"\n%token A \"b\"", 2, "token A has two aliases, \"a\" and \"b\""},
      {"%nterm a \"a\"", 1, "nonterminal a cannot have an alias"},
      {"%token A \"a", 1, "unterminated string"},
      {"%token A\n%%\ns: A \"a\" ;", 3, "alias \"a\" is used before a %token declares it"},
      {"%token A \"a\"\n%%\ns: A %prec \"b\" ;", 3, "alias \"b\" is used before a %token declares it"},
  };
  for (const ErrorCase& c : cases) expectFatal(c);
}

// These grammars are well formed, and the conflict is found after the rules have been read. The
// line is therefore that of the end of input, 4, and not that of the declaration at fault. A
// literal's number is its character code, so a token numbered 65 collides with 'A', and 256
// belongs to the predefined error token.
TEST(ReaderErrors, SymbolNumbering) {
  const ErrorCase cases[] = {
      {"%token A 300 B 300\n%%\ns: A B ;\n", 4, "tokens A and B both assigned number 300"},
      {"%token A 65\n%%\ns: A 'A' ;\n", 4, "tokens A and 'A' both assigned number 65"},
      {"%token A 256\n%%\ns: A ;\n", 4, "tokens error and A both assigned number 256"},
      {"%token T\n%start T\n%%\ns: T ;", 4, "the start symbol T is a token"},
  };
  for (const ErrorCase& c : cases) expectFatal(c);
}

// Some declarations may stand among the rules and others may not: "%left" here is invalid input,
// while "%type" is parsed and fails for its own reasons. A "$" number may refer only to symbols
// already read in the rule, so "$2" fails after one symbol and "$1" fails in an action that opens
// its rule. Guard clauses are accepted only after "%semantic_parser", which is why the later guard
// cases begin with it.
TEST(ReaderErrors, RulesSection) {
  const ErrorCase cases[] = {
      {"%%\n%left A", 2, "invalid input"},
      {"%%\n%semantic_parser", 2, "invalid input"},
      {"%%\n%{ x %}", 2, "invalid input"},
      {"%%\na: b ;\n;", 3, "invalid input"},
      {"%%\n:", 2, "invalid input"},
      {"%%\na: b 12 ;", 2, "invalid input"},
      {"%%\n%type a", 2, "ill-formed %%type declaration"},
      {"%type <x> a\n%%\n%type <y> a", 3, "type redeclaration for a"},
      {"%%\na b", 2, "ill-formed rule"},
      {"%%\na", 2, "ill-formed rule"},
      {"%%\n| a", 2, "grammar starts with vertical bar"},
      {"%token A\n%%\nA: b ;", 3, "rule given for A, which is a token"},
      {"%%\na: b %guard x ;", 2, "%%guard present but %%semantic_parser not specified"},
      {"%%\na: b {x} %prec c {y}", 2, "two actions at end of one rule"},
      {"%%\na: b { s = \"abc\n\"; }", 2, "unterminated string"},
      {"%%\na: b { c = '\\", 2, "unterminated string"},
      {"%%\na: b { /* \n", 3, "unterminated comment"},
      {"%%\na: b { {x}\n", 3, "unmatched '{'"},
      {"%%\na: b { x = $", 2, "unmatched '{'"},
      {"%%\na: b { $2 }", 2, "invalid $ value"},
      {"%%\na: { $1 } b", 2, "invalid $ value"},
      {"%%\na: b { $x }", 2, "$x is invalid"},
      {"%%\na: b { $<t>x }", 2, "$x is invalid"},
      {"%%\na: b { $<" + std::string(1024, 't') + ">1 }", 2, "type name too long (1023 max)"},
      {"%%\na: b { @x }", 2, "invalid @-construct"},
      {"%%\na: b { @", 2, "invalid @-construct"},
      {"%semantic_parser\n%%\na: b %guard } ;", 3, "unmatched right brace ('}')"},
      {"%semantic_parser\n%%\na: b %guard x\n", 4, "unterminated %%guard clause"},
      {"%semantic_parser\n%%\na: b %guard { x; ", 3, "unterminated %%guard clause"},
      {"%semantic_parser\n%%\na: b %guard x $", 3, "unterminated %%guard clause"},
      {"%semantic_parser\n%%\na: b %guard @x;", 3, "@x is invalid"},
      {"%semantic_parser\n%%\na: b %guard { x; } { y", 3, "unmatched '{'"},
      {"%%\n", 2, "no input grammar"},
      {"%%\n%token A\n%%", 3, "no input grammar"},
  };
  for (const ErrorCase& c : cases) expectFatal(c);
}

TEST(ReaderErrors, TableLimits) {
  // "$", "error", "$illegal.", the declared names and the rule's name "a".
  auto declare = [](const char* keyword, int count) {
    std::string text = keyword;
    for (int i = 0; i < count; ++i) text += " t" + std::to_string(i);
    return text + "\n%%\na: t0 ;\n";
  };
  // 32764 names and the four others make 32768 symbols, one too many. This many tokens would also
  // run out of token numbers, so the message shows that the symbol count is checked first.
  expectFatal({declare("%token", 32764), 4, "too many symbols (tokens plus nonterminals); maximum 32767"});
  expectFatal({declare("%nterm", 32764), 4, "too many symbols (tokens plus nonterminals); maximum 32767"});
  // One name fewer fills the table exactly: 32763 + 4 = 32767. Nonterminals are used because they
  // take no user token numbers, which would run out sooner.
  const auto atLimit = readGrammar(declare("%nterm", 32763));
  EXPECT_TRUE(atLimit.completed());
  EXPECT_EQ(atLimit.grammar.nsyms, 32767);
  // User token numbers are 16-bit too: automatic numbers from 258 on run out first.
  expectFatal({declare("%token", 32763), 4, "limit of 32767 exceeded, too many tokens"});
  // 32510 tokens take the numbers 258 to 32767, the last one allowed. The next case adds one
  // token, which would need 32768, although the symbol table still has room.
  EXPECT_TRUE(readGrammar(declare("%token", 32767 - 257)).completed());
  expectFatal({declare("%token", 32767 - 256), 4, "limit of 32767 exceeded, too many tokens"});

  std::string rules = "%%\n";
  for (int i = 0; i < 32767; ++i) rules += "a:;";
  EXPECT_TRUE(readGrammar(rules).completed());
  expectFatal({rules + "a:;", 2, "limit of 32767 exceeded, too many rules"});

  // Each rule takes one item for every symbol on its right side and one for its end. 32766 symbols
  // plus the end make 32767, which fits; the extra "b" in the last case makes 32768.
  std::string items = "%token b\n%%\na:";
  for (int i = 0; i < 32766; ++i) items += " b";
  EXPECT_TRUE(readGrammar(items + ";").completed());
  expectFatal({items + " b;", 3, "limit of 32767 exceeded, too many items"});
}

// Cutting a grammar that uses every construct at any byte must end the run with a
// message (or, where the cut leaves a whole grammar, complete reading); it must
// never hang or read past the data.
TEST(ReaderErrors, InputEndingAnywhereIsReported) {
  // Strings, character literals and comments here contain closing marks such as "}" and "%}", so
  // the cuts also fall inside nested text where such a mark does not count. "%semantic_parser" has
  // to stay, since the guard clause in the rules is an error without it.
  const std::string grammar =
      "/* c */\n%{\nint x = '}'; /* %} */ char *s = \"\\\"%}\";\n%}\n"
      "%union { int i; /* c */ char *s; }\n"
      "%token <i> NUM 300 '+' '\\n' '\\x41'\n%nterm <i> e\n%type <s> f\n"
      "%left '+'\n%right <i> UMINUS ;\n%start e\n%expect 1\n%pure_parser\n%semantic_parser\n"
      "%%\n"
      "e: e '+' e { $$ = $1 + $<i>3; @2; }\n"
      " | NUM %guard { $1 > 0; } ={ $$ = $1; }\n"
      " | '-' e %prec UMINUS = { $$ = -$2; }\n"
      " | f { g(); } NUM ;\n"
      "f: /* empty */ | f '\\n' ;\n"
      "%%\nint main() {}\n";
  // The uncut grammar must be readable first. Otherwise one mistake in it could supply the error
  // for many of the cuts, and the loop would prove nothing about them.
  const auto whole = readGrammar(grammar);
  ASSERT_TRUE(whole.completed()) << whole.allMessages();
  // Starts with the empty input and stops one byte short of the whole, which was read above. Every
  // cut is a separate run in its own scratch directory, so a longer grammar makes this test
  // noticeably slower.
  for (std::size_t length = 0; length < grammar.size(); ++length) {
    const auto r = readGrammar(grammar.substr(0, length));
    // Some cuts leave a whole grammar, for instance those within the program text after the second
    // "%%".
    if (r.completed()) continue;
    EXPECT_EQ(r.code, 1) << length;
    ASSERT_FALSE(r.messages.empty()) << length;
    // rfind with start position 0 matches only at the beginning, so this tests for a prefix. The
    // line number and the wording differ from cut to cut and are left open; an error without a
    // position would fail here.
    EXPECT_EQ(r.messages.back().rfind("\"g.y\", line ", 0), 0u) << length << ": " << r.messages.back();
  }
}

}  // namespace
