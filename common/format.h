// printf-style formatting into a std::string of whatever length the text needs,
// for the message and output routines of both generators.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#if defined(__GNUC__)
#define YAREL_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define YAREL_PRINTF(fmt, args)
#endif

namespace yarel {

std::string vformat(const char* format, std::va_list args);
std::string format(const char* format, ...) YAREL_PRINTF(1, 2);

// A name as the contents of a C string literal (for line directives): backslash,
// double quote and line feed escaped.
std::string escapedForLiteral(std::string_view name);

}  // namespace yarel
