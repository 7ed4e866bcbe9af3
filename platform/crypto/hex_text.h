#pragma once
// Bytes written as lower-case hexadecimal, two digits per byte.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brevanox {

inline std::string lower_hex(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const auto b : bytes) {
    hex.push_back(DIGITS[b >> 4]);
    hex.push_back(DIGITS[b & 15u]);
  }
  return hex;
}

}  // namespace brevanox
