#pragma once
// The older three-player maps: three seats around the middle of a 3000 x 1500
// rectangle, each with a hexagonal lattice of 61 anchors, and three landmarks
// in the middle. The geometry is fixed; nothing is read from files.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "rules/maps/field_obstacle.h"
#include "rules/maps/map_geometry.h"

namespace brevanox::triangular_maps41 {

inline constexpr std::array<std::string_view, 6> IDS = {
    "triangular41_desert_arena",   "triangular41_military_base",  "triangular41_painted_forest",
    "triangular41_swamp_huts",     "triangular41_desert_village", "triangular41_colorful_forest",
};
inline constexpr FieldPoint BOUNDS = {3000, 1500};
inline constexpr int SEATS = 3;
inline constexpr int ANCHOR_COUNT = 61;

// True for the six older three-player ids.
bool valid(std::string_view id);

// The supplied image map an older id is drawn from; any other id unchanged.
std::string base(std::string_view id);

// Seat centre; the zero point for a seat outside 0 to 2.
FieldPointF centre(int owner);

// The seat's 61 anchors, front row (nearest the middle) first, cell 47 at
// the end of the back row; empty for a seat outside 0 to 2.
std::vector<DeploymentAnchor> anchors(int owner);

// The seat's deployment zone (rounded centre - (510, 235), size 1021 x 471);
// empty for a seat outside 0 to 2.
FieldRect zone(int owner);

// Whether the box point +- clearance lies within the seat's zone, edges
// included. False for a seat outside 0 to 2.
bool deployment_contains(FieldPoint point, int owner, FieldPoint clearance = {});

// The three landmarks in the middle of the field.
std::vector<FieldObstacle> obstacles();

}  // namespace brevanox::triangular_maps41
