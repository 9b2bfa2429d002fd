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
//
// Only the search for that base is free to choose, and trying the bases one by
// one makes it quadratic: wide grammars leave long stretches of small gaps
// that each later vector walks through again. Here the taken entries and the
// used bases are bit sets, so that one step rules out or finds a base among 64
// at once (the blocked bases of a window are the used bases or-ed with the
// taken entries seen from each of the vector's entries); and since entries
// only ever fill, a base that did not fit a vector's entries never fits them
// later, so vectors with the same entries go on where the last of them was
// placed instead of starting over.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "phases.h"

namespace VerezAdavo {

namespace {

// Bases are at least minus the largest from-value, a token or state number.
constexpr int kLowestBase = -kMaxTableSize;

template <typename T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// Thrown out of the placement; pack_vectors turns it into its result.
struct PackFailure {
  PackResult result;
};

// A set of bit positions 0 .. size-1 in 64-bit words, with room to read 64
// bits from any position inside it.
class WideBitSet {
 public:
  // `size` bits, all clear, then 128 set ones: a window that reaches past the
  // end sees taken positions.
  void reset(int size) {
    size_ = size;
    words_.assign(static_cast<std::size_t>(size + 128) / 64 + 2, 0);
    for (int b = size; b < static_cast<int>(words_.size()) * 64; ++b) set(b);
  }
  bool test(int b) const { return (words_[static_cast<std::size_t>(b) >> 6] >> (b & 63)) & 1u; }
  void set(int b) { words_[static_cast<std::size_t>(b) >> 6] |= std::uint64_t{1} << (b & 63); }
  // Bits b .. b + 63, bit b lowest.
  std::uint64_t window(int b) const {
    const std::size_t w = static_cast<std::size_t>(b) >> 6;
    const int shift = b & 63;
    if (shift == 0) return words_[w];
    return (words_[w] >> shift) | (words_[w + 1] << (64 - shift));
  }
  // The first clear position at or after b, or the size when there is none.
  int nextClear(int b) const {
    if (b >= size_) return size_;
    std::size_t w = static_cast<std::size_t>(b) >> 6;
    std::uint64_t free = ~words_[w] & (~std::uint64_t{0} << (b & 63));
    const std::size_t lastWord = static_cast<std::size_t>(size_) >> 6;
    while (free == 0 && w < lastWord) free = ~words_[++w];
    return free == 0 ? size_ : std::min(size_, static_cast<int>(w * 64) + std::countr_zero(free));
  }

 private:
  int size_ = 0;
  std::vector<std::uint64_t> words_;
};

class Packer {
 public:
  // A table of `size` entries (indices 0 .. size-1).
  Packer(Tables& tables, int size) : tables_(tables), vectors_(tables.vectors), size_(size) {}

  void pack();

 private:
  void sortVectors();
  int matchingBase(std::size_t position, const std::string& content);
  static std::string contentKey(const TableVector& vector);
  static std::string fromKey(const TableVector& vector);
  int firstFit(const TableVector& vector, int low, int end) const;
  int placeVector(int v);

