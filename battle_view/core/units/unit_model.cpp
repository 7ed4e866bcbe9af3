#include "battle_view/core/units/unit_model.h"

#include "battle_view/core/units/destruction_presentation.h"
#include "battle_view/core/units/field_equipment.h"
#include "battle_view/core/mesh/mesh_kit.h"
#include "battle_view/core/units/skeleton_clip_player.h"

#include <algorithm>
#include <cmath>

namespace brevanox {
namespace {

constexpr vec3 X_AXIS{1.0f, 0.0f, 0.0f};
constexpr vec3 Y_AXIS{0.0f, 1.0f, 0.0f};
constexpr vec3 Z_AXIS{0.0f, 0.0f, 1.0f};
// A wreck's overlay is pulled this far toward the camera against z-fighting.
constexpr float OVERLAY_DEPTH_BIAS = -0.5f;
// Heading changes of 0.7° or less leave the hull's target alone.
constexpr float HULL_DEADBAND = 0.7f * PI_F / 180.0f;

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

vec3 horizontal(vec3 v) { return {v.x, 0.0f, v.z}; }

float approach(float value, float goal, float rate, float delta) {
  return value + (goal - value) * (1.0f - std::exp(-rate * delta));
}

// Yaw, then pitch, then roll: the order a heading with attitude composes in.
quat attitude(float yaw, float pitch, float roll) {
  return axis_angle(Y_AXIS, yaw) * axis_angle(X_AXIS, pitch) * axis_angle(Z_AXIS, roll);
}

}  // namespace

float wrap_angle(float radians) {
  if (!std::isfinite(radians)) return 0.0f;
  float a = std::fmod(radians + PI_F, 2.0f * PI_F);
  if (a < 0.0f) a += 2.0f * PI_F;
  return a - PI_F;
}

float heading_of(vec3 direction) { return std::atan2(-direction.x, -direction.z); }

int unit_model::sub_steps(float delta) {
  const float span = std::clamp(delta, 0.0f, SERVO_SPAN);
  return std::max(1, static_cast<int>(std::ceil(120.0f * span - 1e-4f)));
}

std::pair<float, float> unit_model::turn_toward(float angle, float speed, float target, float delta, float max_speed,
                                                float max_acceleration, float response) {
  const float span = std::clamp(delta, 0.0f, SERVO_SPAN);
  const int n = sub_steps(span);
  const float dt = span / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float error = wrap_angle(target - angle);
    const float acceleration =
        std::clamp(error * response * response - 2.0f * response * speed, -max_acceleration, max_acceleration);
    speed = std::clamp(speed + acceleration * dt, -max_speed, max_speed);
    angle = wrap_angle(angle + speed * dt);
  }
  return {angle, speed};
}

std::pair<float, float> unit_model::spring(float distance, float speed, float delta) {
  const float span = std::clamp(delta, 0.0f, SERVO_SPAN);
  const int n = sub_steps(span);
  const float dt = span / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    speed += (-625.0f * distance - 40.0f * speed) * dt;
    distance = std::max(0.0f, distance + speed * dt);
  }
  if (distance < 0.00001f && std::abs(speed) < 0.001f) return {0.0f, 0.0f};
  return {distance, speed};
}

unit_model::unit_model(scene& scene, scene::node units_root, std::string_view name) : scene_(scene) {
  figure_node actor;
  actor.name = std::string(name);
  node_ = scene_.add_part(units_root, actor);
}

unit_model::~unit_model() = default;

