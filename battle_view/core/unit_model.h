#pragma once
// The unit actor: a node under the stage's unit root showing one unit's
// figure. The figure is built as data first (unit_figure) and only its
// finished nodes reach the scene, so the throw-away parts that the merge
// replaces never cost scene objects.
#include "battle_view/core/figure_scene.h"
#include "battle_view/core/unit_figure.h"

#include <string_view>
#include <vector>

namespace brevanox {

class unit_model {
 public:
  // The actor's own node is made at once under `units_root`.
  unit_model(figure_scene& scene, scene_handle units_root);
  // The figure's data, to set before build (e.g. import_models).
  unit_figure& figure_settings() { return figure_; }
  unit_model(const unit_model&) = delete;
  unit_model& operator=(const unit_model&) = delete;

  // Makes the whole figure once (see unit_figure::build) and shows it.
  void build(std::string_view id, int side, int army_group = 0);
  // Advances the model's clips by hand and moves the animated nodes.
  void advance(float delta);
  // Picks the soldier's level of detail for the camera and shows only it.
  void update_visual_lod(const lod_camera* camera);

  // Once, for an expired wreck: hides the actor and frees every child at
  // once; afterwards every operation does nothing.
  void release_visuals();

  // The figure's data: kind, team, paint, accent, named parts...
  const unit_figure& figure() const { return figure_; }
  bool visuals_released() const { return figure_.visuals_released; }
  // The actor's own node, and the scene node of a figure node.
  scene_handle node() const { return node_; }
  scene_handle handle(node_id id) const;

 private:
  void _show(node_id id, scene_handle parent);

  figure_scene& scene_;
  scene_handle node_ = NO_HANDLE;
  unit_figure figure_;
  std::vector<scene_handle> handles_;  // by figure node id
};

}  // namespace brevanox
