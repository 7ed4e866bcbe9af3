// Shots: every attack event of the battle becomes the shooter's muzzle fire
// and a projectile that flies for the event's flight time and lands in an
// impact, in the frame in which the target's pending hit runs out. Heals,
// repairs and arrivals get their markers; a mine blows once.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/units/destruction_presentation.h"
#include "battle_view/core/units/field_equipment.h"
#include "battle_view/core/scene/scene_math.h"
#include "battle_view/core/effects/supplied_vfx33.h"
#include "battle_view/core/units/unit_model.h"
#include "battle_view/core/effects/weapon_effects.h"

namespace brevanox {
namespace {

using namespace scene_math;

constexpr Vec3 UP{0.0, 1.0, 0.0};
constexpr Rgba HEAL = Rgba::hex(0x9de5bc);
constexpr std::size_t MARKER_LIMIT = 48;

Vec2 _field(FieldPointF p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

bool _finite(FieldPointF p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool _ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

template <std::size_t N>
bool _one_of(std::string_view kind, const std::array<std::string_view, N>& kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

constexpr std::array<std::string_view, 7> IMPACT_SOUND_KINDS = {
    "aegis_guardian", "forge_anvil", "forge_bulwark", "forge_mortar", "dune_rover", "dune_flak", "dune_siege"};

// A figure node's world transform on an actor.
affine _world(const unit_model& a, node_id id) {
  const figure_tree& tree = a.figure().tree;
  return tree.at(figure_tree::ROOT).local() * tree.transform_to(id, figure_tree::ROOT);
}

}  // namespace

std::string battle_stage::shot_style(std::string_view kind, std::string_view effect, bool target_exists,
                                     bool target_air) {
  const bool sentry = effect == "sentry";
  if (sentry) return "tracer";
  if (kind == "aegis_laser") return "laser";
  if (kind == "forge_ember" || kind == "dune_haze") return "flame";
  if ((kind == "aegis_swift" || kind == "forge_jet") && target_exists && !target_air) return "bomb";
  if (effect == "missile" || (effect != "machine_gun" && destruction_presentation::is_rocket(kind))) return "rocket";
  if (kind == "forge_mortar" || kind == "dune_siege") return "shell";
  return "tracer";
}

void battle_stage::shot(const BattleEvent& event, std::optional<int> tick) {
  if (!scene_ || !_finite(event.from) || !_finite(event.to)) return;
  const std::string_view effect = effect_name(event.effect);
  const Vec3 from = world_point(_field(event.from));
  const Vec3 to = world_point(_field(event.to));
  if (event.effect == BattleEffect::heal) {
    // An area heal's ring and crosses are drawn by the shader effects.
    if (event.area_heal) {
      vfx().heal(event);
      return;
    }
    if (explosions.size() < MARKER_LIMIT) impact_at(to + UP * 0.8, HEAL, 0.16);
    return;
  }
  // Only the board's events carry their tick; one handed over without it is
  // shown every time.
  if (tick) {
    const std::string key = std::to_string(*tick) + ":" + std::to_string(event.source_uid) + ":" + std::string(effect);
    if (!rendered_shots.try_emplace(key, *tick).second) return;
  }
  if (event.effect == BattleEffect::repair) {
    if (explosions.size() < MARKER_LIMIT) impact_at(to + UP * 1.6, HEAL, 0.16);
    return;
  }
  if (event.effect == BattleEffect::arrival) {
    dust_at(to + UP * 0.15, 1.2);
    return;
  }
  if (projectiles.size() >= (mobile_safe ? 48u : 96u)) return;

  unit_model* source = actor(event.source_uid);
  const unit_model* target = actor(event.target_uid);
  if (source != nullptr && source->visuals_released()) return;
  Vec3 start = from + UP;
  Vec3 end = to + UP;
  if (target != nullptr) end = wide(target->position()) + UP * (static_cast<double>(target->figure().air_height) + 0.8);

  std::string kind;
  std::optional<MuzzleRef> muzzle;
  if (source != nullptr) {
    const unit_figure& figure = source->figure();
    kind = figure.kind;
    if (_ends_with(kind, "_mine")) {
      if (!mine_blasts.try_emplace(event.source_uid, true).second) return;
      impact_at(wide(source->position()) + UP * 0.2, Rgba::hex(0xffce73), 1.4, true);
      _cue("explosion");
      return;
    }
    field_equipment* add_ons = source->equipment();
    if (event.effect == BattleEffect::sentry && add_ons != nullptr && add_ons->sentry_muzzle != NO_NODE) {
      add_ons->fire();
      muzzle = MuzzleRef{source, add_ons->sentry_muzzle};
    } else {
      source->fire(narrow(end));
      muzzle = MuzzleRef{source, figure.muzzle};
    }
    start = muzzle->live() ? muzzle->point() : wide(source->position());
  }
  const bool target_air = target != nullptr && target->figure().category == unit_category::air;
  const std::string style = shot_style(kind, effect, target != nullptr, target_air);
  bool rocket = style == "rocket";
  if (style == "bomb" && source != nullptr) {
    start = wide(_world(*source, source->figure().body).apply({0.0f, -0.28f, 0.05f}));
    end.y = 0.18;
    rocket = false;
    source->hide_flash();
  }
  double arc = 0.0;
  if (kind == "aegis_horizon" || kind == "forge_barrage" || kind == "dune_salvo") {
    arc = 3.2;
  } else if (rocket) {
    arc = 0.25;
  }
  if (style == "shell") arc = std::clamp(std::hypot(end.x - start.x, end.z - start.z) * 0.2, 1.2, 5.5);

  const int cost = weapon_effects::mesh_cost(style, mobile_safe, reduced_motion);
  if (projectile_meshes + cost > (mobile_safe ? 96 : 256)) return;

  Rgba color = Rgba::hex(kind == "dune_haze" ? 0xb4dc4a : 0xffce73);
  if (style == "flame" && kind == "forge_ember") color = Rgba::hex(0xff7324);
  if (style == "laser") color = Rgba::hex(0x80efff);

  ProjectileRecord record;
  record.node = weapon_effects::build(*this, style, color);
  record.node.position = narrow(start);
  Vec3 launch = normalized(end - start);
  if (muzzle && muzzle->live()) {
    const Vec3 forward = wide(_world(*source, muzzle->node).apply_linear({0.0f, 0.0f, -1.0f}));
    if (dot(forward, forward) > 1e-12) launch = normalized(forward);
  }
  if (dot(launch, launch) < 0.5) launch = {0.0, 0.0, -1.0};
  if (style == "laser") {
    weapon_effects::aim_beam(*scene_, record.node, start, end);
  } else {
    weapon_effects::place(*scene_, record.node);
    const bool curved = style == "rocket" || style == "bomb" || style == "shell";
    weapon_effects::orient(*scene_, record.node, curved ? launch : end - start);
  }
  record.from = start;
  record.to = end;
  record.life = static_cast<double>(destruction_presentation::flight_time(kind, effect));
  record.rocket = rocket;
  record.style = style;
  record.cost = cost;
  if (muzzle && (style == "flame" || style == "laser")) record.emitter = muzzle;
  record.launch_direction = launch;
  record.air_target = target_air;
  record.arc = arc;
  record.color = color;
  record.blast = event.effect == BattleEffect::blast;
  record.impact_sound = rocket || style == "bomb" ||
                        (event.effect != BattleEffect::sentry && _one_of(kind, IMPACT_SOUND_KINDS));
  if (style == "flame") weapon_effects::animate_flame(*scene_, record, 0.0, reduced_motion);
  projectile_meshes += cost;
  projectiles.push_back(std::move(record));
}

void battle_stage::_animate_projectiles(double delta) {
  if (!scene_) return;
  for (std::size_t k = projectiles.size(); k-- > 0;) {
    ProjectileRecord& r = projectiles[k];
    r.age += delta;
    const double t = r.life > 0.0 ? std::min(1.0, r.age / r.life) : 1.0;
    const Vec3 before = wide(r.node.position);
    if (r.style == "laser") {
      weapon_effects::aim_beam(*scene_, r.node, r.emitter && r.emitter->live() ? r.emitter->point() : r.from, r.to);
    } else if (r.style == "flame") {
      weapon_effects::animate_flame(*scene_, r, t, reduced_motion);
    } else {
      const Vec3 now = weapon_effects::position_at(r, t);
      r.node.position = narrow(now);
      weapon_effects::place(*scene_, r.node);
      weapon_effects::orient(*scene_, r.node, now - before);
    }
    if (r.style == "rocket") {
      weapon_effects::animate_exhaust(*scene_, r.node, t, reduced_motion);
      if (!reduced_motion && t < 1.0) weapon_effects::rocket_trail(*this, r, delta);
    }
    if (t < 1.0) continue;
    const double strength = r.air_target ? 0.23 : (r.style == "bomb" ? 0.75 : (r.blast ? 0.65 : 0.32));
    impact_at(r.to, r.color, strength);
    if (r.impact_sound) _cue(r.rocket || r.style == "bomb" ? "rocket_impact" : "impact");
    projectile_meshes -= r.cost;
    _end_projectile(r);
    projectiles.erase(projectiles.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

void battle_stage::_end_projectile(ProjectileRecord& r) {
  if (scene_) scene_->remove(r.node.id);
  for (effect_node& p : r.node.parts) {
    if (p.look) spare_looks_["flame"].push_back(std::move(p.look));
  }
}

}  // namespace brevanox
