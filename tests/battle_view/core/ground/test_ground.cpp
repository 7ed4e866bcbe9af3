// The ground and scenery of every battlefield family on the recording scene:
// the dispatch, the older maps' props, the image and artwork grounds, the
// meadow (mask, grass, quality switch), the desert camp and its merge, and
// the shared texture-set materials and sky.
#include "support_maps.h"
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/ground/battlefield_props.h"
#include "battle_view/core/ground/camp_scenery.h"
#include "battle_view/core/ground/meadow_terrain.h"
#include "battle_view/core/mesh/mesh_batch.h"
#include "battle_view/core/mesh/mesh_kit.h"
#include "battle_view/core/models/packaged_models.h"
#include "battle_view/core/ground/realistic_materials.h"
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/core/ground/terrain_kit.h"
#include "battle_view/core/ground/triangular_scenery42.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/package.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox {
namespace {

// Stand-in models: one box standing on the ground, translucent for the
// foliage-like scenery so that the alpha rules have something to cut; the
// palm's crown is six units wide.
std::shared_ptr<const figure_tree> test_model(std::string_view path) {
  auto tree = std::make_shared<figure_tree>();
  const bool palm = path == camp_scenery::PALM;
  const vec3 size = palm ? vec3{6.0f, 4.0f, 6.0f} : vec3{1.0f, 1.0f, 1.0f};
  const node_id mesh = tree->add(figure_tree::ROOT, figure_node_kind::mesh, "Mesh");
  tree->at(mesh).mesh = mesh_kit::box(size);
  tree->at(mesh).position = {0.0f, size.y / 2.0f, 0.0f};
  plain_material look;
  look.color = from_hex(0x557733);
  look.transparent = path.find("tree") != std::string_view::npos || palm;
  tree->at(mesh).material = std::make_shared<const plain_material>(std::move(look));
  return tree;
}

class Ground : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { package::set_root(BREVANOX_ASSET_ROOT); }

