#include "battle_view/core/units/skeleton_clip_player.h"

#include <algorithm>

namespace brevanox {

skeleton_clip_player::skeleton_clip_player(unit_figure& figure) : figure_(figure) {
  chest_.figure = &figure;
  figure_tree& tree = figure.tree;
  for (const int n : figure.animator->animated()) posed_.push_back(figure.model_nodes[static_cast<std::size_t>(n)]);
  const infantry_aim39* aim = figure.infantry_aim.get();
  if (aim == nullptr || aim->chest < 0 || !figure.model) return;
  const model_skin& skin = figure.model->skins.at(static_cast<std::size_t>(aim->skeleton));
  const auto joint = [&](std::size_t j) { return figure.model_nodes[static_cast<std::size_t>(skin.joints[j])]; };
  chest_.node = joint(static_cast<std::size_t>(aim->chest));
  chest_.skeleton = tree.at(joint(0)).parent;
  // The twist turns the chest even where no clip animates it.
  if (std::find(posed_.begin(), posed_.end(), chest_.node) == posed_.end()) posed_.push_back(chest_.node);
}

bool skeleton_clip_player::has(std::string_view clip) const { return figure_.animator->has(clip); }

float skeleton_clip_player::length(std::string_view clip) const {
  const model_animation* a = figure_.model ? figure_.model->animation(clip) : nullptr;
  return a == nullptr ? 0.0f : a->length;
}

const std::string& skeleton_clip_player::current() const { return figure_.animator->current(); }
float skeleton_clip_player::position() const { return figure_.animator->position(); }

void skeleton_clip_player::play(std::string_view clip, float fade, float speed) {
  if (!has(clip)) return;
  figure_.animator->play(clip, fade);
  figure_.animator->set_speed(speed);
  figure_.advance_animation(0.0f);
}

void skeleton_clip_player::seek(float position) {
  figure_.animator->seek(position);
  figure_.advance_animation(0.0f);
}

void skeleton_clip_player::set_speed(float speed) { figure_.animator->set_speed(speed); }
float skeleton_clip_player::speed() const { return figure_.animator->speed(); }
void skeleton_clip_player::advance(float delta) { figure_.advance_animation(delta); }

void skeleton_clip_player::update_attachments() {
  // The muzzle's attachment hangs under the chest node, in the figure and in
  // the scene alike, so the bone's new pose already carries it: its place in
  // the chest's frame stays what the import set.
}

bool skeleton_clip_player::bone::alive() const {
  return figure != nullptr && !figure->visuals_released && figure->tree.alive(node);
}

affine skeleton_clip_player::bone::world(node_id id) const {
  const figure_tree& tree = figure->tree;
  if (!tree.alive(id)) return tree.at(figure_tree::ROOT).local();
  return tree.at(figure_tree::ROOT).local() * tree.transform_to(id, figure_tree::ROOT);
}

vec3 skeleton_clip_player::bone::world_position() const { return world(node).offset; }

vec3 skeleton_clip_player::bone::to_skeleton(vec3 world_direction) const {
  return inverse(world(skeleton)).apply_linear(world_direction);
}

vec3 skeleton_clip_player::bone::up_in_parent() const {
  return inverse(world(figure->tree.at(node).parent)).apply_linear({0.0f, 1.0f, 0.0f});
}

quat skeleton_clip_player::bone::rotation() const { return figure->tree.at(node).rotation; }
void skeleton_clip_player::bone::set_rotation(quat rotation) { figure->tree.at(node).rotation = rotation; }

}  // namespace brevanox
