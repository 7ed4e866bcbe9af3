#pragma once
// Room messages are JSON from peers whose encoders may write a whole number
// as 7.0: every whole number of a room message takes integral floats too.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/whole_number.h"

namespace brevanox::room_numbers {

inline std::optional<std::int64_t> whole(const nlohmann::json& value, std::int64_t low, std::int64_t high) {
  return whole_number(value, low, high);
}

}  // namespace brevanox::room_numbers
