/*
 * Checks the zones, staging areas, border strips and placement cells derived from a map layout,
 * first on a hand-made layout with known numbers and then on the packaged manifest. Functions that
 * take a layout compute directly, and some return an empty optional; those that take map data and
 * an id answer with neutral values for unknown ids, seats or indexes. The manifest test ties the
 * two sets together by demanding equal results. Three-player ids enter through the same functions
 * but must give what triangular_maps41 and triangular_maps42 give.
 */
#include "rules/maps/supplied_maps32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rules/maps/triangular_maps41.h"
#include "support_maps.h"

namespace brevanox {
namespace {

namespace sm = supplied_maps32;

class SuppliedMaps : public ::testing::Test {};

// The worked example: 2000 x 1600, playable [0.05, 0.05, 0.9, 0.9], no
// obstacles of its own.
SuppliedLayout worked_example() {
  // Playable bounds are fractions of the map as position and size, so here they span x 100 to 1900
  // and y 80 to 1520. The zones, strips and rows expected below rest on these numbers.
  SuppliedLayout layout;
  layout.bounds = {2000, 1600};
  layout.pixels = {1024, 1024};
  layout.playable_bounds = {0.05f, 0.05f, 0.9f, 0.9f};
  layout.image = "assets/battlefields32/example.png";
  return layout;
}

TEST_F(SuppliedMaps, WorkedExampleZonesStagingAndStrips) {
  const auto layout = worked_example();
  // Rectangles are position and size in whole field units. Seat 0's zone ends at 201 + 1599 =
  // 1800, or 0.9 of the width, inside the staging area, which reaches 101 + 1798 = 1899. As 0.05f
  // is slightly above 0.05, the left limit lies just past 100 and 101 is the first whole column
  // inside.
  EXPECT_EQ(sm::zone(layout, "duel", 0), (FieldRect{{201, 848}, {1599, 671}}));
  EXPECT_EQ(sm::zone(layout, "duel", 1), (FieldRect{{201, 81}, {1599, 670}}));
  EXPECT_EQ(sm::staging_area(layout, "duel", 0), (FieldRect{{101, 848}, {1798, 671}}));
  EXPECT_EQ(sm::zone(layout, "duel", 2), FieldRect{});
  EXPECT_EQ(sm::staging_area(layout, "duel", 2), FieldRect{});

  // The layout has no obstacles, so the list holds just the four borders: left, right, top,
  // bottom. The second point of each pair is half extents: the left strip covers 50 - 51 to 50 +
  // 51, thus -1 to 101, closing the margin outside the playable area and overlapping it by a unit.
  const auto strips = sm::obstacles(layout);
  ASSERT_EQ(strips.size(), 4u);
  const std::vector<std::pair<FieldPoint, FieldPoint>> expected = {
      {{50, 800}, {51, 800}}, {{1949, 800}, {51, 800}}, {{1000, 40}, {900, 41}}, {{1000, 1559}, {900, 41}}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& o = strips[i];
    EXPECT_EQ((FieldPoint{o.x, o.y}), expected[i].first) << i;
    EXPECT_EQ((FieldPoint{o.obstacle_x, o.obstacle_y}), expected[i].second) << i;
    EXPECT_EQ(o.uid, -1000 - static_cast<int>(i));
    EXPECT_EQ(o.source_id, "border_" + std::to_string(i));
    EXPECT_TRUE(o.border && o.indestructible && o.terrain && o.hp == 1);
  }
  // A cell is a share of the zone: 0.8 * 2000 / 8 = 200 wide and 0.42 * 1600 / 10 = 67.2 high.
  EXPECT_EQ(sm::cell_extent(layout, "duel", 0), (FieldPointF{200.0f, 67.2f}));
}

TEST_F(SuppliedMaps, WorkedExampleAnchors) {
  const auto cells = sm::anchors(worked_example(), "duel", 0);
  ASSERT_TRUE(cells);
  // The 72 cells are nine rows of eight on the 200 x 67.2 pitch. The first row lies half a cell
  // into the zone, at 848 + 33.6 = 881.6, rounded to 882. Cells 0 to 47 form the six fitted rows
  // and the rest are spares.
  ASSERT_EQ(cells->size(), 72u);
  // Fitted rows, front row first, each at x 300, 500, ..., 1700.
  const std::vector<int> row_y = {882, 1016, 1150, 1218, 1352, 1419};
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 8; ++c) {
      EXPECT_EQ((*cells)[static_cast<std::size_t>(r * 8 + c)], (FieldPoint{300 + 200 * c, row_y[static_cast<std::size_t>(r)]}))
          << r << "," << c;
    }
  }
  // Spares: the lattice rows the fitting left, in lattice order.
  const std::vector<int> spare_y = {949, 1083, 1285};
  for (int k = 0; k < 24; ++k) {
    EXPECT_EQ((*cells)[static_cast<std::size_t>(48 + k)],
              (FieldPoint{300 + 200 * (k % 8), spare_y[static_cast<std::size_t>(k / 8)]}));
  }
  // The upper seat mirrors the fitting: its front row lies nearest the middle.
  const auto upper = sm::anchors(worked_example(), "duel", 1);
  ASSERT_TRUE(upper);
  const auto zone = sm::zone(worked_example(), "duel", 1);
  // y grows downward, so the upper seat's front row has the larger y; cell 40 opens its sixth row.
  EXPECT_GT((*upper)[0].y, (*upper)[40].y);
  for (const auto p : *upper) {
    EXPECT_TRUE(p.x >= zone.position.x && p.x < zone.position.x + zone.size.x);
    EXPECT_TRUE(p.y >= zone.position.y && p.y < zone.position.y + zone.size.y);
  }
}

