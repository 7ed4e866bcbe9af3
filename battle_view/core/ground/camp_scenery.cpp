#include "battle_view/core/ground/camp_scenery.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "battle_view/core/ground/ground_site.h"
#include "battle_view/core/ground/meadow_terrain.h"
#include "battle_view/core/mesh/mesh_kit.h"
#include "battle_view/core/ground/realistic_materials.h"
#include "battle_view/core/ground/terrain_kit.h"
#include "platform/core/seeded_random.h"
#include "rules/format/match_format.h"

namespace brevanox::camp_scenery {
namespace {

constexpr double PI = 3.14159265358979323846;

std::map<material_ref, material_ref>& prop_materials() {
  static std::map<material_ref, material_ref> table;
  return table;
}

material_ref _adapted(const material_ref& source) {
  if (!source) return source;
  auto& table = prop_materials();
  if (const auto it = table.find(source); it != table.end()) return it->second;
  plain_material copy = *source;
  copy.roughness = std::max(copy.roughness, 0.75f);
  copy.metallic = 0.0f;
  if (copy.transparent || copy.color.a < 1.0f) {
    copy.transparent = false;
    copy.alpha_scissor = 0.45f;
    copy.two_sided = true;
  }
  auto made = std::make_shared<const plain_material>(std::move(copy));
  table.emplace(source, made);
  return made;
}

vec3 _v(Vec3 p) { return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}; }

node_id _instance(ground_site& stage, figure_tree& terrain, std::string_view path, std::string name, Vec3 at,
                  double scale, double turn) {
  const auto model = stage.models ? stage.models(path) : nullptr;
  if (!model) return NO_NODE;
  const node_id made = terrain_kit::graft(terrain, figure_tree::ROOT, *model, std::move(name));
  figure_node& n = terrain.at(made);
  n.position = _v(at);
  n.scale = {static_cast<float>(scale), static_cast<float>(scale), static_cast<float>(scale)};
  n.rotation = terrain_kit::yaw(turn);
  return made;
}

// Palms, cacti and rock clusters: own meshes, adapted materials, pushed
// out of the play area.
void _place_scenery(ground_site& stage, figure_tree& terrain, std::string_view path, std::string name, Vec3 at,
                    double scale, double turn, double sx) {
  const node_id made = _instance(stage, terrain, path, std::move(name), at, scale, turn);
  if (made == NO_NODE) return;
  for (const node_id id : terrain.descendants(made)) {
    figure_node& n = terrain.at(id);
    if (n.kind != figure_node_kind::mesh || !n.mesh) continue;
    auto own = std::make_shared<triangle_mesh>(*n.mesh);
    for (mesh_surface& s : own->surfaces) s.material = _adapted(s.material);
    n.mesh = own;
    n.material = _adapted(n.material);
  }
  const mesh_bounds footprint = terrain_kit::bounds_in(terrain, made, figure_tree::ROOT);
  if (footprint.empty) return;
  const double margin = 11.0 * sx + 0.22;
  figure_node& n = terrain.at(made);
  const auto left = static_cast<double>(footprint.min.x);
  const auto right = static_cast<double>(footprint.max.x);
  if (at.x > 0.0 && left < margin) n.position.x += static_cast<float>(margin - left);
  if (at.x < 0.0 && right > -margin) n.position.x -= static_cast<float>(right + margin);
}

}  // namespace

rgba flag_color(std::string_view format, int side, double z) {
  int seat = 0;
  if (format == "duel") {
    seat = z > 0.0 ? 0 : 1;
  } else {
    seat = (side < 0 ? 0 : 1) + (z > 0.0 ? 0 : 2);
  }
  return from_hex(static_cast<std::uint32_t>(std::stoul(std::string(match_format::COLORS[static_cast<std::size_t>(seat)]), nullptr, 16)));
}

