// Helpers shared by the test programs: scratch directories, whole-file reads and
// writes, and compiling and running generated C/C++ code with the compilers that
// CMake found.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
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

// Runs `body` in a child process and returns what it returned, or -1 when the
// child did not exit normally. With `fileSizeLimit` (bytes) above 0, the child may
// write no file larger than that: such a write fails with an error (the signal
// the system would send instead is ignored), as on a full disk.
int runInChild(const std::function<int()>& body, long fileSizeLimit = 0);

// A user without privileges to check permissions with: this process's own user
// when it is not root, else "nobody". Nothing when there is no such user.
struct UnprivilegedUser {
  uid_t uid;
  gid_t gid;
};
std::optional<UnprivilegedUser> unprivilegedUser();
// Gives `path` and everything below it to the unprivileged user.
void giveTo(const UnprivilegedUser& user, const std::filesystem::path& path);
// Like runInChild, as the unprivileged user.
int runAsUser(const UnprivilegedUser& user, const std::function<int()>& body);

// How many times slower than an optimised build this build runs the code under
// test (unoptimised, sanitizers): bounds on time in tests are multiplied by it.
double slowdownOfThisBuild();

// The C and C++ compilers the project was configured with.
std::string cCompiler();
std::string cxxCompiler();
// The directory that holds the built programs and the data files beside them.
std::filesystem::path programDir();

}  // namespace yarel::test
