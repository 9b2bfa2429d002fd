// Named things and the character model of a scanner generator run: the three
// symbol tables, start conditions with their #define lines and end-of-file cases,
// the character-class store, and the equivalence-class partition that the reader
// refines while it reads and numbers once it is done.
//
// In:  names, bracket texts and characters from the reader and the rule grammar.
// Out: Classes (tables, classes, ec_of/ec_next), #define lines in the output,
//      end-of-file case labels in the action text.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "phases.h"

namespace VeduDaviz {

namespace {

constexpr int kStartConditionGrowth = 40;
constexpr int kClassGrowth = 100;
constexpr int kClassStoreGrowth = 250;

}  // namespace

// ---------------------------------------------------------------------------
// Symbol tables

int SymbolTable::hash(std::string_view key) {
  int h = 0;
  for (char c : key) {
    // Bytes count as signed 8-bit values; the AND keeps negative sums in 0..255.
    h = ((2 * h + static_cast<signed char>(c)) & 255) % kBuckets;
  }
  return h;
}

bool SymbolTable::add(std::string_view key, std::string_view text, int value) {
  auto& bucket = buckets_[hash(key)];
  if (bucket.find(key) != bucket.end()) return false;
  bucket.emplace(std::string(key), Entry{std::string(text), value});
  return true;
}

const SymbolTable::Entry* SymbolTable::find(std::string_view key) const {
  const auto& bucket = buckets_[hash(key)];
  auto it = bucket.find(key);
  return it == bucket.end() ? nullptr : &it->second;
}

void define_name(Run& run, std::string_view name, std::string_view definition) {
  if (!run.classes.definitions.add(name, definition, 0)) run.report_syntax_error("name defined twice");
}

const std::string* find_definition(const Run& run, std::string_view name) {
  const SymbolTable::Entry* entry = run.classes.definitions.find(name);
  return entry ? &entry->text : nullptr;
}

// ---------------------------------------------------------------------------
// Start conditions

void declare_start_condition(Run& run, std::string_view name, bool exclusive) {
  Classes& c = run.classes;
  // "0" stands for the condition a scanner starts in and gets no name of its own.
  if (name != "0") run.outf("#define %.*s %d\n", static_cast<int>(name.size()), name.data(), c.startConditionCount);

  const int number = ++c.startConditionCount;
  if (c.startConditions.empty()) run.allocate_array(c.startConditions, c.startConditionCapacity);
  if (number >= c.startConditionCapacity) {
    c.startConditionCapacity += kStartConditionGrowth;
    ++run.reallocations;
    run.reallocate_array(c.startConditions, c.startConditionCapacity);
  }

  StartCondition& condition = c.startConditions[static_cast<std::size_t>(number)];
  condition.name = run.copy_string(name);
  // A second declaration keeps its new number and #define line; lookups find the first.
  if (!c.startConditionNames.add(name, {}, number))
    run.report_line_fmt("start condition %s declared twice", name);
  condition.normal_entry = new_nfa_state(run, kEpsilon);
  condition.bol_entry = new_nfa_state(run, kEpsilon);
  condition.exclusive = exclusive;
  condition.has_eof_action = false;
}

int find_start_condition(const Run& run, std::string_view name) {
  const SymbolTable::Entry* entry = run.classes.startConditionNames.find(name);
  return entry ? entry->value : 0;
}

void emit_eof_cases(Run& run, std::span<const int> conditions) {
  for (int number : conditions) {
    StartCondition& condition = run.classes.startConditions[static_cast<std::size_t>(number)];
    if (condition.has_eof_action) {
      run.report_line_fmt("multiple <<EOF>> rules for start condition %s", condition.name);
    } else {
      condition.has_eof_action = true;
      run.actionText->write("case YY_STATE_EOF(" + condition.name + "):\n");
    }
  }
  run.line_directive(*run.actionText);
}

// ---------------------------------------------------------------------------
// Class texts and the class store

void install_class_text(Run& run, std::string_view text, int number) {
  run.classes.classTexts.add(text, {}, number);
}

int find_class_text(const Run& run, std::string_view text) {
  const SymbolTable::Entry* entry = run.classes.classTexts.find(text);
  return entry ? entry->value : 0;
}

int new_class(Run& run) {
  Classes& c = run.classes;
  if (c.classes.empty()) {
    run.allocate_array(c.classes, c.classCapacity);
    run.allocate_array(c.classStore, c.classStoreCapacity);
  }
  const int number = ++c.classCount;
  if (number >= c.classCapacity) {
    c.classCapacity += kClassGrowth;
    ++run.reallocations;
    run.reallocate_array(c.classes, c.classCapacity);
  }
  CharClass& cls = c.classes[static_cast<std::size_t>(number)];
  // Classes lie one after another in the store, in the order they were made.
  const CharClass& previous = c.classes[static_cast<std::size_t>(number - 1)];
  cls.start = number == 1 ? 0 : previous.start + previous.length;
  cls.length = 0;
  cls.negated = false;
  return number;
}

void class_add(Run& run, int number, int ch) {
  Classes& c = run.classes;
  // Only the newest class may grow: the next class starts where it ends.
  if (number != c.classCount) run.fatal("class_add() on a class that is not the newest");
  CharClass& cls = c.classes[static_cast<std::size_t>(number)];
  for (int i = 0; i < cls.length; ++i)
    if (c.classStore[static_cast<std::size_t>(cls.start + i)] == ch) return;
  const int position = cls.start + cls.length;
  if (position >= c.classStoreCapacity) {
    c.classStoreCapacity += kClassStoreGrowth;
    ++run.reallocations;
    run.reallocate_array(c.classStore, c.classStoreCapacity);
  }
  c.classStore[static_cast<std::size_t>(position)] = static_cast<unsigned char>(ch);
  ++cls.length;
  c.classStoreUsed = position + 1;
}

void negate_class(Run& run, int number) { run.classes.classes[static_cast<std::size_t>(number)].negated = true; }

namespace {

// The character classes that may be named inside a bracket class, in the sense
// of the C locale (the scanner's tables do not change with a locale).
struct NamedClass {
  std::string_view name;
  bool (*has)(int c);
};

bool isUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool isLower(int c) { return c >= 'a' && c <= 'z'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isAlpha(int c) { return isUpper(c) || isLower(c); }
bool isGraph(int c) { return c >= 33 && c <= 126; }

constexpr NamedClass kNamedClasses[] = {
    {"alnum", [](int c) { return isAlpha(c) || isDigit(c); }},
    {"alpha", isAlpha},
    {"blank", [](int c) { return c == ' ' || c == '\t'; }},
    {"cntrl", [](int c) { return c < 32 || c == 127; }},
    {"digit", isDigit},
    {"graph", isGraph},
    {"lower", isLower},
    {"print", [](int c) { return c >= 32 && c <= 126; }},
    {"punct", [](int c) { return isGraph(c) && !isAlpha(c) && !isDigit(c); }},
    {"space", [](int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }},
    {"upper", isUpper},
    {"xdigit", [](int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }},
};

}  // namespace

int named_class_number(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kNamedClasses); ++i)
    if (kNamedClasses[i].name == name) return static_cast<int>(i) + 1;
  return 0;
}