void flag(ground_site& stage, figure_tree& terrain, Vec3 position, rgba color) {
  const node_id pole = terrain.add(figure_tree::ROOT, figure_node_kind::mesh, "FlagPole");
  terrain.at(pole).mesh = mesh_kit::cylinder(0.035f, 0.045f, 2.8f, 12);
  terrain.at(pole).material = terrain_kit::plain(from_hex(0x65706b));
  terrain.at(pole).position = _v(position) + vec3{0.0f, 1.4f, 0.0f};
  scene* host = stage.host();
  if (host == nullptr) return;
  // A plane facing z, 8 cells across and 3 down.
  auto cloth = std::make_shared<triangle_mesh>();
  constexpr int across = 8;
  constexpr int down = 3;
  for (int j = 0; j <= down; ++j) {
    for (int i = 0; i <= across; ++i) {
      const float u = static_cast<float>(i) / across;
      const float v = static_cast<float>(j) / down;
      cloth->add_vertex({(u - 0.5f) * 1.15f, (0.5f - v) * 0.7f, 0.0f}, {0.0f, 0.0f, 1.0f}, {u, v});
    }
  }
  for (int j = 0; j < down; ++j) {
    for (int i = 0; i < across; ++i) {
      const auto a = static_cast<std::uint32_t>(j * (across + 1) + i);
      const std::uint32_t b = a + 1;
      const std::uint32_t c = a + across + 1;
      cloth->add_triangle(a, c, b);
      cloth->add_triangle(b, c, c + 1);
    }
  }
  cloth->close_surface();
  cloth->compute_bounds();
  auto look = std::make_shared<plain_material>();
  look->name = "Flag";
  look->shader = std::string(FLAG_SHADER);
  look->two_sided = true;
  look->params = {{"tint", color}, {"phase", static_cast<float>(position.z)}, {"wind", stage.reduced_motion ? 0.0f : 1.0f}};
  figure_tree tree;
  const node_id id = tree.add(figure_tree::ROOT, figure_node_kind::mesh, "FlagCloth");
  tree.at(id).mesh = cloth;
  tree.at(id).material = look;
  tree.at(id).casts_shadows = false;
  tree.at(id).position = _v(position) + vec3{0.575f, 2.38f, 0.0f};
  const scene::node made = host->add_figure(stage.world, tree, id);
  stage.flags.push_back(made);
  stage.flag_materials.push_back(look);
}

triangle_mesh tuft_mesh(seeded_random& rng, double sx, double sz) {
  triangle_mesh mesh;
  const rgba dry = from_hex(0x343a18);
  const rgba light = from_hex(0x575b27);
  for (int t = 0; t < 60; ++t) {
    const double side = t % 2 == 0 ? -1.0 : 1.0;
    const double ox = side * rng.real(11.6, 15.2) * sx;
    const double oz = rng.real(-25.0, 25.0) * sz;
    for (int b = 0; b < 4; ++b) {
      const double bx = ox + rng.real(-0.2, 0.2);
      const double bz = oz + rng.real(-0.2, 0.2);
      const double a = rng.real(0.0, 2.0 * PI);
      const vec3 base{static_cast<float>(bx), 0.0f, static_cast<float>(bz)};
      const vec3 w = vec3{static_cast<float>(std::cos(a)), 0.0f, static_cast<float>(std::sin(a))} * 0.045f;
      const double tx = rng.real(-0.17, 0.17);
      const double ty = rng.real(0.18, 0.44);
      const double tz = rng.real(-0.17, 0.17);
      const vec3 tip = base + vec3{static_cast<float>(tx), static_cast<float>(ty), static_cast<float>(tz)};
      const auto k = static_cast<float>(rng.real(0.0, 1.0));
      const rgba c{dry.r + (light.r - dry.r) * k, dry.g + (light.g - dry.g) * k, dry.b + (light.b - dry.b) * k, 1.0f};
      const vec3 up{0.0f, 1.0f, 0.0f};
      const std::uint32_t i0 = mesh.add_vertex(base - w, up, {0.0f, 0.0f});
      const std::uint32_t i1 = mesh.add_vertex(tip, up, {0.5f, 1.0f});
      const std::uint32_t i2 = mesh.add_vertex(base + w, up, {1.0f, 0.0f});
      mesh.colors[i0] = mesh.colors[i1] = mesh.colors[i2] = c;
      mesh.add_triangle(i0, i1, i2);
    }
  }
  mesh.close_surface();
  mesh.compute_bounds();
  return mesh;
}

