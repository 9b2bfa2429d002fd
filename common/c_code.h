// The tokens of C and C++ code as the generators need them when they look into a
// program's own code (what it declares, what it uses): identifiers, numbers,
// literals and punctuation, with comments skipped and each string or character
// literal taken whole, so that a name inside either never counts.
#pragma once

#include <cstddef>
#include <string_view>

namespace yarel {

struct CodeToken {
  enum class Kind { kIdentifier, kNumber, kLiteral, kPunctuation, kEnd };
  Kind kind = Kind::kEnd;
  std::string_view text;   // one character for punctuation
  std::size_t offset = 0;  // where the token begins in the code
  // The token stands on a preprocessor line (from its '#' to the line end that
  // no backslash continues).
  bool directive = false;

  bool is(char c) const { return kind == Kind::kPunctuation && text[0] == c; }
};

// Reads the tokens of `code` one after the other. An unterminated comment runs to
// the end of the code, an unterminated literal to the end of its line: the code is
// the program's, and what the compiler makes of it is no concern here.
class CodeTokens {
 public:
  explicit CodeTokens(std::string_view code) : code_(code) {}

  // The next token; kEnd (with the code's length as its offset) at the end.
  CodeToken next();

 private:
  std::string_view code_;
  std::size_t pos_ = 0;
  bool lineStart_ = true;  // nothing but blanks since the last line end
  bool directive_ = false;
};

}  // namespace yarel
