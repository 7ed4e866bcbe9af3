#include "battle_view/core/mesh/mesh_data.h"

#include <algorithm>

namespace brevanox {

const shader_param* plain_material::param(std::string_view key) const {
  for (const shader_param& p : params) {
    if (p.name == key) return &p;
  }
  return nullptr;
}

void mesh_bounds::add(vec3 p) {
  if (empty) {
    min = max = p;
    empty = false;
    return;
  }
  for (int axis = 0; axis < 3; ++axis) {
    min[axis] = std::min(min[axis], p[axis]);
    max[axis] = std::max(max[axis], p[axis]);
  }
}

std::uint32_t triangle_mesh::add_vertex(vec3 position, vec3 normal, vec2 uv) {
  positions.push_back(position);
  normals.push_back(normal);
  uvs.push_back(uv);
  colors.push_back({});
  tangents.push_back({1.0f, 0.0f, 0.0f, 1.0f});
  return static_cast<std::uint32_t>(positions.size() - 1);
}

void triangle_mesh::add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  indices.push_back(a);
  indices.push_back(b);
  indices.push_back(c);
}

void triangle_mesh::close_surface(material_ref material) {
  const std::uint32_t first = surfaces.empty() ? 0 : surfaces.back().first_index + surfaces.back().index_count;
  surfaces.push_back({first, static_cast<std::uint32_t>(indices.size()) - first, std::move(material)});
}

void triangle_mesh::generate_tangents() {
  std::vector<vec3> along_u(positions.size());
  std::vector<vec3> along_v(positions.size());
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const std::uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
    const vec3 e1 = positions[i1] - positions[i0];
    const vec3 e2 = positions[i2] - positions[i0];
    const float du1 = uvs[i1].x - uvs[i0].x, dv1 = uvs[i1].y - uvs[i0].y;
    const float du2 = uvs[i2].x - uvs[i0].x, dv2 = uvs[i2].y - uvs[i0].y;
    const float det = du1 * dv2 - du2 * dv1;
    if (std::abs(det) < 1e-12f) continue;
    const float inv = 1.0f / det;
    const vec3 u = (e1 * dv2 - e2 * dv1) * inv;
    const vec3 v = (e2 * du1 - e1 * du2) * inv;
    for (const std::uint32_t i : {i0, i1, i2}) {
      along_u[i] = along_u[i] + u;
      along_v[i] = along_v[i] + v;
    }
  }
  tangents.resize(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const vec3 n = normals[i];
    vec3 t = along_u[i] - n * dot(n, along_u[i]);
    if (length(t) < 1e-6f) {
      // No UV slope here: any direction across the normal.
      t = std::abs(n.y) < 0.9f ? cross({0.0f, 1.0f, 0.0f}, n) : cross(n, {0.0f, 0.0f, 1.0f});
    }
    t = normalized(t, {1.0f, 0.0f, 0.0f});
    const float w = dot(cross(n, t), along_v[i]) < 0.0f ? -1.0f : 1.0f;
    tangents[i] = {t.x, t.y, t.z, w};
  }
}

void triangle_mesh::compute_bounds() {
  bounds = {};
  for (const vec3& p : positions) bounds.add(p);
}

bool triangle_mesh::consistent() const {
  const std::size_t n = positions.size();
  if (normals.size() != n || uvs.size() != n || colors.size() != n || tangents.size() != n) return false;
  if (!joints.empty() && joints.size() != n) return false;
  if (joints.size() != weights.size()) return false;
  if (indices.size() % 3 != 0) return false;
  if (std::any_of(indices.begin(), indices.end(), [n](std::uint32_t i) { return i >= n; })) return false;
  std::size_t covered = 0;
  for (const auto& s : surfaces) {
    if (s.index_count % 3 != 0 || s.first_index != covered) return false;
    covered += s.index_count;
  }
  return covered == indices.size();
}

}  // namespace brevanox
