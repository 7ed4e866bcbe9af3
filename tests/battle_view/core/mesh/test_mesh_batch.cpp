// Merging the static meshes under a node into one cached mesh per key.
#include "battle_view/core/mesh/mesh_batch.h"
#include "battle_view/core/mesh/mesh_kit.h"

#include <gtest/gtest.h>

#include <memory>

namespace brevanox {
namespace {

material_ref make_material(rgba color) {
  plain_material m;
  m.color = color;
  return std::make_shared<const plain_material>(m);
}

struct scene {
  figure_tree tree;
  node_id root = tree.add(figure_tree::ROOT, figure_node_kind::pivot, "Root");

  node_id mesh(node_id parent, mesh_ref m, material_ref material, vec3 pos = {}) {
    const node_id id = tree.add(parent, figure_node_kind::mesh);
    tree.at(id).mesh = std::move(m);
    tree.at(id).material = std::move(material);
    tree.at(id).position = pos;
    return id;
  }
};

const material_ref RED = make_material(from_hex(0xff0000));
const material_ref BLUE = make_material(from_hex(0x0000ff));

TEST(MeshBatch, NothingToMergeReturnsNoneAndCachesNothing) {
  struct row {
    const char* name;
    void (*arrange)(scene&);
    const char* key;
  };
  const row rows[] = {
      {"no children", [](scene&) {}, "t-none-empty"},
      {"only pivots", [](scene& s) { s.tree.add(s.root, figure_node_kind::pivot); }, "t-none-pivot"},
      {"hidden", [](scene& s) { s.tree.at(s.mesh(s.root, mesh_kit::box({1, 1, 1}), RED)).visible = false; }, "t-none-hidden"},
      {"shadowless", [](scene& s) { s.tree.at(s.mesh(s.root, mesh_kit::box({1, 1, 1}), RED)).casts_shadows = false; }, "t-none-shadow"},
      {"no triangles", [](scene& s) { s.mesh(s.root, std::make_shared<const triangle_mesh>(), RED); }, "t-none-zero"},
      {"grandchild only", [](scene& s) { s.mesh(s.tree.add(s.root, figure_node_kind::pivot), mesh_kit::box({1, 1, 1}), RED); }, "t-none-deep"},
      {"empty key", [](scene& s) { s.mesh(s.root, mesh_kit::box({1, 1, 1}), RED); }, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scene s;
    r.arrange(s);
    const int live = s.tree.live_count();
    const std::size_t cached = mesh_batch::cache_size();
    EXPECT_EQ(mesh_batch::combine(s.tree, s.root, r.key), NO_NODE);
    EXPECT_EQ(s.tree.live_count(), live);
    EXPECT_EQ(mesh_batch::cache_size(), cached);
    EXPECT_EQ(mesh_batch::cached(r.key), nullptr);
  }
}

TEST(MeshBatch, MergesVisibleShadowCastersIntoOneSurfacePerMaterial) {
  scene s;
  const node_id a = s.mesh(s.root, mesh_kit::box({1, 1, 1}), RED, {-2, 0, 0});
  const node_id b = s.mesh(s.root, mesh_kit::box({1, 1, 1}), BLUE);
  const node_id c = s.mesh(s.root, mesh_kit::cylinder(0.5f, 0.5f, 1.0f), RED, {2, 0, 0});
  const node_id kept = s.mesh(s.root, mesh_kit::box({1, 1, 1}), BLUE, {0, 5, 0});
  const node_id shadowless = s.mesh(s.root, mesh_kit::box({1, 1, 1}), RED);
  s.tree.at(shadowless).casts_shadows = false;
  const node_id batched = mesh_batch::combine(s.tree, s.root, "t-merge", false, {kept});
  ASSERT_NE(batched, NO_NODE);

  for (const node_id gone : {a, b, c}) EXPECT_FALSE(s.tree.alive(gone));
  EXPECT_TRUE(s.tree.alive(kept));
  EXPECT_TRUE(s.tree.alive(shadowless));
  const figure_node& node = s.tree.at(batched);
  EXPECT_EQ(node.name, "BatchedGeometry");
  EXPECT_EQ(node.parent, s.root);
  EXPECT_EQ(node.position, vec3{});
  EXPECT_TRUE(node.casts_shadows);
  EXPECT_EQ(node.material, nullptr);

  const mesh_ref merged = node.mesh;
  ASSERT_TRUE(merged);
  EXPECT_EQ(mesh_batch::cached("t-merge"), merged);
  EXPECT_TRUE(merged->consistent());
  ASSERT_EQ(merged->surfaces.size(), 2u);
  EXPECT_EQ(merged->surfaces[0].material, RED);  // first met first
  EXPECT_EQ(merged->surfaces[1].material, BLUE);
  EXPECT_EQ(merged->surfaces[0].index_count, (12u + 48u) * 3u);
  EXPECT_EQ(merged->surfaces[1].index_count, 12u * 3u);
  EXPECT_EQ(merged->vertex_count(), 24u + 54u + 24u);
  EXPECT_FLOAT_EQ(merged->bounds.min.x, -2.5f);
  EXPECT_FLOAT_EQ(merged->bounds.max.x, 2.5f);
}

TEST(MeshBatch, SurfaceMaterialsAreUsedOnlyWithoutANodeOverride) {
  scene s;
  triangle_mesh two;
  for (const material_ref& m : {RED, BLUE}) {
    const auto base = static_cast<std::uint32_t>(two.vertex_count());
    two.add_vertex({0, 0, 0}, {0, 0, 1}, {});
    two.add_vertex({1, 0, 0}, {0, 0, 1}, {});
    two.add_vertex({0, 1, 0}, {0, 0, 1}, {});
    two.add_triangle(base, base + 1, base + 2);
    two.close_surface(m);
  }
  const auto shared = std::make_shared<const triangle_mesh>(two);
  s.mesh(s.root, shared, nullptr);
  const material_ref green = make_material(from_hex(0x00ff00));
  s.mesh(s.root, shared, green);
  const mesh_ref merged = s.tree.at(mesh_batch::combine(s.tree, s.root, "t-override")).mesh;
  ASSERT_EQ(merged->surfaces.size(), 3u);
  EXPECT_EQ(merged->surfaces[0].material, RED);
  EXPECT_EQ(merged->surfaces[1].material, BLUE);
  EXPECT_EQ(merged->surfaces[2].material, green);
  EXPECT_EQ(merged->surfaces[2].index_count, 6u);
}

TEST(MeshBatch, ACachedKeyFreesTheFreshNodesAndShowsTheCachedMesh) {
  scene first;
  first.mesh(first.root, mesh_kit::box({1, 1, 1}), RED);
  const mesh_ref cached = first.tree.at(mesh_batch::combine(first.tree, first.root, "t-cached")).mesh;

  scene second;  // different parts under the same key
  const node_id x = second.mesh(second.root, mesh_kit::box({4, 4, 4}), BLUE);
  const node_id y = second.mesh(second.root, mesh_kit::sphere(1, 2), BLUE);
  const std::size_t size = mesh_batch::cache_size();
  const node_id batched = mesh_batch::combine(second.tree, second.root, "t-cached");
  ASSERT_NE(batched, NO_NODE);
  EXPECT_EQ(second.tree.at(batched).mesh, cached);
  EXPECT_FALSE(second.tree.alive(x));
  EXPECT_FALSE(second.tree.alive(y));
  EXPECT_EQ(second.tree.children(second.root).size(), 1u);
  EXPECT_EQ(mesh_batch::cache_size(), size);
}

TEST(MeshBatch, TrianglesLandInTheRootsSpace) {
  scene s;
  // The root's own transform is not applied; its children's and deeper ones' are.
  s.tree.at(s.root).position = {100, 100, 100};
  const node_id holder = s.tree.add(s.root, figure_node_kind::pivot);
  s.tree.at(holder).position = {0, 1, 0};
  s.tree.at(holder).scale = {2, 2, 2};
  // A 1 x 2 x 4 box turned a quarter about y (its length now along x), then
  // doubled by the holder and lifted 1 + 2 x 0.5.
  const node_id part = s.mesh(holder, mesh_kit::box({1, 2, 4}), RED, {0, 0.5f, 0});
  s.tree.at(part).rotation = axis_angle({0, 1, 0}, PI_F * 0.5f);
  // A mirrored part keeps its triangles facing out.
  const node_id mirrored = s.mesh(s.root, mesh_kit::box({1, 1, 1}), RED, {0, 0, 10});
  s.tree.at(mirrored).scale = {-1, 1, 1};

  const mesh_ref merged = s.tree.at(mesh_batch::combine(s.tree, s.root, "t-space", true)).mesh;
  ASSERT_TRUE(merged);
  EXPECT_NEAR(merged->bounds.min.x, -4.0f, 1e-5f);
  EXPECT_NEAR(merged->bounds.max.x, 4.0f, 1e-5f);
  EXPECT_NEAR(merged->bounds.min.y, -0.5f, 1e-5f);
  EXPECT_NEAR(merged->bounds.max.y, 4.0f, 1e-5f);
  EXPECT_NEAR(merged->bounds.min.z, -1.0f, 1e-5f);
  EXPECT_NEAR(merged->bounds.max.z, 10.5f, 1e-5f);
  EXPECT_TRUE(s.tree.alive(holder));  // pivots stay
  for (std::size_t t = 0; t < merged->indices.size(); t += 3) {
    const auto a = merged->indices[t], b = merged->indices[t + 1], c = merged->indices[t + 2];
    const vec3 face = cross(merged->positions[b] - merged->positions[a], merged->positions[c] - merged->positions[a]);
    EXPECT_GT(dot(face, merged->normals[a]), 0.0f) << "triangle " << t / 3;
    EXPECT_NEAR(length(merged->normals[a]), 1.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace brevanox
