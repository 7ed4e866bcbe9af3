/*
 * Holds the three-player field to recorded coordinates: seat centres, zones, cells, landmarks,
 * obstacles made from outlines, and the formation order of the cells. Older triangular41 and
 * current triangular42 maps go through the same functions, which pick the geometry by map id.
 * Cells are numbered as written; formation_cell and formation_slot translate between those numbers
 * and rows counted from the front, and the two orders differ on the current maps. The last test
 * hashes cells and landmarks in a fixed order.
 */
#include "rules/maps/triangular_maps42.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rules/maps/triangular_maps41.h"
#include "support_maps.h"

namespace brevanox {
namespace {

namespace tri = triangular_maps42;
namespace older = triangular_maps41;

// Recorded from the geometry as written; any change of arithmetic shows here.
constexpr std::uint64_t GOLDEN_CELLS_HASH = 17944556598065419043ull;

class TriangularMaps : public ::testing::Test {};

// Returned squared, which is enough for comparing. With dx 30 and dy 20 it is 900 + 4 * 400 =
// 2500, a field distance of 50.
double field_distance_sq(FieldPoint a, FieldPointF b) {
  const double dx = a.x - static_cast<double>(b.x);
  const double dy = a.y - static_cast<double>(b.y);
  return dx * dx + 4.0 * dy * dy;
}

TEST_F(TriangularMaps, IdsBasesAndRoutes) {
  EXPECT_EQ(tri::IDS.size(), 12u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_TRUE(tri::valid(tri::IDS[i]));
    EXPECT_FALSE(tri::modern(tri::IDS[i]));
    EXPECT_TRUE(tri::modern(tri::CURRENT_IDS[i]));
    // IDS lists the six older ids first and the six current ones after them, and the base and
    // route tables follow the same order, so one index links them.
    EXPECT_EQ(tri::IDS[i + 6], tri::CURRENT_IDS[i]);
    EXPECT_EQ(tri::base(tri::IDS[i]), tri::BASE_IDS[i]);
    EXPECT_EQ(tri::base(tri::CURRENT_IDS[i]), tri::BASE_IDS[i]);
    EXPECT_EQ(tri::route_mode(tri::CURRENT_IDS[i]), tri::ROUTE_MODES[i]);
    EXPECT_EQ(tri::route_mode(tri::IDS[i]), "");
    EXPECT_EQ(tri::route_mode(tri::BASE_IDS[i]), "");
  }
  EXPECT_FALSE(tri::modern(""));
  EXPECT_FALSE(tri::valid(""));
  EXPECT_FALSE(tri::valid("supplied32_swamp_huts"));
  EXPECT_EQ(tri::base("pine_forest"), "pine_forest");
}

TEST_F(TriangularMaps, ResolveTable) {
  // Among these formats only ffa3 moves an id to a current map: supplied32 and triangular41 ids
  // keep the part after the prefix, and an unknown, bare or empty id falls to the desert arena.
  // Other formats return the id as given, even when empty.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"supplied32_swamp_huts", "ffa3", "triangular42_swamp_huts"},
      {"supplied32_colorful_forest", "ffa3", "triangular42_colorful_forest"},
      {"triangular41_military_base", "ffa3", "triangular42_military_base"},
      {"triangular42_painted_forest", "ffa3", "triangular42_painted_forest"},
      {"", "ffa3", "triangular42_desert_arena"},
      {"pine_forest", "ffa3", "triangular42_desert_arena"},
      {"desert_arena", "ffa3", "triangular42_desert_arena"},
      {"no_such_map", "ffa3", "triangular42_desert_arena"},
      {"supplied32_swamp_huts", "duel", "supplied32_swamp_huts"},
      {"triangular41_swamp_huts", "duel", "triangular41_swamp_huts"},
      {"triangular42_swamp_huts", "ffa4", "triangular42_swamp_huts"},
      {"", "teams", ""},
  };
  for (const auto& [id, format, expected] : cases) EXPECT_EQ(tri::resolve(id, format), expected) << id << " " << format;
}

TEST_F(TriangularMaps, OlderSeatsLatticesAndLandmarks) {
  // Seats lie at field distance 850 from (1500, 750): seat 0 is 425 below, which counts double,
  // and seat 1 is 736.1 aside and 212.5 above. A zone is its centre plus or minus 510 by 235, with
  // one added to the size to take in the last column and row: 1500 - 510 = 990 and 2 * 510 + 1 =
  // 1021.
  const std::vector<std::pair<FieldPointF, FieldPoint>> centres = {
      {{1500.0f, 1175.0f}, {990, 940}}, {{763.9f, 537.5f}, {254, 303}}, {{2236.1f, 537.5f}, {1726, 303}}};
  for (int s = 0; s < 3; ++s) {
    const auto& [c, zone_at] = centres[static_cast<std::size_t>(s)];
    EXPECT_NEAR(older::centre(s).x, c.x, 0.05) << s;
    EXPECT_FLOAT_EQ(older::centre(s).y, c.y) << s;
    EXPECT_EQ(tri::centre(s, tri::IDS[0]), older::centre(s));
    EXPECT_EQ(older::zone(s), (FieldRect{zone_at, {1021, 471}})) << s;
    EXPECT_EQ(tri::zone(s, "triangular41_swamp_huts"), older::zone(s));
    const auto cells = tri::anchors(s, "triangular41_desert_arena");
    ASSERT_EQ(cells.size(), 61u);
    for (const auto p : cells) EXPECT_TRUE(older::deployment_contains(p, s)) << s;
  }
  const auto seat0 = older::anchors(0);
  const std::vector<FieldPoint> front = {{1280, 984}, {1390, 984}, {1500, 984}, {1610, 984}, {1720, 984}};
  EXPECT_EQ(std::vector<FieldPoint>(seat0.begin(), seat0.begin() + 5), front);
  // Cell 47 closes the formation at the rear right: 1366 lies 191 behind the centre at 1175, as
  // the front row at 984 lies 191 ahead.
  EXPECT_EQ(seat0[47], (FieldPoint{1720, 1366}));
  // The row through the centres of seats 1 and 2 lies at y 537.5 and rounds up.
  for (const int s : {1, 2}) {
    const auto cells = older::anchors(s);
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](FieldPoint p) { return p.y == 538; }), 9) << s;
  }
  EXPECT_TRUE(older::anchors(3).empty());
  EXPECT_TRUE(tri::anchors(3, "triangular41_desert_arena").empty());

  const auto landmarks = tri::obstacles(*testing_support::packaged_maps(), "triangular41_painted_forest");
  // One landmark stands toward each seat, about 146 field units from (1500, 750): 73 below counts
  // as 146, and 126 aside with 36 above gives about 145.
  const std::vector<FieldPoint> at = {{1500, 823}, {1374, 714}, {1626, 714}};
  ASSERT_EQ(landmarks.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const auto& o = landmarks[static_cast<std::size_t>(i)];
    EXPECT_EQ((FieldPoint{o.x, o.y}), at[static_cast<std::size_t>(i)]);
    EXPECT_EQ(o.uid, -1000 - i);
    EXPECT_EQ(o.obstacle_x, 65);
    EXPECT_EQ(o.obstacle_y, 32);
    EXPECT_TRUE(o.indestructible && o.terrain && !o.border && !o.has_polygon());
    EXPECT_EQ(o.source_id, "shared_landmark_" + std::to_string(i));
  }
}

