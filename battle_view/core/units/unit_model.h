#pragma once
// The unit actor: a node under the stage's unit root showing one unit's
// figure. The figure is built as data first (unit_figure) and only its
// finished nodes reach the scene, so the throw-away parts that the merge
// replaces never cost scene objects. Every frame the stage hands it the
// unit's rendered position, aim point, health and frame time; it moves,
// turns its hull and turret on rate-limited servos, animates, fires, dies
// and, for moving wrecks, expires.
#include "battle_view/core/models/clip_player.h"
#include "battle_view/core/scene/scene.h"
#include "battle_view/core/units/unit_figure.h"
#include "rules/catalogue/army_group.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brevanox {

class field_equipment;

inline constexpr float INF_F = std::numeric_limits<float>::infinity();
inline constexpr vec3 NO_VELOCITY{INF_F, INF_F, INF_F};

// Brings an angle into [-π, π).
float wrap_angle(float radians);
// The heading that faces a direction: atan2(-x, -z).
float heading_of(vec3 direction);

struct ServoLimits {
  float max_speed;
  float max_acceleration;
  float response;
};
inline constexpr ServoLimits GROUND_HULL{3.4f, 14.0f, 8.0f};
inline constexpr ServoLimits NIMBLE_HULL{7.0f, 32.0f, 11.0f};  // soldiers and aircraft
inline constexpr ServoLimits TURRET{5.5f, 28.0f, 12.0f};

class unit_model {
 public:
  static constexpr float WRECK_LIFETIME = 5.0f;
  // Servos and the recoil spring integrate a whole frame of visual time in
  // sub-steps of at most 1/120 s, so a long frame at double speed turns a
  // turret as far as short ones do. Every servo settles from any state well
  // within this span (the slowest, a vehicle hull, in 1.5 s), so a longer
  // stall is cut here at no visible cost: at most 480 sub-steps.
  static constexpr float SERVO_SPAN = 4.0f;

  // The actor's own node is made at once under `units_root`.
  unit_model(scene& scene, scene::node units_root, std::string_view name = "UnitModel");
  ~unit_model();
  // The figure's data, to set before build (e.g. import_models).
  unit_figure& figure_settings() { return figure_; }
  unit_model(const unit_model&) = delete;
  unit_model& operator=(const unit_model&) = delete;

  // Makes the whole figure once (see unit_figure::build) and shows it.
  void build(std::string_view id, int side, int army_group = 0);
  // Advances the clip player by hand, without choosing a clip, and shows
  // the nodes it posed (previews, tests).
  void advance(float delta);
  // Moves the clip player to a position in its current clip and shows the
  // pose at once; nothing without a player.
  void seek_animation(float position);
  // Picks the soldier's level of detail for the camera and shows only it.
  void update_visual_lod(const lod_camera* camera);

  // Once, for an expired wreck: hides the actor and frees every child at
  // once; afterwards every operation does nothing.
  void release_visuals();

  // A critically damped angle servo with limits: (angle, speed) after
  // delta, in sub-steps of at most 1/120 s.
  static std::pair<float, float> turn_toward(float angle, float speed, float target, float delta, float max_speed,
                                             float max_acceleration, float response);
  static std::pair<float, float> turn_toward(float angle, float speed, float target, float delta, ServoLimits limits) {
    return turn_toward(angle, speed, target, delta, limits.max_speed, limits.max_acceleration, limits.response);
  }
  // The barrel's recoil spring: (distance, speed) after delta.
  static std::pair<float, float> spring(float distance, float speed, float delta);
  // Sub-steps of the servos and spring for a frame of delta.
  static int sub_steps(float delta);

  // Places the actor at once (population).
  void set_position(vec3 position);
  void update_pose(vec3 destination, vec3 target, float hp_ratio, float delta, vec3 velocity = NO_VELOCITY);
  void update_health_bar(float hp_ratio);
  // The view camera's world orientation: the health bar and the stars turn
  // to face it. Without one they keep their build orientation.
  void set_camera_orientation(quat orientation);
  void fire(vec3 target = NO_VELOCITY);
  // Puts the muzzle flash out at once (a bomb leaves no flash).
  void hide_flash();
  void set_board_format(std::string_view format);
  // Upgrade add-ons and veteran stars, from the battle unit's module mask
  // or the deployment view's group modules.
  void configure_progress(std::uint8_t module_mask, int xp);
  void configure_progress(const ModuleRounds& modules, int xp);
  // An animation player instead of the leg swing (a packaged model's, or the
  // procedural soldier's leg clips). The gait becomes "Idle" when it has it.
  void use_clip_player(std::unique_ptr<clip_player> player);
  // The procedural soldier's leg swing as clips of these names and lengths.
  leg_clip_player* use_leg_clips(std::vector<std::pair<std::string, float>> clips);

