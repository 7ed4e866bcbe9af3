#include "battle_view/core/effects/weapon_effects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle_view/core/effects/effect_site.h"
#include "battle_view/core/mesh/mesh_kit.h"
#include "battle_view/core/scene/scene_math.h"
#include "battle_view/core/units/unit_figure.h"
#include "battle_view/core/units/unit_model.h"

namespace brevanox {

effect_node* effect_node::part(std::string_view wanted) {
  for (effect_node& p : parts) {
    if (p.name == wanted) return &p;
  }
  return nullptr;
}

bool MuzzleRef::live() const {
  return actor != nullptr && !actor->visuals_released() && actor->figure().tree.alive(node);
}

Vec3 MuzzleRef::point() const {
  return scene_math::wide(actor->world_point(node));
}

namespace weapon_effects {
namespace {

using namespace scene_math;

constexpr double TAU = 2.0 * PI;
constexpr Rgba HAZE = Rgba::hex(0xb4dc4a);

rgba _rgba(Rgba c) {
  return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a)};
}
Rgba _mix(Rgba a, Rgba b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

const quat APEX_FORWARD = axis_angle({1.0f, 0.0f, 0.0f}, -static_cast<float>(PI / 2.0));
const quat APEX_BACKWARD = axis_angle({1.0f, 0.0f, 0.0f}, static_cast<float>(PI / 2.0));
const quat FIN_TURN = axis_angle({0.0f, 0.0f, 1.0f}, static_cast<float>(PI / 2.0));

material_ref _plain(Rgba color) { return mat(_rgba(color), true); }

Vec3 _bezier(Vec3 a, Vec3 b, Vec3 c, Vec3 d, double t) {
  const double u = 1.0 - t;
  return a * (u * u * u) + b * (3.0 * u * u * t) + c * (3.0 * u * t * t) + d * (t * t * t);
}

Vec3 _lerp(Vec3 a, Vec3 b, double t) { return a + (b - a) * t; }

// The quaternion of an orthonormal basis given as its x, y and z axes.
quat _basis(Vec3 x, Vec3 y, Vec3 z) {
  affine m;
  m.linear = {static_cast<float>(x.x), static_cast<float>(y.x), static_cast<float>(z.x),
              static_cast<float>(x.y), static_cast<float>(y.y), static_cast<float>(z.y),
              static_cast<float>(x.z), static_cast<float>(y.z), static_cast<float>(z.z)};
  vec3 t, s;
  quat q;
  decompose(m, t, q, s);
  return q;
}

}  // namespace

mesh_ref sphere() {
  static const mesh_ref made = mesh_kit::sphere(1.0f, 2.0f, 8, 4);
  return made;
}

mesh_ref cone() {
  static const mesh_ref made = mesh_kit::cylinder(0.0f, 1.0f, 2.0f, 8, 1);
  return made;
}

mesh_ref box() {
  static const mesh_ref made = mesh_kit::box({1.0f, 1.0f, 1.0f});
  return made;
}

int flame_count(bool safe, bool reduced) { return reduced ? 3 : (safe ? 4 : 7); }

int mesh_cost(std::string_view style, bool safe, bool reduced) {
  if (style == "flame") return flame_count(safe, reduced);
  if (style == "rocket") return 6;
  if (style == "bomb") return 4;
  if (style == "shell") return 2;
  return 1;
}

effect_node& part(scene& host, effect_node& parent, std::string_view name, const mesh_ref& mesh,
                  const material_ref& material, vec3 position, vec3 scale, quat turn) {
  figure_node f;
  f.name = std::string(name);
  f.kind = figure_node_kind::mesh;
  f.mesh = mesh;
  f.material = material;
  f.casts_shadows = false;
  f.position = position;
  f.rotation = turn;
  f.scale = scale;
  effect_node made;
  made.id = host.add_part(parent.id, f);
  made.name = f.name;
  made.position = position;
  made.rotation = turn;
  made.scale = scale;
  parent.parts.push_back(std::move(made));
  return parent.parts.back();
}

void place(scene& host, const effect_node& node) { host.set_pose(node.id, node.position, node.rotation, node.scale); }

effect_node build(effect_site& stage, std::string_view style, Rgba color) {
  effect_node root;
  scene* host = stage.host();
  if (host == nullptr) return root;
  std::string name(style.empty() ? "tracer" : style);
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  figure_node pivot;
  pivot.name = name;
  root.id = host->add_part(stage.effects_root, pivot);
  root.name = name;
  const vec3 one{1.0f, 1.0f, 1.0f};
  if (style == "flame") {
    const bool haze = color == HAZE;
    part(*host, root, "JetCore", sphere(), _plain(Rgba::hex(haze ? 0xf3ffb1 : 0xfff1a0)), {}, one * 0.01f);
    stage.prepare_soft_particle();
    const int puffs = flame_count(stage.mobile_safe, stage.reduced_motion) - 1;
    for (int i = 0; i < puffs; ++i) {
      std::shared_ptr<plain_material> look = stage.effect_look("flame");
      Rgba tint = color;
      tint.a = 0.72;
      effect_site::tint_look(*look, tint);
      effect_node& puff = part(*host, root, "Flame" + std::to_string(i), effect_site::effect_quad(), look, {},
                               one * 0.04f);
      puff.look = std::move(look);
      host->refresh_material(puff.look);
    }
  } else if (style == "laser") {
    part(*host, root, "Beam", box(), _plain(color), {}, one);
  } else if (style == "shell") {
    part(*host, root, "ShellCasing", sphere(), _plain(Rgba::hex(0xd7b476)), {}, {0.095f, 0.095f, 0.23f});
    part(*host, root, "ShellNose", cone(), _plain(Rgba::hex(0xfff0c2)), {0.0f, 0.0f, -0.22f}, {0.095f, 0.11f, 0.095f},
         APEX_FORWARD);
  } else if (style == "rocket") {
    const material_ref body = _plain(Rgba::hex(0xeee5c9));
    part(*host, root, "Body", sphere(), body, {}, {0.07f, 0.07f, 0.29f});
    part(*host, root, "Nose", cone(), _plain(Rgba::hex(0xb7bdba)), {0.0f, 0.0f, -0.29f}, {0.07f, 0.12f, 0.07f},
         APEX_FORWARD);
    part(*host, root, "Fin0", box(), body, {0.0f, 0.0f, 0.22f}, {0.24f, 0.02f, 0.15f});
    part(*host, root, "Fin1", box(), body, {0.0f, 0.0f, 0.22f}, {0.24f, 0.02f, 0.15f}, FIN_TURN);
    part(*host, root, "Exhaust", cone(), _plain(Rgba::hex(0xf2a35a)), {0.0f, 0.0f, 0.57f}, {0.065f, 0.2f, 0.065f},
         APEX_BACKWARD);
    part(*host, root, "ExhaustCore", cone(), _plain(Rgba::hex(0xfff1ce)), {0.0f, 0.0f, 0.42f},
         {0.04f, 0.15f, 0.04f}, APEX_BACKWARD);
  } else if (style == "bomb") {
    const material_ref body = _plain(Rgba::hex(0x6b735e));
    part(*host, root, "Body", sphere(), body, {}, {0.105f, 0.105f, 0.33f});
    part(*host, root, "Nose", cone(), _plain(Rgba::hex(0xb7a777)), {0.0f, 0.0f, -0.29f}, {0.105f, 0.17f, 0.105f},
         APEX_FORWARD);
    part(*host, root, "Fin0", box(), body, {0.0f, 0.0f, 0.22f}, {0.32f, 0.025f, 0.19f});
    part(*host, root, "Fin1", box(), body, {0.0f, 0.0f, 0.22f}, {0.32f, 0.025f, 0.19f}, FIN_TURN);
  } else {
    part(*host, root, "", sphere(), _plain(color), {}, {0.027f, 0.027f, 0.3f});
  }
  return root;
}

std::optional<quat> facing(Vec3 direction) {
  if (!(dot(direction, direction) >= 0.000001)) return std::nullopt;
  const Vec3 forward = normalized(direction);
  const Vec3 up = std::abs(forward.y) > 0.98 ? Vec3{0.0, 0.0, -1.0} : Vec3{0.0, 1.0, 0.0};
  const Vec3 z = forward * -1.0;
  const Vec3 x = normalized(cross(up, z));
  const Vec3 y = cross(z, x);
  return _basis(x, y, z);
}

void orient(scene& host, effect_node& node, Vec3 direction) {
  const std::optional<quat> turn = facing(direction);
  if (!turn) return;
  node.rotation = *turn;
  place(host, node);
}

void aim_beam(scene& host, effect_node& node, Vec3 start, Vec3 end) {
  node.position = narrow(start);
  if (const std::optional<quat> turn = facing(end - start)) node.rotation = *turn;
  place(host, node);
  if (node.parts.empty()) return;
  effect_node& beam = node.parts.front();
  const auto span = static_cast<float>(length(end - start));
  beam.scale = {0.045f, 0.045f, span};
  beam.position = {0.0f, 0.0f, -span / 2.0f};
  place(host, beam);
}

Vec3 position_at(const ProjectileRecord& record, double t) {
  const Vec3 from = record.from;
  const Vec3 to = record.to;
  const Vec3 up{0.0, 1.0, 0.0};
  const Vec3 launch = record.launch_direction;
  if (record.style == "shell") {
    const Vec3 tangent = (to - from + up * (4.0 * record.arc)) * (1.0 / 3.0);
    double reach = length(tangent);
    const Vec3 chord{to.x - from.x, 0.0, to.z - from.z};
    const double chord_length = length(chord);
    const double k = chord_length > 0.0 ? dot(launch, chord * (1.0 / chord_length)) : 0.0;
    if (k > 0.001) reach = std::min(reach, 0.8 * chord_length / k);
    const Vec3 c1 = from + launch * reach;
    const Vec3 c2 = from + to + up * (8.0 * record.arc / 3.0) - c1;
    return _bezier(from, c1, c2, to, t);
  }
  if (record.style == "bomb") {
    Vec3 p = _lerp(from, to, t);
    p.y = from.y + (to.y - from.y) * t * t;
    return p;
  }
  if (record.style == "rocket") {
    const Vec3 c1 = from + launch * std::min(0.28 * length(to - from), 1.6);
    const Vec3 c2 = _lerp(from, to, 0.72) + up * (2.0 * record.arc);
    return _bezier(from, c1, c2, to, t);
  }
  return _lerp(from, to, t);
}

void animate_exhaust(scene& host, effect_node& node, double t, bool reduced) {
  const double pressure = reduced ? 1.0 : 1.0 + 0.08 * std::sin(63.0 * t);
  const auto pulse = [&](std::string_view name, float radius, double height, double base) {
    effect_node* cone_part = node.part(name);
    if (cone_part == nullptr) return;
    const auto h = static_cast<float>(height * pressure);
    cone_part->scale = {radius, h, radius};
    cone_part->position.z = static_cast<float>(base) + h;
    place(host, *cone_part);
  };
  pulse("Exhaust", 0.065f, 0.2, 0.37);
  pulse("ExhaustCore", 0.04f, 0.15, 0.27);
}

void rocket_trail(effect_site& stage, ProjectileRecord& record, double delta) {
  scene* host = stage.host();
  if (host == nullptr) return;
  const double spacing = stage.mobile_safe ? 0.09 : 0.045;
  const double elapsed = record.trail_age + delta;
  const int limit = stage.mobile_safe ? 1 : 3;
  const int count = static_cast<int>(std::min(std::floor(elapsed / spacing), static_cast<double>(limit)));
  record.trail_age = std::fmod(elapsed, spacing);
  const double life = record.life > 0.0 ? record.life : 1.0;
  for (int i = 0; i < count; ++i) {
    const double when = record.age - record.trail_age - (count - 1 - i) * spacing;
    const double f = std::clamp(when / life, 0.0, 1.0);
    const Vec3 point = position_at(record, f);
    Vec3 heading = position_at(record, std::min(f + 0.002, 1.0)) - point;
    heading = dot(heading, heading) > 0.000001 ? normalized(heading) : record.launch_direction;
    const Vec3 origin = point - heading * 0.48;
    const std::size_t before = stage.explosions.size();
    stage.dust_at(origin, 0.3, true);
    if (stage.explosions.size() == before) return;
    ParticleRecord& puff = stage.explosions.back();
    puff.origin = origin;
    puff.age = std::max(0.0, record.age - when);
    puff.drift = Vec3{0.0, 0.13, 0.0} - heading * 0.12;
    puff.opacity = 0.25;
    puff.start_scale = 0.23;
    animate_particle(*host, puff);
  }
}

void animate_flame(scene& host, ProjectileRecord& record, double t, bool reduced) {
  effect_node& root = record.node;
  if (record.emitter && record.emitter->live()) root.position = narrow(record.emitter->point());
  const Vec3 at = wide(root.position);
  Vec3 reach = record.to - at;
  const double sway = reduced ? 0.0 : 0.14 * std::sin(TAU * t);
  reach = rotate(reach, {0.0, sway * 180.0 / PI, 0.0});
  if (const std::optional<quat> turn = facing(reach)) root.rotation = *turn;
  place(host, root);
  const double jet = length(record.to - at) * t;
  if (root.parts.empty()) return;
  effect_node& core = root.parts.front();
  const double reach_core = std::min(jet, 0.7);
  core.scale = {0.075f, 0.075f, static_cast<float>(reach_core / 2.0)};
  core.position = {0.0f, 0.0f, static_cast<float>(-reach_core / 2.0)};
  place(host, core);
  const std::size_t n = root.parts.size();
  if (n < 2) return;
  const bool haze = record.color == HAZE;
  const Rgba hot = Rgba::hex(haze ? 0xf3ffb1 : 0xfff1a0);
  const Rgba ember = Rgba::hex(haze ? 0x6f8434 : 0xb94014);
  const double steps = static_cast<double>(n - 1);
  for (std::size_t i = 1; i < n; ++i) {
    effect_node& puff = root.parts[i];
    const double along = static_cast<double>(i) / steps;
    const double across = reduced ? 0.0 : 0.045 * along * std::sin(25.0 * t + 2.0 * static_cast<double>(i));
    puff.position = {static_cast<float>(across), static_cast<float>(0.12 * along * along),
                     static_cast<float>(-jet * along)};
    const double width = 0.12 + 0.36 * along + 0.55 * jet / steps;
    puff.scale = {static_cast<float>(width), static_cast<float>(0.72 * width), 1.0f};
    place(host, puff);
    if (!puff.look) continue;
    Rgba c = _mix(_mix(hot, record.color, along), ember, 0.45 * along * along);
    c.a = (0.84 - 0.35 * along) * (1.0 - 0.35 * t);
    effect_site::tint_look(*puff.look, c);
    host.refresh_material(puff.look);
  }
}

void animate_particle(scene& host, ParticleRecord& record) {
  const double life = record.life > 0.0 ? record.life : 1e-9;
  const double t = std::clamp(record.age / life, 0.0, 1.0);
  const double grow = record.constant_scale ? 1.0 : record.start_scale + (1.0 - record.start_scale) * t;
  const double s = record.size * grow;
  double opacity = std::pow(1.0 - t, record.fade_power) * record.opacity;
  if (record.attack > 0.0) {
    const double x = std::clamp(record.age / record.attack, 0.0, 1.0);
    opacity *= x * x * (3.0 - 2.0 * x);
  }
  Rgba c = _mix(record.color, record.end_color.value_or(record.color), t);
  c.a = opacity;
  if (record.mat) {
    effect_site::tint_look(*record.mat, c);
    host.refresh_material(record.mat);
  }
  const Vec3 origin = record.origin.value_or(record.node_position);
  record.node_position = origin + record.drift * record.age -
                         Vec3{0.0, 1.0, 0.0} * (0.5 * record.gravity * record.age * record.age);
  host.set_pose(record.node, narrow(record.node_position), record.node_rotation,
                narrow({record.aspect.x * s, record.aspect.y * s, record.aspect.z * s}));
}

}  // namespace weapon_effects
}  // namespace brevanox