TEST_F(TriangularMaps, CurrentSeatTrianglesCentresAndZones) {
  // Polygons are compared vertex by vertex, so order matters as well as shape; each starts at the
  // seat's outer corner. With y doubled the sides are equal: 1205.6 - 28 = 1177.6 along the base,
  // and 588.8 across with 510 up gives nearly the same.
  const std::vector<std::vector<FieldPointF>> triangles = {
      {{28.0f, 1375.0f}, {616.8f, 865.0f}, {1205.6f, 1375.0f}},
      {{2972.0f, 1375.0f}, {1794.4f, 1375.0f}, {2383.2f, 865.0f}},
      {{1500.0f, 100.0f}, {2088.8f, 610.0f}, {911.2f, 610.0f}}};
  const std::vector<FieldPointF> centres = {{616.8f, 1205.0f}, {2383.2f, 1205.0f}, {1500.0f, 440.0f}};
  // Zones are the triangles' bounding rectangles in whole units: x 28 to 1205.6 and y 865 to 1375
  // become 1179 x 511, as the far edge is exclusive.
  const std::vector<FieldPoint> zones = {{28, 865}, {1794, 865}, {911, 100}};
  for (std::size_t s = 0; s < 3; ++s) {
    const int seat = static_cast<int>(s);
    const auto poly = tri::deployment_polygon(seat);
    ASSERT_EQ(poly.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(poly[k].x, triangles[s][k].x, 1e-3) << s;
      EXPECT_NEAR(poly[k].y, triangles[s][k].y, 1e-3) << s;
    }
    EXPECT_NEAR(tri::centre(seat).x, centres[s].x, 1e-3);
    EXPECT_NEAR(tri::centre(seat).y, centres[s].y, 1e-3);
    EXPECT_EQ(tri::zone(seat, "triangular42_military_base"), (FieldRect{zones[s], {1179, 511}}));
  }
  EXPECT_TRUE(tri::deployment_polygon(3).empty());
  // An older map has no seat triangles, so the polygon is empty for a valid seat too.
  EXPECT_TRUE(tri::deployment_polygon(0, "triangular41_desert_arena").empty());
  EXPECT_EQ(tri::zone(3), FieldRect{});
  EXPECT_EQ(tri::centre(-1), FieldPointF{});
  EXPECT_FALSE(tri::deployment_contains({616, 1205}, 3));
}

