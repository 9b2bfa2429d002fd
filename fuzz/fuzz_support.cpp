/*
 * Gives fuzz runs a scratch directory, records its entries as a map from name to text, and aborts
 * the process when two such maps differ in ways a run may not cause. While an InWorkspace lives,
 * relative paths resolve in the scratch directory; Put, Get and TakePicture build their paths from
 * Workspace() instead. The state shared between them is fuzzerDirectory, which InWorkspace sets
 * and Fail uses to go back before aborting.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace yarel::fuzz {

namespace fs = std::filesystem;

const std::string& Workspace() {
  // Kept for the life of the process, including the exit handler that removes it.
  static const std::string* const path = [] {
    // In memory where the system offers it: runs write and flush many small files.
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    // mkdtemp replaces the six X characters in place, so this must be a writable string;
    // afterwards it holds the real path.
    std::string pattern = (base / "yarel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch directory");
    // Removed at a normal exit; a crash keeps it for a look.
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(*path, ignored);
    });
    // Left on the heap because the exit handler is registered first and exit works in reverse
    // order: a plain static string would be destroyed before the handler read it.
    return new std::string(pattern);
  }();
  return *path;
}

namespace {
std::string fuzzerDirectory;  // the fuzzer's own current directory while a run is in the workspace
}  // namespace

InWorkspace::InWorkspace() : saved_(fs::current_path().string()) {
  fuzzerDirectory = saved_;
  fs::current_path(Workspace());
}

InWorkspace::~InWorkspace() {
  std::error_code ignored;
  // The error_code overload does not throw on a failed change, which in a destructor would end the
  // process.
  fs::current_path(saved_, ignored);
}

void ClearWorkspace() {
  // Removes the entries but keeps the directory itself, which may be the current one.
  for (const auto& entry : fs::directory_iterator(Workspace())) fs::remove_all(entry.path());
}

void Put(const std::string& name, std::string_view contents) {
  std::ofstream out(fs::path(Workspace()) / name, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) Fail("cannot write " + name);
}

std::string Get(const std::string& name) {
  std::ifstream in(fs::path(Workspace()) / name, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Picture TakePicture() {
  Picture picture;
  for (const auto& entry : fs::directory_iterator(Workspace())) {
    const std::string name = entry.path().filename().string();
    // Links are tested first because is_directory follows them: a link to a directory would
    // otherwise be recorded as "<dir>".
    if (entry.is_symlink())
      picture[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      picture[name] = "<dir>";
    else
      picture[name] = Get(name);
  }
  return picture;
}

void Fail(const std::string& what) {
  // The fuzzer writes the input where it was started (unless told otherwise).
  if (!fuzzerDirectory.empty() && ::chdir(fuzzerDirectory.c_str()) != 0) {
  }
  std::fprintf(stderr, "\n== yarel fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  // abort runs no exit handlers, so the workspace stays on disk.
  std::abort();
}

void CheckNoTemporaryFiles(const Picture& picture) {
  for (const auto& [name, contents] : picture) {
    // Both ends must match: ".g.tmp" fails the check, while "g.tmp" and a bare ".tmp" pass.
    if (name.size() > 4 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0)
      Fail("temporary file left behind: " + name);
  }
}

void CheckUnchangedExcept(const Picture& before, const Picture& after, const std::vector<std::string>& mayChange,
                          const std::string& context) {
  auto allowed = [&](const std::string& name) {
    for (const std::string& m : mayChange)
      if (m == name) return true;
    return false;
  };
  for (const auto& [name, contents] : before) {
    if (allowed(name)) continue;
    const auto found = after.find(name);
    if (found == after.end()) Fail(context + ": " + name + " was removed");
    // Fail does not return, so found is valid here.
    if (found->second != contents) Fail(context + ": " + name + " was changed");
  }
  // The first loop cannot see names that exist only in the later picture.
  for (const auto& [name, contents] : after) {
    if (!allowed(name) && before.find(name) == before.end()) Fail(context + ": " + name + " was left behind");
  }
}

std::vector<std::string> Words(std::string_view data, std::size_t limit) {
  std::vector<std::string> words;
  while (!data.empty() && words.size() < limit) {
    // "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a"; text beyond the limit is
    // dropped.
    const std::size_t end = data.find('\n');
    words.emplace_back(data.substr(0, end));
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
  }
  return words;
}

std::string DataFile(const char* name, std::string_view fallback) {
  std::ifstream in(fs::path(YAREL_FUZZ_DATA_DIR) / name, std::ios::binary);
  if (!in) return std::string(fallback);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void SilenceStandardOutput() {
  // Text already buffered must go out before the descriptor is redirected, or it would be lost to
  // /dev/null.
  std::fflush(stdout);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
}

}  // namespace yarel::fuzz
