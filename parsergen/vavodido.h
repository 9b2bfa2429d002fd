// VavOdido, the LALR(1) parser generator, called in process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yarel {
class MessageList;
}

// The version the generator reports ("-version", "--version").
inline constexpr const char* kVavOdidoVersion = "1.11";

// Runs the parser generator once. `arguments` are the command-line words after the
// program name; every message of the run is appended to `messages`, one entry per
// line. A non-empty `unitSourceName` is the name under which the input is shown in
// messages and line directives (the unit file a section file was cut from).
// Returns true exactly when the run succeeded, in which case the parser file has
// been written. Runs must not overlap (the caller guarantees one at a time).
bool RunParserGenerator(const std::vector<std::string>& arguments, yarel::MessageList& messages,
                        std::string_view unitSourceName = {});

// The same run, answering with its exit code: 0 success, 1 an error in the grammar
// or in processing, 2 a file that failed to open. The command-line program passes
// it on as its own exit status.
int RunParserGeneratorWithExitCode(const std::vector<std::string>& arguments,
                                   yarel::MessageList& messages,
                                   std::string_view unitSourceName = {});
