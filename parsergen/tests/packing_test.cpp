// Table packing checked against a plain first-fit packing written here from the
// rules alone: vectors sorted widest first, then by tally; a row identical to
// one before it in its run of equal width and tally shares that row's base;
// every other vector tries the bases one by one from the first free entry. The
// two must agree on every base and every table and check entry, and on how a
// packing that does not fit ends — on random row sets and on the shapes that
// make the search long: stretches of small gaps, many vectors with the same
// entries, and a table filled to its last entry; and in a table that grows past
// 32767 entries, where the placements are those of a table large enough from
// the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "phases.h"

namespace {

using VerezAdavo::kFlag;
using VerezAdavo::PackResult;
using VerezAdavo::Tables;
using VerezAdavo::TableVector;

constexpr int kSize = VerezAdavo::kMaxTableSize;

struct Packed {
  PackResult result = PackResult::kPacked;
  std::vector<int> bases;
  std::vector<int> table, check;  // entries 0 .. high
  int high = 0;
};

Packed referencePacking(const Tables& input, int kSize) {
  const VerezAdavo::TableVectors& vectors = input.vectors;
  std::vector<int> order;
  for (int v = 0; v < static_cast<int>(vectors.size()); ++v)
    if (vectors[v].tally() > 0) order.push_back(v);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    if (vectors[x].width() != vectors[y].width()) return vectors[x].width() > vectors[y].width();
    return vectors[x].tally() > vectors[y].tally();
  });

  Packed packed;
  packed.bases.assign(vectors.size(), kFlag);
  std::vector<int> table(kSize, 0), check(kSize, -1);
  std::vector<bool> usedBase(kSize + VerezAdavo::kMaxTableSize, false);
  int lowZero = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const TableVector vector = vectors[order[i]];
    int base = kFlag;
    if (order[i] < input.nstates) {
      for (std::size_t k = i; k-- > 0;) {
        const TableVector before = vectors[order[k]];
        if (before.width() != vector.width() || before.tally() != vector.tally()) break;
        if (std::ranges::equal(before.froms, vector.froms) && std::ranges::equal(before.tos, vector.tos)) {
          base = packed.bases[order[k]];
          break;
        }
      }
    }
    if (base == kFlag) {
      for (int j = lowZero - vector.froms.front(); j < kSize && base == kFlag; ++j) {
        bool fits = true;
        for (std::int16_t from : vector.froms) {
          if (j + from > kSize - 1) {
            packed.result = PackResult::kTableFull;
            return packed;
          }
          if (table[j + from] != 0) {
            fits = false;
            break;
          }
        }
        if (fits && !usedBase[j + VerezAdavo::kMaxTableSize]) base = j;
      }
      if (base == kFlag) {
        packed.result = PackResult::kNoBase;
        return packed;
      }
      for (int k = 0; k < vector.tally(); ++k) {
        table[base + vector.froms[k]] = vector.tos[k];
        check[base + vector.froms[k]] = vector.froms[k];
        packed.high = std::max(packed.high, base + vector.froms[k]);
      }
      while (lowZero < kSize && table[lowZero] != 0) ++lowZero;
    }
    packed.bases[order[i]] = base;
    usedBase[base + VerezAdavo::kMaxTableSize] = true;
  }
  packed.table.assign(table.begin(), table.begin() + packed.high + 1);
  packed.check.assign(check.begin(), check.begin() + packed.high + 1);
  return packed;
}

Packed packing(Tables tables, int maxSize) {
  Packed packed;
  packed.result = VerezAdavo::pack_vectors(tables, maxSize);
  if (packed.result != PackResult::kPacked) return packed;
  packed.bases = tables.bases;
  packed.high = tables.high;
  packed.table.assign(tables.table.begin(), tables.table.begin() + tables.high + 1);
  packed.check.assign(tables.check.begin(), tables.check.begin() + tables.high + 1);
  return packed;
}

