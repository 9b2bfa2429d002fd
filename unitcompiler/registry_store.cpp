// Reading, writing and deleting a settings key in the Windows registry.
#include "registry_store.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace yarel {

namespace {

// "\Software\TEV\Yarel" names a key from the root; the registry functions take the
// path below the root without the leading separator.
std::string SubKeyPath(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  return std::string(key);
}

std::string SystemMessage(LONG code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  return message;
}

// Closes an open key on every way out.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (handle_ != nullptr) RegCloseKey(handle_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY* out() { return &handle_; }
  HKEY get() const { return handle_; }

 private:
  HKEY handle_ = nullptr;
};

StoredValue ValueOf(DWORD type, const std::vector<unsigned char>& data, DWORD size) {
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number;
    std::memcpy(&number, data.data(), sizeof number);
    return StoredValue::Integer(static_cast<std::int32_t>(number));
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // Stored with a terminating NUL as a rule, but not always: the text ends at
    // the first NUL or at the end of the data.
    const char* text = reinterpret_cast<const char*>(data.data());
    return StoredValue::String(std::string(text, strnlen(text, size)));
  }
  StoredValue other;
  other.text.assign(reinterpret_cast<const char*>(data.data()), size);
  return other;
}

}  // namespace

KeyRead RegistrySettingsStore::readKey(std::string_view key) {
  KeyRead read;
  const std::string path = SubKeyPath(key);
  OpenKey opened;
  LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, opened.out());
  if (status == ERROR_FILE_NOT_FOUND) return read;
  auto fail = [&](LONG code) {
    read.values.reset();
    read.problem = "HKEY_CURRENT_USER\\" + path + ": " + SystemMessage(code);
    return read;
  };
  if (status != ERROR_SUCCESS) return fail(status);

  DWORD count = 0;
  DWORD longestName = 0;
  DWORD largestData = 0;
  status = RegQueryInfoKeyA(opened.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                            &largestData, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return fail(status);

  KeyValues values;
  std::vector<char> name(longestName + 1);
  // One byte more than the largest value, so that a text always finds its end.
  std::vector<unsigned char> data(largestData + 1);
  int remeasured = 0;
  for (DWORD index = 0; index < count;) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD size = static_cast<DWORD>(data.size() - 1);
    DWORD type = REG_NONE;
    std::fill(data.begin(), data.end(), 0);
    status = RegEnumValueA(opened.get(), index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
    if (status == ERROR_MORE_DATA && ++remeasured <= 3) {
      // Another program changed the key since it was measured: measure the value
      // itself, then read it again (a name is at most 16,383 characters).
      name.resize(16384);
      nameLength = static_cast<DWORD>(name.size());
      size = 0;
      status = RegEnumValueA(opened.get(), index, name.data(), &nameLength, nullptr, nullptr, nullptr, &size);
      if (status != ERROR_SUCCESS) return fail(status);
      data.resize(std::max<std::size_t>(data.size(), std::size_t{size} + 1));
      continue;
    }
    // Values removed while the key is read: what is left has been read.
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return fail(status);
    values.set(std::string(name.data(), nameLength), ValueOf(type, data, size));
    ++index;
  }
  read.values = std::move(values);
  return read;
}

bool RegistrySettingsStore::writeValues(std::string_view key, const KeyValues& values) {
  const std::string path = SubKeyPath(key);
  OpenKey opened;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      opened.out(), nullptr) != ERROR_SUCCESS)
    return false;
  bool stored = true;
  for (const NamedValue& value : values.values()) {
    LONG status = ERROR_SUCCESS;
    switch (value.value.type) {
      case StoredValue::Type::kInteger: {
        const DWORD number = static_cast<DWORD>(value.value.integer);
        status = RegSetValueExA(opened.get(), value.name.c_str(), 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&number), sizeof number);
        break;
      }
      case StoredValue::Type::kString:
        status = RegSetValueExA(opened.get(), value.name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(value.value.text.c_str()),
                                static_cast<DWORD>(value.value.text.size() + 1));
        break;
      case StoredValue::Type::kOther:
        // Not the program's own: the registry keeps it as it stands.
        break;
    }
    stored = stored && status == ERROR_SUCCESS;
  }
  return stored;
}

bool RegistrySettingsStore::deleteKey(std::string_view key) {
  const std::string path = SubKeyPath(key);
  const LONG status = RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace yarel