TEST_F(TriangularMaps, CurrentAnchors) {
  const auto seat2 = tri::anchors(2, "triangular42_desert_arena");
  ASSERT_EQ(seat2.size(), 55u);
  // The 55 cells form ten rows of one to ten points, widening from the corner. Numbering starts in
  // the second row, at (1546, 242); the corner point (1500, 202) comes as cell 47, and the spares
  // end with cell 54 at the left end of the widest row.
  EXPECT_EQ(seat2[0], (FieldPoint{1546, 242}));
  EXPECT_EQ(seat2[1], (FieldPoint{1454, 242}));
  EXPECT_EQ(seat2[2], (FieldPoint{1592, 281}));
  EXPECT_EQ(seat2[47], (FieldPoint{1500, 202}));
  EXPECT_EQ(seat2[54], (FieldPoint{1088, 559}));
  EXPECT_EQ(tri::anchors(0)[0], (FieldPoint{250, 1284}));
  EXPECT_EQ(tri::anchors(1)[0], (FieldPoint{2704, 1324}));
  EXPECT_TRUE(tri::anchors(3).empty());
  EXPECT_TRUE(tri::anchors(-1).empty());

  // Kept across the three seats, so a point used twice by one seat or by two fails the insert.
  std::set<std::pair<int, int>> taken;
  for (int s = 0; s < 3; ++s) {
    const auto cells = tri::anchors(s, "triangular42_swamp_huts");
    ASSERT_EQ(cells.size(), 55u);
    EXPECT_EQ(cells, tri::anchors(s, "triangular42_painted_forest"));
    const FieldRect z = tri::zone(s);
    for (const auto p : cells) {
      EXPECT_TRUE(tri::deployment_contains(p, s, {60, 40})) << s << ": " << p.x << "," << p.y;
      EXPECT_TRUE(z.position.x <= p.x && p.x < z.position.x + z.size.x && z.position.y <= p.y &&
                  p.y < z.position.y + z.size.y);
      EXPECT_TRUE(tri::contains(p, {60, 40}));
      EXPECT_TRUE(taken.insert({p.x, p.y}).second) << "shared anchor " << p.x << "," << p.y;
    }
    // Other seats' triangles never hold this seat's anchors.
    for (int other = 0; other < 3; ++other) {
      if (other == s) continue;
      for (const auto p : cells) EXPECT_FALSE(tri::deployment_contains(p, other));
    }
  }
}

