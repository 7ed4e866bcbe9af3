// Builds the battlefield and camp models into the package as binary glTF
// ("assets/battlefields/<model>.glb", the camp's boulder, crate, palm,
// cactus and rock cluster): each shaped as its name says from the mesh
// kit's primitives, one mesh per material, and stretched so that its bounds
// equal the sizes of "assets/battlefields/models.json", from which the
// battle computes the obstacles. Foliage materials are translucent. No
// randomness and no floating-point text beyond fixed formatting, so every
// run writes the same bytes.
//
// usage: make_ground_models <package root> [stamp file]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle_view/core/mesh/mesh_kit.h"
#include "platform/core/package.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/map_data.h"
#include "rules/maps/map_package.h"

namespace {

namespace fs = std::filesystem;
using namespace brevanox;

struct look {
  std::string name;
  rgba color;
  bool foliage = false;  // translucent, both faces drawn
};

struct part {
  mesh_ref mesh;
  affine place;
  int material = 0;
};

struct model {
  std::vector<look> looks;
  std::vector<part> parts;
  vec3 size;  // the bounds it is stretched to
};

affine at(vec3 position, vec3 scale = {1, 1, 1}, quat turn = {}) { return affine::from_trs(position, turn, scale); }

// Shapes in a unit-ish space; the model is stretched to its size afterwards.
void box(model& m, int material, vec3 centre, vec3 dim) { m.parts.push_back({mesh_kit::box(dim), at(centre), material}); }
void cylinder(model& m, int material, vec3 centre, float top, float bottom, float height, int segments = 12) {
  m.parts.push_back({mesh_kit::cylinder(top, bottom, height, segments), at(centre), material});
}
void ball(model& m, int material, vec3 centre, vec3 radii) {
  m.parts.push_back({mesh_kit::sphere(1.0f, 2.0f), at(centre, radii), material});
}
void roof(model& m, int material, vec3 centre, float half, float height) {
  m.parts.push_back({mesh_kit::cylinder(0.0f, half * 1.41421356f, height, 4), at(centre, {1, 1, 1}, axis_angle({0, 1, 0}, 0.78539816f)), material});
}

const rgba STONE = from_hex(0x8d8478);
const rgba WOOD = from_hex(0x7a5636);
const rgba DARK_WOOD = from_hex(0x4f3722);
const rgba LEAVES{0.25f, 0.42f, 0.17f, 0.92f};
const rgba ROOF = from_hex(0x8c4a32);
const rgba METAL = from_hex(0x6b7370);
const rgba CANVAS = from_hex(0x6f7448);
const rgba PLASTER = from_hex(0xd8c8a8);

void trees(model& m, int trunk, int leaves, const std::vector<std::array<float, 3>>& spots, float crown) {
  for (const auto& s : spots) {
    cylinder(m, trunk, {s[0], s[2] * 0.3f, s[1]}, 0.08f, 0.11f, s[2] * 0.6f);
    ball(m, leaves, {s[0], s[2] * 0.75f, s[1]}, {crown, s[2] * 0.35f, crown});
  }
}

model shape(std::string_view id) {
  model m;
  const auto add = [&m](std::string name, rgba color, bool foliage = false) {
    m.looks.push_back({std::move(name), color, foliage});
    return static_cast<int>(m.looks.size() - 1);
  };
  if (id == "arena_block") {
    const int s = add("stone", STONE);
    box(m, s, {0, 0.4f, 0}, {1, 0.8f, 1});
    box(m, add("cap", from_hex(0xa89e90)), {0, 0.9f, 0}, {0.9f, 0.2f, 0.9f});
  } else if (id == "arena_crate" || id == "crate") {
    const int w = add("wood", WOOD);
    const int d = add("bands", DARK_WOOD);
    box(m, w, {0, 0.5f, 0}, {1, 1, 1});
    box(m, d, {0, 0.5f, 0}, {1.02f, 0.12f, 1.02f});
    box(m, d, {0, 0.5f, 0}, {0.12f, 1.02f, 1.02f});
  } else if (id == "military_hangar") {
    const int wall = add("walls", METAL);
    box(m, wall, {0, 0.35f, 0}, {2.0f, 0.7f, 1.4f});
    m.parts.push_back({mesh_kit::cylinder(0.7f, 0.7f, 2.0f, 16), at({0, 0.7f, 0}, {1, 1, 0.7f}, axis_angle({0, 0, 1}, 1.5707963f)), add("roof", from_hex(0x56604f))});
    box(m, add("door", from_hex(0x2f3430)), {0, 0.3f, 0.71f}, {0.9f, 0.6f, 0.02f});
  } else if (id == "military_tent") {
    const int c = add("canvas", CANVAS);
    box(m, c, {0, 0.2f, 0}, {1.2f, 0.4f, 1.0f});
    roof(m, c, {0, 0.7f, 0}, 0.62f, 0.6f);
  } else if (id == "military_tower") {
    const int frame = add("frame", DARK_WOOD);
    for (const float x : {-0.35f, 0.35f}) {
      for (const float z : {-0.35f, 0.35f}) box(m, frame, {x, 1.2f, z}, {0.08f, 2.4f, 0.08f});
    }
    box(m, add("cabin", WOOD), {0, 2.6f, 0}, {0.9f, 0.5f, 0.9f});
    roof(m, add("roof", METAL), {0, 3.05f, 0}, 0.5f, 0.4f);
  } else if (id == "painted_house" || id == "village_house" || id == "swamp_shack") {
    const bool stilts = id == "swamp_shack";
    const float base = stilts ? 0.4f : 0.0f;
    if (stilts) {
      const int post = add("stilts", DARK_WOOD);
      for (const float x : {-0.5f, 0.5f}) {
        for (const float z : {-0.4f, 0.4f}) box(m, post, {x, 0.2f, z}, {0.08f, 0.4f, 0.08f});
      }
    }
    box(m, add("walls", id == "village_house" ? PLASTER : (stilts ? WOOD : from_hex(0xe0d2b4))), {0, base + 0.45f, 0},
        {1.2f, 0.9f, 1.0f});
    if (id == "village_house") {
      box(m, add("roof", from_hex(0xbfa27a)), {0, 0.95f, 0}, {1.25f, 0.1f, 1.05f});
    } else {
      roof(m, add("roof", stilts ? from_hex(0x5a4a2e) : ROOF), {0, base + 1.2f, 0}, 0.68f, 0.6f);
    }
  } else if (id == "painted_trees") {
    trees(m, add("trunks", WOOD), add("leaves", LEAVES, true), {{-0.5f, -0.3f, 1.4f}, {0.45f, -0.4f, 1.6f}, {0.0f, 0.5f, 1.5f}}, 0.45f);
  } else if (id == "painted_well") {
    cylinder(m, add("stone", STONE), {0, 0.25f, 0}, 0.5f, 0.5f, 0.5f, 16);
    const int wood = add("wood", WOOD);
    for (const float x : {-0.42f, 0.42f}) box(m, wood, {x, 0.7f, 0}, {0.06f, 0.9f, 0.06f});
    roof(m, add("roof", ROOF), {0, 1.25f, 0}, 0.55f, 0.3f);
  } else if (id == "swamp_tree" || id == "nature_maple") {
    const int trunk = add("trunk", id == "swamp_tree" ? from_hex(0x4b3a28) : WOOD);
    cylinder(m, trunk, {0, 0.8f, 0}, 0.1f, 0.16f, 1.6f);
    const int leaves = add("leaves", id == "swamp_tree" ? rgba{0.3f, 0.36f, 0.2f, 0.9f} : rgba{0.72f, 0.36f, 0.16f, 0.92f}, true);
    ball(m, leaves, {0, 2.1f, 0}, {0.9f, 0.7f, 0.9f});
    ball(m, leaves, {0.35f, 1.8f, 0.2f}, {0.5f, 0.4f, 0.5f});
  } else if (id == "pine_settlement") {
    const int walls = add("walls", WOOD);
    const int roofs = add("roofs", from_hex(0x4e3b2a));
    for (const auto& p : std::vector<std::array<float, 2>>{{-0.6f, -0.4f}, {0.6f, -0.3f}, {0.0f, 0.5f}}) {
      box(m, walls, {p[0], 0.3f, p[1]}, {0.6f, 0.6f, 0.5f});
      roof(m, roofs, {p[0], 0.8f, p[1]}, 0.34f, 0.4f);
    }
  } else if (id == "village_tower") {
    cylinder(m, add("walls", PLASTER), {0, 1.0f, 0}, 0.4f, 0.45f, 2.0f, 16);
    m.parts.push_back({mesh_kit::cylinder(0.0f, 0.5f, 0.6f, 16), at({0, 2.3f, 0}), add("roof", ROOF)});
  } else if (id == "nature_rock" || id == "boulder" || id == "desert_rocks") {
    const int s = add("rock", id == "desert_rocks" ? from_hex(0x9c7c58) : STONE);
    ball(m, s, {0, 0.4f, 0}, {0.7f, 0.4f, 0.6f});
    if (id != "boulder") {
      ball(m, s, {0.55f, 0.25f, 0.3f}, {0.35f, 0.25f, 0.3f});
      ball(m, s, {-0.45f, 0.2f, -0.35f}, {0.3f, 0.2f, 0.28f});
    }
  } else if (id == "nature_tree") {
    cylinder(m, add("trunk", WOOD), {0, 0.5f, 0}, 0.08f, 0.12f, 1.0f);
    const int leaves = add("needles", rgba{0.16f, 0.34f, 0.18f, 0.92f}, true);
    for (int k = 0; k < 3; ++k) {
      const float kf = static_cast<float>(k);
      m.parts.push_back({mesh_kit::cylinder(0.0f, 0.8f - 0.2f * kf, 0.9f, 12), at({0, 1.1f + 0.55f * kf, 0}), leaves});
    }
  } else if (id == "nature_flowers") {
    box(m, add("leaves", rgba{0.3f, 0.5f, 0.2f, 0.9f}, true), {0, 0.08f, 0}, {1.6f, 0.16f, 1.6f});
    const int petals = add("petals", rgba{0.9f, 0.75f, 0.3f, 0.95f}, true);
    for (int k = 0; k < 6; ++k) {
      const float a = 1.0471976f * static_cast<float>(k);
      ball(m, petals, {0.55f * std::cos(a), 0.24f, 0.55f * std::sin(a)}, {0.14f, 0.1f, 0.14f});
    }
  } else if (id == "palm") {
    cylinder(m, add("trunk", from_hex(0x8a6a44)), {0, 1.1f, 0}, 0.08f, 0.13f, 2.2f);
    const int fronds = add("fronds", rgba{0.32f, 0.5f, 0.2f, 0.9f}, true);
    for (int k = 0; k < 6; ++k) {
      const float a = 1.0471976f * static_cast<float>(k);
      m.parts.push_back({mesh_kit::box({1.7f, 0.05f, 0.35f}), at({0.85f * std::cos(a), 2.15f, -0.85f * std::sin(a)}, {1, 1, 1}, axis_angle({0, 1, 0}, a) * axis_angle({0, 0, 1}, -0.25f)), fronds});
    }
  } else if (id == "cactus") {
    const int green = add("cactus", from_hex(0x5b7a3a));
    cylinder(m, green, {0, 0.8f, 0}, 0.16f, 0.18f, 1.6f);
    cylinder(m, green, {0.32f, 0.9f, 0}, 0.1f, 0.1f, 0.6f);
    box(m, green, {0.18f, 0.62f, 0}, {0.3f, 0.12f, 0.12f});
  }
  return m;
}

// The merged meshes, one per material, stretched to the model's size: the
// bounds become [-x/2, x/2] x [0, y] x [-z/2, z/2].
std::vector<triangle_mesh> build(const model& m) {
  std::vector<triangle_mesh> meshes(m.looks.size());
  mesh_bounds all;
  for (const part& p : m.parts) {
    triangle_mesh& out = meshes[static_cast<std::size_t>(p.material)];
    const affine normals = p.place.normal_matrix();
    const auto first = static_cast<std::uint32_t>(out.positions.size());
    for (std::size_t i = 0; i < p.mesh->positions.size(); ++i) {
      const vec3 q = p.place.apply(p.mesh->positions[i]);
      out.add_vertex(q, normalized(normals.apply_linear(p.mesh->normals[i])), p.mesh->uvs[i]);
      all.add(q);
    }
    for (std::size_t i = 0; i + 2 < p.mesh->indices.size(); i += 3) {
      out.add_triangle(first + p.mesh->indices[i], first + p.mesh->indices[i + 1], first + p.mesh->indices[i + 2]);
    }
  }
  const vec3 extent = all.max - all.min;
  const vec3 scale{m.size.x / extent.x, m.size.y / extent.y, m.size.z / extent.z};
  for (triangle_mesh& out : meshes) {
    for (std::size_t i = 0; i < out.positions.size(); ++i) {
      vec3& p = out.positions[i];
      p = {(p.x - (all.min.x + all.max.x) / 2) * scale.x, (p.y - all.min.y) * scale.y,
           (p.z - (all.min.z + all.max.z) / 2) * scale.z};
      const vec3 n = out.normals[i];
      out.normals[i] = normalized({n.x / scale.x, n.y / scale.y, n.z / scale.z});
    }
    out.compute_bounds();
  }
  return meshes;
}

void append(std::string& bin, const void* data, std::size_t bytes) {
  bin.append(static_cast<const char*>(data), bytes);
  while (bin.size() % 4 != 0) bin.push_back('\0');
}

double rounded(float v) { return std::round(static_cast<double>(v) * 1e6) / 1e6; }

std::string glb(const model& m) {
  const std::vector<triangle_mesh> meshes = build(m);
  nlohmann::json doc;
  doc["asset"] = {{"version", "2.0"}, {"generator", "brevanox make_ground_models"}};
  doc["scene"] = 0;
  std::string bin;
  nlohmann::json nodes = nlohmann::json::array();
  nlohmann::json gl_meshes = nlohmann::json::array();
  nlohmann::json materials = nlohmann::json::array();
  nlohmann::json accessors = nlohmann::json::array();
  nlohmann::json views = nlohmann::json::array();
  const auto view = [&](const void* data, std::size_t bytes, int target) {
    views.push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes}, {"target", target}});
    append(bin, data, bytes);
    return views.size() - 1;
  };
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    const triangle_mesh& mesh = meshes[k];
    const look& l = m.looks[k];
    nlohmann::json material = {{"name", l.name},
                               {"pbrMetallicRoughness",
                                {{"baseColorFactor", {rounded(l.color.r), rounded(l.color.g), rounded(l.color.b), rounded(l.color.a)}},
                                 {"metallicFactor", 0.0},
                                 {"roughnessFactor", 0.85}}}};
    if (l.foliage) {
      material["alphaMode"] = "BLEND";
      material["doubleSided"] = true;
    }
    materials.push_back(material);
    if (mesh.positions.empty()) continue;
    std::vector<float> positions;
    std::vector<float> normals;
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
      positions.insert(positions.end(), {mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z});
      normals.insert(normals.end(), {mesh.normals[i].x, mesh.normals[i].y, mesh.normals[i].z});
    }
    const auto p = view(positions.data(), positions.size() * sizeof(float), 34962);
    accessors.push_back({{"bufferView", p}, {"componentType", 5126}, {"count", mesh.positions.size()}, {"type", "VEC3"},
                         {"min", {mesh.bounds.min.x, mesh.bounds.min.y, mesh.bounds.min.z}},
                         {"max", {mesh.bounds.max.x, mesh.bounds.max.y, mesh.bounds.max.z}}});
    const auto n = view(normals.data(), normals.size() * sizeof(float), 34962);
    accessors.push_back({{"bufferView", n}, {"componentType", 5126}, {"count", mesh.normals.size()}, {"type", "VEC3"}});
    const auto i = view(mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t), 34963);
    accessors.push_back({{"bufferView", i}, {"componentType", 5125}, {"count", mesh.indices.size()}, {"type", "SCALAR"}});
    const std::size_t a = accessors.size();
    gl_meshes.push_back({{"name", l.name},
                         {"primitives", {{{"attributes", {{"POSITION", a - 3}, {"NORMAL", a - 2}}}, {"indices", a - 1}, {"material", k}}}}});
    nodes.push_back({{"name", l.name}, {"mesh", gl_meshes.size() - 1}});
  }
  nlohmann::json roots = nlohmann::json::array();
  for (std::size_t k = 0; k < nodes.size(); ++k) roots.push_back(k);
  doc["scenes"] = {{{"nodes", roots}}};
  doc["nodes"] = nodes;
  doc["meshes"] = gl_meshes;
  doc["materials"] = materials;
  doc["accessors"] = accessors;
  doc["bufferViews"] = views;
  doc["buffers"] = {{{"byteLength", bin.size()}}};
  std::string json = doc.dump();
  while (json.size() % 4 != 0) json.push_back(' ');
  std::string out;
  const auto word = [&out](std::uint32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((v >> (8 * b)) & 0xffu));
  };
  word(0x46546c67u);  // "glTF"
  word(2);
  word(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  word(static_cast<std::uint32_t>(json.size()));
  word(0x4e4f534au);  // "JSON"
  out += json;
  word(static_cast<std::uint32_t>(bin.size()));
  word(0x004e4942u);  // "BIN\0"
  out += bin;
  return out;
}

