#pragma once
// The reader for JSON from outside (files, peers): either the whole text is
// one well-formed JSON value within the limits, or nothing is returned.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brevanox::strict_json {

// Refuses, with a short English reason in *why:
// - more than max_bytes bytes;
// - invalid UTF-8 anywhere, a NUL byte anywhere, and a leading byte-order mark;
// - nesting of arrays and objects deeper than max_depth (a scalar has depth 0,
//   "[]" depth 1, "[{}]" depth 2);
// - a key repeated in one object;
// - NaN, Infinity, comments, or any other non-standard token;
// - a float that overflows, and an integer too large for 64 bits (it is never
//   turned into a float);
// - anything but whitespace after the value, and empty input.
// Integers stay integers (number_integer, or number_unsigned when positive);
// numbers with a fraction or an exponent are floats. Never throws: running
// out of memory is refused as "out of memory", anything else unexpected as
// "internal error".
std::optional<nlohmann::json> parse(std::string_view bytes, std::size_t max_bytes, std::size_t max_depth = 32,
                                    std::string* why = nullptr);

// True when value is an object whose keys are exactly these (each listed once).
bool has_exact_keys(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

}  // namespace brevanox::strict_json