TEST_F(TriangularMaps, FieldTriangleTest) {
  for (const auto v : tri::VERTICES) {
    // Edges belong to the triangle, so a corner is inside without clearance and outside with a
    // clearance of one unit. Likewise y 1375 is on the base and 1376 past it.
    const FieldPoint p = {static_cast<int>(v.x), static_cast<int>(v.y)};
    EXPECT_TRUE(tri::contains(p));
    EXPECT_FALSE(tri::contains(p, {1, 1}));
  }
  EXPECT_TRUE(tri::contains({1500, 950}, {400, 200}));
  EXPECT_TRUE(tri::contains({1500, 1375}));
  EXPECT_FALSE(tri::contains({1500, 1376}));
  EXPECT_FALSE(tri::contains({1500, 1375}, {0, 1}));
  EXPECT_FALSE(tri::contains({100, 200}));
  EXPECT_FALSE(tri::contains({2900, 200}));
}

TEST_F(TriangularMaps, OutlinesBecomeBoundedObstacles) {
  TriangularLayout layout;
  // An outline of two points encloses nothing and is skipped before uids are given, so rock takes
  // -1000 and no number is lost.
  layout.obstacles = {
      {"sliver", {{10.0f, 10.0f}, {20.0f, 20.0f}}},
      {"rock", {{100.0f, 100.0f}, {201.0f, 100.0f}, {150.0f, 160.5f}}},
      {"hut", {{300.0f, 300.0f}, {340.0f, 300.0f}, {340.0f, 330.0f}, {300.0f, 330.0f}}},
  };
  const auto made = tri::obstacles(layout);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].uid, -1000);
  EXPECT_EQ(made[0].source_id, "rock");
  // Midpoint (150.5, 130.25) rounds to (151, 130); extents max(51, 50) and
  // max(30, 30.5), rounded up.
  EXPECT_EQ((FieldPoint{made[0].x, made[0].y}), (FieldPoint{151, 130}));
  // Extents are measured from the rounded centre and rounded up, so the box still covers the
  // outline: 151 - 51 = 100, and 151 + 51 = 202 is past 201.
  EXPECT_EQ((FieldPoint{made[0].obstacle_x, made[0].obstacle_y}), (FieldPoint{51, 31}));
  EXPECT_EQ(made[0].polygon, layout.obstacles[1].polygon);
  EXPECT_TRUE(made[0].indestructible && made[0].terrain && !made[0].border && made[0].hp == 1);
  EXPECT_EQ(made[1].uid, -1001);
  EXPECT_EQ((FieldPoint{made[1].x, made[1].y}), (FieldPoint{320, 315}));
  EXPECT_EQ((FieldPoint{made[1].obstacle_x, made[1].obstacle_y}), (FieldPoint{20, 15}));
  EXPECT_TRUE(tri::obstacles(TriangularLayout{}).empty());
  EXPECT_TRUE(tri::obstacles(*testing_support::packaged_maps(), "supplied32_desert_arena").empty());
  EXPECT_TRUE(tri::obstacles(*testing_support::packaged_maps(), "").empty());
}

// Mean field distance (y weighing double) of cells to the field's middle.
double mean_distance(const std::vector<DeploymentAnchor>& cells, const std::vector<int>& which, FieldPointF middle) {
  double sum = 0.0;
  // The root is taken per cell, as a mean of squares would weigh far cells more. `which` must not
  // be empty, or the division below is 0 / 0.
  for (const int c : which) sum += std::sqrt(field_distance_sq(cells[static_cast<std::size_t>(c)], middle));
  return sum / static_cast<double>(which.size());
}

std::vector<int> range_cells(int first, int count) {
  std::vector<int> cells;
  for (int c = first; c < first + count; ++c) cells.push_back(c);
  return cells;
}