void unit_model::build(std::string_view id, int side, int army_group) {
  if (figure_.visuals_released || figure_.body != NO_NODE) return;
  figure_.build(id, side, army_group);
  yaw_ = figure_.hull_heading;
  hull_heading = figure_.hull_heading;
  turret_heading = figure_.turret_heading;
  turret_rest = figure_.turret_rest;
  barrel_rest = figure_.barrel_rest;
  recoil_axis = figure_.recoil_axis;
  for (const node_id wheel : figure_.wheels) wheel_base_.push_back(figure_.tree.at(wheel).rotation);
  if (figure_.rotor != NO_NODE) rotor_base_ = figure_.tree.at(figure_.rotor).rotation;
  if (figure_.tail_rotor != NO_NODE) tail_base_ = figure_.tree.at(figure_.tail_rotor).rotation;
  for (const node_id child : figure_.tree.children(figure_tree::ROOT)) _show(child, node_);
  // Skins name their joints by scene node, so they are bound once all exist.
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    const auto n = static_cast<node_id>(i);
    if (handles_[i] == 0 || !figure_.tree.alive(n) || !figure_.tree.at(n).skin) continue;
    const node_skin& skin = *figure_.tree.at(n).skin;
    std::vector<scene::node> joints;
    for (const node_id j : skin.joints) joints.push_back(handle(j));
    scene_.bind_skin(handles_[i], joints, skin.inverse_binds);
  }
  // A packaged model's clips drive the soldier instead of the leg swing.
  if (figure_.animator) use_clip_player(std::make_unique<skeleton_clip_player>(figure_));
}

void unit_model::advance(float delta) {
  if (figure_.visuals_released || !player_) return;
  player_->advance(delta);
  player_->update_attachments();
  _sync_player();
}

void unit_model::seek_animation(float position) {
  if (figure_.visuals_released || !player_) return;
  player_->seek(position);
  player_->update_attachments();
  _sync_player();
}

void unit_model::_sync_player() {
  for (const node_id id : player_->posed()) sync(id);
}

void unit_model::update_visual_lod(const lod_camera* camera) {
  if (!figure_.update_visual_lod(camera)) return;
  for (const node_id id : figure_.infantry_lods) {
    if (id != NO_NODE) scene_.set_visible(handle(id), figure_.tree.at(id).visible);
  }
}

void unit_model::use_clip_player(std::unique_ptr<clip_player> player) {
  if (figure_.visuals_released) return;
  player_ = std::move(player);
  // An imported skeleton's twist starts from its bone as imported.
  twist_ = figure_.infantry_aim ? *figure_.infantry_aim : infantry_aim39{};
  twist_.attach(player_ ? player_->chest() : nullptr);
  gait = player_ && player_->has("Idle") ? "Idle" : "";
  if (player_ && player_->has("Idle")) player_->play("Idle", 0.0f);
}

leg_clip_player* unit_model::use_leg_clips(std::vector<std::pair<std::string, float>> clips) {
  if (figure_.visuals_released) return nullptr;
  auto player = std::make_unique<leg_clip_player>(figure_.tree, figure_.legs, std::move(clips));
  leg_clip_player* made = player.get();
  use_clip_player(std::move(player));
  return made;
}

void unit_model::_show(node_id id, scene::node parent) {
  const scene::node made = scene_.add_part(parent, figure_.tree.at(id));
  if (handles_.size() <= static_cast<std::size_t>(id)) handles_.resize(static_cast<std::size_t>(id) + 1, 0);
  handles_[static_cast<std::size_t>(id)] = made;
  for (const node_id child : figure_.tree.children(id)) _show(child, made);
}

void unit_model::show_new(node_id id) {
  if (figure_.visuals_released || !figure_.tree.alive(id) || handle(id) != 0) return;
  _show(id, handle(figure_.tree.at(id).parent));
}

void unit_model::sync(node_id id) {
  if (id == NO_NODE || !figure_.tree.alive(id)) return;
  const figure_node& n = figure_.tree.at(id);
  scene_.set_pose(handle(id), n.position, n.rotation, n.scale);
}

void unit_model::set_hidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  if (!expired_hidden_ && !figure_.visuals_released) scene_.set_visible(node_, !hidden);
}

bool unit_model::shown(node_id id) const {
  if (hidden_ || expired_hidden_ || figure_.visuals_released) return false;
  for (node_id at = id; at != NO_NODE; at = figure_.tree.at(at).parent) {
    if (!figure_.tree.alive(at) || !figure_.tree.at(at).visible) return false;
    if (at == figure_tree::ROOT) return true;
  }
  return false;
}

