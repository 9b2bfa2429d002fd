// The scanner generator's command line: any words (one per line of the input;
// '/' is taken out so that every name stays in the scratch directory) over a
// specification, a skeleton and old outputs. Each run must end with exit code 0
// or 1, leave its inputs as they were, leave no temporary file behind, and change
// nothing at all when it fails.
#include <algorithm>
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

// The specification is small, but the fuzz targets keep the limit on DFA states low alike.
constexpr int kMaxDfaStates = 2000;

constexpr std::string_view kSkeleton = "/* head */\n%%\n/* middle */\n%%\n/* tail */\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  for (const char* name : {"ZEDEDOD_SKEL", "ZEDEDODENV", "TEV"}) ::unsetenv(name);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const InWorkspace inside;
  std::vector<std::string> arguments = Words(std::string_view(reinterpret_cast<const char*>(data), size), 16);
  for (std::string& argument : arguments) std::replace(argument.begin(), argument.end(), '/', '_');

  ClearWorkspace();
  Put("x.l", "%%\n[a-z]+  ECHO;\n");
  Put("sk", kSkeleton);
  Put("lex_yy.c", "old\n");
  Put("out.c", "old\n");
  Put("lex.bck", "old\n");
  const Picture before = TakePicture();

  yarel::MessageList messages;
  ScannerGeneratorLimits limits;
  limits.maxDfaStates = kMaxDfaStates;
  const int status = RunScannerGeneratorWithLimits(arguments, messages, {}, limits);
  const Picture after = TakePicture();
  Check(status == 0 || status == 1, "exit status " + std::to_string(status));
  CheckNoTemporaryFiles(after);
  if (status != 0) {
    CheckUnchangedExcept(before, after, {}, "zededod (failed)");
    return 0;
  }
  // A run that succeeds replaces only outputs: neither the specification nor a
  // skeleton changes.
  for (const char* input : {"x.l", "sk"})
    Check(after.count(input) && after.at(input) == before.at(input), std::string("input changed: ") + input);
  return 0;
}
