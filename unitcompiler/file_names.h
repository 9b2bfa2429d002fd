// Names derived from a file's path: its directory, its name, its extension and its
// base name. The driver and the unit splitter both cut paths this way, so a unit's
// section files, queue entries and generator outputs always agree.
#pragma once

#include <string>
#include <string_view>

namespace yarel {

// The platform's path separator, as the skeleton defaults and derived paths use it.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

struct FileNameParts {
  std::string directory;  // up to and including the last separator (or drive colon); may be empty
  std::string name;       // the rest: the file name without directory
  std::string extension;  // the name from its last "." on, "." included; empty without a "."
  std::string baseName;   // the name minus the extension
};

FileNameParts SplitFileName(std::string_view path);

// Letter-case-insensitive comparison of ASCII texts (extensions are matched this way).
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace yarel