void unit_model::release_visuals() {
  if (figure_.visuals_released) return;
  scene_.set_visible(node_, false);
  if (equipment_ && equipment_->badge != 0) scene_.remove(equipment_->badge);
  for (const node_id child : figure_.tree.children(figure_tree::ROOT)) scene_.remove(handle(child));
  handles_.clear();
  figure_.release_visuals();
  twist_.attach(nullptr);
  player_.reset();
  equipment_.reset();
}

vec3 unit_model::world_point(node_id id) const {
  if (id == NO_NODE || !figure_.tree.alive(id)) return position();
  return position() + figure_.tree.transform_to(id, figure_tree::ROOT).offset;
}

float unit_model::body_height() const {
  return figure_.body != NO_NODE ? figure_.tree.at(figure_.body).position.y : 0.0f;
}

float unit_model::leg_swing(std::size_t leg) const {
  if (leg >= figure_.legs.size()) return 0.0f;
  const quat q = figure_.tree.at(figure_.legs[leg]).rotation;
  return 2.0f * std::atan2(q.x, q.w);
}

bool unit_model::flash_visible() const {
  return figure_.flash != NO_NODE && figure_.tree.at(figure_.flash).visible;
}

void unit_model::set_position(vec3 position) {
  if (figure_.visuals_released || !finite(position)) return;
  figure_.tree.at(figure_tree::ROOT).position = position;
  last_destination_ = position;
  scene_.set_pose(node_, position, {}, {1.0f, 1.0f, 1.0f});
}

bool unit_model::_ground() const { return figure_.category == unit_category::vehicle; }
bool unit_model::_air() const { return figure_.category == unit_category::air; }

void unit_model::_pose_body() {
  if (figure_.body == NO_NODE) return;
  figure_.tree.at(figure_.body).rotation = attitude(yaw_, pitch_, roll_);
  sync(figure_.body);
}

void unit_model::_pose_turret(float roll, float pitch) {
  if (figure_.turret == NO_NODE) return;
  figure_node& t = figure_.tree.at(figure_.turret);
  t.rotation = attitude(turret_yaw_, pitch, roll);
  sync(figure_.turret);
}

void unit_model::_spin_rotors(float main_turn, float tail_turn) {
  if (figure_.rotor == NO_NODE) return;
  figure_tree& tree = figure_.tree;
  rotor_angle_ = wrap_angle(rotor_angle_ + main_turn);
  tree.at(figure_.rotor).rotation = rotor_base_ * axis_angle(Y_AXIS, rotor_angle_);
  sync(figure_.rotor);
  if (figure_.tail_rotor == NO_NODE) return;
  // A procedural tail rotor's blades span y and z: it turns about x.
  tail_angle_ = wrap_angle(tail_angle_ + tail_turn);
  tree.at(figure_.tail_rotor).rotation = tail_base_ * axis_angle(figure_.imported ? Y_AXIS : X_AXIS, tail_angle_);
  sync(figure_.tail_rotor);
}

void unit_model::_set_flash(bool visible) {
  if (figure_.flash == NO_NODE) return;
  if (figure_.tree.at(figure_.flash).visible == visible) return;
  figure_.tree.at(figure_.flash).visible = visible;
  scene_.set_visible(handle(figure_.flash), visible);
}

float unit_model::_turret_yaw_to(vec3 target) const {
  return _turret_yaw_to(target, figure_.tree.transform_to(figure_.turret, figure_tree::ROOT));
}

