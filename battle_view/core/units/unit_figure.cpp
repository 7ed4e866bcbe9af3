#include "battle_view/core/units/unit_figure.h"

#include "battle_view/core/mesh/mesh_batch.h"
#include "battle_view/core/mesh/mesh_kit.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/supplied_army30.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

namespace brevanox {
namespace {

using material_key = std::tuple<rgba, bool, bool>;

std::map<material_key, material_ref>& mats() {
  static std::map<material_key, material_ref> cache;
  return cache;
}

std::map<std::string, mesh_ref>& presentation_meshes() {
  static std::map<std::string, mesh_ref> cache;
  return cache;
}

std::string radius_key(const char* prefix, float radius) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%g", prefix, static_cast<double>(radius));
  return text;
}

constexpr rgba HEALTH_BACK = from_hex(0x15232a);
constexpr rgba FLASH_LASER = from_hex(0x80efff);
constexpr rgba FLASH_PLAIN = from_hex(0xfff2a2);
constexpr vec3 HEALTH_BACK_SIZE{1.2f, 0.1f, 0.0f};
constexpr vec3 HEALTH_FILL_SIZE{1.14f, 0.065f, 0.0f};

// Presentation meshes are made from their key's parameters the first time.
mesh_ref make_presentation(const std::string& key, float inner_radius, float flash_r, bool fill) {
  auto& cache = presentation_meshes();
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  mesh_ref mesh;
  if (key.rfind("ring/", 0) == 0) {
    mesh = mesh_kit::torus(inner_radius, inner_radius + 0.055f, 24, 5);
  } else if (key.rfind("flash/", 0) == 0) {
    mesh = mesh_kit::cylinder(0.0f, 0.55f * flash_r, 2.8f * flash_r, 8, 1);
  } else {
    const vec3 size = fill ? HEALTH_FILL_SIZE : HEALTH_BACK_SIZE;
    mesh = mesh_kit::quad(size.x, size.y);
  }
  cache.emplace(key, mesh);
  return mesh;
}

}  // namespace

rgba faction_paint(std::string_view faction) {
  if (faction == "Aegis") return from_hex(0xc4a674);
  if (faction == "Forge") return from_hex(0x75864b);
  if (faction == "Dune") return from_hex(0x9e855a);
  return from_hex(0x9b9787);
}

rgba seat_accent(int seat) {
  constexpr rgba ACCENTS[4] = {from_hex(0x51dccc), from_hex(0xf28762), from_hex(0xb497f2), from_hex(0xe6bf59)};
  return ACCENTS[std::clamp(seat, 0, 3)];
}

material_ref mat(rgba color, bool glow, bool billboard) {
  auto& cache = mats();
  const material_key key{color, glow, billboard};
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  plain_material m;
  m.color = color;
  m.glow = glow;
  m.billboard = billboard;
  auto made = std::make_shared<const plain_material>(std::move(m));
  cache.emplace(key, made);
  return made;
}

std::size_t material_count() { return mats().size(); }

mesh_ref presentation_mesh(const std::string& key) {
  const auto it = presentation_meshes().find(key);
  return it == presentation_meshes().end() ? nullptr : it->second;
}

// ---- primitive builders ----

node_id unit_figure::part(mesh_ref mesh, vec3 pos, rgba color, node_id parent, bool glow) {
  const node_id id = tree.add(parent, figure_node_kind::mesh);
  figure_node& node = tree.at(id);
  node.mesh = std::move(mesh);
  node.material = mat(color, glow);
  node.position = pos;
  return id;
}

node_id unit_figure::box(vec3 dim, vec3 pos, rgba color, node_id parent) {
  return part(mesh_kit::box(dim), pos, color, parent);
}

node_id unit_figure::rounded_box(vec3 dim, vec3 pos, rgba color, node_id parent, float radius) {
  return part(mesh_kit::rounded_box(dim, radius), pos, color, parent);
}

node_id unit_figure::cylinder(float radius, float height, vec3 pos, rgba color, node_id parent) {
  return part(mesh_kit::cylinder(radius, radius, height, 12, 1), pos, color, parent);
}

node_id unit_figure::cylinder_along_z(float radius, float length, vec3 pos, rgba color, node_id parent) {
  const node_id id = cylinder(radius, length, pos, color, parent);
  tree.at(id).rotation = axis_angle({1.0f, 0.0f, 0.0f}, PI_F * 0.5f);
  return id;
}

