// The prop size manifest reader must refuse any bytes whole, never crash. An
// accepted table, written out again, reads back equal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "rules/maps/battlefields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto table = brevanox::battlefields::parse_sizes(bytes, &why);
  if (table) {
    nlohmann::json written = nlohmann::json::array();
    for (const auto& [id, dims] : *table) {
      if (id.empty() || !(dims.x > 0.0f) || !(dims.y > 0.0f) || !(dims.z > 0.0f)) __builtin_trap();
      written.push_back({{"id", id}, {"dimensions", {dims.x, dims.y, dims.z}}});
    }
    if (brevanox::battlefields::parse_sizes(written.dump()) != table) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();
  }
  return 0;
}
