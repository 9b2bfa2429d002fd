// Bit sets of 32-bit words, the representation every analysis phase of the
// parser generator works on: member b is bit (b mod 32) of word b / 32. Sets are
// compared and combined a word at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VerezAdavo {

using BitWord = std::uint32_t;

constexpr int wordsFor(int bits) { return (bits + 31) / 32; }

inline bool bitTest(const BitWord* set, int b) { return (set[b >> 5] >> (b & 31)) & 1u; }
inline void bitSet(BitWord* set, int b) { set[b >> 5] |= BitWord{1} << (b & 31); }
inline void bitClear(BitWord* set, int b) { set[b >> 5] &= ~(BitWord{1} << (b & 31)); }

// A set of a fixed number of bits with its own storage.
class BitSet {
 public:
  BitSet() = default;
  explicit BitSet(int bits) : words_(static_cast<std::size_t>(wordsFor(bits)), 0) {}

  bool test(int b) const { return bitTest(words_.data(), b); }
  void set(int b) { bitSet(words_.data(), b); }
  void clear(int b) { bitClear(words_.data(), b); }

  BitWord* data() { return words_.data(); }
  const BitWord* data() const { return words_.data(); }
  int wordCount() const { return static_cast<int>(words_.size()); }
  bool operator==(const BitSet& other) const = default;

 private:
  std::vector<BitWord> words_;
};

}  // namespace VerezAdavo