void build(ground_site& stage, figure_tree& terrain, double sx, double sz) {
  seeded_random rng(static_cast<std::int64_t>(SEED));
  const material_ref gravel = realistic_materials::surface("rocky_gravel", from_hex(0xa49170), 0.8f);
  for (const int s : {-1, 1}) {
    const double side = s;
    for (int i = 0; i < 5; ++i) {
      stage._sandbags(terrain, {side * (11.5 + (i % 2) * 0.3) * sx, 0.0, (-18.0 + 9.0 * i) * sz}, true);
    }
    for (int i = 0; i < 4; ++i) {
      const double x = side * (12.0 + rng.real(0.0, 2.0)) * sx;
      const double z = rng.real(-24.0, 24.0) * sz;
      const double scale = rng.real(0.4, 0.95);
      const double turn = rng.real(-PI, PI);
      const node_id boulder = _instance(stage, terrain, BOULDER, "Boulder", {x, -0.1, z}, scale, turn);
      if (boulder == NO_NODE) continue;
      for (const node_id id : terrain.descendants(boulder)) {
        if (terrain.at(id).kind == figure_node_kind::mesh) terrain.at(id).material = gravel;
      }
    }
    const double palm_shift = s > 0 ? 1.5 : 0.0;
    for (int i = 0; i < 4; ++i) {
      const double scale = rng.real(0.86, 1.08);
      const double turn = rng.real(-PI, PI);
      _place_scenery(stage, terrain, PALM, "Palm",
                     {side * (13.0 + (i % 2) * 0.6) * sx, 0.0, (-17.0 + 11.0 * i + palm_shift) * sz}, scale, turn, sx);
    }
    const double cactus_shift = s > 0 ? 2.5 : 0.0;
    for (int i = 0; i < 5; ++i) {
      const double x = side * rng.real(12.3, 14.0) * sx;
      const double scale = rng.real(0.65, 1.05);
      const double turn = rng.real(-PI, PI);
      _place_scenery(stage, terrain, CACTUS, "Cactus", {x, 0.0, (-22.0 + 10.0 * i + cactus_shift) * sz}, scale, turn,
                     sx);
    }
    for (int i = 0; i < 10; ++i) {
      const double x = side * rng.real(11.7, 14.8) * sx;
      const double scale = rng.real(0.8, 1.5);
      const double turn = rng.real(-PI, PI);
      _place_scenery(stage, terrain, ROCKS, "DesertRocks", {x, 0.0, (-23.0 + 5.1 * i) * sz}, scale, turn, sx);
    }
    stage._tent(terrain, {side * 10.0 * sx, 0.0, side * 22.5 * sz});
    for (int i = 0; i < 3; ++i) {
      _instance(stage, terrain, CRATE, "Crate",
                {(side * 10.3 + (i % 2) * 1.1) * sx, std::floor(i / 2.0) * 0.7, side * 19.2 * sz}, 1.0, side * 0.18);
    }
    for (const double z : {-18.5, 18.5}) flag(stage, terrain, {side * 11.1 * sx, 0.0, z * sz}, flag_color(stage.format, s, z));
  }
  auto tufts = std::make_shared<triangle_mesh>(tuft_mesh(rng, sx, sz));
  auto look = std::make_shared<plain_material>();
  look->name = "CampGrass";
  look->shader = std::string(FOLIAGE_SHADER);
  look->two_sided = true;
  look->params = {{"wind", static_cast<float>(meadow_terrain::wind_strength(stage))}};
  const node_id grass = terrain.add(figure_tree::ROOT, figure_node_kind::mesh, "CampGrass");
  terrain.at(grass).mesh = tufts;
  terrain.at(grass).material = look;
  terrain.at(grass).casts_shadows = false;
  stage.foliage_material = look;
}

std::size_t prop_material_count() { return prop_materials().size(); }

}  // namespace brevanox::camp_scenery
