// Table packing: takes the action rows and goto columns of Tables and packs
// them into one table with a check table, so that entry base + from of the
// table belongs to a vector exactly when the check there holds from. Produces
// the base of every vector and the table and check up to the highest used index.
//
// The order and the placement are fixed, since they decide every byte of the
// tables: widest vectors first (then those with most entries), a row identical
// to an earlier row of its width and tally takes that row's base, and every
// other vector goes to the lowest base, counted from the first free entry, where
// all its entries land on free entries and that no other vector uses.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "phases.h"

namespace VerezAdavo {

namespace {

constexpr int kTableSize = kMaxTableSize;  // indices 0 .. 32766

template <typename T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// Thrown out of the placement; pack_vectors turns it into its result.
struct PackFailure {
  PackResult result;
};

class Packer {
 public:
  explicit Packer(Tables& tables) : tables_(tables), vectors_(tables.vectors) {}

  void pack();

 private:
  void sortVectors();
  int matchingBase(std::size_t position);
  static std::string contentKey(const TableVector& vector);
  int nextFree(int slot);
  int placeVector(int v);

  Tables& tables_;
  const std::vector<TableVector>& vectors_;
  std::vector<int> order_;
  std::vector<char> usedBase_;  // by base + kTableSize
  std::vector<int> nextFree_;   // by slot: itself when free, else a later slot
  std::unordered_map<std::string, int> runBases_;  // content -> latest base in the run
  int lowZero_ = 0;
};

// Widest vectors first, then those with most entries; equal ones keep their
// order, which puts identical neighbouring rows side by side.
void Packer::sortVectors() {
  order_.clear();
  for (int v = 0; v < static_cast<int>(vectors_.size()); ++v)
    if (vectors_[static_cast<std::size_t>(v)].tally() > 0) order_.push_back(v);
  std::stable_sort(order_.begin(), order_.end(), [&](int x, int y) {
    const TableVector& a = vectors_[static_cast<std::size_t>(x)];
    const TableVector& b = vectors_[static_cast<std::size_t>(y)];
    if (a.width() != b.width()) return a.width() > b.width();
    return a.tally() > b.tally();
  });
}

// Vectors of one width and tally stand together in the order. A row takes the
// base of the nearest vector before it in that run with the same entries;
// remembering the latest base of each content gives that base without
// comparing the row with every vector of the run.
int Packer::matchingBase(std::size_t position) {
  const int v = order_[position];
  const TableVector& vector = vectors_[static_cast<std::size_t>(v)];
  if (position == 0 || vectors_[static_cast<std::size_t>(order_[position - 1])].width() != vector.width() ||
      vectors_[static_cast<std::size_t>(order_[position - 1])].tally() != vector.tally())
    runBases_.clear();
  if (v >= tables_.nstates) return kFlag;
  const auto found = runBases_.find(contentKey(vector));
  return found == runBases_.end() ? kFlag : found->second;
}

std::string Packer::contentKey(const TableVector& vector) {
  std::string key;
  key.reserve(vector.froms.size() * 4);
  for (std::size_t k = 0; k < vector.froms.size(); ++k) {
    for (std::int16_t value : {vector.froms[k], vector.tos[k]}) {
      key += static_cast<char>(value & 0xff);
      key += static_cast<char>((value >> 8) & 0xff);
    }
  }
  return key;
}

// The first free slot at or after `slot` (kTableSize when none): slots only
// ever fill, so each one links to the next once taken.
int Packer::nextFree(int slot) {
  int root = slot;
  while (root < kTableSize && nextFree_[static_cast<std::size_t>(root)] != root)
    root = nextFree_[static_cast<std::size_t>(root)];
  while (slot < root) {
    const int next = nextFree_[static_cast<std::size_t>(slot)];
    nextFree_[static_cast<std::size_t>(slot)] = root;
    slot = next;
  }
  return root;
}

// First fit from the lowest free position: a base where every entry lands on a
// free slot and that no other vector uses, so that a lookup can never take
// another vector's entry for its own. Bases whose first entry would land on a
// taken slot cannot fit and are skipped in one step.
int Packer::placeVector(int v) {
  const TableVector& vector = vectors_[static_cast<std::size_t>(v)];
  if (vector.tally() == 0) throw PackFailure{PackResult::kNoBase};
  std::vector<int>& table = tables_.table;
  const int first = vector.froms.front();
  for (int j = lowZero_ - first; j < kTableSize; ++j) {
    if (j + first < kTableSize) j = nextFree(j + first) - first;
    if (j >= kTableSize) break;
    bool fits = true;
    for (std::int16_t from : vector.froms) {
      const int loc = j + from;
      if (loc > kTableSize - 1) throw PackFailure{PackResult::kTableFull};
      if (table[static_cast<std::size_t>(loc)] != 0) {
        fits = false;
        break;
      }
    }
    if (!fits || usedBase_[static_cast<std::size_t>(j + kTableSize)]) continue;

    for (int k = 0; k < vector.tally(); ++k) {
      const int loc = j + vector.froms[static_cast<std::size_t>(k)];
      table[static_cast<std::size_t>(loc)] = vector.tos[static_cast<std::size_t>(k)];
      tables_.check[static_cast<std::size_t>(loc)] = vector.froms[static_cast<std::size_t>(k)];
      nextFree_[static_cast<std::size_t>(loc)] = loc + 1;
      tables_.high = std::max(tables_.high, loc);
    }
    lowZero_ = nextFree(lowZero_);
    return j;
  }
  throw PackFailure{PackResult::kNoBase};
}

void Packer::pack() {
  sortVectors();
  tables_.bases.assign(vectors_.size(), kFlag);
  tables_.table.assign(static_cast<std::size_t>(kTableSize), 0);
  tables_.check.assign(static_cast<std::size_t>(kTableSize), -1);
  tables_.high = 0;
  usedBase_.assign(static_cast<std::size_t>(2 * kTableSize), 0);
  nextFree_.resize(static_cast<std::size_t>(kTableSize));
  for (int slot = 0; slot < kTableSize; ++slot) nextFree_[static_cast<std::size_t>(slot)] = slot;
  runBases_.clear();
  lowZero_ = 0;
  for (std::size_t position = 0; position < order_.size(); ++position) {
    const int v = order_[position];
    int base = matchingBase(position);
    if (base == kFlag) base = placeVector(v);
    tables_.bases[static_cast<std::size_t>(v)] = base;
    usedBase_[static_cast<std::size_t>(base + kTableSize)] = 1;
    runBases_[contentKey(vectors_[static_cast<std::size_t>(v)])] = base;
  }
}

}  // namespace

PackResult pack_vectors(Tables& tables) {
  try {
    Packer(tables).pack();
  } catch (const PackFailure& failure) {
    return failure.result;
  }
  return PackResult::kPacked;
}

void pack_tables(Run& run) {
  Tables& tables = run.tables;
  switch (pack_vectors(tables)) {
    case PackResult::kPacked:
      break;
    case PackResult::kTableFull:
      run.fatal_errorf("maximum table size (%d) exceeded", kTableSize);
    case PackResult::kNoBase:
      run.internal_error("pack_vector");
  }
  release(tables.vectors);
}

}  // namespace VerezAdavo
