// Small text, character and number routines that every phase of a scanner
// generator run uses: case tests, sorting, escapes, readable character forms,
// number reading and the current time. None of them touches the run's state.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace VeduDaviz {

// True when every character is an ASCII lower-case (upper-case) letter; true for
// the empty text, false for any byte from 128 to 255.
bool all_lower(std::string_view text);
bool all_upper(std::string_view text);
// The lower-case letter for an ASCII upper-case letter, else `c` unchanged.
int lower(int c);

// Sorts elements 1..n of `array` ascending (element 0 is not part of the data).
// An n beyond the array is taken as its last element.
void bubble_sort(std::span<int> array, int n);
// Sorts elements 0..n-1 ascending; with `zeroLast`, 0 sorts after every other
// value (a class holds NUL as 0 but NUL counts as the highest code).
void shell_sort_chars(std::span<unsigned char> array, int n, bool zeroLast);

// The character code 0..255 of an escape sequence; `text` starts with the
// backslash. Octal and hexadecimal values keep their low 8 bits. As in C, an 'x'
// without a hexadecimal digit after it is the letter x, and the digits 8 and 9
// (which are no octal digits) stand for themselves.
int escape_value(std::string_view text);
// A printable form of a character code for messages and reports.
std::string readable_form(int code);

// Read like "%x", "%o" and "%d": leading blanks, an optional sign (and "0x" for
// hexadecimal), then digits. No digits gives 0; a value beyond the int range is
// held at the nearest end of it.
int hex_to_int(std::string_view text);
int octal_to_int(std::string_view text);
int decimal_to_int(std::string_view text);

// Where C code names an identifier: its uses outside comments, string and
// character literals. `isStatic` tells that a use stood in a declaration that
// began with `static` (as "static int yywrap(void)" does).
struct CodeMention {
  bool found = false;
  bool isStatic = false;
};
CodeMention find_identifier(std::string_view code, std::string_view name);

// Finds the '}' that ends a block of C code begun by a '{' (a %top block):
// braces count outside strings, character constants and comments.
class CodeBraces {
 public:
  // Takes the next character after the opening brace; true when it is the
  // brace that closes the block.
  bool closes(char c);

 private:
  enum class State { kCode, kString, kCharacter, kLineComment, kBlockComment };
  State state_ = State::kCode;
  int depth_ = 0;
  bool escaped_ = false;
  char previous_ = 0;
};

// True for a C identifier: a letter or '_', then letters, digits and '_' (ASCII).
bool is_c_identifier(std::string_view text);

// The local date and time in the 24-character standard C form,
// e.g. "Wed Jun 30 21:49:08 1993".
std::string current_time();

}  // namespace VeduDaviz
