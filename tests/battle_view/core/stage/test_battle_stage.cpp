// The stage's world on the recording scene: the node tree set-up builds, the
// display profile's effect, the ground, the material cache, the field
// lighting by map kind, reconfiguration and disposal.
#include "support_maps.h"
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/ground/realistic_materials.h"
#include "battle_view/core/scene/recording_scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/package.h"
#include "rules/maps/supplied_maps32.h"

namespace brevanox {
namespace {

class Stage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { package::set_root(BREVANOX_ASSET_ROOT); }

  std::shared_ptr<battle_stage> make(const display_settings* profile = nullptr) {
    auto stage = battle_stage::create();
    auto host = std::make_unique<recording_scene>();
    scene_ = host.get();
    stage->setup(std::move(host), profile, {704, 1050});
    return stage;
  }
  const recording_scene::Node& node(std::string_view name) const {
    const auto* n = scene_->get(scene_->find(name));
    EXPECT_NE(n, nullptr) << name;
    static const recording_scene::Node none;
    return n ? *n : none;
  }
  recording_scene* scene_ = nullptr;
};

TEST_F(Stage, SetupBuildsTheWorld) {
  auto stage = make();
  const auto world = scene_->find("World");
  std::vector<std::string> names;
  for (const auto child : scene_->children(world)) names.push_back(scene_->get(child)->name);
  // The plain field's four flag cloths stand under the world, beside the terrain.
  EXPECT_EQ(names, (std::vector<std::string>{"Environment", "Sun", "SkyFill", "Terrain", "FlagCloth", "FlagCloth",
                                              "FlagCloth", "FlagCloth", "Units", "BattleUnitMarkers",
                                              "ProjectilesAndImpacts"}));
  const auto& sun = node("Sun");
  EXPECT_EQ(sun.transform.euler, (Vec3{-54, -32, 0}));
  EXPECT_EQ(sun.light.color, Rgba::hex(0xfff8ea));
  EXPECT_DOUBLE_EQ(sun.light.energy, 1.05);
  EXPECT_EQ(sun.light.shadow_splits, 2);
  EXPECT_DOUBLE_EQ(sun.light.shadow_bias, 0.1);
  EXPECT_DOUBLE_EQ(sun.light.shadow_normal_bias, 2.0);
  EXPECT_DOUBLE_EQ(sun.light.shadow_angular_size, 0.65);
  EXPECT_DOUBLE_EQ(sun.light.shadow_max_distance, 110);
  const auto& fill = node("SkyFill");
  EXPECT_EQ(fill.transform.euler, (Vec3{-28, 145, 0}));
  EXPECT_EQ(fill.light.color, Rgba::hex(0xdce9ff));
  EXPECT_DOUBLE_EQ(fill.light.energy, 0.32);
  EXPECT_FALSE(fill.light.shadows);
  EXPECT_EQ(scene_->camera(), stage->camera);
  EXPECT_EQ(stage->camera.far_plane, 160.0);
  EXPECT_EQ(node("Ground").parent, scene_->find("Terrain"));
}

TEST_F(Stage, TheProfileSetsTheViewAndSwitches) {
  struct Case {
    const char* name;
    int quality;
    bool compat;
    bool reduce;
    int msaa;
    double scale;
    double lod;
    bool shadows;
    int detail;
    bool reduced;
  };
  const std::vector<Case> cases = {
      {"desktop first run", 1, false, false, 2, 1.0, 1.0, true, 1, false},
      {"compatibility", 2, true, false, 0, 0.7, 3.0, false, 0, true},
      {"quality 0", 0, false, false, 0, 1.0, 1.0, false, 0, false},
      {"quality 0, reduce motion", 0, false, true, 0, 1.0, 1.0, false, 0, true},
      {"quality 2", 2, false, false, 4, 1.0, 1.0, true, 2, false},
  };
  for (const auto& c : cases) {
    display_settings profile;
    profile.quality = c.quality;
    profile.compatibility = c.compat;
    profile.reduce_motion = c.reduce;
    auto stage = make(&profile);
    EXPECT_EQ(scene_->view().msaa_samples, c.msaa) << c.name;
    EXPECT_DOUBLE_EQ(scene_->view().scale_3d, c.scale) << c.name;
    EXPECT_DOUBLE_EQ(scene_->view().lod_threshold, c.lod) << c.name;
    EXPECT_EQ(node("Sun").light.shadows, c.shadows) << c.name;
    EXPECT_EQ(stage->terrain_detail, c.detail) << c.name;
    EXPECT_EQ(stage->mobile_safe, c.compat) << c.name;
    EXPECT_EQ(stage->reduced_motion, c.reduced) << c.name;
    EXPECT_EQ(scene_->view().width, 704);
    ASSERT_TRUE(scene_->environment().has_value());
    EXPECT_EQ(*scene_->environment(), realistic_materials::environment(c.compat));
  }
}

TEST_F(Stage, MaterialsAreCachedByColourAndShading) {
  auto stage = make();
  const auto before = scene_->material_count();
  const auto a = stage->material(Rgba::hex(0x336699));
  EXPECT_EQ(stage->material(Rgba::hex(0x336699)), a);
  const auto unshaded = stage->material(Rgba::hex(0x336699), true);
  const auto clear = stage->material(Rgba::hex(0x336699, 0.5));
  EXPECT_NE(unshaded, a);
  EXPECT_NE(clear, a);
  EXPECT_EQ(scene_->material_count(), before + 3);
  EXPECT_TRUE(stage->mats.count("336699fffalse"));
  EXPECT_TRUE(stage->mats.count("336699fftrue"));
  EXPECT_TRUE(stage->mats.count("33669980false"));
  const MaterialSpec* spec = scene_->material_spec(clear);
  ASSERT_NE(spec, nullptr);
  EXPECT_TRUE(spec->alpha_blend);
  EXPECT_DOUBLE_EQ(spec->roughness, 0.94);
  EXPECT_TRUE(scene_->material_spec(unshaded)->unshaded);
  EXPECT_FALSE(scene_->material_spec(a)->alpha_blend);
  const auto box = stage->block({1, 2, 3}, {4, 5, 6}, Rgba::hex(0x336699));
  EXPECT_EQ(scene_->get(box)->mesh.material, a);
  EXPECT_EQ(scene_->get(box)->parent, stage->terrain_root);
}

TEST_F(Stage, FieldLightingByMapKind) {
  struct Case {
    std::string map;
    bool linear_plain;
    bool meadow;
  };
  const std::vector<Case> cases = {
      {"", false, false},
      {"desert_arena", false, false},
      {"swamp", false, true},
      {"pine_forest", false, true},
      {std::string(supplied_maps32::IDS[0]), true, false},
      {"triangular41_swamp_huts", true, false},
  };
  for (const auto& c : cases) {
    auto stage = make();
    stage->configure("duel", c.map, testing_support::packaged_maps());
    ASSERT_TRUE(scene_->environment().has_value());
    const EnvironmentSpec& env = *scene_->environment();
    EXPECT_EQ(env.background, Rgba::hex(0x172c38)) << c.map;
    EXPECT_EQ(env.sky_background, !c.linear_plain) << c.map;
    if (c.linear_plain) {
      EXPECT_EQ(env.tone_mapping, ToneMapping::linear);
      EXPECT_FALSE(env.glow || env.fog || env.color_adjustment);
    }
    EXPECT_DOUBLE_EQ(env.ambient_energy, c.meadow ? 0.36 : 0.56) << c.map;
    EXPECT_EQ(node("Sun").light.color, Rgba::hex(c.meadow ? 0xf1f6ee : 0xfff8ea)) << c.map;
    EXPECT_DOUBLE_EQ(node("Sun").light.energy, c.meadow ? 0.85 : 1.05) << c.map;
    EXPECT_TRUE(node("Sun").light.shadows) << "configure keeps the profile's shadow switch";
    // Relighting twice gives the same result.
    stage->apply_field_lighting();
    EXPECT_EQ(*scene_->environment(), env);
  }
}

TEST_F(Stage, FieldLightingNeedsAnEnvironment) {
  auto stage = battle_stage::create();
  stage->apply_field_lighting();
  EXPECT_FALSE(stage->environment.has_value());
  auto host = std::make_unique<recording_scene>();
  auto* scene = host.get();
  // A stage set up without an environment in the holder: lighting does nothing.
  stage->setup(std::move(host), nullptr, {100, 100});
  stage->environment.reset();
  scene->set_environment(std::nullopt);
  stage->apply_field_lighting();
  EXPECT_FALSE(scene->environment().has_value());
}

TEST_F(Stage, ConfigureRebuildsTheGroundAndFreesTheFlags) {
  auto stage = make();
  const auto flag = scene_->add_node(stage->world, "Flag");
  stage->flags.push_back(flag);
  stage->block({1, 1, 1}, {}, Rgba::hex(0xff0000));
  stage->configure("ffa3", "desert_arena", testing_support::packaged_maps());
  EXPECT_FALSE(scene_->exists(flag));
  EXPECT_TRUE(stage->flags.empty());
  EXPECT_FALSE(scene_->find("Block")) << "the terrain root was emptied";
  EXPECT_FALSE(scene_->find("BatchedGeometry")) << "the camp went with it";
  EXPECT_TRUE(scene_->find("Ground"));
}

TEST_F(Stage, DisposeEmptiesTheStageAndWorksWithoutSetUp) {
  auto bare = battle_stage::create();
  bare->dispose();
  EXPECT_TRUE(bare->disposed());

  auto stage = make();
  stage->pending_hits[2] = 1.0;
  stage->previous_positions[2] = {1, 0, 1};
  stage->rendered_shots["a"] = 3;
  stage->audio_events.push_back("impact");
  stage->dispose();
  EXPECT_FALSE(scene_->environment().has_value()) << "the holder lets go of its environment";
  EXPECT_TRUE(stage->pending_hits.empty());
  EXPECT_TRUE(stage->previous_positions.empty());
  EXPECT_TRUE(stage->rendered_shots.empty());
  EXPECT_TRUE(stage->audio_events.empty());
  EXPECT_TRUE(scene_->exists(stage->world)) << "nodes go with the board";
}

TEST(RecordingScene, KeepsTheTreeAndWorldTransforms) {
  recording_scene scene;
  const auto root = scene.add_node(0, "Root", {{10, 0, 0}, {0, 90, 0}, {2, 2, 2}});
  const auto child = scene.add_node(root, "Child", {{1, 0, 0}, {}, {1, 1, 1}});
  const auto leaf = scene.add_mesh(child, "Leaf", {}, {{0, 1, 0}, {}, {1, 1, 1}});
  // Yaw 90 turns +x into -z; the parent's scale doubles the offset.
  const Vec3 p = scene.world_position(child);
  EXPECT_NEAR(p.x, 10, 1e-9);
  EXPECT_NEAR(p.z, -2, 1e-9);
  const Vec3 q = scene.world_position(leaf);
  EXPECT_NEAR(q.y, 2, 1e-9);
  scene.set_visible(child, false);
  EXPECT_FALSE(scene.get(child)->visible);
  EXPECT_EQ(scene.find("Leaf"), leaf);
  scene.remove(child);
  EXPECT_FALSE(scene.exists(leaf));
  EXPECT_EQ(scene.find("Leaf"), 0u);
  EXPECT_TRUE(scene.exists(root));
  scene.set_transform(leaf, {});  // a freed handle is ignored
}

}  // namespace
}  // namespace brevanox
