#include "rules/maps/terrain_shape42.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace brevanox::terrain_shape42 {
namespace {

// One polygon edge: its start vertex and its outward (unnormalised) normal.
struct Edge {
  FieldPointF start;
  FieldPointF normal;
};

Edge _edge(const std::vector<FieldPointF>& polygon, std::size_t i) {
  const FieldPointF v = polygon[i];
  const FieldPointF w = polygon[(i + 1) % polygon.size()];
  const float ex = w.x - v.x;
  const float ey = w.y - v.y;
  return {v, {ey, -ex}};
}

// n · (p − v), all in 32-bit floats.
float _dot_from(const Edge& edge, FieldPoint p) {
  const float dx = static_cast<float>(p.x) - edge.start.x;
  const float dy = static_cast<float>(p.y) - edge.start.y;
  const float a = edge.normal.x * dx;
  const float b = edge.normal.y * dy;
  return a + b;
}

// The clearance terms |n.x| × px and |n.y| × py, in 64-bit floats.
double _clear_x(const Edge& edge, FieldPoint padding) {
  return static_cast<double>(std::fabs(edge.normal.x)) * padding.x;
}
double _clear_y(const Edge& edge, FieldPoint padding) {
  return static_cast<double>(std::fabs(edge.normal.y)) * padding.y;
}

std::int64_t _abs(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

bool point_hit(FieldPoint point, FieldPoint padding, const FieldObstacle& obstacle) {
  const std::int64_t dx = std::int64_t{point.x} - obstacle.x;
  const std::int64_t dy = std::int64_t{point.y} - obstacle.y;
  if (_abs(dx) > std::int64_t{obstacle.obstacle_x} + padding.x ||
      _abs(dy) > std::int64_t{obstacle.obstacle_y} + padding.y) {
    return false;
  }
  const auto& polygon = obstacle.polygon;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Edge edge = _edge(polygon, i);
    const double allowed = _clear_x(edge, padding) + _clear_y(edge, padding);
    if (static_cast<double>(_dot_from(edge, point)) > allowed) return false;
  }
  return true;
}

bool segment_hit(FieldPoint from, FieldPoint to, FieldPoint padding, const FieldObstacle& obstacle) {
  double near = 0.0;
  double far = 1.0;

  // Clip against one axis of the grown box.
  const auto clip_axis = [&](int from_v, int to_v, int centre, std::int64_t half) {
    const std::int64_t d = std::int64_t{to_v} - from_v;
    const std::int64_t low = centre - half;
    const std::int64_t high = centre + half;
    if (d == 0) return from_v >= low && from_v <= high;
    const double t1 = static_cast<double>(low - from_v) / static_cast<double>(d);
    const double t2 = static_cast<double>(high - from_v) / static_cast<double>(d);
    near = std::max(near, std::min(t1, t2));
    far = std::min(far, std::max(t1, t2));
    return near <= far;
  };
  if (!clip_axis(from.x, to.x, obstacle.x, std::int64_t{obstacle.obstacle_x} + padding.x)) return false;
  if (!clip_axis(from.y, to.y, obstacle.y, std::int64_t{obstacle.obstacle_y} + padding.y)) return false;

  const float mx = static_cast<float>(to.x - from.x);
  const float my = static_cast<float>(to.y - from.y);
  const auto& polygon = obstacle.polygon;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Edge edge = _edge(polygon, i);
    const double start =
        static_cast<double>(_dot_from(edge, from)) - _clear_x(edge, padding) - _clear_y(edge, padding);
    const float a = edge.normal.x * mx;
    const float b = edge.normal.y * my;
    const float d32 = a + b;
    if (d32 == 0.0f) {
      if (start > 0.0) return false;
      continue;
    }
    const double d = static_cast<double>(d32);
    if (d < 0.0) {
      near = std::max(near, -start / d);
    } else {
      far = std::min(far, -start / d);
    }
    if (near > far) return false;
  }
  return true;
}

}  // namespace brevanox::terrain_shape42
