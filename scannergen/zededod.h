// ZedEdod, the scanner generator, called in process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yarel {
class MessageList;
}

// The version the generator reports (usage statistics, "--version").
inline constexpr const char* kZedEdodVersion = "2.3";

// Bounds a run keeps to. A DFA can grow exponentially with its specification
// (`(a|b)*a` followed by 20 copies of `(a|b)` needs 2^21 states), so a run that
// would build more states than `maxDfaStates` stops with a message naming the
// limit and the rule where the growth happened. The default is far above any
// scanner a compiler still builds; the fuzz targets and tests set it low.
//
// A direct-coded scanner (-Cd) of more than `directStatesPerPart` states is
// written as several functions of at most that many states each: C compilers
// take time growing faster than linearly with the size of one function, and a
// few thousand keywords in one function kept them busy for minutes. The tests
// set it low to split small scanners.
struct ScannerGeneratorLimits {
  static constexpr int kDefaultMaxDfaStates = 1000000;
  static constexpr int kDefaultDirectStatesPerPart = 1500;
  int maxDfaStates = kDefaultMaxDfaStates;
  int directStatesPerPart = kDefaultDirectStatesPerPart;
};

// Runs the scanner generator once. `arguments` are the command-line words after the
// program name; every message of the run is appended to `messages`, one entry per
// line. A non-empty `unitSourceName` is the name under which the input is shown in
// messages and line directives. Returns true exactly when the run ended with exit
// status 0. Runs must not overlap (the caller guarantees one at a time).
bool RunScannerGenerator(const std::vector<std::string>& arguments, yarel::MessageList& messages,
                         std::string_view unitSourceName = {});

// The same run, answering with its exit status (0 success, 1 failure) for the
// command-line program.
int RunScannerGeneratorWithExitCode(const std::vector<std::string>& arguments,
                                    yarel::MessageList& messages,
                                    std::string_view unitSourceName = {});

// The same run within other limits.
int RunScannerGeneratorWithLimits(const std::vector<std::string>& arguments, yarel::MessageList& messages,
                                  std::string_view unitSourceName, const ScannerGeneratorLimits& limits);
