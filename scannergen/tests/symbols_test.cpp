// Symbol tables, start conditions, the class store and the equivalence classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace {

using namespace VeduDaviz;
using VeduDaviz::test::ModelRun;
using Lines = std::vector<std::string>;

// The AND keeps the value from going negative for bytes above 127, so the result is usable as an
// index from 0 to 100.
TEST(SymbolTable, HashOfKeys) {
  // h := ((2h + c) AND 255) mod 101 with c taken as a signed byte.
  EXPECT_EQ(SymbolTable::hash(""), 0);
  EXPECT_EQ(SymbolTable::hash("a"), 97);
  // 2 * 97 + 98 is 292, which the AND reduces to 36, already below 101.
  EXPECT_EQ(SymbolTable::hash("ab"), (2 * 97 + 98) % 256 % 101);
  // The byte counts as -1, and -1 AND 255 is 255, which leaves 53.
  EXPECT_EQ(SymbolTable::hash("\xff"), 255 % 101);
  // The first byte gives 128 mod 101 = 27, then 2 * 27 + 122 = 176 gives 75.
  EXPECT_EQ(SymbolTable::hash("\x80z"), ((2 * (128 % 101) + 'z') & 255) % 101);
}

// Names are case-sensitive. Adding a name that exists returns false and leaves the first text and
// value untouched, and a failed lookup gives null.
TEST(SymbolTable, AddFindAndDuplicates) {
  SymbolTable table;
  EXPECT_TRUE(table.add("digit", "[0-9]", 0));
  EXPECT_TRUE(table.add("Digit", "[0-9a-f]", 7));
  EXPECT_FALSE(table.add("digit", "x", 1));
  ASSERT_NE(table.find("digit"), nullptr);
  EXPECT_EQ(table.find("digit")->text, "[0-9]");
  EXPECT_EQ(table.find("Digit")->value, 7);
  EXPECT_EQ(table.find("DIGIT"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
}

// Each repeated definition is reported anew and marks the run as having a syntax error, but none
// replaces the stored text.
TEST(Definitions, SecondDefinitionIsASyntaxErrorAndTheFirstStays) {
  ModelRun r;
  define_name(*r, "d", "[0-9]");
  define_name(*r, "d", "x");
  define_name(*r, "d", "y");
  EXPECT_EQ(r.lines(), (Lines{"\"t.l\", line 1: name defined twice", "\"t.l\", line 1: name defined twice"}));
  EXPECT_TRUE(r->syntax_error_seen);
  ASSERT_NE(find_definition(*r, "d"), nullptr);
  EXPECT_EQ(*find_definition(*r, "d"), "[0-9]");
  EXPECT_EQ(find_definition(*r, "e"), nullptr);
}

// Conditions are indexed from 1 while the #define values start at 0, so index 2 is written as A 1.
// A repeated name only draws a message: it still takes a new index and a #define, lookups keep
// finding the first one, and no syntax error is recorded. Zero is the answer for an unknown name.
TEST(StartConditions, DefineLinesEntriesAndLookups) {
  ModelRun r;
  declare_start_condition(*r, "INITIAL", false);
  declare_start_condition(*r, "A", false);
  declare_start_condition(*r, "B", false);
  declare_start_condition(*r, "C", true);
  declare_start_condition(*r, "A", true);
  // This name takes an index and entry states like the others but gets no #define line, hence six
  // conditions and five lines.
  declare_start_condition(*r, "0", false);
  EXPECT_EQ(r.output(), "#define INITIAL 0\n#define A 1\n#define B 2\n#define C 3\n#define A 4\n");
  EXPECT_EQ(r.lines(), (Lines{"\"t.l\", line 1: start condition A declared twice"}));
  EXPECT_FALSE(r->syntax_error_seen);

  EXPECT_EQ(r->classes.startConditionCount, 6);
  EXPECT_EQ(find_start_condition(*r, "A"), 2);  // the first declaration
  EXPECT_EQ(find_start_condition(*r, "C"), 4);
  EXPECT_EQ(find_start_condition(*r, "c"), 0);
  EXPECT_TRUE(r->classes.startConditions[4].exclusive);
  EXPECT_FALSE(r->classes.startConditions[3].exclusive);
  // Two fresh epsilon entry states per condition, in declaration order.
  for (int c = 1; c <= 6; ++c) {
    const StartCondition& sc = r->classes.startConditions[static_cast<std::size_t>(c)];
    // Condition 3, for example, owns states 5 and 6. The numbers hold because the run has made no
    // other NFA states before the declarations.
    EXPECT_EQ(sc.normal_entry, 2 * c - 1);
    EXPECT_EQ(sc.bol_entry, 2 * c);
    EXPECT_EQ(r->nfa.sym[static_cast<std::size_t>(sc.normal_entry)], kEpsilon);
  }
}

// Room for 40 grows to 80 and then 120 for the 100 conditions, which makes two reallocations.
TEST(StartConditions, TableGrowsByForty) {
  ModelRun r;
  for (int i = 0; i < 100; ++i) declare_start_condition(*r, "S" + std::to_string(i), false);
  EXPECT_EQ(r->classes.startConditionCapacity, 120);
  EXPECT_EQ(find_start_condition(*r, "S99"), 100);
  EXPECT_EQ(r->classes.startConditions[100].name, "S99");
  EXPECT_EQ(r->reallocations, 2);
}

TEST(StartConditions, EndOfFileCasesOncePerCondition) {
  ModelRun r;
  declare_start_condition(*r, "INITIAL", false);
  declare_start_condition(*r, "STR", true);
  r->line_no = 7;
  const std::vector<int> both{2, 1};
  // Labels come out in the order of the list, not by index, so STR at index 2 precedes INITIAL at
  // index 1.
  emit_eof_cases(*r, both);
  const std::vector<int> again{1};
  // A condition that already has its end-of-file action gets a message and no second case label,
  // as C++ rejects duplicate labels in one switch. The line directive is still written for each
  // call.
  emit_eof_cases(*r, again);
  EXPECT_EQ(r.actions(),
            "case YY_STATE_EOF(STR):\ncase YY_STATE_EOF(INITIAL):\n# line 7 \"t.l\"\n"
            "# line 7 \"t.l\"\n");
  EXPECT_EQ(r.lines(), (Lines{"\"t.l\", line 7: multiple <<EOF>> rules for start condition INITIAL"}));
  EXPECT_TRUE(r->classes.startConditions[1].has_eof_action);
}

// All classes lie back to back in one store. Five additions leave b, a and c in order of first
// appearance at offsets 0 to 2, so the second class starts at 3. Negating sets a flag and adds
// nothing to the store.
TEST(ClassStore, ClassesFollowEachOtherAndHoldEachCharacterOnce) {
  ModelRun r;
  const int first = new_class(*r);
  for (int ch : {'b', 'a', 'b', 'c', 'a'}) class_add(*r, first, ch);
  const int second = new_class(*r);
  class_add(*r, second, 'x');
  negate_class(*r, second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  const auto members = class_members(*r, first);
  EXPECT_EQ(std::string(members.begin(), members.end()), "bac");
  EXPECT_EQ(r->classes.classes[2].start, 3);
  EXPECT_TRUE(r->classes.classes[2].negated);
  EXPECT_FALSE(r->classes.classes[1].negated);
  EXPECT_EQ(r->classes.classStoreUsed, 4);
}

// 150 classes of ten characters need 1500 places. The class table ends at 200 entries, and the
// store grows from 500 in steps of 250, which the remainder check verifies without fixing the
// number of steps.
TEST(ClassStore, StoreAndTableGrow) {
  ModelRun r(256);
  for (int k = 0; k < 150; ++k) {
    const int cls = new_class(*r);
    for (int ch = 0; ch < 10; ++ch) class_add(*r, cls, (k + ch) % 256);
  }
  EXPECT_EQ(r->classes.classCount, 150);
  EXPECT_EQ(r->classes.classCapacity, 200);
  EXPECT_EQ(r->classes.classStoreUsed, 1500);
  EXPECT_GE(r->classes.classStoreCapacity, 1500);
  EXPECT_EQ((r->classes.classStoreCapacity - 500) % 250, 0);
  const auto last = class_members(*r, 150);
  EXPECT_EQ(std::vector<int>(last.begin(), last.end()), (std::vector<int>{149, 150, 151, 152, 153, 154, 155, 156, 157, 158}));
}

// ---------------------------------------------------------------------------
// Equivalence classes

// Makes a class as the rule grammar does: its members sorted with NUL last and,
// with equivalence classes on, the character partition split by it.
int registerClass(ModelRun& r, const std::vector<int>& members) {
  const int cls = new_class(*r);
  for (int m : members) class_add(*r, cls, m);
  auto stored = class_members(*r, cls);
  // Must precede the split, which works along ascending lists. The last argument puts NUL behind
  // the other characters, in line with the code it has in the partition.
  shell_sort_chars(stored, static_cast<int>(stored.size()), true);
  const int size = r->options.charsetSize;
  // Zero ends the partition's lists and cannot be a member, so NUL takes the code equal to the
  // character set size, passed here as the last argument.
  if (r->options.equivalenceClasses) class_ec_split(stored, r->classes.ec_next, r->classes.ec_of, size, size);
  return cls;
}

// The two states single out a and b, and the class then separates c from the rest, which gives
// four classes numbered by their lowest member. NUL was never named and stays with the rest in
// class 1.
TEST(EquivalenceClasses, TwoCharactersAndARangeGiveFourClasses) {
  ModelRun r;
  new_nfa_state(*r, 'a');
  new_nfa_state(*r, 'b');
  const int abc = registerClass(r, {'a', 'b', 'c'});
  // Has to run after the last state and class are registered, since it numbers the finished
  // partition and rewrites the stored class members to class numbers.
  make_equivalence_classes(*r);

  const Classes& c = r->classes;
  EXPECT_EQ(c.ecCount, 4);
  EXPECT_EQ(c.nul_ec, 1);
  EXPECT_EQ(c.ec_of[1], 1);  // the lowest member of class 1
  // Only the lowest member of a class holds the positive number and the other members hold it
  // negated, hence the absolute value.
  for (int code : {0, 1, 'a' - 1, 'c' + 1, 127}) EXPECT_EQ(std::abs(c.ec_of[static_cast<std::size_t>(code)]), 1) << code;
  EXPECT_EQ(c.ec_of['a'], 2);
  EXPECT_EQ(c.ec_of['b'], 3);
  EXPECT_EQ(c.ec_of['c'], 4);
  const auto members = class_members(*r, abc);
  EXPECT_EQ(std::vector<int>(members.begin(), members.end()), (std::vector<int>{2, 3, 4}));
}

// NUL sits at the top of the partition, so once it is alone its class has the highest lowest
// member and gets the last number, 3. The rest is class 1 and q is class 2.
TEST(EquivalenceClasses, NulAloneIsTheLastClass) {
  ModelRun r;
  new_nfa_state(*r, 0);
  new_nfa_state(*r, 'q');
  const int cls = registerClass(r, {0, 'q'});
  make_equivalence_classes(*r);
  EXPECT_EQ(r->classes.ecCount, 3);  // the rest, 'q', NUL
  EXPECT_EQ(r->classes.nul_ec, 3);
  EXPECT_EQ(r->classes.ec_of[0], 3);
  const auto members = class_members(*r, cls);
  EXPECT_EQ(std::vector<int>(members.begin(), members.end()), (std::vector<int>{2, 3}));
}

// Each character is then its own class under its own code. NUL cannot use 0 as a class number and
// gets the size of the set, 128 or 256.
TEST(EquivalenceClasses, WithoutEquivalenceClassesTheAlphabetIsTheCharacterSet) {
  for (int size : {128, 256}) {
    ModelRun r(size, false);
    new_nfa_state(*r, 'a');
    const int cls = registerClass(r, {'x', 'y'});
    make_equivalence_classes(*r);
    EXPECT_EQ(r->classes.ecCount, size);
    EXPECT_EQ(r->classes.nul_ec, size);
    const auto members = class_members(*r, cls);
    EXPECT_EQ(std::string(members.begin(), members.end()), "xy");  // not rewritten
  }
}

// Singling out all characters makes 256 classes with NUL as number 256. Class members are stored
// as unsigned char, which ends at 255, so a class that contains NUL cannot be rewritten.
TEST(EquivalenceClasses, AClassThatNeedsClass256IsRefusedWith256Characters) {
  ModelRun r(256);
  for (int ch = 0; ch < 256; ++ch) new_nfa_state(*r, ch);
  registerClass(r, {0, 'a'});
  EXPECT_EQ(r.exitOf([&] { make_equivalence_classes(*r); }), 1);
  const Lines lines = r.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "ZedEdod: character class needs equivalence class 256, more than a class can hold; "
            "turn equivalence classes off (-C or -Cm)");
}

// The partition held in next/prev lists, as sets, checking the links on the way.
std::set<std::set<int>> partitionOf(const std::vector<int>& next, const std::vector<int>& prev, int count) {
  std::set<std::set<int>> result;
  for (int i = 1; i <= count; ++i) {
    // A code with a predecessor is reached from the head of its list, so each walk starts at a
    // head only.
    if (prev[static_cast<std::size_t>(i)] != 0) continue;
    std::set<int> members;
    int last = 0;
    for (int j = i; j != 0; j = next[static_cast<std::size_t>(j)]) {
      EXPECT_GT(j, last) << "lists stay ascending";
      if (last != 0) {
        EXPECT_EQ(prev[static_cast<std::size_t>(j)], last);
      }
      members.insert(j);
      last = j;
    }
    result.insert(members);
  }
  return result;
}

// Checks the linked lists against a plain model that gives each code a class id. Only the grouping
// is compared, so the ids may have gaps and need not match the class numbers.
TEST(EquivalenceClasses, RefiningMatchesASetPartitionOnRandomClasses) {
  // The fixed seed gives the same classes on each run, so a failing round can be repeated.
  std::mt19937 random(20261215);
  for (int round = 0; round < 200; ++round) {
    const int count = 1 + static_cast<int>(random() % 40);
    // Codes run from 1 to count and 0 is the end of a list, so element 0 is left unused.
    std::vector<int> next(static_cast<std::size_t>(count) + 1), prev(static_cast<std::size_t>(count) + 1);
    for (int c = 1; c <= count; ++c) {
      // At the start all codes form one list, 1 to count, which matches the single id 0 in the
      // model.
      next[static_cast<std::size_t>(c)] = c < count ? c + 1 : 0;
      prev[static_cast<std::size_t>(c)] = c - 1;
    }
    std::vector<int> reference(static_cast<std::size_t>(count) + 1, 0);  // class id per code
    int ids = 1;
    for (int step = 0; step < 6; ++step) {
      if (random() % 3 == 0) {
        const int c = 1 + static_cast<int>(random() % static_cast<unsigned>(count));
        single_char_ec(c, next, prev);
        // A fresh id separates the code from its former class; if it was alone already, the
        // grouping does not change.
        reference[static_cast<std::size_t>(c)] = ids++;
        continue;
      }
      std::set<int> set;
      // Sizes run from 0 to count, so the empty class and the class of all codes occur too.
      const int size = static_cast<int>(random() % static_cast<unsigned>(count + 1));
      while (static_cast<int>(set.size()) < size) set.insert(1 + static_cast<int>(random() % static_cast<unsigned>(count)));
      // A std::set iterates in ascending order, which gives the sorted members the split expects.
      // No member is 0, so the NUL code passed as 0 plays no part.
      const std::vector<unsigned char> members(set.begin(), set.end());
      class_ec_split(members, next, prev, count, 0);
      std::map<int, int> inside;
      for (int c : set) {
        // Members that shared an id move together to one new id, while codes outside the set keep
        // the old one. With ids 0, 0, 5 for codes 1, 2, 3 and the set {1, 3}, codes 1 and 3 get
        // two different new ids and code 2 keeps 0.
        auto [it, added] = inside.try_emplace(reference[static_cast<std::size_t>(c)], ids);
        if (added) ++ids;
        reference[static_cast<std::size_t>(c)] = it->second;
      }
    }
    std::map<int, std::set<int>> byId;
    for (int c = 1; c <= count; ++c) byId[reference[static_cast<std::size_t>(c)]].insert(c);
    std::set<std::set<int>> expected;
    for (const auto& [id, members] : byId) expected.insert(members);
    ASSERT_EQ(partitionOf(next, prev, count), expected) << "round " << round;

    // Numbering: classes in ascending order of their lowest member.
    const int classes = number_ecs(next, prev, count);
    EXPECT_EQ(classes, static_cast<int>(expected.size()));
    int seen = 0;
    for (int c = 1; c <= count; ++c) {
      const int number = prev[static_cast<std::size_t>(c)];
      if (number > 0) {
        // Going up through the codes, the positive entries mark the lowest members and must read
        // 1, 2, 3 without a gap.
        EXPECT_EQ(number, ++seen);
      }
      for (int d = 1; d <= count; ++d)
        if (reference[static_cast<std::size_t>(d)] == reference[static_cast<std::size_t>(c)]) {
          EXPECT_EQ(std::abs(prev[static_cast<std::size_t>(d)]), std::abs(number));
        }
    }
  }
}

// ---------------------------------------------------------------------------
// %t translation tables

struct Row {
  std::vector<int> codes;  // the first is the row's representative
};

// Marks codes as the table reader would leave them: 0 for a code in no row, the row number for the
// first code of a row and its negative for the others. A first row {y, b} stores 1 for y and -1
// for b.
void fillTranslation(ModelRun& r, const std::vector<Row>& rows) {
  r->classes.xlate.assign(static_cast<std::size_t>(r->options.charsetSize), 0);
  int number = 0;
  for (const Row& row : rows) {
    ++number;
    bool first = true;
    for (int code : row.codes) {
      r->classes.xlate[static_cast<std::size_t>(code)] = first ? number : -number;
      first = false;
    }
  }
  r->classes.xlate_rows = number;
}

// The rows come first and one more class takes the codes in no row, so two rows make three
// classes. A row of NUL alone is special: two rows and the rest give three, and NUL moves to a
// class of its own behind them, number 4.
TEST(Translation, RowsGiveClassesAndTheRestShareOne) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    int classes;
    int nulClass;
  };
  const std::vector<Case> cases = {
      {"NUL in no row joins the rest", {{{'a', 'b'}}, {{'0', '1', '2'}}}, 3, 3},
      {"NUL first in a shared row", {{{0, 'x', 'y'}}, {{'a'}}}, 3, 1},
      {"NUL later in a shared row", {{{'x', 0, 'y'}}}, 2, 1},
      {"a row of NUL alone", {{{'a'}}, {{0}}}, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelRun r(128, false);
    fillTranslation(r, c.rows);
    make_equivalence_classes(*r);
    // The run starts with equivalence classes off, so a translation table must switch them on by
    // itself.
    EXPECT_TRUE(r->options.equivalenceClasses);
    EXPECT_EQ(r->classes.ecCount, c.classes);
    EXPECT_EQ(r->classes.nul_ec, c.nulClass);
  }
}

// The characters a, b, x, y translate to 2, 1, 3, 1. The stored class is then sorted and the
// double 1 dropped, leaving 1, 2, 3.
TEST(Translation, ClassesBecomeSortedRowNumbers) {
  ModelRun r;
  const int cls = new_class(*r);
  for (int ch : {'a', 'b', 'x', 'y'}) class_add(*r, cls, ch);
  fillTranslation(r, {{{'y', 'b'}}, {{'a'}}, {{'x'}}});
  make_equivalence_classes(*r);
  const auto members = class_members(*r, cls);
  EXPECT_EQ(std::vector<int>(members.begin(), members.end()), (std::vector<int>{1, 2, 3}));
}

TEST(Translation, MoreRowsThanCharactersAreRefused) {
  ModelRun r;
  fillTranslation(r, {});
  // Raised by hand without filling any row, so that only the check of the row count can end the
  // run.
  r->classes.xlate_rows = 200;
  EXPECT_EQ(r.exitOf([&] { make_equivalence_classes(*r); }), 1);
  EXPECT_EQ(r.lines().at(0), "ZedEdod: fatal internal error, too many %t classes!");
}

}  // namespace
