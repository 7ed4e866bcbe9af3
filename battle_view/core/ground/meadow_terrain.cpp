#include "battle_view/core/ground/meadow_terrain.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "battle_view/core/ground/ground_site.h"
#include "platform/core/seeded_random.h"
#include "platform/core/text_hash.h"
#include "rules/maps/battlefields.h"

namespace brevanox::meadow_terrain {
namespace {

constexpr double TWO_PI = 6.283185307179586;

std::map<std::string, std::shared_ptr<const texture_data>, std::less<>>& masks() {
  static std::map<std::string, std::shared_ptr<const texture_data>, std::less<>> table;
  return table;
}

Vec2 _half(const ground_site& stage) { return {stage.map_bounds.x * 0.011, stage.map_bounds.y * 0.022}; }

bool _inside(Vec2 p, const Footprint& f, double grow = 0.0) {
  return p.x >= f.centre.x - f.half.x - grow && p.x < f.centre.x + f.half.x + grow &&
         p.y >= f.centre.y - f.half.y - grow && p.y < f.centre.y + f.half.y + grow;
}

double _distance(Vec2 p, const Footprint& f) {
  const double dx = std::max(0.0, std::abs(p.x - f.centre.x) - f.half.x);
  const double dz = std::max(0.0, std::abs(p.y - f.centre.y) - f.half.y);
  return std::sqrt(dx * dx + dz * dz);
}

std::string _key(const ground_site& stage) { return stage.battlefield + ":" + stage.format; }

bool _sparse(const ground_site& stage) { return stage.terrain_detail == 0 || stage.mobile_safe; }

}  // namespace

bool green(std::string_view id) { return std::find(GREEN.begin(), GREEN.end(), id) != GREEN.end(); }

double smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

std::vector<Footprint> footprints(const ground_site& stage) {
  std::vector<Footprint> out;
  for (const FieldObstacle& o : battlefields::obstacles(*stage.maps, stage.battlefield, stage.format)) {
    const Vec3 c = stage.world_point({static_cast<double>(o.x), static_cast<double>(o.y)});
    out.push_back({{c.x, c.z}, {o.obstacle_x * ground_site::FIELD_X, o.obstacle_y * ground_site::FIELD_Z}});
  }
  return out;
}

double path_weight(Vec2 p, Vec2 half, const std::vector<Footprint>& blocks) {
  if (std::abs(p.x) > half.x || std::abs(p.y) > half.y) return 0.0;
  for (const Footprint& f : blocks) {
    if (_inside(p, f)) return 0.0;
  }
  const double spine = std::abs(p.x - 0.35 * std::sin(0.14 * p.y));
  double weight = 1.0 - smoothstep(0.55, 1.05, spine);
  weight = std::max(weight, (1.0 - smoothstep(0.5, 0.95, std::abs(p.y))) *
                                (1.0 - smoothstep(0.48 * half.x, 0.58 * half.x, std::abs(p.x))));
  for (const Footprint& f : blocks) weight = std::max(weight, 0.7 * (1.0 - smoothstep(0.22, 0.9, _distance(p, f))));
  return weight * (1.0 - smoothstep(half.y - 2.2, half.y - 0.3, std::abs(p.y)));
}

std::shared_ptr<const texture_data> route_mask(const ground_site& stage) {
  const std::string key = _key(stage);
  auto& table = masks();
  if (const auto it = table.find(key); it != table.end()) return it->second;
  const Vec2 half = _half(stage);
  const std::vector<Footprint> blocks = footprints(stage);
  auto mask = std::make_shared<texture_data>();
  mask->width = MASK_SIZE;
  mask->height = MASK_SIZE;
  mask->pixels.resize(static_cast<std::size_t>(MASK_SIZE) * MASK_SIZE);
  for (int j = 0; j < MASK_SIZE; ++j) {
    for (int i = 0; i < MASK_SIZE; ++i) {
      const Vec2 p{((i + 0.5) / MASK_SIZE - 0.5) * 2.0 * half.x, ((j + 0.5) / MASK_SIZE - 0.5) * 2.0 * half.y};
      const double w = path_weight(p, half, blocks);
      mask->pixels[static_cast<std::size_t>(j) * MASK_SIZE + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(std::lround(std::clamp(w, 0.0, 1.0) * 255.0));
    }
  }
  table.emplace(key, mask);
  return mask;
}

std::size_t mask_count() { return masks().size(); }

std::vector<Vec2> grass_points(const ground_site& stage) {
  seeded_random rng(text_hash32(_key(stage) + ":grass27"));
  const std::size_t count = _sparse(stage) ? 60 : 240;
  const Vec2 half = _half(stage);
  const std::vector<Footprint> blocks = footprints(stage);
  const double corridor = stage.format == "duel" ? 7.0 : 9.2;
  std::vector<Vec2> out;
  for (std::size_t i = 0; i < count * 4 && out.size() < count; ++i) {
    Vec2 p;
    if (i % 4 == 0 || i % 4 == 1) {
      p.x = rng.real(-half.x + 1.0, half.x - 1.0);
      p.y = rng.real(-corridor, corridor);
    } else if (i % 4 == 2 && !blocks.empty()) {
      const Footprint& f = blocks[static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(blocks.size()) - 1))];
      const double grow = 1.05;
      const double left = f.centre.x - f.half.x - grow;
      const double right = f.centre.x + f.half.x + grow;
      p.x = left + (right - left) * rng.real(0.0, 1.0);
      p.y = rng.real(0.0, 1.0) < 0.5 ? f.centre.y - f.half.y - grow : f.centre.y + f.half.y + grow;
    } else {
      const std::int64_t side = rng.range(0, 3);
      const double outward = rng.real(0.45, 1.8);
      if (side == 0 || side == 1) {
        p = {(side == 0 ? -1.0 : 1.0) * (half.x + outward), rng.real(-half.y, half.y)};
      } else {
        p = {rng.real(-half.x, half.x), (side == 2 ? -1.0 : 1.0) * (half.y + outward)};
      }
    }
    if (path_weight(p, half, blocks) > 0.12) continue;
    if (std::any_of(blocks.begin(), blocks.end(), [&](const Footprint& f) { return _inside(p, f, 0.18); })) continue;
    out.push_back(p);
  }
  return out;
}

