#pragma once
// The stage's live effects: projectiles in flight and short-lived particles
// (impact flashes, sparks, smoke, dust), one record each.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle_view/core/scene/scene.h"
#include "battle_view/core/mesh/unit_figure_tree.h"

namespace brevanox {

class unit_model;

// A node of a projectile model as the effects move it: its scene handle, its
// local pose and its parts in build order.
struct effect_node {
  scene::node id = 0;
  std::string name;
  vec3 position;
  quat rotation;
  vec3 scale{1.0f, 1.0f, 1.0f};
  std::vector<effect_node> parts;
  std::shared_ptr<plain_material> look;  // flame puffs own theirs

  // The part of that name; null when none.
  effect_node* part(std::string_view wanted);
};

// A muzzle of an actor that an effect follows; gone once the actor's
// visuals are released.
struct MuzzleRef {
  const unit_model* actor = nullptr;
  node_id node = NO_NODE;

  bool live() const;
  Vec3 point() const;
};

struct ProjectileRecord {
  effect_node node;
  Vec3 from;
  Vec3 to;
  double age = 0.0;
  double life = 0.0;
  bool rocket = false;
  double trail_age = 0.0;
  std::string style;
  int cost = 0;
  std::optional<MuzzleRef> emitter;
  Vec3 launch_direction{0.0, 0.0, -1.0};
  bool air_target = false;
  double arc = 0.0;
  Rgba color;
  bool blast = false;
  bool impact_sound = false;
};

struct ParticleRecord {
  scene::node node = 0;
  std::shared_ptr<plain_material> mat;
  Rgba color;
  std::optional<Rgba> end_color;  // none: `color`
  double age = 0.0;
  double life = 1.0;
  double size = 1.0;
  double start_scale = 0.35;
  bool constant_scale = false;
  Vec3 aspect{1.0, 1.0, 1.0};
  double opacity = 0.8;
  double fade_power = 1.0;
  double attack = 0.0;
  Vec3 drift;
  double gravity = 0.0;
  bool movement = false;
  std::optional<Vec3> origin;  // none: the node's position at its first animation
  // The node's pose as last written.
  Vec3 node_position;
  quat node_rotation;
  bool visible = true;
  // The material pool the look goes back to when the particle ends.
  std::string kind;
};

}  // namespace brevanox
