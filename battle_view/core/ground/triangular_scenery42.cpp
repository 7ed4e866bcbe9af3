#include "battle_view/core/ground/triangular_scenery42.h"

#include <array>
#include <memory>

#include "battle_view/core/ground/ground_site.h"

namespace brevanox::triangular_scenery42 {

std::optional<Vec2> image_point(Vec2 uv, const TriangularLayout& data) {
  if (data.uv_vertices.size() < 3) return std::nullopt;
  const auto d = [](float v) { return static_cast<double>(v); };
  const FieldPointF top = data.uv_vertices[0];
  const FieldPointF right = data.uv_vertices[1];
  const FieldPointF left = data.uv_vertices[2];
  const double across = d(right.x) - d(left.x);
  const double down = d(right.y) - d(top.y);
  if (across == 0.0 || down == 0.0) return std::nullopt;
  const double horizontal = (uv.x - d(top.x)) / across;
  const double vertical = (uv.y - d(top.y)) / down;
  const FieldPointF t = triangular_maps42::VERTICES[0];
  const FieldPointF r = triangular_maps42::VERTICES[1];
  const FieldPointF l = triangular_maps42::VERTICES[2];
  return Vec2{d(t.x) + (d(r.x) - d(l.x)) * horizontal, d(t.y) + (d(r.y) - d(t.y)) * vertical};
}

bool build(ground_site& stage, figure_tree& terrain) {
  const TriangularLayout layout = triangular_maps42::definition(*stage.maps, stage.battlefield);
  const std::array<Vec2, 4> corners = {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}};
  auto quad = std::make_shared<triangle_mesh>();
  for (const Vec2 c : corners) {
    const std::optional<Vec2> field = image_point(c, layout);
    if (!field || layout.image.empty()) return false;
    const Vec3 w = stage.world_point(*field);
    quad->add_vertex({static_cast<float>(w.x), 0.0f, static_cast<float>(w.z)}, {0.0f, 1.0f, 0.0f},
                     {static_cast<float>(c.x), static_cast<float>(c.y)});
  }
  quad->add_triangle(0, 1, 2);
  quad->add_triangle(0, 2, 3);
  quad->close_surface();
  quad->compute_bounds();
  plain_material look;
  look.name = "TriangularArtwork";
  look.glow = true;
  look.albedo_texture = layout.image;
  look.alpha_scissor = 0.1f;
  look.mipmaps = true;
  look.two_sided = true;
  const node_id holder = terrain.add(figure_tree::ROOT, figure_node_kind::pivot, "TriangularTerrain42");
  const node_id ground = terrain.add(holder, figure_node_kind::mesh, "TriangularGround");
  terrain.at(ground).mesh = quad;
  terrain.at(ground).material = std::make_shared<const plain_material>(std::move(look));
  terrain.at(ground).casts_shadows = false;
  return true;
}

}  // namespace brevanox::triangular_scenery42
