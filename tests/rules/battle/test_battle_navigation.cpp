/*
 * Pins down how units move and what stops them, in exact integers. A battle_navigation is built
 * from the unit list, the field's bounds, fixed obstacles and optionally a map name; it keeps
 * looking at the caller's list, so that list has to outlive it, and changes to structures count
 * only after refresh(). The tests go from the square root and the step with its carried remainder
 * to point and segment checks against margin, boxes, polygons and the three-player triangle. The
 * last part compares the indexed obstacle lookup with a plain scan over every obstacle.
 */
#include "rules/battle/battle_navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

#include "rules/battle/battle_unit.h"
#include "rules/maps/terrain_shape42.h"
#include "support_battle.h"

namespace brevanox {
namespace {

constexpr FieldPoint NONE{0, 0};
// Padding is a half size: obstacles grow by 22 on the left and right and by 13 above and below,
// after which the unit can be treated as a point.
constexpr FieldPoint INFANTRY{22, 13};

using testing_support::box;

// The uid matters beyond identity, because the carried remainder of travel_delta is looked up by
// it.
BattleUnit mover(int x, int y, int speed, int uid = 0) {
  BattleUnit unit;
  unit.x = x;
  unit.y = y;
  unit.hp = 10;
  unit.speed = speed;
  unit.uid = uid;
  return unit;
}

// half_x and half_y reach from the centre to the edges. The hp of 10 taken from mover keeps the
// structure alive, and therefore blocking, until a test sets it to 0.
BattleUnit structure(int uid, int x, int y, int half_x, int half_y) {
  BattleUnit unit = mover(x, y, 0, uid);
  unit.stationary = true;
  unit.category = unit_category::vehicle;
  unit.obstacle_x = static_cast<std::int16_t>(half_x);
  unit.obstacle_y = static_cast<std::int16_t>(half_y);
  return unit;
}

// Keeps the order of the query, because the tests on nearby() check the order as well as the
// members.
std::vector<int> uids(std::span<const FieldObstacle* const> found) {
  std::vector<int> out;
  for (const FieldObstacle* obstacle : found) out.push_back(obstacle->uid);
  return out;
}

// Rounds down and gives 0 for negative input. 50000 is the squared length of a (100, 100) way with
// depth doubled, 100² + 200², and its root 223 is the length used in the first travel step below.
TEST(BattleNavigation, IntegerSquareRoot) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {-5, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {99, 9}, {100, 10}, {50000, 223},
      {std::int64_t{1} << 62, std::int64_t{1} << 31}};
  for (const auto& [value, root] : cases) EXPECT_EQ(battle_navigation::integer_sqrt(value), root) << value;
}

TEST(BattleNavigation, TravelCarriesRemaindersAlongTheTrueDirection) {
  std::vector<BattleUnit> units = {mover(0, 0, 3)};
  battle_navigation navigation(units, {1000, 900});
  struct Tick {
    FieldPoint move;
    FieldPoint remainder;
  };
  // Steps are counted in 1/1024 units with a budget of 2 × speed × 1024 = 6144. On the first tick
  // the length is 223, so each axis gets 100 × 6144 / 223 = 2755, which is a move of 2 and a carry
  // of 707. On the second, 98 × 6144 / 219 = 2749 plus 707 makes 3456, a move of 3 and a carry of
  // 384. Without the carry the unit would lose these fractions every tick.
  const Tick ticks[] = {{{2, 2}, {707, 707}}, {{3, 3}, {384, 384}}, {{3, 3}, {65, 65}}, {{2, 2}, {774, 774}}};
  for (const Tick& tick : ticks) {
    const FieldPoint move = navigation.travel_delta(units[0], {100, 100});
    EXPECT_EQ(move, tick.move);
    EXPECT_EQ(navigation.travel_remainder(0), tick.remainder);
    // travel_delta only returns the step. The caller has to apply it, or the next call would start
    // from the old place.
    units[0].x += move.x;
    units[0].y += move.y;
  }
}

TEST(BattleNavigation, TravelEdgeCases) {
  std::vector<BattleUnit> units = {mover(100, 100, 3)};
  battle_navigation navigation(units, {1000, 900});
  BattleUnit& unit = units[0];

  // Twice the speed across, the speed along y.
  EXPECT_EQ(navigation.travel_delta(unit, {500, 100}), (FieldPoint{6, 0}));
  EXPECT_EQ(navigation.travel_delta(unit, {100, 500}), (FieldPoint{0, 3}));

  // Within one tick's budget the unit lands on the point and the carry is gone.
  navigation.travel_delta(unit, {200, 200});
  // Makes sure there is a carry to lose; otherwise the check for NONE after the landing would
  // prove nothing.
  EXPECT_NE(navigation.travel_remainder(0), NONE);
  // The way (3, 1) has the weighted length √(9 + 4), rounded down to 3, which lies within the
  // budget of 2 × 3 = 6.
  EXPECT_EQ(navigation.travel_delta(unit, {103, 101}), (FieldPoint{3, 1}));
  EXPECT_EQ(navigation.travel_remainder(0), NONE);

  // Without speed: no move, no carry.
  navigation.travel_delta(unit, {200, 200});
  // The copy keeps uid 0 and so clears the same stored carry as the original, although it is a
  // different object.
  BattleUnit still = unit;
  still.speed = 0;
  EXPECT_EQ(navigation.travel_delta(still, {200, 200}), NONE);
  EXPECT_EQ(navigation.travel_remainder(0), NONE);

  // Turning back on x drops the x carry and keeps the y carry.
  unit.x = 0;
  unit.y = 0;
  navigation.travel_delta(unit, {100, 100});
  ASSERT_EQ(navigation.travel_remainder(0), (FieldPoint{707, 707}));
  // Puts the unit where the first step took it, so that the carry of 707 on both axes belongs to
  // this position when the goal changes sides on x.
  unit.x = 2;
  unit.y = 2;
  // d = (-102, 98), L = 220: x = -2848 / 1024 with no carry, y = 2736 + 707.
  EXPECT_EQ(navigation.travel_delta(unit, {-100, 100}), (FieldPoint{-2, 3}));
  EXPECT_EQ(navigation.travel_remainder(0), (FieldPoint{-800, 371}));
}

// The margin is 50 on every side with its edges included: x from 50 to 950 and y from 50 to 850.
// The unit's padding does not widen it, since (50, 50) is clear for infantry.
TEST(BattleNavigation, PlainFieldTestsOnlyTheMargin) {
  std::vector<BattleUnit> units;
  const battle_navigation navigation(units, {1000, 900});
  EXPECT_FALSE(navigation.active());
  struct Case {
    FieldPoint point;
    bool clear;
  };
  const Case cases[] = {{{50, 50}, true}, {{950, 850}, true}, {{49, 400}, false},
                        {{951, 400}, false}, {{500, 49}, false}, {{500, 851}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(navigation.point_clear(c.point, INFANTRY), c.clear) << c.point.x << "," << c.point.y;
    // Only the end of a segment must lie inside the margin.
    EXPECT_EQ(navigation.segment_clear({0, 0}, c.point, INFANTRY), c.clear);
  }
}

TEST(BattleNavigation, BoxObstacleClearance) {
  std::vector<BattleUnit> units;
  // Grown by (22, 13): [428, 572] × [417, 483], edges included.
  const battle_navigation navigation(units, {1000, 900}, {box(500, 450, 50, 20)});
  EXPECT_TRUE(navigation.active());
  // The rectangle is given as left, top, width and height: 500 − 50 − 22 = 428 and 450 − 20 − 13 =
  // 417, with sizes 2 × 72 and 2 × 33.
  EXPECT_EQ(battle_navigation::rect_for(navigation.terrain()[0], INFANTRY),
            (FieldRectF{428.0f, 417.0f, 144.0f, 66.0f}));

  const std::pair<FieldPoint, bool> points[] = {
      {{428, 450}, false}, {{427, 450}, true}, {{500, 417}, false}, {{500, 416}, true}, {{572, 483}, false}};
  for (const auto& [point, clear] : points) {
    EXPECT_EQ(navigation.point_clear(point, INFANTRY), clear) << point.x << "," << point.y;
  }

  struct Segment {
    FieldPoint from, to;
    bool clear;
  };
  // All end points lie well inside the margin, so the box alone decides each result. The crossing
  // case meets the grown corner exactly at (428, 417) and ends inside the box.
  const Segment segments[] = {
      {{300, 450}, {700, 450}, false},  // straight through
      {{300, 416}, {700, 416}, true},   // just above
      {{300, 417}, {700, 417}, false},  // grazing the grown edge
      {{300, 300}, {427, 450}, true},   // stops just short
      {{500, 300}, {500, 300}, true},   // no movement, outside
      {{420, 409}, {436, 425}, false},  // crosses the grown corner
      {{420, 410}, {435, 416}, true},   // passes the corner
  };
  for (const Segment& s : segments) {
    EXPECT_EQ(navigation.segment_clear(s.from, s.to, INFANTRY), s.clear)
        << s.from.x << "," << s.from.y << " -> " << s.to.x << "," << s.to.y;
  }
}

TEST(BattleNavigation, PolygonObstacleDecidesInsideItsBox) {
  FieldObstacle triangle = box(500, 500, 100, 100);
  triangle.polygon = {{400.0f, 400.0f}, {600.0f, 400.0f}, {400.0f, 600.0f}};  // clockwise on the field
  std::vector<BattleUnit> units;
  // The slanted edge is the line x + y = 1000. (590, 590) and the segment with x + y = 1150 lie
  // inside the bounding box but beyond that edge, so a test against the box alone would wrongly
  // block them.
  const battle_navigation navigation(units, {1000, 900}, {triangle});
  EXPECT_TRUE(navigation.point_clear({590, 590}, NONE));   // the cut-off corner of the box
  EXPECT_FALSE(navigation.point_clear({450, 450}, NONE));
  EXPECT_FALSE(navigation.point_clear({500, 500}, NONE));  // on the slanted edge
  EXPECT_TRUE(navigation.segment_clear({650, 500}, {500, 650}, NONE));   // through the cut-off corner only
  EXPECT_FALSE(navigation.segment_clear({300, 450}, {700, 450}, NONE));  // across the polygon
}

TEST(BattleNavigation, StructuresBlockWhileAliveAndMinesNever) {
  BattleUnit mine = structure(1, 500, 600, 45, 25);
  mine.mine = true;
  std::vector<BattleUnit> units = {mover(100, 100, 3, 0), mine, structure(2, 500, 300, 50, 12)};
  battle_navigation navigation(units, {1000, 900});
  EXPECT_EQ(navigation.structures(), (std::vector<int>{2}));
  EXPECT_TRUE(navigation.active());
  // After the leading 0 the signature lists uid, x and y of the living structure. The mine does
  // not appear, and neither does the mobile unit.
  EXPECT_EQ(navigation.signature(), (std::vector<std::int32_t>{0, 2, 500, 300}));
  EXPECT_FALSE(navigation.segment_clear({500, 200}, {500, 400}, INFANTRY));
  EXPECT_TRUE(navigation.segment_clear({500, 500}, {500, 700}, INFANTRY));  // over the mine

  // The revision tells whether obstacles have changed: a refresh with the same structures must
  // leave it alone, and the loss of one raises it by exactly 1.
  const std::uint32_t revision = navigation.revision();
  navigation.refresh();  // nothing changed: grids and routes stay
  EXPECT_EQ(navigation.revision(), revision);

  units[2].hp = 0;
  EXPECT_FALSE(navigation.segment_clear({500, 200}, {500, 400}, INFANTRY));  // not before refresh
  navigation.refresh();
  EXPECT_EQ(navigation.revision(), revision + 1);
  EXPECT_EQ(navigation.signature(), (std::vector<std::int32_t>{0}));
  EXPECT_TRUE(navigation.segment_clear({500, 200}, {500, 400}, INFANTRY));
  // With the last living structure gone and no fixed obstacles, the field counts as plain again.
  // The mine does not keep it active.
  EXPECT_FALSE(navigation.active());
}

TEST(BattleNavigation, NearbyUsesTheIndexFromFiveObstacles) {
  std::vector<BattleUnit> units;
  // Four obstacles: every query sees all of them.
  const battle_navigation four(units, {1000, 900},
                               {box(100, 100, 10, 10, 0), box(400, 100, 10, 10, 1),
                                box(700, 100, 10, 10, 2), box(100, 500, 10, 10, 3)});
  // The last argument i of box becomes the uid −1000 − i, so the expected lists can be read back
  // to the order of construction.
  EXPECT_EQ(uids(four.nearby({100, 100}, {100, 100}, NONE)),
            (std::vector<int>{-1000, -1001, -1002, -1003}));

  // Five: queries whose window has fewer cells than that read the index.
  const battle_navigation five(units, {1000, 900},
                               {box(700, 100, 10, 10, 0), box(200, 100, 10, 10, 1),
                                box(128, 400, 10, 10, 2), box(100, 200, 10, 10, 3),
                                box(700, 500, 10, 10, 4)});
  struct Case {
    FieldPoint from, to, padding;
    std::vector<int> expected;
  };
  // The results fit columns 128 wide. The box at x = 128 reaches from 118 to 138 and so lies in
  // two of them, which tests the removal of duplicates. A query from x = 0 to 600 meets columns 0
  // to 4, and five cells are not fewer than five obstacles, so the whole list comes back
  // unfiltered.
  const Case cases[] = {
      {{200, 100}, {200, 100}, NONE, {-1001}},                       // one cell
      {{100, 100}, {200, 200}, NONE, {-1003, -1001}},                // column by column, first met
      {{100, 400}, {200, 400}, NONE, {-1002}},                       // spans both cells, listed once
      {{150, 150}, {150, 150}, {60, 60}, {-1003, -1001}},            // the window grows by the padding
      {{0, 0}, {600, 0}, NONE, {-1000, -1001, -1002, -1003, -1004}},  // five cells: everything
      {{900, 800}, {900, 800}, NONE, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(uids(five.nearby(c.from, c.to, c.padding)), c.expected);
}

TEST(BattleNavigation, IndexedQueriesMatchEveryObstacleOnRandomMaps) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    // Both ends are included. The standard fixes the output of mt19937 but not that of its
    // distributions, so the plain remainder gives the same maps with every library.
    const auto draw = [&](int low, int high) {
      return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
    };
    const FieldPoint bounds{1900, 1700};
    std::vector<FieldObstacle> fixed;
    for (int i = 0; i < 30; ++i) {
      // Each value is drawn into its own variable because C++ leaves the evaluation order of
      // function arguments open; drawing inside the call to box could change the map between
      // compilers. Centres up to 50 outside the field also test obstacles that cross its border.
      const int x = draw(-50, 1950);
      const int y = draw(-50, 1750);
      const int half_x = draw(5, 200);
      const int half_y = draw(5, 120);
      fixed.push_back(box(x, y, half_x, half_y, i));
    }
    std::vector<BattleUnit> units;
    for (int i = 0; i < 10; ++i) {
      const int x = draw(100, 1800);
      const int y = draw(100, 1600);
      units.push_back(structure(i, x, y, 45, 25));
    }
    const battle_navigation navigation(units, bounds, fixed);
    const auto& all = navigation.obstacles();
    ASSERT_EQ(all.size(), 40u);
    for (int query = 0; query < 400; ++query) {
      // Drawing directly is fine here, since braced initialisers are evaluated from left to right.
      const FieldPoint from{draw(0, 1900), draw(0, 1700)};
      const FieldPoint to{from.x + draw(-150, 150), from.y + draw(-150, 150)};
      const FieldPoint padding{draw(0, 60), draw(0, 40)};

      std::vector<const FieldObstacle*> found;
      for (const FieldObstacle* o : navigation.nearby(from, to, padding)) found.push_back(o);
      // Sorted copy, because std::unique only notices equal neighbours.
      std::vector<const FieldObstacle*> unique = found;
      std::sort(unique.begin(), unique.end());
      EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << "duplicates";
      bool segment_hit = false;
      bool point_hit = false;
      // Taken by reference on purpose: nearby() returns pointers into this same list, and the
      // search below compares addresses.
      for (const FieldObstacle& o : all) {
        const bool meets = std::max(from.x, to.x) >= o.x - o.obstacle_x - padding.x &&
                           std::min(from.x, to.x) <= o.x + o.obstacle_x + padding.x &&
                           std::max(from.y, to.y) >= o.y - o.obstacle_y - padding.y &&
                           std::min(from.y, to.y) <= o.y + o.obstacle_y + padding.y;
        // The lookup may return obstacles that do not meet the window, but it must never miss one
        // that does. Only misses and duplicates are therefore errors.
        if (meets) {
          EXPECT_NE(std::find(found.begin(), found.end(), &o), found.end()) << "missed " << o.uid;
        }
        segment_hit |= meets && terrain_shape42::segment_hit(from, to, padding, o);
        point_hit |= terrain_shape42::point_hit(to, padding, o);
      }
      // The margin of 50 on a field of 1900 × 1700. Only the end point counts, for the segment as
      // for the point.
      const bool inside = to.x >= 50 && to.x <= 1850 && to.y >= 50 && to.y <= 1650;
      EXPECT_EQ(navigation.segment_clear(from, to, padding), inside && !segment_hit);
      EXPECT_EQ(navigation.point_clear(to, padding), inside && !point_hit);
    }
  }
}

TEST(BattleNavigation, CurrentThreePlayerMapKeepsUnitsInTheTriangle) {
  std::vector<BattleUnit> units;
  const battle_navigation navigation(units, {3000, 1500}, {}, "triangular42_desert_arena");
  // Active without a single obstacle, because the map's triangle restricts movement too.
  EXPECT_TRUE(navigation.active());
  EXPECT_TRUE(navigation.boundary_clear({1500, 950}));
  EXPECT_FALSE(navigation.boundary_clear({200, 200}));
  EXPECT_TRUE(navigation.point_clear({1500, 200}, INFANTRY));
  EXPECT_TRUE(navigation.boundary_clear({1500, 130}));
  EXPECT_FALSE(navigation.point_clear({1500, 130}, INFANTRY));  // its box pokes out near the apex
  // Only the end point is tested against the triangle.
  EXPECT_TRUE(navigation.segment_clear({200, 200}, {1500, 950}, INFANTRY));
  EXPECT_FALSE(navigation.segment_clear({1500, 950}, {200, 200}, INFANTRY));

  // This map name brings no triangle, so the same corner point (200, 200) is accepted and the
  // field stays plain.
  const battle_navigation older(units, {3000, 1500}, {}, "triangular41_desert_arena");
  EXPECT_FALSE(older.active());
  EXPECT_TRUE(older.boundary_clear({200, 200}));
}

}  // namespace
}  // namespace brevanox
