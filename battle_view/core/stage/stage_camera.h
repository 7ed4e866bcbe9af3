#pragma once
// The stage's orthographic camera as a pure model: where a world point lands
// in the viewport, and which ground point a viewport pixel shows. The Quick 3D
// camera is driven from the same CameraSpec, so the tests of these agree with
// what is drawn. Viewport sizes are in design units; a side below 1 counts as 1.
#include <optional>

#include "battle_view/core/scene/scene.h"

namespace brevanox::stage_camera {

// An elevation outside (0, pi/2), or not finite, counts as pi/4.
double safe_elevation(double radians);

// Zoom at which a ground picture of `image` pixels fills 96 % of the view's
// width: 0.96 vw 1.04 / (vh · iw / ih), at most 6. A picture side of 0 gives 1.
double width_fit(Vec2 viewport, Vec2 image);

// The camera's right, up and forward axes.
struct Basis {
  Vec3 right;
  Vec3 up;
  Vec3 forward;
};
Basis basis(const CameraSpec& camera);

// Viewport pixel (x right, y down) of a world point.
Vec2 project(const CameraSpec& camera, Vec2 viewport, Vec3 world);

// The ground point (y = 0) under a viewport pixel; none when the view ray
// runs parallel to the ground or the pixel is not finite.
std::optional<Vec3> ground_point(const CameraSpec& camera, Vec2 viewport, Vec2 pixel);

}  // namespace brevanox::stage_camera