TEST_F(TriangularMaps, WrittenRowsFaceBackwardOnCurrentMaps) {
  for (int s = 0; s < 3; ++s) {
    // Current maps: cells 0..7 lie near the seat's corner, cells 40..46 near
    // the middle, so "row 0 = front, cells 40..47 = rear" is reversed there.
    const auto current = tri::anchors(s, "triangular42_desert_arena");
    // Starts above any squared distance on the 3000 x 1500 field, which stays below 2e7.
    double nearest_written_front = 1e9;
    for (int c = 0; c < 8; ++c) {
      nearest_written_front =
          std::min(nearest_written_front, field_distance_sq(current[static_cast<std::size_t>(c)], tri::CENTRE));
    }
    // Stops before cell 47, the corner point, which lies at the rear despite its high number.
    for (int c = 40; c < 47; ++c) {
      EXPECT_LT(field_distance_sq(current[static_cast<std::size_t>(c)], tri::CENTRE), nearest_written_front);
    }
    // Older maps keep the written order: front row nearer than cells 40..47.
    const auto older_cells = tri::anchors(s, "triangular41_desert_arena");
    EXPECT_LT(mean_distance(older_cells, range_cells(0, 8), {1500.0f, 750.0f}),
              mean_distance(older_cells, range_cells(40, 8), {1500.0f, 750.0f}));
  }
}

TEST_F(TriangularMaps, FormationRowsFollowTheSeatsFacing) {
  for (int s = 0; s < 3; ++s) {
    const auto cells = tri::anchors(s, "triangular42_colorful_forest");
    std::set<int> seen;
    std::vector<double> row_means;
    for (int r = 0; r < 6; ++r) {
      std::vector<int> row;
      for (int c = 0; c < 8; ++c) {
        const int cell = tri::formation_cell(r, c, s, "triangular42_colorful_forest");
        ASSERT_GE(cell, 0);
        ASSERT_LT(cell, 48);
        // The two lookups must undo each other, and the 48 distinct cells demanded below mean that
        // none is given twice or left out. Spares, numbered 48 and up, are not part of the
        // formation.
        EXPECT_EQ(tri::formation_slot(cell, s, "triangular42_colorful_forest"), (FormationSlot{r, c}));
        seen.insert(cell);
        row.push_back(cell);
      }
      row_means.push_back(mean_distance(cells, row, tri::CENTRE));
    }
    EXPECT_EQ(seen.size(), 48u);
    for (std::size_t r = 1; r < row_means.size(); ++r) EXPECT_LT(row_means[r - 1], row_means[r]) << s;

    // Every front cell is nearer the middle than every rear cell.
    const auto front = tri::front_cells(s, "triangular42_colorful_forest");
    const auto rear = tri::rear_cells(s, "triangular42_colorful_forest");
    ASSERT_EQ(front.size(), 8u);
    ASSERT_EQ(rear.size(), 8u);
    for (const int f : front) {
      for (const int b : rear) {
        EXPECT_LT(field_distance_sq(cells[static_cast<std::size_t>(f)], tri::CENTRE),
                  field_distance_sq(cells[static_cast<std::size_t>(b)], tri::CENTRE));
      }
    }
    // The corner point (cell 47) is in the rear row; the written first cells
    // are behind the written last ones.
    EXPECT_NE(std::find(rear.begin(), rear.end(), 47), rear.end());
    EXPECT_EQ(tri::formation_slot(0, s, "triangular42_colorful_forest").row, 5);
  }
  // Seat 2 looks down the field: its columns run by ascending x.
  const auto seat2 = tri::anchors(2, "triangular42_desert_arena");
  for (int r = 0; r < 6; ++r) {
    for (int c = 1; c < 8; ++c) {
      // Equal x is allowed, since cells of one formation row can come from different lattice rows.
      EXPECT_LE(seat2[static_cast<std::size_t>(tri::formation_cell(r, c - 1, 2, "triangular42_desert_arena"))].x,
                seat2[static_cast<std::size_t>(tri::formation_cell(r, c, 2, "triangular42_desert_arena"))].x);
    }
  }
}

