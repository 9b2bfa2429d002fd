// New units: the suggested name, and the template copied into place whole or not at all.
#include "new_unit.h"

#include <cstdio>
#include <random>
#include <system_error>

namespace yarel {

namespace fs = std::filesystem;

namespace {

// A template that cannot be read to its end (a directory under its name, a read
// error) is no template: the result is false, never an exception.
bool ReadWholeFile(const fs::path& path, std::string& contents) {
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (!file) return false;
  char buffer[8192];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents.append(buffer, got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// Creates a file of a name no other file has, beside `target`, and opens it for
// writing. Exclusive creation, so a file that happens to carry the name is never
// opened or overwritten.
std::FILE* CreateTemporaryBeside(const fs::path& target, fs::path& temporary) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    temporary = target;
    temporary += suffix;
    if (std::FILE* file = std::fopen(temporary.string().c_str(), "wbx")) return file;
    std::error_code error;
    if (!fs::exists(temporary, error)) return nullptr;  // not a name clash: the directory refuses
  }
  return nullptr;
}

}  // namespace

std::string SuggestedUnitName(int created) {
  return "Unit" + std::to_string(static_cast<long long>(created) + 1) + "." + kUnitExtension;
}

bool CreateUnitFromTemplate(const fs::path& templatePath, const fs::path& target) {
  std::string contents;
  if (!ReadWholeFile(templatePath, contents)) return false;

  fs::path temporary;
  std::FILE* file = CreateTemporaryBeside(target, temporary);
  if (!file) return false;
  bool ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;

  std::error_code error;
  if (ok) {
    fs::rename(temporary, target, error);
    ok = !error;
  }
  if (!ok) fs::remove(temporary, error);
  return ok;
}

}  // namespace yarel
