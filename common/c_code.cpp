/*
 * Cuts C and C++ text into tokens on demand, one per call, without copying: each token's text is a
 * view into the caller's buffer, which must outlive it. A call first skips blanks, line ends and
 * comments, then lets the first remaining character decide the token's kind. Two flags carry over
 * from call to call: whether the line has held only blanks so far, and whether it belongs to a
 * directive.
 */
#include "c_code.h"

namespace yarel {

namespace {

bool identifierStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool identifierChar(unsigned char c) { return identifierStart(c) || (c >= '0' && c <= '9'); }

}  // namespace

CodeToken CodeTokens::next() {
  const std::size_t size = code_.size();
  for (;;) {
    if (pos_ >= size) return {CodeToken::Kind::kEnd, {}, size, false};
    const char c = code_[pos_];
    if (c == '\n') {
      // A line end closes a preprocessor line unless a backslash continues it.
      if (directive_ && !(pos_ > 0 && code_[pos_ - 1] == '\\')) directive_ = false;
      lineStart_ = true;
      ++pos_;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++pos_;
      continue;
    }
    if (c == '/' && pos_ + 1 < size && code_[pos_ + 1] == '*') {
      // Line ends inside the comment are skipped with it, so they neither close a directive nor
      // start a new line.
      const std::size_t end = code_.find("*/", pos_ + 2);
      pos_ = end == std::string_view::npos ? size : end + 2;
      continue;
    }
    if (c == '/' && pos_ + 1 < size && code_[pos_ + 1] == '/') {
      const std::size_t end = code_.find('\n', pos_);
      // Stops on the line end, not past it, so that the next pass can close a directive there.
      pos_ = end == std::string_view::npos ? size : end;
      continue;
    }
    break;
  }

  const std::size_t start = pos_;
  const unsigned char c = static_cast<unsigned char>(code_[pos_]);
  if (c == '#' && lineStart_) directive_ = true;
  lineStart_ = false;
  CodeToken token;
  token.offset = start;
  token.directive = directive_;
  if (identifierStart(c)) {
    token.kind = CodeToken::Kind::kIdentifier;
    while (pos_ < code_.size() && identifierChar(static_cast<unsigned char>(code_[pos_]))) ++pos_;
  } else if (c >= '0' && c <= '9') {
    token.kind = CodeToken::Kind::kNumber;
    while (pos_ < code_.size() && (identifierChar(static_cast<unsigned char>(code_[pos_])) || code_[pos_] == '.'))
      ++pos_;
  } else if (c == '"' || c == '\'') {
    token.kind = CodeToken::Kind::kLiteral;
    // The character after a backslash is passed over, so \" does not close a string, and an
    // escaped line end carries the literal on to the next line.
    for (++pos_; pos_ < code_.size() && code_[pos_] != static_cast<char>(c) && code_[pos_] != '\n'; ++pos_)
      if (code_[pos_] == '\\' && pos_ + 1 < code_.size()) ++pos_;
    if (pos_ < code_.size() && code_[pos_] == static_cast<char>(c)) ++pos_;
  } else {
    token.kind = CodeToken::Kind::kPunctuation;
    ++pos_;
  }
  token.text = code_.substr(start, pos_ - start);
  return token;
}

}  // namespace yarel
