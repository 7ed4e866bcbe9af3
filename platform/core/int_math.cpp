#include "platform/core/int_math.h"

#include <cmath>
#include <limits>

namespace brevanox {
namespace {

constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();

bool _overflows(std::int64_t numerator, std::int64_t denominator) {
  return numerator == MIN && denominator == -1;
}

std::uint64_t _magnitude(std::int64_t value) {
  // Two's complement negation in unsigned arithmetic: exact for INT64_MIN too.
  const auto bits = static_cast<std::uint64_t>(value);
  return value < 0 ? ~bits + 1 : bits;
}

}  // namespace

std::int64_t integer_sqrt(std::int64_t value) {
  if (value <= 0) return 0;
  // Digit-by-digit method in base 4: exact, no floating point.
  auto rest = static_cast<std::uint64_t>(value);
  std::uint64_t root = 0;
  std::uint64_t bit = std::uint64_t{1} << 62;
  while (bit > rest) bit >>= 2;
  while (bit != 0) {
    if (rest >= root + bit) {
      rest -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<std::int64_t>(root);
}

std::int64_t trunc_div(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return 0;
  if (_overflows(numerator, denominator)) return MAX;
  return numerator / denominator;
}

std::int64_t floor_div(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return 0;
  if (_overflows(numerator, denominator)) return MAX;
  const std::int64_t quotient = numerator / denominator;
  const bool inexact = numerator % denominator != 0;
  return inexact && ((numerator < 0) != (denominator < 0)) ? quotient - 1 : quotient;
}

std::int64_t ceil_div(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return 0;
  if (_overflows(numerator, denominator)) return MAX;
  const std::int64_t quotient = numerator / denominator;
  const bool inexact = numerator % denominator != 0;
  return inexact && ((numerator < 0) == (denominator < 0)) ? quotient + 1 : quotient;
}

std::int64_t round_half_away_div(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return 0;
  if (_overflows(numerator, denominator)) return MAX;
  const std::int64_t quotient = numerator / denominator;
  const std::uint64_t rest = _magnitude(numerator % denominator);
  const std::uint64_t divisor = _magnitude(denominator);
  // rest >= divisor - rest is 2·rest >= divisor without overflow.
  if (rest == 0 || rest < divisor - rest) return quotient;
  return (numerator < 0) != (denominator < 0) ? quotient - 1 : quotient + 1;
}

std::int64_t round_half_away(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  // 2^63 is exact as a double; anything at or beyond it saturates.
  constexpr double LIMIT = 9223372036854775808.0;
  if (rounded >= LIMIT) return MAX;
  if (rounded < -LIMIT) return MIN;
  return static_cast<std::int64_t>(rounded);
}

std::int64_t round_half_away(float value) { return round_half_away(static_cast<double>(value)); }

}  // namespace brevanox
