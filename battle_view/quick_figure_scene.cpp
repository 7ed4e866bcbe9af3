#include "battle_view/quick_figure_scene.h"

namespace brevanox {

quick_figure_scene::quick_figure_scene(viewport_3d& view, QQuick3DObject* root)
    : nodes_(new figure_nodes(view)), root_(root) {}

std::size_t quick_figure_scene::geometry_count() const { return nodes_ ? nodes_->geometry_count() : 0; }

QQuick3DObject* quick_figure_scene::object(scene_handle node) const {
  return node != NO_HANDLE && node <= objects_.size() ? objects_[node - 1].data() : nullptr;
}

scene_handle quick_figure_scene::add(scene_handle parent, const figure_node& node) {
  if (!nodes_) return NO_HANDLE;
  QQuick3DObject* holder = parent == NO_HANDLE ? root_.data() : object(parent);
  if (parent != NO_HANDLE && holder == nullptr) return NO_HANDLE;
  QQuick3DObject* made = nodes_->make(node, holder);
  if (made == nullptr) return NO_HANDLE;
  objects_.emplace_back(made);
  return static_cast<scene_handle>(objects_.size());
}

void quick_figure_scene::set_visible(scene_handle node, bool visible) {
  if (QQuick3DObject* o = object(node)) o->setProperty("visible", visible);
}

void quick_figure_scene::free(scene_handle node) {
  // At once, not deferred: a released wreck must not be drawn again.
  delete object(node);
}

}  // namespace brevanox
