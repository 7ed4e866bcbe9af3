#pragma once
// The animation player an actor drives: named clips cross-faded into one
// another and advanced by hand once per frame. Packaged models play their
// skeleton's clips; a procedural soldier plays its leg swing as clips.
#include "battle_view/core/unit_figure_tree.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brevanox {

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
