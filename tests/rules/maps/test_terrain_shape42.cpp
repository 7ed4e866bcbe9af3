/*
 * Checks whether points and segments hit a field obstacle once it is grown by a clearance.
 * point_hit and segment_hit are tested on a right triangle and a plain box, many inputs lying
 * exactly on an edge or one unit past it. The last test ties the two functions together: a segment
 * without length must answer as its point does.
 */
#include "rules/maps/terrain_shape42.h"

#include <gtest/gtest.h>

namespace brevanox {
namespace {

using terrain_shape42::point_hit;
using terrain_shape42::segment_hit;

// A right triangle (0,0), (100,0), (0,100), clockwise on the field (y down),
// inside its bounding box centred at (50, 50) with half extents 50 x 50. Its
// slanted edge is x + y = 100, with the normal (100, 100).
FieldObstacle triangle() {
  FieldObstacle o;
  o.x = 50;
  o.y = 50;
  o.obstacle_x = 50;
  o.obstacle_y = 50;
  o.polygon = {{0.0f, 0.0f}, {100.0f, 0.0f}, {0.0f, 100.0f}};
  return o;
}

// Without a polygon the shape is the box itself: half extents 10 x 20 about (0, 0).
FieldObstacle box() {
  FieldObstacle o;
  o.x = 0;
  o.y = 0;
  o.obstacle_x = 10;
  o.obstacle_y = 20;
  return o;
}

struct PointCase {
  const char* what;
  FieldObstacle obstacle;
  FieldPoint point;
  FieldPoint padding;
  bool hit;
};

TEST(TerrainShape, PointHit) {
  // Edges count as hits. Clearance is given per axis, so the slanted edge moves by padding.x +
  // padding.y: 100 + 20 + 5 = 125, which (70, 55) meets and (70, 56) misses. The triangle's
  // bounding box grown by 10 runs from -10 to 110, so (110, 110) is in the box yet beyond x + y =
  // 120.
  const PointCase cases[] = {
      {"on the grown box edge", box(), {15, 0}, {5, 5}, true},
      {"on the grown box corner", box(), {-15, 25}, {5, 5}, true},
      {"just outside the grown box", box(), {16, 0}, {5, 5}, false},
      {"just below the grown box", box(), {0, -26}, {5, 5}, false},
      {"inside the plain polygon", triangle(), {20, 20}, {0, 0}, true},
      {"on the plain slanted edge", triangle(), {50, 50}, {0, 0}, true},
      {"beside the plain slanted edge", triangle(), {51, 50}, {0, 0}, false},
      // Grown by (10, 10) the slanted edge moves out to x + y = 120.
      {"on the grown slanted edge", triangle(), {60, 60}, {10, 10}, true},
      {"beyond the grown slanted edge", triangle(), {61, 60}, {10, 10}, false},
      {"in the cut-off corner of the grown box", triangle(), {110, 110}, {10, 10}, false},
      {"outside the grown box though the polygon would allow it", triangle(), {-11, 50}, {10, 10}, false},
      {"on the grown left edge", triangle(), {-10, 50}, {10, 10}, true},
      // A clearance of (20, 5) moves the slanted edge to x + y = 125.
      {"on the edge grown by an uneven clearance", triangle(), {70, 55}, {20, 5}, true},
      {"beyond the edge grown by an uneven clearance", triangle(), {70, 56}, {20, 5}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(point_hit(c.point, c.padding, c.obstacle), c.hit) << c.what;
  }
}

struct SegmentCase {
  const char* what;
  FieldPoint from;
  FieldPoint to;
  FieldPoint padding;
  bool hit;
};

TEST(TerrainShape, SegmentHit) {
  // Testing the ends alone would miss the first two segments, which enter and leave. The cut-off
  // corner case crosses the grown box but keeps x + y = 210, well past 120, so the box alone must
  // not decide.
  const SegmentCase cases[] = {
      {"crosses with both ends outside", {-50, 30}, {150, 30}, {0, 0}, true},
      {"crosses diagonally", {-50, -50}, {150, 150}, {10, 10}, true},
      {"passes through the cut-off corner only", {120, 90}, {90, 120}, {10, 10}, false},
      {"grazes the grown top edge", {-50, -10}, {150, -10}, {10, 10}, true},
      {"runs just above the grown top edge", {-50, -11}, {150, -11}, {10, 10}, false},
      {"runs along the grown slanted edge", {0, 120}, {120, 0}, {10, 10}, true},
      {"stops short of the shape", {-100, 30}, {-11, 30}, {10, 10}, false},
      {"starts inside", {20, 20}, {500, 500}, {0, 0}, true},
      {"vertical beside the box", {111, -100}, {111, 200}, {10, 10}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(segment_hit(c.from, c.to, c.padding, triangle()), c.hit) << c.what;
    // A hit may not depend on the direction of travel.
    EXPECT_EQ(segment_hit(c.to, c.from, c.padding, triangle()), c.hit) << c.what << " (reversed)";
  }
}

TEST(TerrainShape, ZeroLengthSegmentIsPointHit) {
  const FieldObstacle shapes[] = {triangle(), box()};
  const FieldPoint paddings[] = {{0, 0}, {10, 10}, {20, 5}};
  for (const auto& shape : shapes) {
    for (const auto padding : paddings) {
      // The grid runs past the grown shapes on each side, so hits, misses and points on edges all
      // occur. Equal ends leave the segment no direction, a case that clipping by division could
      // not handle.
      for (int x = -40; x <= 140; x += 5) {
        for (int y = -40; y <= 140; y += 5) {
          const FieldPoint p{x, y};
          ASSERT_EQ(segment_hit(p, p, padding, shape), point_hit(p, padding, shape))
              << x << "," << y << " padding " << padding.x << "," << padding.y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace brevanox
