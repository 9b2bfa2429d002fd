// Small text, character and number routines of the scanner generator.
#include "helpers.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>

#include "c_code.h"

namespace VeduDaviz {

bool all_lower(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool all_upper(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool CodeBraces::closes(char c) {
  const char before = previous_;
  previous_ = c;
  switch (state_) {
    case State::kString:
    case State::kCharacter:
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == (state_ == State::kString ? '"' : '\'') || c == '\n') {
        state_ = State::kCode;
      }
      return false;
    case State::kLineComment:
      if (c == '\n') state_ = State::kCode;
      return false;
    case State::kBlockComment:
      if (before == '*' && c == '/') {
        state_ = State::kCode;
        previous_ = 0;  // "*/*" does not open another comment
      }
      return false;
    case State::kCode: break;
  }
  if (c == '"') state_ = State::kString;
  if (c == '\'') state_ = State::kCharacter;
  if (before == '/' && c == '/') state_ = State::kLineComment;
  if (before == '/' && c == '*') {
    state_ = State::kBlockComment;
    previous_ = 0;  // "/*/" is not yet the end
  }
  if (c == '{') ++depth_;
  if (c == '}') {
    if (depth_ == 0) return true;
    --depth_;
  }
  return false;
}

bool is_c_identifier(std::string_view text) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (text.empty() || !letter(text[0])) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

void bubble_sort(std::span<int> array, int n) {
  if (array.size() < 2 || n < 2) return;
  const std::size_t last = std::min(static_cast<std::size_t>(n), array.size() - 1);
  std::sort(array.begin() + 1, array.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

void shell_sort_chars(std::span<unsigned char> array, int n, bool zeroLast) {
  if (n < 2) return;
  const std::size_t count = std::min(static_cast<std::size_t>(n), array.size());
  // With zeroLast, 0 takes the place just above 255.
  auto key = [zeroLast](unsigned char c) { return zeroLast && c == 0 ? 256 : static_cast<int>(c); };
  std::sort(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(count),
            [&](unsigned char a, unsigned char b) { return key(a) < key(b); });
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads digits of `base` from `pos` on; only the low 8 bits of the value are kept,
// which keeps the value of an overlong digit run defined. Digits that are not
// digits of the base end the number.
int lowByteOfDigits(std::string_view text, std::size_t pos, int base) {
  int value = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = hexDigit(text[pos]);
    if (digit < 0 || digit >= base) break;
    value = (value * base + digit) & 0xff;
  }
  return value;
}

// Blanks, a sign, an optional "0x" prefix for base 16, then digits; held at the
// ends of the int range.
int readNumber(std::string_view text, int base) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  if (base == 16 && pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
      hexDigit(text[pos + 2]) >= 0)
    pos += 2;
  long long value = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = hexDigit(text[pos]);
    if (digit < 0 || digit >= base) break;
    value = std::min<long long>(value * base + digit, static_cast<long long>(INT_MAX) + 1);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

int escape_value(std::string_view text) {
  if (text.size() < 2) return 0;
  const char c = text[1];
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case 'x':
      // As in C: without a hexadecimal digit, x is just the letter.
      if (text.size() < 3 || hexDigit(text[2]) < 0) return 'x';
      return lowByteOfDigits(text, 2, 16);
    default:
      // Octal digits only: 8 and 9 stand for themselves, as in C.
      if (c >= '0' && c <= '7') return lowByteOfDigits(text, 1, 8);
      return static_cast<unsigned char>(c);
  }
}

std::string readable_form(int code) {
  if ((code >= 33 && code <= 126) || code < 0) return std::string(1, static_cast<char>(code));
  switch (code) {
    case ' ': return "' '";
    case 8: return "\\b";
    case 9: return "\\t";
    case 10: return "\\n";
    case 12: return "\\f";
    case 13: return "\\r";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "\\%.3o", static_cast<unsigned>(code));
      return text;
    }
  }
}

int hex_to_int(std::string_view text) { return readNumber(text, 16); }
int octal_to_int(std::string_view text) { return readNumber(text, 8); }
int decimal_to_int(std::string_view text) { return readNumber(text, 10); }

std::string current_time() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &now);
#else
  localtime_r(&now, &parts);
#endif
  // The names are spelled out rather than taken from the locale: the standard form
  // is English whatever locale the hosting program has set.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%s %s%3d %.2d:%.2d:%.2d %d", kDays[(parts.tm_wday % 7 + 7) % 7],
                              kMonths[(parts.tm_mon % 12 + 12) % 12], parts.tm_mday, parts.tm_hour, parts.tm_min,
                              parts.tm_sec, parts.tm_year + 1900);
  return std::string(text, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
}

CodeMention find_identifier(std::string_view code, std::string_view name) {
  CodeMention mention;
  // A declaration starts after ';', '{', '}' or a preprocessor line.
  bool staticSeen = false;
  yarel::CodeTokens tokens(code);
  for (yarel::CodeToken token = tokens.next(); token.kind != yarel::CodeToken::Kind::kEnd; token = tokens.next()) {
    if (token.kind == yarel::CodeToken::Kind::kIdentifier) {
      if (token.text == "static") staticSeen = true;
      if (token.text == name) {
        mention.found = true;
        if (staticSeen) mention.isStatic = true;
      }
    } else if (token.is(';') || token.is('{') || token.is('}') || (token.is('#') && token.directive)) {
      staticSeen = false;
    }
  }
  return mention;
}

}  // namespace VeduDaviz
