// Expansion of environment references and the YAREL start-up variable.
#include "environment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace yarel {

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsNameCharacter(char c) { return IsAsciiAlnum(c) || c == '_' || c == ' ' || c == '\t'; }

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

bool IsDriveRoot(const std::string& directory) {
#ifdef _WIN32
  return directory.size() == 3 && directory[1] == ':';
#else
  (void)directory;
  return false;
#endif
}

void SetVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

}  // namespace

std::string ExpandEnvironmentReferences(std::string_view text) {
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
    if (const char* value = std::getenv(name.c_str())) result += value;
  }
  return result;
}

std::string ProgramDirectoryOf(std::string_view executablePath) {
  std::size_t end = executablePath.size();
  while (end > 0 && !IsSeparator(executablePath[end - 1])) --end;
  std::string directory(executablePath.substr(0, end));
  // A root keeps its separator: "/" (and "C:\\") name a directory, "" (and "C:") do not.
  while (directory.size() > 1 && IsSeparator(directory.back()) && !IsDriveRoot(directory))
    directory.pop_back();
  return directory;
}

std::string ProgramExecutablePath(const char* argv0) {
#ifdef _WIN32
  char buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (length > 0 && length < sizeof buffer) return std::string(buffer, length);
#else
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && self.is_absolute()) return self.string();
#endif
  if (argv0 == nullptr || *argv0 == '\0') return {};
  std::string fallback(argv0);
  // A bare name was found through PATH; nothing here can tell which directory it was.
  if (fallback.find_first_of("/\\") == std::string::npos) return {};
  const std::filesystem::path absolute = std::filesystem::absolute(fallback, error);
  return error ? std::string{} : absolute.lexically_normal().string();
}

std::string SetProgramDirectoryVariable(const char* argv0) {
  const std::string directory = ProgramDirectoryOf(ProgramExecutablePath(argv0));
  if (!directory.empty()) SetVariable("YAREL", directory);
  return directory;
}

}  // namespace yarel
