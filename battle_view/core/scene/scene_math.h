#pragma once
// Vector helpers of the view's world maths.
#include <cmath>

#include "battle_view/core/scene/scene.h"

namespace brevanox::scene_math {

inline constexpr double PI = 3.14159265358979323846;

// Between the figures' single precision and the stage's doubles.
inline Vec3 wide(vec3 p) { return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)}; }
inline vec3 narrow(Vec3 p) { return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}; }

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalized(Vec3 a) {
  const double n = length(a);
  return n > 0.0 ? a * (1.0 / n) : Vec3{};
}

// Rotates v by Euler angles in degrees: roll about z, then pitch about x,
// then yaw about y.
inline Vec3 rotate(Vec3 v, Vec3 euler) {
  const double rad = PI / 180.0;
  const double cz = std::cos(euler.z * rad), sz = std::sin(euler.z * rad);
  v = {v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
  const double cx = std::cos(euler.x * rad), sx = std::sin(euler.x * rad);
  v = {v.x, v.y * cx - v.z * sx, v.y * sx + v.z * cx};
  const double cy = std::cos(euler.y * rad), sy = std::sin(euler.y * rad);
  return {v.x * cy + v.z * sy, v.y, -v.x * sy + v.z * cy};
}

// Euler angles (pitch, yaw, 0) that turn -z towards `direction`.
inline Vec3 look_euler(Vec3 direction) {
  const double horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  const double deg = 180.0 / PI;
  return {std::atan2(direction.y, horizontal) * deg, std::atan2(-direction.x, -direction.z) * deg, 0.0};
}

}  // namespace brevanox::scene_math
