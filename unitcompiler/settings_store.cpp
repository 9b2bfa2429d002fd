// The settings store's text file: parsing and formatting a key's values, and the
// file store that keeps one key per file with atomic replacement.
//
// File format (UTF-8 text, one value per line):
//
//   ; comment lines start with ';' or '#'
//   [\Software\TEV\Yarel]
//   ZedEdodBacktrack=dword:0
//   ZedEdodSkelton=sz:"$(YAREL)/zededod.ske"
//
// The bracketed line records the key path. A value line is NAME=TYPE:DATA with TYPE
// "dword" (a 32-bit integer in decimal) or "sz" (a string in double quotes, with the
// escapes \\ \" \n \r \t and \xHH). A value whose type is unknown or whose data does
// not parse is kept as a value of another type, so that readers see it is there
// but is not what they expect. Lines without "=" are ignored.
#include "settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "file_names.h"
#include "output_file.h"
#include "text_file.h"

#ifdef _WIN32
#include "registry_store.h"
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace yarel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kIntegerTag = "dword:";
constexpr std::string_view kStringTag = "sz:";

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  // A 32-bit value may be written signed or, as registry tools show it, unsigned.
  if (value < INT32_MIN || value > static_cast<std::int64_t>(UINT32_MAX)) return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> ParseQuoted(std::string_view text) {
  text = Trim(text);
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  text = text.substr(1, text.size() - 2);
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      result.push_back(c);
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': result.push_back('\\'); break;
      case '"': result.push_back('"'); break;
      case 'n': result.push_back('\n'); break;
      case 'r': result.push_back('\r'); break;
      case 't': result.push_back('\t'); break;
      case 'x': {
        const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        result.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return result;
}

std::string Quote(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': quoted += "\\\\"; break;
      case '"': quoted += "\\\""; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          quoted += "\\x";
          quoted.push_back(kHex[byte >> 4]);
          quoted.push_back(kHex[byte & 15]);
        } else {
          quoted.push_back(c);
        }
    }
  }
  return quoted + "\"";
}

StoredValue ParseValue(std::string_view data) {
  data = Trim(data);
  if (StartsWith(data, kIntegerTag)) {
    if (auto integer = ParseInteger(data.substr(kIntegerTag.size()))) return StoredValue::Integer(*integer);
  } else if (StartsWith(data, kStringTag)) {
    if (auto text = ParseQuoted(data.substr(kStringTag.size()))) return StoredValue::String(std::move(*text));
  }
  // Kept as written, so that saving the key again does not destroy it.
  StoredValue other;
  other.text = std::string(data);
  return other;
}

enum class FileRead { kRead, kMissing, kFailed };

// Reads a whole file; `problem` tells why an existing one could not be read.
FileRead ReadFile(const fs::path& path, std::string& contents, std::string& problem) {
  int errorNumber = 0;
  if (ReadFileBytes(path.string(), contents, errorNumber)) return FileRead::kRead;
  if (errorNumber == ENOENT) return FileRead::kMissing;
  problem = std::strerror(errorNumber);
  return FileRead::kFailed;
}

// Writes `text` to a new file beside `target` and renames it over `target`: readers
// see either the old file or the new one, never a part of either.
bool ReplaceFileAtomically(const fs::path& target, const std::string& text) {
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  if (error) return false;
  OutputFile file(target.string(), OutputFile::Durability::kDurable);
  return file.ok() && file.write(text) && file.commit();
}

