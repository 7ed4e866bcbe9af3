#include "battle_view/core/unit_model.h"

namespace brevanox {

unit_model::unit_model(figure_scene& scene, scene_handle units_root) : scene_(scene) {
  figure_node actor;
  actor.name = "UnitModel";
  node_ = scene_.add(units_root, actor);
}

void unit_model::build(std::string_view id, int side, int army_group) {
  if (figure_.visuals_released || figure_.body != NO_NODE) return;
  figure_.build(id, side, army_group);
  for (const node_id child : figure_.tree.children(figure_tree::ROOT)) _show(child, node_);
  // Skins name their joints by scene node, so they are bound once all exist.
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    const auto n = static_cast<node_id>(i);
    if (handles_[i] == NO_HANDLE || !figure_.tree.alive(n) || !figure_.tree.at(n).skin) continue;
    const node_skin& skin = *figure_.tree.at(n).skin;
    std::vector<scene_handle> joints;
    for (const node_id j : skin.joints) joints.push_back(handle(j));
    scene_.bind_skin(handles_[i], joints, skin.inverse_binds);
  }
}

void unit_model::advance(float delta) {
  if (figure_.visuals_released) return;
  for (const node_id id : figure_.advance_animation(delta)) {
    const figure_node& n = figure_.tree.at(id);
    scene_.set_transform(handle(id), n.position, n.rotation, n.scale);
  }
}

void unit_model::update_visual_lod(const lod_camera* camera) {
  if (!figure_.update_visual_lod(camera)) return;
  for (const node_id id : figure_.infantry_lods) {
    if (id != NO_NODE) scene_.set_visible(handle(id), figure_.tree.at(id).visible);
  }
}

void unit_model::_show(node_id id, scene_handle parent) {
  const scene_handle made = scene_.add(parent, figure_.tree.at(id));
  if (handles_.size() <= static_cast<std::size_t>(id)) handles_.resize(static_cast<std::size_t>(id) + 1, NO_HANDLE);
  handles_[static_cast<std::size_t>(id)] = made;
  for (const node_id child : figure_.tree.children(id)) _show(child, made);
}

scene_handle unit_model::handle(node_id id) const {
  if (id == figure_tree::ROOT) return node_;
  return id > 0 && static_cast<std::size_t>(id) < handles_.size() ? handles_[static_cast<std::size_t>(id)] : NO_HANDLE;
}

void unit_model::release_visuals() {
  if (figure_.visuals_released) return;
  scene_.set_visible(node_, false);
  for (const node_id child : figure_.tree.children(figure_tree::ROOT)) scene_.free(handle(child));
  handles_.clear();
  figure_.release_visuals();
}

}  // namespace brevanox