std::string_view named_class_name(int number) {
  return kNamedClasses[static_cast<std::size_t>(number - 1)].name;
}

bool named_class_has(int number, int c) { return kNamedClasses[static_cast<std::size_t>(number - 1)].has(c); }

std::span<unsigned char> class_members(Run& run, int number) {
  const CharClass& cls = run.classes.classes[static_cast<std::size_t>(number)];
  return {run.classes.classStore.data() + cls.start, static_cast<std::size_t>(cls.length)};
}

std::span<const unsigned char> class_members(const Run& run, int number) {
  const CharClass& cls = run.classes.classes[static_cast<std::size_t>(number)];
  return {run.classes.classStore.data() + cls.start, static_cast<std::size_t>(cls.length)};
}

// ---------------------------------------------------------------------------
// Partitions

void single_char_ec(int c, std::span<int> next, std::span<int> prev) {
  const auto at = [](std::span<int> links, int i) -> int& { return links[static_cast<std::size_t>(i)]; };
  if (at(prev, c) != 0) at(next, at(prev, c)) = at(next, c);
  if (at(next, c) != 0) at(prev, at(next, c)) = at(prev, c);
  at(prev, c) = 0;
  at(next, c) = 0;
}

void class_ec_split(std::span<const unsigned char> members, std::span<int> next, std::span<int> prev, int limit,
                    int nul_as) {
  const auto at = [](std::span<int> links, int i) -> int& { return links[static_cast<std::size_t>(i)]; };
  const int count = static_cast<int>(members.size());
  const auto member = [&](int i) {
    const int m = members[static_cast<std::size_t>(i)];
    return m == 0 && nul_as != 0 ? nul_as : m;
  };
  // Marks the members that have already been moved into the inside part; a class
  // holds each code at most once, so 256 positions (plus NUL) are enough.
  std::array<bool, 258> moved{};

  int position = 0;
  while (position < count) {
    const int first = member(position);
    int oldTail = at(prev, first);  // the kept part, outside the set
    int newTail = first;            // the part inside the set
    int search = position + 1;

    for (int x = at(next, first); x != 0 && x <= limit; x = at(next, x)) {
      bool inside = false;
      for (; search < count; ++search) {
        const int candidate = member(search);
        if (candidate > x) break;
        if (candidate == x && !moved[static_cast<std::size_t>(search)]) {
          inside = true;
          moved[static_cast<std::size_t>(search)] = true;
          break;
        }
      }
      if (inside) {
        at(prev, x) = newTail;
        at(next, newTail) = x;
        newTail = x;
      } else {
        at(prev, x) = oldTail;
        if (oldTail != 0) at(next, oldTail) = x;
        oldTail = x;
      }
    }

    if (at(prev, first) != 0 || oldTail != at(prev, first)) {
      at(prev, first) = 0;
      if (oldTail != 0) at(next, oldTail) = 0;
    }
    at(next, newTail) = 0;

    for (++position; position < count && moved[static_cast<std::size_t>(position)]; ++position)
      moved[static_cast<std::size_t>(position)] = false;
  }
}