node_id unit_figure::cylinder_across(float radius, float width, vec3 pos, rgba color, node_id parent) {
  const node_id id = cylinder(radius, width, pos, color, parent);
  tree.at(id).rotation = axis_angle({0.0f, 0.0f, 1.0f}, PI_F * 0.5f);
  return id;
}

node_id unit_figure::sphere(float radius, vec3 pos, rgba color, node_id parent, bool glow, float height_scale) {
  return part(mesh_kit::sphere(radius, 2.0f * radius * height_scale, 12, 6), pos, color, parent, glow);
}

node_id unit_figure::capsule_z(float radius, float length, vec3 pos, rgba color, node_id parent) {
  return part(mesh_kit::capsule_z(radius, length, 12, 5), pos, color, parent);
}

node_id unit_figure::pivot(vec3 pos, node_id parent, std::string name) {
  const node_id id = tree.add(parent, figure_node_kind::pivot, std::move(name));
  tree.at(id).position = pos;
  return id;
}

node_id unit_figure::wing(vec3 a, vec3 b, vec3 c) {
  const node_id id = part(mesh_kit::triangle_up(a, b, c), {}, paint, body);
  plain_material copy = *mat(paint);
  copy.two_sided = true;
  tree.at(id).material = std::make_shared<const plain_material>(copy);
  return id;
}

// ---- tables ----

std::string unit_figure::model_path(std::string_view id) {
  std::string supplied = supplied_army30::model_path(id);
  if (!supplied.empty()) return supplied;
  return "assets/models/" + std::string(id) + ".glb";
}

std::vector<std::string> unit_figure::model_paths(std::string_view id) { return {model_path(id)}; }

float unit_figure::flash_radius(std::string_view id) { return id == "aegis_laser" ? 0.09f : 0.16f; }

float unit_figure::ring_radius(const UnitSpec& spec) {
  if (spec.mine) return 0.64f;
  return spec.category == unit_category::infantry ? 0.58f : 0.82f;
}

float unit_figure::health_bar_height(std::string_view id, const UnitSpec& spec) {
  float height = spec.category == unit_category::infantry ? 2.05f
                 : spec.category == unit_category::air    ? AIR_HEIGHT + 1.7f
                                                          : 2.15f;
  if (id == "forge_lancer" || id == "forge_bulwark" || id == "forge_ember") height = 2.5f;
  if (id == "aegis_horizon" || id == "forge_barrage") height = 3.7f;
  if (spec.stationary) height = id == "field_wall" ? 1.9f : 2.65f;
  if (spec.mine) height = 0.75f;
  return height;
}

float unit_figure::category_scale(const UnitSpec& spec) {
  if (spec.category == unit_category::infantry || spec.stationary) return 1.0f;
  return spec.category == unit_category::air ? 1.8f : 1.15f;
}

// ---- build ----

void unit_figure::build(std::string_view id, int side, int army_group) {
  if (visuals_released || body != NO_NODE) return;
  kind = std::string(id);
  team = side;
  visual_key = army_group;
  const UnitSpec& spec = roster::get_unit(id);
  category = spec.category;
  stationary = spec.stationary;
  paint = faction_paint(spec.faction);
  accent = seat_accent(side);

  imported = import_models && _import_model();
  if (imported) {
    if (category == unit_category::air) {
      air_height = AIR_HEIGHT;
      tree.at(body).position.y = air_height;
    }
  } else {
    body = pivot({}, figure_tree::ROOT, "Body");
    if (category == unit_category::infantry) {
      _build_infantry();
    } else if (category == unit_category::air) {
      air_height = AIR_HEIGHT;
      tree.at(body).position.y = air_height;
      if (kind == "aegis_swift" || kind == "forge_jet") {
        _build_jet();
      } else {
        _build_helicopter();
      }
    } else {
      _build_vehicle();
    }
  }

  // Seat 0 faces the stage's -z, every other seat its +z.
  const float yaw = side == 0 ? 0.0f : PI_F;
  tree.at(body).rotation = axis_angle({0.0f, 1.0f, 0.0f}, yaw);
  hull_heading = yaw;
  turret_heading = yaw;
  if (turret != NO_NODE) {
    const quat q = tree.at(turret).rotation;
    turret_heading = yaw + 2.0f * std::atan2(q.y, q.w);
    turret_rest = tree.at(turret).position;
  }
  if (barrel != NO_NODE) {
    barrel_rest = tree.at(barrel).position;
    const node_id frame = tree.at(barrel).parent;
    const node_id axis_of = muzzle != NO_NODE ? muzzle : barrel;
    recoil_axis = normalized(tree.transform_to(axis_of, frame).apply_linear({0.0f, 0.0f, 1.0f}), {0.0f, 0.0f, 1.0f});
  }

  tree.at(body).scale = tree.at(body).scale * category_scale(spec);
  _add_presentation(spec);
  if (!imported && merge_parts) _merge_static_parts();
}

