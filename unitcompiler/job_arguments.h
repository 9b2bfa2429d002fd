// What a dropped file becomes: the extension dispatch, and the argument lists and
// output names of scanner and parser jobs, built from the option settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "generator_options.h"

namespace yarel {

enum class FileAction {
  kIgnore,      // any other extension
  kScannerJob,  // ".l"
  kParserJob,   // ".y"
  kSplitUnit,   // ".ly"
  kFinishUnit,  // ".ly2", the finishing entry of a unit
};

// Dispatches on the extension of `path`, without regard to letter case.
FileAction ActionForFile(std::string_view path);

// The name a generator writes its output under: the input file name minus its last
// character, plus `extension` ("calc_lex_.l" + "c" -> "calc_lex_.c").
std::string GeneratorOutputName(std::string_view fileName, std::string_view extension);

// The scanner generator's argument list for the input `fileName` (without directory).
std::vector<std::string> ScannerJobArguments(const GeneratorOptions& options, std::string_view fileName);

// The parser generator's argument list for the input `fileName` (without directory).
std::vector<std::string> ParserJobArguments(const GeneratorOptions& options, std::string_view fileName);

}  // namespace yarel
