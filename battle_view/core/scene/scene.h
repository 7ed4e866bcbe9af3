#pragma once
// The narrow scene interface through which the stage makes and changes 3D
// things. Handle-based and cheap per call: thousands of actors write their
// transforms every frame. Implemented on Quick 3D for the game and by
// recording_scene for tests and benchmarks.
//
// World y is up; a node with no rotation faces -z. Euler angles are degrees,
// applied as roll (z), then pitch (x), then yaw (y).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle_view/core/mesh/unit_figure_tree.h"

namespace brevanox {

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

// Channels 0 to 1.
struct Rgba {
  double r = 1.0;
  double g = 1.0;
  double b = 1.0;
  double a = 1.0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
  // From 0xrrggbb.
  static constexpr Rgba hex(std::uint32_t rgb, double alpha = 1.0) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
  }
};

struct Transform {
  Vec3 position;
  Vec3 euler;  // degrees
  Vec3 scale{1.0, 1.0, 1.0};
  friend bool operator==(const Transform&, const Transform&) = default;
};

struct MaterialSpec {
  Rgba albedo;
  double roughness = 0.94;
  bool unshaded = false;
  bool alpha_blend = false;
  friend bool operator==(const MaterialSpec&, const MaterialSpec&) = default;
};

struct MeshSpec {
  Vec3 box{1.0, 1.0, 1.0};  // a box of this size, centred on the node
  std::uint32_t material = 0;
  bool casts_shadows = true;
  bool receives_shadows = true;
  friend bool operator==(const MeshSpec&, const MeshSpec&) = default;
};

struct LightSpec {
  Rgba color;
  double energy = 1.0;
  bool shadows = false;
  int shadow_splits = 1;
  double shadow_bias = 0.0;
  double shadow_normal_bias = 0.0;
  double shadow_angular_size = 0.0;
  double shadow_max_distance = 0.0;
  friend bool operator==(const LightSpec&, const LightSpec&) = default;
};

enum class ToneMapping { linear, filmic };

struct EnvironmentSpec {
  bool sky_background = false;  // else a plain colour
  // The panorama sky: a packaged equirectangular HDR image, also the source
  // of ambient light and reflections when `sky_lighting`.
  std::string sky_image;
  int radiance_size = 0;
  bool sky_lighting = false;
  double background_energy = 1.0;
  Rgba background = Rgba::hex(0x172c38);
  Rgba ambient = Rgba::hex(0xdce6ec);
  double ambient_sky_contribution = 0.0;
  double ambient_energy = 0.56;
  bool reflected_light = false;
  ToneMapping tone_mapping = ToneMapping::linear;
  double exposure = 1.0;
  bool color_adjustment = false;
  bool glow = false;
  bool fog = false;
  friend bool operator==(const EnvironmentSpec&, const EnvironmentSpec&) = default;
};

// The orthographic camera: `view_height` world units span the viewport's
// height; it stands at `position` and looks at `look_at`, y up.
struct CameraSpec {
  double view_height = 39.0;
  Vec3 position{0.0, 32.0, 32.0};
  Vec3 look_at;
  double far_plane = 160.0;
  friend bool operator==(const CameraSpec&, const CameraSpec&) = default;
};

// The viewport's picture: size in design units and the display profile's
// switches.
struct ViewSpec {
  int width = 2;
  int height = 2;
  double scale_3d = 1.0;  // texture pixels per design unit
  int msaa_samples = 0;
  double lod_threshold = 1.0;
  bool transparent = false;
  friend bool operator==(const ViewSpec&, const ViewSpec&) = default;
};

// Camera-facing text of a unit actor (the veteran stars): a font size in
// pixels, drawn at `pixel_size` world units per pixel with an outline.
struct LabelSpec {
  std::string text;
  Rgba color;
  int font_size = 32;
  double pixel_size = 0.009;
  int outline = 7;
  vec3 position;
  bool visible = true;
  friend bool operator==(const LabelSpec&, const LabelSpec&) = default;
};

// A quad drawn by one of the battle view's own effect shaders, with its own
// copy of the parameters. The fireball and the cross face the camera from
// the node's position and are `side` world units across whatever the node's
// rotation and scale; the ring lies flat in the node's xz plane, `side`
// across. A shader reads only its own parameters.
enum class effect_shader { fireball, cross, heal_ring };

