// Importing packaged models into the actor, on small fixture files written
// by our own writer into a scratch package: the body, the named parts, the
// chest-borne muzzle, the fallback to the procedural figure, the seat
// materials, the raised health bar and the soldier's level of detail.
#include "battle_view/core/units/field_equipment.h"
#include "battle_view/core/mesh/mesh_kit.h"
#include "battle_view/core/models/model_file.h"
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/core/units/skeleton_clip_player.h"
#include "battle_view/core/units/unit_figure.h"
#include "battle_view/core/units/unit_model.h"
#include "platform/core/package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace brevanox {
namespace {

// A model made node by node.
struct fixture {
  model_file m;

  int node(const std::string& name, int parent = -1, vec3 at = {}) {
    m.nodes.push_back({name, at, {}, {1, 1, 1}, {}, -1, -1});
    const int id = static_cast<int>(m.nodes.size() - 1);
    if (parent < 0) {
      m.roots.push_back(id);
    } else {
      m.nodes[static_cast<std::size_t>(parent)].children.push_back(id);
    }
    return id;
  }
  // A mesh node: a box of `size` resting on its node's origin.
  int box(const std::string& name, int parent, vec3 at, vec3 size, const std::string& material = "UnitSurface") {
    const int id = node(name, parent, at);
    auto mesh = std::make_shared<triangle_mesh>(mesh_kit::box_data(size));
    for (auto& p : mesh->positions) p.y += size.y / 2.0f;
    mesh->surfaces.clear();
    mesh->close_surface();
    mesh->compute_bounds();
    int index = -1;
    if (!material.empty()) {
      m.materials.push_back({});
      m.materials.back().name = material;
      index = static_cast<int>(m.materials.size() - 1);
    }
    m.meshes.push_back({name, mesh, {index}});
    m.nodes[static_cast<std::size_t>(id)].mesh = static_cast<int>(m.meshes.size() - 1);
    return id;
  }
  void skin(int mesh_node, std::vector<int> joints) {
    model_skin s;
    s.joints = joints;
    for (const int j : joints) {
      affine bind;
      bind.offset = m.nodes[static_cast<std::size_t>(j)].translation;
      s.inverse_binds.push_back(inverse(bind));
    }
    m.skins.push_back(s);
    m.nodes[static_cast<std::size_t>(mesh_node)].skin = static_cast<int>(m.skins.size() - 1);
    auto mesh = std::make_shared<triangle_mesh>(*m.meshes[static_cast<std::size_t>(m.nodes[static_cast<std::size_t>(mesh_node)].mesh)].mesh);
    mesh->joints.assign(mesh->vertex_count(), {0, 0, 0, 0});
    mesh->weights.assign(mesh->vertex_count(), {1, 0, 0, 0});
    m.meshes[static_cast<std::size_t>(m.nodes[static_cast<std::size_t>(mesh_node)].mesh)].mesh = mesh;
  }
  void clip(const std::string& name, int node_index) {
    model_animation a;
    a.name = name;
    model_channel c;
    c.node = node_index;
    c.path = channel_path::rotation;
    c.times = {0.0f, 1.0f};
    const quat q = axis_angle({1, 0, 0}, 0.3f);
    c.values = {{0, 0, 0, 1}, {q.x, q.y, q.z, q.w}};
    a.channels.push_back(c);
    a.length = 1.0f;
    m.animations.push_back(a);
  }
};

class ModelImport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = std::filesystem::temp_directory_path() / ("brevanox_import_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    package::set_root(root_);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // Every case uses its own unit id: models are read once per path.
  static void put(std::string_view id, const std::string& bytes) {
    const auto path = root_ / unit_figure::model_path(id);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static void put(std::string_view id, const fixture& f) { put(id, glb::write(f.m)); }

  static std::filesystem::path root_;
};

std::filesystem::path ModelImport::root_;

vec3 world(const unit_figure& f, node_id n) { return f.tree.transform_to(n, NO_NODE).offset; }

TEST(ModelPath, SuppliedFilesElseTheGenericPath) {
  for (const auto& [id, path] : {std::pair{"aegis_rifle", "assets/models/aegis30/aegis_rifle.glb"},
                                 std::pair{"dune_haze", "assets/models/dune31/dune_haze.glb"},
                                 std::pair{"forge_sentinel", "assets/models/forge31/forge_sentinel.glb"},
                                 std::pair{"forge_healer", "assets/models/forge33/forge_healer.glb"},
                                 std::pair{"field_wall", "assets/models/field_wall.glb"},
                                 std::pair{"dune_mine", "assets/models/dune_mine.glb"}}) {
    EXPECT_EQ(unit_figure::model_path(id), path);
    EXPECT_EQ(unit_figure::model_paths(id), std::vector<std::string>{path});
  }
}

TEST_F(ModelImport, BodyAndNamedPartsAreFound) {
  fixture root;  // "Body" is the root itself
  const int body = root.box("Body", -1, {}, {1, 1, 1});
  const int turret = root.node("Turret", body, {0, 1, 0});
  const int barrel = root.node("Barrel", turret, {0, 0.2f, -0.3f});
  root.node("Muzzle", barrel, {0, 0, -1});
  const int wheel = root.node("Wheel0", body, {0.5f, 0.3f, 0});
  root.box("Wheel0Tyre", wheel, {}, {0.2f, 0.5f, 0.5f});
  root.node("Rotor", body, {0, 2, 0});
  root.node("TailRotor", body, {0, 2, 2});
  put("aegis_scout", root);

  fixture deep;  // "Body" under two other nodes
  const int scene = deep.node("Scene");
  const int holder = deep.node("Holder", scene);
  deep.box("Body", holder, {}, {1, 1, 1});
  put("forge_anvil", deep);

  unit_figure a;
  a.build("aegis_scout", 0);
  ASSERT_TRUE(a.imported);
  EXPECT_EQ(a.tree.at(a.body).name, "Body");
  EXPECT_EQ(a.tree.at(a.body).parent, figure_tree::ROOT);
  EXPECT_EQ(a.tree.at(a.turret).name, "Turret");
  EXPECT_EQ(a.tree.at(a.barrel).name, "Barrel");
  EXPECT_EQ(a.tree.at(a.muzzle).name, "Muzzle");
  EXPECT_EQ(a.tree.at(a.rotor).name, "Rotor");
  EXPECT_EQ(a.tree.at(a.tail_rotor).name, "TailRotor");
  ASSERT_EQ(a.wheels.size(), 1u);  // the pivot, not the tyre mesh
  EXPECT_EQ(a.tree.at(a.wheels[0]).name, "Wheel0");
  EXPECT_FLOAT_EQ(a.tree.at(a.body).scale.x, 1.15f);
  EXPECT_EQ(a.turret_rest, (vec3{0, 1, 0}));
  EXPECT_EQ(a.barrel_rest, (vec3{0, 0.2f, -0.3f}));
  EXPECT_NEAR(a.recoil_axis.z, 1.0f, 1e-6f);
  // The flash hangs under the model's own muzzle.
  EXPECT_EQ(a.tree.at(a.flash).parent, a.muzzle);

  unit_figure b;
  b.build("forge_anvil", 1);
  ASSERT_TRUE(b.imported);
  EXPECT_EQ(b.tree.at(b.tree.at(b.body).parent).name, "Holder");
  EXPECT_NEAR(b.tree.at(b.body).rotation.y, 1.0f, 1e-6f);  // seat 1 turned by pi
}

TEST_F(ModelImport, MissingBrokenOrBodylessFilesGiveTheProceduralFigure) {
  fixture hull;
  hull.box("Hull", -1, {}, {1, 1, 1});
  put("dune_rover", hull);
  put("dune_flak", "glTF garbage");
  std::string truncated = glb::write(hull.m);
  put("dune_salvo", truncated.substr(0, truncated.size() - 7));
  for (const char* id : {"dune_rover", "dune_flak", "dune_salvo", "dune_siege" /* no file */}) {
    unit_figure f;
    f.build(id, 0);
    EXPECT_FALSE(f.imported) << id;
    EXPECT_EQ(f.tree.find("Hull"), NO_NODE) << id;
    EXPECT_EQ(f.tree.find("BatchedGeometry", f.body) == NO_NODE, false) << id;  // the merged procedural hull
    EXPECT_FALSE(f.model) << id;
  }
}

// A soldier: Body > Hips > Spine > Chest, a skinned mesh and the muzzle as a
// direct child of Body.
fixture soldier(bool with_chest) {
  fixture f;
  const int body = f.node("Body");
  const int hips = f.node("Hips", body, {0, 0.9f, 0});
  const int spine = f.node("Spine", hips, {0, 0.12f, 0});
  const int chest = f.node(with_chest ? "Chest" : "Torso", spine, {0, 0.2f, 0});
  const int mesh = f.box("SoldierLOD0", body, {}, {0.6f, 1.8f, 0.4f});
  f.skin(mesh, {hips, spine, chest});
  f.node("Muzzle", body, {0.16f, 1.17f, -1.08f});
  f.clip("Idle", chest);
  f.clip("Walk", hips);
  return f;
}

TEST_F(ModelImport, TheMuzzleRidesOnTheChest) {
  put("aegis_rifle", soldier(true));
  put("forge_line", soldier(false));

  unit_figure f;
  f.build("aegis_rifle", 0);
  ASSERT_TRUE(f.imported);
  ASSERT_NE(f.animator, nullptr);
  EXPECT_EQ(f.animator->current(), "Idle");
  EXPECT_EQ(f.gait, "Idle");
  ASSERT_TRUE(f.infantry_aim);
  EXPECT_EQ(f.infantry_aim->chest, 2);
  EXPECT_EQ(f.infantry_aim->parent, 1);
  EXPECT_FALSE(f.infantry_aim->applied);
  EXPECT_FLOAT_EQ(infantry_aim39::LIMIT, 0.9599f);
  ASSERT_NE(f.muzzle_attachment, NO_NODE);
  EXPECT_EQ(f.tree.at(f.muzzle_attachment).name, "ChestMuzzleAttachment");
  const node_id chest = f.tree.find("Chest");
  EXPECT_EQ(f.tree.at(f.muzzle_attachment).parent, chest);
  EXPECT_EQ(f.tree.at(f.muzzle).parent, f.muzzle_attachment);
  // At rest the muzzle stays where the file put it.
  const vec3 at_rest = world(f, f.muzzle);
  EXPECT_NEAR(at_rest.x, 0.16f, 1e-5f);
  EXPECT_NEAR(at_rest.y, 1.17f, 1e-5f);
  EXPECT_NEAR(at_rest.z, -1.08f, 1e-5f);
  // Turning the chest by the twist, through the skeleton player's chest
  // bone, carries the muzzle round with it.
  skeleton_clip_player player(f);
  ASSERT_NE(player.chest(), nullptr);
  infantry_aim39 twist(player.chest());
  twist.apply({10.0f, 1.2f, 0.0f}, 1.0f, true);  // far to the right: clamped at 55°
  EXPECT_NEAR(twist.yaw, -infantry_aim39::LIMIT, 1e-3f);
  player.update_attachments();
  const vec3 turned = world(f, f.muzzle);
  EXPECT_GT(std::fabs(turned.x - at_rest.x), 0.3f);
  EXPECT_NEAR(length(turned - world(f, chest)), length(at_rest - world(f, chest)), 1e-4f);
  twist.clear();
  EXPECT_NEAR(world(f, f.muzzle).x, at_rest.x, 1e-5f);
  // The skinned mesh names its joints.
  const node_id lod = f.tree.find("SoldierLOD0");
  ASSERT_TRUE(f.tree.at(lod).skin);
  EXPECT_EQ(f.tree.at(lod).skin->joints.size(), 3u);
  // Actors of one model and seat share the dressed mesh; another seat has its own.
  unit_figure same;
  same.build("aegis_rifle", 0);
  EXPECT_EQ(same.tree.at(same.tree.find("SoldierLOD0")).mesh, f.tree.at(lod).mesh);
  unit_figure other;
  other.build("aegis_rifle", 1);
  EXPECT_NE(other.tree.at(other.tree.find("SoldierLOD0")).mesh, f.tree.at(lod).mesh);

  unit_figure g;
  g.build("forge_line", 0);
  ASSERT_TRUE(g.imported);
  EXPECT_FALSE(g.infantry_aim);
  EXPECT_EQ(g.muzzle_attachment, NO_NODE);
  EXPECT_EQ(g.tree.at(g.muzzle).parent, g.body);
}

TEST_F(ModelImport, ClipsMoveOnlyWhenAdvancedAndReachTheScene) {
  put("dune_ghost", soldier(true));
  recording_scene scene;
  unit_model actor(scene, 0);
  actor.build("dune_ghost", 0);
  const unit_figure& f = actor.figure();
  const node_id hips = f.tree.find("Hips");
  const node_id lod = f.tree.find("SoldierLOD0");
  EXPECT_EQ(scene.skin_of(actor.handle(lod)).size(), 3u);
  EXPECT_EQ(scene.skin_of(actor.handle(lod))[0], actor.handle(hips));
  f.animator->play("Walk");
  const quat before = scene.get(actor.handle(hips))->part.rotation;
  EXPECT_EQ(scene.pose_count(), 0u);
  actor.advance(0.5f);
  EXPECT_GT(scene.pose_count(), 0u);
  EXPECT_NE(scene.get(actor.handle(hips))->part.rotation, before);
}

TEST_F(ModelImport, AnImportedSoldierWalksThroughItsSkeletonPlayer) {
  put("aegis_marksman", soldier(true));
  recording_scene scene;
  unit_model actor(scene, scene.add_node(0, "Units"));
  actor.build("aegis_marksman", 0);
  ASSERT_TRUE(actor.figure().imported);
  // The packaged clips are the actor's player, resting in "Idle".
  ASSERT_NE(dynamic_cast<const skeleton_clip_player*>(actor.player()), nullptr);
  EXPECT_EQ(actor.player()->current(), "Idle");
  EXPECT_EQ(actor.gait, "Idle");
  EXPECT_NEAR(actor.player()->length("Walk"), 1.0f, 1e-6f);
  // The armour plate hangs on the chest, in the body's own frame at rest.
  ModuleRounds plated;
  plated.set(upgrade_module::armor, 1);
  actor.configure_progress(plated, 0);
  ASSERT_NE(actor.equipment(), nullptr);
  const node_id plate = actor.equipment()->armor;
  const unit_figure& fig = actor.figure();
  EXPECT_EQ(fig.tree.at(plate).parent, fig.muzzle_attachment);
  const affine plate_at_rest = fig.tree.transform_to(plate, fig.body);
  EXPECT_NEAR(length(plate_at_rest.offset), 0.0f, 1e-5f);
  EXPECT_NEAR(plate_at_rest.apply_linear({0.0f, 0.0f, -1.0f}).z, -1.0f, 1e-5f);
  const node_id hips = actor.figure().tree.find("Hips");
  const quat standing = scene.get(actor.handle(hips))->part.rotation;
  // Walking along -z: the "Walk" clip is chosen and advanced by the stride.
  vec3 at;
  float last = 0.0f;
  bool advanced = false;
  for (int i = 0; i < 20; ++i) {
    at = at + vec3{0.0f, 0.0f, -1.0f / 60.0f};
    actor.update_pose(at, at + vec3{0.0f, 0.0f, -10.0f}, 1.0f, 1.0f / 60.0f, {0.0f, 0.0f, -1.0f});
    advanced = advanced || actor.player()->position() != last;
    last = actor.player()->position();
  }
  EXPECT_EQ(actor.gait, "Walk");
  EXPECT_EQ(actor.player()->current(), "Walk");
  EXPECT_TRUE(advanced);
  EXPECT_GT(actor.player()->position(), 0.0f);
  // The scene shows the walking hips, not the standing ones.
  EXPECT_NE(scene.get(actor.handle(hips))->part.rotation, standing);
  EXPECT_EQ(scene.get(actor.handle(hips))->part.rotation, actor.figure().tree.at(hips).rotation);
  // Engaged on a target to the right, the chest turns toward it ahead of
  // the body's slower turn, and the scene shows the twisted chest.
  actor.engaged = true;
  for (int i = 0; i < 5; ++i) actor.update_pose(at, at + vec3{10.0f, 1.2f, 0.0f}, 1.0f, 1.0f / 60.0f, {});
  EXPECT_LT(actor.twist().yaw, -0.3f);
  ASSERT_TRUE(actor.twist().applied);
  const node_id chest = actor.figure().tree.find("Chest");
  EXPECT_NE(actor.figure().tree.at(chest).rotation, actor.twist().base);
  EXPECT_EQ(scene.get(actor.handle(chest))->part.rotation, actor.figure().tree.at(chest).rotation);
  // The plate turned with the chest toward the target on the right.
  EXPECT_GT(fig.tree.transform_to(plate, fig.body).apply_linear({0.0f, 0.0f, -1.0f}).x, 0.2f);
  // Released, the player is gone and nothing moves any more.
  actor.release_visuals();
  EXPECT_EQ(actor.player(), nullptr);
  actor.update_pose(at, at, 1.0f, 1.0f / 60.0f, {});
}

TEST_F(ModelImport, AnImportedTankRecoilsAlongItsBarrelAxis) {
  // The guns are turned 90° on the turret: the bore runs along x.
  fixture tank;
  const int body = tank.box("Body", -1, {}, {2, 1, 3});
  const int turret = tank.node("Turret", body, {0, 1, 0});
  const int barrel = tank.node("Barrel", turret, {0.2f, 0.3f, 0});
  tank.m.nodes[static_cast<std::size_t>(barrel)].rotation = axis_angle({0, 1, 0}, PI_F / 2.0f);
  tank.node("Muzzle", barrel, {0, 0, -1.5f});
  put("forge_bulwark", tank);
  recording_scene scene;
  unit_model actor(scene, scene.add_node(0, "Units"));
  actor.build("forge_bulwark", 0);
  const unit_figure& f = actor.figure();
  ASSERT_TRUE(f.imported);
  ASSERT_NE(f.barrel, NO_NODE);
  EXPECT_EQ(actor.barrel_rest, (vec3{0.2f, 0.3f, 0}));
  // Muzzle +z in the turret's frame: the barrel's own +z turned onto +x.
  EXPECT_NEAR(actor.recoil_axis.x, 1.0f, 1e-5f);
  EXPECT_NEAR(actor.recoil_axis.z, 0.0f, 1e-5f);
  actor.fire({0.0f, 0.0f, -10.0f});
  float peak = 0.0f;
  for (int i = 0; i < 6; ++i) {
    actor.update_pose({}, {0.0f, 0.0f, -10.0f}, 1.0f, 1.0f / 120.0f, {});
    const vec3 kick = f.tree.at(f.barrel).position - actor.barrel_rest;
    EXPECT_NEAR(kick.y, 0.0f, 1e-6f);
    EXPECT_NEAR(kick.z, 0.0f, 1e-6f);
    EXPECT_NEAR(kick.x, actor.recoil_distance, 1e-6f);
    peak = std::max(peak, kick.x);
    EXPECT_EQ(scene.get(actor.handle(f.barrel))->part.position, f.tree.at(f.barrel).position);
  }
  EXPECT_GT(peak, 0.05f);
  // The spring brings the barrel home.
  for (int i = 0; i < 120; ++i) actor.update_pose({}, {0.0f, 0.0f, -10.0f}, 1.0f, 1.0f / 120.0f, {});
  EXPECT_EQ(f.tree.at(f.barrel).position, actor.barrel_rest);
}

TEST_F(ModelImport, HealthBarRisesAboveTheTallestVisibleMesh) {
  // The highest visible corner is at 3.0; a hidden level 1 mesh is taller.
  fixture tower;
  const int body = tower.node("Body");
  tower.box("Block", body, {}, {1, 3.0f, 1});
  tower.box("SoldierLOD0", body, {}, {1, 1.0f, 1});
  tower.box("SoldierLOD1", body, {}, {1, 9.0f, 1});
  put("aegis_bastion", tower);
  put("field_wall", tower);
  put("aegis_mine", tower);
  fixture heli;
  heli.box("Body", -1, {}, {1, 0.5f, 1});
  put("aegis_kestrel", heli);

  unit_figure t;
  t.build("aegis_bastion", 0);
  ASSERT_TRUE(t.imported);
  EXPECT_NEAR(t.tree.at(t.health_root).position.y, 3.28f, 1e-4f);

  unit_figure h;
  h.build("aegis_kestrel", 0);
  ASSERT_TRUE(h.imported);
  EXPECT_FLOAT_EQ(h.air_height, 2.7f);
  EXPECT_FLOAT_EQ(h.tree.at(h.body).position.y, 2.7f);
  EXPECT_FLOAT_EQ(h.tree.at(h.body).scale.y, 1.8f);
  EXPECT_GE(h.tree.at(h.health_root).position.y, 4.4f);

  for (const auto& [id, bar] : {std::pair{"field_wall", 1.9f}, std::pair{"aegis_mine", 0.75f}}) {
    unit_figure s;
    s.build(id, 0);
    EXPECT_TRUE(s.imported) << id;
    EXPECT_FLOAT_EQ(s.tree.at(s.health_root).position.y, bar) << id;
  }
}

TEST_F(ModelImport, SoldierLevelsFollowTheOnScreenHeight) {
  fixture full;
  const int body = full.node("Body");
  for (const char* n : {"SoldierLOD0", "SoldierLOD1", "SoldierLOD2", "SoldierLOD3"}) full.box(n, body, {}, {1, 1.8f, 1});
  put("dune_skirmisher", full);
  fixture gap;
  const int b = gap.node("Body");
  gap.box("SoldierLOD0", b, {}, {1, 1.8f, 1});
  gap.box("SoldierLOD2", b, {}, {1, 1.8f, 1});
  put("dune_spear", gap);

  unit_figure f;
  f.build("dune_skirmisher", 0);
  ASSERT_EQ(f.infantry_lods.size(), 3u);  // "SoldierLOD3" is no level
  EXPECT_TRUE(f.tree.at(f.infantry_lods[0]).visible);
  EXPECT_FALSE(f.tree.at(f.infantry_lods[1]).visible);
  EXPECT_TRUE(f.tree.at(f.tree.find("SoldierLOD3")).visible);
  lod_camera camera;  // 39 units drawn 720 pixels high: about 33 pixels
  EXPECT_TRUE(f.update_visual_lod(&camera));
  EXPECT_EQ(f.visual_lod, 1);
  EXPECT_TRUE(f.tree.at(f.infantry_lods[1]).visible);
  EXPECT_FALSE(f.tree.at(f.infantry_lods[0]).visible);
  EXPECT_FALSE(f.update_visual_lod(nullptr));
  for (const auto& [pixels, level] : {std::pair{72.0f, 0}, std::pair{71.9f, 1}, std::pair{26.0f, 1}, std::pair{25.9f, 2}}) {
    EXPECT_EQ(unit_figure::lod_for_pixels(pixels), level) << pixels;
  }
  lod_camera perspective;
  perspective.orthographic = false;
  perspective.position = {0, 0, 4};  // near: 1.8 * 720 / (2 * 4 * tan 0.4) = 384 pixels
  f.update_visual_lod(&perspective);
  EXPECT_EQ(f.visual_lod, 0);

  // A missing level gives way to the nearest present one.
  unit_figure g;
  g.build("dune_spear", 0);
  ASSERT_EQ(g.infantry_lods.size(), 3u);
  EXPECT_EQ(g.infantry_lods[1], NO_NODE);
  g.update_visual_lod(&camera);
  EXPECT_EQ(g.visual_lod, 0);
  EXPECT_TRUE(g.tree.at(g.infantry_lods[0]).visible);
}

TEST(ImportedMaterial, PrefixRowsRedressTheCopy) {
  model_file file;
  struct row {
    const char* name;
    rgba color;
    float normal_scale, roughness, metallic, uv;
    const char* normal_map;
  };
  const rgba authored = from_hex(0x336699);
  const rgba accent = seat_accent(1);
  const std::vector<row> rows = {
      {"team_accent_trim", accent, 0.5f, 0.4f, 0.3f, 1.0f, ""},
      {"cloth_coat", authored, 0.22f, 1.0f, 0.0f, 3.0f, "assets/realism/denim_fabric_05/normal.png"},
      {"metal_track", authored, 0.18f, 0.86f, 0.65f, 1.0f, "assets/realism/rusty_metal_03/normal.png"},
      {"steel_gun", authored, 0.18f, 0.86f, 0.65f, 1.0f, "assets/realism/rusty_metal_03/normal.png"},
      {"paint_cross", authored, 0.18f, 0.86f, 0.0f, 1.0f, "assets/realism/rusty_metal_03/normal.png"},
      {"highlight_lamp", authored, 0.18f, 0.86f, 0.0f, 1.0f, "assets/realism/rusty_metal_03/normal.png"},
      {"glass_window", authored, 0.5f, 0.4f, 0.3f, 1.0f, ""},
  };
  for (const row& r : rows) {
    model_material m;
    m.name = r.name;
    m.base_color = authored;
    m.normal_scale = 0.5f;
    m.roughness = 0.4f;
    m.metallic = 0.3f;
    const material_ref made = imported_material(m, file, "assets/models/x.glb", 1);
    EXPECT_EQ(made->color, r.color) << r.name;
    EXPECT_FLOAT_EQ(made->normal_scale, r.normal_scale) << r.name;
    EXPECT_FLOAT_EQ(made->roughness, r.roughness) << r.name;
    EXPECT_FLOAT_EQ(made->metallic, r.metallic) << r.name;
    EXPECT_FLOAT_EQ(made->uv_scale, r.uv) << r.name;
    EXPECT_EQ(made->normal_map, r.normal_map) << r.name;
    EXPECT_TRUE(made->mipmapped) << r.name;
    EXPECT_TRUE(made->shader.empty()) << r.name;
    // One copy per path, name and seat.
    EXPECT_EQ(imported_material(m, file, "assets/models/x.glb", 1), made) << r.name;
    EXPECT_NE(imported_material(m, file, "assets/models/y.glb", 1), made) << r.name;
    EXPECT_NE(imported_material(m, file, "assets/models/x.glb", 2), made) << r.name;
  }
}

TEST(ImportedMaterial, PaletteMaterialsAreSharedPerKindAndSeat) {
  model_file file;
  model_material plain;
  plain.name = "UnitSurfaceHull";
  model_material other;
  other.name = "UnitSurface";
  model_material hero;
  hero.name = "UnitSurfaceHeroCoat";
  const material_ref a = imported_material(plain, file, "assets/models/a.glb", 2);
  EXPECT_EQ(imported_material(other, file, "assets/models/b.glb", 2), a);
  EXPECT_NE(imported_material(plain, file, "assets/models/a.glb", 3), a);
  EXPECT_EQ(imported_material(plain, file, "assets/models/a.glb", 9), imported_material(plain, file, "z", 3));
  const material_ref h = imported_material(hero, file, "assets/models/a.glb", 2);
  EXPECT_NE(h, a);
  EXPECT_EQ(a->shader, "assets/unit_pbr");
  EXPECT_EQ(h->shader, "assets/hero_pbr");
  ASSERT_EQ(a->parameters.size(), 5u);
  EXPECT_EQ(a->parameters[0].name, "team_color");
  EXPECT_EQ(a->parameters[0].color, seat_accent(2));
  EXPECT_EQ(a->parameters[1].image, "assets/realism/denim_fabric_05/normal.png");
  EXPECT_EQ(a->parameters[2].image, "assets/realism/denim_fabric_05/roughness.jpg");
  EXPECT_EQ(a->parameters[3].image, "assets/realism/rusty_metal_03/normal.png");
  EXPECT_EQ(a->parameters[4].image, "assets/realism/rusty_metal_03/roughness.jpg");
}

TEST_F(ModelImport, SurfacesWithoutAMaterialStayAsTheyAre) {
  fixture f;
  const int body = f.node("Body");
  f.box("Bare", body, {}, {1, 1, 1}, "");
  put("dune_outpost", f);
  unit_figure u;
  u.build("dune_outpost", 0);
  ASSERT_TRUE(u.imported);
  const node_id bare = u.tree.find("Bare");
  EXPECT_EQ(u.tree.at(bare).mesh->surfaces[0].material, nullptr);
  EXPECT_EQ(u.tree.at(bare).mesh, u.model->meshes[0].mesh);
}

}  // namespace
}  // namespace brevanox