void expectSamePacking(const Tables& tables, const std::string& what, int size = kSize) {
  const Packed expected = referencePacking(tables, size);
  const Packed actual = packing(tables, size);
  ASSERT_EQ(static_cast<int>(actual.result), static_cast<int>(expected.result)) << what;
  if (expected.result != PackResult::kPacked) return;
  EXPECT_EQ(actual.high, expected.high) << what;
  EXPECT_TRUE(actual.bases == expected.bases) << what;
  EXPECT_TRUE(actual.table == expected.table) << what;
  EXPECT_TRUE(actual.check == expected.check) << what;
}

// Adds a vector whose entries are the given from-values (ascending), with
// non-zero actions or targets.
void addVector(Tables& tables, const std::vector<int>& froms, std::mt19937& rng) {
  std::vector<std::int16_t> entries;
  std::vector<std::int16_t> tos;
  for (int from : froms) {
    entries.push_back(static_cast<std::int16_t>(from));
    int to = static_cast<int>(rng() % 2000) - 1000;
    if (to == 0) to = 1;
    tos.push_back(static_cast<std::int16_t>(to));
  }
  tables.vectors.push_back({entries, tos});
}

std::vector<int> randomFroms(std::mt19937& rng, int range, int tally) {
  std::vector<int> froms;
  for (int k = 0; k < tally; ++k) froms.push_back(static_cast<int>(rng() % static_cast<unsigned>(range)));
  std::sort(froms.begin(), froms.end());
  froms.erase(std::unique(froms.begin(), froms.end()), froms.end());
  return froms;
}

// Rows over `tokens` tokens and columns over the states: some empty, some
// copies of an earlier row, some with an earlier row's entries and other
// actions, some wide and sparse, the rest random.
Tables randomTables(std::mt19937& rng, int states, int columns, int tokens, int maxTally) {
  Tables tables;
  tables.nstates = states;
  for (int v = 0; v < states + columns; ++v) {
    const int range = v < states ? tokens : states;
    const unsigned kind = rng() % 10;
    if (kind == 0 || (kind <= 2 && v == 0)) {
      tables.vectors.push_back({});
    } else if (kind == 1) {
      tables.vectors.push_back(tables.vectors[rng() % static_cast<unsigned>(v)]);
    } else if (kind == 2) {
      std::vector<int> froms;
      for (std::int16_t from : tables.vectors[rng() % static_cast<unsigned>(v)].froms) froms.push_back(from);
      addVector(tables, froms, rng);
    } else if (kind == 3) {
      const int stride = 2 + static_cast<int>(rng() % 4);
      const int offset = static_cast<int>(rng() % static_cast<unsigned>(stride));
      std::vector<int> froms;
      for (int from = offset; from < range; from += stride) froms.push_back(from);
      addVector(tables, froms, rng);
    } else {
      addVector(tables, randomFroms(rng, range, 1 + static_cast<int>(rng() % maxTally)), rng);
    }
  }
  return tables;
}

