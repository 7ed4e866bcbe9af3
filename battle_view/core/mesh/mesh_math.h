#pragma once
// Small float vector, quaternion and affine types for building and merging
// meshes without a graphics library. y is up, figures face -z.
#include <array>
#include <cmath>
#include <cstdint>

namespace brevanox {

inline constexpr float PI_F = 3.14159265358979323846f;

struct vec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend constexpr bool operator==(const vec2&, const vec2&) = default;
};

struct vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr float operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
  constexpr float& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
  friend constexpr bool operator==(const vec3&, const vec3&) = default;
  friend constexpr vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr vec3 operator-(vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr vec3 operator*(float s, vec3 a) { return a * s; }
};

constexpr float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr vec3 cross(vec3 a, vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(vec3 a) { return std::sqrt(dot(a, a)); }
// The unit vector along a, or `fallback` when a has no length.
inline vec3 normalized(vec3 a, vec3 fallback = {0.0f, 1.0f, 0.0f}) {
  const float n = length(a);
  return n > 1e-12f ? a * (1.0f / n) : fallback;
}

struct vec4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
  friend constexpr bool operator==(const vec4&, const vec4&) = default;
};

// A straight colour with alpha, channels 0..1.
struct rgba {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;
  friend constexpr bool operator==(const rgba&, const rgba&) = default;
  friend constexpr auto operator<=>(const rgba&, const rgba&) = default;
};

// 0xRRGGBB, opaque.
constexpr rgba from_hex(std::uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xffu) / 255.0f, static_cast<float>((rgb >> 8) & 0xffu) / 255.0f,
          static_cast<float>(rgb & 0xffu) / 255.0f, 1.0f};
}
// Each channel multiplied by 1 - amount; alpha stays.
constexpr rgba darkened(rgba c, float amount) {
  const float k = 1.0f - amount;
  return {c.r * k, c.g * k, c.b * k, c.a};
}
// Each channel moved the fraction `amount` of the way to 1; alpha stays.
constexpr rgba lightened(rgba c, float amount) {
  return {c.r + (1.0f - c.r) * amount, c.g + (1.0f - c.g) * amount, c.b + (1.0f - c.b) * amount, c.a};
}

struct quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
  friend constexpr bool operator==(const quat&, const quat&) = default;
};

inline quat axis_angle(vec3 axis, float radians) {
  const vec3 a = normalized(axis);
  const float s = std::sin(radians * 0.5f);
  return {a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f)};
}
constexpr quat operator*(quat a, quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
constexpr vec3 rotate(quat q, vec3 v) {
  const vec3 u{q.x, q.y, q.z};
  const vec3 t = 2.0f * cross(u, v);
  return v + q.w * t + cross(u, t);
}

// p' = linear * p + offset; linear is row-major.
struct affine {
  std::array<float, 9> linear{1, 0, 0, 0, 1, 0, 0, 0, 1};
  vec3 offset;

  // Translation * rotation * scale, the order of a scene node's transform.
  static affine from_trs(vec3 position, quat rotation, vec3 scale) {
    affine m;
    const vec3 cols[3] = {rotate(rotation, {scale.x, 0, 0}), rotate(rotation, {0, scale.y, 0}),
                          rotate(rotation, {0, 0, scale.z})};
    for (int c = 0; c < 3; ++c) {
      m.linear[static_cast<std::size_t>(0 * 3 + c)] = cols[c].x;
      m.linear[static_cast<std::size_t>(1 * 3 + c)] = cols[c].y;
      m.linear[static_cast<std::size_t>(2 * 3 + c)] = cols[c].z;
    }
    m.offset = position;
    return m;
  }

  constexpr vec3 apply_linear(vec3 v) const {
    return {linear[0] * v.x + linear[1] * v.y + linear[2] * v.z, linear[3] * v.x + linear[4] * v.y + linear[5] * v.z,
            linear[6] * v.x + linear[7] * v.y + linear[8] * v.z};
  }
  constexpr vec3 apply(vec3 p) const { return apply_linear(p) + offset; }

  constexpr float determinant() const {
    const auto& m = linear;
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
  }
  // The matrix that carries normals: the inverse transpose of `linear`
  // (its cofactor matrix; the scale drops out when normalising).
  constexpr affine normal_matrix() const {
    const auto& m = linear;
    affine n;
    n.linear = {m[4] * m[8] - m[5] * m[7], m[5] * m[6] - m[3] * m[8], m[3] * m[7] - m[4] * m[6],
                m[2] * m[7] - m[1] * m[8], m[0] * m[8] - m[2] * m[6], m[1] * m[6] - m[0] * m[7],
                m[1] * m[5] - m[2] * m[4], m[2] * m[3] - m[0] * m[5], m[0] * m[4] - m[1] * m[3]};
    return n;
  }
};

// a then b: (a * b)(p) = a(b(p)).
constexpr affine operator*(const affine& a, const affine& b) {
  affine m;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      m.linear[r * 3 + c] = a.linear[r * 3 + 0] * b.linear[0 * 3 + c] + a.linear[r * 3 + 1] * b.linear[1 * 3 + c] +
                            a.linear[r * 3 + 2] * b.linear[2 * 3 + c];
    }
  }
  m.offset = a.apply(b.offset);
  return m;
}

