#include "battle_view/core/ground/ground_site.h"

#include <cmath>
#include <cstdint>

#include "battle_view/core/ground/realistic_materials.h"
#include "battle_view/core/mesh/mesh_kit.h"

namespace brevanox {

void ground_site::_sandbags(figure_tree& terrain, Vec3 pos, bool along_z) {
  const node_id wall = terrain.add(figure_tree::ROOT, figure_node_kind::pivot, "Sandbags");
  terrain.at(wall).position = {static_cast<float>(pos.x), static_cast<float>(pos.y), static_cast<float>(pos.z)};
  if (!along_z) terrain.at(wall).rotation = terrain_kit::yaw(1.5707963267948966);
  const material_ref cloth = realistic_materials::surface("denim_fabric_05", from_hex(0xa9a18c), 1.3f);
  const mesh_ref bag = mesh_kit::rounded_box({0.5f, 0.28f, 0.78f}, 0.13f);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      const node_id id = terrain.add(wall, figure_node_kind::mesh, "Sandbag");
      terrain.at(id).mesh = bag;
      terrain.at(id).material = cloth;
      terrain.at(id).position = {0.0f, 0.25f * static_cast<float>(r) + 0.13f,
                                 (static_cast<float>(c) - 0.5f) * 0.8f + 0.13f * static_cast<float>(r)};
    }
  }
}

void ground_site::_tent(figure_tree& terrain, Vec3 pos) {
  static const mesh_ref canvas = [] {
    auto mesh = std::make_shared<triangle_mesh>();
    constexpr int around = 18;
    constexpr int along = 6;
    for (int i = 0; i <= around; ++i) {
      for (int j = 0; j <= along; ++j) {
        const double a = 3.14159265358979323846 * i / around;
        const double z = -1.7 + 3.4 * j / along;
        mesh->add_vertex({static_cast<float>(-std::cos(a) * 1.35),
                          static_cast<float>(std::sin(a) * 1.85 + 0.1 - std::abs(std::sin(2.8 * z)) * 0.045),
                          static_cast<float>(z)},
                         {static_cast<float>(-std::cos(a)), static_cast<float>(std::sin(a)), 0.0f},
                         {static_cast<float>(i) / around, static_cast<float>(j) / along});
      }
    }
    const auto at = [](int i, int j) { return static_cast<std::uint32_t>(i * (along + 1) + j); };
    for (int i = 0; i < around; ++i) {
      for (int j = 0; j < along; ++j) {
        // Wound to face outwards, the side its normals point to: a renderer
        // drawing both faces shades a back face with the normal flipped.
        mesh->add_triangle(at(i, j), at(i, j + 1), at(i + 1, j));
        mesh->add_triangle(at(i + 1, j), at(i, j + 1), at(i + 1, j + 1));
      }
    }
    mesh->close_surface();
    mesh->generate_tangents();
    mesh->compute_bounds();
    return mesh_ref(mesh);
  }();
  static const material_ref cloth = [] {
    plain_material copy = *realistic_materials::surface("denim_fabric_05", from_hex(0xcbc1a2), 1.7f);
    copy.two_sided = true;
    return std::make_shared<const plain_material>(std::move(copy));
  }();
  const vec3 p{static_cast<float>(pos.x), static_cast<float>(pos.y), static_cast<float>(pos.z)};
  const node_id tent = terrain.add(figure_tree::ROOT, figure_node_kind::mesh, "TentCanvas");
  terrain.at(tent).mesh = canvas;
  terrain.at(tent).material = cloth;
  terrain.at(tent).position = p;
  const mesh_ref panel = mesh_kit::box({1.05f, 1.1f, 0.04f});
  const mesh_ref peg = mesh_kit::box({0.06f, 0.55f, 0.06f});
  for (const float e : {-1.0f, 1.0f}) {
    const node_id id = terrain.add(figure_tree::ROOT, figure_node_kind::mesh, "TentPanel");
    terrain.at(id).mesh = panel;
    terrain.at(id).material = terrain_kit::plain(from_hex(0x4d5742));
    terrain.at(id).position = p + vec3{0.0f, 0.56f, 1.69f * e};
  }
  for (const float e : {-1.0f, 1.0f}) {
    for (const float k : {-1.0f, 1.0f}) {
      const node_id id = terrain.add(figure_tree::ROOT, figure_node_kind::mesh, "TentPeg");
      terrain.at(id).mesh = peg;
      terrain.at(id).material = terrain_kit::plain(from_hex(0x827b5d));
      terrain.at(id).position = p + vec3{1.65f * k, 0.22f, 1.85f * e};
    }
  }
}

}  // namespace brevanox
