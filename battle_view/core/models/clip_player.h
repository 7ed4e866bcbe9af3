#pragma once
// The animation player an actor drives: named clips cross-faded into one
// another and advanced by hand once per frame. Packaged models play their
// skeleton's clips; a procedural soldier plays its leg swing as clips.
#include "battle_view/core/mesh/unit_figure_tree.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brevanox {

// A skeleton's "Chest" bone as the chest twist sees it.
class chest_bone {
 public:
  virtual ~chest_bone() = default;
  // False once the skeleton is gone.
  virtual bool alive() const = 0;
  virtual vec3 world_position() const = 0;
  // A world direction expressed in the skeleton's frame.
  virtual vec3 to_skeleton(vec3 world_direction) const = 0;
  // World up in the frame of the chest's parent bone (the skeleton's frame
  // when it has none).
  virtual vec3 up_in_parent() const = 0;
  // The chest's pose rotation, relative to its parent bone.
  virtual quat rotation() const = 0;
  virtual void set_rotation(quat rotation) = 0;
};

// Turns a soldier's chest toward its target on top of the animated pose:
// cleared before the clip advances and applied after, so it never builds up.
class infantry_aim39 {
 public:
  static constexpr float LIMIT = 0.9599f;  // 55°

  explicit infantry_aim39(chest_bone* bone = nullptr) : chest_(bone) {}
  // The bone to turn; none makes clear and apply do nothing.
  void attach(chest_bone* bone) { chest_ = bone; }
  void clear();
  void apply(vec3 target, float delta, bool engaged);

  // Where the bone sits in an imported model: its skin, and the joint
  // indices of "Chest" and of its parent bone (-1 when none).
  int skeleton = 0;
  int chest = -1;
  int parent = -1;
  float yaw = 0.0f;
  bool applied = false;
  quat base;
  vec3 last_target;

 private:
  chest_bone* chest_;
};

class clip_player {
 public:
  virtual ~clip_player() = default;
  virtual bool has(std::string_view clip) const = 0;
  // Seconds; 0 for an unknown clip.
  virtual float length(std::string_view clip) const = 0;
  // The clip last started, empty before the first.
  virtual const std::string& current() const = 0;
  // Position within the current clip, seconds.
  virtual float position() const = 0;
  // Starts a clip, cross-fading from the current one over `fade` seconds.
  virtual void play(std::string_view clip, float fade, float speed = 1.0f) = 0;
  virtual void seek(float position) = 0;
  virtual void set_speed(float speed) = 0;
  virtual float speed() const = 0;
  // Advances by delta × speed; a looping clip wraps, another holds its end.
  virtual void advance(float delta) = 0;
  // The skeleton's chest bone, when it has one.
  virtual chest_bone* chest() { return nullptr; }
  // Moves the muzzle along with the bone it rides on.
  virtual void update_attachments() {}
  // Figure nodes whose pose the player writes (the chest included), for the
  // actor to pass on to its scene.
  virtual const std::vector<node_id>& posed() const {
    static const std::vector<node_id> none;
    return none;
  }
};

// Clips of a procedural soldier on its leg pivots: "Walk" and "Run" swing
// the legs by 0.65 rad over one cycle, in opposite phase; every other clip
// stands them straight. Fades are immediate.
class leg_clip_player : public clip_player {
 public:
  // Clips by name and length; "Walk", "Run", "Idle" and "Aim" loop.
  leg_clip_player(figure_tree& tree, std::vector<node_id> legs, std::vector<std::pair<std::string, float>> clips);

  bool has(std::string_view clip) const override;
  float length(std::string_view clip) const override;
  const std::string& current() const override { return current_; }
  float position() const override { return position_; }
  void play(std::string_view clip, float fade, float speed = 1.0f) override;
  void seek(float position) override;
  void set_speed(float speed) override { speed_ = speed; }
  float speed() const override { return speed_; }
  void advance(float delta) override;
  const std::vector<node_id>& posed() const override { return legs_; }

  // The fade of the last play call.
  float last_fade() const { return last_fade_; }

 private:
  void _pose();

  figure_tree& tree_;
  std::vector<node_id> legs_;
  std::vector<std::pair<std::string, float>> clips_;
  std::string current_;
  float position_ = 0.0f;
  float speed_ = 1.0f;
  float last_fade_ = 0.0f;
};

}  // namespace brevanox
