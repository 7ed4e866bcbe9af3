#include "rules/battle/battle_settling.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_routes.h"
#include "rules/battle/battle_spacing.h"
#include "rules/maps/battlefields.h"
#include "rules/format/match_format.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"
#include "support_battle.h"
#include "support_maps.h"

namespace brevanox {
namespace {

constexpr FieldPoint INFANTRY{22, 13};
constexpr std::string_view MODERN = "triangular42_swamp_huts";

BattleUnit soldier(int uid, int x, int y, int owner = 0, int group = 0) {
  BattleUnit unit;
  unit.uid = uid;
  unit.x = x;
  unit.y = y;
  unit.hp = unit.max_hp = 10;
  unit.speed = 3;
  unit.owner = static_cast<std::int16_t>(owner);
  unit.team = static_cast<std::int16_t>(owner);
  unit.group = group;
  return unit;
}

BattleUnit flyer(int uid, int x, int y, int owner = 0, int group = 0) {
  BattleUnit unit = soldier(uid, x, y, owner, group);
  unit.category = unit_category::air;
  return unit;
}

BattleUnit wall(int uid, int x, int y, int owner = 1) {
  BattleUnit unit = soldier(uid, x, y, owner, 99);
  unit.stationary = true;
  unit.wall = true;
  unit.speed = 0;
  unit.category = unit_category::vehicle;
  unit.obstacle_x = 100;
  unit.obstacle_y = 12;
  return unit;
}

using testing_support::box;

std::vector<FieldPoint> positions(const std::vector<BattleUnit>& units) {
  std::vector<FieldPoint> out;
  for (const BattleUnit& unit : units) out.push_back({unit.x, unit.y});
  return out;
}

// Settles `units` on a map as the battle does right after making its
// navigation; returns the units afterwards.
std::vector<BattleUnit> settle(std::vector<BattleUnit> units, std::string_view format, std::string_view map,
                               std::vector<FieldObstacle> terrain = {}) {
  battle_navigation navigation(units, match_format::bounds(*testing_support::packaged_maps(), format, map), std::move(terrain), std::string(map));
  battle_routes routes(navigation);
  battle_settling::settle_initial(*testing_support::packaged_maps(), routes, units, format);
  return units;
}

class BattleSettling : public ::testing::Test {};

TEST_F(BattleSettling, SeatZones) {
  struct Case {
    std::string_view map;
    std::string_view format;
    int seat;
    FieldRect zone;
  };
  const Case cases[] = {
      {"", "duel", 0, {{50, 500}, {901, 351}}},
      {"", "duel", 1, {{50, 50}, {901, 351}}},
      {"", "ffa3", 2, {{50, 50}, {1301, 1201}}},
      {"", "ffa4", 0, {{50, 50}, {1301, 1201}}},
      {"desert_arena", "duel", 0, battlefields::zone(*testing_support::packaged_maps(), "duel", 0, "desert_arena")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(battle_settling::seat_zone(*testing_support::packaged_maps(), c.map, c.format, match_format::bounds(*testing_support::packaged_maps(), c.format, c.map), c.seat), c.zone)
        << c.map << " " << c.format << " " << c.seat;
  }
}

TEST_F(BattleSettling, PlainFieldWithoutStructuresMovesNothing) {
  const std::vector<BattleUnit> units{soldier(0, 500, 700), soldier(1, 500, 700), soldier(2, 20, 20, 1)};
  EXPECT_EQ(positions(settle(units, "duel", "")), positions(units));
}

TEST_F(BattleSettling, UnitInsideAWallGoesToTheNearestFreeCellOfItsZone) {
  // The wall 100 × 12 at (500, 700) grown by the grid's room covers rows up
  // to y = 735: the nearest free cells lie in row y = 750, the column met
  // first at x = 490. Seat 1's zone ends at y = 400: row y = 390.
  std::vector<BattleUnit> units{soldier(0, 500, 700),  soldier(1, 500, 700, 1), soldier(2, 300, 600),
                                soldier(3, 300, 600),  wall(4, 500, 700),       soldier(5, 520, 705),
                                flyer(6, 500, 700),    soldier(7, 480, 700)};
  units[5].mine = units[5].stationary = true;
  units[7].active = false;  // an ambusher in reserve
  const std::vector<BattleUnit> after = settle(units, "duel", "");
  EXPECT_EQ(positions(after)[0], (FieldPoint{490, 750}));
  EXPECT_EQ(positions(after)[1], (FieldPoint{490, 390}));
  // Clear units stay even when they overlap; walls, mines, air units and
  // reserves are never moved here.
  for (const std::size_t uid : {2u, 3u, 4u, 5u, 6u, 7u}) EXPECT_EQ(positions(after)[uid], positions(units)[uid]) << uid;
}

TEST_F(BattleSettling, OlderMapUnitGoesToAClearCellOfItsZone) {
  std::vector<FieldObstacle> obstacles = battlefields::obstacles(*testing_support::packaged_maps(), "desert_arena", "duel");
  ASSERT_FALSE(obstacles.empty());
  const FieldPoint rock{obstacles.front().x, obstacles.front().y};
  std::vector<BattleUnit> after = settle({soldier(0, rock.x, rock.y)}, "duel", "desert_arena", obstacles);
  battle_navigation navigation(after, match_format::bounds(*testing_support::packaged_maps(), "duel", "desert_arena"), std::move(obstacles),
                               "desert_arena");
  const FieldRect zone = battlefields::zone(*testing_support::packaged_maps(), "duel", 0, "desert_arena");
  const FieldPoint at{after[0].x, after[0].y};
  EXPECT_NE(at, rock);
  EXPECT_TRUE(navigation.point_clear(at, INFANTRY));
  EXPECT_GE(at.x, zone.position.x);
  EXPECT_LT(at.x, zone.position.x + zone.size.x);
  EXPECT_GE(at.y, zone.position.y);
  EXPECT_LT(at.y, zone.position.y + zone.size.y);
}

TEST_F(BattleSettling, SuppliedMapKeepsGroupsThatFitAndReplacesOthersWhole) {
  const std::vector<DeploymentAnchor> anchors = triangular_maps42::anchors(0, MODERN);
  ASSERT_GE(anchors.size(), 4u);
  std::vector<BattleUnit> units{
      soldier(0, anchors[0].x, anchors[0].y, 0, 0), soldier(1, anchors[1].x, anchors[1].y, 0, 0),
      // Group 1: one member stands outside the field triangle.
      soldier(2, anchors[2].x, anchors[2].y, 0, 1), soldier(3, 1500, 60, 0, 1),
      // Air over the first group: its own pass, not tested against ground.
      flyer(4, anchors[0].x, anchors[0].y, 0, 2), flyer(5, 1500, 60, 0, 3)};
  const std::vector<BattleUnit> after = settle(units, "ffa3", MODERN);
  EXPECT_EQ(positions(after)[0], positions(units)[0]);
  EXPECT_EQ(positions(after)[1], positions(units)[1]);
  EXPECT_EQ(positions(after)[4], positions(units)[4]);
  // The whole of group 1 moved to lattice points clear of group 0.
  for (const int uid : {2, 3}) {
    const FieldPoint at = positions(after)[static_cast<std::size_t>(uid)];
    EXPECT_NE(at, positions(units)[static_cast<std::size_t>(uid)]) << uid;
    EXPECT_TRUE(triangular_maps42::deployment_contains(at, 0, INFANTRY, MODERN)) << uid;
    for (const int placed : {0, 1}) {
      const FieldPoint other = positions(after)[static_cast<std::size_t>(placed)];
      EXPECT_FALSE(std::abs(at.x - other.x) < 50 && std::abs(at.y - other.y) < 30) << uid << " on " << placed;
    }
  }
  EXPECT_NE(positions(after)[2], positions(after)[3]);
  const FieldPoint air = positions(after)[5];
  EXPECT_TRUE(triangular_maps42::deployment_contains(air, 0, {55, 30}, MODERN));
}

TEST_F(BattleSettling, PendingUnitTakesTheNearestPointOfTheFirstLattice) {
  // One pending soldier: the first phase offers a point, so the unit goes to
  // the nearest clear point of the lattice x = left + 23 + 50k,
  // y = top + 14 + 30m (pitch 2 x (22, 13) + the gap).
  const std::string map(MODERN);
  const FieldRect zone = supplied_maps32::zone(*testing_support::packaged_maps(), map, "ffa3", 0);
  std::vector<BattleUnit> none;
  battle_navigation navigation(none, match_format::bounds(*testing_support::packaged_maps(), "ffa3", map), {}, map);
  const FieldPoint from{1500, 60};
  FieldPoint expected{-1, -1};
  std::int64_t best = -1;
  for (int x = zone.position.x + 23; x < zone.position.x + zone.size.x - 22; x += 50) {
    for (int y = zone.position.y + 14; y < zone.position.y + zone.size.y - 13; y += 30) {
      const FieldPoint point{x, y};
      const bool clear =
          triangular_maps42::deployment_contains(point, 0, INFANTRY, map) && navigation.point_clear(point, INFANTRY);
      if (!clear) continue;
      const std::int64_t d = std::int64_t{x - from.x} * (x - from.x) + std::int64_t{y - from.y} * (y - from.y);
      if (best < 0 || d < best) {
        best = d;
        expected = {x, y};
      }
    }
  }
  ASSERT_GE(best, 0);
  EXPECT_EQ(positions(settle({soldier(0, from.x, from.y)}, "ffa3", MODERN))[0], expected);
}

TEST_F(BattleSettling, OlderThreePlayerMapLeavesAirUnitsAlone) {
  const std::string map = "triangular41_swamp_huts";
  const std::vector<FieldObstacle> obstacles = battlefields::obstacles(*testing_support::packaged_maps(), map, "ffa3");
  ASSERT_FALSE(obstacles.empty());
  const FieldObstacle& rock = obstacles.front();
  const std::vector<BattleUnit> units{flyer(0, rock.x, rock.y), flyer(1, 10, 10)};
  EXPECT_EQ(positions(settle(units, "ffa3", map, obstacles)), positions(units));
}

TEST_F(BattleSettling, TooFewLatticePointsAreShared) {
  // A rock leaves only a strip of the seat's corner free: more pending
  // units than clear points, so points are used a second time.
  const FieldRect zone = triangular_maps42::zone(0, MODERN);
  std::vector<BattleUnit> units;
  for (int i = 0; i < 150; ++i) units.push_back(soldier(i, 1500, 60, 0, 0));
  const int strip_top = zone.position.y + zone.size.y - 60;
  const FieldObstacle rock = box(zone.position.x + zone.size.x / 2, (zone.position.y + strip_top) / 2,
                                 zone.size.x, (strip_top - zone.position.y) / 2);
  const std::vector<BattleUnit> after = settle(units, "ffa3", MODERN, {rock});
  std::set<std::pair<int, int>> distinct;
  for (const BattleUnit& unit : after) {
    EXPECT_NE((FieldPoint{unit.x, unit.y}), (FieldPoint{1500, 60}));
    EXPECT_TRUE(triangular_maps42::deployment_contains({unit.x, unit.y}, 0, INFANTRY, MODERN));
    distinct.insert({unit.x, unit.y});
  }
  EXPECT_LT(distinct.size(), after.size());
  EXPECT_GT(distinct.size(), 1u);
}

TEST_F(BattleSettling, CrowdedZoneFallsBackToTheStagingArea) {
  // More pending units than the deployment rectangle's lattice holds: they
  // go to the larger staging area, some beyond the rectangle.
  const std::string map = "supplied32_swamp_huts";
  const FieldRect zone = supplied_maps32::zone(*testing_support::packaged_maps(), map, "duel", 0);
  const FieldRect staging = supplied_maps32::staging_area(*testing_support::packaged_maps(), map, "duel", 0);
  const int lattice = (zone.size.x / 50 + 1) * (zone.size.y / 30 + 1);  // more than any phase offers
  std::vector<BattleUnit> units;
  for (int i = 0; i < lattice; ++i) units.push_back(soldier(i, 10, 10, 0, 0));
  const std::vector<BattleUnit> after = settle(units, "duel", map, battlefields::obstacles(*testing_support::packaged_maps(), map, "duel"));
  int outside_zone = 0;
  for (const BattleUnit& unit : after) {
    const FieldPoint at{unit.x, unit.y};
    EXPECT_TRUE(at.x > staging.position.x && at.x < staging.position.x + staging.size.x && at.y > staging.position.y &&
                at.y < staging.position.y + staging.size.y);
    outside_zone += at.x < zone.position.x || at.x >= zone.position.x + zone.size.x || at.y < zone.position.y ||
                    at.y >= zone.position.y + zone.size.y;
  }
  EXPECT_GT(outside_zone, 0);
}

TEST_F(BattleSettling, NoClearPointKeepsPendingUnitsInPlace) {
  const std::vector<BattleUnit> units{soldier(0, 1500, 60), soldier(1, 300, 1300)};
  EXPECT_EQ(positions(settle(units, "ffa3", MODERN, {box(1500, 750, 1500, 750)})), positions(units));
}

}  // namespace
}  // namespace brevanox
