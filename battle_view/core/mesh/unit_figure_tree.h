#pragma once
// A node tree of pivots and mesh instances, pure data: what a figure is
// built as before any scene sees it. Nodes live in one array and are named by
// their index; freeing a node detaches it and everything under it.
#include "battle_view/core/mesh/mesh_data.h"
#include "battle_view/core/mesh/mesh_math.h"

#include <memory>
#include <string>
#include <vector>

namespace brevanox {

using node_id = int;
inline constexpr node_id NO_NODE = -1;

enum class figure_node_kind { pivot, mesh };

// A skinned mesh's joints (nodes of the same tree) and their inverse bind
// transforms, one each.
struct node_skin {
  std::vector<node_id> joints;
  std::vector<affine> inverse_binds;
};

struct figure_node {
  std::string name;
  figure_node_kind kind = figure_node_kind::pivot;
  node_id parent = NO_NODE;
  std::vector<node_id> children;
  vec3 position;
  quat rotation;
  vec3 scale{1.0f, 1.0f, 1.0f};
  bool visible = true;
  // Mesh instances only.
  mesh_ref mesh;
  material_ref material;  // whole-node override; else the surfaces' own
  bool casts_shadows = true;
  std::shared_ptr<const node_skin> skin;
  // Pulls the mesh toward the camera in depth: an overlay drawn over a mesh
  // of the same geometry.
  float depth_bias = 0.0f;
  bool freed = false;

  affine local() const { return affine::from_trs(position, rotation, scale); }
};

class figure_tree {
 public:
  // The tree starts with its root, node 0.
  figure_tree();

  static constexpr node_id ROOT = 0;

  node_id add(node_id parent, figure_node_kind kind, std::string name = {});
  // Detaches the node from its parent and frees it with its whole subtree.
  // Freeing the root only frees its children.
  void free(node_id id);
  bool alive(node_id id) const {
    return id >= 0 && static_cast<std::size_t>(id) < nodes_.size() && !nodes_[static_cast<std::size_t>(id)].freed;
  }
  // Moves a live node (not the root) under another live node that is not
  // inside its own subtree; its local transform is kept as it is.
  bool reparent(node_id id, node_id new_parent);

  figure_node& at(node_id id) { return nodes_[static_cast<std::size_t>(id)]; }
  const figure_node& at(node_id id) const { return nodes_[static_cast<std::size_t>(id)]; }
  const std::vector<node_id>& children(node_id id) const { return at(id).children; }

  // The node's transform into the space of `ancestor` (the product of the
  // local transforms on the way up, excluding the ancestor's own).
  affine transform_to(node_id id, node_id ancestor) const;
  // The first live node of that name in depth-first order, or NO_NODE.
  node_id find(const std::string& name, node_id from = ROOT) const;
  // Every live node under `from` (not itself), depth first.
  std::vector<node_id> descendants(node_id from) const;
  // Live nodes, the root included.
  int live_count() const;

 private:
  std::vector<figure_node> nodes_;
};

}  // namespace brevanox
