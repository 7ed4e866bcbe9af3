#pragma once
// A scene that only keeps what it was told: the node tree with names,
// transforms and visibility, the meshes, materials and lights, the camera,
// the environment and the view. Tests find nodes by name; benchmarks measure
// the stage without a renderer.
#include <vector>

#include "battle_view/core/scene/scene.h"

namespace brevanox {

class recording_scene : public scene {
 public:
  enum class kind { group, mesh, light, part, label, batch, effect };

  struct Node {
    std::string name;
    node parent = 0;
    kind type = kind::group;
    Transform transform;
    bool visible = true;
    bool live = true;
    MeshSpec mesh;
    LightSpec light;
    figure_node part;  // parts only; its children list stays empty
    LabelSpec label;   // labels only
    std::vector<node> skin;  // joints of a skinned part
    // Nodes made from a figure tree: the figure node (its children list
    // left empty); a group for pivots, a mesh for mesh instances.
    std::optional<figure_node> figure;
    // Batches: the mesh node they copy (its part kept in `part`), their
    // instances and how often those were written.
    node source = 0;
    std::vector<affine> instances;
    int instance_writes = 0;
    // False for a mesh drawn by a batch instead.
    bool drawn = true;
    EffectLook look;  // effect quads only: the parameters last shown
  };

  node add_node(node parent, std::string_view name, const Transform& transform = {}) override;
  node add_mesh(node parent, std::string_view name, const MeshSpec& mesh, const Transform& transform = {}) override;
  node add_light(node parent, std::string_view name, const LightSpec& light,
                 const Transform& transform = {}) override;
  material add_material(const MaterialSpec& spec) override;
  node add_part(node parent, const figure_node& part) override;
  node add_label(node parent, std::string_view name, const LabelSpec& label) override;
  void bind_skin(node mesh, const std::vector<node>& joints, const std::vector<affine>& inverse_binds) override;
  node add_figure(node parent, const figure_tree& tree, node_id root = figure_tree::ROOT) override;
  void refresh_material(const material_ref& look) override;
  node add_batch(node parent, std::string_view name, node source) override;
  void set_instances(node batch, const std::vector<affine>& transforms) override;
  void set_drawn(node mesh, bool drawn) override;

  void set_transform(node id, const Transform& transform) override;
  void set_visible(node id, bool visible) override;
  void set_pose(node id, vec3 position, quat rotation, vec3 scale) override;
  void set_label_text(node id, std::string_view text) override;
  void set_light(node id, const LightSpec& light) override;
  void remove(node id) override;
  void clear_children(node id) override;

  node find(std::string_view name) const override;
  bool exists(node id) const override;
  Vec3 world_position(node id) const override;

  void set_camera(const CameraSpec& camera) override { camera_ = camera; }
  void set_environment(const std::optional<EnvironmentSpec>& environment) override { environment_ = environment; }
  void set_view(const ViewSpec& view) override { view_ = view; }

  node add_effect(node parent, std::string_view name, const EffectLook& look,
                  const Transform& transform = {}) override;
  void set_effect_look(node quad, const EffectLook& look) override;

  // Null for an unknown or freed handle.
  const Node* get(node id) const;
  const MaterialSpec* material_spec(material id) const;
  // Live children of a node (0: the world root), in creation order.
  std::vector<node> children(node parent) const;
  std::size_t material_count() const { return materials_.size(); }
  // Nodes ever made, and those still live.
  std::size_t made_count() const { return nodes_.size(); }
  std::size_t live_count() const;
  // The joints a skinned part was bound to; empty when none.
  const std::vector<node>& skin_of(node mesh) const;
  // set_pose calls so far.
  std::size_t pose_count() const { return poses_; }
  // Live descendants of a node, depth first.
  std::vector<node> descendants(node parent) const;
  // How often each shader material was refreshed.
  int refreshes(const plain_material* look) const;
  const CameraSpec& camera() const { return camera_; }
  const std::optional<EnvironmentSpec>& environment() const { return environment_; }
  const ViewSpec& view() const { return view_; }

 private:
  node _add(node parent, std::string_view name, kind type, const Transform& transform);
  Node* _get(node id);
  // Frees a live node and its subtree, leaving its parent's list to the caller.
  void _drop(node id);

  std::vector<Node> nodes_;  // handle - 1
  // Live children by handle (0: the world root), in creation order: a
  // removal costs its subtree, not the whole scene.
  std::vector<std::vector<node>> kids_{1};
  std::vector<MaterialSpec> materials_;
  std::vector<std::pair<const plain_material*, int>> refreshes_;
  CameraSpec camera_;
  std::optional<EnvironmentSpec> environment_;
  ViewSpec view_;
  std::size_t poses_ = 0;
};

}  // namespace brevanox
