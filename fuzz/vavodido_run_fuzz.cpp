// A whole parser generator run on any grammar text, once with -v -d (and the
// conflict explanations, on short budgets) and once with -l -t, over old outputs of an earlier run. Besides what the sanitizers
// see, each run must end with exit code 0 or 1, leave the grammar and the
// skeletons as they were, replace the old outputs only when it succeeds (and then
// exactly the ones it writes), and leave no temporary file behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "message_list.h"
#include "vavodido.h"

namespace {

using namespace yarel::fuzz;

const char* const kOutputs[] = {"g.c", "g.h", "g.out", "g.sth", "g.guc"};

void RunOnce(std::string_view grammar, const std::vector<std::string>& options, const std::string& simple,
             const std::string& hairy) {
  ClearWorkspace();
  Put("g.y", grammar);
  Put("s.sim", simple);
  Put("s.hai", hairy);
  for (const char* name : kOutputs) Put(name, "old\n");
  const Picture before = TakePicture();

  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {"-s", "s.sim", "-h", "s.hai", "-o", "g.c", "g.y"});
  yarel::MessageList messages;
  const int code = RunParserGeneratorWithExitCode(arguments, messages, {});
  const Picture after = TakePicture();
  const std::string context = "vavodido " + options[0] + " " + options[1];

  Check(code == 0 || code == 1, context + ": exit code " + std::to_string(code));
  CheckNoTemporaryFiles(after);
  if (code != 0) {
    CheckUnchangedExcept(before, after, {}, context + " (failed)");
    return;
  }
  CheckUnchangedExcept(before, after, {"g.c", "g.h", "g.out", "g.sth", "g.guc"}, context);
  Check(after.at("g.c") != "old\n", context + ": no parser file");
  const bool verbose = options[0] == "-v";
  Check((after.at("g.out") != "old\n") == verbose, context + ": report");
  Check((after.at("g.h") != "old\n") == verbose, context + ": header");
  // The declarations header and the guard file come as a pair or not at all.
  Check((after.at("g.sth") != "old\n") == (after.at("g.guc") != "old\n"), context + ": semantic files");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const InWorkspace inside;
  static const std::string simple = DataFile("vavodido.sim", "$\n");
  static const std::string hairy = DataFile("vavodido.hai", "$\n");
  const std::string_view grammar(reinterpret_cast<const char*>(data), size);
  RunOnce(grammar, {"-v", "-d", "-X", "20,100"}, simple, hairy);
  RunOnce(grammar, {"-l", "-t"}, simple, hairy);
  return 0;
}
