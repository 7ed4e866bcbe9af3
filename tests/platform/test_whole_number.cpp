#include "platform/core/whole_number.h"

#include <gtest/gtest.h>

#include <limits>

namespace brevanox {
namespace {

using nlohmann::json;
constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();

// A whole float counts as its integer; only the integers rule refuses every
// float, 3.0 included.
TEST(WholeNumber, AcceptsIntegersAndWholeFloatsWithinInclusiveBoundsAndIntegersOnlyUnderTheIntegersRule) {
  const struct {
    json value;
    std::int64_t lo, hi;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {json(3), 0, 3, 3},
      {json(3.0), 0, 3, 3},
      {json(3.5), 0, 4, std::nullopt},
      {json(3.0), 0, 2, std::nullopt},
      {json(0), 0, 3, 0},
      {json(4), 0, 3, std::nullopt},
      {json(-1), 0, 3, std::nullopt},
      {json(3u), 0, 3, 3},
      {json(2.0), 0, 3, 2},
      {json(-0.0), 0, 3, 0},
      {json(2.5), 0, 3, std::nullopt},
      {json(1e300), MIN, MAX, std::nullopt},
      {json(9223372036854775808.0), MIN, MAX, std::nullopt},  // 2^63
      {json(-9223372036854775808.0), MIN, MAX, MIN},
      {json(std::numeric_limits<double>::infinity()), MIN, MAX, std::nullopt},
      {json(std::numeric_limits<double>::quiet_NaN()), MIN, MAX, std::nullopt},
      {json(std::uint64_t{9223372036854775807u}), MIN, MAX, MAX},
      {json(std::uint64_t{9223372036854775808u}), MIN, MAX, std::nullopt},
      {json(MIN), MIN, MAX, MIN},
      {json(true), 0, 3, std::nullopt},
      {json(false), 0, 3, std::nullopt},
      {json("1"), 0, 3, std::nullopt},
      {json(nullptr), 0, 3, std::nullopt},
      {json::array({1}), 0, 3, std::nullopt},
      {json::object({{"a", 1}}), 0, 3, std::nullopt},
      {json(1), 3, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole_number(c.value, c.lo, c.hi), c.expected) << c.value.dump();
    const auto integer = c.value.is_number_float() ? std::nullopt : c.expected;
    EXPECT_EQ(whole_number(c.value, c.lo, c.hi, number_rule::integers), integer) << c.value.dump();
  }
}

}  // namespace
}  // namespace brevanox