// The inverse transform; a singular one gives the identity.
constexpr affine inverse(const affine& a) {
  const float det = a.determinant();
  if (det == 0.0f || !(det == det)) return affine{};
  const affine cof = a.normal_matrix();  // cofactors of a.linear
  affine m;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) m.linear[r * 3 + c] = cof.linear[c * 3 + r] / det;
  }
  m.offset = -m.apply_linear(a.offset);
  return m;
}

// Column-major 4x4 as glTF stores it (the last row 0 0 0 1).
inline affine affine_from_columns(const std::array<float, 16>& m) {
  affine a;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) a.linear[r * 3 + c] = m[c * 4 + r];
  }
  a.offset = {m[12], m[13], m[14]};
  return a;
}
inline std::array<float, 16> columns_of(const affine& a) {
  std::array<float, 16> m{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) m[c * 4 + r] = a.linear[r * 3 + c];
  }
  m[12] = a.offset.x;
  m[13] = a.offset.y;
  m[14] = a.offset.z;
  m[15] = 1.0f;
  return m;
}

inline quat unit_quat(quat q) {
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(n > 1e-12f)) return {};
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}
// Normalised linear blend along the shorter arc; t = 0 gives a.
inline quat nlerp(quat a, quat b, float t) {
  const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  const float s = d < 0.0f ? -1.0f : 1.0f;
  return unit_quat(quat{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                         a.w + (s * b.w - a.w) * t});
}
constexpr vec3 mix(vec3 a, vec3 b, float t) { return a + (b - a) * t; }

// Translation, rotation and scale of an affine without shear (a mirror goes
// into a negative x scale).
inline void decompose(const affine& m, vec3& translation, quat& rotation, vec3& scale) {
  translation = m.offset;
  vec3 cols[3];
  for (std::size_t c = 0; c < 3; ++c) cols[c] = {m.linear[c], m.linear[3 + c], m.linear[6 + c]};
  scale = {length(cols[0]), length(cols[1]), length(cols[2])};
  if (m.determinant() < 0.0f) scale.x = -scale.x;
  for (int c = 0; c < 3; ++c) {
    const float s = scale[c] == 0.0f ? 1.0f : scale[c];
    cols[c] = normalized(cols[c] * (1.0f / s));
  }
  const float r00 = cols[0].x, r11 = cols[1].y, r22 = cols[2].z;
  const float trace = r00 + r11 + r22;
  quat q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(cols[1].z - cols[2].y) / s, (cols[2].x - cols[0].z) / s, (cols[0].y - cols[1].x) / s, 0.25f * s};
  } else if (r00 > r11 && r00 > r22) {
    const float s = std::sqrt(1.0f + r00 - r11 - r22) * 2.0f;
    q = {0.25f * s, (cols[1].x + cols[0].y) / s, (cols[2].x + cols[0].z) / s, (cols[1].z - cols[2].y) / s};
  } else if (r11 > r22) {
    const float s = std::sqrt(1.0f + r11 - r00 - r22) * 2.0f;
    q = {(cols[1].x + cols[0].y) / s, 0.25f * s, (cols[2].y + cols[1].z) / s, (cols[2].x - cols[0].z) / s};
  } else {
    const float s = std::sqrt(1.0f + r22 - r00 - r11) * 2.0f;
    q = {(cols[2].x + cols[0].z) / s, (cols[2].y + cols[1].z) / s, 0.25f * s, (cols[0].y - cols[1].x) / s};
  }
  rotation = unit_quat(q);
}

}  // namespace brevanox