float unit_model::_turret_yaw_to(vec3 target, const affine& turret_frame) const {
  const figure_tree& tree = figure_.tree;
  const vec3 turret_at = position() + turret_frame.offset;
  const vec3 aim = horizontal(target - turret_at);
  const float d = length(aim);
  if (d < 0.001f) return turret_heading;
  float desired = heading_of(aim);
  if (figure_.stationary && figure_.muzzle != NO_NODE) {
    // The bore line of an off-centre gun is made to pass through the target.
    const affine muzzle = tree.at(figure_.muzzle).parent == figure_.turret
                              ? turret_frame * tree.at(figure_.muzzle).local()
                              : tree.transform_to(figure_.muzzle, figure_tree::ROOT);
    const vec3 forward = normalized(horizontal(muzzle.apply_linear({0.0f, 0.0f, -1.0f})), {0.0f, 0.0f, -1.0f});
    const vec3 offset = muzzle.offset - turret_frame.offset;
    const float lateral = dot(offset, {-forward.z, 0.0f, forward.x});
    desired += std::asin(std::clamp(lateral / d, -1.0f, 1.0f)) + wrap_angle(yaw_ + turret_yaw_ - heading_of(forward));
  }
  return desired;
}

void unit_model::set_camera_orientation(quat orientation) {
  if (!std::isfinite(orientation.x) || !std::isfinite(orientation.y) || !std::isfinite(orientation.z) ||
      !std::isfinite(orientation.w)) {
    return;
  }
  camera_ = orientation;
  has_camera_ = true;
}

void unit_model::update_health_bar(float hp_ratio) {
  if (figure_.visuals_released || figure_.health_fill == NO_NODE) return;
  // The bar hangs from the actor, which never turns: its local orientation
  // is its world one.
  if (has_camera_ && figure_.health_root != NO_NODE && !(figure_.tree.at(figure_.health_root).rotation == camera_)) {
    figure_.tree.at(figure_.health_root).rotation = camera_;
    sync(figure_.health_root);
    if (equipment_) equipment_->face_camera(camera_);
  }
  const float fraction = std::isfinite(hp_ratio) ? std::clamp(hp_ratio, 0.0f, 1.0f) : 0.0f;
  figure_node& fill = figure_.tree.at(figure_.health_fill);
  const bool show = fraction > 0.0f;
  if (fill.visible != show) {
    fill.visible = show;
    scene_.set_visible(handle(figure_.health_fill), show);
  }
  const vec3 scale{fraction, 1.0f, 1.0f};
  const float x = (fraction - 1.0f) * 1.14f / 2.0f;
  if (fill.scale == scale && fill.position.x == x) return;
  fill.scale = scale;
  fill.position.x = x;
  sync(figure_.health_fill);
}

void unit_model::set_board_format(std::string_view format) {
  if (figure_.visuals_released || figure_.kind != "field_wall" || figure_.body == NO_NODE) return;
  figure_.tree.at(figure_.body).scale.x = format == "duel" ? 1.0f : 0.5f;
  sync(figure_.body);
}

