#include "rules/maps/triangular_maps41.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "rules/maps/map_math.h"

namespace brevanox::triangular_maps41 {
namespace {

using map_math::operator+;

constexpr FieldPointF MIDDLE = {1500.0f, 750.0f};
constexpr float SEAT_RADIUS = 850.0f;
constexpr float PITCH = 110.0f;
constexpr int RINGS = 4;
constexpr float LANDMARK_RADIUS = 145.0f;
constexpr FieldPoint LANDMARK_HALF = {65, 32};
constexpr FieldPoint ZONE_HALF = {510, 235};
// The back row's last point is moved to this cell, the end of the six rows
// of eight that the formation screens show.
constexpr std::size_t BACK_ROW_END_CELL = 47;

bool _seat(int owner) { return owner >= 0 && owner < SEATS; }

// Turns a vector of the doubled-y plane by the seat's third of a circle and
// halves its y back into field units.
FieldPointF _from_plane(FieldPointF v, int owner) {
  const FieldPointF turned = map_math::turn_thirds(v, owner);
  return {turned.x, turned.y * 0.5f};
}

// Hexagonal lattice offsets in the doubled-y plane, front row first.
std::vector<FieldPointF> _lattice() {
  std::vector<FieldPointF> offsets;
  for (int r = -RINGS; r <= RINGS; ++r) {
    for (int q = -RINGS; q <= RINGS; ++q) {
      if (std::abs(q + r) > RINGS) continue;
      const float fr = static_cast<float>(r);
      offsets.push_back({PITCH * (static_cast<float>(q) + fr / 2.0f), PITCH * map_math::SQRT3 * fr / 2.0f});
    }
  }
  // Rows by y, within a row by x. Points of one row share their y exactly,
  // but the tolerance keeps rows together should the rounding ever differ.
  std::stable_sort(offsets.begin(), offsets.end(), [](FieldPointF a, FieldPointF b) {
    const float tolerance = 1e-5f * std::max({std::abs(a.y), std::abs(b.y), 1.0f});
    if (std::abs(a.y - b.y) > tolerance) return a.y < b.y;
    return a.x < b.x;
  });
  const FieldPointF last = offsets.back();
  offsets.pop_back();
  offsets.insert(offsets.begin() + static_cast<std::ptrdiff_t>(BACK_ROW_END_CELL), last);
  return offsets;
}

std::vector<DeploymentAnchor> _build_anchors(int owner) {
  const FieldPointF middle = centre(owner);
  std::vector<DeploymentAnchor> result;
  for (const FieldPointF offset : _lattice()) result.push_back(map_math::round_point(middle + _from_plane(offset, owner)));
  return result;
}

}  // namespace

bool valid(std::string_view id) { return std::find(IDS.begin(), IDS.end(), id) != IDS.end(); }

std::string base(std::string_view id) {
  constexpr std::string_view prefix = "triangular41_";
  if (!valid(id)) return std::string{id};
  return "supplied32_" + std::string{id.substr(prefix.size())};
}

FieldPointF centre(int owner) {
  if (!_seat(owner)) return {};
  return MIDDLE + _from_plane({0.0f, SEAT_RADIUS}, owner);
}

std::vector<DeploymentAnchor> anchors(int owner) {
  if (!_seat(owner)) return {};
  // Built once per run; function-local statics initialise exactly once.
  static const std::array<std::vector<DeploymentAnchor>, SEATS> cache = {
      _build_anchors(0), _build_anchors(1), _build_anchors(2)};
  return cache[static_cast<std::size_t>(owner)];
}

FieldRect zone(int owner) {
  if (!_seat(owner)) return {};
  const FieldPoint middle = map_math::round_point(centre(owner));
  return {{middle.x - ZONE_HALF.x, middle.y - ZONE_HALF.y}, {2 * ZONE_HALF.x + 1, 2 * ZONE_HALF.y + 1}};
}

bool deployment_contains(FieldPoint point, int owner, FieldPoint clearance) {
  if (!_seat(owner)) return false;
  const FieldRect z = zone(owner);
  return point.x - clearance.x >= z.position.x && point.x + clearance.x <= z.position.x + z.size.x &&
         point.y - clearance.y >= z.position.y && point.y + clearance.y <= z.position.y + z.size.y;
}

std::vector<FieldObstacle> obstacles() {
  std::vector<FieldObstacle> result;
  for (int i = 0; i < 3; ++i) {
    const FieldPoint at = map_math::round_point(MIDDLE + _from_plane({0.0f, LANDMARK_RADIUS}, i));
    result.push_back(map_math::fixed_obstacle(i, at, LANDMARK_HALF, "shared_landmark_" + std::to_string(i)));
  }
  return result;
}

}  // namespace brevanox::triangular_maps41
