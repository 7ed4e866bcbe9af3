#include "battle_view/core/mesh/mesh_batch.h"

#include <algorithm>
#include <map>
#include <memory>

namespace brevanox::mesh_batch {
namespace {

std::map<std::string, mesh_ref>& merged_meshes() {
  static std::map<std::string, mesh_ref> cache;
  return cache;
}

// One output surface: its material and the triangles gathered for it.
struct builder {
  material_ref material;
  triangle_mesh mesh;
};

void append(triangle_mesh& out, const triangle_mesh& in, const mesh_surface& surface, const affine& m) {
  // A mirroring transform turns the winding inside out; swap it back. The
  // cofactor matrix carries normals up to the determinant's sign.
  const bool mirrored = m.determinant() < 0.0f;
  const affine n = m.normal_matrix();
  const float normal_sign = mirrored ? -1.0f : 1.0f;
  constexpr std::uint32_t UNSEEN = 0xffffffffu;
  std::vector<std::uint32_t> remap(in.vertex_count(), UNSEEN);
  const auto vertex = [&](std::uint32_t i) {
    if (remap[i] != UNSEEN) return remap[i];
    remap[i] = static_cast<std::uint32_t>(out.vertex_count());
    out.positions.push_back(m.apply(in.positions[i]));
    out.normals.push_back(normalized(n.apply_linear(i < in.normals.size() ? in.normals[i] : vec3{0, 1, 0}) * normal_sign));
    out.uvs.push_back(i < in.uvs.size() ? in.uvs[i] : vec2{});
    out.colors.push_back(i < in.colors.size() ? in.colors[i] : rgba{});
    const vec4 t = i < in.tangents.size() ? in.tangents[i] : vec4{1, 0, 0, 1};
    const vec3 moved = normalized(m.apply_linear({t.x, t.y, t.z}), {1, 0, 0});
    out.tangents.push_back({moved.x, moved.y, moved.z, mirrored ? -t.w : t.w});
    return remap[i];
  };
  const std::uint32_t end = std::min<std::uint32_t>(surface.first_index + surface.index_count,
                                                    static_cast<std::uint32_t>(in.indices.size()));
  for (std::uint32_t k = surface.first_index; k + 2 < end; k += 3) {
    const std::uint32_t a = in.indices[k], b = in.indices[k + 1], c = in.indices[k + 2];
    if (a >= in.vertex_count() || b >= in.vertex_count() || c >= in.vertex_count()) continue;
    const std::uint32_t va = vertex(a), vb = vertex(b), vc = vertex(c);
    if (mirrored) {
      out.add_triangle(va, vc, vb);
    } else {
      out.add_triangle(va, vb, vc);
    }
  }
}

std::vector<node_id> collect(const figure_tree& tree, node_id root, bool recursive, const std::vector<node_id>& excluded) {
  std::vector<node_id> out;
  const std::vector<node_id> candidates = recursive ? tree.descendants(root) : tree.children(root);
  for (const node_id id : candidates) {
    const figure_node& node = tree.at(id);
    if (node.kind != figure_node_kind::mesh || !node.mesh || !node.visible || !node.casts_shadows) continue;
    if (std::find(excluded.begin(), excluded.end(), id) != excluded.end()) continue;
    out.push_back(id);
  }
  return out;
}

}  // namespace

triangle_mesh merge(const figure_tree& tree, node_id root, const std::vector<node_id>& nodes) {
  std::vector<builder> builders;
  for (const node_id id : nodes) {
    const figure_node& node = tree.at(id);
    if (!node.mesh) continue;
    const affine m = tree.transform_to(id, root);
    for (const mesh_surface& surface : node.mesh->surfaces) {
      const material_ref& material = node.material ? node.material : surface.material;
      auto it = std::find_if(builders.begin(), builders.end(), [&](const builder& b) { return b.material == material; });
      if (it == builders.end()) it = builders.insert(builders.end(), builder{material, {}});
      append(it->mesh, *node.mesh, surface, m);
    }
  }
  triangle_mesh out;
  for (builder& b : builders) {
    if (b.mesh.empty()) continue;
    const auto offset = static_cast<std::uint32_t>(out.vertex_count());
    out.positions.insert(out.positions.end(), b.mesh.positions.begin(), b.mesh.positions.end());
    out.normals.insert(out.normals.end(), b.mesh.normals.begin(), b.mesh.normals.end());
    out.uvs.insert(out.uvs.end(), b.mesh.uvs.begin(), b.mesh.uvs.end());
    out.colors.insert(out.colors.end(), b.mesh.colors.begin(), b.mesh.colors.end());
    out.tangents.insert(out.tangents.end(), b.mesh.tangents.begin(), b.mesh.tangents.end());
    for (const std::uint32_t i : b.mesh.indices) out.indices.push_back(i + offset);
    out.close_surface(b.material);
  }
  out.compute_bounds();
  return out;
}

node_id combine(figure_tree& tree, node_id root, const std::string& key, bool recursive,
                const std::vector<node_id>& excluded) {
  if (key.empty() || !tree.alive(root)) return NO_NODE;
  const std::vector<node_id> nodes = collect(tree, root, recursive, excluded);
  if (nodes.empty()) return NO_NODE;
  auto& cache = merged_meshes();
  auto it = cache.find(key);
  if (it == cache.end()) {
    triangle_mesh merged = merge(tree, root, nodes);
    if (merged.empty()) return NO_NODE;
    it = cache.emplace(key, std::make_shared<const triangle_mesh>(std::move(merged))).first;
  }
  for (const node_id id : nodes) tree.free(id);
  const node_id batched = tree.add(root, figure_node_kind::mesh, "BatchedGeometry");
  tree.at(batched).mesh = it->second;
  return batched;
}

mesh_ref cached(const std::string& key) {
  const auto& cache = merged_meshes();
  const auto it = cache.find(key);
  return it == cache.end() ? nullptr : it->second;
}

std::size_t cache_size() { return merged_meshes().size(); }

}  // namespace brevanox::mesh_batch