bool write(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_ground_models <package root> [stamp file]\n");
    return 2;
  }
  const fs::path root = argv[1];
  package::set_root(root);
  const auto maps = map_package::load(package::read);
  if (!maps->sizes_error().empty()) {
    std::fprintf(stderr, "make_ground_models: %s\n", maps->sizes_error().c_str());
    return 1;
  }
  bool ok = true;
  for (const std::string_view id : battlefields::MODEL_IDS) {
    model m = shape(id);
    const auto d = battlefields::dimensions(*maps, id);
    m.size = {d.x, d.y, d.z};
    ok = write(root / ("assets/battlefields/" + std::string(id) + ".glb"), glb(m)) && ok;
  }
  const std::vector<std::pair<std::string, vec3>> camp = {
      {"assets/realism/boulder_01/optimized.glb", {1.6f, 1.0f, 1.4f}},
      {"assets/realism/wooden_military_crate/optimized.glb", {0.9f, 0.7f, 0.7f}},
      {"assets/scenery/palm.glb", {3.4f, 2.6f, 3.4f}},
      {"assets/scenery/cactus.glb", {0.8f, 1.7f, 0.45f}},
      {"assets/scenery/desert_rocks.glb", {1.7f, 0.7f, 1.3f}},
  };
  const std::array<std::string_view, 5> names = {"boulder", "crate", "palm", "cactus", "desert_rocks"};
  for (std::size_t k = 0; k < camp.size(); ++k) {
    model m = shape(names[k]);
    m.size = camp[k].second;
    ok = write(root / camp[k].first, glb(m)) && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "make_ground_models: could not write the models under %s\n", root.string().c_str());
    return 1;
  }
  if (argc > 2) write(argv[2], "ground models\n");
  return 0;
}
