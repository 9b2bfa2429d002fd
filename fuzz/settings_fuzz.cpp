// The settings file and the expansion of $(NAME) references on any text. The
// file's values must read back unchanged after they were written; loading must
// apply every readable value and leave the default for every other, whatever
// stands around it; saving must keep every value the program does not know or
// cannot read and give the same options again; the expansion is compared with a
// model written here from its description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "environment.h"
#include "file_names.h"
#include "fuzz_support.h"
#include "generator_options.h"
#include "settings_store.h"

namespace {

using namespace yarel::fuzz;

bool SameValue(const yarel::StoredValue& a, const yarel::StoredValue& b) {
  return a.type == b.type && a.integer == b.integer && a.text == b.text;
}

bool SameValues(const yarel::KeyValues& a, const yarel::KeyValues& b) {
  if (a.values().size() != b.values().size()) return false;
  for (std::size_t i = 0; i < a.values().size(); ++i) {
    if (a.values()[i].name != b.values()[i].name || !SameValue(a.values()[i].value, b.values()[i].value))
      return false;
  }
  return true;
}

const char* const kFieldNames[] = {
    "ZedEdodBacktrack",       "ZedEdodTraceDisplay",     "ZedEdodIdentUpperLower", "VeduDavizfaced",
    "ZedEdodNoLinePrepMacro", "ZedEdod8Bits",            "ZedEdodOptimized",       "ZedEdodSkelton",
    "ZedEdodExtension",       "VavOdidoDefTokenOutput",  "VavOdidoTrace",          "VavOdidoNoLinePrepMacro",
    "VavOdidoOutFileCreation", "VavOdidoSimple",         "VavOdidoHairy",          "VavOdidoExtension",
};

// The model of loading: each of the sixteen values on its own.
enum class Kind { kFlag, kIndex, kText };

Kind KindOf(std::size_t field) {
  if (field == 6) return Kind::kIndex;
  return field == 7 || field == 8 || field >= 13 ? Kind::kText : Kind::kFlag;
}

bool Readable(std::size_t field, const yarel::StoredValue& value) {
  return value.type == (KindOf(field) == Kind::kText ? yarel::StoredValue::Type::kString
                                                     : yarel::StoredValue::Type::kInteger);
}

void Apply(std::size_t field, const yarel::StoredValue& value, yarel::GeneratorOptions& o) {
  const bool flag = value.integer != 0;
  switch (field) {
    case 0: o.ZedEdodBacktrack = flag; break;
    case 1: o.ZedEdodTraceDisplay = flag; break;
    case 2: o.ZedEdodIdentUpperLower = flag; break;
    case 3: o.VeduDavizfaced = flag; break;
    case 4: o.ZedEdodNoLinePrepMacro = flag; break;
    case 5: o.ZedEdod8Bits = flag; break;
    case 6: o.ZedEdodOptimized = value.integer < 0 ? -1 : value.integer > 5 ? 5 : value.integer; break;
    case 7: o.ZedEdodSkelton = value.text; break;
    case 8: o.ZedEdodExtension = value.text; break;
    case 9: o.VavOdidoDefTokenOutput = flag; break;
    case 10: o.VavOdidoTrace = flag; break;
    case 11: o.VavOdidoNoLinePrepMacro = flag; break;
    case 12: o.VavOdidoOutFileCreation = flag; break;
    case 13: o.VavOdidoSimple = value.text; break;
    case 14: o.VavOdidoHairy = value.text; break;
    case 15: o.VavOdidoExtension = value.text; break;
  }
}

bool IsField(const std::string& name) {
  for (const char* field : kFieldNames)
    if (yarel::EqualsIgnoringCase(name, field)) return true;
  return false;
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' ' ||
         c == '\t';
}

std::string ExpandModel(std::string_view text) {
  std::string result;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '$') {
      result.push_back(text[i++]);
      continue;
    }
    ++i;
    const bool parenthesised = i < text.size() && text[i] == '(';
    if (parenthesised) ++i;
    std::string name;
    for (; i < text.size() && IsNameCharacter(text[i]); ++i)
      if (text[i] != ' ' && text[i] != '\t') name.push_back(text[i]);
    if (parenthesised && i < text.size() && text[i] == ')') ++i;
    if (const char* value = name.empty() ? nullptr : std::getenv(name.c_str())) result += value;
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("A", "/opt/a", 1);
  ::setenv("YAREL", "/usr/lib/yarel", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const InWorkspace inside;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr const char* kKey = "\\Software\\TEV\\Yarel";

  // The text form: what is read is written so that it reads back the same.
  const yarel::KeyValues parsed = yarel::ParseKeyFile(text);
  const std::string formatted = yarel::FormatKeyFile(kKey, parsed);
  Check(SameValues(yarel::ParseKeyFile(formatted), parsed), "values do not read back unchanged");

  // Load and save through the store: the options load back the same, and every
  // value the program does not know stays as it was.
  ClearWorkspace();
  yarel::FileSettingsStore store(Workspace());
  const std::string file = store.fileForKey(kKey).string();
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  Put("TEV/Yarel.conf", text);
  yarel::GeneratorOptions options;
  Check(yarel::LoadGeneratorOptions(store, options).empty(), "a readable key reported as unreadable");
  yarel::GeneratorOptions model;
  for (std::size_t field = 0; field < std::size(kFieldNames); ++field) {
    const yarel::StoredValue* stored = parsed.find(kFieldNames[field]);
    if (stored != nullptr && Readable(field, *stored)) Apply(field, *stored, model);
  }
  Check(options == model, "the options loaded differ from the model");
  Check(yarel::SaveGeneratorOptions(store, options, false), "saving failed");
  yarel::GeneratorOptions again;
  yarel::LoadGeneratorOptions(store, again);
  Check(again == options, "options do not load back the same");
  const yarel::KeyRead saved = store.readKey(kKey);
  Check(saved.values.has_value(), "the saved key cannot be read");
  for (const yarel::NamedValue& value : parsed.values()) {
    // What was loaded is the default for a value that cannot be read: it stays too.
    bool unreadable = false;
    for (std::size_t field = 0; field < std::size(kFieldNames); ++field)
      if (yarel::EqualsIgnoringCase(value.name, kFieldNames[field])) unreadable = !Readable(field, value.value);
    if (IsField(value.name) && !unreadable) continue;
    const yarel::StoredValue* kept = saved.values->find(value.name);
    Check(kept != nullptr && SameValue(*kept, value.value), "value " + value.name + " was not kept");
  }
  const std::string once = Get("TEV/Yarel.conf");
  Check(yarel::SaveGeneratorOptions(store, again, false), "saving again failed");
  Check(Get("TEV/Yarel.conf") == once, "saving the same options again changed the file");
  CheckNoTemporaryFiles(TakePicture());

  // $(NAME) references.
  Check(yarel::ExpandEnvironmentReferences(text) == ExpandModel(text), "expansion differs from the model");
  return 0;
}