struct EffectLook {
  effect_shader shader = effect_shader::fireball;
  double side = 1.0;
  double phase = 0.0;
  double opacity = 1.0;
  bool reduced = false;
  bool detailed = true;
  double variation = 0.0;
  friend bool operator==(const EffectLook&, const EffectLook&) = default;
};

class scene {
 public:
  using node = std::uint32_t;      // 0: none, or the world root as a parent
  using material = std::uint32_t;  // 0: none

  virtual ~scene() = default;

  // An empty node under `parent` (0: the world root).
  virtual node add_node(node parent, std::string_view name, const Transform& transform = {}) = 0;
  virtual node add_mesh(node parent, std::string_view name, const MeshSpec& mesh,
                        const Transform& transform = {}) = 0;
  // A directional light, shining along its local -z.
  virtual node add_light(node parent, std::string_view name, const LightSpec& light,
                         const Transform& transform = {}) = 0;
  virtual material add_material(const MaterialSpec& spec) = 0;
  // A node like a figure part (a pivot, or a mesh instance with its shared
  // mesh, whole-node material, shadow flag and depth bias), with its
  // transform and visibility but without its children.
  virtual node add_part(node parent, const figure_node& part) = 0;
  virtual node add_label(node parent, std::string_view name, const LabelSpec& label) = 0;
  // Binds a skinned part to its joint parts and their inverse bind poses,
  // one each; a mismatch or an unknown joint binds nothing.
  virtual void bind_skin(node mesh, const std::vector<node>& joints, const std::vector<affine>& inverse_binds) = 0;
  // The live nodes of a figure tree (pivots and meshes with their materials
  // and shadow flags) under `parent`; returns the node made for `root`, whose
  // own transform and name are taken too. An empty root yields an empty node.
  virtual node add_figure(node parent, const figure_tree& tree, node_id root = figure_tree::ROOT) = 0;
  // Shows the current parameters of a shader material the scene already
  // draws; others are ignored.
  virtual void refresh_material(const material_ref& material) = 0;

  // A multi-instance mesh under `parent` drawing the mesh node `source`'s
  // mesh with its material and shadow setting once per instance; 0 when the
  // source is no mesh. It starts with no instances.
  virtual node add_batch(node parent, std::string_view name, node source) = 0;
  // A batch's instances, as transforms in the batch's own space.
  virtual void set_instances(node batch, const std::vector<affine>& transforms) = 0;
  // Whether a mesh draws itself. One drawn by a batch instead keeps its
  // transform and visibility, and draws nothing on its own.
  virtual void set_drawn(node mesh, bool drawn) = 0;

  virtual void set_transform(node id, const Transform& transform) = 0;
  virtual void set_visible(node id, bool visible) = 0;
  // A part's local transform; thousands of actors call it every frame.
  virtual void set_pose(node id, vec3 position, quat rotation, vec3 scale) = 0;
  virtual void set_label_text(node id, std::string_view text) = 0;
  virtual void set_light(node id, const LightSpec& light) = 0;
  // Frees the node and everything under it; unknown handles are ignored.
  virtual void remove(node id) = 0;
  // Frees every child of the node.
  virtual void clear_children(node id) = 0;

  // The first live node of that name, in creation order; 0 when none.
  virtual node find(std::string_view name) const = 0;
  virtual bool exists(node id) const = 0;
  virtual Vec3 world_position(node id) const = 0;

  virtual void set_camera(const CameraSpec& camera) = 0;
  // The environment holder's resource; none leaves the holder empty.
  virtual void set_environment(const std::optional<EnvironmentSpec>& environment) = 0;
  virtual void set_view(const ViewSpec& view) = 0;

  // --- shader effect quads (no shadows) ---
  virtual node add_effect(node parent, std::string_view name, const EffectLook& look,
                          const Transform& transform = {}) = 0;
  // Shows new parameters on a quad made by add_effect; others are ignored.
  virtual void set_effect_look(node quad, const EffectLook& look) = 0;
};

}  // namespace brevanox
