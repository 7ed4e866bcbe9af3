#include "battle_view/core/models/clip_player.h"

#include <algorithm>
#include <cmath>

namespace brevanox {
namespace {

bool loops(std::string_view clip) { return clip == "Walk" || clip == "Run" || clip == "Idle" || clip == "Aim"; }

}  // namespace

void infantry_aim39::clear() {
  if (applied && chest_ != nullptr && chest_->alive()) chest_->set_rotation(base);
  applied = false;
}

void infantry_aim39::apply(vec3 target, float delta, bool engaged) {
  if (chest_ == nullptr || !chest_->alive()) return;
  last_target = target;
  if (delta > 0.0f) {
    float desired = 0.0f;
    if (engaged) {
      const vec3 aim = chest_->to_skeleton(target - chest_->world_position());
      if (aim.x * aim.x + aim.z * aim.z > 0.01f) {
        const float heading = std::atan2(-aim.x, -aim.z);
        float turn = std::fmod(heading - yaw + PI_F, 2.0f * PI_F);
        if (turn < 0.0f) turn += 2.0f * PI_F;
        desired = std::clamp(yaw + turn - PI_F, -LIMIT, LIMIT);
      }
    }
    yaw += (desired - yaw) * (1.0f - std::exp(-14.0f * delta));
  }
  if (std::abs(yaw) < 0.0001f) return;
  base = chest_->rotation();
  chest_->set_rotation(axis_angle(normalized(chest_->up_in_parent()), yaw) * base);
  applied = true;
}

leg_clip_player::leg_clip_player(figure_tree& tree, std::vector<node_id> legs,
                                 std::vector<std::pair<std::string, float>> clips)
    : tree_(tree), legs_(std::move(legs)), clips_(std::move(clips)) {}

bool leg_clip_player::has(std::string_view clip) const {
  return std::any_of(clips_.begin(), clips_.end(), [&](const auto& c) { return c.first == clip; });
}

float leg_clip_player::length(std::string_view clip) const {
  for (const auto& c : clips_) {
    if (c.first == clip) return c.second;
  }
  return 0.0f;
}

void leg_clip_player::play(std::string_view clip, float fade, float speed) {
  if (!has(clip)) return;
  if (current_ != clip) position_ = 0.0f;
  current_ = std::string(clip);
  speed_ = speed;
  last_fade_ = fade;
  _pose();
}

void leg_clip_player::seek(float position) {
  position_ = std::clamp(position, 0.0f, length(current_));
  _pose();
}

void leg_clip_player::advance(float delta) {
  const float len = length(current_);
  if (len <= 0.0f) return;
  position_ += delta * speed_;
  if (loops(current_)) {
    position_ = std::fmod(position_, len);
    if (position_ < 0.0f) position_ += len;
  } else {
    position_ = std::clamp(position_, 0.0f, len);
  }
  _pose();
}

void leg_clip_player::_pose() {
  const float len = length(current_);
  const bool stride = (current_ == "Walk" || current_ == "Run") && len > 0.0f;
  for (std::size_t i = 0; i < legs_.size(); ++i) {
    if (!tree_.alive(legs_[i])) continue;
    const float swing = stride ? 0.65f * std::sin(2.0f * PI_F * position_ / len + static_cast<float>(i) * PI_F) : 0.0f;
    tree_.at(legs_[i]).rotation = axis_angle({1.0f, 0.0f, 0.0f}, swing);
  }
}

}  // namespace brevanox
