/*
 * Formats in two passes, the first into a stack buffer that also measures the text, the second
 * into a string of the measured size when the first was too small.
 */
#include "format.h"

#include <cstdio>

namespace yarel {

std::string vformat(const char* format, std::va_list args) {
  std::va_list copy;
  // A pass uses up its argument list, so the first takes a copy and leaves args for the second.
  va_copy(copy, args);
  char small[512];
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return {};
  // The count leaves out the terminator: 511 characters still fit, 512 need the second pass.
  if (static_cast<std::size_t>(needed) < sizeof small) return std::string(small, static_cast<std::size_t>(needed));
  // Longer texts are not cut: the buffer grows to fit.
  std::string text(static_cast<std::size_t>(needed) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(needed));
  return text;
}

std::string format(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  return text;
}

std::string escapedForLiteral(std::string_view name) {
  std::string text;
  for (char c : name) {
    if (c == '\n') {
      text += "\\n";
      continue;
    }
    if (c == '\\' || c == '"') text.push_back('\\');
    text.push_back(c);
  }
  return text;
}

}  // namespace yarel
