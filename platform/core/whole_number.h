#pragma once
// The one check every number from a file or a peer passes before use.
//
// The rule for every record from outside: a whole number is written as a JSON
// integer; a float is refused, even one with a whole value such as 3.0, so a
// record means exactly what it says and reads back as it was written. Only the
// readers of older stored formats that wrote whole numbers as floats (earlier
// saved matches, their groups and round lengths) and of online rooms' messages
// and lobby attributes pass number_rule::stored_floats, and say so where they do.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace brevanox {

enum class number_rule {
  integers,       // JSON integers only
  stored_floats,  // also finite integral floats, for older stored formats
};

// The value as a whole number in [lo, hi] under the rule. Booleans, texts,
// null, arrays and objects are not numbers; unsigned integers above INT64_MAX
// are refused.
std::optional<std::int64_t> whole_number(const nlohmann::json& value, std::int64_t lo, std::int64_t hi,
                                         number_rule rule = number_rule::integers);

}  // namespace brevanox