void unit_model::update_pose(vec3 destination, vec3 target, float hp_ratio, float delta, vec3 velocity) {
  // 1-4
  if (figure_.visuals_released || figure_.body == NO_NODE || expired_hidden_) return;
  if (!finite(destination)) destination = last_destination_;
  if (!finite(target)) target = last_target_;
  last_destination_ = destination;
  last_target_ = target;
  if (!std::isfinite(hp_ratio)) hp_ratio = 0.0f;
  if (!std::isfinite(delta) || delta < 0.0f) delta = 0.0f;
  if (!dead && figure_.health_root != NO_NODE && figure_.tree.at(figure_.health_root).visible) {
    update_health_bar(hp_ratio);
  }
  if (delta <= 0.0f) {
    if (player_) player_->set_speed(0.0f);
    return;
  }
  // 5-6
  clock += delta;
  if (dead) {
    _death_motion(delta);
    return;
  }
  figure_tree& tree = figure_.tree;
  // 7
  const bool interpolated = finite(velocity);
  const vec3 before = position();
  vec3 now = interpolated ? destination : before + (destination - before) * (1.0f - std::exp(-18.0f * delta));
  tree.at(figure_tree::ROOT).position = now;
  scene_.set_pose(node_, now, {}, {1.0f, 1.0f, 1.0f});
  const vec3 displacement = now - before;
  const float distance = length(horizontal(displacement));
  const float actual = interpolated ? length(velocity) : length(displacement) / std::max(delta, 0.001f);
  motion_speed = approach(motion_speed, actual, 16.0f, delta);
  // 8
  const bool moving = actual > 0.08f;
  movement_hold = moving ? 0.12f : std::max(0.0f, movement_hold - delta);
  const bool walking = movement_hold > 0.0f;
  // 9
  const bool helicopter = _air() && figure_.rotor != NO_NODE;
  vec3 facing = moving ? (interpolated ? velocity : destination - before) : target - now;
  if (helicopter && engaged) facing = target - now;
  facing = horizontal(facing);
  // 10
  const bool turreted = figure_.turret != NO_NODE;
  if (_ground() && turreted && moving) {
    const vec3 to_target = horizontal(target - now);
    const float opposition = dot(to_target, to_target) <= 0.01f
                                 ? 0.0f
                                 : dot(normalized(facing, {}), normalized(to_target, {}));
    reverse_drive = engaged && opposition < (reverse_drive ? -0.25f : -0.6f);
    if (reverse_drive) facing = -facing;
  } else if (!engaged) {
    reverse_drive = false;
  }
  // 11
  const float heading_before = yaw_;
  if (!figure_.stationary) {
    const bool face_target = !turreted;
    if (!moving && turreted && std::abs(hull_turn_speed) < 0.001f) hull_heading = yaw_;
    if ((moving || face_target) && dot(facing, facing) > 0.005f) {
      const float desired = heading_of(facing);
      if (std::abs(wrap_angle(desired - hull_heading)) > HULL_DEADBAND) hull_heading = desired;
    }
    const auto [angle, speed] =
        turn_toward(yaw_, hull_turn_speed, hull_heading, delta, _ground() ? GROUND_HULL : NIMBLE_HULL);
    yaw_ = angle;
    hull_turn_speed = speed;
  }
  // 12
  const float turn_rate = wrap_angle(yaw_ - heading_before) / delta;
  const bool pivoting = figure_.category == unit_category::infantry && !moving && std::abs(turn_rate) > 0.2f;
  pivot_hold = pivoting ? 0.1f : std::max(0.0f, pivot_hold - delta);
  // 13
  if (turreted) {
    const affine turret_frame = tree.transform_to(figure_.turret, figure_tree::ROOT);
    const vec3 offset = horizontal(target - (now + turret_frame.offset));
    if (dot(offset, offset) > 0.005f) {
      const auto [angle, speed] =
          turn_toward(turret_heading, turret_turn_speed, _turret_yaw_to(target, turret_frame), delta, TURRET);
      turret_heading = angle;
      turret_turn_speed = speed;
      turret_yaw_ = wrap_angle(turret_heading - yaw_);
    }
    tree.at(figure_.turret).position = turret_rest;
    _pose_turret();
  }
  // 14
  if (recoil_distance != 0.0f || recoil_speed != 0.0f) {
    std::tie(recoil_distance, recoil_speed) = spring(recoil_distance, recoil_speed, delta);
    if (figure_.barrel != NO_NODE) {
      tree.at(figure_.barrel).position = barrel_rest + recoil_axis * recoil_distance;
      sync(figure_.barrel);
    }
  }
  // 15
  shot_motion = std::max(0.0f, shot_motion - delta);
  // 16
  if (player_) {
    _choose_clip(moving, distance, turn_rate, delta, target);
  } else {
    for (std::size_t i = 0; i < figure_.legs.size(); ++i) {
      const float swing = walking ? 0.65f * std::sin(12.0f * clock + static_cast<float>(i) * PI_F) : 0.0f;
      tree.at(figure_.legs[i]).rotation = axis_angle(X_AXIS, swing);
      sync(figure_.legs[i]);
    }
  }
  if (player_) _sync_player();
  // 17
  const vec3 forward{-std::sin(yaw_), 0.0f, -std::cos(yaw_)};
  const vec3 right{std::cos(yaw_), 0.0f, -std::sin(yaw_)};
  if (walking && !figure_.wheels.empty() && distance > 0.0f) {
    const float direction = dot(displacement, forward) < 0.0f ? -1.0f : 1.0f;
    const float radius = figure_.imported ? 0.275f * tree.at(figure_.body).scale.x : 0.27f;
    wheel_angle_ = wrap_angle(wheel_angle_ - direction * distance / radius);
    for (std::size_t i = 0; i < figure_.wheels.size(); ++i) {
      tree.at(figure_.wheels[i]).rotation = axis_angle(X_AXIS, wheel_angle_) * wheel_base_[i];
      sync(figure_.wheels[i]);
    }
  }
  // 18
  _spin_rotors(28.0f * delta, 35.0f * delta);
  // 19
  const vec3 motion = interpolated ? velocity : displacement * (1.0f / delta);
  figure_node& body = tree.at(figure_.body);
  if (_air()) {
    const float limit = (figure_.kind == "aegis_swift" || figure_.kind == "forge_jet" ? 15.0f : 10.0f) * PI_F / 180.0f;
    float bank = 0.0f;
    float nose = 0.0f;
    if (walking) {
      bank = std::clamp(turn_rate * std::min(actual, 3.0f) * 0.045f, -limit, limit);
      if (helicopter) bank = std::clamp(bank - 0.055f * dot(motion, right), -limit, limit);
      nose = std::clamp(-0.045f * dot(motion, forward), -0.105f, 0.105f);
    }
    roll_ = approach(roll_, bank, 8.0f, delta);
    pitch_ = approach(pitch_, nose, 8.0f, delta);
    body.position.y = figure_.air_height;
  } else if (_ground() && !figure_.stationary) {
    const float previous = drive_speed;
    drive_speed = approach(drive_speed, dot(motion, forward), 16.0f, delta);
    const float acceleration = (drive_speed - previous) / delta;
    const float nose = std::clamp(0.003f * acceleration, -0.035f, 0.035f) + 0.045f * shot_motion;
    const float lean = walking ? std::clamp(-0.008f * turn_rate * motion_speed, -0.035f, 0.035f) : 0.0f;
    pitch_ = approach(pitch_, nose, 6.0f, delta);
    roll_ = approach(roll_, lean, 6.0f, delta);
    body.position.y = 0.0f;
  }
  _pose_body();
  // 20
  flash_time = std::max(0.0f, flash_time - delta);
  _set_flash(flash_time > 0.0f);
}

