#include "battle_view/core/mesh/mesh_kit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace brevanox::mesh_kit {
namespace {

// Keeps the triangle's winding counter-clockwise towards its vertex normals,
// whichever order the generator found it in; drops triangles without area.
void add_facing(triangle_mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const vec3 face = cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
  if (length(face) < 1e-12f) return;
  const vec3 outward = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
  if (dot(face, outward) < 0.0f) {
    mesh.add_triangle(a, c, b);
  } else {
    mesh.add_triangle(a, b, c);
  }
}

// Quads between rows of a grid laid out row by row, `columns` points a row.
void add_grid(triangle_mesh& mesh, std::uint32_t first, int rows, int columns) {
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      const auto at = [&](int rr, int cc) { return first + static_cast<std::uint32_t>(rr * columns + cc); };
      add_facing(mesh, at(r, c), at(r + 1, c), at(r + 1, c + 1));
      add_facing(mesh, at(r, c), at(r + 1, c + 1), at(r, c + 1));
    }
  }
}

mesh_ref finish(triangle_mesh mesh) {
  mesh.close_surface();
  mesh.generate_tangents();
  mesh.compute_bounds();
  return std::make_shared<const triangle_mesh>(std::move(mesh));
}

// One point of a lathe profile: distance from the axis, height along it,
// and the profile's outward normal in (radial, axial).
struct profile_point {
  float radius;
  float axial;
  float normal_radial;
  float normal_axial;
};

// Turns the profile around the y axis (or the z axis) into rows of vertices.
void add_lathe(triangle_mesh& mesh, const std::vector<profile_point>& profile, int segments, bool along_z) {
  const auto first = static_cast<std::uint32_t>(mesh.vertex_count());
  const auto rows = static_cast<int>(profile.size());
  for (int r = 0; r < rows; ++r) {
    const profile_point& p = profile[static_cast<std::size_t>(r)];
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * PI_F * static_cast<float>(s) / static_cast<float>(segments);
      const float cs = std::cos(phi), sn = std::sin(phi);
      const vec2 uv{static_cast<float>(s) / static_cast<float>(segments),
                    static_cast<float>(r) / static_cast<float>(std::max(1, rows - 1))};
      if (along_z) {
        mesh.add_vertex({p.radius * cs, p.radius * sn, p.axial},
                        normalized({p.normal_radial * cs, p.normal_radial * sn, p.normal_axial}), uv);
      } else {
        mesh.add_vertex({p.radius * sn, p.axial, p.radius * cs},
                        normalized({p.normal_radial * sn, p.normal_axial, p.normal_radial * cs}), uv);
      }
    }
  }
  add_grid(mesh, first, rows, segments + 1);
}

// A flat disc at height y facing up (+1) or down (-1), around the y axis.
void add_cap(triangle_mesh& mesh, float radius, float y, float facing, int segments) {
  if (radius <= 0.0f) return;
  const vec3 n{0.0f, facing, 0.0f};
  const std::uint32_t centre = mesh.add_vertex({0.0f, y, 0.0f}, n, {0.5f, 0.5f});
  const auto first = static_cast<std::uint32_t>(mesh.vertex_count());
  for (int s = 0; s <= segments; ++s) {
    const float phi = 2.0f * PI_F * static_cast<float>(s) / static_cast<float>(segments);
    mesh.add_vertex({radius * std::sin(phi), y, radius * std::cos(phi)}, n,
                    {0.5f + 0.5f * std::sin(phi), 0.5f + 0.5f * std::cos(phi)});
  }
  for (int s = 0; s < segments; ++s) {
    add_facing(mesh, centre, first + static_cast<std::uint32_t>(s), first + static_cast<std::uint32_t>(s + 1));
  }
}

std::map<std::tuple<float, float, float, float>, mesh_ref>& rounded_meshes() {
  static std::map<std::tuple<float, float, float, float>, mesh_ref> cache;
  return cache;
}

mesh_ref _make_cylinder(float top_radius, float bottom_radius, float height, int radial_segments, int rings);
mesh_ref _make_sphere(float radius, float height, int radial_segments, int rings);
mesh_ref _make_capsule_z(float radius, float length, int radial_segments, int rings);

}  // namespace

