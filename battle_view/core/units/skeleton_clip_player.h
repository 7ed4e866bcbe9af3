#pragma once
// The clip player of an imported model: the figure's own hand-advanced
// animation player, its sampled poses written into the figure's tree, and
// the skeleton's "Chest" bone for the chest twist.
#include "battle_view/core/models/clip_player.h"
#include "battle_view/core/units/unit_figure.h"

#include <string>
#include <string_view>
#include <vector>

namespace brevanox {

class skeleton_clip_player : public clip_player {
 public:
  // The figure must have an animation player and outlive this one.
  explicit skeleton_clip_player(unit_figure& figure);

  bool has(std::string_view clip) const override;
  float length(std::string_view clip) const override;
  const std::string& current() const override;
  float position() const override;
  void play(std::string_view clip, float fade, float speed = 1.0f) override;
  void seek(float position) override;
  void set_speed(float speed) override;
  float speed() const override;
  void advance(float delta) override;
  chest_bone* chest() override { return chest_.node == NO_NODE ? nullptr : &chest_; }
  void update_attachments() override;
  const std::vector<node_id>& posed() const override { return posed_; }

 private:
  // The chest as a figure node: its pose rotation is the node's rotation,
  // the skeleton's frame is that of the root joint's parent.
  struct bone : chest_bone {
    unit_figure* figure = nullptr;
    node_id node = NO_NODE;
    node_id skeleton = NO_NODE;
    bool alive() const override;
    vec3 world_position() const override;
    vec3 to_skeleton(vec3 world_direction) const override;
    vec3 up_in_parent() const override;
    quat rotation() const override;
    void set_rotation(quat rotation) override;
    affine world(node_id id) const;
  };

  unit_figure& figure_;
  bone chest_;
  std::vector<node_id> posed_;
};

}  // namespace brevanox