int number_ecs(std::span<int> next, std::span<int> prev, int count) {
  int classes = 0;
  for (int i = 1; i <= count; ++i) {
    if (prev[static_cast<std::size_t>(i)] != 0) continue;
    prev[static_cast<std::size_t>(i)] = ++classes;
    for (int j = next[static_cast<std::size_t>(i)]; j != 0; j = next[static_cast<std::size_t>(j)])
      prev[static_cast<std::size_t>(j)] = -classes;
  }
  return classes;
}

int ecs_from_translation(Run& run) {
  Classes& c = run.classes;
  const int size = run.options.charsetSize;
  std::vector<int>& xlate = c.xlate;
  std::vector<int>& ec_of = c.ec_of;
  run.options.equivalenceClasses = true;

  // NUL's class is computed here, in slot 0: a code of NUL's row becomes the
  // row's representative when NUL was it, or NUL takes that role when it was not.
  bool nulAlone = false;
  const int nulEntry = xlate[0];
  if (nulEntry != 0) {
    nulAlone = true;
    for (int i = 1; i < size; ++i) {
      if (xlate[static_cast<std::size_t>(i)] == -nulEntry) {
        xlate[static_cast<std::size_t>(i)] = nulEntry;
        ec_of[0] = -nulEntry;
        nulAlone = false;
        break;
      }
    }
  }

  int classes = c.xlate_rows;
  int rest = 0;  // the class of the codes in no row, made at the first of them
  for (int i = 1; i < size; ++i) {
    const int entry = xlate[static_cast<std::size_t>(i)];
    if (entry != 0) {
      ec_of[static_cast<std::size_t>(i)] = entry;
    } else if (rest == 0) {
      rest = ++classes;
      ec_of[static_cast<std::size_t>(i)] = rest;
    } else {
      ec_of[static_cast<std::size_t>(i)] = -rest;
    }
  }

  if (nulAlone) {
    ec_of[0] = ++classes;
  } else if (nulEntry == 0) {
    // NUL in no row goes with the other codes in no row.
    ec_of[0] = rest != 0 ? -rest : ++classes;
  }
  if (classes > size) run.fatal("too many %t classes!");
  return classes;
}

void classes_to_ecs(Run& run) {
  Classes& c = run.classes;
  const bool translated = !c.xlate.empty();
  for (int number = 1; number <= c.classCount; ++number) {
    std::span<unsigned char> members = class_members(run, number);
    std::size_t length = 0;
    for (unsigned char member : members) {
      // A class such as [\200] in a 128-character set names a code the
      // partition does not hold, like a single character beyond it does.
      if (member >= run.options.charsetSize) run.error("scanner requires -8 flag");
      const int ec = c.ec_of[member];
      int contribution = 0;
      if (ec > 0) {
        contribution = ec;
      } else if (translated) {
        // Under %t a row's representative need not be in the class; the
        // duplicates this gives are removed below.
        contribution = -ec;
      }
      if (contribution == 0) continue;
      // Members are bytes: with 256 characters NUL's class can be 256.
      if (contribution > 255)
        run.error_with_number(
            "character class needs equivalence class %d, more than a class can hold; "
            "turn equivalence classes off (-C or -Cm)",
            contribution);
      members[length++] = static_cast<unsigned char>(contribution);
    }
    if (translated) {
      // Row numbers need not rise with the codes, but the DFA walks class members
      // in ascending order and expects each once.
      const auto end = members.begin() + static_cast<std::ptrdiff_t>(length);
      std::sort(members.begin(), end);
      length = static_cast<std::size_t>(std::unique(members.begin(), end) - members.begin());
    }
    c.classes[static_cast<std::size_t>(number)].length = static_cast<int>(length);
  }
}

}  // namespace VeduDaviz