triangle_mesh box_data(vec3 dim, int extra_loops) {
  triangle_mesh mesh;
  const int cells = std::max(0, extra_loops) + 1;
  const int points = cells + 1;
  const vec3 half = dim * 0.5f;
  // For each face: the axis it faces along, its side, and its two in-plane axes.
  for (int axis = 0; axis < 3; ++axis) {
    for (const float side : {-1.0f, 1.0f}) {
      const int u_axis = (axis + 1) % 3;
      const int v_axis = (axis + 2) % 3;
      vec3 normal;
      normal[axis] = side;
      const auto first = static_cast<std::uint32_t>(mesh.vertex_count());
      for (int i = 0; i < points; ++i) {
        for (int j = 0; j < points; ++j) {
          const float fu = static_cast<float>(j) / static_cast<float>(cells);
          const float fv = static_cast<float>(i) / static_cast<float>(cells);
          vec3 p;
          p[axis] = side * half[axis];
          p[u_axis] = (fu - 0.5f) * dim[u_axis];
          p[v_axis] = (fv - 0.5f) * dim[v_axis];
          mesh.add_vertex(p, normal, {fu, fv});
        }
      }
      add_grid(mesh, first, points, points);
    }
  }
  return mesh;
}

mesh_ref box(vec3 dim) { return finish(box_data(dim)); }

float rounded_radius(vec3 dim, float radius) {
  return std::max(0.0f, std::min(radius, 0.45f * std::min({dim.x, dim.y, dim.z})));
}

mesh_ref rounded_box(vec3 dim, float radius) {
  auto& cache = rounded_meshes();
  const auto key = std::make_tuple(dim.x, dim.y, dim.z, radius);
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  const float r = rounded_radius(dim, radius);
  const vec3 inner = dim * 0.5f - vec3{r, r, r};
  triangle_mesh mesh = box_data(dim, 3);
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    const vec3 v = mesh.positions[i];
    vec3 c;
    for (int axis = 0; axis < 3; ++axis) c[axis] = std::clamp(v[axis], -std::max(0.0f, inner[axis]), std::max(0.0f, inner[axis]));
    // With no room to round (r = 0) a vertex keeps its face's normal.
    const vec3 n = normalized(v - c, mesh.normals[i]);
    mesh.positions[i] = c + n * r;
    mesh.normals[i] = n;
  }
  mesh_ref made = finish(std::move(mesh));
  cache.emplace(key, made);
  return made;
}

std::size_t rounded_mesh_count() { return rounded_meshes().size(); }

namespace {

// Shapes of the same parameters are the same mesh; only boxes are made anew.
template <typename Key>
mesh_ref& _shape_slot(const Key& key) {
  static std::map<Key, mesh_ref> cache;
  return cache[key];
}

}  // namespace

mesh_ref cylinder(float top_radius, float bottom_radius, float height, int radial_segments, int rings) {
  mesh_ref& slot = _shape_slot(std::make_tuple(0, top_radius, bottom_radius, height, radial_segments, rings));
  if (!slot) slot = _make_cylinder(top_radius, bottom_radius, height, radial_segments, rings);
  return slot;
}

mesh_ref sphere(float radius, float height, int radial_segments, int rings) {
  mesh_ref& slot = _shape_slot(std::make_tuple(1, radius, height, 0.0f, radial_segments, rings));
  if (!slot) slot = _make_sphere(radius, height, radial_segments, rings);
  return slot;
}

mesh_ref capsule_z(float radius, float length, int radial_segments, int rings) {
  mesh_ref& slot = _shape_slot(std::make_tuple(2, radius, length, 0.0f, radial_segments, rings));
  if (!slot) slot = _make_capsule_z(radius, length, radial_segments, rings);
  return slot;
}

