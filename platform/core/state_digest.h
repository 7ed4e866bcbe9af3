#pragma once
// A running 64-bit digest of whole numbers, for the per-tick state hashes that
// compare two runs of a battle. FNV-1a over 64-bit words with an extra
// xor-shift so that small changes spread into every bit; cheap enough to run
// on every tick of a test.
#include <cstdint>
#include <vector>

namespace brevanox {

class state_digest {
 public:
  void add(std::int64_t v) {
    hash_ ^= static_cast<std::uint64_t>(v);
    hash_ *= 0x100000001b3ULL;
    hash_ ^= hash_ >> 29;
  }
  // Two 32-bit values as one word.
  void add(int a, int b) { add((static_cast<std::int64_t>(a) << 32) ^ static_cast<std::uint32_t>(b)); }
  // A list, prefixed by its length so that lists of different lengths differ.
  void add_all(const std::vector<std::int64_t>& values) {
    add(static_cast<std::int64_t>(values.size()));
    for (std::int64_t v : values) add(v);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace brevanox
