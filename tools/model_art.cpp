#include "tools/model_art.h"

#include "battle_view/core/mesh/mesh_batch.h"
#include "battle_view/core/mesh/mesh_kit.h"
#include "battle_view/core/units/unit_figure.h"
#include "rules/catalogue/roster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace brevanox::model_art {
namespace {

std::string hex(rgba c) {
  char text[8];
  auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  std::snprintf(text, sizeof text, "%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

bool is(rgba c, std::uint32_t value) { return hex(c) == hex(from_hex(value)); }

bool any_of(rgba c, std::initializer_list<std::uint32_t> values) {
  return std::any_of(values.begin(), values.end(), [&](std::uint32_t v) { return is(c, v); });
}

// The faction paint and its shades (the paint lightened, or darkened by at
// most 0.6) are the surfaces that wear the seat's colour.
bool paint_shade(rgba c, rgba paint) {
  constexpr float CLOSE = 2e-3f;
  const auto same = [](float x, float y) { return std::fabs(x - y) <= CLOSE; };
  const float dark = paint.r > 0.0f ? c.r / paint.r : 1.0f;
  if (dark >= 0.4f && dark <= 1.0f + CLOSE && same(c.g, paint.g * dark) && same(c.b, paint.b * dark)) return true;
  const float light = paint.r < 1.0f ? (c.r - paint.r) / (1.0f - paint.r) : 0.0f;
  return light >= -CLOSE && same(c.g, paint.g + light * (1.0f - paint.g)) &&
         same(c.b, paint.b + light * (1.0f - paint.b));
}

// How much of a palette surface the seat colour covers, authored into the
// vertex alpha as 1 - share: most of the paint, so that a side reads in its
// seat's colour at a glance, while a trace of the faction's tone stays.
constexpr float SEAT_SHARE = 0.8f;

bool hero_kind(std::string_view id) {
  return id == "aegis_guardian" || id == "forge_elite" || id == "aegis_laser" || id == "dune_siege";
}

// Collects materials by name and meshes, then writes nodes depth first.
class model_maker {
 public:
  model_maker(const unit_figure& figure, bool hero) : figure_(figure), hero_(hero) {}

  model_file model;

  int material(rgba color, bool cloth) {
    const std::string name = material_name(color, figure_.accent, cloth, hero_);
    if (const auto it = materials_.find(name); it != materials_.end()) return it->second;
    model_material made;
    made.name = name;
    const bool palette = name.rfind("UnitSurface", 0) == 0;
    made.base_color = palette ? rgba{} : color;
    made.metallic = name.rfind("metal", 0) == 0 || name.rfind("steel", 0) == 0 ? 0.6f : 0.0f;
    made.roughness = name.rfind("glass", 0) == 0 ? 0.25f : 0.8f;
    model.materials.push_back(made);
    const int index = static_cast<int>(model.materials.size() - 1);
    materials_.emplace(name, index);
    return index;
  }

  // A copy of the mesh whose surfaces carry their own named materials; the
  // palette surfaces take their colour into the vertex colours.
  int mesh(const std::string& name, const triangle_mesh& source, const material_ref& override_material, bool cloth) {
    auto mesh = std::make_shared<triangle_mesh>(source);
    model_mesh made;
    made.name = name;
    for (auto& surface : mesh->surfaces) {
      const material_ref& m = override_material ? override_material : surface.material;
      const rgba color = m ? m->color : rgba{};
      const int index = material(color, cloth && color == cloth_color());
      made.surface_materials.push_back(index);
      const bool palette = model.materials[static_cast<std::size_t>(index)].name.rfind("UnitSurface", 0) == 0;
      rgba painted = palette ? color : rgba{};
      if (palette && paint_shade(color, figure_.paint)) painted.a = 1.0f - SEAT_SHARE;
      for (std::uint32_t i = surface.first_index; i < surface.first_index + surface.index_count; ++i) {
        mesh->colors[mesh->indices[i]] = painted;
      }
      surface.material = nullptr;
    }
    made.mesh = std::move(mesh);
    model.meshes.push_back(std::move(made));
    return static_cast<int>(model.meshes.size() - 1);
  }

  // The figure's subtree at `id` as model nodes; returns the node index.
  int add_tree(node_id id) {
    const figure_node& node = figure_.tree.at(id);
    const int index = static_cast<int>(model.nodes.size());
    model.nodes.emplace_back();
    model_node made;
    made.name = node.name;
    made.translation = node.position;
    made.rotation = node.rotation;
    made.scale = node.scale;
    if (node.kind == figure_node_kind::mesh && node.mesh && !node.mesh->empty()) {
      if (made.name.empty() || made.name == "BatchedGeometry") made.name = parent_name(id) + "Mesh";
      made.mesh = mesh(made.name, *node.mesh, node.material, false);
    }
    for (const node_id child : node.children) {
      if (!figure_.tree.alive(child) || child == figure_.flash) continue;
      const int c = add_tree(child);
      made.children.push_back(c);
    }
    model.nodes[static_cast<std::size_t>(index)] = std::move(made);
    return index;
  }

  rgba cloth_color() const { return darkened(figure_.paint, 0.2f); }

 private:
  std::string parent_name(node_id id) const {
    const node_id parent = figure_.tree.at(id).parent;
    return parent == NO_NODE ? std::string("Part") : figure_.tree.at(parent).name;
  }

  const unit_figure& figure_;
  bool hero_;
  std::map<std::string, int> materials_;
};

// ---- vehicles and aircraft ----

constexpr rgba GUN = from_hex(0x3d4936);

model_file vehicle_model(std::string_view id) {
  unit_figure f;
  f.merge_parts = false;
  f.import_models = false;
  f.build(id, 0);
  figure_tree& tree = f.tree;
  figure_node& body = tree.at(f.body);
  body.position = {};
  body.rotation = {};
  body.scale = {1.0f, 1.0f, 1.0f};
  if (f.kind == "forge_hauler") body.scale = {1.15f, 1.15f, 1.15f};
  tree.free(f.flash);

  // The guns recoil on their own pivot.
  node_id barrel = NO_NODE;
  if (f.turret != NO_NODE) {
    const vec3 muzzle_at = tree.at(f.muzzle).position;
    barrel = f.pivot({0.0f, muzzle_at.y, -0.25f}, f.turret, "Barrel");
    for (const node_id child : std::vector<node_id>(tree.children(f.turret))) {
      const figure_node& part = tree.at(child);
      if (part.kind == figure_node_kind::mesh && part.material && part.material->color == GUN) {
        tree.reparent(child, barrel);
        tree.at(child).position = tree.at(child).position - tree.at(barrel).position;
      }
    }
    tree.reparent(f.muzzle, barrel);
    tree.at(f.muzzle).position = muzzle_at - tree.at(barrel).position;
  }
  // Wheels become pivots carrying their meshes.
  std::vector<node_id> wheel_pivots;
  for (std::size_t i = 0; i < f.wheels.size(); ++i) {
    const node_id wheel = f.wheels[i];
    const node_id hold = f.pivot(tree.at(wheel).position, f.body, "Wheel" + std::to_string(i));
    tree.reparent(wheel, hold);
    tree.at(wheel).position = {};
    tree.at(wheel).name = "Wheel" + std::to_string(i) + "Tyre";
    wheel_pivots.push_back(hold);
  }
  const std::string key = "art/" + f.kind;
  mesh_batch::combine(tree, f.body, key + "/body", false, wheel_pivots);
  if (f.turret != NO_NODE) mesh_batch::combine(tree, f.turret, key + "/turret");
  if (barrel != NO_NODE) mesh_batch::combine(tree, barrel, key + "/barrel");
  if (f.rotor != NO_NODE) mesh_batch::combine(tree, f.rotor, key + "/rotor");
  if (f.tail_rotor != NO_NODE) mesh_batch::combine(tree, f.tail_rotor, key + "/tail");

  model_maker maker(f, hero_kind(id));
  maker.model.roots.push_back(maker.add_tree(f.body));
  return std::move(maker.model);
}

// ---- stationary units ----

model_file stationary_model(std::string_view id) {
  unit_figure f;
  f.kind = std::string(id);
  const UnitSpec& spec = roster::get_unit(id);
  f.paint = faction_paint(spec.faction);
  f.accent = seat_accent(0);
  f.body = f.pivot({}, figure_tree::ROOT, "Body");
  const rgba paint = f.paint;
  const rgba dark = darkened(paint, 0.3f);
  constexpr rgba STONE = from_hex(0x8c8a80);
  constexpr rgba STEEL = from_hex(0x3d4936);
  constexpr rgba WINDOW = from_hex(0x29434a);
  constexpr rgba LAMP = from_hex(0xe4d6a1);
  constexpr rgba CROSS = from_hex(0xba4540);
  const node_id body = f.body;
  std::vector<node_id> pivots;
  if (spec.wall) {
    f.rounded_box({4.0f, 1.1f, 0.7f}, {0.0f, 0.55f, 0.0f}, STONE, body, 0.1f);
    for (int i = 0; i < 5; ++i) {
      f.box({0.45f, 0.3f, 0.7f}, {-1.6f + 0.8f * static_cast<float>(i), 1.25f, 0.0f}, darkened(STONE, 0.15f), body);
    }
    f.box({4.02f, 0.1f, 0.72f}, {0.0f, 0.85f, 0.0f}, f.accent, body);
  } else if (spec.mine) {
    f.cylinder(0.42f, 0.14f, {0.0f, 0.07f, 0.0f}, dark, body);
    f.cylinder(0.3f, 0.08f, {0.0f, 0.17f, 0.0f}, paint, body);
    f.cylinder(0.08f, 0.06f, {0.0f, 0.24f, 0.0f}, f.accent, body);
    for (const float x : {-0.22f, 0.22f}) f.box({0.05f, 0.05f, 0.3f}, {x, 0.22f, 0.0f}, STEEL, body);
  } else if (spec.income > 0 || spec.support_only) {
    f.rounded_box({1.9f, 1.1f, 1.6f}, {0.0f, 0.55f, 0.0f}, paint, body, 0.08f);
    f.box({2.05f, 0.14f, 1.75f}, {0.0f, 1.17f, 0.0f}, dark, body);
    f.box({1.2f, 0.4f, 1.0f}, {0.2f, 1.44f, 0.1f}, lightened(paint, 0.1f), body);
    f.cylinder(0.14f, 0.8f, {-0.6f, 1.6f, 0.4f}, STEEL, body);
    for (const float x : {-0.5f, 0.5f}) f.box({0.4f, 0.35f, 0.04f}, {x, 0.7f, -0.81f}, WINDOW, body);
    f.box({0.5f, 0.7f, 0.04f}, {0.0f, 0.35f, -0.81f}, dark, body);
    f.box({1.92f, 0.1f, 1.62f}, {0.0f, 0.95f, 0.0f}, f.accent, body);
    if (spec.support_only) {
      f.box({0.7f, 0.04f, 0.22f}, {0.0f, 1.66f, 0.1f}, CROSS, body);
      f.box({0.22f, 0.04f, 0.7f}, {0.0f, 1.66f, 0.1f}, CROSS, body);
    } else {
      f.box({0.3f, 0.12f, 0.04f}, {0.0f, 0.9f, -0.83f}, LAMP, body);
    }
  } else {
    // A gun tower: a base, a column and a turret with its barrels.
    f.rounded_box({1.6f, 0.5f, 1.6f}, {0.0f, 0.25f, 0.0f}, STONE, body, 0.1f);
    f.cylinder(0.5f, 1.2f, {0.0f, 1.1f, 0.0f}, paint, body);
    f.box({1.02f, 0.1f, 1.02f}, {0.0f, 1.1f, 0.0f}, f.accent, body);
    f.turret = f.pivot({0.0f, 1.75f, 0.0f}, body, "Turret");
    f.rounded_box({0.9f, 0.45f, 0.9f}, {0.0f, 0.2f, 0.0f}, dark, f.turret, 0.1f);
    f.box({0.92f, 0.06f, 0.3f}, {0.0f, 0.38f, 0.1f}, f.accent, f.turret);
    const node_id barrel = f.pivot({0.0f, 0.22f, -0.4f}, f.turret, "Barrel");
    for (const float x : {-0.12f, 0.12f}) f.cylinder_along_z(0.07f, 0.9f, {x, 0.0f, -0.45f}, STEEL, barrel);
    f.muzzle = f.pivot({0.0f, 0.0f, -0.9f}, barrel, "Muzzle");
    pivots.push_back(barrel);
  }
  const std::string key = "art/" + f.kind;
  mesh_batch::combine(f.tree, body, key + "/body");
  if (f.turret != NO_NODE) mesh_batch::combine(f.tree, f.turret, key + "/turret");
  for (const node_id p : pivots) mesh_batch::combine(f.tree, p, key + "/barrel");
  if (f.muzzle == NO_NODE) f.muzzle = f.pivot({0.0f, 1.0f, -0.7f}, body, "Muzzle");
  model_maker maker(f, hero_kind(id));
  maker.model.roots.push_back(maker.add_tree(body));
  return std::move(maker.model);
}

// ---- soldiers ----

struct bone_rest {
  int parent;
  vec3 at;  // in the body's frame
};

constexpr bone_rest REST[] = {
    {-1, {0.0f, 0.9f, 0.0f}},      // Hips
    {0, {0.0f, 1.02f, 0.0f}},      // Spine
    {1, {0.0f, 1.22f, 0.0f}},      // Chest
    {2, {0.0f, 1.52f, 0.0f}},      // Head
    {2, {-0.44f, 1.34f, -0.05f}},  // ArmLeft
    {2, {0.44f, 1.34f, -0.05f}},   // ArmRight
    {0, {-0.18f, 0.69f, 0.0f}},    // LegLeft
    {0, {0.18f, 0.69f, 0.0f}},     // LegRight
};
constexpr int HIPS = 0, SPINE = 1, CHEST = 2, HEAD = 3, ARM_L = 4, ARM_R = 5, LEG_L = 6, LEG_R = 7;
constexpr int BONE_COUNT = 8;

vec3 local_rest(int bone) {
  const bone_rest& b = REST[bone];
  return b.parent < 0 ? b.at : b.at - REST[b.parent].at;
}

// The bone a part of the procedural soldier follows, by where it sits.
int bone_of(const figure_tree& tree, node_id part, node_id body, const std::vector<node_id>& legs) {
  for (std::size_t i = 0; i < legs.size(); ++i) {
    if (tree.at(part).parent == legs[i]) return i == 0 ? LEG_L : LEG_R;
  }
  const vec3 c = tree.transform_to(part, body).offset;
  if (c.y >= 1.45f) return HEAD;
  if (c.z < -0.25f && std::fabs(c.x) < 0.3f && c.y > 0.85f) return CHEST;  // the weapon
  if (std::fabs(c.x) >= 0.3f && c.y > 0.9f) return c.x < 0.0f ? ARM_L : ARM_R;
  if (c.y < 0.85f) return HIPS;
  return CHEST;
}

// One level: the parts (all, or only the bigger ones) merged into the
// body's frame, each vertex bound to its part's bone. Level 2 draws every
// part as its bounding box.
triangle_mesh soldier_level(const unit_figure& f, const std::vector<node_id>& parts, const std::vector<int>& bones,
                            int level) {
  triangle_mesh out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const figure_node& node = f.tree.at(parts[i]);
    const mesh_bounds& b = node.mesh->bounds;
    const vec3 size = b.max - b.min;
    const float volume = size.x * size.y * size.z;
    if (level >= 1 && volume < 0.004f) continue;
    triangle_mesh piece;
    if (level == 2) {
      figure_tree scratch;
      const node_id n = scratch.add(figure_tree::ROOT, figure_node_kind::mesh);
      auto box = std::make_shared<triangle_mesh>(mesh_kit::box_data(size));
      box->surfaces.clear();
      box->close_surface(node.material);
      scratch.at(n).mesh = box;
      const affine m = f.tree.transform_to(parts[i], f.body);
      const vec3 centre = (b.min + b.max) * 0.5f;
      scratch.at(n).position = m.apply(centre);
      // Keep the part's rotation: the arms are tilted.
      scratch.at(n).rotation = node.rotation;
      piece = mesh_batch::merge(scratch, figure_tree::ROOT, {n});
    } else {
      piece = mesh_batch::merge(f.tree, f.body, {parts[i]});
      for (auto& s : piece.surfaces) s.material = node.material;
    }
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    const auto first = static_cast<std::uint32_t>(out.indices.size());
    for (std::size_t v = 0; v < piece.positions.size(); ++v) {
      out.positions.push_back(piece.positions[v]);
      out.normals.push_back(piece.normals[v]);
      out.uvs.push_back(piece.uvs[v]);
      out.colors.push_back(piece.colors[v]);
      out.tangents.push_back(piece.tangents[v]);
      out.joints.push_back({static_cast<std::uint16_t>(bones[i]), 0, 0, 0});
      out.weights.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    }
    for (const std::uint32_t index : piece.indices) out.indices.push_back(base + index);
    // One surface per part for now; parts of one material are joined below.
    out.surfaces.push_back({first, static_cast<std::uint32_t>(out.indices.size()) - first, node.material});
  }
  // Join runs by material, in order of first appearance.
  triangle_mesh joined = out;
  joined.indices.clear();
  joined.surfaces.clear();
  std::vector<material_ref> order;
  for (const auto& s : out.surfaces) {
    if (std::find(order.begin(), order.end(), s.material) == order.end()) order.push_back(s.material);
  }
  for (const auto& m : order) {
    const auto first = static_cast<std::uint32_t>(joined.indices.size());
    for (const auto& s : out.surfaces) {
      if (s.material != m) continue;
      joined.indices.insert(joined.indices.end(), out.indices.begin() + s.first_index,
                            out.indices.begin() + s.first_index + s.index_count);
    }
    joined.surfaces.push_back({first, static_cast<std::uint32_t>(joined.indices.size()) - first, m});
  }
  joined.compute_bounds();
  return joined;
}

// Keys of one bone's channel, sampled from a function of the phase 0..1.
template <typename F>
model_channel rotation_keys(int node, float length, int steps, F&& angle_of, vec3 axis) {
  model_channel c;
  c.node = node;
  c.path = channel_path::rotation;
  for (int i = 0; i <= steps; ++i) {
    const float phase = static_cast<float>(i) / static_cast<float>(steps);
    const quat q = axis_angle(axis, angle_of(phase));
    c.times.push_back(length * phase);
    c.values.push_back({q.x, q.y, q.z, q.w});
  }
  return c;
}

model_channel translation_keys(int node, std::vector<float> times, std::vector<vec3> values,
                               key_interpolation mode = key_interpolation::linear) {
  model_channel c;
  c.node = node;
  c.path = channel_path::translation;
  c.interpolation = mode;
  c.times = std::move(times);
  for (const vec3 v : values) c.values.push_back({v.x, v.y, v.z, 0.0f});
  return c;
}

std::vector<model_animation> soldier_clips(const std::vector<int>& bone_nodes) {
  const vec3 X{1.0f, 0.0f, 0.0f};
  const vec3 Y{0.0f, 1.0f, 0.0f};
  auto node = [&](int bone) { return bone_nodes[static_cast<std::size_t>(bone)]; };
  auto wave = [](float amplitude, float offset = 0.0f) {
    return [amplitude, offset](float p) { return offset + amplitude * std::sin(2.0f * PI_F * p); };
  };
  std::vector<model_animation> clips;

  model_animation reset;
  reset.name = "RESET";
  for (int b = 0; b < BONE_COUNT; ++b) {
    reset.channels.push_back(translation_keys(node(b), {0.0f}, {local_rest(b)}, key_interpolation::step));
    model_channel r;
    r.node = node(b);
    r.path = channel_path::rotation;
    r.interpolation = key_interpolation::step;
    r.times = {0.0f};
    r.values = {{0.0f, 0.0f, 0.0f, 1.0f}};
    reset.channels.push_back(r);
  }
  clips.push_back(reset);

  model_animation idle;
  idle.name = "Idle";
  idle.channels.push_back(rotation_keys(node(SPINE), 1.8f, 12, wave(0.03f), X));
  idle.channels.push_back(rotation_keys(node(HEAD), 1.8f, 12, wave(0.06f), Y));
  idle.channels.push_back(translation_keys(node(HIPS), {0.0f, 0.9f, 1.8f},
                                           {REST[HIPS].at, REST[HIPS].at - vec3{0, 0.015f, 0}, REST[HIPS].at}));
  clips.push_back(idle);

  model_animation aim;
  aim.name = "Aim";
  aim.channels.push_back(rotation_keys(node(CHEST), 1.0f, 4, [](float) { return -0.08f; }, X));
  aim.channels.push_back(rotation_keys(node(ARM_L), 1.0f, 4, [](float) { return 0.25f; }, X));
  aim.channels.push_back(rotation_keys(node(ARM_R), 1.0f, 4, [](float) { return 0.25f; }, X));
  clips.push_back(aim);

  // One stride each: the legs swing in opposition, the arms against them.
  struct stride {
    const char* name;
    float length;
    float swing;
    float lean;
  };
  for (const stride& s : {stride{"Walk", 0.92f, 0.45f, 0.05f}, stride{"Run", 0.62f, 0.8f, 0.18f}}) {
    const float length = s.length;
    const float swing = s.swing;
    const float lean = s.lean;
    const char* name = s.name;
    model_animation gait;
    gait.name = name;
    gait.channels.push_back(rotation_keys(node(LEG_L), length, 16, wave(swing), X));
    gait.channels.push_back(rotation_keys(node(LEG_R), length, 16, wave(-swing), X));
    gait.channels.push_back(rotation_keys(node(ARM_L), length, 16, wave(-0.6f * swing), X));
    gait.channels.push_back(rotation_keys(node(ARM_R), length, 16, wave(0.6f * swing), X));
    gait.channels.push_back(rotation_keys(node(SPINE), length, 16, [lean](float) { return -lean; }, X));
    std::vector<float> times;
    std::vector<vec3> bob;
    for (int i = 0; i <= 8; ++i) {
      const float p = static_cast<float>(i) / 8.0f;
      times.push_back(length * p);
      bob.push_back(REST[HIPS].at + vec3{0.0f, 0.04f * swing * std::fabs(std::sin(2.0f * PI_F * p)), 0.0f});
    }
    gait.channels.push_back(translation_keys(node(HIPS), times, bob));
    clips.push_back(gait);
  }

  model_animation fire;
  fire.name = "Fire";
  fire.channels.push_back(rotation_keys(node(CHEST), 0.25f, 4, [](float p) { return 0.12f * std::sin(PI_F * p); }, X));
  fire.channels.push_back(rotation_keys(node(ARM_R), 0.25f, 4, [](float p) { return 0.2f * std::sin(PI_F * p); }, X));
  clips.push_back(fire);

  // Falls backwards onto the ground over about a second.
  model_animation death;
  death.name = "Death";
  death.channels.push_back(rotation_keys(node(HIPS), 1.0f, 8, [](float p) { return 1.5f * p * p; }, X));
  death.channels.push_back(translation_keys(node(HIPS), {0.0f, 0.5f, 1.0f},
                                            {REST[HIPS].at, {0.0f, 0.55f, 0.25f}, {0.0f, 0.22f, 0.5f}}));
  death.channels.push_back(rotation_keys(node(LEG_L), 1.0f, 4, [](float p) { return -0.5f * p; }, X));
  death.channels.push_back(rotation_keys(node(ARM_L), 1.0f, 4, [](float p) { return 1.2f * p; }, X));
  death.channels.push_back(rotation_keys(node(ARM_R), 1.0f, 4, [](float p) { return 1.0f * p; }, X));
  clips.push_back(death);

  for (auto& clip : clips) {
    for (const auto& c : clip.channels) clip.length = std::max(clip.length, c.times.back());
  }
  return clips;
}

model_file soldier_model(std::string_view id) {
  unit_figure f;
  f.merge_parts = false;
  f.import_models = false;
  f.build(id, 0);
  const figure_tree& tree = f.tree;
  std::vector<node_id> parts;
  std::vector<int> bones;
  for (const node_id n : tree.descendants(f.body)) {
    const figure_node& node = tree.at(n);
    if (node.kind != figure_node_kind::mesh || !node.mesh || n == f.flash) continue;
    parts.push_back(n);
    bones.push_back(bone_of(tree, n, f.body, f.legs));
  }
  // The figure's own frame: the build turned and scaled the body.
  unit_figure& editable = f;
  editable.tree.at(f.body).rotation = {};
  editable.tree.at(f.body).scale = {1.0f, 1.0f, 1.0f};

  model_maker maker(f, hero_kind(id));
  model_file& model = maker.model;
  model.nodes.push_back({"Body", {}, {}, {1, 1, 1}, {}, -1, -1});
  std::vector<int> bone_nodes;
  for (int b = 0; b < BONE_COUNT; ++b) {
    bone_nodes.push_back(static_cast<int>(model.nodes.size()));
    model.nodes.push_back({std::string(BONES[b]), local_rest(b), {}, {1, 1, 1}, {}, -1, -1});
  }
  for (int b = 0; b < BONE_COUNT; ++b) {
    const int parent = REST[b].parent < 0 ? 0 : bone_nodes[static_cast<std::size_t>(REST[b].parent)];
    model.nodes[static_cast<std::size_t>(parent)].children.push_back(bone_nodes[static_cast<std::size_t>(b)]);
  }
  model_skin skin;
  skin.name = "Skeleton";
  skin.joints = bone_nodes;
  skin.skeleton = bone_nodes[HIPS];
  for (int b = 0; b < BONE_COUNT; ++b) {
    affine bind;
    bind.offset = REST[b].at;
    skin.inverse_binds.push_back(inverse(bind));
  }
  model.skins.push_back(skin);
  for (int level = 0; level < 3; ++level) {
    const triangle_mesh mesh = soldier_level(f, parts, bones, level);
    const std::string name = "SoldierLOD" + std::to_string(level);
    model_node node;
    node.name = name;
    node.mesh = maker.mesh(name, mesh, nullptr, true);
    node.skin = 0;
    model.nodes[0].children.push_back(static_cast<int>(model.nodes.size()));
    model.nodes.push_back(node);
  }
  model_node muzzle;
  muzzle.name = "Muzzle";
  muzzle.translation = tree.at(f.muzzle).position;
  model.nodes[0].children.push_back(static_cast<int>(model.nodes.size()));
  model.nodes.push_back(muzzle);
  model.animations = soldier_clips(bone_nodes);
  model.roots.push_back(0);
  return std::move(model);
}

}  // namespace

std::string material_name(rgba color, rgba accent, bool cloth, bool hero) {
  const std::string h = hex(color);
  if (color == accent) return "team_accent_" + h;
  if (cloth) return "cloth_" + h;
  if (any_of(color, {0x30372e, 0x626750, 0x303c32, 0x28332b, 0x15231d, 0x29392c, 0x30382e, 0x28302c})) return "metal_" + h;
  if (any_of(color, {0x1d2823, 0x3d4936})) return "steel_" + h;
  if (any_of(color, {0x29434a, 0x31505b, 0x2d4a54, 0x283a35, 0x92b5ab})) return "glass_" + h;
  if (any_of(color, {0xe4d6a1, 0x75c6ed, 0x6cd8ff})) return "highlight_" + h;
  if (any_of(color, {0xba4540, 0xa64332, 0xdce1c9, 0xa6b144, 0xa66c35})) return "paint_" + h;
  return hero ? "UnitSurfaceHero" : "UnitSurface";
}

model_file unit_model(std::string_view id) {
  const UnitSpec& spec = roster::get_unit(id);
  if (spec.stationary) return stationary_model(id);
  if (spec.category == unit_category::infantry) return soldier_model(id);
  return vehicle_model(id);
}

}  // namespace brevanox::model_art
