#pragma once
// Small helpers of the ground and scenery builders: packaged models grafted
// into a node tree, world bounds of a subtree, the plain per-colour
// materials of figure-built props, and shader parameters.
#include <functional>
#include <memory>
#include <string_view>

#include "battle_view/core/mesh/mesh_data.h"
#include "battle_view/core/mesh/unit_figure_tree.h"

namespace brevanox::terrain_kit {

// Reads a packaged model ("assets/…glb") as a node tree whose root stands
// for the model's scene; null when it is missing or unreadable.
using model_loader = std::function<std::shared_ptr<const figure_tree>(std::string_view path)>;

// Copies the live subtree of `from` below its root under `parent` as a new
// pivot named `name`; returns the pivot.
node_id graft(figure_tree& into, node_id parent, const figure_tree& from, std::string name);
// The union of the world bounds of the mesh nodes under `id` (itself
// included), in the space of `ancestor`.
mesh_bounds bounds_in(const figure_tree& tree, node_id id, node_id ancestor);
// The run-long plain material of a colour: roughness 0.94, blended when
// translucent.
material_ref plain(rgba color);
// Sets (or adds) a shader parameter.
void set_param(plain_material& material, std::string_view name, shader_param::value_type value);
// A turn about +y.
quat yaw(double radians);

}  // namespace brevanox::terrain_kit
