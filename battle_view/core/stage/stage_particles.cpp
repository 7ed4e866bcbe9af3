// The stage's particles: the flash, sparks and smoke of an impact, dust
// puffs, the dust that moving ground units kick up, and their animation.
// Every cap drops the new effect and leaves the live ones alone.
#include <algorithm>
#include <cmath>

#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/ground/meadow_terrain.h"
#include "battle_view/core/mesh/mesh_kit.h"
#include "battle_view/core/scene/scene_math.h"
#include "battle_view/core/effects/supplied_vfx33.h"
#include "battle_view/core/units/unit_model.h"
#include "battle_view/core/effects/weapon_effects.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox {
namespace {

using namespace scene_math;

constexpr std::size_t DUST_LIMIT = 48;
constexpr std::size_t MOVEMENT_DUST_PARTICLE_LIMIT = 24;
constexpr int MOVEMENT_DUST_LIMIT = 8;
constexpr int SOFT_PARTICLE_SIZE = 64;

bool _finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
Rgba _mix(Rgba a, Rgba b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

std::map<std::string, material_ref, std::less<>>& _keepalive() {
  static std::map<std::string, material_ref, std::less<>> held;
  return held;
}

struct GroundDust {
  Rgba color;
  double density;
  bool wet;
};

GroundDust _ground_dust(const std::string& battlefield) {
  const std::string id = triangular_maps42::base(battlefield);
  if (id == "swamp" || id == "supplied32_swamp_huts") return {Rgba::hex(0x655b47), 0.1, true};
  if (meadow_terrain::green(id) || id == "supplied32_painted_forest" || id == "supplied32_colorful_forest") {
    return {Rgba::hex(0x91826b), 0.14, false};
  }
  if (id == "military_base" || id == "supplied32_military_base") return {Rgba::hex(0xaaa8a0), 0.14, false};
  return {Rgba::hex(0xc1ad7e), 0.2, false};
}

}  // namespace

mesh_ref battle_stage::effect_shard() {
  static const mesh_ref made = mesh_kit::box({0.055f, 0.04f, 0.16f});
  return made;
}

const std::map<std::string, material_ref, std::less<>>& battle_stage::effect_shader_keepalive() { return _keepalive(); }

void battle_stage::prepare_soft_particle() {
  (void)effect_quad();
  if (soft_particle) return;
  auto data = std::make_shared<texture_data>();
  data->width = SOFT_PARTICLE_SIZE;
  data->height = SOFT_PARTICLE_SIZE;
  data->pixels.resize(static_cast<std::size_t>(SOFT_PARTICLE_SIZE * SOFT_PARTICLE_SIZE));
  const double half = SOFT_PARTICLE_SIZE / 2.0;
  for (int y = 0; y < SOFT_PARTICLE_SIZE; ++y) {
    for (int x = 0; x < SOFT_PARTICLE_SIZE; ++x) {
      const double d = std::hypot(x + 0.5 - half, y + 0.5 - half) / half;
      data->pixels[static_cast<std::size_t>(y * SOFT_PARTICLE_SIZE + x)] =
          static_cast<std::uint8_t>(std::lround(std::clamp(1.0 - d, 0.0, 1.0) * 255.0));
    }
  }
  soft_particle = std::move(data);
}

std::shared_ptr<plain_material> battle_stage::effect_look(std::string_view kind) {
  // A particle's material goes back to the stage's spares when it ends, so
  // a long battle makes no more materials than its caps hold at once.
  if (const auto spare = spare_looks_.find(kind); spare != spare_looks_.end() && !spare->second.empty()) {
    std::shared_ptr<plain_material> look = std::move(spare->second.back());
    spare->second.pop_back();
    return look;
  }
  auto look = std::make_shared<plain_material>();
  look->name = std::string(kind);
  look->transparent = true;
  if (kind == "spark") {
    look->roughness = 0.94f;
  } else {
    prepare_soft_particle();
    const bool textured = kind == "smoke" || kind == "movement_dust";
    look->shader = std::string(PARTICLE_SHADER);
    look->glow = true;
    look->two_sided = true;
    look->additive = kind == "glow";
    shader_param sprite{"sprite", std::string(MOVEMENT_DUST_TEXTURE)};
    if (!textured) sprite.value = soft_particle;
    look->params = {{"tint", look->color}, std::move(sprite), {"sprite_is_mask", !textured}};
  }
  const std::string_view held = kind == "movement_dust" ? std::string_view("dust") : kind;
  if (held == "glow" || held == "spark" || held == "smoke" || held == "dust") _keepalive().try_emplace(std::string(held), look);
  return look;
}

ParticleRecord& battle_stage::_add_particle(std::string_view kind, const mesh_ref& mesh, Rgba color, Vec3 at,
                                            double first_scale, quat turn) {
  ParticleRecord r;
  r.kind = std::string(kind);
  r.mat = effect_look(kind);
  r.color = color;
  tint_look(*r.mat, color);
  figure_node f;
  f.name = "Particle";
  f.kind = figure_node_kind::mesh;
  f.mesh = mesh;
  f.material = r.mat;
  f.casts_shadows = false;
  f.position = narrow(at);
  f.rotation = turn;
  const auto s = static_cast<float>(first_scale);
  f.scale = {s, s, s};
  r.node = scene_->add_part(effects_root, f);
  scene_->refresh_material(r.mat);
  r.node_position = at;
  r.node_rotation = turn;
  explosions.push_back(std::move(r));
  return explosions.back();
}

void battle_stage::impact_at(Vec3 point, Rgba color, double strength, bool destructive) {
  // The fireball first, whatever the particle caps below decide.
  if (scene_ && (destructive || strength >= 0.65)) vfx().explosion(point, strength);
  if (!scene_ || !_finite(point) || !std::isfinite(strength)) return;
  const int sparks = reduced_motion ? 0 : (mobile_safe ? 2 : (strength > 0.5 ? 6 : 3));
  const int smoke = strength <= 0.5 ? 0 : (mobile_safe || reduced_motion ? 1 : 3);
  const std::size_t cap = mobile_safe ? 48 : 120;
  if (explosions.size() + 1 + static_cast<std::size_t>(sparks + smoke) > cap) return;
  prepare_soft_particle();

  const Rgba f = _mix(color, Rgba::hex(0xfff1d2), 0.55);
  const double flash_opacity = reduced_motion ? 0.3 : 0.75;
  const double flash_size = strength * (reduced_motion ? 1.0 : 1.7);
  ParticleRecord& flash = _add_particle("glow", effect_quad(), {f.r, f.g, f.b, flash_opacity}, point, flash_size * 0.35);
  flash.color = f;
  flash.end_color = color;
  flash.life = 0.12;
  flash.size = flash_size;
  flash.opacity = flash_opacity;
  flash.fade_power = 2.0;

  for (int i = 0; i < sparks; ++i) {
    const Rgba tone = Rgba::hex(i % 2 == 0 ? 0xc39b61 : 0x837059);
    const double angle = 2.399 * i + point.x;
    const Vec3 drift = Vec3{std::cos(angle), 0.5 + 0.3 * (i % 3), std::sin(angle)} * (strength * 3.2);
    const double size = strength > 0.5 ? 1.2 : 0.75;
    ParticleRecord& spark = _add_particle("spark", effect_shard(), {tone.r, tone.g, tone.b, 0.8}, point, size,
                                          weapon_effects::facing(drift).value_or(quat{}));
    spark.color = tone;
    spark.end_color = Rgba::hex(0x4c4740);
    spark.life = 0.42;
    spark.size = size;
    spark.constant_scale = true;
    spark.drift = drift;
    spark.gravity = 12.0;
  }

  const double delay = destructive && !reduced_motion ? 0.1 : 0.0;
  for (int i = 0; i < smoke; ++i) {
    const double spread = i - (smoke - 1) / 2.0;
    ParticleRecord& puff = _add_particle("smoke", effect_quad(), {0.29, 0.28, 0.26, 0.0},
                                         point + Vec3{0.18 * spread, 0.14, 0.0}, strength * 0.52);
    puff.color = Rgba::hex(0x4b4842);
    puff.end_color = Rgba::hex(0x777268);
    puff.age = -(delay + 0.06 * i);
    puff.life = 1.6;
    puff.size = strength * 2.0;
    puff.start_scale = 0.26;
    puff.opacity = reduced_motion ? 0.25 : 0.48;
    puff.attack = 0.16;
    puff.aspect = {1.05, 1.2, 1.0};
    puff.drift = {0.26 * spread, reduced_motion ? 0.32 : 0.75, 0.0};
    puff.visible = puff.age >= 0.0;
    if (!puff.visible) scene_->set_visible(puff.node, false);
  }
}

void battle_stage::dust_at(Vec3 point, double strength, bool exhaust, bool movement) {
  if (!scene_ || explosions.size() >= DUST_LIMIT || !_finite(point) || !std::isfinite(strength)) return;
  prepare_soft_particle();
  const Rgba color = Rgba::hex(exhaust ? 0xb2b6b5 : 0xc1ad7e);
  ParticleRecord& r = _add_particle(movement ? "movement_dust" : "dust", effect_quad(), color, point, 0.05);
  r.life = exhaust ? 0.38 : 0.7;
  r.size = strength;
  r.opacity = exhaust ? 0.36 : 0.24;
  r.drift = exhaust ? Vec3{0.08, 0.25, 0.0} : Vec3{0.12, 0.18, 0.0};
  r.movement = movement;
}

bool battle_stage::movement_dust_at(Vec3 point, Vec3 velocity, unit_category category, double side) {
  if (reduced_motion || mobile_safe || terrain_detail <= 0) return false;
  if (movement_dust_count >= MOVEMENT_DUST_LIMIT || explosions.size() >= MOVEMENT_DUST_PARTICLE_LIMIT) return false;
  if (!_finite(velocity) || !_finite(point) || !std::isfinite(side)) return false;
  if (dot(velocity, velocity) < 0.25 || category == unit_category::air) return false;
  const bool vehicle = category == unit_category::vehicle;
  const Vec3 d = normalized(velocity);
  const Vec3 across = Vec3{-d.z, 0.0, d.x} * side;
  const Vec3 origin = point - d * (vehicle ? 0.68 : 0.14) + across * (vehicle ? 0.48 : 0.12);
  const double f = std::clamp(length(velocity) / 3.2, 0.32, 1.0);
  const double strength = (vehicle ? 0.88 : 0.38) * (0.65 + 0.35 * f);
  const std::size_t before = explosions.size();
  dust_at(origin + Vec3{0.0, 0.07, 0.0}, strength, false, true);
  if (explosions.size() == before) return false;
  const GroundDust ground = _ground_dust(battlefield);
  ParticleRecord& r = explosions.back();
  r.color = ground.color;
  r.opacity = ground.density * (0.65 + 0.35 * f);
  r.life = ground.wet ? 0.3 : (vehicle ? 0.68 : 0.43);
  r.drift = across * 0.1 - d * (0.18 + 0.24 * f) + Vec3{0.0, ground.wet ? 0.12 : 0.34, 0.0};
  tint_look(*r.mat, {ground.color.r, ground.color.g, ground.color.b, r.opacity});
  scene_->refresh_material(r.mat);
  ++movement_dust_count;
  return true;
}

void battle_stage::_ground_contacts(const std::vector<BattleUnit>& units) {
  const int count = static_cast<int>(units.size());
  if (count == 0) return;
  int made = 0;
  for (int looked = 0; looked < count; ++looked) {
    if (movement_dust_count >= MOVEMENT_DUST_LIMIT || explosions.size() >= MOVEMENT_DUST_PARTICLE_LIMIT) return;
    const int index = ((dust_cursor % count) + count) % count;
    dust_cursor = (index + 1) % count;
    const BattleUnit& unit = units[static_cast<std::size_t>(index)];
    const unit_model* a = actor(unit.uid);
    if (a == nullptr || a->visuals_released() || actor_hidden(unit.uid)) continue;
    if (unit.stationary || unit.is_air() || !unit.alive()) continue;
    const auto captured = previous_positions.find(unit.uid);
    if (captured == previous_positions.end()) continue;
    const Vec3 now = world_point({static_cast<double>(unit.x), static_cast<double>(unit.y)});
    const Vec3 moved = now - captured->second;
    if (dot(moved, moved) >= 9.0) continue;
    double side = std::sin(static_cast<double>(a->clock) * 9.0) > 0.0 ? 1.0 : -1.0;
    if (unit.category == unit_category::infantry && a->stride_phase >= 0.0f) side = a->stride_phase < 0.5f ? 1.0 : -1.0;
    const vec3 at = a->position();
    if (movement_dust_at(wide(at), moved * (1.0 / 0.05), unit.category, side) && ++made >= 2) return;
  }
}

void battle_stage::_animate_particles(double delta) {
  if (!scene_) return;
  for (std::size_t k = explosions.size(); k-- > 0;) {
    ParticleRecord& r = explosions[k];
    if (!r.origin) r.origin = r.node_position;
    r.age += delta;
    const bool shown = r.age >= 0.0;
    if (shown != r.visible) {
      r.visible = shown;
      scene_->set_visible(r.node, shown);
    }
    if (!shown) continue;
    weapon_effects::animate_particle(*scene_, r);
    if (r.age < r.life) continue;
    if (r.movement) movement_dust_count = std::max(0, movement_dust_count - 1);
    _end_particle(r);
    explosions.erase(explosions.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

void battle_stage::_end_particle(ParticleRecord& r) {
  if (scene_) scene_->remove(r.node);
  if (r.mat) spare_looks_[r.kind].push_back(std::move(r.mat));
}

void battle_stage::_clear_effects() {
  for (ParticleRecord& r : explosions) _end_particle(r);
  explosions.clear();
  for (ProjectileRecord& p : projectiles) _end_projectile(p);
  projectiles.clear();
  projectile_meshes = 0;
  movement_dust_count = 0;
}

}  // namespace brevanox
