// The image-map and three-player-map manifest readers must refuse any bytes
// whole or give layouts whose geometry holds, never crash. An accepted table,
// written out again in the manifest's own shape, reads back equal.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"

namespace {

using nlohmann::json;
namespace sm = brevanox::supplied_maps32;
namespace tri = brevanox::triangular_maps42;

json _rect(const brevanox::FieldRectF& r) { return json::array({r.x, r.y, r.width, r.height}); }

json _point(const brevanox::FieldPointF& p) { return json::array({p.x, p.y}); }

std::string _write(const sm::LayoutTable& table) {
  json maps = json::object();
  for (const auto& [id, layout] : table) {
    json obstacles = json::array();
    for (const auto& o : layout.obstacles) obstacles.push_back({{"id", o.id}, {"rect", _rect(o.rect)}});
    maps[id] = {{"bounds", {layout.bounds.x, layout.bounds.y}},
                {"pixels", {layout.pixels.x, layout.pixels.y}},
                {"playable_bounds", _rect(layout.playable_bounds)},
                {"obstacles", std::move(obstacles)},
                {"image", layout.image}};
  }
  return maps.dump();
}

std::string _write(const tri::LayoutTable& table) {
  json maps = json::object();
  for (const auto& [id, layout] : table) {
    json obstacles = json::array();
    for (const auto& o : layout.obstacles) {
      json polygon = json::array();
      for (const auto& p : o.polygon) polygon.push_back(_point(p));
      obstacles.push_back({{"id", o.id}, {"polygon", std::move(polygon)}});
    }
    json uv = json::array();
    for (const auto& p : layout.uv_vertices) uv.push_back(_point(p));
    maps[id] = {{"image", layout.image}, {"uv_vertices", std::move(uv)}, {"obstacles", std::move(obstacles)}};
  }
  return json{{"version", 1}, {"maps", std::move(maps)}}.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    if (sm::parse_layouts(_write(*table)) != table) __builtin_trap();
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
    if (tri::parse_layouts(_write(*table)) != table) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();
  }
  return 0;
}