TEST(TablePacking, RandomVectorsAsAPlainFirstFitPlacesThem) {
  std::mt19937 rng(20240614);
  for (int round = 0; round < 300; ++round) {
    const int states = 1 + static_cast<int>(rng() % 120);
    const int columns = static_cast<int>(rng() % 30);
    const int tokens = 2 + static_cast<int>(rng() % 150);
    const int maxTally = 1 + static_cast<int>(rng() % 12);
    expectSamePacking(randomTables(rng, states, columns, tokens, maxTally), "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// Many rows with the same entries and different actions, between wide sparse
// vectors that leave gaps too small for them: the shapes of a grammar with
// many statement kinds, where a placement that starts each search over is slow.
TEST(TablePacking, GapsAndRepeatedEntriesAsAPlainFirstFitPlacesThem) {
  std::mt19937 rng(7);
  for (int round = 0; round < 6; ++round) {
    Tables tables;
    tables.nstates = 1500;
    const int tokens = 300;
    std::vector<std::vector<int>> shapes;
    for (int s = 0; s < 4; ++s) {
      std::vector<int> froms = {static_cast<int>(rng() % 20)};
      for (int k = 1; k < 2 + s; ++k) froms.push_back(froms.back() + 1 + static_cast<int>(rng() % (round + 2)));
      froms.push_back(tokens - 1 - static_cast<int>(rng() % 40));
      shapes.push_back(froms);
    }
    for (int v = 0; v < tables.nstates; ++v) {
      if (v % 50 == 0) {
        std::vector<int> wide;
        for (int from = static_cast<int>(rng() % 3); from < tokens; from += 2 + round % 3) wide.push_back(from);
        addVector(tables, wide, rng);
      } else {
        addVector(tables, shapes[rng() % shapes.size()], rng);
      }
    }
    for (int c = 0; c < 40; ++c) {
      std::vector<int> froms;
      for (int from = static_cast<int>(rng() % 5); from < tables.nstates; from += 3 + c % 5) froms.push_back(from);
      addVector(tables, froms, rng);
    }
    expectSamePacking(tables, "round " + std::to_string(round));
  }
}

// Near the end of the table: the vector that no longer fits ends the packing
// with a full table when its entries reach past the last index from a base
// whose earlier entries are free, and without a base when the table has no
// free entry left for its first one.
TEST(TablePacking, TheEndOfTheTableAsAPlainFirstFitReachesIt) {
  std::mt19937 rng(99);
  auto fullTable = [&](int lastFree) {
    Tables tables;
    tables.nstates = 3;
    std::vector<int> all;
    for (int from = 0; from < kSize; ++from)
      if (from != lastFree) all.push_back(from);
    addVector(tables, all, rng);
    return tables;
  };

  // A table with every entry taken: a vector whose first entry is 0 finds no
  // base; one whose first entry is 5 reaches past the end.
  for (int first : {0, 5}) {
    Tables tables = fullTable(-1);
    addVector(tables, {first}, rng);
    addVector(tables, {first}, rng);
    expectSamePacking(tables, "full table, first entry " + std::to_string(first));
  }
  // One free entry left, at the very end or in the middle.
  for (int lastFree : {kSize - 1, 20000}) {
    for (const std::vector<int>& froms : std::vector<std::vector<int>>{{0}, {3}, {0, 1}, {2, 9}}) {
      Tables tables = fullTable(lastFree);
      addVector(tables, froms, rng);
      addVector(tables, {froms.back()}, rng);
      expectSamePacking(tables, "free entry " + std::to_string(lastFree) + ", first entry " +
                                    std::to_string(froms.front()) + ", " + std::to_string(froms.size()) + " entries");
    }
  }
  // Random vectors that need more room than there is: they run out at
  // different places, some of them with the table already full.
  for (int round = 0; round < 8; ++round) {
    Tables tables;
    tables.nstates = 400;
    for (int v = 0; v < tables.nstates; ++v) {
      const int tally = 1 + static_cast<int>(rng() % 200);
      addVector(tables, randomFroms(rng, 8000 + round * 3000, tally), rng);
    }
    expectSamePacking(tables, "overfull round " + std::to_string(round));
  }
}

// The vectors that overfill 32767 entries fit a larger table as a plain
// first fit in a table of the larger size from the start places them; the
// largest grammar's limit still ends a packing that passes it.
TEST(TablePacking, BeyondTheClassicSizeAsAPlainFirstFitInALargerTable) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 2; ++round) {
    Tables tables;
    tables.nstates = 500;
    for (int v = 0; v < tables.nstates + 100; ++v) {
      const int tally = 1 + static_cast<int>(rng() % 200);
      addVector(tables, randomFroms(rng, v < tables.nstates ? 9000 + round * 5000 : tables.nstates, tally), rng);
    }
    const Packed grown = packing(tables, VerezAdavo::kMaxPackedTableSize);
    ASSERT_EQ(static_cast<int>(grown.result), static_cast<int>(PackResult::kPacked));
    EXPECT_GT(grown.high, kSize) << "the table passes the classic size";
    expectSamePacking(tables, "round " + std::to_string(round), 1 << 18);
    EXPECT_NE(static_cast<int>(packing(tables, grown.high).result), static_cast<int>(PackResult::kPacked));
  }
}

}  // namespace
