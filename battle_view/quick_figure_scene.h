#pragma once
// The actors' scene on Quick 3D: handles name nodes of one viewport.
#include "battle_view/core/figure_scene.h"
#include "battle_view/figure_nodes.h"

#include <QPointer>

#include <cstddef>
#include <vector>

namespace brevanox {

class quick_figure_scene : public figure_scene {
 public:
  // `root` is where NO_HANDLE parents go (the scene root when null).
  explicit quick_figure_scene(viewport_3d& view, QQuick3DObject* root = nullptr);

  scene_handle add(scene_handle parent, const figure_node& node) override;
  void set_visible(scene_handle node, bool visible) override;
  void set_transform(scene_handle node, vec3 position, quat rotation, vec3 scale) override;
  void bind_skin(scene_handle mesh, const std::vector<scene_handle>& joints,
                 const std::vector<affine>& inverse_binds) override;
  void free(scene_handle node) override;

  // The node of a handle; null once freed.
  QQuick3DObject* object(scene_handle node) const;
  // Geometries made so far for this scene's figures.
  std::size_t geometry_count() const;

 private:
  viewport_3d& view_;
  QPointer<figure_nodes> nodes_;
  QPointer<QQuick3DObject> root_;
  std::vector<QPointer<QQuick3DObject>> objects_;
};

}  // namespace brevanox