TEST_F(TriangularMaps, FormationRowsKeepTheWrittenOrderElsewhere) {
  for (const std::string id : {"", "desert_arena", "supplied32_swamp_huts", "triangular41_swamp_huts"}) {
    // Seat 3 gets an answer because the seat plays no part for these ids: the slot is cell / 8 and
    // cell % 8, so 13 gives row 1, column 5, and row 5, column 2 gives back 5 * 8 + 2 = 42.
    for (const int s : {0, 1, 3}) {
      EXPECT_EQ(tri::formation_slot(13, s, id), (FormationSlot{1, 5})) << id;
      EXPECT_EQ(tri::formation_cell(5, 2, s, id), 42) << id;
      EXPECT_EQ(tri::rear_cells(s, id), range_cells(40, 8)) << id;
      EXPECT_EQ(tri::front_cells(s, id), range_cells(0, 8)) << id;
    }
  }
  // Cell 48 is a spare and has no slot. Bad input gives the default slot, -1 or an empty list, and
  // on a current map seat 3 counts as bad input, unlike above.
  EXPECT_EQ(tri::formation_slot(48, 0, "triangular42_desert_arena"), FormationSlot{});
  EXPECT_EQ(tri::formation_slot(-1, 0, "supplied32_swamp_huts"), FormationSlot{});
  EXPECT_EQ(tri::formation_slot(3, 3, "triangular42_desert_arena"), FormationSlot{});
  EXPECT_EQ(tri::formation_cell(6, 0, 0, "triangular42_desert_arena"), -1);
  EXPECT_EQ(tri::formation_cell(0, 8, 0, "desert_arena"), -1);
  EXPECT_TRUE(tri::rear_cells(3, "triangular42_desert_arena").empty());
}

TEST_F(TriangularMaps, EveryCellHasAColumn) {
  const std::string current = "triangular42_swamp_huts";
  for (int s = 0; s < 3; ++s) {
    for (int cell = 0; cell < 48; ++cell) {
      EXPECT_EQ(tri::formation_column(cell, s, current), tri::formation_slot(cell, s, current).column);
    }
    // The spares continue the front lattice row toward its left end (seat 2's
    // view), so their columns never decrease along it and end at the left.
    int last = -1;
    for (int cell = 48; cell < 55; ++cell) {
      const int column = tri::formation_column(cell, s, current);
      EXPECT_GE(column, 0);
      EXPECT_LE(column, 7);
      if (last >= 0) {
        EXPECT_LE(column, last);
      }
      last = column;
    }
    EXPECT_EQ(last, 0);
    EXPECT_EQ(tri::formation_column(55, s, current), -1);
  }
  EXPECT_EQ(tri::formation_column(3, 3, current), -1);
  // On maps in written order the column is cell % 8 even past 47: 61 = 7 * 8 + 5 and 50 = 6 * 8 +
  // 2.
  EXPECT_EQ(tri::formation_column(61, 0, "supplied32_swamp_huts"), 5);
  EXPECT_EQ(tri::formation_column(50, 1, "triangular41_swamp_huts"), 2);
  EXPECT_EQ(tri::formation_column(-1, 0, ""), -1);
}

// FNV-1a over the points, so that every build (compiler, optimisation,
// sanitizers) is held to the same cells.
std::uint64_t points_hash(const std::vector<FieldPoint>& points) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](int v) {
    // Bytes are taken lowest first by shifting, not by reading memory, so the machine's byte order
    // has no effect. The unsigned cast gives negative coordinates a fixed bit pattern, and the
    // product wraps at 64 bits by definition.
    for (int shift = 0; shift < 32; shift += 8) {
      h ^= (static_cast<std::uint32_t>(v) >> shift) & 0xffu;
      h *= 0x100000001b3ull;
    }
  };
  for (const auto p : points) {
    mix(p.x);
    mix(p.y);
  }
  return h;
}

TEST_F(TriangularMaps, EveryBuildGetsTheSameCells) {
  // The hash depends on order: older seats 0 to 2, current seats 0 to 2, then the three landmarks.
  // Changing this order changes the value just as moving a cell does.
  std::vector<FieldPoint> all;
  for (const auto id : {"triangular41_desert_arena", "triangular42_desert_arena"}) {
    for (int s = 0; s < 3; ++s) {
      const auto cells = tri::anchors(s, id);
      all.insert(all.end(), cells.begin(), cells.end());
    }
  }
  for (const auto& o : tri::obstacles(*testing_support::packaged_maps(), "triangular41_desert_arena")) all.push_back({o.x, o.y});
  // 3 * 116 + 3 = 351 points. Checking the count first tells a lost cell from a moved one.
  ASSERT_EQ(all.size(), 3u * (61 + 55) + 3);
  EXPECT_EQ(points_hash(all), GOLDEN_CELLS_HASH);
}

}  // namespace
}  // namespace brevanox