std::string LowerCased(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace

// Value names compare without regard to case, as registry value names do.
const StoredValue* KeyValues::find(std::string_view name) const {
  const auto found = index_.find(LowerCased(name));
  return found == index_.end() ? nullptr : &values_[found->second].value;
}

void KeyValues::set(std::string name, StoredValue value) {
  const auto [position, added] = index_.try_emplace(LowerCased(name), values_.size());
  if (!added) {
    values_[position->second].value = std::move(value);
    return;
  }
  values_.push_back({std::move(name), std::move(value)});
}

std::string FormatKeyFile(std::string_view key, const KeyValues& values) {
  std::string text =
      "; Yarel per-user settings. One value per line: NAME=dword:INTEGER or NAME=sz:\"TEXT\".\n";
  text += "[";
  text += key;
  text += "]\n";
  for (const NamedValue& value : values.values()) {
    switch (value.value.type) {
      case StoredValue::Type::kInteger:
        text += value.name + "=dword:" + std::to_string(value.value.integer) + "\n";
        break;
      case StoredValue::Type::kString:
        text += value.name + "=sz:" + Quote(value.value.text) + "\n";
        break;
      case StoredValue::Type::kOther:
        // Not the program's own: written back as it was found.
        text += value.name + "=" + value.value.text + "\n";
        break;
    }
  }
  return text;
}

KeyValues ParseKeyFile(std::string_view text) {
  KeyValues values;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, equals));
    if (name.empty()) continue;
    values.set(std::string(name), ParseValue(line.substr(equals + 1)));
  }
  return values;
}

FileSettingsStore::FileSettingsStore(fs::path root) : root_(std::move(root)) {}

fs::path FileSettingsStore::fileForKey(std::string_view key) const {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t end = key.find('\\', start);
    if (end == std::string_view::npos) end = key.size();
    if (end > start) parts.emplace_back(key.substr(start, end - start));
    start = end + 1;
  }
  // "Software" is what the configuration directory itself stands for.
  if (!parts.empty() && EqualsIgnoringCase(parts.front(), "Software")) parts.erase(parts.begin());
  if (parts.empty() || root_.empty()) return {};
  fs::path file = root_;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) file /= parts[i];
  return file / (parts.back() + ".conf");
}

KeyRead FileSettingsStore::readKey(std::string_view key) {
  KeyRead read;
  const fs::path file = fileForKey(key);
  if (file.empty()) return read;
  std::string contents;
  std::string problem;
  switch (ReadFile(file, contents, problem)) {
    case FileRead::kRead: read.values = ParseKeyFile(contents); break;
    case FileRead::kMissing: break;
    case FileRead::kFailed: read.problem = file.string() + ": " + problem; break;
  }
  return read;
}

bool FileSettingsStore::writeValues(std::string_view key, const KeyValues& values) {
  const fs::path file = fileForKey(key);
  if (file.empty()) return false;
  // Values of a file that cannot be read would be lost by replacing it.
  KeyRead current = readKey(key);
  if (!current.problem.empty()) return false;
  KeyValues merged = std::move(current.values).value_or(KeyValues{});
  for (const NamedValue& value : values.values()) merged.set(value.name, value.value);
  return ReplaceFileAtomically(file, FormatKeyFile(key, merged));
}

bool FileSettingsStore::deleteKey(std::string_view key) {
  const fs::path file = fileForKey(key);
  if (file.empty()) return false;
  std::error_code error;
  fs::remove(file, error);
  return !error;
}

fs::path UserConfigDirectory() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) {
    // Relative values are to be ignored: they would depend on the current directory.
    if (*xdg != '\0' && fs::path(xdg).is_absolute()) return xdg;
  }
  if (const char* home = std::getenv("HOME")) {
    if (*home != '\0') return fs::path(home) / ".config";
  }
#ifndef _WIN32
  if (const passwd* user = ::getpwuid(::getuid())) {
    if (user->pw_dir != nullptr && *user->pw_dir != '\0') return fs::path(user->pw_dir) / ".config";
  }
#endif
  return {};
}

std::unique_ptr<SettingsStore> OpenUserSettingsStore() {
#ifdef _WIN32
  // Where the key was always kept on Windows: the user's part of the registry.
  return std::make_unique<RegistrySettingsStore>();
#else
  return std::make_unique<FileSettingsStore>(UserConfigDirectory());
#endif
}

}  // namespace yarel
