#pragma once
// Points of the battle field and the fixed obstacles of a map.
// Field units: x grows to the right, y grows downward.
#include <string>
#include <vector>

namespace brevanox {

// A whole-number field point.
struct FieldPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const FieldPoint&, const FieldPoint&) = default;
};

// A field point in 32-bit floats, used only where the map geometry is
// computed in floats (outlines, zones, anchors before rounding).
struct FieldPointF {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const FieldPointF&, const FieldPointF&) = default;
};

// A whole-number rectangle of the field: its top-left corner and its size.
struct FieldRect {
  FieldPoint position;
  FieldPoint size;
  friend bool operator==(const FieldRect&, const FieldRect&) = default;
};

// One fixed obstacle of a map. The older prop maps fill only the first six
// fields; image and three-player maps also set `indestructible`, `source_id`
// and `border`; the current three-player maps add a convex `polygon`.
struct FieldObstacle {
  int uid = -1000;  // -1000 minus the obstacle's index in its map's list
  int x = 0;
  int y = 0;
  int obstacle_x = 0;  // half extents of the obstacle's rectangle
  int obstacle_y = 0;
  int hp = 1;
  bool terrain = true;
  bool indestructible = false;
  std::string source_id;
  bool border = false;
  std::vector<FieldPointF> polygon;  // clockwise on the field; empty when none

  bool has_polygon() const { return !polygon.empty(); }
  friend bool operator==(const FieldObstacle&, const FieldObstacle&) = default;
};

}  // namespace brevanox
