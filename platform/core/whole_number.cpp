#include "platform/core/whole_number.h"

#include <cmath>
#include <limits>

namespace brevanox {
namespace {

std::optional<std::int64_t> _as_int64(const nlohmann::json& value, number_rule rule) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
      return value.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
      const auto unsigned_value = value.get<std::uint64_t>();
      if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
      }
      return static_cast<std::int64_t>(unsigned_value);
    }
    case nlohmann::json::value_t::number_float: {
      if (rule == number_rule::integers) return std::nullopt;
      const double real = value.get<double>();
      if (!std::isfinite(real) || std::trunc(real) != real) return std::nullopt;
      // [-2^63, 2^63) holds exactly the doubles that convert to int64.
      constexpr double LIMIT = 9223372036854775808.0;
      if (real < -LIMIT || real >= LIMIT) return std::nullopt;
      return static_cast<std::int64_t>(real);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::int64_t> whole_number(const nlohmann::json& value, std::int64_t lo, std::int64_t hi,
                                         number_rule rule) {
  const auto number = _as_int64(value, rule);
  if (!number || *number < lo || *number > hi) return std::nullopt;
  return number;
}

}  // namespace brevanox
