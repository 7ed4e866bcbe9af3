#pragma once
// The ground of the current three-player maps: the map's artwork on one
// quad, placed so that its painted triangle covers the board triangle.
#include <optional>
#include <string_view>

#include "battle_view/core/scene/scene.h"
#include "battle_view/core/mesh/unit_figure_tree.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox {

class ground_site;

namespace triangular_scenery42 {

inline constexpr std::string_view MISSING = "Missing triangular artwork registration";

// The field point of an artwork coordinate; none when the layout has no
// usable triangle (missing, or right.u = left.u, or right.v = top.v).
std::optional<Vec2> image_point(Vec2 uv, const TriangularLayout& data);

// Builds "TriangularTerrain42" with "TriangularGround" into `terrain`;
// false (and nothing built) when the map's layout is missing or degenerate.
bool build(ground_site& stage, figure_tree& terrain);

}  // namespace triangular_scenery42
}  // namespace brevanox