namespace {

mesh_ref _make_cylinder(float top_radius, float bottom_radius, float height, int radial_segments, int rings) {
  triangle_mesh mesh;
  const int segments = std::max(3, radial_segments);
  const int rows = std::max(1, rings) + 1;
  // The side's normal leans with the slope from bottom to top radius.
  const float slope = bottom_radius - top_radius;
  const float nl = std::sqrt(height * height + slope * slope);
  const float nr = nl > 0.0f ? height / nl : 1.0f;
  const float ny = nl > 0.0f ? slope / nl : 0.0f;
  std::vector<profile_point> profile;
  for (int r = 0; r < rows; ++r) {
    const float f = static_cast<float>(r) / static_cast<float>(rows - 1);
    profile.push_back({bottom_radius + (top_radius - bottom_radius) * f, -height * 0.5f + height * f, nr, ny});
  }
  add_lathe(mesh, profile, segments, false);
  add_cap(mesh, top_radius, height * 0.5f, 1.0f, segments);
  add_cap(mesh, bottom_radius, -height * 0.5f, -1.0f, segments);
  return finish(std::move(mesh));
}

mesh_ref _make_sphere(float radius, float height, int radial_segments, int rings) {
  triangle_mesh mesh;
  const int bands = std::max(2, rings);
  const float half = height * 0.5f;
  std::vector<profile_point> profile;
  for (int r = 0; r <= bands; ++r) {
    const float theta = PI_F * static_cast<float>(r) / static_cast<float>(bands);
    // The poles exactly on the axis, so their fans have no sliver triangles.
    const bool pole = r == 0 || r == bands;
    const float s = pole ? 0.0f : std::sin(theta);
    const float c = r == 0 ? 1.0f : r == bands ? -1.0f : std::cos(theta);
    // The normal of a squashed sphere: the gradient of (x/R)^2 + (y/H)^2.
    profile.push_back({radius * s, half * c, s / std::max(radius, 1e-6f), c / std::max(half, 1e-6f)});
  }
  add_lathe(mesh, profile, std::max(3, radial_segments), false);
  return finish(std::move(mesh));
}

mesh_ref _make_capsule_z(float radius, float length, int radial_segments, int rings) {
  triangle_mesh mesh;
  const int steps = std::max(1, rings);
  const float straight = std::max(0.0f, length * 0.5f - radius);
  std::vector<profile_point> profile;
  for (int r = 0; r <= steps; ++r) {  // front dome, tip to equator
    const float theta = 0.5f * PI_F * static_cast<float>(r) / static_cast<float>(steps);
    profile.push_back({radius * std::sin(theta), -straight - radius * std::cos(theta), std::sin(theta), -std::cos(theta)});
  }
  for (int r = steps; r >= 0; --r) {  // back dome, equator to tip
    const float theta = 0.5f * PI_F * static_cast<float>(r) / static_cast<float>(steps);
    profile.push_back({radius * std::sin(theta), straight + radius * std::cos(theta), std::sin(theta), std::cos(theta)});
  }
  add_lathe(mesh, profile, std::max(3, radial_segments), true);
  return finish(std::move(mesh));
}

}  // namespace

mesh_ref torus(float inner_radius, float outer_radius, int rings, int ring_segments) {
  triangle_mesh mesh;
  const int around = std::max(3, rings);
  const int tube = std::max(3, ring_segments);
  const float major = (inner_radius + outer_radius) * 0.5f;
  const float minor = (outer_radius - inner_radius) * 0.5f;
  for (int i = 0; i <= around; ++i) {
    const float phi = 2.0f * PI_F * static_cast<float>(i) / static_cast<float>(around);
    const vec3 out{std::sin(phi), 0.0f, std::cos(phi)};
    for (int j = 0; j <= tube; ++j) {
      const float theta = 2.0f * PI_F * static_cast<float>(j) / static_cast<float>(tube);
      const vec3 n = out * std::cos(theta) + vec3{0.0f, std::sin(theta), 0.0f};
      mesh.add_vertex(out * major + n * minor, n,
                      {static_cast<float>(i) / static_cast<float>(around), static_cast<float>(j) / static_cast<float>(tube)});
    }
  }
  add_grid(mesh, 0, around + 1, tube + 1);
  return finish(std::move(mesh));
}

mesh_ref quad(float width, float height) {
  triangle_mesh mesh;
  const vec3 n{0.0f, 0.0f, 1.0f};
  const float w = width * 0.5f, h = height * 0.5f;
  mesh.add_vertex({-w, -h, 0.0f}, n, {0.0f, 1.0f});
  mesh.add_vertex({w, -h, 0.0f}, n, {1.0f, 1.0f});
  mesh.add_vertex({-w, h, 0.0f}, n, {0.0f, 0.0f});
  mesh.add_vertex({w, h, 0.0f}, n, {1.0f, 0.0f});
  add_grid(mesh, 0, 2, 2);
  return finish(std::move(mesh));
}

mesh_ref triangle_up(vec3 a, vec3 b, vec3 c) {
  triangle_mesh mesh;
  const vec3 up{0.0f, 1.0f, 0.0f};
  mesh.add_vertex(a, up, {0.0f, 0.0f});
  mesh.add_vertex(b, up, {1.0f, 0.0f});
  mesh.add_vertex(c, up, {0.0f, 1.0f});
  add_facing(mesh, 0, 1, 2);
  return finish(std::move(mesh));
}

}  // namespace brevanox::mesh_kit
