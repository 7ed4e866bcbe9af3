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
