#pragma once
// The little a unit actor needs of a scene: nodes made from figure nodes,
// shown or hidden, and freed, named by handles. The game's scene is Quick
// 3D; tests and benchmarks record instead.
#include "battle_view/core/unit_figure_tree.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace brevanox {

using scene_handle = std::uint32_t;
inline constexpr scene_handle NO_HANDLE = 0;

class figure_scene {
 public:
  virtual ~figure_scene() = default;
  // A node like `node` (pivot or mesh instance, with its transform,
  // visibility, mesh, material and shadow flag) under `parent`; NO_HANDLE
  // under the scene's root.
  virtual scene_handle add(scene_handle parent, const figure_node& node) = 0;
  virtual void set_visible(scene_handle node, bool visible) = 0;
  // Moves a node: its local position, rotation and scale.
  virtual void set_transform(scene_handle node, vec3 position, quat rotation, vec3 scale) = 0;
  // Binds a skinned mesh node to its joint nodes and inverse bind poses.
  virtual void bind_skin(scene_handle mesh, const std::vector<scene_handle>& joints,
                         const std::vector<affine>& inverse_binds) = 0;
  // Frees the node and everything under it.
  virtual void free(scene_handle node) = 0;
};

// Keeps every node as a record.
class recording_figure_scene : public figure_scene {
 public:
  struct record {
    scene_handle parent = NO_HANDLE;
    figure_node node;  // its own children list is left empty
    bool alive = true;
  };

  scene_handle add(scene_handle parent, const figure_node& node) override;
  void set_visible(scene_handle node, bool visible) override;
  void set_transform(scene_handle node, vec3 position, quat rotation, vec3 scale) override;
  void bind_skin(scene_handle mesh, const std::vector<scene_handle>& joints,
                 const std::vector<affine>& inverse_binds) override;
  void free(scene_handle node) override;

  // The joints a skinned mesh was bound to.
  const std::vector<scene_handle>& skin_of(scene_handle mesh) const;
  // Transform changes made so far.
  std::size_t transform_count() const { return transforms_; }
  // The node's transform into the scene's root frame.
  affine global(scene_handle node) const;

  const record& at(scene_handle node) const { return records_.at(node - 1); }
  std::size_t live_count() const;
  std::size_t made_count() const { return records_.size(); }
  std::vector<scene_handle> children(scene_handle parent) const;

 private:
  std::vector<record> records_;
  std::map<scene_handle, std::vector<scene_handle>> skins_;
  std::size_t transforms_ = 0;
};

}  // namespace brevanox
