#include "battle_view/core/stage/stage_camera.h"

#include <algorithm>
#include <cmath>

#include "battle_view/core/scene/scene_math.h"

namespace brevanox::stage_camera {
namespace {

Vec2 _safe(Vec2 viewport) { return {std::max(1.0, viewport.x), std::max(1.0, viewport.y)}; }

}  // namespace

using namespace scene_math;

double safe_elevation(double radians) {
  if (!std::isfinite(radians) || radians <= 0.0 || radians >= PI / 2.0) return PI / 4.0;
  return radians;
}

double width_fit(Vec2 viewport, Vec2 image) {
  if (!(image.x > 0.0) || !(image.y > 0.0)) return 1.0;
  const Vec2 v{std::max(0.0, viewport.x), std::max(1.0, viewport.y)};
  const double fit = 0.96 * v.x * 1.04 / (v.y * image.x / image.y);
  return std::isfinite(fit) ? std::min(fit, 6.0) : 1.0;
}

Basis basis(const CameraSpec& camera) {
  Vec3 forward = normalized(camera.look_at - camera.position);
  if (length(forward) == 0.0) forward = {0.0, 0.0, -1.0};
  Vec3 right = normalized(cross(forward, {0.0, 1.0, 0.0}));
  if (length(right) == 0.0) right = {1.0, 0.0, 0.0};  // looking straight down
  return {right, cross(right, forward), forward};
}

Vec2 project(const CameraSpec& camera, Vec2 viewport, Vec3 world) {
  const Vec2 v = _safe(viewport);
  const Basis b = basis(camera);
  const double per_unit = v.y / std::max(1e-9, camera.view_height);
  const Vec3 rel = world - camera.position;
  return {v.x / 2.0 + dot(rel, b.right) * per_unit, v.y / 2.0 - dot(rel, b.up) * per_unit};
}

std::optional<Vec3> ground_point(const CameraSpec& camera, Vec2 viewport, Vec2 pixel) {
  const Vec2 v = _safe(viewport);
  const Basis b = basis(camera);
  const double per_pixel = camera.view_height / v.y;
  const Vec3 origin = camera.position + b.right * ((pixel.x - v.x / 2.0) * per_pixel) -
                      b.up * ((pixel.y - v.y / 2.0) * per_pixel);
  if (std::abs(b.forward.y) < 1e-9) return std::nullopt;
  const double t = -origin.y / b.forward.y;
  Vec3 hit = origin + b.forward * t;
  hit.y = 0.0;
  if (!std::isfinite(hit.x) || !std::isfinite(hit.z)) return std::nullopt;
  return hit;
}

}  // namespace brevanox::stage_camera
