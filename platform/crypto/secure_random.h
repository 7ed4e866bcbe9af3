#pragma once
// Cryptographically secure random bytes from the operating system
// (getrandom), for ids, tags and codes that must be unguessable. A failed
// draw is reported, never replaced by a made-up value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brevanox {

// Fills every byte of out; false when the source failed (out is then
// unspecified and must not be used).
bool secure_random_fill(std::span<std::uint8_t> out);

// n fresh bytes, or nothing when the source failed.
std::optional<std::vector<std::uint8_t>> secure_random_bytes(std::size_t n);

// `bytes` fresh bytes written as 2 x bytes lower-case hexadecimal digits, or
// nothing when the source failed.
std::optional<std::string> random_hex(std::size_t bytes);

}  // namespace brevanox
