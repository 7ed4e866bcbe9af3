// The image-map and three-player-map manifest readers must refuse any bytes
// whole or give layouts whose geometry holds, never crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace sm = brevanox::supplied_maps32;
  namespace tri = brevanox::triangular_maps42;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  if (const auto table = sm::parse_layouts(bytes, &why)) {
    for (const auto& [id, layout] : *table) {
      const auto elevation = sm::camera_elevation(layout);
      if (!elevation || !std::isfinite(*elevation)) __builtin_trap();
      const auto cells = sm::anchors(layout, "ffa4", 3);
      if (!cells || cells->size() < 48 || cells->size() > 80) __builtin_trap();
      if (sm::obstacles(layout).size() != layout.obstacles.size() + 4) __builtin_trap();
    }
  } else if (why.empty()) {
    __builtin_trap();
  }
  why.clear();
  if (const auto table = tri::parse_layouts(bytes, &why)) {
    for (const auto& [id, layout] : *table) {
      if (layout.uv_vertices.size() != 3) __builtin_trap();
      for (const auto& o : tri::obstacles(layout)) {
        if (o.polygon.size() < 3 || o.obstacle_x < 0 || o.obstacle_y < 0) __builtin_trap();
      }
    }
  } else if (why.empty()) {
    __builtin_trap();
  }
  return 0;
}
