#pragma once
// Input checks shared by the files of match_session (one per phase); not
// part of the session's interface.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/whole_number.h"

namespace brevanox::match_session_parts {

using nlohmann::json;

// A value taken from outside as a seat, team, index, cell or experience: a
// whole number (2.0 counts as 2) within [lo, hi].
inline std::optional<std::int64_t> _whole(const json& value, std::int64_t lo, std::int64_t hi) {
  return whole_number(value, lo, hi);
}

// A purchase or reinforcement count, or a battle's rewards and building
// income: it must be held as an integer (a float, even 2.0, is refused)
// within [lo, hi].
inline std::optional<std::int64_t> _integer(const json& value, std::int64_t lo, std::int64_t hi) {
  return whole_number(value, lo, hi, number_rule::integers);
}

inline std::optional<int> _int(const json& value) {
  const auto v = _whole(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

inline std::optional<std::vector<std::int64_t>> _integer_list(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::int64_t> out;
  out.reserve(value.size());
  for (const json& entry : value) {
    const auto v = _integer(entry, std::numeric_limits<std::int64_t>::min(),
                            std::numeric_limits<std::int64_t>::max());
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

inline std::size_t _index(int i) { return static_cast<std::size_t>(i); }

}  // namespace brevanox::match_session_parts
