#pragma once
// The look and motion of projectiles: the small model of each shot style,
// its mesh-part cost, its path through the air, its turn along the motion,
// the rocket's pulsing exhaust and smoke trail, the flame jet, and the
// animation of every particle. Stateless beyond three meshes shared for the
// whole run.
#include <string_view>

#include "battle_view/core/effects/effect_records.h"
#include "battle_view/core/mesh/mesh_data.h"

namespace brevanox {

class effect_site;

namespace weapon_effects {

// Shared for the run: a sphere of radius 1 (8 segments, 4 rings), a cone of
// base radius 1 and height 2 along its y axis (8 segments), a unit box.
mesh_ref sphere();
mesh_ref cone();
mesh_ref box();

int flame_count(bool safe, bool reduced);
int mesh_cost(std::string_view style, bool safe, bool reduced);

// One shadowless mesh part under `parent`, made in the scene and kept in
// the parent's parts; returns the new part.
effect_node& part(scene& host, effect_node& parent, std::string_view name, const mesh_ref& mesh,
                  const material_ref& material, vec3 position, vec3 scale, quat turn = {});
// The model of a style under the stage's effects root, at the origin and
// unturned; the root is named after the style ("Tracer", "Rocket", ...).
effect_node build(effect_site& stage, std::string_view style, Rgba color);
// Writes the node's pose to the scene.
void place(scene& host, const effect_node& node);

// A laser's root at start, turned toward end, its beam centred halfway.
void aim_beam(scene& host, effect_node& node, Vec3 start, Vec3 end);
// The projectile's point at flight fraction t (0 to 1).
Vec3 position_at(const ProjectileRecord& record, double t);
// Turns the node's forward axis (-z) onto the direction; a direction of
// (almost) no length leaves it as it was.
void orient(scene& host, effect_node& node, Vec3 direction);
// The rotation that turns -z onto a direction; none for (almost) no length.
std::optional<quat> facing(Vec3 direction);
void animate_exhaust(scene& host, effect_node& node, double t, bool reduced);
// Lays the rocket's smoke puffs of this frame.
void rocket_trail(effect_site& stage, ProjectileRecord& record, double delta);
void animate_flame(scene& host, ProjectileRecord& record, double t, bool reduced);
// Scale, colour, opacity and position of a particle at its current age.
void animate_particle(scene& host, ParticleRecord& record);

}  // namespace weapon_effects
}  // namespace brevanox
