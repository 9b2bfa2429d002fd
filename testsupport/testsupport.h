// Helpers shared by the test programs: scratch directories, whole-file reads and
// writes, and compiling and running generated C/C++ code with the compilers that
// CMake found.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace yarel::test {

// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes out of scope. While it lives it can be made the
// current directory (the generators resolve plain file names against it).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Makes a directory current for the lifetime of the object, then restores the old one.
class CurrentDir {
 public:
  explicit CurrentDir(const std::filesystem::path& dir);
  ~CurrentDir();
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;

 private:
  std::filesystem::path saved_;
};

// Sets (or, with a null value, unsets) an environment variable and restores its
// old state when the object goes out of scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool hadValue_ = false;
  std::string oldValue_;
};

void writeFile(const std::filesystem::path& path, const std::string& contents);
std::string readFile(const std::filesystem::path& path);

struct CommandResult {
  int exitCode = -1;   // the process's exit status; -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};

// The file names that the line directives of a generated text name, in order
// ("#line 3 \"calc.y\"" and "# line 3 \"calc.y\"" alike).
std::vector<std::string> lineDirectiveNames(const std::string& text);

// Runs a shell command line and collects what it prints. `input`, when given, is
// fed to its standard input.
CommandResult runCommand(const std::string& commandLine, const std::string& input = {});

// Quotes a text for the shell.
std::string shellQuote(const std::string& text);

// The C and C++ compilers the project was configured with.
std::string cCompiler();
std::string cxxCompiler();
// The directory that holds the built programs and the data files beside them.
std::filesystem::path programDir();

}  // namespace yarel::test
