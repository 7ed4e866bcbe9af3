// The primitive meshes: sizes, counts, facing, and the rounded box.
#include "battle_view/core/mesh/mesh_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace brevanox {
namespace {

// Every triangle turns its front (counter-clockwise) side towards the
// normals of its corners.
int inward_triangles(const triangle_mesh& mesh) {
  int inward = 0;
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    const auto a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    const vec3 face = cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    if (dot(face, mesh.normals[a] + mesh.normals[b] + mesh.normals[c]) <= 0.0f) ++inward;
  }
  return inward;
}

void expect_bounds(const triangle_mesh& mesh, vec3 low, vec3 high) {
  ASSERT_FALSE(mesh.bounds.empty);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(mesh.bounds.min[axis], low[axis], 1e-5f) << "axis " << axis;
    EXPECT_NEAR(mesh.bounds.max[axis], high[axis], 1e-5f) << "axis " << axis;
  }
}

// Five segments round the tube: its highest point is at 72 degrees.
const float TUBE_TOP = 0.0275f * std::sin(0.4f * PI_F);

TEST(MeshKit, PrimitivesHaveTheirCountsBoundsAndFaceOutwards) {
  struct row {
    std::string name;
    std::function<mesh_ref()> make;
    std::size_t vertices;
    std::size_t triangles;
    vec3 low;
    vec3 high;
  };
  const row rows[] = {
      {"box", [] { return mesh_kit::box({1.0f, 2.0f, 3.0f}); }, 24, 12, {-0.5f, -1.0f, -1.5f}, {0.5f, 1.0f, 1.5f}},
      {"cylinder", [] { return mesh_kit::cylinder(0.5f, 0.5f, 2.0f); }, 54, 48, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
      {"tapered", [] { return mesh_kit::cylinder(0.035f, 0.045f, 2.8f); }, 54, 48, {-0.045f, -1.4f, -0.045f}, {0.045f, 1.4f, 0.045f}},
      {"cone", [] { return mesh_kit::cylinder(0.0f, 0.088f, 0.448f, 8, 1); }, 28, 16, {-0.088f, -0.224f, -0.088f}, {0.088f, 0.224f, 0.088f}},
      {"sphere", [] { return mesh_kit::sphere(0.35f, 0.7f); }, 91, 120, {-0.35f, -0.35f, -0.35f}, {0.35f, 0.35f, 0.35f}},
      {"helmet", [] { return mesh_kit::sphere(0.43f, 0.86f * 0.72f); }, 91, 120, {-0.43f, -0.3096f, -0.43f}, {0.43f, 0.3096f, 0.43f}},
      {"capsule", [] { return mesh_kit::capsule_z(0.4f, 1.65f); }, 156, 240, {-0.4f, -0.4f, -0.825f}, {0.4f, 0.4f, 0.825f}},
      {"torus", [] { return mesh_kit::torus(0.58f, 0.635f); }, 150, 240,
       {-0.635f, -TUBE_TOP, -0.635f}, {0.635f, TUBE_TOP, 0.635f}},
      {"quad", [] { return mesh_kit::quad(1.2f, 0.1f); }, 4, 2, {-0.6f, -0.05f, 0.0f}, {0.6f, 0.05f, 0.0f}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const mesh_ref mesh = r.make();
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->consistent());
    EXPECT_EQ(mesh->vertex_count(), r.vertices);
    EXPECT_EQ(mesh->triangle_count(), r.triangles);
    ASSERT_EQ(mesh->surfaces.size(), 1u);
    EXPECT_EQ(mesh->surfaces[0].index_count, mesh->indices.size());
    EXPECT_EQ(inward_triangles(*mesh), 0);
    expect_bounds(*mesh, r.low, r.high);
    for (const vec4& t : mesh->tangents) {
      EXPECT_NEAR(std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z), 1.0f, 1e-4f);
    }
  }
}

TEST(MeshKit, EveryBoxCallMakesItsOwnMeshAndTheWingPointsUp) {
  EXPECT_NE(mesh_kit::box({1, 1, 1}), mesh_kit::box({1, 1, 1}));
  const mesh_ref wing = mesh_kit::triangle_up({0, 0.02f, -0.35f}, {-1.65f, 0.02f, 0.68f}, {0, 0.02f, 0.88f});
  ASSERT_EQ(wing->triangle_count(), 1u);
  for (const vec3& n : wing->normals) EXPECT_EQ(n, (vec3{0, 1, 0}));
}

TEST(MeshKit, RoundedBoxStaysInsideItsSizeWithUnitNormalsAndIsShared) {
  struct row {
    vec3 dim;
    float radius;
    float used;
  };
  const row rows[] = {
      {{0.78f, 0.76f, 0.52f}, 0.14f, 0.14f},
      {{0.18f, 0.23f, 0.11f}, 0.035f, 0.035f},
      {{0.85f, 0.08f, 0.72f}, 0.08f, 0.036f},  // capped at 0.45 x 0.08
      {{0.3f, 0.3f, 0.3f}, 0.0f, 0.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.dim.y);
    EXPECT_FLOAT_EQ(mesh_kit::rounded_radius(r.dim, r.radius), r.used);
    const mesh_ref mesh = mesh_kit::rounded_box(r.dim, r.radius);
    EXPECT_TRUE(mesh->consistent());
    EXPECT_EQ(mesh->vertex_count(), 150u);  // three extra loops: a 4 x 4 grid on each face
    EXPECT_EQ(mesh->triangle_count(), 192u);
    EXPECT_EQ(inward_triangles(*mesh), 0);
    const vec3 half = r.dim * 0.5f;
    for (std::size_t i = 0; i < mesh->vertex_count(); ++i) {
      for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::abs(mesh->positions[i][axis]), half[axis] + 1e-6f);
      EXPECT_NEAR(length(mesh->normals[i]), 1.0f, 1e-5f);
    }
    // The box keeps its full size: the flat face centres touch dim / 2.
    expect_bounds(*mesh, -half, half);
  }
  const std::size_t before = mesh_kit::rounded_mesh_count();
  const mesh_ref first = mesh_kit::rounded_box({0.29f, 0.6f, 0.34f});
  EXPECT_EQ(mesh_kit::rounded_box({0.29f, 0.6f, 0.34f}), first);
  EXPECT_EQ(mesh_kit::rounded_box({0.29f, 0.6f, 0.34f}, 0.08f), first);
  EXPECT_NE(mesh_kit::rounded_box({0.29f, 0.6f, 0.34f}, 0.05f), first);
  EXPECT_NE(mesh_kit::rounded_box({0.29f, 0.6f, 0.35f}), first);
  EXPECT_EQ(mesh_kit::rounded_mesh_count(), before + 3);
}

TEST(MeshKit, ColoursDarkenAndLightenWithAlphaKept) {
  const rgba c{0.5f, 0.2f, 1.0f, 0.4f};
  const rgba dark = darkened(c, 0.2f);
  EXPECT_FLOAT_EQ(dark.r, 0.4f);
  EXPECT_FLOAT_EQ(dark.g, 0.16f);
  EXPECT_FLOAT_EQ(dark.b, 0.8f);
  EXPECT_FLOAT_EQ(dark.a, 0.4f);
  const rgba light = lightened(c, 0.5f);
  EXPECT_FLOAT_EQ(light.r, 0.75f);
  EXPECT_FLOAT_EQ(light.g, 0.6f);
  EXPECT_FLOAT_EQ(light.b, 1.0f);
  EXPECT_FLOAT_EQ(light.a, 0.4f);
  EXPECT_EQ(from_hex(0xff8000), (rgba{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
}

}  // namespace
}  // namespace brevanox
