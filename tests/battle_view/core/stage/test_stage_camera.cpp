// The stage's camera model without a display: fits by map kind, zoom and pan
// rules, the default view, and the projection both ways.
#include "support_maps.h"
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/core/stage/stage_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/package.h"
#include "rules/format/match_format.h"
#include "rules/maps/supplied_maps32.h"

namespace brevanox {
namespace {

constexpr double PI = 3.14159265358979323846;

class StageCamera : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { package::set_root(BREVANOX_ASSET_ROOT); }

  std::shared_ptr<battle_stage> make(std::string_view format = "duel", std::string_view map = "",
                                     Vec2 size = {704, 1050}) {
    auto stage = battle_stage::create();
    auto host = std::make_unique<recording_scene>();
    scene_ = host.get();
    stage->setup(std::move(host), nullptr, size);
    stage->configure(format, map, testing_support::packaged_maps());
    return stage;
  }
  recording_scene* scene_ = nullptr;
};

TEST_F(StageCamera, ZoomIsClamped) {
  auto stage = make();
  const struct {
    bool wide;
    double asked;
    double zoom;
  } cases[] = {{false, 10, 3.0}, {true, 10, 6.0}, {false, 0.1, 0.8}, {true, 0.1, 0.8}, {false, 2.0, 2.0}};
  for (const auto& c : cases) {
    stage->desktop_wide = c.wide;
    stage->set_zoom(c.asked);
    EXPECT_DOUBLE_EQ(stage->zoom, c.zoom);
    EXPECT_FALSE(stage->using_default_view);
  }
}

TEST_F(StageCamera, PlainFieldPanIsClampedToHalfTheField) {
  auto stage = make();
  stage->pan_pixels({-5000, -5000});
  EXPECT_NEAR(stage->pan.x, 11.0, 1e-9);
  EXPECT_NEAR(stage->pan.y, 19.8, 1e-9);
  stage->pan_pixels({9000, 9000});
  EXPECT_NEAR(stage->pan.x, -11.0, 1e-9);
  EXPECT_NEAR(stage->pan.y, -19.8, 1e-9);
  // The ground follows the drag: the point under the centre moves by delta.
  stage->reset_view();
  const Vec3 before = stage->screen_to_world({352, 525});
  stage->pan_pixels({30, 0});
  const Vec3 after = stage->screen_to_world({382, 525});
  EXPECT_NEAR(before.x, after.x, 1e-6);
  EXPECT_NEAR(before.z, after.z, 1e-6);
}

TEST_F(StageCamera, SuppliedMapAtZoomOneLocksThePan) {
  const std::string map(supplied_maps32::IDS[0]);
  ASSERT_EQ(testing_support::packaged_maps()->image_layouts_error(), "");
  auto stage = make("duel", map);
  ASSERT_TRUE(stage->tilted());
  stage->fit_all_view();
  EXPECT_DOUBLE_EQ(stage->zoom, 1.0);
  const CameraSpec before = stage->camera;
  stage->pan_pixels({120, -80});
  EXPECT_EQ(stage->pan, Vec2{});
  EXPECT_EQ(stage->camera, before);
}

TEST_F(StageCamera, SeatOneOfADuelLooksFromTheFarSide) {
  for (const std::string& map : std::vector<std::string>{"", "desert_arena", std::string(supplied_maps32::IDS[2])}) {
    auto stage = make("duel", map);
    for (const int side : {-1, 0, 1}) {
      stage->set_viewer_side(side);
      EXPECT_EQ(stage->camera.position.z < 0, side == 1) << map << " viewer " << side;
    }
  }
  auto ffa = make("ffa4");
  ffa->set_viewer_side(1);
  EXPECT_GT(ffa->camera.position.z, 0.0);
}

TEST_F(StageCamera, ZoomAtTheCentreKeepsTheLookPoint) {
  for (const std::string& map : std::vector<std::string>{"", std::string(supplied_maps32::IDS[1])}) {
    auto stage = make("duel", map);
    stage->set_zoom(2.5);
    stage->pan = {1.5, -2.0};
    stage->set_zoom(2.5);
    const Vec2 look = stage->pan;
    stage->zoom_at(2.9, {352, 525});
    EXPECT_DOUBLE_EQ(stage->zoom, 2.9);
    EXPECT_NEAR(stage->pan.x, look.x, 1e-6) << map;
    EXPECT_NEAR(stage->pan.y, look.y, 1e-6) << map;
    // Off centre, the ground point under the pixel stays put.
    const Vec3 before = stage->screen_to_world({100, 200});
    stage->zoom_at(2.0, {100, 200});
    const Vec3 after = stage->screen_to_world({100, 200});
    EXPECT_NEAR(before.x, after.x, 1e-6) << map;
    EXPECT_NEAR(before.z, after.z, 1e-6) << map;
  }
}

TEST_F(StageCamera, DesktopWideAndResize) {
  const std::string map(supplied_maps32::IDS[0]);
  auto stage = make("duel", map);
  stage->set_desktop_wide(true);
  stage->set_zoom(4.0);
  stage->set_desktop_wide(true);
  EXPECT_DOUBLE_EQ(stage->zoom, 4.0) << "the second call changes nothing";

  stage->reset_view();
  const SuppliedLayout layout = supplied_maps32::definition(*testing_support::packaged_maps(), map);
  const Vec2 image{static_cast<double>(layout.pixels.x), static_cast<double>(layout.pixels.y)};
  stage->resize({1500, 900});
  EXPECT_DOUBLE_EQ(stage->zoom, std::max(1.5, stage_camera::width_fit({1500, 900}, image)));
  EXPECT_TRUE(stage->using_default_view);
  stage->resize({1800, 700});
  EXPECT_DOUBLE_EQ(stage->zoom, std::max(1.5, stage_camera::width_fit({1800, 700}, image)));
  stage->set_zoom(2.0);
  stage->resize({1200, 900});
  EXPECT_DOUBLE_EQ(stage->zoom, 2.0) << "after a zoom, a resize only refits";
  EXPECT_EQ(stage->viewport.width, 1200);
}

TEST_F(StageCamera, FitAllViewIsTheDefaultViewOnThePlainFieldAndOlderMaps) {
  for (const std::string& map : std::vector<std::string>{"", "military_base"}) {
    for (const bool deployment : {false, true}) {
      auto stage = make("ffa3", map);
      stage->deployment = deployment;
      stage->reset_view();
      const CameraSpec reset = stage->camera;
      const double zoom = stage->zoom;
      stage->set_zoom(2.2);
      stage->fit_all_view();
      EXPECT_EQ(stage->camera, reset) << map << deployment;
      EXPECT_EQ(stage->zoom, zoom);
    }
  }
}

TEST_F(StageCamera, UnknownMapIsThePlainField) {
  auto stage = make("ffa3", "no_such_map");
  EXPECT_EQ(stage->battlefield, "");
  EXPECT_EQ(stage->map_bounds, (FieldPoint{1400, 1300}));
  EXPECT_EQ(stage->team_ids, (std::vector<int>{0, 1, 2}));
}

TEST_F(StageCamera, ConfigureKeepsZoomPanAndViewer) {
  auto stage = make();
  stage->set_viewer_side(1);
  stage->set_zoom(2.0);
  stage->pan_pixels({10, 10});
  const Vec2 pan = stage->pan;
  stage->configure("duel", "swamp", testing_support::packaged_maps());
  EXPECT_EQ(stage->zoom, 2.0);
  EXPECT_EQ(stage->pan, pan);
  EXPECT_EQ(stage->viewer_side, 1);
  EXPECT_LT(stage->camera.position.z, 0.0);
}

// Expected values straight from the fits' rules, per map kind and view.
struct ViewRow {
  const char* name;
  std::string format;
  std::string map;
  bool deployment;
  double zoom;
  Vec2 pan;  // NaN: the zone centre
};

TEST_F(StageCamera, DefaultViewByMapKind) {
  const double nan = std::nan("");
  const auto cell = [](std::string_view format, std::string_view map, int c) {
    const FieldPoint p = match_format::spawn(*testing_support::packaged_maps(), format, c, 0, map);
    const FieldPoint b = match_format::bounds(*testing_support::packaged_maps(), format, map);
    return Vec2{(p.x - b.x / 2.0) * 0.022, (p.y - b.y / 2.0) * 0.044};
  };
  const Vec2 c12 = cell("ffa3", "", 12);
  const Vec2 c19 = cell("duel", "desert_arena", 19);
  const Vec2 c28 = cell("duel", "desert_arena", 28);
  const Vec2 c19f = cell("ffa4", "desert_arena", 19);
  const Vec2 c28f = cell("ffa4", "desert_arena", 28);
  const std::string image(supplied_maps32::IDS[3]);
  const std::string tri = "triangular42_swamp_huts";
  const std::vector<ViewRow> rows = {
      {"three-player, deployment", "ffa3", tri, true, 2.1, {nan, nan}},
      {"three-player, battle", "ffa3", tri, false, 1.0, {0, 0}},
      {"image map, deployment", "duel", image, true, 1.7, {nan, nan}},
      {"image map, battle", "duel", image, false, 1.5, {0, 0}},
      {"older map, duel deployment", "duel", "desert_arena", true, 1.35,
       {(c19.x + c28.x) / 2, (c19.y + c28.y) / 2 - 10}},
      {"older map, ffa4 deployment", "ffa4", "desert_arena", true, 1.5,
       {(c19f.x + c28f.x) / 2, (c19f.y + c28f.y) / 2 - 10}},
      {"older map, battle", "duel", "desert_arena", false, 1.0, {0, 0}},
      {"plain duel, deployment", "duel", "", true, 1.0, {0, 0}},
      {"plain duel, battle", "duel", "", false, 1.0, {0, 0}},
      {"plain ffa3, deployment", "ffa3", "", true, 1.5, {c12.x, c12.y - 10}},
      {"plain ffa3, battle", "ffa3", "", false, 1.0, {0, 0}},
  };
  const Vec2 v{704, 1050};
  for (const auto& row : rows) {
    auto stage = make(row.format, row.map, v);
    stage->deployment = row.deployment;
    stage->reset_view();
    EXPECT_TRUE(stage->using_default_view);
    EXPECT_DOUBLE_EQ(stage->zoom, row.zoom) << row.name;
    const double w = stage->map_bounds.x * 0.022;
    const double h = stage->map_bounds.y * 0.044;
    const CameraSpec& cam = stage->camera;
    if (stage->tilted()) {
      const double e = supplied_maps32::camera_elevation(*testing_support::packaged_maps(), row.map);
      if (row.map == tri) {
        EXPECT_NEAR(e * 180 / PI, 60.03, 0.01);
      }
      if (std::isnan(row.pan.x)) {
        const FieldRect zone = supplied_maps32::zone(*testing_support::packaged_maps(), row.map, row.format, 0);
        const Vec3 c = stage->world_point({static_cast<double>(zone.position.x + zone.size.x / 2),
                                           static_cast<double>(zone.position.y + zone.size.y / 2)});
        // The zone centre, unless the clamp holds the view inside the field.
        const double travel = 1 - 1 / row.zoom;
        EXPECT_NEAR(stage->pan.x, std::clamp(c.x, -w / 2 * travel, w / 2 * travel), 1e-9) << row.name;
        EXPECT_NEAR(stage->pan.y, std::clamp(c.z, -h / 2 * travel, h / 2 * travel), 1e-9) << row.name;
      } else {
        EXPECT_EQ(stage->pan, row.pan) << row.name;
      }
      EXPECT_NEAR(cam.view_height, std::max(h * std::sin(e), w * v.y / v.x) * 1.04 / row.zoom, 1e-9) << row.name;
      EXPECT_NEAR(cam.position.y, 96 * std::sin(e), 1e-9);
      EXPECT_NEAR(cam.position.z, stage->pan.y + 96 * std::cos(e), 1e-9);
      EXPECT_EQ(cam.far_plane, 256.0);
    } else {
      EXPECT_NEAR(stage->pan.x, row.pan.x, 1e-9) << row.name;
      EXPECT_NEAR(stage->pan.y, row.pan.y, 1e-9) << row.name;
      const double k = row.map.empty() ? 25.6 : 30.0;
      const double height =
          std::max(39.0 * stage->map_bounds.y / 900, k * stage->map_bounds.x / 1000 * v.y / v.x) / row.zoom;
      EXPECT_NEAR(cam.view_height, height, 1e-9) << row.name;
      EXPECT_EQ(cam.position, (Vec3{stage->pan.x, 48, stage->pan.y + 48}));
      EXPECT_EQ(cam.far_plane, 160.0);
    }
    EXPECT_EQ(cam.look_at, (Vec3{stage->pan.x, 0, stage->pan.y}));
  }
  // The plain duel field at the board's size: 39 units tall, from (0, 48, 48).
  auto plain = make();
  EXPECT_DOUBLE_EQ(plain->camera.view_height, 39.0);
}

TEST_F(StageCamera, ProjectionAndGroundRayAgree) {
  for (const std::string& map : std::vector<std::string>{"", std::string(supplied_maps32::IDS[0])}) {
    auto stage = make("duel", map);
    stage->set_zoom(1.7);
    const Vec2 v{704, 1050};
    for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{-8, 0, 12}, Vec3{5.5, 0, -17}}) {
      const Vec2 pixel = stage_camera::project(stage->camera, v, p);
      const Vec3 back = stage->screen_to_world(pixel);
      EXPECT_NEAR(back.x, p.x, 1e-6);
      EXPECT_NEAR(back.z, p.z, 1e-6);
    }
    const Vec2 centre = stage_camera::project(stage->camera, v, stage->camera.look_at);
    EXPECT_NEAR(centre.x, 352, 1e-9);
    EXPECT_NEAR(centre.y, 525, 1e-9);
  }
}

