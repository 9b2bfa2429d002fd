// GeneratorOptions: defaults, and Load and Save through a settings store.
#include "generator_options.h"

#include <array>
#include <iterator>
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

// Applies one stored value; false when the reading has to stop here.
bool LoadField(const Field& field, const StoredValue* stored, GeneratorOptions& options) {
  if (auto flag = std::get_if<bool GeneratorOptions::*>(&field.member)) {
    if (stored == nullptr || stored->type != StoredValue::Type::kInteger) return false;
    options.**flag = stored->integer != 0;
  } else if (auto number = std::get_if<std::int32_t GeneratorOptions::*>(&field.member)) {
    if (stored == nullptr || stored->type != StoredValue::Type::kInteger) return false;
    options.**number = ClampCompressionIndex(stored->integer);
  } else {
    auto text = std::get<std::string GeneratorOptions::*>(field.member);
    if (stored == nullptr) {
      options.*text = "";
    } else if (stored->type == StoredValue::Type::kString) {
      options.*text = stored->text;
    } else {
      return false;
    }
  }
  return true;
}

// Which fields a load of `key` applies: those before the value that stops the reading.
std::array<bool, std::size(kFields)> AppliedFields(const KeyValues& key) {
  std::array<bool, std::size(kFields)> applied{};
  GeneratorOptions scratch;
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    if (!LoadField(kFields[i], key.find(kFields[i].name), scratch)) break;
    applied[i] = true;
  }
  return applied;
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
  for (const Field& field : kFields) {
    if (!LoadField(field, key.values->find(field.name), options)) break;
  }
  return {};
}

bool SaveGeneratorOptions(SettingsStore& store, const GeneratorOptions& options,
                          bool resetRequested) {
  if (resetRequested) return store.deleteKey(kSettingsKey);
  // A value that the load did not apply (it could not be read or was missing, or it
  // came after one of those) left the default in its control; unless the user
  // changed that option, the stored value is left exactly as it stands (or stays
  // missing), so the next start shows what this one did and loses nothing.
  const KeyRead stored = store.readKey(kSettingsKey);
  if (!stored.problem.empty()) return false;
  std::array<bool, std::size(kFields)> keepStored{};
  if (stored.values) {
    const auto applied = AppliedFields(*stored.values);
    const GeneratorOptions defaults;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
      keepStored[i] = !applied[i] && FieldEquals(kFields[i], options, defaults);
    }
  }
  KeyValues values;
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    const Field& field = kFields[i];
    if (keepStored[i]) continue;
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
