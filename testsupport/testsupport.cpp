/*
 * Gives tests temporary directories, scoped changes of directory and environment, file access, and
 * ways to run commands or code in another process. The scoped objects undo their change in the
 * destructor. Commands go through the shell with input and output in a scratch directory, while
 * C++ bodies run in a forked child whose set-up step can first limit file sizes or drop root
 * rights. Working directory and environment belong to the whole process, so such objects must be
 * destroyed in reverse order of creation.
 */
#include "testsupport.h"

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace yarel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "yarel-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code does not throw for file system errors, which a destructor must
  // not let out.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

CurrentDir::CurrentDir(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }

CurrentDir::~CurrentDir() {
  std::error_code ignored;
  fs::current_path(saved_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  // Copied before the variable changes, since setenv may invalidate the pointer. hadValue_ keeps
  // an unset variable apart from an empty one.
  if (const char* old = std::getenv(name_.c_str())) {
    hadValue_ = true;
    oldValue_ = old;
  }
  if (value)
    setenv(name_.c_str(), value, 1);
  else
    unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (hadValue_)
    setenv(name_.c_str(), oldValue_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

void writeFile(const fs::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << contents;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lineDirectiveNames(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // rfind from position 0 tests only the start of the line; 0 as the result means no directive.
    const std::size_t rest = line.rfind("#line ", 0) == 0 ? 6 : line.rfind("# line ", 0) == 0 ? 7 : 0;
    const std::size_t open = rest ? line.find('"', rest) : std::string::npos;
    if (open == std::string::npos) continue;
    names.push_back(line.substr(open + 1, line.rfind('"') - open - 1));
  }
  return names;
}

// A quote inside closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

CommandResult runCommand(const std::string& commandLine, const std::string& input) {
  TempDir scratch;
  const fs::path inputFile = scratch / "stdin";
  const fs::path outputFile = scratch / "output";
  writeFile(inputFile, input);
  // The parentheses make the redirections cover the whole command line, also one joined with &&.
  const std::string full = "(" + commandLine + ") <" + shellQuote(inputFile.string()) + " >" +
                           shellQuote(outputFile.string()) + " 2>&1";
  const int status = std::system(full.c_str());
  CommandResult result;
  result.output = readFile(outputFile);
  if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

namespace {

int runForked(const std::function<int()>& body, const std::function<bool()>& setUp) {
  // Otherwise the child would inherit buffered output and write it a second time.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // 125 reports a failed set-up and 126 an exception from the body.
    int status = 125;
    if (setUp()) {
      try {
        status = body();
      } catch (...) {
        status = 126;
      }
    }
    // _exit does not flush stdio, so it is done by hand.
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runInChild(const std::function<int()>& body, long fileSizeLimit) {
  return runForked(body, [fileSizeLimit] {
    if (fileSizeLimit <= 0) return true;
    // With the signal ignored, a write beyond the limit fails with an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
}

std::optional<UnprivilegedUser> unprivilegedUser() {
  if (::geteuid() != 0) return UnprivilegedUser{::geteuid(), ::getegid()};
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_uid == 0) return std::nullopt;
  return UnprivilegedUser{nobody->pw_uid, nobody->pw_gid};
}

// lchown and symlink_status act on a link itself, so targets outside the tree keep their owner.
void giveTo(const UnprivilegedUser& user, const fs::path& path) {
  if (::geteuid() != 0) return;
  if (::lchown(path.c_str(), user.uid, user.gid) != 0) throw std::runtime_error("cannot chown " + path.string());
  if (fs::is_directory(fs::symlink_status(path))) {
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
      if (::lchown(entry.path().c_str(), user.uid, user.gid) != 0)
        throw std::runtime_error("cannot chown " + entry.path().string());
    }
  }
}

int runAsUser(const UnprivilegedUser& user, const std::function<int()>& body) {
  return runForked(body, [user] {
    if (::geteuid() != 0) return true;
    // The user id goes last, as the groups can no longer be changed without root rights.
    return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
  });
}

// The factors multiply: an unoptimised build with a sanitizer macro set gives 9.
double slowdownOfThisBuild() {
  double factor = 1;
#ifndef __OPTIMIZE__
  factor *= 3;
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  factor *= 3;
#endif
  return factor;
}

std::string cCompiler() { return YAREL_TEST_C_COMPILER; }
std::string cxxCompiler() { return YAREL_TEST_CXX_COMPILER; }
fs::path programDir() { return YAREL_TEST_PROGRAM_DIR; }

}  // namespace yarel::test