void unit_model::_choose_clip(bool moving, float stride, float turn_rate, float delta, vec3 target) {
  clip_player& p = *player_;
  twist_.clear();
  const std::string rest = engaged && p.has("Aim") ? "Aim" : "Idle";
  const bool walking = movement_hold > 0.0f;
  const bool running = motion_speed > (gait == "Run" ? 1.45f : 1.75f);
  std::string next;
  if (running && walking) {
    next = "Run";
  } else if (walking || pivot_hold > 0.0f) {
    next = "Walk";
  } else if (shot_motion > 0.0f && p.has("Fire")) {
    next = "Fire";
  } else {
    next = rest;
  }
  // A missing clip holds the pose.
  if (!p.has(next)) return;
  const bool stride_clip = next == "Walk" || next == "Run";
  if (gait != next) {
    float phase = p.position() / std::max(0.001f, p.length(p.current()));
    if (stride_clip && gait != "Walk" && gait != "Run" && stride_phase >= 0.0f) phase = stride_phase;
    p.play(next, next == "Fire" ? 0.12f : 0.18f);
    if (stride_clip) {
      phase -= std::floor(phase);
      p.seek(phase * p.length(next));
    }
    gait = next;
  }
  if (!moving && pivot_hold > 0.0f) stride = std::abs(turn_rate) * delta * 0.34f;
  if (stride_clip) {
    const float cycle = next == "Walk" ? 0.92f : 1.254f;
    p.set_speed(stride * p.length(next) / (cycle * delta));
  } else {
    p.set_speed(1.0f);
  }
  p.advance(delta);
  if (stride_clip) {
    const float len = std::max(0.001f, p.length(next));
    float phase = p.position() / len;
    stride_phase = phase - std::floor(phase);
  }
  twist_.apply(target, delta, engaged);
  p.update_attachments();
}

