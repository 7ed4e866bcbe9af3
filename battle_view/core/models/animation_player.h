#pragma once
// Plays a model's clips on its nodes by hand: nothing moves until the owner
// calls advance(). A clip change can cross-fade: the old clip keeps running
// while its weight ramps down over the fade. Sampling writes each animated
// node's local pose; a hook may then override any pose (the chest twist).
#include "battle_view/core/models/model_file.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brevanox {

struct node_pose {
  vec3 translation;
  quat rotation;
  vec3 scale{1.0f, 1.0f, 1.0f};
};

class animation_player {
 public:
  explicit animation_player(std::shared_ptr<const model_file> model);

  // Every clip loops except these, which play once and hold their last pose.
  static bool loops(std::string_view clip);

  bool has(std::string_view clip) const;
  // Starts a clip from its beginning, fading from the current one over
  // `fade` seconds; an unknown clip changes nothing. Playing the current
  // clip again restarts it only when it had finished.
  void play(std::string_view clip, float fade = 0.0f);
  void seek(float time);
  void set_speed(float speed) { speed_ = speed; }
  float speed() const { return speed_; }
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool paused() const { return paused_; }

  const std::string& current() const;
  float position() const { return time_; }
  float length() const;
  bool playing() const { return clip_ >= 0 && !paused_ && !finished_; }
  // The current clip's weight, 1 once a fade is over.
  float weight() const { return fade_length_ > 0.0f ? std::min(1.0f, fade_time_ / fade_length_) : 1.0f; }

  // Moves time by delta × speed (nothing when paused), then samples.
  void advance(float delta);
  // Writes the poses of the present state without moving time.
  void sample();

  // Called after every sampling with the poses, indexed like the model's nodes.
  std::function<void(std::vector<node_pose>&)> after_sample;

  // Model node indices some clip animates, and every node's pose (rest
  // where no clip touches it).
  const std::vector<int>& animated() const { return animated_; }
  const std::vector<node_pose>& poses() const { return poses_; }

 private:
  void sample_clip(int clip, float time, std::vector<node_pose>& out) const;
  float wrap(int clip, float time, bool* ended) const;

  std::shared_ptr<const model_file> model_;
  std::vector<node_pose> rest_;
  std::vector<node_pose> poses_;
  std::vector<node_pose> previous_poses_;
  std::vector<int> animated_;
  int clip_ = -1;
  float time_ = 0.0f;
  bool finished_ = false;
  int previous_ = -1;
  float previous_time_ = 0.0f;
  float fade_length_ = 0.0f;
  float fade_time_ = 0.0f;
  float speed_ = 1.0f;
  bool paused_ = false;
};

}  // namespace brevanox
