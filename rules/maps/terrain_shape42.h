#pragma once
// Box-against-obstacle tests. A box with half extents `padding` touches an
// obstacle exactly when its centre lies in the obstacle grown by `padding`,
// so both tests grow the obstacle and look at a point or a segment.
//
// Polygon arithmetic (edges, normals, dot products) is done in 32-bit floats,
// clearance terms and clip parameters in 64-bit floats: every peer must get
// the same yes/no, so the precision of each step is fixed.
#include "rules/maps/field_obstacle.h"

namespace brevanox::terrain_shape42 {

// True when `point` lies in the obstacle grown by `padding`: the grown box
// for an obstacle without polygon, else the grown polygon capped by that box.
// Boundaries count as inside.
bool point_hit(FieldPoint point, FieldPoint padding, const FieldObstacle& obstacle);

// True when some point of the segment from `from` to `to` lies in the grown
// shape; grazing counts. Meant for obstacles with a polygon; for one without,
// it is the plain grown-box test of the segment.
bool segment_hit(FieldPoint from, FieldPoint to, FieldPoint padding, const FieldObstacle& obstacle);

}  // namespace brevanox::terrain_shape42
