#pragma once
// The figure of one unit actor as pure data: its named parts, its paint and
// accent, the ground ring, the health bar and the muzzle flash, built into a
// node tree whose root stands for the actor. When the packaged model cannot
// be used, the figure is made of primitive shapes (a soldier, a ground
// vehicle, a helicopter or a jet) whose static parts are merged into a few
// shared meshes. A scene turns the finished tree into its own nodes.
#include "battle_view/core/models/animation_player.h"
#include "battle_view/core/models/clip_player.h"
#include "battle_view/core/mesh/mesh_data.h"
#include "battle_view/core/models/model_file.h"
#include "battle_view/core/mesh/unit_figure_tree.h"
#include "rules/catalogue/unit_spec.h"

#include <cstddef>
#include <memory>
#include <optional>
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

// The packaged model of a path, read once for the whole run
// (`imported_scenes`); none when the file is missing or cannot be read.
std::shared_ptr<const model_file> imported_scene(const std::string& path);
// The material of an imported surface for a seat, made once per key for the
// whole run (`imported_materials`): a shared palette material for the
// "UnitSurface" names, else a copy per (path, name, seat) re-dressed by its
// name's prefix.
material_ref imported_material(const model_material& authored, const model_file& model, const std::string& path,
                               int seat);
std::size_t imported_material_count();

// What the level of detail needs of a camera.
struct lod_camera {
  bool orthographic = true;
  float size = 39.0f;         // view height in world units (orthographic)
  float fov = 0.8f;           // vertical field of view in radians (perspective)
  vec3 position;
  float pixel_height = 720.0f;  // the view's height in pixels
};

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
  vec3 barrel_rest;
  vec3 recoil_axis{0.0f, 0.0f, 1.0f};

  // An imported model: the file, the figure node of each of its nodes, its
  // clips and the soldier's chest twist.
  std::shared_ptr<const model_file> model;
  std::string model_file_path;
  std::vector<node_id> model_nodes;
  std::shared_ptr<animation_player> animator;
  node_id muzzle_attachment = NO_NODE;
  // The chest twist's bone as imported; the actor turns a copy of it on its
  // skeleton player's chest bone.
  std::shared_ptr<const infantry_aim39> infantry_aim;
  std::string gait;

  // False leaves every part of a procedural figure as its own node (the
  // model generator regroups them before merging).
  bool merge_parts = true;
  // False always builds the procedural figure (the generator, and tests of
  // the procedural shapes).
  bool import_models = true;

  // The actor is node 0 of the tree.
  figure_tree tree;

  // Makes the whole figure once: paint, shape by category, facing, scale,
  // ring, health bar, muzzle, flash, then the merge of its static parts.
  void build(std::string_view id, int side, int army_group = 0);
  // Drops the figure of an expired wreck, once; afterwards the actor is an
  // empty hidden node and every later call does nothing.
  void release_visuals();

  // Moves the clips by hand and writes the sampled poses into the tree;
  // returns the figure nodes whose transform changed.
  const std::vector<node_id>& advance_animation(float delta);
  // Shows only the soldier mesh of the level its on-screen height asks for
  // (the nearest present one when that level is missing); returns true when
  // the level changed. Nothing without a camera or soldier levels.
  bool update_visual_lod(const lod_camera* camera);
  // The level for an on-screen height in pixels: 0 from 72, 1 from 26, else 2.
  static int lod_for_pixels(float pixels);

  // The packaged model file of a unit id: the supplied model when the
  // catalogue names one, else "assets/models/<id>.glb".
  static std::string model_path(std::string_view id);
  // Every model file the unit may load.
  static std::vector<std::string> model_paths(std::string_view id);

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
  bool _import_model();
  // The top of the visible meshes under the body, in the actor's frame.
  float highest_visible_corner() const;
  void _instance(int index, node_id parent);
  void _write_poses();
  void _build_infantry();
  void _build_vehicle();
  void _build_helicopter();
  void _build_jet();
  void _add_presentation(const UnitSpec& spec);
  void _merge_static_parts();

  std::vector<node_id> animated_nodes_;
};

}  // namespace brevanox
