// Where a program and the data files it ships with are: the running executable,
// its directory, and the places that hold the skeletons, the new-unit template
// and the help documents once no option or environment variable names them.
//
// The data directories, in the order they are searched:
//   1. the program's own directory (the build tree keeps the data there, and a
//      copied program may keep it beside itself);
//   2. the installed data directory relative to the program (<prefix>/bin ->
//      <prefix>/share/yarel), so that an installed tree can be moved whole;
//   3. the installed data directory of the configured prefix.
// The current directory is never one of them: nothing is read from there that
// the user did not name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yarel {

// The full path of the running executable; `argv0` is the fallback where the
// system cannot say. Empty when neither gives a path.
std::string ProgramExecutablePath(const char* argv0 = nullptr);

// The directory part of an executable's path, without a trailing separator unless
// the directory is a root ("/usr/bin/yarelc" -> "/usr/bin", "/yarelc" -> "/").
std::string ProgramDirectoryOf(std::string_view executablePath);

// The installed data directory of the configured prefix (<prefix>/share/yarel).
std::string InstalledDataDirectory();

// The data directories of the running program, in search order, without
// duplicates; whether they exist is not checked.
const std::vector<std::string>& DataDirectories();

// The data directories of a program in `programDirectory`: the three places
// above, in order, without duplicates and without empty entries.
std::vector<std::string> DataDirectoriesFor(const std::string& programDirectory);

// The first `directory/name` that exists, or an empty text when none does.
std::string FindDataFile(std::string_view name, const std::vector<std::string>& directories = DataDirectories());

// `chosen` when it names an existing file; otherwise the first copy of `name` in
// the data directories; otherwise `chosen` again, so that the failure to open it
// names the file the user was told about.
std::string ExistingOrDataFile(const std::string& chosen, std::string_view name,
                               const std::vector<std::string>& directories = DataDirectories());

}  // namespace yarel
