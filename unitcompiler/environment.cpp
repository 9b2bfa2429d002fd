// Expansion of environment references and the YAREL start-up variable.
#include "environment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace yarel {

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsNameCharacter(char c) { return IsAsciiAlnum(c) || c == '_' || c == ' ' || c == '\t'; }

void SetVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

// The expansion with one variable's value given: `yarelValue`, when not null,
// stands for YAREL instead of the environment's value.
std::string Expand(std::string_view text, const char* yarelValue) {
  std::string result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '$') {
      result.push_back(text[i++]);
      continue;
    }
    ++i;
    const bool parenthesised = i < text.size() && text[i] == '(';
    if (parenthesised) ++i;
    std::string name;
    for (; i < text.size() && IsNameCharacter(text[i]); ++i) {
      if (text[i] != ' ' && text[i] != '\t') name.push_back(text[i]);
    }
    if (parenthesised && i < text.size() && text[i] == ')') ++i;
    if (name.empty()) continue;
    if (yarelValue != nullptr && name == "YAREL") {
      result += yarelValue;
    } else if (const char* value = std::getenv(name.c_str())) {
      result += value;
    }
  }
  return result;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error);
}

}  // namespace

std::string ExpandEnvironmentReferences(std::string_view text) { return Expand(text, nullptr); }

std::string ExpandDataPath(std::string_view text, const std::vector<std::string>& dataDirectories) {
  std::string expanded = Expand(text, nullptr);
  if (Exists(expanded)) return expanded;
  // YAREL is the program's directory; an installed program keeps its data in a
  // data directory of its own, so a path through YAREL is also tried there.
  const bool throughYarel = Expand(text, "a") != Expand(text, "b");
  if (!throughYarel) return expanded;
  for (const std::string& directory : dataDirectories) {
    std::string candidate = Expand(text, directory.c_str());
    if (Exists(candidate)) return candidate;
  }
  return expanded;
}

std::string SetProgramDirectoryVariable(const char* argv0) {
  const std::string directory = ProgramDirectoryOf(ProgramExecutablePath(argv0));
  if (!directory.empty()) SetVariable("YAREL", directory);
  return directory;
}

}  // namespace yarel
