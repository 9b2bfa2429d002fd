// New units: the suggested name, and the template copied into place whole or not at all.
#include "new_unit.h"

#include <cstdio>

#include "output_file.h"
#include "text_file.h"

namespace yarel {

namespace fs = std::filesystem;

namespace {

// A template that cannot be read to its end (a directory under its name, a read
// error) is no template: the result is false, never an exception.
bool ReadWholeFile(const fs::path& path, std::string& contents) {
  int errorNumber = 0;
  return ReadFileBytes(path.string(), contents, errorNumber);
}

}  // namespace

std::string SuggestedUnitName(int created) {
  return "Unit" + std::to_string(static_cast<long long>(created) + 1) + "." + kUnitExtension;
}

bool CreateUnitFromTemplate(const fs::path& templatePath, const fs::path& target) {
  std::string contents;
  if (!ReadWholeFile(templatePath, contents)) return false;

  // Written beside the target and put in its place only when whole.
  OutputFile file(target.string());
  return file.ok() && file.write(contents) && file.commit();
}

}  // namespace yarel