TEST_F(SuppliedMaps, FewerThan48ClearPointsIsRefused) {
  auto layout = worked_example();
  // A slab over the middle of the lower zone blocks most of its lattice.
  layout.obstacles = {{"slab", {0.05f, 0.55f, 0.9f, 0.3f}}};
  // The slab covers y 880 to 1360, which takes the rows from 882 to 1352 and leaves at most the
  // eight points at 1419. Too few points give an empty optional, whereas a seat the format lacks
  // gives a present but empty list, so callers can tell the two apart.
  EXPECT_FALSE(sm::anchors(layout, "duel", 0));
  EXPECT_TRUE(sm::anchors(layout, "duel", 1));
  EXPECT_TRUE(sm::anchors(layout, "duel", 3)->empty());
}

TEST_F(SuppliedMaps, FfaZonesAndStaging) {
  const auto layout = worked_example();
  const auto s0 = sm::staging_area(layout, "ffa4", 0);
  const auto s1 = sm::staging_area(layout, "ffa4", 1);
  EXPECT_EQ(s0.position.x + s0.size.x, 1000);
  EXPECT_EQ(s1.position.x, 1000);
  // The staging rows are H x 0.53 up and H x 0.47 down in 64 bits: 848 and 752.
  EXPECT_EQ(s0.position.y, 848);
  EXPECT_EQ(s1.position.y, s0.position.y);
  const auto s3 = sm::staging_area(layout, "teams", 3);
  EXPECT_EQ(s3.position, (FieldPoint{1000, 81}));
  EXPECT_EQ(s3.position.y + s3.size.y, 752);
  EXPECT_EQ(sm::staging_area(layout, "duel", 1), (FieldRect{{101, 81}, {1798, 671}}));
  // Seat 2 of "ffa3" has the whole width.
  EXPECT_EQ(sm::staging_area(layout, "ffa3", 2).size.x, 1798);
  EXPECT_EQ(sm::normalized_zone("ffa3", 2), (FieldRectF{0.1f, 0.05f, 0.8f, 0.42f}));
  // Zones leave a gap at the middle that staging areas do not: this one starts at 0.51, or x 1020
  // of 2000, and ends at 0.51 + 0.39 = 0.9.
  EXPECT_EQ(sm::normalized_zone("ffa4", 3), (FieldRectF{0.51f, 0.05f, 0.39f, 0.42f}));
  EXPECT_EQ(sm::normalized_zone("ffa3", 3), FieldRectF{});
  EXPECT_EQ(sm::normalized_zone("duel", -1), FieldRectF{});
}

