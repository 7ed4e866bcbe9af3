#pragma once
// SHA-256 of a text, for keys that every device must compute alike (the
// public directory's queue key).
#include <string>
#include <string_view>

namespace brevanox {

// The digest of the text's bytes as 64 lower-case hexadecimal digits; empty
// only when the library could not compute it (out of memory).
std::string sha256_hex(std::string_view text);

}  // namespace brevanox
