#pragma once
// A unit's upgrade modules and veterancy on its actor: armour plates, a
// sentry gun that turns to its own targets and flashes, a repair drone
// circling the unit and gold stars for the veterancy level. The node hangs
// from the actor at its origin; armour and sentry ride on the body or turret.
#include "battle_view/core/scene/scene.h"
#include "battle_view/core/mesh/unit_figure_tree.h"

#include <string>
#include <vector>

namespace brevanox {

class unit_model;

class field_equipment {
 public:
  explicit field_equipment(unit_model& actor);

  // Once: the parts of "armor", "sentry" and "drone", merged per add-on and
  // seat (armour per kind and seat), then the stars for xp.
  void build(bool armor, bool sentry, bool drone, int xp);
  void set_rank(int xp);
  void update(float delta, bool reduced_motion);
  void aim_at(vec3 point, float delta);
  void fire();
  // Turns the stars to the camera's world orientation.
  void face_camera(quat orientation);

  node_id root = NO_NODE;
  node_id armor = NO_NODE;
  node_id sentry = NO_NODE;
  node_id sentry_muzzle = NO_NODE;
  node_id sentry_flash = NO_NODE;
  node_id drone = NO_NODE;
  std::vector<node_id> rotors;
  scene::node badge = 0;
  vec3 badge_position;
  float badge_pixel_size = 0.009f;
  int current_rank = -1;
  float clock = 0.0f;
  float flash_time = 0.0f;
  float sentry_yaw = 0.0f;
  float rotor_angle = 0.0f;
  std::string badge_text;
  bool badge_visible = false;

 private:
  void _drone_pose();

  unit_model& actor_;
};

}  // namespace brevanox
