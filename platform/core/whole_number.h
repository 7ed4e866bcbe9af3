#pragma once
// The one check every number from a file or a peer passes before use: an
// integer, or a float that is finite and integral, within inclusive bounds.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace brevanox {

// The value as a whole number when it is a JSON integer, or a finite integral
// float, in [lo, hi]. Booleans, texts, null, arrays and objects are not
// numbers; unsigned integers above INT64_MAX are refused.
std::optional<std::int64_t> whole_number(const nlohmann::json& value, std::int64_t lo, std::int64_t hi);

bool is_whole_number(const nlohmann::json& value, std::int64_t lo, std::int64_t hi);

}  // namespace brevanox