void unit_model::fire(vec3 target) {
  if (figure_.visuals_released || figure_.body == NO_NODE || dead) return;
  const std::string& k = figure_.kind;
  if (k == "field_wall" || k == "dune_mechanic" || k == "forge_healer") return;
  if (k.size() >= 7 && k.compare(k.size() - 7, 7, "_income") == 0) return;
  if (figure_.stationary && figure_.turret != NO_NODE && finite(target)) {
    turret_heading = _turret_yaw_to(target);
    turret_turn_speed = 0.0f;
    turret_yaw_ = wrap_angle(turret_heading - yaw_);
    _pose_turret();
  }
  flash_time = 0.11f;
  shot_motion = 0.3f;
  if (figure_.barrel != NO_NODE && k != "aegis_laser") recoil_speed = 8.0f;
  if (player_ && player_->has("Fire") && motion_speed < 0.08f) {
    // The muzzle is in its firing place before the stage reads it.
    twist_.clear();
    player_->play("Fire", 0.05f);
    player_->seek(0.0f);
    twist_.apply(twist_.last_target, 0.0f, engaged);
    player_->update_attachments();
    _sync_player();
    gait = "Fire";
  }
  _set_flash(true);
}

void unit_model::hide_flash() {
  flash_time = 0.0f;
  _set_flash(false);
}

void unit_model::configure_progress(std::uint8_t module_mask, int xp) {
  ModuleRounds modules;
  for (const upgrade_module m : UPGRADE_MODULES) {
    if ((module_mask & (1u << static_cast<unsigned>(m))) != 0) modules.set(m, 1);
  }
  configure_progress(modules, xp);
}

void unit_model::configure_progress(const ModuleRounds& modules, int xp) {
  if (figure_.visuals_released || figure_.body == NO_NODE) return;
  if (equipment_) {
    equipment_->set_rank(xp);
    return;
  }
  if (modules.empty() && xp < 600) return;
  equipment_ = std::make_unique<field_equipment>(*this);
  equipment_->build(modules.contains(upgrade_module::armor), modules.contains(upgrade_module::sentry),
                    modules.contains(upgrade_module::drone), xp);
}

// ---- death and wreck ----

material_ref unit_model::wreck_material() {
  static const material_ref overlay = [] {
    plain_material m;
    m.color = rgba{0.065f, 0.052f, 0.04f, 0.62f};
    m.roughness = 1.0f;
    return std::make_shared<const plain_material>(std::move(m));
  }();
  return overlay;
}

float unit_model::death_duration() const {
  using namespace destruction_presentation;
  if (_air()) return AIR_FALL;
  if (_ground()) return VEHICLE_SETTLE;
  if (player_ && player_->has("Death")) return player_->length("Death");
  return INFANTRY_FALL;
}

bool unit_model::wreck_expired() const {
  return dead && !figure_.stationary && (_ground() || _air()) && death_time >= WRECK_LIFETIME;
}

void unit_model::die() {
  if (dead || figure_.visuals_released || figure_.body == NO_NODE) return;
  twist_.clear();
  dead = true;
  death_rotation = {pitch_, yaw_, roll_};
  death_scale = figure_.tree.at(figure_.body).scale;
  if (player_) {
    if (player_->has("Death")) {
      player_->play("Death", 0.1f, 1.0f);
    } else {
      player_->set_speed(0.0f);
    }
  }
  flash_time = 0.0f;
  _set_flash(false);
  for (const node_id hidden : {figure_.health_root, figure_.ring}) {
    if (hidden == NO_NODE) continue;
    figure_.tree.at(hidden).visible = false;
    scene_.set_visible(handle(hidden), false);
  }
  if (_ground()) _char_wreck();
}

