// The process environment as the unit compiler uses it: the YAREL variable that
// points at the program's own directory, and the expansion of "$(NAME)" references
// in the skeleton paths of the option settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data_files.h"

namespace yarel {

// Replaces every reference "$NAME" or "$(NAME)" by the value of the environment
// variable NAME. The name is the longest run of ASCII letters, digits, "_", blanks
// and tabs after the "$" or "$("; blanks and tabs are skipped, not part of the
// name. A ")" after a parenthesised name is consumed; anything else after a name
// is ordinary text again. An empty name or an unset variable expands to nothing,
// and "$" has no escape. The result is never cut short, however long it gets.
std::string ExpandEnvironmentReferences(std::string_view text);

// A skeleton path of the option settings as a generator gets it: the references
// expanded. When that names no existing file and the text goes through YAREL (the
// program's directory), the same text with YAREL standing for each data directory
// in turn gives the first existing file instead: installed programs keep their
// data apart from themselves. Without either, the plain expansion, so that the
// generator's failure names the path the user set.
std::string ExpandDataPath(std::string_view text, const std::vector<std::string>& dataDirectories = DataDirectories());

// Sets YAREL to the program's own directory. Every program calls this first, before
// the settings are loaded and before any thread starts, so that the skeleton
// defaults "$(YAREL)/..." find the files shipped beside the program. Returns the
// directory it set (empty when it could not tell, in which case YAREL is untouched).
std::string SetProgramDirectoryVariable(const char* argv0 = nullptr);

}  // namespace yarel