  std::shared_ptr<battle_stage> make(std::string_view format, std::string_view map, const display_settings* profile = nullptr,
                                     std::shared_ptr<const MapData> maps = testing_support::packaged_maps()) {
    auto stage = battle_stage::create();
    stage->models = test_model;
    auto host = std::make_unique<recording_scene>();
    scene_ = host.get();
    stage->setup(std::move(host), profile, {704, 1050});
    stage->configure(format, map, std::move(maps));
    return stage;
  }
  const recording_scene::Node* node(std::string_view name) const { return scene_->get(scene_->find(name)); }
  const plain_material* look(std::string_view name) const {
    const auto* n = node(name);
    return n && n->figure && n->figure->material ? n->figure->material.get() : nullptr;
  }
  std::vector<std::string> terrain_names(const battle_stage& stage) const {
    std::vector<std::string> out;
    for (const auto id : scene_->children(stage.terrain_root)) out.push_back(scene_->get(id)->name);
    return out;
  }
  int count_prefix(const battle_stage& stage, std::string_view prefix) const {
    int n = 0;
    for (const auto& name : terrain_names(stage)) n += name.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  recording_scene* scene_ = nullptr;
};

template <class T>
T param(const plain_material* m, std::string_view name) {
  if (m == nullptr) return T{};
  const shader_param* p = m->param(name);
  return p && std::holds_alternative<T>(p->value) ? std::get<T>(p->value) : T{};
}

vec3 size_of(const recording_scene::Node* n) {
  if (n == nullptr || !n->figure || !n->figure->mesh) return {};
  const mesh_bounds& b = n->figure->mesh->bounds;
  return b.max - b.min;
}

TEST_F(Ground, EachFamilyGetsItsGround) {
  struct Case {
    std::string format;
    std::string map;
    std::string ground;  // the ground node
    std::string shader;  // its material's shader ("" standard)
    std::string texture;
    bool camp;
    bool props;
  };
  const auto& maps = *testing_support::packaged_maps();
  const std::string image = std::string(supplied_maps32::IDS[2]);
  const std::string older = "triangular41_swamp_huts";
  const std::string current = "triangular42_military_base";
  const std::vector<Case> cases = {
      {"duel", "", "Ground", "assets/terrain_pbr", "", true, false},
      {"ffa3", "", "Ground", "assets/terrain_pbr", "", true, false},
      {"duel", "desert_arena", "Ground", "assets/terrain_pbr", "", false, true},
      {"ffa4", "military_base", "Ground", "assets/terrain_pbr", "", false, true},
      {"duel", "desert_village", "Ground", "assets/terrain_pbr", "", false, true},
      {"duel", "painted_forest", "Ground", "assets/terrain/meadow", "", false, true},
      {"duel", "pine_forest", "Ground", "assets/terrain/meadow", "", false, true},
      {"ffa3", "stylized_forest", "Ground", "assets/terrain/meadow", "", false, true},
      {"duel", "swamp", "Ground", "assets/terrain/meadow", "", false, true},
      {"duel", image, "SuppliedMapImage", "", supplied_maps32::image_path(maps, image), false, false},
      {"ffa3", older, "SuppliedMapImage", "scripts/triangular_ground41", "", false, false},
      {"ffa3", current, "TriangularGround", "", triangular_maps42::definition(maps, current).image, false, false},
  };
  for (const auto& c : cases) {
    auto stage = make(c.format, c.map);
    const std::string at = c.format + "/" + c.map;
    const plain_material* m = look(c.ground);
    ASSERT_NE(m, nullptr) << at;
    EXPECT_EQ(m->shader, c.shader) << at;
    EXPECT_EQ(m->albedo_texture, c.texture) << at;
    EXPECT_FALSE(node(c.ground)->figure->casts_shadows) << at;
    EXPECT_EQ(stage->error, "") << at;
    EXPECT_EQ(scene_->find("BatchedGeometry") != 0, c.camp) << at;
    EXPECT_EQ(scene_->find("CampGrass") != 0, c.camp) << at;
    EXPECT_EQ(stage->flags.size(), c.camp ? 4u : 0u) << at;
    EXPECT_EQ(count_prefix(*stage, "Obstacle_") > 0, c.props) << at;
    EXPECT_EQ(scene_->find("MeadowGrass") != 0, meadow_terrain::green(c.map)) << at;
    EXPECT_EQ(stage->terrain_material != nullptr, meadow_terrain::green(c.map)) << at;
    if (c.shader == "assets/terrain_pbr") {
      EXPECT_EQ(param<std::string>(m, "soil_color"), "assets/realism/rocky_gravel/albedo.jpg");
      EXPECT_EQ(param<std::string>(m, "soil_normal"), "assets/realism/rocky_gravel/normal.png");
      EXPECT_EQ(param<std::string>(m, "soil_roughness"), "assets/realism/rocky_gravel/roughness.jpg");
    }
    if (c.ground == "Ground") {
      const double sx = stage->map_bounds.x / 1000.0;
      const double sz = stage->map_bounds.y / 900.0;
      const vec3 size = size_of(node("Ground"));
      EXPECT_NEAR(size.x, 180 * sx, 1e-3) << at;
      EXPECT_NEAR(size.z, 240 * sz, 1e-3) << at;
      EXPECT_NEAR(node("Ground")->transform.position.y, -0.18, 1e-6);
      if (m->shader == "assets/terrain_pbr") {
        EXPECT_NEAR(param<vec2>(m, "play_size").x, 22 * sx, 1e-4) << at;
        EXPECT_NEAR(param<vec2>(m, "play_size").y, 39.6 * sz, 1e-4) << at;
      }
    }
  }
}

TEST_F(Ground, PlainBlockSizes) {
  auto duel = make("duel", "");
  EXPECT_NEAR(size_of(node("Ground")).x, 180, 1e-3);
  EXPECT_NEAR(size_of(node("Ground")).z, 240, 1e-3);
  auto ffa = make("ffa3", "");
  EXPECT_NEAR(size_of(node("Ground")).x, 252, 1e-3);
  EXPECT_NEAR(size_of(node("Ground")).z, 346.67, 1e-2);
}

TEST_F(Ground, OlderMapsPlaceTheirPropsAndCutTranslucentFoliage) {
  struct Case {
    std::string map;
    bool compat;
  };
  const auto& maps = *testing_support::packaged_maps();
  for (const Case& c : {Case{"swamp", false}, Case{"swamp", true}, Case{"pine_forest", false},
                       Case{"pine_forest", true}, Case{"stylized_forest", true}}) {
    display_settings profile(c.compat);
    auto stage = make("duel", c.map, &profile);
    const auto placed = battlefields::placements(maps, c.map, "duel");
    int solid = 0;
    int shown = 0;
    int decorations = 0;
    for (const auto& p : placed) {
      if (p.solid) {
        ++solid;
        continue;
      }
      ++decorations;
      const bool skipped = c.compat && (c.map == "pine_forest" || (c.map == "swamp" && decorations % 2 == 0));
      shown += skipped ? 0 : 1;
    }
    EXPECT_EQ(count_prefix(*stage, "Obstacle_"), solid) << c.map << c.compat;
    EXPECT_EQ(count_prefix(*stage, "Scenery_"), shown) << c.map << c.compat;
    if (c.compat && c.map == "pine_forest") {
      EXPECT_EQ(shown, 0);
    }
    if (c.compat && c.map == "swamp") {
      EXPECT_EQ(shown, (decorations + 1) / 2);
    }
  }
  // Position, turn and scale of the first prop; translucent tree
  // materials become alpha-scissored copies at 0.42; shadows follow the sun.
  auto stage = make("duel", "swamp");
  const auto first = battlefields::placements(maps, "swamp", "duel").front();
  const auto id = scene_->find("Obstacle_" + first.model);
  const Vec3 at = stage->world_point({static_cast<double>(first.point.x), static_cast<double>(first.point.y)});
  EXPECT_NEAR(scene_->get(id)->transform.position.x, at.x, 1e-4);
  EXPECT_NEAR(scene_->get(id)->transform.position.z, at.z, 1e-4);
  EXPECT_NEAR(scene_->get(id)->transform.scale.x, first.scale, 1e-6);
  bool cut = false;
  for (const auto d : scene_->descendants(stage->terrain_root)) {
    const auto* n = scene_->get(d);
    if (!n->figure || n->figure->kind != figure_node_kind::mesh || n->name == "Ground" || n->name == "MeadowGrass") continue;
    EXPECT_EQ(n->figure->casts_shadows, stage->sun.shadows);
    if (n->figure->material && n->figure->material->alpha_scissor > 0.0f) {
      EXPECT_FLOAT_EQ(n->figure->material->alpha_scissor, 0.42f);
      cut = true;
    }
  }
  EXPECT_TRUE(cut) << "the swamp trees are translucent";
  // Without the models nothing is placed, and nothing breaks.
  stage->models = nullptr;
  stage->configure("duel", "swamp");
  EXPECT_EQ(count_prefix(*stage, "Scenery_") + count_prefix(*stage, "Obstacle_"), 0);
  EXPECT_TRUE(scene_->find("Ground"));
}

TEST(TriangularScenery, ImagePointExample) {
  TriangularLayout layout;
  layout.image = "art.png";
  layout.uv_vertices = {{0.5f, 0.05f}, {0.95f, 0.9f}, {0.05f, 0.9f}};
  struct Case {
    Vec2 uv;
    Vec2 field;
  };
  for (const Case c : {Case{{0.5, 0.05}, {1500, 100}}, Case{{0.95, 0.9}, {2972, 1375}}, Case{{0.05, 0.9}, {28, 1375}},
                       Case{{0, 0}, {-135.56, 25}}, Case{{1, 0}, {3135.56, 25}}, Case{{1, 1}, {3135.56, 1525}},
                       Case{{0, 1}, {-135.56, 1525}}}) {
    const auto p = triangular_scenery42::image_point(c.uv, layout);
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->x, c.field.x, 0.01) << c.uv.x << "," << c.uv.y;
    EXPECT_NEAR(p->y, c.field.y, 0.01) << c.uv.x << "," << c.uv.y;
  }
  // Degenerate or missing triangles never divide by zero.
  for (const std::vector<FieldPointF>& uv : std::vector<std::vector<FieldPointF>>{
           {}, {{0.5f, 0.05f}, {0.5f, 0.9f}, {0.5f, 0.9f}}, {{0.5f, 0.9f}, {0.95f, 0.9f}, {0.05f, 0.9f}}}) {
    layout.uv_vertices = uv;
    EXPECT_FALSE(triangular_scenery42::image_point({0.3, 0.3}, layout).has_value());
  }
}

