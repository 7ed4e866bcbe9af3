#include "battle_view/core/effects/supplied_vfx33.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle_view/core/effects/effect_site.h"
#include "battle_view/core/units/unit_model.h"
#include "rules/catalogue/roster.h"

namespace brevanox {
namespace {

constexpr double TAU = 6.283185307179586;

bool _finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A live actor that is not dead, or null.
unit_model* _standing(const effect_site& stage, int uid) {
  unit_model* a = stage.actor(uid);
  return a != nullptr && !a->dead && !a->visuals_released() ? a : nullptr;
}

// Height of the actor's health bar above its origin.
double _bar_height(const unit_model& a) {
  const unit_figure& figure = a.figure();
  if (figure.health_root != NO_NODE && figure.tree.alive(figure.health_root)) {
    return static_cast<double>(figure.tree.at(figure.health_root).position.y);
  }
  return static_cast<double>(unit_figure::health_bar_height(figure.kind, roster::get_unit(figure.kind)));
}

Vec3 _at(const unit_model& a, double lift) {
  const vec3 p = a.position();
  return {static_cast<double>(p.x), static_cast<double>(p.y) + lift, static_cast<double>(p.z)};
}

double _fade(double remaining) { return std::min(1.0, remaining / supplied_vfx33::FADE); }

double _ring_opacity(bool reduced) { return reduced ? 0.72 : 0.85; }

double _ring_phase(bool reduced, double age) { return reduced ? 0.8 : age; }

}  // namespace

supplied_vfx33::supplied_vfx33(const std::shared_ptr<effect_site>& stage)
    : owner(stage), scene_(stage ? stage->shared_host() : nullptr) {}

supplied_vfx33::~supplied_vfx33() = default;

double supplied_vfx33::blast_side(double strength) { return std::clamp(3.0 * strength, 0.75, 5.0); }

void supplied_vfx33::_free(scene::node node) {
  if (scene_ && node != 0) scene_->remove(node);
}

void supplied_vfx33::clear() {
  for (const BlastRecord& b : blasts) _free(b.node);
  for (const auto& [uid, ring] : heals) _free(ring.node);  // the beacon goes with its ring
  for (const auto& [uid, mark] : recipients) _free(mark.node);
  blasts.clear();
  heals.clear();
  recipients.clear();
}

void supplied_vfx33::explosion(Vec3 point, double strength) {
  const std::shared_ptr<effect_site> stage = owner.lock();
  if (!stage || !scene_ || !_finite(point) || !std::isfinite(strength)) return;
  if (static_cast<int>(blasts.size()) >= blast_cap(stage->mobile_safe)) return;
  EffectLook look;
  look.shader = effect_shader::fireball;
  look.side = blast_side(strength);
  look.phase = 0.0;
  look.reduced = stage->reduced_motion;
  look.detailed = !stage->mobile_safe && stage->terrain_detail > 0;
  double variation = std::fmod(0.73 * point.x + 0.37 * point.z, 17.0);
  if (variation < 0.0) variation += 17.0;
  look.variation = variation;
  look.opacity = stage->reduced_motion ? 0.48 : 0.88;
  Transform placed;
  placed.position = {point.x, point.y + 0.3, point.z};
  const scene::node node = scene_->add_effect(stage->effects_root, "NativeExplosion", look, placed);
  if (node == 0) return;
  blasts.push_back({node, look, 0.0, BLAST_LIFE});
}

void supplied_vfx33::heal(const BattleEvent& event) {
  const std::shared_ptr<effect_site> stage = owner.lock();
  if (!stage || !scene_) return;
  const int healer = event.source_uid;
  if (healer < 0 || event.heal_radius <= 0) return;
  const unit_model* source = _standing(*stage, healer);
  if (source == nullptr) return;
  // The healed unit is marked even when the ring is refused below.
  _mark(*stage, event.target_uid);
  if (const auto it = heals.find(healer); it != heals.end()) {
    it->second.remaining = RING_HOLD;
    return;
  }
  if (static_cast<int>(heals.size()) >= ring_cap(stage->mobile_safe)) return;
  const Vec3 from = stage->world_point({static_cast<double>(event.from.x), static_cast<double>(event.from.y)});
  if (!_finite(from)) return;
  const bool reduced = stage->reduced_motion;
  HealRingRecord ring;
  ring.mat.shader = effect_shader::heal_ring;
  // The rim (distance 1 in the shader) lies at half the side: one field unit
  // is 0.022 across and the battle weighs depth double, so this circle is
  // exactly the healer's reach.
  ring.mat.side = event.heal_radius * 0.044;
  ring.mat.phase = _ring_phase(reduced, 0.0);
  ring.mat.opacity = _ring_opacity(reduced);
  Transform placed;
  placed.position = {from.x, from.y + HEAL_HEIGHT, from.z};
  ring.node = scene_->add_effect(stage->effects_root, "AreaHealing", ring.mat, placed);
  if (ring.node == 0) return;
  if (source->figure().kind == "forge_healer") {
    ring.beacon_mat.shader = effect_shader::cross;
    ring.beacon_mat.side = BEACON_SIDE;
    ring.beacon_mat.opacity = 0.9;
    Transform above;
    above.position = {0.0, _bar_height(*source) + BEACON_LIFT - HEAL_HEIGHT, 0.0};
    ring.beacon = scene_->add_effect(ring.node, "HealingBeacon", ring.beacon_mat, above);
  }
  heals.emplace(healer, ring);
}

void supplied_vfx33::_mark(effect_site& stage, int uid) {
  const unit_model* unit = _standing(stage, uid);
  if (unit == nullptr) return;
  if (const auto it = recipients.find(uid); it != recipients.end()) {
    it->second.remaining = MARK_HOLD;
    return;
  }
  if (static_cast<int>(recipients.size()) >= mark_cap(stage.mobile_safe)) return;
  HealMarkRecord mark;
  mark.mat.shader = effect_shader::cross;
  mark.mat.side = MARK_SIDE;
  mark.mat.opacity = 0.9;
  Transform placed;
  placed.position = _at(*unit, _bar_height(*unit) + MARK_LIFT);
  mark.node = scene_->add_effect(stage.effects_root, "HealingRecipient" + std::to_string(uid), mark.mat, placed);
  if (mark.node == 0) return;
  recipients.emplace(uid, mark);
}

void supplied_vfx33::update(double delta) {
  const std::shared_ptr<effect_site> stage = owner.lock();
  if (!stage) {
    clear();
    scene_.reset();
    return;
  }
  if (!scene_) return;
  const double dt = std::isfinite(delta) && delta > 0.0 ? delta : 0.0;
  const bool reduced = stage->reduced_motion;

  // Fireballs, newest first.
  for (std::size_t i = blasts.size(); i-- > 0;) {
    BlastRecord& b = blasts[i];
    if (!scene_->exists(b.node)) {
      blasts.erase(blasts.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    b.age += dt;
    if (b.age >= b.life) {
      _free(b.node);
      blasts.erase(blasts.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    b.mat.phase = std::clamp(b.age / b.life, 0.0, 1.0);
    scene_->set_effect_look(b.node, b.mat);
  }

  for (auto it = heals.begin(); it != heals.end();) {
    HealRingRecord& ring = it->second;
    ring.age += dt;
    ring.remaining -= dt;
    const unit_model* healer = _standing(*stage, it->first);
    if (healer == nullptr || ring.remaining <= 0.0 || !scene_->exists(ring.node)) {
      _free(ring.node);
      it = heals.erase(it);
      continue;
    }
    Transform placed;
    placed.position = _at(*healer, HEAL_HEIGHT);
    scene_->set_transform(ring.node, placed);
    const double fade = _fade(ring.remaining);
    ring.mat.phase = _ring_phase(reduced, ring.age);
    ring.mat.opacity = _ring_opacity(reduced) * fade;
    scene_->set_effect_look(ring.node, ring.mat);
    if (ring.beacon != 0) {
      const double bob = reduced ? 0.0 : 0.06 * std::sin(TAU * ring.age);
      Transform above;
      above.position = {0.0, _bar_height(*healer) + BEACON_LIFT - HEAL_HEIGHT + bob, 0.0};
      scene_->set_transform(ring.beacon, above);
      ring.beacon_mat.opacity = 0.9 * fade;
      scene_->set_effect_look(ring.beacon, ring.beacon_mat);
    }
    ++it;
  }

  for (auto it = recipients.begin(); it != recipients.end();) {
    HealMarkRecord& mark = it->second;
    mark.age += dt;
    mark.remaining -= dt;
    const unit_model* unit = _standing(*stage, it->first);
    if (unit == nullptr || mark.remaining <= 0.0 || !scene_->exists(mark.node)) {
      _free(mark.node);
      it = recipients.erase(it);
      continue;
    }
    const double rise = reduced ? 0.0 : std::min(0.4, 0.5 * mark.age);
    Transform placed;
    placed.position = _at(*unit, _bar_height(*unit) + MARK_LIFT + rise);
    scene_->set_transform(mark.node, placed);
    mark.mat.opacity = 0.9 * _fade(mark.remaining);
    scene_->set_effect_look(mark.node, mark.mat);
    ++it;
  }
}

}  // namespace brevanox