TEST_F(StageCamera, DegenerateInputsNeverGiveNaN) {
  for (const double e : std::vector<double>{0.0, -1.0, PI / 2, 3.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_DOUBLE_EQ(stage_camera::safe_elevation(e), PI / 4) << e;
  }
  EXPECT_DOUBLE_EQ(stage_camera::safe_elevation(1.0), 1.0);
  EXPECT_DOUBLE_EQ(stage_camera::width_fit({700, 900}, {0, 400}), 1.0);
  EXPECT_DOUBLE_EQ(stage_camera::width_fit({700, 900}, {400, 0}), 1.0);
  EXPECT_DOUBLE_EQ(stage_camera::width_fit({7000, 10}, {100, 100}), 6.0);
  for (const std::string& map : std::vector<std::string>{"", std::string(supplied_maps32::IDS[0])}) {
    auto stage = make("duel", map, {0, 0});
    stage->set_desktop_wide(true);
    stage->resize({0, -5});
    EXPECT_EQ(stage->viewport.width, 2);
    EXPECT_EQ(stage->viewport.height, 2);
    stage->resize({-5e303, 5e303});  // found by the fuzzer: no conversion past int
    EXPECT_EQ(stage->viewport.width, 2);
    EXPECT_EQ(stage->viewport.height, 1000000);
    stage->pan_pixels({3, 3});
    stage->set_zoom(std::nan(""));
    for (const double value : {stage->camera.view_height, stage->camera.position.x, stage->camera.position.y,
                               stage->camera.position.z, stage->zoom, stage->pan.x, stage->pan.y}) {
      EXPECT_TRUE(std::isfinite(value)) << map;
    }
  }
}

}  // namespace
}  // namespace brevanox