TEST_F(SuppliedMaps, CameraElevation) {
  auto layout = worked_example();
  layout.pixels = {2000, 1000};  // W / (2 H a) = 2000 / (3200 * 2)
  EXPECT_DOUBLE_EQ(*sm::camera_elevation(layout), std::asin(2000.0 / 6400.0));
  // A ratio above 1, here 1.25, has no arcsine, so the layout overload returns an empty optional.
  // The overload taking map data answers 45 degrees for an unknown id instead.
  layout.pixels = {1000, 2000};  // 2000 / (3200 * 0.5) > 1
  EXPECT_FALSE(sm::camera_elevation(layout));
  EXPECT_FALSE(sm::camera_elevation(SuppliedLayout{}));
  EXPECT_DOUBLE_EQ(sm::camera_elevation(*testing_support::packaged_maps(), "pine_forest"), std::atan(1.0));
  EXPECT_DOUBLE_EQ(sm::camera_elevation(*testing_support::packaged_maps(), ""), std::atan(1.0));
  for (const auto id : triangular_maps42::IDS) EXPECT_NEAR(sm::camera_elevation(*testing_support::packaged_maps(), id), std::asin(1024.0 / 1182.0), 1e-12);
  EXPECT_NEAR(sm::camera_elevation(*testing_support::packaged_maps(), "triangular42_desert_arena"), 1.0478, 1e-4);
}

TEST_F(SuppliedMaps, IdsAndNeutralAnswers) {
  for (const auto id : sm::IDS) EXPECT_TRUE(sm::is_supplied(id));
  for (const auto id : triangular_maps42::IDS) EXPECT_TRUE(sm::is_supplied(id));
  for (const std::string id : {"", "pine_forest", "desert_arena", "supplied32_nowhere"}) {
    EXPECT_FALSE(sm::is_supplied(id));
    EXPECT_TRUE(sm::definition(*testing_support::packaged_maps(), id).empty());
    EXPECT_EQ(sm::bounds(*testing_support::packaged_maps(), id, "duel"), FieldPoint{});
    EXPECT_EQ(sm::placement_count(*testing_support::packaged_maps(), id, "duel", 0), 0);
    EXPECT_EQ(sm::spawn(*testing_support::packaged_maps(), id, "duel", 0, 0), (FieldPoint{-1, -1}));
    EXPECT_TRUE(sm::obstacles(*testing_support::packaged_maps(), id, "duel").empty());
    EXPECT_EQ(sm::image_path(*testing_support::packaged_maps(), id), "");
    EXPECT_EQ(sm::playable_rect(*testing_support::packaged_maps(), id), FieldRectF{});
  }
}

TEST_F(SuppliedMaps, ManifestMapsAndCaches) {
  // Stops the test if the manifest was refused, since the answers below would then be the neutral
  // ones.
  ASSERT_EQ(testing_support::packaged_maps()->image_layouts_error(), "");
  const std::string id = "supplied32_military_base";
  EXPECT_EQ(sm::placement_count(*testing_support::packaged_maps(), id, "duel", 2), 0);
  EXPECT_EQ(sm::spawn(*testing_support::packaged_maps(), id, "duel", 0, 2), (FieldPoint{-1, -1}));
  EXPECT_EQ(sm::placement_count(*testing_support::packaged_maps(), id, "ffa4", 4), 0);
  const int duel = sm::placement_count(*testing_support::packaged_maps(), id, "duel", 0);
  EXPECT_GE(duel, 48);
  // spawn takes the cell index before the seat. Valid indexes run from 0 to count - 1, so the
  // count itself and -1 both give {-1, -1}.
  EXPECT_EQ(sm::spawn(*testing_support::packaged_maps(), id, "duel", duel, 0), (FieldPoint{-1, -1}));
  EXPECT_EQ(sm::spawn(*testing_support::packaged_maps(), id, "duel", -1, 0), (FieldPoint{-1, -1}));
  // The same seat must yield different cells for duel and ffa4, which a cache keyed without the
  // format would get wrong; ffa4 and teams share theirs.
  EXPECT_NE(sm::anchors(*testing_support::packaged_maps(), id, "duel", 0), sm::anchors(*testing_support::packaged_maps(), id, "ffa4", 0));
  EXPECT_EQ(sm::anchors(*testing_support::packaged_maps(), id, "ffa4", 2), sm::anchors(*testing_support::packaged_maps(), id, "teams", 2));
  EXPECT_EQ(sm::spawn(*testing_support::packaged_maps(), id, "duel", 5, 0), sm::anchors(*testing_support::packaged_maps(), id, "duel", 0)[5]);
  // The manifest entry and the cached lists agree with the layout-based answers.
  const auto layout = sm::definition(*testing_support::packaged_maps(), id);
  EXPECT_EQ(sm::anchors(*testing_support::packaged_maps(), id, "ffa3", 1), *sm::anchors(layout, "ffa3", 1));
  EXPECT_EQ(sm::obstacles(*testing_support::packaged_maps(), id, "duel"), sm::obstacles(layout));
  EXPECT_EQ(sm::zone(*testing_support::packaged_maps(), id, "ffa4", 3), sm::zone(layout, "ffa4", 3));
}

