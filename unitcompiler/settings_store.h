// The per-user settings store: named values of a few types under a key path such
// as "\Software\TEV\Yarel", in the manner of the Windows registry.
//
// The option settings only ever read a whole key, write values into a key and
// delete a key, so that is all a store offers; a registry store for Windows needs
// nothing more. Elsewhere the key lives in a small text file under the user's
// configuration directory (FileSettingsStore).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yarel {

// One stored value. A value of a type the program does not write (or that could
// not be read back) is kOther: present, but neither an integer nor a string.
struct StoredValue {
  enum class Type { kInteger, kString, kOther };
  Type type = Type::kOther;
  std::int32_t integer = 0;
  std::string text;  // a string's text; for kOther the data as it was stored

  static StoredValue Integer(std::int32_t value) { return {Type::kInteger, value, {}}; }
  static StoredValue String(std::string value) { return {Type::kString, 0, std::move(value)}; }
};

struct NamedValue {
  std::string name;
  StoredValue value;
};

// The values of one key, in stored order; names are unique and compare without
// regard to case. Finding and setting take constant time, so that a key of many
// values loads in time proportional to its size.
class KeyValues {
 public:
  const StoredValue* find(std::string_view name) const;
  void set(std::string name, StoredValue value);  // replaces a value of the same name
  const std::vector<NamedValue>& values() const { return values_; }

 private:
  std::vector<NamedValue> values_;
  std::unordered_map<std::string, std::size_t> index_;  // lower-cased name -> position
};

// What reading a key found.
struct KeyRead {
  std::optional<KeyValues> values;  // nothing when the key does not exist or cannot be read
  std::string problem;              // why an existing key cannot be read; empty otherwise
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual KeyRead readKey(std::string_view key) = 0;
  // Creates the key if needed and sets `values` in it; other values of the key stay.
  // False when the values could not be stored, in which case the old ones are intact;
  // a key that exists but cannot be read is never replaced.
  virtual bool writeValues(std::string_view key, const KeyValues& values) = 0;
  // Deletes the key with all its values. True when the key is gone afterwards.
  virtual bool deleteKey(std::string_view key) = 0;
};

// A store that keeps each key in its own text file below a root directory: the key
// "\Software\TEV\Yarel" is the file <root>/TEV/Yarel.conf. The file records the key
// path and, for every value, its name, its type and the value itself (see
// settings_store.cpp for the format). Writes go to a new file that then replaces
// the old one, so an interrupted write never leaves a damaged or empty key behind;
// a symbolic link to the file stays a link, and the file keeps its permissions.
class FileSettingsStore : public SettingsStore {
 public:
  explicit FileSettingsStore(std::filesystem::path root);

  KeyRead readKey(std::string_view key) override;
  bool writeValues(std::string_view key, const KeyValues& values) override;
  bool deleteKey(std::string_view key) override;

  // The file that holds `key`.
  std::filesystem::path fileForKey(std::string_view key) const;

 private:
  std::filesystem::path root_;
};

// The user's configuration directory: $XDG_CONFIG_HOME when it is an absolute path,
// else $HOME/.config. Empty when neither can be found.
std::filesystem::path UserConfigDirectory();

// The store the programs use for the current user: on Windows the registry
// (registry_store.h), elsewhere a FileSettingsStore in UserConfigDirectory().
std::unique_ptr<SettingsStore> OpenUserSettingsStore();

// The text form of a key and back; exposed for the tests and for tools.
std::string FormatKeyFile(std::string_view key, const KeyValues& values);
KeyValues ParseKeyFile(std::string_view text);

}  // namespace yarel