void unit_figure::_add_presentation(const UnitSpec& spec) {
  const float inner = ring_radius(spec);
  ring = tree.add(figure_tree::ROOT, figure_node_kind::mesh, "Ring");
  tree.at(ring).mesh = make_presentation(radius_key("ring/", inner), inner, 0.0f, false);
  tree.at(ring).material = mat(accent, true);
  tree.at(ring).position = {0.0f, 0.035f, 0.0f};

  float bar = health_bar_height(kind, spec);
  if (imported && !supplied_army30::model_path(kind).empty()) bar = std::max(bar, highest_visible_corner() + 0.28f);
  health_root = pivot({0.0f, bar, 0.0f}, figure_tree::ROOT, "HealthBar");
  const node_id back = tree.add(health_root, figure_node_kind::mesh, "HealthBack");
  tree.at(back).mesh = make_presentation("health/0", 0.0f, 0.0f, false);
  tree.at(back).material = mat(HEALTH_BACK, true, true);
  tree.at(back).casts_shadows = false;
  health_fill = tree.add(health_root, figure_node_kind::mesh, "HealthFill");
  tree.at(health_fill).mesh = make_presentation("health/1", 0.0f, 0.0f, true);
  tree.at(health_fill).material = mat(accent, true, true);
  tree.at(health_fill).position = {0.0f, 0.0f, 0.012f};
  tree.at(health_fill).casts_shadows = false;

  if (muzzle == NO_NODE) muzzle = pivot({0.0f, 1.0f, -0.7f}, body, "Muzzle");

  // The cone's base sits at the muzzle and its tip points along -z.
  const float r = flash_radius(kind);
  flash = tree.add(muzzle, figure_node_kind::mesh, "Flash");
  figure_node& cone = tree.at(flash);
  cone.mesh = make_presentation(radius_key("flash/", r), 0.0f, r, false);
  cone.material = mat(kind == "aegis_laser" ? FLASH_LASER : FLASH_PLAIN, true);
  cone.rotation = axis_angle({1.0f, 0.0f, 0.0f}, -PI_F * 0.5f);
  cone.position = {0.0f, 0.0f, -1.4f * r};
  cone.visible = false;
}

float unit_figure::highest_visible_corner() const {
  float top = 0.0f;
  bool any = false;
  std::vector<node_id> stack{body};
  while (!stack.empty()) {
    const node_id n = stack.back();
    stack.pop_back();
    const figure_node& node = tree.at(n);
    if (!node.visible) continue;
    if (node.kind == figure_node_kind::mesh && node.mesh && !node.mesh->bounds.empty) {
      const affine m = tree.transform_to(n, figure_tree::ROOT);
      const mesh_bounds& b = node.mesh->bounds;
      for (int corner = 0; corner < 8; ++corner) {
        const vec3 p{corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y, corner & 4 ? b.max.z : b.min.z};
        const float y = m.apply(p).y;
        top = any ? std::max(top, y) : y;
        any = true;
      }
    }
    stack.insert(stack.end(), node.children.begin(), node.children.end());
  }
  return top;
}

void unit_figure::_merge_static_parts() {
  const std::string prefix = kind + std::to_string(team);
  mesh_batch::combine(tree, body, prefix + "/body", false, wheels);
  if (turret != NO_NODE) mesh_batch::combine(tree, turret, prefix + "/turret");
  if (rotor != NO_NODE) mesh_batch::combine(tree, rotor, prefix + "/rotor");
  if (tail_rotor != NO_NODE) mesh_batch::combine(tree, tail_rotor, prefix + "/tail");
  for (std::size_t i = 0; i < legs.size(); ++i) {
    mesh_batch::combine(tree, legs[i], prefix + "/leg" + std::to_string(i));
  }
}

void unit_figure::release_visuals() {
  if (visuals_released) return;
  visuals_released = true;
  tree.at(figure_tree::ROOT).visible = false;
  tree.free(figure_tree::ROOT);
  body = turret = barrel = muzzle = rotor = tail_rotor = NO_NODE;
  flash = health_root = health_fill = ring = NO_NODE;
  legs.clear();
  wheels.clear();
  infantry_lods.clear();
  muzzle_attachment = NO_NODE;
  animator.reset();
  infantry_aim.reset();
  model_nodes.clear();
  animated_nodes_.clear();
}

}  // namespace brevanox
