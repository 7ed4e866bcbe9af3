#include "battle_view/core/figure_scene.h"

#include <algorithm>

namespace brevanox {

scene_handle recording_figure_scene::add(scene_handle parent, const figure_node& node) {
  record r{parent, node, true};
  r.node.children.clear();
  records_.push_back(std::move(r));
  return static_cast<scene_handle>(records_.size());
}

void recording_figure_scene::set_visible(scene_handle node, bool visible) {
  if (node != NO_HANDLE && node <= records_.size()) records_[node - 1].node.visible = visible;
}

void recording_figure_scene::set_transform(scene_handle node, vec3 position, quat rotation, vec3 scale) {
  if (node == NO_HANDLE || node > records_.size()) return;
  figure_node& n = records_[node - 1].node;
  n.position = position;
  n.rotation = rotation;
  n.scale = scale;
  ++transforms_;
}

void recording_figure_scene::bind_skin(scene_handle mesh, const std::vector<scene_handle>& joints,
                                       const std::vector<affine>&) {
  if (mesh != NO_HANDLE && mesh <= records_.size()) skins_[mesh] = joints;
}

const std::vector<scene_handle>& recording_figure_scene::skin_of(scene_handle mesh) const {
  static const std::vector<scene_handle> none;
  const auto it = skins_.find(mesh);
  return it == skins_.end() ? none : it->second;
}

affine recording_figure_scene::global(scene_handle node) const {
  affine m;
  for (scene_handle n = node; n != NO_HANDLE && n <= records_.size(); n = records_[n - 1].parent) {
    m = records_[n - 1].node.local() * m;
  }
  return m;
}

void recording_figure_scene::free(scene_handle node) {
  if (node == NO_HANDLE || node > records_.size() || !records_[node - 1].alive) return;
  records_[node - 1].alive = false;
  for (const scene_handle child : children(node)) free(child);
}

std::size_t recording_figure_scene::live_count() const {
  return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(), [](const record& r) { return r.alive; }));
}

std::vector<scene_handle> recording_figure_scene::children(scene_handle parent) const {
  std::vector<scene_handle> out;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].alive && records_[i].parent == parent) out.push_back(static_cast<scene_handle>(i + 1));
  }
  return out;
}

}  // namespace brevanox
