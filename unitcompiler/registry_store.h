// The per-user settings store of Windows: keys under HKEY_CURRENT_USER in the
// registry, so that "\Software\TEV\Yarel" is HKEY_CURRENT_USER\Software\TEV\Yarel.
// Flags and numbers are REG_DWORD values, texts REG_SZ; a value of any other type
// reads as one the program cannot use (a REG_EXPAND_SZ reads as its text, not
// expanded: "$(YAREL)" references are the program's own). Values are written one
// by one, and values the program does not write are never touched.
#pragma once

#include "settings_store.h"

namespace yarel {

class RegistrySettingsStore : public SettingsStore {
 public:
  KeyRead readKey(std::string_view key) override;
  bool writeValues(std::string_view key, const KeyValues& values) override;
  bool deleteKey(std::string_view key) override;
};

}  // namespace yarel
