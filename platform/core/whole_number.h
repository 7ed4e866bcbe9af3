#pragma once
// The one check every number from a file or a peer passes before use.
//
// A whole number is a JSON integer, or a finite float without a fraction:
// JSON numbers may arrive as floats, so 3.0 counts as 3 (and reads back as
// the integer 3). Only where a record says a value must be held as an
// integer (a purchase count, a reinforcement, a battle's rewards and
// building income) does a reader pass number_rule::integers, which refuses
// every float, 2.0 included.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace brevanox {

enum class number_rule {
  whole,     // JSON integers and finite integral floats
  integers,  // JSON integers only
};

// The value as a whole number in [lo, hi] under the rule. Booleans, texts,
// null, arrays and objects are not numbers; unsigned integers above INT64_MAX
// are refused.
std::optional<std::int64_t> whole_number(const nlohmann::json& value, std::int64_t lo, std::int64_t hi,
                                         number_rule rule = number_rule::whole);

}  // namespace brevanox
