#pragma once
// What the effects' builders see of a stage beyond its site: its actors,
// its particles and the particle materials it recycles.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "battle_view/core/effects/effect_records.h"
#include "battle_view/core/scene/stage_site.h"

namespace brevanox {

class unit_model;

class effect_site : public virtual stage_site {
 public:
  std::vector<ParticleRecord> explosions;  // every particle, in birth order

  // Shared for the run: the 2 x 2 particle quad (facing +z).
  static mesh_ref effect_quad();
  static void tint_look(plain_material& look, Rgba color);

  virtual unit_model* actor(int key) const = 0;
  virtual void dust_at(Vec3 point, double strength, bool exhaust = false, bool movement = false) = 0;
  virtual void prepare_soft_particle() = 0;
  // A particle's own material of a kind ("glow", "spark", "smoke", "dust",
  // "movement_dust", "flame"), and its colour written to it.
  virtual std::shared_ptr<plain_material> effect_look(std::string_view kind) = 0;
};

}  // namespace brevanox
