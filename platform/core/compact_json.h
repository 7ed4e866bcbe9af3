#pragma once
// The one way JSON is printed for files, messages and hashes: compact, keys
// sorted (nlohmann::json keeps objects in a std::map), byte-stable.
//
// - No spaces or newlines; integers print as integers.
// - Floats print as the shortest text that reads back to the same double, and
//   always with a '.' or an exponent so they read back as floats: 0.5 -> "0.5",
//   1.0 -> "1.0", 1e20 -> "1e+20", 1e-7 -> "1e-07", -0.0 -> "-0.0". NaN and the
//   infinities print as "null" (strict_json never produces them).
// - Texts are written as raw UTF-8; only '"', '\\' and control characters are
//   escaped. Invalid UTF-8 inside a text is replaced by U+FFFD, so printing
//   never throws. An out-of-memory failure returns an empty string.
#include <string>

#include <nlohmann/json.hpp>

namespace brevanox {

std::string compact_dump(const nlohmann::json& value);

}  // namespace brevanox
