#include "battle_view/core/models/animation_player.h"

#include <algorithm>
#include <cmath>

namespace brevanox {

animation_player::animation_player(std::shared_ptr<const model_file> model) : model_(std::move(model)) {
  for (const auto& node : model_->nodes) rest_.push_back({node.translation, node.rotation, node.scale});
  poses_ = rest_;
  previous_poses_ = rest_;
  std::vector<bool> touched(model_->nodes.size(), false);
  for (const auto& clip : model_->animations) {
    for (const auto& c : clip.channels) touched[static_cast<std::size_t>(c.node)] = true;
  }
  for (std::size_t i = 0; i < touched.size(); ++i) {
    if (touched[i]) animated_.push_back(static_cast<int>(i));
  }
}

bool animation_player::loops(std::string_view clip) { return clip != "RESET" && clip != "Fire" && clip != "Death"; }

bool animation_player::has(std::string_view clip) const { return model_->animation(clip) != nullptr; }

const std::string& animation_player::current() const {
  static const std::string none;
  return clip_ < 0 ? none : model_->animations[static_cast<std::size_t>(clip_)].name;
}

float animation_player::length() const {
  return clip_ < 0 ? 0.0f : model_->animations[static_cast<std::size_t>(clip_)].length;
}

void animation_player::play(std::string_view clip, float fade) {
  int found = -1;
  for (std::size_t i = 0; i < model_->animations.size(); ++i) {
    if (model_->animations[i].name == clip) {
      found = static_cast<int>(i);
      break;
    }
  }
  if (found < 0) return;
  if (found == clip_ && !finished_) return;
  if (clip_ >= 0 && fade > 0.0f && found != clip_) {
    previous_ = clip_;
    previous_time_ = time_;
    fade_length_ = fade;
    fade_time_ = 0.0f;
  } else {
    previous_ = -1;
    fade_length_ = 0.0f;
    fade_time_ = 0.0f;
  }
  clip_ = found;
  time_ = 0.0f;
  finished_ = false;
}

void animation_player::seek(float time) {
  if (clip_ < 0 || !std::isfinite(time)) return;
  bool ended = false;
  time_ = wrap(clip_, std::max(0.0f, time), &ended);
  finished_ = ended;
  sample();
}

float animation_player::wrap(int clip, float time, bool* ended) const {
  const model_animation& a = model_->animations[static_cast<std::size_t>(clip)];
  *ended = false;
  if (a.length <= 0.0f) {
    *ended = !loops(a.name);
    return 0.0f;
  }
  if (loops(a.name)) return std::fmod(time, a.length);
  if (time >= a.length) {
    *ended = true;
    return a.length;
  }
  return time;
}

void animation_player::advance(float delta) {
  if (clip_ < 0) return;
  if (!paused_ && std::isfinite(delta) && delta > 0.0f && speed_ != 0.0f) {
    const float step = delta * speed_;
    if (!finished_) {
      bool ended = false;
      time_ = wrap(clip_, std::max(0.0f, time_ + step), &ended);
      finished_ = ended;
    }
    if (previous_ >= 0) {
      bool ended = false;
      previous_time_ = wrap(previous_, std::max(0.0f, previous_time_ + step), &ended);
      fade_time_ += step;
      if (fade_time_ >= fade_length_) {
        previous_ = -1;
        fade_length_ = 0.0f;
      }
    }
  }
  sample();
}

void animation_player::sample() {
  if (clip_ < 0) return;
  sample_clip(clip_, time_, poses_);
  if (previous_ >= 0) {
    sample_clip(previous_, previous_time_, previous_poses_);
    const float w = weight();
    for (const int n : animated_) {
      auto& to = poses_[static_cast<std::size_t>(n)];
      const auto& from = previous_poses_[static_cast<std::size_t>(n)];
      to.translation = mix(from.translation, to.translation, w);
      to.rotation = nlerp(from.rotation, to.rotation, w);
      to.scale = mix(from.scale, to.scale, w);
    }
  }
  if (after_sample) after_sample(poses_);
}

void animation_player::sample_clip(int clip, float time, std::vector<node_pose>& out) const {
  for (const int n : animated_) out[static_cast<std::size_t>(n)] = rest_[static_cast<std::size_t>(n)];
  for (const auto& c : model_->animations[static_cast<std::size_t>(clip)].channels) {
    const auto& times = c.times;
    const auto upper = std::upper_bound(times.begin(), times.end(), time);
    std::size_t hi = static_cast<std::size_t>(upper - times.begin());
    std::size_t lo = hi == 0 ? 0 : hi - 1;
    if (hi >= times.size()) hi = times.size() - 1;
    float t = 0.0f;
    if (c.interpolation == key_interpolation::linear && hi != lo && times[hi] > times[lo]) {
      t = (time - times[lo]) / (times[hi] - times[lo]);
    }
    const vec4 a = c.values[lo];
    const vec4 b = c.values[hi];
    node_pose& pose = out[static_cast<std::size_t>(c.node)];
    switch (c.path) {
      case channel_path::translation:
        pose.translation = mix({a.x, a.y, a.z}, {b.x, b.y, b.z}, t);
        break;
      case channel_path::scale:
        pose.scale = mix({a.x, a.y, a.z}, {b.x, b.y, b.z}, t);
        break;
      case channel_path::rotation:
        pose.rotation = nlerp({a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, t);
        break;
    }
  }
}

}  // namespace brevanox
