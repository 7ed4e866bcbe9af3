#include "platform/core/int_math.h"

#include <gtest/gtest.h>

#include <limits>

namespace brevanox {
namespace {

constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();

TEST(IntMath, IntegerSqrtIsTheFloorEverywhere) {
  const struct {
    std::int64_t value, root;
  } cases[] = {
      {MIN, 0}, {-1, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 2}, {9, 3}, {99, 9}, {100, 10},
      {std::int64_t{1} << 62, std::int64_t{1} << 31},
      {(std::int64_t{1} << 62) - 1, (std::int64_t{1} << 31) - 1},
      {(std::int64_t{1} << 62) + 1, std::int64_t{1} << 31},
      {3037000499LL * 3037000499LL, 3037000499LL},
      {3037000499LL * 3037000499LL - 1, 3037000498LL},
      {MAX, 3037000499LL},
  };
  for (const auto& c : cases) EXPECT_EQ(integer_sqrt(c.value), c.root) << c.value;
  // Around every square of a sweep: r*r and (r+1)*(r+1)-1 both give r.
  for (std::int64_t r = 1; r < 3037000499LL; r += 9999991) {
    EXPECT_EQ(integer_sqrt(r * r), r);
    EXPECT_EQ(integer_sqrt(r * r + 2 * r), r);
  }
}

TEST(IntMath, DivisionsRoundTheirOwnWay) {
  const struct {
    std::int64_t n, d, trunc, floor, ceil, nearest;
  } cases[] = {
      {7, 2, 3, 3, 4, 4},     {-7, 2, -3, -4, -3, -4}, {7, -2, -3, -4, -3, -4}, {-7, -2, 3, 3, 4, 4},
      {6, 3, 2, 2, 2, 2},     {-6, 3, -2, -2, -2, -2}, {5, 4, 1, 1, 2, 1},      {-5, 4, -1, -2, -1, -1},
      {7, 4, 1, 1, 2, 2},     {-7, 4, -1, -2, -1, -2}, {0, 5, 0, 0, 0, 0},      {1, 3, 0, 0, 1, 0},
      {-1, 3, 0, -1, 0, 0},   {10, 20, 0, 0, 1, 1},    {-10, 20, 0, -1, 0, -1}, {9, 20, 0, 0, 1, 0},
      {5, 0, 0, 0, 0, 0},     {MIN, -1, MAX, MAX, MAX, MAX},
      {MAX, 2, MAX / 2, MAX / 2, MAX / 2 + 1, MAX / 2 + 1},
      {MIN, 2, MIN / 2, MIN / 2, MIN / 2, MIN / 2},
      {MIN + 1, MAX, -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trunc_div(c.n, c.d), c.trunc) << c.n << "/" << c.d;
    EXPECT_EQ(floor_div(c.n, c.d), c.floor) << c.n << "/" << c.d;
    EXPECT_EQ(ceil_div(c.n, c.d), c.ceil) << c.n << "/" << c.d;
    EXPECT_EQ(round_half_away_div(c.n, c.d), c.nearest) << c.n << "/" << c.d;
  }
}

TEST(IntMath, RoundHalfAwayFromZero) {
  const struct {
    double value;
    std::int64_t rounded;
  } cases[] = {
      {0.0, 0}, {0.49999999999999994, 0}, {0.5, 1}, {-0.5, -1}, {1.5, 2}, {2.5, 3}, {-2.5, -3},
      {-2.4, -2}, {1e300, MAX}, {-1e300, MIN}, {9223372036854775807.0, MAX},
      {std::numeric_limits<double>::infinity(), MAX}, {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(round_half_away(c.value), c.rounded) << c.value;
  EXPECT_EQ(round_half_away(2.5f), 3);
  EXPECT_EQ(round_half_away(-0.5f), -1);
}

}  // namespace
}  // namespace brevanox
