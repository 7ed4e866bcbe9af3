#pragma once
// The figure of one unit actor as pure data: its named parts, its paint and
// accent, the ground ring, the health bar and the muzzle flash, built into a
// node tree whose root stands for the actor. When the packaged model cannot
// be used, the figure is made of primitive shapes (a soldier, a ground
// vehicle, a helicopter or a jet) whose static parts are merged into a few
// shared meshes. A scene turns the finished tree into its own nodes.
#include "battle_view/core/mesh_data.h"
#include "battle_view/core/unit_figure_tree.h"
#include "rules/catalogue/unit_spec.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brevanox {

// Faction paint: Aegis, Forge, Dune, and one for any other (the wall).
rgba faction_paint(std::string_view faction);
// Seat accent of the 3D view, the seat clamped to 0..3.
rgba seat_accent(int seat);

// The shared plain material of a colour, glow flag and billboard flag, made
// once for the whole run (`mats`).
material_ref mat(rgba color, bool glow = false, bool billboard = false);
std::size_t material_count();
// The ring, health-bar and flash meshes, once per key for the whole run
// ("ring/0.58", "health/1", "flash/0.16").
mesh_ref presentation_mesh(const std::string& key);

class unit_figure {
 public:
  static constexpr float AIR_HEIGHT = 2.7f;

  std::string kind;
  int team = 0;
  unit_category category = unit_category::infantry;
  bool stationary = false;
  int visual_key = 0;
  bool imported = false;
  rgba paint;
  rgba accent;
  float air_height = 0.0f;
  node_id body = NO_NODE;
  node_id turret = NO_NODE;
  node_id barrel = NO_NODE;  // packaged models only: a procedural figure never recoils
  node_id muzzle = NO_NODE;
  node_id rotor = NO_NODE;
  node_id tail_rotor = NO_NODE;
  std::vector<node_id> legs;
  std::vector<node_id> wheels;
  std::vector<node_id> infantry_lods;
  node_id flash = NO_NODE;
  node_id health_root = NO_NODE;
  node_id health_fill = NO_NODE;
  node_id ring = NO_NODE;
  int visual_lod = 0;
  bool visuals_released = false;
  // Rest pose for motion and aiming.
  float hull_heading = 0.0f;
  float turret_heading = 0.0f;
  vec3 turret_rest;

  // The actor is node 0 of the tree.
  figure_tree tree;

  // Makes the whole figure once: paint, shape by category, facing, scale,
  // ring, health bar, muzzle, flash, then the merge of its static parts.
  void build(std::string_view id, int side, int army_group = 0);
  // Drops the figure of an expired wreck, once; afterwards the actor is an
  // empty hidden node and every later call does nothing.
  void release_visuals();

  // The muzzle-flash radius scale of the unit (r of the cone).
  static float flash_radius(std::string_view id);
  static float ring_radius(const UnitSpec& spec);
  // Health bar height above the actor origin before any packaged model
  // raises it.
  static float health_bar_height(std::string_view id, const UnitSpec& spec);
  // The body's scale factor by category.
  static float category_scale(const UnitSpec& spec);

  // Primitive builders: each adds its node under `parent` at `pos` and
  // returns it.
  node_id part(mesh_ref mesh, vec3 pos, rgba color, node_id parent, bool glow = false);
  node_id box(vec3 dim, vec3 pos, rgba color, node_id parent);
  node_id rounded_box(vec3 dim, vec3 pos, rgba color, node_id parent, float radius = 0.08f);
  node_id cylinder(float radius, float height, vec3 pos, rgba color, node_id parent);
  // A cylinder turned π/2 about x, lying along z.
  node_id cylinder_along_z(float radius, float length, vec3 pos, rgba color, node_id parent);
  // A cylinder turned π/2 about z, its axle along x.
  node_id cylinder_across(float radius, float width, vec3 pos, rgba color, node_id parent);
  node_id sphere(float radius, vec3 pos, rgba color, node_id parent, bool glow = false, float height_scale = 1.0f);
  node_id capsule_z(float radius, float length, vec3 pos, rgba color, node_id parent);
  node_id pivot(vec3 pos, node_id parent, std::string name = {});
  // One double-sided triangle under the body in the paint.
  node_id wing(vec3 a, vec3 b, vec3 c);

 private:
  void _build_infantry();
  void _build_vehicle();
  void _build_helicopter();
  void _build_jet();
  void _add_presentation(const UnitSpec& spec);
  void _merge_static_parts();
};

}  // namespace brevanox
