#pragma once
// Fixed-precision helpers of the map geometry. Every step is a 32-bit float
// operation (the rules compile without contraction), and the trigonometric
// values that decide positions are constants, so every peer and architecture
// gets the same rounded field points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "platform/core/int_math.h"
#include "rules/maps/field_obstacle.h"

namespace brevanox::map_math {

// sin(2 pi / 3) = sqrt(3) / 2 rounded to 32 bits; cos(2 pi / 3) = -1 / 2.
inline constexpr float SIN_THIRD = 0x1.bb67aep-1f;
inline constexpr float COS_THIRD = -0.5f;
// sqrt(3) rounded to 32 bits.
inline constexpr float SQRT3 = 0x1.bb67aep+0f;

// Turns by a whole number of thirds of a circle (0, 1, 2; -1 is 2).
inline FieldPointF turn_thirds(FieldPointF v, int thirds) {
  const int t = ((thirds % 3) + 3) % 3;
  if (t == 0) return v;
  const float c = COS_THIRD;
  const float s = t == 1 ? SIN_THIRD : -SIN_THIRD;
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Turns a field vector by thirds of a circle in the plane where y is doubled,
// where the field's distance dx^2 + 4 dy^2 is Euclidean.
inline FieldPointF turn_field(FieldPointF v, int thirds) {
  const FieldPointF turned = turn_thirds({v.x, v.y * 2.0f}, thirds);
  return {turned.x, turned.y * 0.5f};
}

// The nearest field point, halves away from zero; coordinates beyond the int
// range (or NaN, which gives 0) saturate rather than overflow.
inline int round_coordinate(float v) {
  return static_cast<int>(std::clamp<std::int64_t>(brevanox::round_half_away(v), std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}
inline FieldPoint round_point(FieldPointF p) { return {round_coordinate(p.x), round_coordinate(p.y)}; }

inline FieldPointF operator+(FieldPointF a, FieldPointF b) { return {a.x + b.x, a.y + b.y}; }
inline FieldPointF operator-(FieldPointF a, FieldPointF b) { return {a.x - b.x, a.y - b.y}; }
inline FieldPointF operator*(FieldPointF a, float k) { return {a.x * k, a.y * k}; }

// A fixed, indestructible obstacle of an image or three-player map, the
// index-th of its map's list.
inline FieldObstacle fixed_obstacle(int index, FieldPoint centre, FieldPoint half, std::string source_id,
                                    bool border = false) {
  FieldObstacle o;
  o.uid = -1000 - index;
  o.x = centre.x;
  o.y = centre.y;
  o.obstacle_x = half.x;
  o.obstacle_y = half.y;
  o.hp = 1;
  o.terrain = true;
  o.indestructible = true;
  o.source_id = std::move(source_id);
  o.border = border;
  return o;
}

}  // namespace brevanox::map_math
