// Helpers for the tests that run the scanner generator on a specification and
// then compile and run the scanner it wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "message_list.h"
#include "testsupport.h"
#include "zededod.h"

namespace scanner_test {

namespace fs = std::filesystem;

struct Generation {
  int exitCode = -1;
  std::vector<std::string> messages;
};

// Writes `spec` as <name>.l into `dir` and runs the generator there with the
// shipped skeleton; the scanner is <name>.c.
inline Generation generate(const fs::path& dir, const std::string& name, const std::string& spec,
                           const std::vector<std::string>& options = {},
                           const ScannerGeneratorLimits& limits = {}) {
  yarel::test::writeFile(dir / (name + ".l"), spec);
  yarel::test::CurrentDir cwd(dir);
  std::vector<std::string> args = options;
  args.push_back("-S" + (yarel::test::programDir() / "zededod.ske").string());
  args.push_back("-o" + name + ".c");
  args.push_back(name + ".l");
  yarel::MessageList messages;
  Generation result;
  result.exitCode = RunScannerGeneratorWithLimits(args, messages, {}, limits);
  result.messages = messages.lines();
  return result;
}

enum class Language { kC, kCxx };

// Compiles <name>.c in `dir` into the program <name>_c or <name>_cxx with
// warnings as errors. Returns the compiler's output when it fails, else "".
inline std::string compile(const fs::path& dir, const std::string& name, Language language,
                           const std::string& compiler = {}, const std::string& standard = {}) {
  const bool cxx = language == Language::kCxx;
  std::string command = "cd " + yarel::test::shellQuote(dir.string()) + " && ";
  command += compiler.empty() ? (cxx ? yarel::test::cxxCompiler() : yarel::test::cCompiler()) : compiler;
  command += " -std=" + (standard.empty() ? std::string(cxx ? "c++17" : "c99") : standard);
  command += " -Wall -Wextra -Werror -O1";
  command += cxx ? " -x c++ " : " -x c ";
  command += name + ".c -o " + name + (cxx ? "_cxx" : "_c") + " 2>&1";
  const auto result = yarel::test::runCommand(command);
  return result.exitCode == 0 ? std::string() : "compilation failed:\n" + result.output;
}

inline bool haveCommand(const std::string& name) {
  return yarel::test::runCommand("command -v " + name + " >/dev/null 2>&1").exitCode == 0;
}

// Runs a built program with `input`; the output is standard output and error
// together, followed by "[exit N]" when the status is not 0. A scanner that
// loops is stopped after two minutes (exit 124), so that it fails its test
// rather than holding up the suite.
inline std::string run(const fs::path& dir, const std::string& program, const std::string& input) {
  static const bool haveTimeout = haveCommand("timeout");
  const std::string command = (haveTimeout ? "timeout 120 " : "") + yarel::test::shellQuote((dir / program).string());
  const auto result = yarel::test::runCommand(command + " 2>&1", input);
  return result.output + (result.exitCode == 0 ? "" : "[exit " + std::to_string(result.exitCode) + "]");
}

}  // namespace scanner_test