TEST_F(Ground, CurrentArtworkQuadAndMissingRegistration) {
  const auto& maps = testing_support::packaged_maps();
  const std::string id = "triangular42_desert_arena";
  auto stage = make("ffa3", id);
  const auto holder = scene_->find("TriangularTerrain42");
  ASSERT_NE(holder, 0u);
  ASSERT_EQ(scene_->children(holder).size(), 1u);
  const auto* quad = node("TriangularGround");
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->parent, holder);
  const plain_material* m = quad->figure->material.get();
  EXPECT_TRUE(m->glow);
  EXPECT_TRUE(m->two_sided);
  EXPECT_TRUE(m->mipmaps);
  EXPECT_FLOAT_EQ(m->alpha_scissor, 0.1f);
  const TriangularLayout layout = triangular_maps42::definition(*maps, id);
  const auto corner = triangular_scenery42::image_point({0, 0}, layout);
  const Vec3 w = stage->world_point(*corner);
  EXPECT_NEAR(quad->figure->mesh->positions[0].x, w.x, 1e-3);
  EXPECT_NEAR(quad->figure->mesh->positions[0].z, w.z, 1e-3);
  EXPECT_EQ(quad->figure->mesh->indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(terrain_names(*stage), std::vector<std::string>{"TriangularTerrain42"});
  // The artwork maps light like the image maps.
  EXPECT_EQ(stage->environment->tone_mapping, ToneMapping::linear);
  EXPECT_FALSE(stage->environment->sky_background);

  // A three-player manifest that failed to load: the block ground, the
  // message in the stage's error, no camp.
  const auto broken = MapData::from_tables(maps->sizes(), maps->image_layouts(), {});
  auto plain = make("ffa3", id, nullptr, broken);
  EXPECT_EQ(plain->error, "Missing triangular artwork registration");
  EXPECT_EQ(terrain_names(*plain), std::vector<std::string>{"Ground"});
  plain->configure("ffa3", "", broken);
  EXPECT_EQ(plain->error, "");
}

