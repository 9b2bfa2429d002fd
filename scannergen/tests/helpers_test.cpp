// Character, text and number helpers of the scanner generator.
#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

using namespace VeduDaviz;

// Only the low eight bits of a number count: \400 is 256 and gives 0, and \x141 gives 0x41. The
// digit runs too long for an int must still end in their low byte. Reading stops at the first
// character that is no digit of the base, so \18 yields 1.
TEST(Helpers, EscapeValues) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"\\101", 65}, {"\\x41", 65}, {"\\q", 'q'},  {"\\400", 0},   {"\\a", 7},     {"\\b", 8},
      {"\\f", 12},   {"\\n", 10},   {"\\r", 13},   {"\\t", 9},     {"\\v", 11},    {"\\0", 0},
      {"\\\\", '\\'}, {"\\18", 1},   {"\\xFf", 255}, {"\\x141", 0x41},
      // As in C: 8 and 9 are no octal digits, and \x needs a hexadecimal digit.
      {"\\8", '8'},  {"\\9", '9'},  {"\\x", 'x'},  {"\\xg", 'x'},
      {"\\777777777777777777777", 255}, {"\\xfffffffffffffffff41", 0x41}, {"\\\xe9", 0xe9},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(escape_value(text), value) << text;
}

// A code with no shorter form becomes three octal digits: 200 is 3*64 + 1*8 + 0, hence \310. The
// blank is quoted so that it stays visible, and a negative code comes back as the raw character.
TEST(Helpers, ReadableForms) {
  const std::vector<std::pair<int, std::string>> cases = {
      {127, "\\177"}, {32, "' '"}, {65, "A"},    {33, "!"},      {126, "~"},      {8, "\\b"},
      {9, "\\t"},     {10, "\\n"}, {12, "\\f"},  {13, "\\r"},    {0, "\\000"},    {11, "\\013"},
      {200, "\\310"}, {256, "\\400"}, {-3, std::string(1, static_cast<char>(-3))},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(readable_form(code), text) << code;
}

TEST(Helpers, NumberReaders) {
  EXPECT_EQ(decimal_to_int("  -42"), -42);
  EXPECT_EQ(decimal_to_int("17x"), 17);
  EXPECT_EQ(decimal_to_int(""), 0);
  // Values out of range stop at the limits of int instead of wrapping.
  EXPECT_EQ(decimal_to_int("99999999999999999999"), INT_MAX);
  EXPECT_EQ(decimal_to_int("-99999999999999999999"), INT_MIN);
  EXPECT_EQ(hex_to_int("ff"), 255);
  EXPECT_EQ(hex_to_int("0x1F"), 31);
  EXPECT_EQ(hex_to_int("0x"), 0);
  EXPECT_EQ(octal_to_int("17"), 15);
  // 8 is no octal digit, so nothing is read and the result is 0, as for empty text.
  EXPECT_EQ(octal_to_int("8"), 0);
}

TEST(Helpers, CaseTests) {
  struct Case {
    std::string text;
    bool lower, upper;
  };
  // Empty text passes both tests because no character in it breaks either rule. One digit or byte
  // beyond ASCII is enough to fail both.
  const std::vector<Case> cases = {{"abc", true, false}, {"", true, true},     {"ABC", false, true},
                                   {"aBc", false, false}, {"ab1", false, false}, {"\xe9t\xe9", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(all_lower(c.text), c.lower) << c.text;
    EXPECT_EQ(all_upper(c.text), c.upper) << c.text;
  }
  EXPECT_EQ(lower('A'), 'a');
  EXPECT_EQ(lower('Z'), 'z');
  EXPECT_EQ(lower('a'), 'a');
  // '[' directly follows 'Z' in ASCII, so this catches a range check that reaches one too far.
  EXPECT_EQ(lower('['), '[');
  EXPECT_EQ(lower(0xc9), 0xc9);
}

TEST(Helpers, Sorting) {
  // Element 0 is outside the sorted range: 99 stays in front though it is the largest.
  std::vector<int> numbers{99, 5, 3, 9, 1, -4};
  bubble_sort(numbers, 4);  // elements 1..4 only
  EXPECT_EQ(numbers, (std::vector<int>{99, 1, 3, 5, 9, -4}));
  bubble_sort(numbers, 50);  // beyond the array: up to its last element
  EXPECT_EQ(numbers, (std::vector<int>{99, -4, 1, 3, 5, 9}));

  std::vector<unsigned char> chars{'c', 0, 'a', 200, 'b'};
  std::vector<unsigned char> copy = chars;
  // The flag puts 0 after all other characters. 200 sorts behind 'c', so the comparison must be
  // unsigned.
  shell_sort_chars(chars, 5, true);
  EXPECT_EQ(chars, (std::vector<unsigned char>{'a', 'b', 'c', 200, 0}));
  shell_sort_chars(copy, 5, false);
  EXPECT_EQ(copy, (std::vector<unsigned char>{0, 'a', 'b', 'c', 200}));
  std::vector<unsigned char> part{'z', 'y', 'x'};
  // Unlike bubble_sort, this counts from element 0: a count of 2 orders 'z' and 'y' and leaves 'x'
  // alone.
  shell_sort_chars(part, 2, false);
  EXPECT_EQ(part, (std::vector<unsigned char>{'y', 'z', 'x'}));
}

TEST(Helpers, IdentifiersInCode) {
  struct Case {
    const char* code;
    bool found;
    bool isStatic;
  };
  // A static counts only when it belongs to the declaration of the name itself, not to an earlier
  // variable or to a function whose body calls it. Comments, string literals and longer
  // identifiers hide the name.
  const Case cases[] = {
      {"int yywrap(void) { return 1; }", true, false},
      {"static int\nyywrap(void) { return 1; }", true, true},
      {"#undef yywrap\n", true, false},
      {"x = yywrap();", true, false},
      {"/* no yywrap here */ int a;", false, false},
      {"// yywrap\nint a;", false, false},
      {"puts(\"yywrap\"); c = 'y';", false, false},
      {"puts(\"a \\\" yywrap\");", false, false},
      {"int my_yywrap(void); int yywrap2;", false, false},
      {"static int count; int yywrap(void);", true, false},
      {"static int helper(void) { return yywrap(); }", true, false},
      {"/* unterminated yywrap", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const CodeMention mention = find_identifier(c.code, "yywrap");
    EXPECT_EQ(mention.found, c.found);
    EXPECT_EQ(mention.isStatic, c.isStatic);
  }
}

TEST(Helpers, CurrentTimeHasTheStandardForm) {
  const std::string now = current_time();
  // Three letters, three letters, two-character day, eight for the time and four for the year,
  // plus four blanks, make 24, leaving no room for a trailing newline.
  EXPECT_EQ(now.size(), 24u);
  EXPECT_TRUE(std::regex_match(now, std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                               "[0-9]{4}")))
      << now;
}

}  // namespace
