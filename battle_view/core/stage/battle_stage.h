#pragma once
// The 3D stage of one battle board: the world it builds in its scene, the
// field-to-world mapping, the orthographic camera with its zoom and pan
// rules, the per-stage material cache and its disposal. Held by
// std::shared_ptr: the board owns it, later companions keep weak pointers.
//
// Viewport sizes and pixels are in the board's design units; the picture's
// texture has those times `viewport.scale_3d` pixels, whatever the screen.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "battle_view/core/stage/battle_unit_markers.h"
#include "battle_view/core/stage/unit_table.h"
#include "battle_view/core/effects/effect_records.h"
#include "battle_view/core/effects/effect_site.h"
#include "battle_view/core/ground/ground_site.h"
#include "battle_view/core/models/packaged_models.h"
#include "battle_view/core/scene/scene.h"
#include "battle_view/core/ground/terrain_kit.h"
#include "battle_view/core/units/unit_model.h"
#include "rules/battle/battle_unit.h"
#include "rules/catalogue/army_group.h"
#include "rules/maps/field_obstacle.h"
#include "rules/maps/map_data.h"
#include "platform/display/display_settings.h"

namespace brevanox {

class battle_sim;
class supplied_vfx33;

// A rectangle in design units.
struct ViewRect {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// The builders of the ground and the effects see it through their sites.
class battle_stage final : public display_target,
                           public ground_site,
                           public effect_site,
                           public std::enable_shared_from_this<battle_stage> {
 public:
  static constexpr Rgba SUN_COLOR = Rgba::hex(0xfff8ea);
  static constexpr double SUN_ENERGY = 1.05;
  static constexpr Rgba MEADOW_SUN_COLOR = Rgba::hex(0xf1f6ee);
  static constexpr double MEADOW_SUN_ENERGY = 0.85;
  static constexpr Rgba GROUND_COLOR = Rgba::hex(0x8c8272);
  static constexpr rgba GROUND_COLOR_F = from_hex(0x8c8272);  // the block's colour under its textures
  static constexpr std::string_view TERRAIN_SHADER = "assets/terrain_pbr";
  static constexpr Vec3 SUN_EULER{-54.0, -32.0, 0.0};
  static constexpr Vec3 FILL_EULER{-28.0, 145.0, 0.0};

  static std::shared_ptr<battle_stage> create() { return std::shared_ptr<battle_stage>(new battle_stage); }

  // --- fields, in the order of the stage's data model ---
  std::vector<std::string> audio_events;
  ViewSpec viewport;
  CameraSpec camera;
  ViewRect camera_area;
  std::optional<EnvironmentSpec> environment;  // the environment holder's resource
  scene::node unit_root = 0;
  scene::node unit_markers = 0;
  unit_table<std::unique_ptr<unit_model>> actors;
  int projectile_meshes = 0;
  std::map<int, bool> mine_blasts;
  std::map<std::string, scene::material, std::less<>> mats;
  bool deployment = false;
  scene::node range_preview = 0;
  std::vector<int> team_ids;
  int deployment_owner = 0;
  int viewer_side = 0;  // write through set_viewer_side to refit
  double zoom = 1.0;
  Vec2 pan;  // look-at point on the ground: world x, world z
  bool desktop_wide = false;
  bool using_default_view = true;
  double dust_clock = 0.0;
  int dust_cursor = 0;
  int movement_dust_count = 0;
  unit_table<Vec3> previous_positions;
  unit_table<double> pending_hits;
  std::map<std::string, int, std::less<>> rendered_shots;
  int captured_tick = -1;

  // The battle's rings and health bars, drawn in batches under `unit_markers`.
  battle_unit_markers marker_batches;

  // Nodes the stage made beyond the data model's.
  scene::node sun_node = 0;
  scene::node fill_light = 0;
  scene::node environment_holder = 0;
  // The ground's packaging fault on this map ("" when sound); the map then
  // shows the plain block ground.
  std::string error;

  // Builds the world in `host` (the scene made on the board), sized to the
  // board, and applies the profile (none: the defaults).
  void setup(std::unique_ptr<scene> host, const display_settings* profile, Vec2 board_size);
  void configure(std::string_view value, std::string_view map_id = "",
                 std::shared_ptr<const MapData> map_data = nullptr);
  void dispose();
  bool disposed() const { return disposals_ > 0; }
  int disposals() const { return disposals_; }
  scene* host() const override { return scene_.get(); }

  Vec3 placement_point(int cell) const;
  double view_direction() const;
  void set_viewer_side(int side);
  void set_zoom(double value);
  // The ground point under a viewport pixel.
  Vec3 screen_to_world(Vec2 pixel) const;
  void zoom_at(double value, Vec2 pixel);
  void pan_pixels(Vec2 delta);
  void reset_view();
  void fit_all_view();
  void set_desktop_wide(bool value);
  void resize(Vec2 board_size);
  void set_camera_area(const ViewRect& area) { camera_area = area; }
  scene::material material(Rgba color, bool unshaded = false);
  scene::node block(Vec3 dim, Vec3 pos, Rgba color);

  // The per-frame calls of the board.
  void capture_step(const battle_sim& battle);
  void animate(double delta);
  void queue_hits(const std::vector<BattleEvent>& events);
  void sync(const battle_sim& battle, double delta, double fraction);
  // One event of the frame; the board's carry their tick, which dedupes them.
  void shot(const BattleEvent& event, std::optional<int> tick = std::nullopt);
  void populate(const std::vector<BattleUnit>& units);
  void show_deployment(const std::vector<ArmyGroup>& army, int side, int selected = -1);
  void clear_units();
  // Sound keys queued since the last call.
  std::vector<std::string> take_audio_events();

  // Whether the viewer may see the unit: a mine only its own team, alive.
  bool visible_to_viewer(const BattleUnit& unit) const;
  // The unit's drawn point: between its captured and current points while
  // the capture is of the tick before and the step was short.
  Vec3 rendered_position(const BattleUnit& unit, int tick, double alpha) const;
  bool interpolated(const BattleUnit& unit, int tick) const;
  // Seconds from the event's shot to its hit; none without the source's actor.
  std::optional<double> flight_time(const BattleEvent& event) const;
  // The longest death still to be shown to the viewer.
  double pending_death_seconds(const battle_sim& battle) const;
  unit_model* actor(int key) const override;
  bool actor_hidden(int key) const { return hidden_.count(key) > 0; }
  // Placement cells of the deployment view and their screen rectangles.
  int cell_count() const;
  ViewRect cell_rect(int cell) const;
  ViewRect unit_rect(int key) const;
  Vec2 project(Vec3 world) const;
  // The count label of a deployment group; 0 when it has none.
  scene::node count_label(int key) const;
  // The ring's tint while a group is dragged (none: its own colours back).
  void tint_ring(int key, std::optional<Rgba> color);
  void set_range_visible(bool on);
  bool range_shown() const { return range_preview != 0 && range_visible_; }
  void set_ring_visible(int key, bool on);
  // The group whose ring and range the deployment view shows; -1 for none.
  int deployment_selected = -1;


  // --- shots, projectiles and particles ---
  static constexpr std::string_view PARTICLE_SHADER = "assets/effects/particle";
  static constexpr std::string_view MOVEMENT_DUST_TEXTURE = "assets/terrain/movement_dust.png";
  std::vector<ProjectileRecord> projectiles;  // in launch order
  // This stage's soft round sprite (white, alpha in the one channel).
  std::shared_ptr<const texture_data> soft_particle;
  // Shared for the run: the spark (the quad is the effect site's).
  static mesh_ref effect_shard();
  // The first "dust", "glow", "spark" and "smoke" materials of the run.
  static const std::map<std::string, material_ref, std::less<>>& effect_shader_keepalive();
  void impact_at(Vec3 point, Rgba color, double strength = 0.35, bool destructive = false);
  void dust_at(Vec3 point, double strength, bool exhaust = false, bool movement = false) override;
  bool movement_dust_at(Vec3 point, Vec3 velocity, unit_category category, double side = 1.0);
  void prepare_soft_particle() override;
  std::shared_ptr<plain_material> effect_look(std::string_view kind) override;
  // "tracer", "shell", "rocket", "bomb", "flame" or "laser".
  static std::string shot_style(std::string_view kind, std::string_view effect, bool target_exists, bool target_air);

  // --- display_target ---
  void set_msaa_samples(int samples) override;
  void set_scale_3d(double scale) override;
  void set_lod_threshold(double threshold) override;
  void set_sun_shadows(bool on) override;
  void set_reduced_motion(bool on) override { reduced_motion = on; }
  void apply_terrain_quality(int value, bool safe) override;
  bool viewport_transparent() const override { return viewport.transparent; }
  void put_environment(bool compatibility, bool clear_background) override;
  void apply_field_lighting() override;


  // The kind of camera the current map takes.
  bool tilted() const;

  // --- shader blasts and heal markers ---
  // Made on first need; its update runs first in every effect frame.
  std::shared_ptr<supplied_vfx33> supplied_vfx;
  supplied_vfx33& vfx();
  std::shared_ptr<scene> shared_host() const override { return scene_; }
  // A stage that is never set up: `host` with only the effects root, for
  // drawing effects out of sight.
  void setup_effects_only(std::unique_ptr<scene> host);

 private:
  battle_stage() = default;
  Vec2 _view_size() const;
  void _fit_camera();
  void _ground();
  // The effect frame's wind of the grass and the flags.
  void _wind();
  void _push_view();
  Vec2 _zone_centre() const;
  void _cue(std::string key);
  void _show_range(int cell, const UnitSpec& spec);
  int _viewer_team() const;

  bool range_visible_ = false;
  unit_table<bool> hidden_;  // actors hidden from the viewer
  std::map<int, scene::node> labels_;
  std::map<int, scene::node> ring_tints_;


  // Shots and particles.
  ParticleRecord& _add_particle(std::string_view kind, const mesh_ref& mesh, Rgba color, Vec3 at, double first_scale,
                                quat turn = {});
  void _animate_particles(double delta);
  void _animate_projectiles(double delta);
  void _ground_contacts(const std::vector<BattleUnit>& units);
  void _end_particle(ParticleRecord& record);
  void _end_projectile(ProjectileRecord& record);
  void _clear_effects();
  std::map<std::string, std::vector<std::shared_ptr<plain_material>>, std::less<>> spare_looks_;

  std::shared_ptr<scene> scene_;  // shared with the shader-effects companion
  int disposals_ = 0;
};

}  // namespace brevanox
