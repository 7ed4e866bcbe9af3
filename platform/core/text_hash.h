#pragma once
// A 32-bit hash of a text that is the same on every build and platform, used
// to seed presentation generators from names (FNV-1a over the UTF-8 bytes).
#include <cstdint>
#include <string_view>

namespace brevanox {

constexpr std::uint32_t text_hash32(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace brevanox