TEST_F(Ground, OlderThreePlayerLandmarks) {
  const auto& maps = testing_support::packaged_maps();
  const std::string id = "triangular41_desert_arena";
  auto stage = make("ffa3", id);
  const auto obstacles = triangular_maps42::obstacles(*maps, id);
  ASSERT_EQ(obstacles.size(), 3u);
  const SuppliedLayout base = supplied_maps32::definition(*maps, triangular_maps42::base(id));
  const FieldRectF r = base.obstacles[2].rect;
  for (const auto& o : obstacles) {
    const auto* n = node(o.source_id);
    ASSERT_NE(n, nullptr) << o.source_id;
    const Vec3 at = stage->world_point({static_cast<double>(o.x), static_cast<double>(o.y)});
    EXPECT_NEAR(n->transform.position.x, at.x, 1e-4);
    EXPECT_NEAR(n->transform.position.y, 0.015, 1e-6);
    EXPECT_FALSE(n->figure->casts_shadows);
    const plain_material* m = n->figure->material.get();
    EXPECT_EQ(m->shader, "scripts/triangular_props41");
    EXPECT_EQ(param<std::string>(m, "source_texture"), supplied_maps32::image_path(*maps, id));
    const rgba patch = param<rgba>(m, "patch");
    EXPECT_FLOAT_EQ(patch.r, r.x - 0.012f);
    EXPECT_FLOAT_EQ(patch.b, r.width + 0.024f);
    EXPECT_NEAR(size_of(n).x, 3.7, 1e-5);
  }
  // A base layout with fewer than three obstacles gets no landmarks.
  auto layouts = maps->image_layouts();
  auto& entry = layouts.at(triangular_maps42::base(id));
  entry.obstacles.resize(2);
  const auto thin = MapData::from_tables(maps->sizes(), layouts, maps->three_player_layouts());
  if (thin->image_layouts_error().empty()) {
    auto bare = make("ffa3", id, nullptr, thin);
    EXPECT_EQ(terrain_names(*bare), std::vector<std::string>{"SuppliedMapImage"});
  }
}