void unit_model::_char_wreck() {
  if (charred || figure_.category == unit_category::infantry || figure_.body == NO_NODE) return;
  charred = true;
  figure_tree& tree = figure_.tree;
  std::vector<node_id> meshes;
  for (const node_id id : tree.descendants(figure_.body)) {
    const figure_node& n = tree.at(id);
    if (n.kind == figure_node_kind::mesh && n.mesh && !n.mesh->empty()) meshes.push_back(id);
  }
  // Quick 3D has no overlay pass: each mesh gets a twin of its geometry in
  // the overlay, drawn over it with a depth bias.
  for (const node_id id : meshes) {
    const node_id overlay = tree.add(id, figure_node_kind::mesh, "WreckOverlay");
    figure_node& o = tree.at(overlay);
    o.mesh = tree.at(id).mesh;
    o.material = wreck_material();
    o.casts_shadows = false;
    o.depth_bias = OVERLAY_DEPTH_BIAS;
    show_new(overlay);
  }
}

void unit_model::_death_motion(float delta) {
  figure_tree& tree = figure_.tree;
  death_time += delta;
  if (wreck_expired()) {
    expired_hidden_ = true;
    scene_.set_visible(node_, false);
    if (player_) player_->set_speed(0.0f);
    return;
  }
  if (death_settled_) return;
  figure_node& body = tree.at(figure_.body);
  const bool reduced = reduced_death_motion;
  if (_air()) {
    const float t = std::clamp(death_time / destruction_presentation::AIR_FALL, 0.0f, 1.0f);
    const float ease = std::sin(t * PI_F / 2.0f);
    body.position.y = figure_.air_height * (1.0f - t * t);
    pitch_ = death_rotation.x + ease * (reduced ? 0.18f : 0.38f);
    roll_ = death_rotation.z + ease * (reduced ? 0.2f : 0.65f);
    _spin_rotors(28.0f * delta * (1.0f - t), 30.0f * delta * (1.0f - t));
    _pose_body();
    if (t >= 1.0f && !death_grounded) {
      death_grounded = true;
      _char_wreck();
    }
    death_settled_ = t >= 1.0f;
    return;
  }
  if (figure_.category == unit_category::infantry && player_ && player_->has("Death")) {
    player_->set_speed(1.0f);
    player_->advance(delta);
    player_->update_attachments();
    _sync_player();
    return;
  }
  const bool soldier = figure_.category == unit_category::infantry;
  const float d = soldier ? destruction_presentation::INFANTRY_FALL : destruction_presentation::VEHICLE_SETTLE;
  const float t = std::clamp(death_time / d, 0.0f, 1.0f);
  const float eased = t * t * (3.0f - 2.0f * t);
  const float r = soldier ? 1.48f : figure_.stationary ? 0.06f : reduced ? 0.08f : 0.22f;
  roll_ = death_rotation.z + eased * r;
  if (_ground()) {
    body.position.y = std::sin(t * PI_F) * (reduced ? 0.035f : 0.11f) - 0.06f * eased;
    pitch_ = death_rotation.x + std::sin(t * PI_F) * (reduced ? 0.02f : 0.1f);
    if (figure_.turret != NO_NODE) {
      figure_node& turret = tree.at(figure_.turret);
      turret.position = turret_rest;
      turret.position.y = turret_rest.y - eased * (reduced ? 0.05f : 0.1f);
      _pose_turret(eased * (reduced ? 0.07f : 0.18f), eased * (reduced ? 0.04f : 0.12f));
    }
    if (figure_.stationary && figure_.kind != "field_wall") {
      body.scale.y = death_scale.y * (1.0f - 0.22f * eased);
    }
  }
  _pose_body();
  death_settled_ = t >= 1.0f;
}

}  // namespace brevanox
