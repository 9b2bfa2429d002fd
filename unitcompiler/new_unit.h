// New units: a unit file made from the template that ships beside the program.
//
// In: the template's path and the file name the user chose. Out: the new unit, a
// byte-for-byte copy of the template, or nothing at all when that fails. The copy
// is written under a temporary name beside the target and renamed into place only
// once it is complete, so a failure leaves no half-written unit behind and never
// destroys a file the user had chosen to replace.
#pragma once

#include <filesystem>
#include <string>

namespace yarel {

inline constexpr const char* kUnitTemplateName = "Yarel.unt";
inline constexpr const char* kUnitExtension = "ly";

// The file name offered for the next new unit: "Unit" + (created + 1) + ".ly",
// where `created` counts the units made successfully in this run.
std::string SuggestedUnitName(int created);

// Copies `templatePath` to `target`. False when the template cannot be read or the
// target cannot be written; `target` is then exactly as it was before.
bool CreateUnitFromTemplate(const std::filesystem::path& templatePath, const std::filesystem::path& target);

}  // namespace yarel
