// Output files: a temporary file beside the target, renamed into place on commit.
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace yarel {

namespace fs = std::filesystem;

namespace {

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(
#ifdef _WIN32
      "/\\:"
#else
      "/"
#endif
  );
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseOf(const std::string& path) { return path.substr(directoryOf(path).size()); }

// Letters for temporary names: unique enough with the process's own random state,
// and retried when a name is taken.
std::string randomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix.push_back(kLetters[engine() % (sizeof kLetters - 1)]);
  return suffix;
}

}  // namespace

std::string FollowLinks(const std::string& name, std::string& error) {
  std::string path = name;
#ifndef _WIN32
  constexpr int kMaxLinks = 40;  // as many as the system itself follows in one path
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) {
      error = std::strerror(errno);
      return {};
    }
    link.resize(static_cast<std::size_t>(length));
    path = !link.empty() && link[0] == '/' ? link : directoryOf(path) + link;
  }
  error = std::strerror(ELOOP);
  return {};
#else
  (void)error;
  return path;
#endif
}

bool SameFile(const std::string& a, const std::string& b) {
  std::string ignored;
  const std::string endA = FollowLinks(a, ignored);
  const std::string endB = FollowLinks(b, ignored);
  if (endA.empty() || endB.empty()) return false;  // a chain of links without end: nothing opens it
  std::error_code error;
  const bool existsA = fs::exists(endA, error);
  const bool existsB = fs::exists(endB, error);
  if (existsA && existsB) {
    const bool same = fs::equivalent(endA, endB, error);
    return same && !error;
  }
  if (existsA != existsB) return false;
  // Neither exists yet: two names of one future file, such as "x.h" and "./x.h".
  const fs::path fullA = fs::weakly_canonical(fs::absolute(endA, error), error);
  const fs::path fullB = fs::weakly_canonical(fs::absolute(endB, error), error);
  return !error && fullA == fullB;
}

#ifndef _WIN32

OutputFile::OutputFile(std::string name, Durability durability)
    : name_(std::move(name)), durability_(durability) {
  // The system would see only the part before a NUL byte: another file.
  if (name_.empty() || name_.find('\0') != std::string::npos) {
    error_ = name_.empty() ? std::strerror(ENOENT) : "invalid file name";
    return;
  }
  target_ = FollowLinks(name_, error_);
  if (target_.empty()) return;

  struct stat existing;
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    error_ = std::strerror(EISDIR);
    return;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or a pipe is written as it is: renaming over it would replace the
    // node itself, and a run never removes it.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      error_ = std::strerror(errno);
      return;
    }
    ok_ = true;
    return;
  }
  // Replacing by rename would get round a file's write protection.
  if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
    error_ = std::strerror(errno);
    return;
  }

  // A hidden name beside the target, short enough for any file system.
  const std::string base = baseOf(target_).substr(0, 200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = directoryOf(target_) + "." + base + "." + randomSuffix() + ".tmp";
    // Created as any new file would be (the umask applies), so that a new output
    // gets the permissions the user expects.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    temporary_.clear();
    return;
  }
  if (exists) {
    // The replacement is the same file to its user: same owner where allowed (not
    // an error when it is not), same permission bits.
    if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
      // Not allowed for another's file: the new file stays the writer's own.
    }
    if (::fchmod(fd_, existing.st_mode & 07777) != 0) {
      fail(errno);
      return;
    }
  }
  ok_ = true;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::fail(int errorNumber) {
  if (!failed_) error_ = std::strerror(errorNumber);
  failed_ = true;
}

bool OutputFile::write(std::string_view data) {
  if (fd_ < 0 || failed_) return false;
  while (!data.empty()) {
    const ssize_t written = ::write(fd_, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool OutputFile::finish() {
  if (fd_ >= 0) {
    if (!failed_ && durability_ == Durability::kDurable && !temporary_.empty() && ::fsync(fd_) != 0) fail(errno);
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
  }
  finished_ = true;
  return ok_ && !failed_;
}

bool OutputFile::commit() {
  if (committed_) return true;
  if (!finish()) return false;
  if (!temporary_.empty()) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      fail(errno);
      return false;
    }
    temporary_.clear();
    if (durability_ == Durability::kDurable) {
      // Makes the rename itself durable; the file is in place whether this works or not.
      const std::string directory = directoryOf(target_);
      const int dir = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_CLOEXEC);
      if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
      }
    }
  }
  committed_ = true;
  return true;
}

void OutputFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Only the file this writer created is ever removed.
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

#else  // _WIN32: the same protocol through the C library and std::filesystem.

OutputFile::OutputFile(std::string name, Durability durability)
    : name_(std::move(name)), target_(name_), durability_(durability) {
  if (name_.empty() || name_.find('\0') != std::string::npos) {
    error_ = "invalid file name";
    return;
  }
  std::error_code code;
  if (fs::is_directory(target_, code)) {
    error_ = std::strerror(EISDIR);
    return;
  }
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = directoryOf(target_) + "." + baseOf(target_).substr(0, 200) + "." + randomSuffix() + ".tmp";
    fd_ = ::_open(temporary_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    temporary_.clear();
    return;
  }
  ok_ = true;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::fail(int errorNumber) {
  if (!failed_) error_ = std::strerror(errorNumber);
  failed_ = true;
}

bool OutputFile::write(std::string_view data) {
  if (fd_ < 0 || failed_) return false;
  while (!data.empty()) {
    const int written = ::_write(fd_, data.data(), static_cast<unsigned>(std::min<std::size_t>(data.size(), 1 << 30)));
    if (written < 0) {
      fail(errno);
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool OutputFile::finish() {
  if (fd_ >= 0) {
    if (!failed_ && durability_ == Durability::kDurable && ::_commit(fd_) != 0) fail(errno);
    if (::_close(fd_) != 0) fail(errno);
    fd_ = -1;
  }
  finished_ = true;
  return ok_ && !failed_;
}

bool OutputFile::commit() {
  if (committed_) return true;
  if (!finish()) return false;
  std::error_code code;
  fs::rename(temporary_, target_, code);
  if (code) {
    if (!failed_) error_ = code.message();
    failed_ = true;
    return false;
  }
  temporary_.clear();
  committed_ = true;
  return true;
}

void OutputFile::discard() {
  if (fd_ >= 0) {
    ::_close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) ::_unlink(temporary_.c_str());
  temporary_.clear();
}

#endif

}  // namespace yarel