TEST_F(Ground, SurfacesAreSharedAndTheSkyIsBuiltOnce) {
  const material_ref a = realistic_materials::surface("rocky_gravel", from_hex(0xa49170), 0.8f);
  auto one = make("duel", "");
  auto two = make("duel", "");
  EXPECT_EQ(realistic_materials::surface("rocky_gravel", from_hex(0xa49170), 0.8f), a);
  EXPECT_NE(realistic_materials::surface("rocky_gravel", from_hex(0xa49170), 0.9f), a);
  EXPECT_EQ(a->name, "PBR_rocky_gravel");
  EXPECT_FLOAT_EQ(a->normal_scale, 0.65f);
  EXPECT_FLOAT_EQ(realistic_materials::surface("denim_fabric_05")->normal_scale, 0.3f);
  EXPECT_FLOAT_EQ(a->roughness, 0.92f);
  EXPECT_EQ(a->roughness_texture, "assets/realism/rocky_gravel/roughness.jpg");
  const int builds = realistic_materials::sky_builds();
  const EnvironmentSpec sky = realistic_materials::environment(false);
  EXPECT_EQ(realistic_materials::sky_builds(), builds) << "the stages above shared it";
  EXPECT_TRUE(sky.sky_background);
  EXPECT_EQ(sky.sky_image, "assets/realism/quarry_cloudy.ktx");
  EXPECT_EQ(sky.radiance_size, 128);
  EXPECT_DOUBLE_EQ(sky.ambient_energy, 0.56);
  EXPECT_DOUBLE_EQ(sky.background_energy, 0.42);
  EXPECT_EQ(sky.tone_mapping, ToneMapping::filmic);
  EXPECT_FALSE(realistic_materials::environment(true).sky_background);
  realistic_materials::release_environment();
  realistic_materials::environment(false);
  EXPECT_EQ(realistic_materials::sky_builds(), builds + 1);
}

TEST_F(Ground, MeadowQualityTable) {
  struct Case {
    const char* name;
    int quality;
    bool compat;
    bool reduce;
    std::size_t vertices;
    bool detail;
    float wind;
  };
  for (const Case c : {Case{"full", 2, false, false, 8640, true, 1.0f}, Case{"quality 0", 0, false, false, 1080, false, 0.0f},
                       Case{"compatibility", 2, true, false, 1080, false, 0.0f},
                       Case{"reduced motion", 1, false, true, 8640, true, 0.0f}}) {
    display_settings profile(c.compat);
    profile.quality = c.quality;
    profile.reduce_motion = c.reduce;
    auto stage = make("duel", "pine_forest", &profile);
    const auto* grass = node("MeadowGrass");
    ASSERT_NE(grass, nullptr) << c.name;
    EXPECT_EQ(grass->figure->mesh->vertex_count(), c.vertices) << c.name;
    EXPECT_FALSE(grass->figure->casts_shadows);
    EXPECT_EQ(param<bool>(stage->terrain_material.get(), "detail"), c.detail) << c.name;
    EXPECT_EQ(param<float>(stage->foliage_material.get(), "wind"), c.wind) << c.name;
    EXPECT_EQ(stage->foliage_material->shader, "assets/terrain/meadow_grass");
    EXPECT_EQ(meadow_terrain::grass_points(*stage).size(), c.vertices == 8640 ? 240u : 60u) << c.name;
  }
  auto swamp = make("duel", "swamp");
  EXPECT_FLOAT_EQ(param<float>(swamp->terrain_material.get(), "dampness"), 0.7f);
  auto forest = make("duel", "painted_forest");
  EXPECT_FLOAT_EQ(param<float>(forest->terrain_material.get(), "dampness"), 0.0f);
  EXPECT_EQ(param<std::string>(forest->terrain_material.get(), "grass_normal"), "assets/terrain/leafy_grass/normal_gl.png");
  EXPECT_EQ(param<std::string>(forest->terrain_material.get(), "stone_roughness"),
            "assets/terrain/grassy_cobblestone/roughness.jpg");
}