  Tables& tables_;
  const TableVectors& vectors_;
  const int size_;
  std::vector<int> order_;
  WideBitSet taken_;      // by table index
  WideBitSet usedBases_;  // by base - kLowestBase
  std::unordered_map<std::string, int> runBases_;  // content -> latest base in the run
  // From-list -> the lowest base not yet known to fail for those entries.
  std::unordered_map<std::string, int> resumeBases_;
  int lowZero_ = 0;
};

// Widest vectors first, then those with most entries; equal ones keep their
// order, which puts identical neighbouring rows side by side.
void Packer::sortVectors() {
  order_.clear();
  for (int v = 0; v < static_cast<int>(vectors_.size()); ++v)
    if (vectors_[static_cast<std::size_t>(v)].tally() > 0) order_.push_back(v);
  std::stable_sort(order_.begin(), order_.end(), [&](int x, int y) {
    const TableVector a = vectors_[static_cast<std::size_t>(x)];
    const TableVector b = vectors_[static_cast<std::size_t>(y)];
    if (a.width() != b.width()) return a.width() > b.width();
    return a.tally() > b.tally();
  });
}

// Vectors of one width and tally stand together in the order. A row takes the
// base of the nearest vector before it in that run with the same entries;
// remembering the latest base of each content gives that base without
// comparing the row with every vector of the run.
int Packer::matchingBase(std::size_t position, const std::string& content) {
  const int v = order_[position];
  const TableVector vector = vectors_[static_cast<std::size_t>(v)];
  if (position == 0 || vectors_[static_cast<std::size_t>(order_[position - 1])].width() != vector.width() ||
      vectors_[static_cast<std::size_t>(order_[position - 1])].tally() != vector.tally())
    runBases_.clear();
  if (v >= tables_.nstates) return kFlag;
  const auto found = runBases_.find(content);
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

std::string Packer::fromKey(const TableVector& vector) {
  return std::string(reinterpret_cast<const char*>(vector.froms.data()), vector.froms.size() * sizeof(std::int16_t));
}

// The lowest base in [low, end) where every entry lands on a free position and
// that no vector uses, or `end`. Every entry of such a base lies in the table.
int Packer::firstFit(const TableVector& vector, int low, int end) const {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  for (int j = low; j < end; j += 64) {
    std::uint64_t blocked = usedBases_.window(j - kLowestBase);
    for (std::int16_t from : vector.froms) {
      blocked |= taken_.window(j + from);
      if (blocked == kAll) break;
    }
    if (end - j < 64) blocked |= kAll << (end - j);
    if (blocked != kAll) return j + std::countr_zero(~blocked);
  }
  return end;
}

// First fit from the lowest free position: a base where every entry lands on a
// free slot and that no other vector uses, so that a lookup can never take
// another vector's entry for its own.
int Packer::placeVector(int v) {
  const TableVector vector = vectors_[static_cast<std::size_t>(v)];
  if (vector.tally() == 0) throw PackFailure{PackResult::kNoBase};
  const int first = vector.froms.front();
  const int last = vector.froms.back();
  const std::string key = fromKey(vector);
  int& resume = resumeBases_.try_emplace(key, kFlag).first->second;
  const int low = std::max(lowZero_ - first, resume);

  // Below `inTable` every entry of every base lies in the table.
  const int inTable = size_ - last;
  int j = firstFit(vector, low, inTable);
  if (j == inTable) {
    // From here on the last entry falls outside the table: the first base
    // whose entries are free up to there means the table is too small.
    for (j = std::max(low, inTable); j < size_; ++j) {
      for (std::int16_t from : vector.froms) {
        if (j + from > size_ - 1) throw PackFailure{PackResult::kTableFull};
        if (taken_.test(j + from)) break;
      }
    }
    throw PackFailure{PackResult::kNoBase};
  }

  for (int k = 0; k < vector.tally(); ++k) {
    const int loc = j + vector.froms[static_cast<std::size_t>(k)];
    tables_.table[static_cast<std::size_t>(loc)] = vector.tos[static_cast<std::size_t>(k)];
    tables_.check[static_cast<std::size_t>(loc)] = vector.froms[static_cast<std::size_t>(k)];
    taken_.set(loc);
    tables_.high = std::max(tables_.high, loc);
  }
  lowZero_ = taken_.nextClear(lowZero_);
  resume = j + 1;
  return j;
}

void Packer::pack() {
  sortVectors();
  tables_.bases.assign(vectors_.size(), kFlag);
  tables_.table.assign(static_cast<std::size_t>(size_), 0);
  tables_.check.assign(static_cast<std::size_t>(size_), -1);
  tables_.high = 0;
  taken_.reset(size_);
  usedBases_.reset(size_ - kLowestBase);
  runBases_.clear();
  resumeBases_.clear();
  lowZero_ = 0;
  for (std::size_t position = 0; position < order_.size(); ++position) {
    const int v = order_[position];
    std::string content = contentKey(vectors_[static_cast<std::size_t>(v)]);
    int base = matchingBase(position, content);
    if (base == kFlag) base = placeVector(v);
    tables_.bases[static_cast<std::size_t>(v)] = base;
    usedBases_.set(base - kLowestBase);
    runBases_.insert_or_assign(std::move(content), base);
  }
}

}  // namespace

// Every grammar whose table fits in 32767 entries packs in that size at once.
// A larger one is packed again in a larger table: a placement depends only on
// the entries taken before it, never on the size, so the packing that fits is
// the one an endless table would give.
PackResult pack_vectors(Tables& tables, int maxSize) {
  for (int size = std::min(kMaxTableSize, maxSize);;) {
    try {
      Packer(tables, size).pack();
      return PackResult::kPacked;
    } catch (const PackFailure& failure) {
      if (size >= maxSize) return failure.result;
    }
    size = size > maxSize / 4 ? maxSize : size * 4;
  }
}

void pack_tables(Run& run) {
  Tables& tables = run.tables;
  switch (pack_vectors(tables)) {
    case PackResult::kPacked:
      break;
    case PackResult::kTableFull:
      run.fatal_errorf("maximum table size (%d) exceeded", kMaxPackedTableSize);
    case PackResult::kNoBase:
      run.internal_error("pack_vector");
  }
  tables.vectors.release();
}

}  // namespace VerezAdavo
