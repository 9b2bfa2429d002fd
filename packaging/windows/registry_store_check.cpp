// The registry settings store on Windows (run under Wine by the Windows tests):
// the option settings saved, loaded back and deleted through it, a value of the
// user's that the program does not write kept, and a damaged value that stops
// loading and survives the save. Works on a key of its own, never on the user's
// settings. Prints each failed check; the exit status is the number of them.
#include <windows.h>

#include <cstdio>
#include <string>

#include "generator_options.h"
#include "registry_store.h"

namespace {

constexpr const char* kKey = "\\Software\\TEV\\YarelStoreCheck";
constexpr const char* kKeyPath = "Software\\TEV\\YarelStoreCheck";

int failures = 0;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::printf("FAILED: %s\n", what);
  ++failures;
}

// Writes a value of the given type directly, as another program (regedit) would.
void SetRaw(const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    Check(false, "creating the key directly");
    return;
  }
  Check(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS,
        "setting a value directly");
  RegCloseKey(key);
}

DWORD RawType(const char* name) {
  DWORD type = REG_NONE;
  if (RegGetValueA(HKEY_CURRENT_USER, kKeyPath, name, RRF_RT_ANY, &type, nullptr, nullptr) != ERROR_SUCCESS)
    return REG_NONE;
  return type;
}

// The registry store on the check's own key, whatever key it is asked for: the
// option settings are saved and loaded under the user's key.
class CheckKeyStore : public yarel::SettingsStore {
 public:
  yarel::KeyRead readKey(std::string_view) override { return registry_.readKey(kKey); }
  bool writeValues(std::string_view, const yarel::KeyValues& values) override {
    return registry_.writeValues(kKey, values);
  }
  bool deleteKey(std::string_view) override { return registry_.deleteKey(kKey); }

 private:
  yarel::RegistrySettingsStore registry_;
};

// A value of the check's key as the store reads it; null when it is not there.
const yarel::StoredValue* Find(const yarel::KeyRead& read, const char* name) {
  return read.values ? read.values->find(name) : nullptr;
}

}  // namespace

int main() {
  CheckKeyStore store;
  store.deleteKey(kKey);
  Check(!store.readKey(kKey).values && store.readKey(kKey).problem.empty(), "a missing key reads as none");

  // Saved and loaded back: every type of option, a text with a separator and a
  // non-default value in each.
  yarel::GeneratorOptions changed;
  changed.ZedEdodBacktrack = true;
  changed.ZedEdodOptimized = 4;
  changed.ZedEdodSkelton = "C:\\skeletons\\my.ske";
  changed.VavOdidoExtension = "cpp";
  Check(yarel::SaveGeneratorOptions(store, changed, false), "saving succeeds");
  Check(RawType("ZedEdodBacktrack") == REG_DWORD && RawType("ZedEdodSkelton") == REG_SZ,
        "flags are stored as REG_DWORD, texts as REG_SZ");
  const std::string bytes = "\x01\x02";
  SetRaw("NotOurs", REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
  Check(yarel::SaveGeneratorOptions(store, changed, false), "saving again succeeds");
  Check(RawType("NotOurs") == REG_BINARY, "a value the program does not write stays");
  yarel::GeneratorOptions loaded;
  Check(yarel::LoadGeneratorOptions(store, loaded).empty(), "loading reports no problem");
  Check(loaded.ZedEdodBacktrack && loaded.ZedEdodOptimized == 4 && loaded.ZedEdodSkelton == changed.ZedEdodSkelton &&
            loaded.VavOdidoExtension == "cpp" && !loaded.ZedEdodTraceDisplay,
        "the saved options load back");

  // A number stored as text keeps its default and hides nothing after it; the
  // save that follows leaves it as it stood, since the user did not change it.
  SetRaw("ZedEdodOptimized", REG_SZ, "3", 2);
  yarel::GeneratorOptions partial;
  yarel::LoadGeneratorOptions(store, partial);
  Check(partial.ZedEdodBacktrack && partial.ZedEdodOptimized == 0 && partial.VavOdidoExtension == "cpp",
        "a text where a number belongs keeps the default, the values after it load");
  Check(yarel::SaveGeneratorOptions(store, partial, false), "saving after a partial load succeeds");
  Check(RawType("ZedEdodOptimized") == REG_SZ, "the damaged value is kept as it was");
  const yarel::KeyRead afterSave = store.readKey(kKey);
  const yarel::StoredValue* extension = Find(afterSave, "VavOdidoExtension");
  Check(extension != nullptr && extension->text == "cpp", "the values after it are kept");

  // A text stored without its terminating NUL reads whole.
  SetRaw("Unterminated", REG_SZ, "abc", 3);
  const yarel::KeyRead read = store.readKey(kKey);
  const yarel::StoredValue* text = Find(read, "Unterminated");
  Check(text != nullptr && text->type == yarel::StoredValue::Type::kString && text->text == "abc",
        "a text without its NUL reads whole");

  // The option reset deletes the key.
  Check(yarel::SaveGeneratorOptions(store, partial, true), "deleting the key succeeds");
  Check(!store.readKey(kKey).values, "the deleted key is gone");
  Check(store.deleteKey(kKey), "deleting a missing key succeeds");

  if (failures == 0) std::printf("registry store: all checks passed\n");
  return failures;
}
