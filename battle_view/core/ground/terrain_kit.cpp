#include "battle_view/core/ground/terrain_kit.h"

#include <cmath>
#include <map>
#include <string>

namespace brevanox::terrain_kit {
namespace {

void _copy(figure_tree& into, node_id parent, const figure_tree& from, node_id id) {
  const figure_node& source = from.at(id);
  const node_id made = into.add(parent, source.kind, source.name);
  figure_node& n = into.at(made);
  n.position = source.position;
  n.rotation = source.rotation;
  n.scale = source.scale;
  n.visible = source.visible;
  n.mesh = source.mesh;
  n.material = source.material;
  n.casts_shadows = source.casts_shadows;
  for (const node_id child : source.children) {
    if (from.alive(child)) _copy(into, made, from, child);
  }
}

}  // namespace

node_id graft(figure_tree& into, node_id parent, const figure_tree& from, std::string name) {
  const node_id pivot = into.add(parent, figure_node_kind::pivot, std::move(name));
  for (const node_id child : from.children(figure_tree::ROOT)) {
    if (from.alive(child)) _copy(into, pivot, from, child);
  }
  return pivot;
}

mesh_bounds bounds_in(const figure_tree& tree, node_id id, node_id ancestor) {
  mesh_bounds out;
  std::vector<node_id> nodes = tree.descendants(id);
  nodes.push_back(id);
  for (const node_id n : nodes) {
    const figure_node& f = tree.at(n);
    if (f.kind != figure_node_kind::mesh || !f.mesh || f.mesh->bounds.empty) continue;
    const affine m = tree.transform_to(n, ancestor);
    const mesh_bounds& b = f.mesh->bounds;
    for (int k = 0; k < 8; ++k) {
      out.add(m.apply({(k & 1) ? b.max.x : b.min.x, (k & 2) ? b.max.y : b.min.y, (k & 4) ? b.max.z : b.min.z}));
    }
  }
  return out;
}

material_ref plain(rgba color) {
  static std::map<rgba, material_ref> cache;
  if (const auto it = cache.find(color); it != cache.end()) return it->second;
  plain_material look;
  look.color = color;
  look.roughness = 0.94f;
  look.transparent = color.a < 1.0f;
  auto made = std::make_shared<const plain_material>(std::move(look));
  cache.emplace(color, made);
  return made;
}

void set_param(plain_material& material, std::string_view name, shader_param::value_type value) {
  for (shader_param& p : material.params) {
    if (p.name == name) {
      p.value = std::move(value);
      return;
    }
  }
  material.params.push_back({std::string(name), std::move(value)});
}

quat yaw(double radians) { return axis_angle({0.0f, 1.0f, 0.0f}, static_cast<float>(radians)); }

}  // namespace brevanox::terrain_kit
