// The body of a generator's command-line program: `--help` alone prints the
// usage text; everything else goes to the generator's entry as it is, each
// message line is written to standard error, and the run's exit code becomes the
// program's exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "message_list.h"

namespace yarel {

using GeneratorEntry = int (*)(const std::vector<std::string>& arguments, MessageList& messages,
                               std::string_view unitSourceName);

// A write past the file size limit fails with an error instead of killing the
// process, so that the run reports it and removes its temporary files.
void ReportOversizeWritesAsErrors();

int RunGeneratorProgram(int argc, char** argv, const char* usage, GeneratorEntry entry);

}  // namespace yarel