  void die();
  float death_duration() const;
  bool wreck_expired() const;
  // The shared charring overlay drawn over every mesh of a wreck.
  static material_ref wreck_material();

  // Motion state.
  float clock = 0.0f;
  bool engaged = false;
  float motion_speed = 0.0f;
  float drive_speed = 0.0f;
  float movement_hold = 0.0f;
  float pivot_hold = 0.0f;
  float hull_heading = 0.0f;
  float hull_turn_speed = 0.0f;
  float turret_heading = 0.0f;
  float turret_turn_speed = 0.0f;
  bool reverse_drive = false;
  float shot_motion = 0.0f;
  float flash_time = 0.0f;
  float recoil_distance = 0.0f;
  float recoil_speed = 0.0f;
  vec3 turret_rest;
  vec3 barrel_rest;
  vec3 recoil_axis{0.0f, 0.0f, 1.0f};
  std::string gait;
  float stride_phase = -1.0f;
  // Death state.
  bool dead = false;
  float death_time = 0.0f;
  bool death_grounded = false;
  bool reduced_death_motion = false;
  vec3 death_rotation;  // pitch, yaw, roll at death
  vec3 death_scale{1.0f, 1.0f, 1.0f};
  bool charred = false;

  // Read-outs for the stage and tests.
  const unit_figure& figure() const { return figure_; }
  bool visuals_released() const { return figure_.visuals_released; }
  scene::node node() const { return node_; }
  scene::node handle(node_id id) const {
    if (id == figure_tree::ROOT) return node_;
    return id > 0 && static_cast<std::size_t>(id) < handles_.size() ? handles_[static_cast<std::size_t>(id)] : 0;
  }
  vec3 position() const { return figure_.tree.at(figure_tree::ROOT).position; }
  float body_heading() const { return yaw_; }
  float body_pitch() const { return pitch_; }
  float body_roll() const { return roll_; }
  float body_height() const;
  float turret_yaw() const { return turret_yaw_; }
  float wheel_angle() const { return wheel_angle_; }
  float rotor_angle() const { return rotor_angle_; }
  float tail_angle() const { return tail_angle_; }
  float leg_swing(std::size_t leg) const;
  bool flash_visible() const;
  const clip_player* player() const { return player_.get(); }
  const infantry_aim39& twist() const { return twist_; }
  field_equipment* equipment() const { return equipment_.get(); }
  vec3 world_point(node_id id) const;
  // The scene, for the add-ons' own nodes.
  scene& host() const { return scene_; }
  // Shows figure nodes added after build (add-ons, overlays) under their
  // parents' scene nodes.
  void show_new(node_id id);
  // Writes a figure node's pose to its scene node.
  void sync(node_id id);
  // Hides or shows the whole actor (a unit the viewer may not see).
  void set_hidden(bool hidden);
  // Whether a figure node is on screen: the actor shown, the node and every
  // node above it visible.
  bool shown(node_id id) const;

 private:
  friend class field_equipment;
  void _show(node_id id, scene::node parent);
  void _sync_player();
  void _pose_body();
  void _pose_turret(float roll = 0.0f, float pitch = 0.0f);
  bool _ground() const;
  bool _air() const;
  float _turret_yaw_to(vec3 target) const;
  float _turret_yaw_to(vec3 target, const affine& turret_frame) const;
  void _choose_clip(bool moving, float stride, float turn_rate, float delta, vec3 target);
  void _death_motion(float delta);
  void _char_wreck();
  void _set_flash(bool visible);
  void _spin_rotors(float main_turn, float tail_turn);

  scene& scene_;
  scene::node node_ = 0;
  unit_figure figure_;
  std::vector<scene::node> handles_;  // by figure node id
  std::unique_ptr<clip_player> player_;
  infantry_aim39 twist_;
  std::unique_ptr<field_equipment> equipment_;
  float yaw_ = 0.0f;
  float pitch_ = 0.0f;
  float roll_ = 0.0f;
  float turret_yaw_ = 0.0f;
  float wheel_angle_ = 0.0f;
  float rotor_angle_ = 0.0f;
  float tail_angle_ = 0.0f;
  std::vector<quat> wheel_base_;
  quat rotor_base_;
  quat tail_base_;
  vec3 last_target_;
  vec3 last_destination_;
  bool expired_hidden_ = false;
  // A procedural death whose pose is final: later frames only count its time.
  bool death_settled_ = false;
  bool hidden_ = false;
  bool has_camera_ = false;
  quat camera_;
};

}  // namespace brevanox
