// Placeholder until the scanner generator frame is written: every run fails.
#include "message_list.h"
#include "zededod.h"

int RunScannerGeneratorWithExitCode(const std::vector<std::string>&, yarel::MessageList& messages,
                                    std::string_view) {
  messages.append("ZedEdod: fatal internal error, the scanner generator is not available yet");
  return 1;
}

bool RunScannerGenerator(const std::vector<std::string>& arguments, yarel::MessageList& messages,
                         std::string_view unitSourceName) {
  return RunScannerGeneratorWithExitCode(arguments, messages, unitSourceName) == 0;
}