TEST_F(SuppliedMaps, ThreePlayerIdsGoToTheirModule) {
  const auto derived = sm::definition(*testing_support::packaged_maps(), "triangular41_swamp_huts");
  const auto swamp = sm::definition(*testing_support::packaged_maps(), "supplied32_swamp_huts");
  // The older three-player map borrows picture and obstacles from the supplied32 map of the same
  // base name, but has its own size, ratio and playable bounds.
  EXPECT_EQ(derived.bounds, (FieldPoint{3000, 1500}));
  EXPECT_EQ(derived.pixels, (FieldPoint{1182, 1024}));
  EXPECT_EQ(derived.playable_bounds, (FieldRectF{0.02f, 0.02f, 0.96f, 0.96f}));
  EXPECT_EQ(derived.obstacles, swamp.obstacles);
  EXPECT_EQ(derived.image, swamp.image);
  // Without a least size the equality above would also hold for two empty lists.
  EXPECT_GE(derived.obstacles.size(), 3u);
  EXPECT_EQ(sm::image_path(*testing_support::packaged_maps(), "triangular41_swamp_huts"), swamp.image);
  EXPECT_EQ(sm::image_path(*testing_support::packaged_maps(), "triangular42_swamp_huts"), triangular_maps42::definition(*testing_support::packaged_maps(), "triangular42_swamp_huts").image);
  EXPECT_NE(sm::image_path(*testing_support::packaged_maps(), "triangular42_swamp_huts"), swamp.image);

  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(sm::placement_count(*testing_support::packaged_maps(), "triangular42_desert_arena", "ffa3", s), 55);
    EXPECT_EQ(sm::placement_count(*testing_support::packaged_maps(), "triangular41_desert_arena", "ffa3", s), 61);
    EXPECT_EQ(sm::placement_count(*testing_support::packaged_maps(), "triangular42_desert_arena", "duel", s), 0);
    EXPECT_EQ(sm::spawn(*testing_support::packaged_maps(), "triangular42_desert_arena", "duel", 0, s), (FieldPoint{-1, -1}));
    EXPECT_EQ(sm::spawn(*testing_support::packaged_maps(), "triangular42_desert_arena", "ffa3", 54, s), triangular_maps42::anchors(s)[54]);
    EXPECT_EQ(sm::zone(*testing_support::packaged_maps(), "triangular42_desert_arena", "ffa3", s), triangular_maps42::zone(s));
    EXPECT_EQ(sm::staging_area(*testing_support::packaged_maps(), "triangular41_desert_arena", "ffa3", s), triangular_maps41::zone(s));
  }
  EXPECT_EQ(sm::placement_count(*testing_support::packaged_maps(), "triangular42_desert_arena", "ffa3", 3), 0);
  EXPECT_EQ(sm::cell_extent(*testing_support::packaged_maps(), "triangular41_colorful_forest", "ffa3"), (FieldPointF{105.0f, 45.0f}));
  // The older maps answer with their module's own landmarks here, even though their definition
  // carries the borrowed obstacles.
  EXPECT_EQ(sm::obstacles(*testing_support::packaged_maps(), "triangular41_colorful_forest", "ffa3"), triangular_maps41::obstacles());
  EXPECT_EQ(sm::obstacles(*testing_support::packaged_maps(), "triangular42_colorful_forest", "ffa3"),
            triangular_maps42::obstacles(*testing_support::packaged_maps(), "triangular42_colorful_forest"));
  EXPECT_EQ(sm::bounds(*testing_support::packaged_maps(), "triangular42_colorful_forest", "ffa3"), (FieldPoint{3000, 1500}));
}

}  // namespace
}  // namespace brevanox
