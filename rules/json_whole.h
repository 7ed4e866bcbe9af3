#pragma once
// Whole-number reading of JSON values from files and peers.
#include <cmath>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace brevanox::json_whole {

// The whole value of a JSON number in [low, high]: an integer, or a finite
// real without fraction. Truth values, texts and everything else refuse.
inline std::optional<std::int64_t> whole(const nlohmann::json& value, std::int64_t low,
                                         std::int64_t high) {
  std::int64_t v = 0;
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(high < 0 ? 0 : high)) return std::nullopt;
    v = static_cast<std::int64_t>(u);
  } else if (value.is_number_integer()) {
    v = value.get<std::int64_t>();
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.0e15 || d > 9.0e15) return std::nullopt;
    v = static_cast<std::int64_t>(d);
  } else {
    return std::nullopt;
  }
  if (v < low || v > high) return std::nullopt;
  return v;
}

}  // namespace brevanox::json_whole
