// Cuts a path into directory, name, extension and base name.
#include "file_names.h"

#include <cctype>

namespace yarel {

namespace {

bool IsDirectoryEnd(char c) {
#ifdef _WIN32
  // A colon ends a directory too, so "C:calc.y" splits into "C:" and "calc.y".
  return c == '\\' || c == '/' || c == ':';
#else
  return c == '/';
#endif
}

}  // namespace

FileNameParts SplitFileName(std::string_view path) {
  // Scans back to just past the last separator; a path without one leaves the directory empty.
  std::size_t nameStart = path.size();
  while (nameStart > 0 && !IsDirectoryEnd(path[nameStart - 1])) --nameStart;
  FileNameParts parts;
  parts.directory = std::string(path.substr(0, nameStart));
  parts.name = std::string(path.substr(nameStart));
  // Searching only the name keeps dots in directories out; "calc.tab.c" yields ".c" and
  // "calc.tab".
  const std::size_t dot = parts.name.rfind('.');
  if (dot == std::string::npos) {
    parts.baseName = parts.name;
  } else {
    parts.extension = parts.name.substr(dot);
    parts.baseName = parts.name.substr(0, dot);
  }
  return parts;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter because tolower is undefined for negative values other than EOF.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace yarel