TEST_F(Ground, TerrainQualityRebuildsOnlyOnChange) {
  auto stage = make("duel", "stylized_forest");
  const auto grass = scene_->find("MeadowGrass");
  const int before = scene_->refreshes(stage->terrain_material.get());
  stage->apply_terrain_quality(stage->terrain_detail, stage->mobile_safe);
  EXPECT_EQ(scene_->find("MeadowGrass"), grass) << "same values: no rebuild";
  EXPECT_EQ(scene_->refreshes(stage->terrain_material.get()), before + 1) << "but detail is refreshed";
  EXPECT_GE(scene_->refreshes(stage->foliage_material.get()), 1);
  stage->apply_terrain_quality(0, false);
  EXPECT_NE(scene_->find("MeadowGrass"), grass);
  EXPECT_EQ(scene_->get(scene_->find("MeadowGrass"))->figure->mesh->vertex_count(), 1080u);
  EXPECT_FALSE(param<bool>(stage->terrain_material.get(), "detail"));
  EXPECT_EQ(param<float>(stage->foliage_material.get(), "wind"), 0.0f);
  // Reduced motion stills the grass in the next effect frame.
  stage->apply_terrain_quality(2, false);
  EXPECT_EQ(param<float>(stage->foliage_material.get(), "wind"), 1.0f);
  stage->set_reduced_motion(true);
  stage->animate(0.016);
  EXPECT_EQ(param<float>(stage->foliage_material.get(), "wind"), 0.0f);
}

TEST_F(Ground, PathMaskKeepsFootprintsClearAndIsSharedPerMapAndFormat) {
  for (const std::string map : {"painted_forest", "pine_forest", "stylized_forest", "swamp"}) {
    auto stage = make("duel", map);
    const auto blocks = meadow_terrain::footprints(*stage);
    ASSERT_FALSE(blocks.empty()) << map;
    const auto mask = meadow_terrain::route_mask(*stage);
    ASSERT_EQ(mask->pixels.size(), 128u * 128u);
    const double width = stage->map_bounds.x * 0.022;
    const double depth = stage->map_bounds.y * 0.044;
    int inside = 0;
    int paths = 0;
    for (int j = 0; j < 128; ++j) {
      for (int i = 0; i < 128; ++i) {
        const Vec2 p{((i + 0.5) / 128 - 0.5) * width, ((j + 0.5) / 128 - 0.5) * depth};
        const auto v = mask->pixels[static_cast<std::size_t>(j * 128 + i)];
        paths += v > 0 ? 1 : 0;
        for (const auto& f : blocks) {
          if (std::abs(p.x - f.centre.x) < f.half.x && std::abs(p.y - f.centre.y) < f.half.y) {
            ++inside;
            EXPECT_EQ(v, 0) << map << " pixel " << i << "," << j;
          }
        }
      }
    }
    EXPECT_GT(inside, 0) << map;
    EXPECT_GT(paths, 500) << map;
    for (const Vec2 p : meadow_terrain::grass_points(*stage)) {
      for (const auto& f : blocks) {
        EXPECT_FALSE(std::abs(p.x - f.centre.x) < f.half.x + 0.18 && std::abs(p.y - f.centre.y) < f.half.y + 0.18)
            << map;
      }
    }
    EXPECT_EQ(param<std::shared_ptr<const texture_data>>(stage->terrain_material.get(), "paths"), mask);
  }
  auto first = make("duel", "swamp");
  const auto count = meadow_terrain::mask_count();
  const auto mask = meadow_terrain::route_mask(*first);
  auto second = make("duel", "swamp");
  EXPECT_EQ(meadow_terrain::route_mask(*second), mask);
  EXPECT_EQ(meadow_terrain::mask_count(), count);
  auto other = make("ffa3", "swamp");
  EXPECT_NE(meadow_terrain::route_mask(*other), mask);
  EXPECT_EQ(meadow_terrain::mask_count(), count + 1);
}

TEST(MeadowTerrain, PathWeightEdges) {
  const Vec2 half{11, 19.8};
  const std::vector<meadow_terrain::Footprint> blocks = {{{5, 5}, {1, 1}}};
  EXPECT_EQ(meadow_terrain::path_weight({11.5, 0}, half, blocks), 0.0) << "outside the field";
  EXPECT_EQ(meadow_terrain::path_weight({0, 0}, half, {}), 1.0) << "on the spine";
  EXPECT_EQ(meadow_terrain::path_weight({4, 4}, half, blocks), 0.0) << "left/far corner is inside";
  EXPECT_GT(meadow_terrain::path_weight({6, 6}, half, blocks), 0.69) << "right/near edge is outside, on the ring";
  EXPECT_EQ(meadow_terrain::path_weight({0, 19.7}, half, {}), 0.0) << "faded at the edge";
  EXPECT_NEAR(meadow_terrain::path_weight({3, 12}, half, {}), 0.0, 1e-12) << "off every path";
}

