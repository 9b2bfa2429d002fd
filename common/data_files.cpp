// The running program's location and the search of its data directories.
#include "data_files.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

// Set by the build from the install layout; the defaults serve builds that do not.
#ifndef YAREL_INSTALL_DATADIR
#define YAREL_INSTALL_DATADIR "/usr/local/share/yarel"
#endif
#ifndef YAREL_BIN_TO_DATADIR
#define YAREL_BIN_TO_DATADIR "../share/yarel"
#endif

namespace yarel {

namespace fs = std::filesystem;

namespace {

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

bool Exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::exists(path, error);
}

}  // namespace

std::string ProgramExecutablePath(const char* argv0) {
  std::error_code error;
#ifdef _WIN32
  char buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (length > 0 && length < sizeof buffer) return std::string(buffer, length);
#else
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error && self.is_absolute()) return self.string();
#endif
  if (argv0 == nullptr || *argv0 == '\0') return {};
  std::string fallback(argv0);
  // A bare name was found through PATH; nothing here can tell which directory it was.
  if (fallback.find_first_of("/\\") == std::string::npos) return {};
  const fs::path absolute = fs::absolute(fallback, error);
  return error ? std::string{} : absolute.lexically_normal().string();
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

std::string InstalledDataDirectory() { return fs::path(YAREL_INSTALL_DATADIR).lexically_normal().string(); }

std::vector<std::string> DataDirectoriesFor(const std::string& programDirectory) {
  std::vector<std::string> candidates;
  // A relative directory would be looked up in the current directory: only full
  // paths take part.
  if (fs::path(programDirectory).is_absolute()) {
    candidates.push_back(programDirectory);
    candidates.push_back((fs::path(programDirectory) / YAREL_BIN_TO_DATADIR).lexically_normal().string());
  }
  candidates.push_back(InstalledDataDirectory());

  std::vector<std::string> directories;
  for (std::string& candidate : candidates) {
    while (candidate.size() > 1 && IsSeparator(candidate.back()) && !IsDriveRoot(candidate)) candidate.pop_back();
    if (!fs::path(candidate).is_absolute()) continue;
    bool seen = false;
    for (const std::string& directory : directories) seen = seen || directory == candidate;
    if (!seen) directories.push_back(candidate);
  }
  return directories;
}

const std::vector<std::string>& DataDirectories() {
  static const std::vector<std::string> directories =
      DataDirectoriesFor(ProgramDirectoryOf(ProgramExecutablePath()));
  return directories;
}

std::string FindDataFile(std::string_view name, const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    const std::string path = (fs::path(directory) / name).string();
    if (Exists(path)) return path;
  }
  return {};
}

std::string ExistingOrDataFile(const std::string& chosen, std::string_view name,
                               const std::vector<std::string>& directories) {
  if (Exists(chosen)) return chosen;
  std::string found = FindDataFile(name, directories);
  return found.empty() ? chosen : found;
}

}  // namespace yarel
