#pragma once
// The values every reader of a whole number is tried with: one inside the
// range as an integer, as a float without a fraction and with one, as text
// and as a truth value, NaN and 1e300, and the range's edges as integers and
// as floats with the nearest refused values past them.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brevanox::testing_support {

struct NumberProbe {
  nlohmann::json value;
  std::optional<std::int64_t> whole;  // what the reader must take it as; empty: refused
};

// `inside` lies in [lo, hi]; `step` is the distance from an edge to the
// nearest value past it. With `floats` false the reader takes no float,
// 3.0 included.
inline std::vector<NumberProbe> number_probes(std::int64_t inside, std::int64_t lo, std::int64_t hi,
                                              std::int64_t step = 1, bool floats = true) {
  using nlohmann::json;
  const auto real = [&](std::int64_t v) -> NumberProbe {
    return {json(static_cast<double>(v)), floats ? std::optional<std::int64_t>(v) : std::nullopt};
  };
  return {
      {json(inside), inside},
      real(inside),
      {json(static_cast<double>(inside) + 0.5), std::nullopt},
      {json(std::to_string(inside)), std::nullopt},
      {json(true), std::nullopt},
      {json(nullptr), std::nullopt},
      {json(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
      {json(1e300), std::nullopt},
      {json(lo), lo},
      {json(hi), hi},
      real(lo),
      real(hi),
      {json(lo - step), std::nullopt},
      {json(hi + step), std::nullopt},
  };
}

}  // namespace brevanox::testing_support
