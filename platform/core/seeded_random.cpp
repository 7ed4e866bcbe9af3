#include "platform/core/seeded_random.h"

#include <pcg_random.hpp>

namespace brevanox {

struct seeded_random::Engine {
  pcg32 pcg;
};

seeded_random::seeded_random(std::int64_t seed)
    : _engine(std::make_unique<Engine>(Engine{pcg32(static_cast<std::uint64_t>(seed))})) {}
seeded_random::seeded_random(const seeded_random& other) : _engine(std::make_unique<Engine>(*other._engine)) {}
seeded_random& seeded_random::operator=(const seeded_random& other) {
  if (this != &other) _engine = std::make_unique<Engine>(*other._engine);
  return *this;
}
seeded_random::seeded_random(seeded_random&&) noexcept = default;
seeded_random& seeded_random::operator=(seeded_random&&) noexcept = default;
seeded_random::~seeded_random() = default;

std::uint32_t seeded_random::next_u32() { return _engine->pcg(); }

std::uint64_t seeded_random::_next_u64() {
  const std::uint64_t high = next_u32();
  return (high << 32) | next_u32();
}

std::int64_t seeded_random::range(std::int64_t lo, std::int64_t hi) {
  if (lo >= hi) return lo;
  // hi - lo in unsigned arithmetic: exact for every pair, no overflow.
  const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  std::uint64_t offset = 0;
  if (span < 0xFFFFFFFFu) {
    const auto n = static_cast<std::uint32_t>(span + 1);
    const std::uint32_t threshold = (0u - n) % n;
    std::uint32_t x = next_u32();
    while (x < threshold) x = next_u32();
    offset = x % n;
  } else if (span == 0xFFFFFFFFu) {
    offset = next_u32();
  } else if (span == UINT64_MAX) {
    offset = _next_u64();
  } else {
    const std::uint64_t n = span + 1;
    const std::uint64_t threshold = (0u - n) % n;
    std::uint64_t x = _next_u64();
    while (x < threshold) x = _next_u64();
    offset = x % n;
  }
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + offset);
}

double seeded_random::real(double lo, double hi) {
  constexpr double TWO_TO_MINUS_32 = 1.0 / 4294967296.0;
  return lo + (hi - lo) * (static_cast<double>(next_u32()) * TWO_TO_MINUS_32);
}

}  // namespace brevanox