TEST_F(Ground, GrassIsTheSameEveryBuild) {
  auto a = make("duel", "painted_forest");
  const auto one = *scene_->get(scene_->find("MeadowGrass"))->figure->mesh;
  auto b = make("duel", "painted_forest");
  const auto two = *scene_->get(scene_->find("MeadowGrass"))->figure->mesh;
  EXPECT_EQ(one.positions.size(), two.positions.size());
  EXPECT_TRUE(std::equal(one.positions.begin(), one.positions.end(), two.positions.begin(),
                         [](vec3 x, vec3 y) { return x == y; }));
  EXPECT_TRUE(std::equal(one.colors.begin(), one.colors.end(), two.colors.begin()));
  // Culling room for the sway.
  const auto raw = meadow_terrain::grass_mesh(*a);
  EXPECT_FLOAT_EQ(one.bounds.min.y, raw.bounds.min.y - 0.08f);
}

TEST_F(Ground, CampLayout) {
  // Walls in ffa3, before the merge.
  auto stage = make("ffa3", "");
  figure_tree terrain;
  camp_scenery::build(*stage, terrain, 1.4, 1300.0 / 900.0);
  std::vector<std::pair<float, float>> walls;
  int palms = 0;
  int tents = 0;
  int pushed = 0;
  for (const node_id id : terrain.children(figure_tree::ROOT)) {
    const figure_node& n = terrain.at(id);
    if (n.name == "Sandbags") walls.emplace_back(n.position.x, n.position.z);
    tents += n.name == "TentCanvas" ? 1 : 0;
    if (n.name == "Palm") {
      ++palms;
      const mesh_bounds b = terrain_kit::bounds_in(terrain, id, figure_tree::ROOT);
      const double margin = 11 * 1.4 + 0.22;
      // Never over the side; a crown that reached over stops exactly 0.22 beyond it.
      const auto inner = static_cast<double>(n.position.x > 0 ? b.min.x : -b.max.x);
      EXPECT_GE(inner, margin - 1e-4);
      pushed += std::abs(inner - margin) < 1e-4 ? 1 : 0;
    }
  }
  EXPECT_GT(pushed, 0) << "the wide crowns were pushed out";
  ASSERT_EQ(walls.size(), 10u);
  for (std::size_t i = 0; i < walls.size(); ++i) {
    const float side = i < 5 ? -1.0f : 1.0f;
    const int k = static_cast<int>(i % 5);
    EXPECT_NEAR(walls[i].first, side * (k % 2 == 0 ? 16.1f : 16.52f), 1e-4);
    EXPECT_NEAR(walls[i].second, 1300.0 / 900.0 * (-18 + 9 * k), 1e-4);
  }
  EXPECT_EQ(palms, 8);
  EXPECT_EQ(tents, 2);
  EXPECT_EQ(terrain.at(terrain.find("CampGrass")).mesh->vertex_count(), 720u);
  EXPECT_EQ(stage->foliage_material->shader, "assets/foliage");
}

TEST_F(Ground, FlagColoursPerFormat) {
  struct Case {
    std::string format;
    std::vector<std::uint32_t> colours;  // left far, left near, right far, right near
  };
  for (const auto& c : {Case{"duel", {0xe99278, 0x74d6bb, 0xe99278, 0x74d6bb}},
                        Case{"ffa4", {0xb6a0ee, 0x74d6bb, 0xe1bd7f, 0xe99278}}}) {
    auto stage = make(c.format, "");
    ASSERT_EQ(stage->flag_materials.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(param<rgba>(stage->flag_materials[i].get(), "tint"), from_hex(c.colours[i])) << c.format << i;
      EXPECT_EQ(scene_->get(stage->flags[i])->parent, stage->world);
    }
    EXPECT_EQ(stage->flag_materials[0]->shader, "assets/flag");
    stage->set_reduced_motion(true);
    stage->animate(0.016);
    EXPECT_EQ(param<float>(stage->flag_materials[0].get(), "wind"), 0.0f);
  }
}

