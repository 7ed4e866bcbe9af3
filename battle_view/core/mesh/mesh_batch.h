#pragma once
// Merges the static meshes under a node into one shared mesh with one
// surface per material, cached by a text key for the whole run.
#include "battle_view/core/mesh/unit_figure_tree.h"

#include <cstddef>
#include <string>
#include <vector>

namespace brevanox::mesh_batch {

// Collects the visible, shadow-casting mesh nodes among the root's children
// (all its descendants when `recursive`) that are not in `excluded`. The
// first call for a key merges their triangles, moved into the root's space,
// into one surface per material in order of first appearance (a node's own
// override, else the surface's material) and caches the result. Every call
// then frees the collected nodes and adds "BatchedGeometry" under the root
// showing the cached mesh, which it returns. A cached key shows the cached
// mesh even when the fresh nodes differ.
//
// Nothing to merge (no key, no such node, or only meshes without triangles)
// returns NO_NODE and changes neither the tree nor the cache: an empty mesh
// must never reach the renderer.
node_id combine(figure_tree& tree, node_id root, const std::string& key, bool recursive = false,
                const std::vector<node_id>& excluded = {});

// The merge of these nodes into the root's space, without touching the tree
// or the cache.
triangle_mesh merge(const figure_tree& tree, node_id root, const std::vector<node_id>& nodes);

mesh_ref cached(const std::string& key);
std::size_t cache_size();

}  // namespace brevanox::mesh_batch