triangle_mesh grass_mesh(const ground_site& stage) {
  const std::vector<Vec2> points = grass_points(stage);
  seeded_random rng(27041);
  const int blades = _sparse(stage) ? 2 : 4;
  const rgba low = from_hex(0x424f1b);
  const rgba high = from_hex(0x7d8a3a);
  triangle_mesh mesh;
  for (const Vec2 p : points) {
    for (int b = 0; b < blades; ++b) {
      const double a = rng.real(0.0, 1.0) * TWO_PI;
      const double w = rng.real(0.028, 0.045);
      const double h = rng.real(0.2, 0.38);
      const double bx = p.x + rng.real(-0.09, 0.09);
      const double bz = p.y + rng.real(-0.09, 0.09);
      const vec3 base{static_cast<float>(bx), -0.045f, static_cast<float>(bz)};
      const float shade = static_cast<float>(rng.real(0.85, 1.1));
      const vec3 across = vec3{static_cast<float>(std::cos(a)), 0.0f, static_cast<float>(std::sin(a))} * static_cast<float>(w);
      const vec3 bend = vec3{static_cast<float>(std::sin(a)), 0.0f, static_cast<float>(std::cos(a))} * 0.035f;
      const vec3 middle = base + vec3{0.0f, static_cast<float>(0.55 * h), 0.0f} + 0.3f * bend;
      const vec3 tip = base + vec3{0.0f, static_cast<float>(h), 0.0f} + bend;
      const vec3 normal = normalized({static_cast<float>(std::sin(a)), 0.45f, static_cast<float>(-std::cos(a))});
      const std::array<vec3, 9> corners = {base - across,           base + across,           middle - 0.42f * across,
                                           base + across,           middle + 0.42f * across, middle - 0.42f * across,
                                           middle - 0.42f * across, middle + 0.42f * across, tip};
      for (const vec3 v : corners) {
        const float t = std::clamp(static_cast<float>(static_cast<double>(v.y - base.y) / h), 0.0f, 1.0f);
        const std::uint32_t index = mesh.add_vertex(v, normal, {0.0f, t});
        const rgba c{(low.r + (high.r - low.r) * t) * shade, (low.g + (high.g - low.g) * t) * shade,
                     (low.b + (high.b - low.b) * t) * shade, shade};
        mesh.colors[index] = c;
      }
      const auto first = static_cast<std::uint32_t>(mesh.positions.size() - 9);
      for (std::uint32_t k = 0; k < 9; k += 3) mesh.add_triangle(first + k, first + k + 1, first + k + 2);
    }
  }
  mesh.close_surface();
  mesh.compute_bounds();
  return mesh;
}

void apply(ground_site& stage, figure_node& ground) {
  auto look = std::make_shared<plain_material>();
  look->name = "Meadow";
  look->shader = std::string(SHADER);
  const std::string grass = "assets/terrain/leafy_grass/";
  const std::string stone = "assets/terrain/grassy_cobblestone/";
  look->params = {
      {"grass_color", grass + "albedo.jpg"},
      {"grass_normal", grass + "normal_gl.png"},
      {"grass_roughness", grass + "roughness.jpg"},
      {"stone_color", stone + "albedo.jpg"},
      {"stone_normal", stone + "normal_gl.png"},
      {"stone_roughness", stone + "roughness.jpg"},
      {"play_size", vec2{static_cast<float>(stage.map_bounds.x * ground_site::FIELD_X),
                         static_cast<float>(stage.map_bounds.y * ground_site::FIELD_Z)}},
      {"paths", route_mask(stage)},
      {"dampness", stage.battlefield == "swamp" ? 0.7f : 0.0f},
      {"detail", stage.terrain_detail > 0 && !stage.mobile_safe},
  };
  ground.material = look;
  stage.terrain_material = look;
}

void build_grass(ground_site& stage) {
  scene* host = stage.host();
  if (host == nullptr) return;
  for (scene::node old = host->find("MeadowGrass"); old != 0; old = host->find("MeadowGrass")) host->remove(old);
  auto mesh = std::make_shared<triangle_mesh>(grass_mesh(stage));
  const float grow = 0.08f;
  mesh->bounds.min = mesh->bounds.min - vec3{grow, grow, grow};
  mesh->bounds.max = mesh->bounds.max + vec3{grow, grow, grow};
  auto look = std::make_shared<plain_material>();
  look->name = "MeadowGrass";
  look->shader = std::string(GRASS_SHADER);
  look->two_sided = true;
  look->params = {{"wind", static_cast<float>(wind_strength(stage))}};
  figure_tree tree;
  const node_id grass = tree.add(figure_tree::ROOT, figure_node_kind::mesh, "MeadowGrass");
  tree.at(grass).mesh = mesh;
  tree.at(grass).material = look;
  tree.at(grass).casts_shadows = false;
  stage.foliage_material = look;
  host->add_figure(stage.terrain_root, tree, grass);
}

double wind_strength(const ground_site& stage) {
  return stage.reduced_motion || stage.mobile_safe || stage.terrain_detail == 0 ? 0.0 : 1.0;
}

}  // namespace brevanox::meadow_terrain
