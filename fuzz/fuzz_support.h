// What every fuzz target shares: a scratch directory that is the current
// directory for the whole fuzzing process, a picture of its files to compare
// before and after a run, and checks that stop the fuzzer with a message when a
// run did what the sanitizers cannot see (a user file changed, an output left by
// a failed run, a temporary file left behind, a wrong exit code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace yarel::fuzz {

// A fresh scratch directory, made once per process; its path.
const std::string& Workspace();

// Makes the workspace the current directory while it lives (the generators work
// in the current directory), and the fuzzer's own one again afterwards (it reads
// its corpus and writes its findings there).
class InWorkspace {
 public:
  InWorkspace();
  ~InWorkspace();
  InWorkspace(const InWorkspace&) = delete;
  InWorkspace& operator=(const InWorkspace&) = delete;

 private:
  std::string saved_;
};

// Removes everything in the workspace.
void ClearWorkspace();

// Writes a file of the workspace.
void Put(const std::string& name, std::string_view contents);
// Reads a file of the workspace; "<missing>" when there is none.
std::string Get(const std::string& name);

// Every entry of the workspace by name: a file's contents, a link's target after
// "-> ", a directory as "<dir>".
using Picture = std::map<std::string, std::string>;
Picture TakePicture();

// Stops the fuzzer: prints what went wrong and aborts, so that the input is kept.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool condition, const std::string& what) {
  if (!condition) Fail(what);
}

// Fails when a name in the picture looks like a temporary file of an output.
void CheckNoTemporaryFiles(const Picture& picture);
// Fails unless `after` equals `before` except for the names in `mayChange`.
void CheckUnchangedExcept(const Picture& before, const Picture& after, const std::vector<std::string>& mayChange,
                          const std::string& context);

// Splits fuzz input into words at line feeds, at most `limit` of them.
std::vector<std::string> Words(std::string_view data, std::size_t limit);

// The text of a file shipped in data/, or `fallback` when the tree has no such file.
std::string DataFile(const char* name, std::string_view fallback = {});

// Sends the process's standard output to /dev/null (generators may print there).
void SilenceStandardOutput();

}  // namespace yarel::fuzz
