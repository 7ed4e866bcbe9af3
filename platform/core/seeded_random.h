#pragma once
// The seeded generator behind draft offers, computer decisions and seeded
// presentation (scenery, grass). The same seed gives the same numbers on every
// peer, compiler and standard library: PCG32 (pcg-cpp's pcg32, XSH-RR 64/32)
// plus our own range mapping, never std::uniform_*_distribution.
#include <cstdint>
#include <memory>

namespace brevanox {

class seeded_random {
 public:
  // The seed's two's-complement bits as the 64-bit PCG seed (so -1 and
  // 2^64 - 1 are the same seed), on pcg32's default stream.
  explicit seeded_random(std::int64_t seed);
  seeded_random(const seeded_random& other);
  seeded_random& operator=(const seeded_random& other);
  seeded_random(seeded_random&&) noexcept;
  seeded_random& operator=(seeded_random&&) noexcept;
  ~seeded_random();

  // The next raw 32-bit output.
  std::uint32_t next_u32();

  // A uniform whole number in [lo, hi], inclusive; lo when lo > hi. With
  // n = hi - lo + 1:
  // - n = 2^32: lo + one draw;
  // - n < 2^32: draws x until x >= (2^32 - n) mod n, then lo + x mod n
  //   (unbiased rejection; pcg's own bounded draw);
  // - n > 2^32: the same over 64-bit candidates made of two draws, the first
  //   as the high half (n = 2^64 takes one candidate as it is).
  std::int64_t range(std::int64_t lo, std::int64_t hi);

  // For presentation only: lo + (hi - lo) * (next_u32() / 2^32), one draw.
  // Lies in [lo, hi), or reaches hi only by rounding.
  double real(double lo, double hi);

 private:
  std::uint64_t _next_u64();

  // pcg32, kept in the .cpp so that includers do not see pcg-cpp.
  struct Engine;
  std::unique_ptr<Engine> _engine;
};

}  // namespace brevanox
