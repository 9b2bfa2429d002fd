// Whether the platform's file names compare without regard to letter case.
// Where they do, the case of a name carries no meaning and display names are
// lower-cased; where they do not, the case is part of the name: a display name
// keeps it, or messages and line directives would name a file that does not exist.
#pragma once

namespace yarel {

#if defined(_WIN32) || defined(__APPLE__)
inline constexpr bool kFileNamesIgnoreCase = true;
#else
inline constexpr bool kFileNamesIgnoreCase = false;
#endif

}  // namespace yarel
