// GeneratorOptions: defaults, and Load and Save through a settings store.
#include "generator_options.h"

#include <variant>

#include "settings_store.h"

namespace yarel {

namespace {

// One stored value, bound to its field. The table's order is the stored order.
struct Field {
  const char* name;
  std::variant<bool GeneratorOptions::*, std::int32_t GeneratorOptions::*, std::string GeneratorOptions::*>
      member;
};

const Field kFields[] = {
    {"ZedEdodBacktrack", &GeneratorOptions::ZedEdodBacktrack},
    {"ZedEdodTraceDisplay", &GeneratorOptions::ZedEdodTraceDisplay},
    {"ZedEdodIdentUpperLower", &GeneratorOptions::ZedEdodIdentUpperLower},
    {"VeduDavizfaced", &GeneratorOptions::VeduDavizfaced},
    {"ZedEdodNoLinePrepMacro", &GeneratorOptions::ZedEdodNoLinePrepMacro},
    {"ZedEdod8Bits", &GeneratorOptions::ZedEdod8Bits},
    {"ZedEdodOptimized", &GeneratorOptions::ZedEdodOptimized},
    {"ZedEdodSkelton", &GeneratorOptions::ZedEdodSkelton},
    {"ZedEdodExtension", &GeneratorOptions::ZedEdodExtension},
    {"VavOdidoDefTokenOutput", &GeneratorOptions::VavOdidoDefTokenOutput},
    {"VavOdidoTrace", &GeneratorOptions::VavOdidoTrace},
    {"VavOdidoNoLinePrepMacro", &GeneratorOptions::VavOdidoNoLinePrepMacro},
    {"VavOdidoOutFileCreation", &GeneratorOptions::VavOdidoOutFileCreation},
    {"VavOdidoSimple", &GeneratorOptions::VavOdidoSimple},
    {"VavOdidoHairy", &GeneratorOptions::VavOdidoHairy},
    {"VavOdidoExtension", &GeneratorOptions::VavOdidoExtension},
};

constexpr std::int32_t kLastCompressionIndex = 5;

std::int32_t ClampCompressionIndex(std::int32_t stored) {
  if (stored < 0) return -1;
  return stored > kLastCompressionIndex ? kLastCompressionIndex : stored;
}

// What one stored value is to the field it is named after.
enum class StoredState { kMissing, kReadable, kUnreadable };

StoredState StateOf(const Field& field, const StoredValue* stored) {
  if (stored == nullptr) return StoredState::kMissing;
  const bool text = std::holds_alternative<std::string GeneratorOptions::*>(field.member);
  const StoredValue::Type wanted = text ? StoredValue::Type::kString : StoredValue::Type::kInteger;
  return stored->type == wanted ? StoredState::kReadable : StoredState::kUnreadable;
}

// Puts a readable stored value into its field.
void ApplyField(const Field& field, const StoredValue& stored, GeneratorOptions& options) {
  if (auto flag = std::get_if<bool GeneratorOptions::*>(&field.member)) {
    options.**flag = stored.integer != 0;
  } else if (auto number = std::get_if<std::int32_t GeneratorOptions::*>(&field.member)) {
    options.**number = ClampCompressionIndex(stored.integer);
  } else {
    options.*std::get<std::string GeneratorOptions::*>(field.member) = stored.text;
  }
}

bool FieldEquals(const Field& field, const GeneratorOptions& a, const GeneratorOptions& b) {
  return std::visit([&](auto member) { return a.*member == b.*member; }, field.member);
}

std::optional<bool> ParseFlag(std::string_view value) {
  static const char* const kTrue[] = {"1", "true", "on", "yes"};
  static const char* const kFalse[] = {"0", "false", "off", "no"};
  for (const char* word : kTrue)
    if (EqualsIgnoringCase(value, word)) return true;
  for (const char* word : kFalse)
    if (EqualsIgnoringCase(value, word)) return false;
  return std::nullopt;
}

}  // namespace

std::string DefaultSkeletonPath(const char* fileName) {
  return std::string("$(YAREL)") + kPathSeparator + fileName;
}

std::string LoadGeneratorOptions(SettingsStore& store, GeneratorOptions& options) {
  const KeyRead key = store.readKey(kSettingsKey);
  if (!key.values) return key.problem;
  // Each value stands alone: one that is missing or cannot be read leaves its
  // option as it was and costs none of the others.
  for (const Field& field : kFields) {
    const StoredValue* stored = key.values->find(field.name);
    if (StateOf(field, stored) == StoredState::kReadable) ApplyField(field, *stored, options);
  }
  return {};
}

bool SaveGeneratorOptions(SettingsStore& store, const GeneratorOptions& options,
                          bool resetRequested) {
  if (resetRequested) return store.deleteKey(kSettingsKey);
  // A stored value that cannot be read left the default in its control; unless the
  // user changed that option, it is left exactly as it stands, so what the user
  // stored is never replaced by a default the program only fell back to. Every
  // other option is written, so a missing value is filled in.
  const KeyRead stored = store.readKey(kSettingsKey);
  if (!stored.problem.empty()) return false;
  const GeneratorOptions defaults;
  KeyValues values;
  for (const Field& field : kFields) {
    if (stored.values && StateOf(field, stored.values->find(field.name)) == StoredState::kUnreadable &&
        FieldEquals(field, options, defaults)) {
      continue;
    }
    if (auto flag = std::get_if<bool GeneratorOptions::*>(&field.member)) {
      values.set(field.name, StoredValue::Integer(options.**flag ? 1 : 0));
    } else if (auto number = std::get_if<std::int32_t GeneratorOptions::*>(&field.member)) {
      values.set(field.name, StoredValue::Integer(options.**number));
    } else {
      values.set(field.name, StoredValue::String(options.*std::get<std::string GeneratorOptions::*>(field.member)));
    }
  }
  return store.writeValues(kSettingsKey, values);
}

bool SetGeneratorOption(GeneratorOptions& options, std::string_view name, std::string_view value) {
  if (name == "VavOdidoExplain") {
    const std::optional<bool> parsed = ParseFlag(value);
    if (parsed) options.VavOdidoExplain = *parsed;
    return parsed.has_value();
  }
  for (const Field& field : kFields) {
    if (name != field.name) continue;
    if (auto flag = std::get_if<bool GeneratorOptions::*>(&field.member)) {
      const std::optional<bool> parsed = ParseFlag(value);
      if (!parsed) return false;
      options.**flag = *parsed;
    } else if (auto number = std::get_if<std::int32_t GeneratorOptions::*>(&field.member)) {
      if (value.size() != 1 || value[0] < '0' || value[0] > '0' + kLastCompressionIndex) return false;
      options.**number = value[0] - '0';
    } else {
      options.*std::get<std::string GeneratorOptions::*>(field.member) = std::string(value);
    }
    return true;
  }
  return false;
}

}  // namespace yarel