TEST_F(Ground, CampsAreIdenticalAndTheMergeIsCached) {
  const auto dump = [this](const battle_stage& stage) {
    std::vector<std::string> out;
    for (const auto id : scene_->descendants(stage.terrain_root)) {
      const auto* n = scene_->get(id);
      std::string line = n->name;
      if (n->figure && n->figure->mesh) {
        const auto& m = *n->figure->mesh;
        line += " " + std::to_string(m.vertex_count()) + " " + std::to_string(m.bounds.min.x) + " " +
                std::to_string(m.bounds.max.z);
      }
      out.push_back(line);
    }
    return out;
  };
  auto one = make("ffa4", "");
  const auto first = dump(*one);
  const auto merged = scene_->get(scene_->find("BatchedGeometry"))->figure->mesh;
  auto two = make("ffa4", "");
  EXPECT_EQ(dump(*two), first);
  EXPECT_EQ(scene_->get(scene_->find("BatchedGeometry"))->figure->mesh, merged) << "the cached mesh is shown";
  EXPECT_EQ(mesh_batch::cached("natural-camp-ffa4"), merged);
  // The merge left the shadowless ground and grass alone and took every
  // other mesh; the emptied pivots stay.
  std::vector<std::string> names;
  for (const auto id : scene_->descendants(two->terrain_root)) {
    if (scene_->get(id)->type == recording_scene::kind::mesh) names.push_back(scene_->get(id)->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Ground", "CampGrass", "BatchedGeometry"}));
  auto duel = make("duel", "");
  EXPECT_NE(mesh_batch::cached("natural-camp-duel"), nullptr);
  EXPECT_NE(mesh_batch::cached("natural-camp-duel"), merged);
}

TEST(PackagedModels, BoundsMatchTheSizeManifestAndFoliageIsTranslucent) {
  package::set_root(BREVANOX_ASSET_ROOT);
  const auto& maps = *testing_support::packaged_maps();
  int translucent = 0;
  for (const std::string_view id : battlefields::MODEL_IDS) {
    const auto model = packaged_models::load(battlefields::model_path(id));
    ASSERT_NE(model, nullptr) << id;
    const mesh_bounds b = terrain_kit::bounds_in(*model, figure_tree::ROOT, figure_tree::ROOT);
    const auto d = battlefields::dimensions(maps, id);
    EXPECT_NEAR(b.max.x - b.min.x, d.x, 0.01f * d.x) << id;
    EXPECT_NEAR(b.max.y - b.min.y, d.y, 0.01f * d.y) << id;
    EXPECT_NEAR(b.max.z - b.min.z, d.z, 0.01f * d.z) << id;
    for (const node_id n : model->descendants(figure_tree::ROOT)) {
      const auto& mesh = model->at(n).mesh;
      translucent += mesh && mesh->surfaces.front().material->transparent ? 1 : 0;
    }
  }
  EXPECT_GT(translucent, 3);
  for (const std::string_view path : {camp_scenery::BOULDER, camp_scenery::CRATE, camp_scenery::PALM,
                                      camp_scenery::CACTUS, camp_scenery::ROCKS}) {
    EXPECT_NE(packaged_models::load(path), nullptr) << path;
  }
  // Anything not whole is no model.
  EXPECT_EQ(packaged_models::load("assets/battlefields/missing.glb"), nullptr);
  const auto bytes = package::read(battlefields::model_path("arena_block"));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(packaged_models::parse(bytes->substr(0, bytes->size() / 2)), nullptr);
  EXPECT_EQ(packaged_models::parse("glTF"), nullptr);
}

TEST_F(Ground, PackagedPropsStandOnTheOlderMapsAndTheCamp) {
  auto stage = battle_stage::create();
  auto host = std::make_unique<recording_scene>();
  scene_ = host.get();
  stage->setup(std::move(host), nullptr, {704, 1050});
  stage->configure("duel", "painted_forest", testing_support::packaged_maps());
  EXPECT_GT(count_prefix(*stage, "Obstacle_painted_house"), 0);
  EXPECT_GT(count_prefix(*stage, "Scenery_"), 0);
}

}  // namespace
}  // namespace brevanox
