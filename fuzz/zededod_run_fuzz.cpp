// A whole scanner generator run on any specification text, with three sets of
// options (tables, full tables, direct code), over old outputs of an earlier run. Each run must end with exit
// status 0 or 1, leave the specification and the skeleton as they were, replace
// the old scanner and backtracking report only when it succeeds, and leave no
// temporary file behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "message_list.h"
#include "zededod.h"

namespace {

using namespace yarel::fuzz;

// A DFA may grow exponentially with a short specification; a low limit on its
// states keeps every input quick (a refused one ends with status 1 like any
// other error).
constexpr int kMaxDfaStates = 2000;

// Used while the tree ships no scanner skeleton of its own.
constexpr std::string_view kFallbackSkeleton = "/* head */\n%%\n/* middle */\n%%\n/* tail */\n";

void RunOnce(std::string_view specification, const std::vector<std::string>& options, const std::string& skeleton,
             int directStatesPerPart = ScannerGeneratorLimits::kDefaultDirectStatesPerPart) {
  ClearWorkspace();
  Put("x.l", specification);
  Put("sk", skeleton);
  Put("x.c", "old\n");
  Put("lex.bck", "old\n");
  const Picture before = TakePicture();

  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {"-Ssk", "-ox.c", "x.l"});
  yarel::MessageList messages;
  ScannerGeneratorLimits limits;
  limits.maxDfaStates = kMaxDfaStates;
  limits.directStatesPerPart = directStatesPerPart;
  const int status = RunScannerGeneratorWithLimits(arguments, messages, {}, limits);
  const Picture after = TakePicture();
  const std::string context = "zededod " + options[0];
  Check(status == 0 || status == 1, context + ": exit status " + std::to_string(status));
  CheckNoTemporaryFiles(after);
  if (status != 0) {
    CheckUnchangedExcept(before, after, {}, context + " (failed)");
    return;
  }
  CheckUnchangedExcept(before, after, {"x.c", "lex.bck"}, context);
  Check(after.at("x.c") != "old\n", context + ": no scanner");
  Check((after.at("lex.bck") != "old\n") == (options[0] == "-b"), context + ": backtracking report");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const InWorkspace inside;
  static const std::string skeleton = DataFile("zededod.ske", kFallbackSkeleton);
  const std::string_view specification(reinterpret_cast<const char*>(data), size);
  RunOnce(specification, {"-b", "-p", "-v"}, skeleton);
  RunOnce(specification, {"-Cf", "-i", "-8", "-s"}, skeleton);
  // Direct code in parts of a few states, so that small inputs split too.
  RunOnce(specification, {"-Cd", "-i", "-I"}, skeleton, 3);
  return 0;
}
