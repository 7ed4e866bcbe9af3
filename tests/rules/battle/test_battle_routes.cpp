#include "rules/battle/battle_routes.h"
#include "rules/battle/battle_routes_internal.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_spacing.h"
#include "rules/battle/battle_unit.h"
#include "rules/format/match_format.h"
#include "rules/maps/terrain_shape42.h"
#include "support_battle.h"
#include "support_maps.h"

namespace brevanox {
namespace {

constexpr FieldPoint INFANTRY{22, 13};
constexpr FieldPoint FIELD{1000, 900};

using testing_support::box;

// An infantry unit of team `team` (kind "" counts as plain infantry).
BattleUnit soldier(int uid, int x, int y, int team = 0, int speed = 3) {
  BattleUnit unit;
  unit.uid = uid;
  unit.x = x;
  unit.y = y;
  unit.hp = unit.max_hp = 10;
  unit.speed = speed;
  unit.reach = 150;
  unit.team = static_cast<std::int16_t>(team);
  unit.owner = static_cast<std::int16_t>(team);
  return unit;
}

BattleUnit wall(int uid, int x, int y, int team = 1) {
  BattleUnit unit = soldier(uid, x, y, team, 0);
  unit.stationary = true;
  unit.wall = true;
  unit.category = unit_category::vehicle;
  unit.obstacle_x = 100;
  unit.obstacle_y = 12;
  return unit;
}

const SightTest ALWAYS = [](const BattleUnit&, const BattleUnit&) { return true; };
const SightTest NEVER = [](const BattleUnit&, const BattleUnit&) { return false; };

// A navigation and its routes over a hand-made unit list.
struct Scene {
  std::vector<BattleUnit> units;
  battle_navigation navigation;
  battle_routes routes;

  Scene(std::vector<BattleUnit> list, std::vector<FieldObstacle> terrain = {}, FieldPoint field = FIELD,
        std::string map = "")
      : units(std::move(list)), navigation(units, field, std::move(terrain), std::move(map)), routes(navigation) {}

  BattleUnit& at(int uid) { return units[static_cast<std::size_t>(uid)]; }

  // One tick of a unit chasing `target`: plan, move, observe.
  FieldPoint tick(int uid, int target, int tick_number, const SightTest& sight = {}) {
    const FieldPoint move = routes.move_delta(at(uid), at(target), sight);
    at(uid).x += move.x;
    at(uid).y += move.y;
    routes.observe_motion(at(uid), true, tick_number);
    return move;
  }
};

std::vector<std::uint8_t> solid_cells(const grid_astar& grid) {
  std::vector<std::uint8_t> cells;
  for (int cy = 0; cy < grid.rows(); ++cy) {
    for (int cx = 0; cx < grid.columns(); ++cx) cells.push_back(grid.is_solid(cx, cy) ? 1 : 0);
  }
  return cells;
}

class BattleRoutes : public ::testing::Test {};

TEST_F(BattleRoutes, RegionOfEveryFieldKind) {
  struct Case {
    std::string_view format;
    std::string_view map;
    int columns;
    int rows;
  };
  const Case cases[] = {
      {"duel", "", 46, 41},
      {"ffa3", "", 66, 61},
      {"ffa4", "", 66, 61},
      {"duel", "desert_arena", 66, 56},
      {"ffa4", "swamp", 91, 81},
      {"ffa3", "triangular41_swamp_huts", 146, 71},
      {"ffa3", "triangular42_desert_arena", 146, 71},
  };
  for (const Case& c : cases) {
    const FieldPoint bounds = match_format::bounds(*testing_support::packaged_maps(), c.format, c.map);
    Scene scene({}, {}, bounds, std::string(c.map));
    const grid_astar& grid = scene.routes.grid_for(INFANTRY);
    EXPECT_EQ(grid.columns(), c.columns) << c.format << " " << c.map;
    EXPECT_EQ(grid.rows(), c.rows) << c.format << " " << c.map;
    EXPECT_EQ(grid.cell_position({0, 0}), (GridPoint{50, 50}));
    const GridPoint far = grid.cell_position({grid.columns() - 1, grid.rows() - 1});
    EXPECT_LE(far.x, bounds.x - 50);
    EXPECT_LE(far.y, bounds.y - 50);
  }
  // Image maps take their size from their layout, by the same rule.
  Scene scene({}, {}, {1234, 777}, "supplied32_swamp_huts");
  EXPECT_EQ(scene.routes.grid_for(INFANTRY).columns(), 57);
  EXPECT_EQ(scene.routes.grid_for(INFANTRY).rows(), 34);
}

TEST_F(BattleRoutes, GridMarksCellsInsideTheGrownBoxOnly) {
  // Box 40 × 30 at (500, 450); infantry grids grow it by (32, 23) to
  // [428, 572] × [397, 503]: columns 19 to 26, rows 18 to 22.
  Scene scene({}, {box(500, 450, 40, 30)});
  const grid_astar& grid = scene.routes.grid_for(INFANTRY);
  for (int cy = 15; cy <= 25; ++cy) {
    for (int cx = 16; cx <= 29; ++cx) {
      const bool inside = cx >= 19 && cx <= 26 && cy >= 18 && cy <= 22;
      EXPECT_EQ(grid.is_solid(cx, cy), inside) << cx << "," << cy;
    }
  }
  // A larger clearance gets its own grid, grown further.
  const grid_astar& vehicles = scene.routes.grid_for({50, 35});
  EXPECT_NE(&vehicles, &grid);
  EXPECT_TRUE(vehicles.is_solid(18, 17));
  EXPECT_EQ(&scene.routes.grid_for(INFANTRY), &grid);
}

TEST_F(BattleRoutes, ModernGridsFollowTheFieldTriangle) {
  Scene scene({}, {}, match_format::bounds(*testing_support::packaged_maps(), "ffa3", "triangular42_desert_arena"), "triangular42_desert_arena");
  const grid_astar& grid = scene.routes.grid_for(INFANTRY);
  EXPECT_TRUE(grid.is_solid(0, 0));  // far outside the triangle's top corners
  EXPECT_FALSE(grid.is_solid(grid.nearest_cell(1500, 950)));
}

TEST_F(BattleRoutes, NearestCellRingsAndTies) {
  // Only cell (23, 20) at (510, 450) is solid for the clearance (0, 0).
  Scene scene({}, {box(510, 450, 5, 5)});
  const grid_astar& grid = scene.routes.grid_for({0, 0});
  ASSERT_TRUE(grid.is_solid(23, 20));
  ASSERT_FALSE(grid.is_solid(23, 21));
  const FieldPoint point{512, 452};
  // (23, 21) and (24, 20) lie 328 away; the column met first wins.
  EXPECT_EQ(scene.routes.nearest_cell(point, grid, {0, 0}), (GridCell{23, 21}));
  // A zone that leaves out row 21 (y = 470).
  EXPECT_EQ(scene.routes.nearest_cell(point, grid, {0, 0}, false, {{0, 0}, {1000, 470}}), (GridCell{24, 20}));
  // A zone that holds no free cell position.
  EXPECT_EQ(scene.routes.nearest_cell(point, grid, {0, 0}, false, {{505, 445}, {10, 10}}), battle_routes::NO_CELL);
  // A free centre is taken as it is.
  EXPECT_EQ(scene.routes.nearest_cell({100, 100}, grid, {0, 0}), (GridCell{3, 3}));
}

TEST_F(BattleRoutes, UnitInsideAnObstacleStays) {
  Scene scene({soldier(0, 500, 450), soldier(1, 500, 100, 1)}, {box(500, 450, 60, 40)});
  const grid_astar& grid = scene.routes.grid_for(INFANTRY);
  EXPECT_EQ(scene.routes.nearest_cell({500, 450}, grid, INFANTRY, true), battle_routes::NO_CELL);
  EXPECT_EQ(scene.routes.move_delta(scene.at(0), scene.at(1), ALWAYS), (FieldPoint{0, 0}));
  EXPECT_EQ(scene.routes.route(0), nullptr);
}

TEST_F(BattleRoutes, StructureIsApproachedAtItsGrownBoxPlus25) {
  // Wall 100 × 12, infantry 22 × 13: extent (147, 50). A fast unit arrives
  // on the goal in one tick, so its move shows the goal.
  Scene scene({soldier(0, 500, 700, 0, 400), wall(1, 500, 450), soldier(2, 800, 460, 0, 400)});
  ASSERT_TRUE(scene.navigation.active());
  EXPECT_EQ(scene.routes.move_delta(scene.at(0), scene.at(1), ALWAYS), (FieldPoint{0, -200}));  // to (500, 500)
  EXPECT_EQ(scene.routes.move_delta(scene.at(2), scene.at(1), ALWAYS), (FieldPoint{-153, -10}));  // to (647, 450)
  EXPECT_EQ(scene.routes.route(0), nullptr);

  // Behind a rock and with no probe that serves, the route ends at the free
  // cell nearest that face: (500, 500) rounds to cell (23, 23) at (510, 510).
  Scene blocked({soldier(0, 500, 800, 0, 3), wall(1, 500, 450)}, {box(500, 650, 120, 30)});
  EXPECT_NE(blocked.routes.move_delta(blocked.at(0), blocked.at(1), NEVER), (FieldPoint{0, 0}));
  const GridRoute* route = blocked.routes.route(0);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->goal, (GridCell{23, 23}));
  ASSERT_FALSE(route->path.empty());
  EXPECT_EQ(route->path.back(), (GridCell{23, 23}));
}

TEST_F(BattleRoutes, RouteIsKeptWhileTheStraightWayClears) {
  Scene scene({soldier(0, 500, 800), soldier(1, 500, 200, 1)}, {box(500, 500, 120, 30)});
  const FieldPoint room{INFANTRY.x + 10, INFANTRY.y + 10};
  bool kept_while_clear = false;
  for (int t = 1; t <= 200 && !kept_while_clear; ++t) {
    scene.tick(0, 1, t);
    const FieldPoint here{scene.at(0).x, scene.at(0).y};
    kept_while_clear = scene.routes.route(0) != nullptr && scene.navigation.segment_clear(here, {500, 200}, room);
    // Routed or not, the unit never steps into the rock.
    ASSERT_TRUE(scene.navigation.point_clear(here, INFANTRY)) << t;
  }
  EXPECT_TRUE(kept_while_clear);
}

TEST_F(BattleRoutes, RouteGoesStaleOnlyWhenTheGoalMovesFarOrTheTargetDies) {
  Scene scene({soldier(0, 500, 800), soldier(1, 500, 200, 1), soldier(2, 800, 200, 1)}, {box(500, 500, 120, 30)});
  scene.routes.move_delta(scene.at(0), scene.at(1));
  ASSERT_NE(scene.routes.route(0), nullptr);
  const GridRoute first = *scene.routes.route(0);

  scene.at(1).x += 150;  // within 160 of the route's goal: kept
  scene.routes.move_delta(scene.at(0), scene.at(1));
  EXPECT_EQ(scene.routes.route(0)->goal, first.goal);
  EXPECT_EQ(scene.routes.route(0)->path, first.path);

  // Another target whose goal lies within 160 keeps the route too.
  scene.at(2).x = scene.at(1).x - 10;
  scene.routes.move_delta(scene.at(0), scene.at(2));
  EXPECT_EQ(scene.routes.route(0)->target, first.target);

  scene.at(1).hp = 0;  // its target died: made afresh for the new one
  scene.routes.move_delta(scene.at(0), scene.at(2));
  EXPECT_EQ(scene.routes.route(0)->target, 2);

  scene.at(2).x -= 300;  // moved far: a new goal
  scene.routes.move_delta(scene.at(0), scene.at(2));
  EXPECT_NE(scene.routes.route(0)->goal, first.goal);
}

TEST_F(BattleRoutes, StuckAfterTwentyTicksWithTooLittleProgress) {
  struct Case {
    int step_x;  // moved in total over the 20 ticks
    bool stuck;
  };
  for (const Case c : {Case{0, true}, Case{9, true}, Case{10, false}}) {
    Scene scene({soldier(0, 500, 450)});
    BattleUnit& unit = scene.at(0);
    for (int t = 1; t <= 20; ++t) {
      scene.routes.observe_motion(unit, true, t);
      EXPECT_FALSE(scene.routes.crowd_recovery(0));
    }
    unit.x += c.step_x;
    scene.routes.observe_motion(unit, true, 21);
    EXPECT_EQ(scene.routes.crowd_recovery(0), c.stuck) << c.step_x;
    EXPECT_EQ(scene.routes.progress(0).tick, 21);
  }

  // A tick without a move asked for forgets the mark and the sample; air
  // units never get either.
  Scene scene({soldier(0, 500, 450)});
  for (int t = 1; t <= 21; ++t) scene.routes.observe_motion(scene.at(0), true, t);
  ASSERT_TRUE(scene.routes.crowd_recovery(0));
  scene.routes.observe_motion(scene.at(0), false, 22);
  EXPECT_FALSE(scene.routes.crowd_recovery(0));
  EXPECT_EQ(scene.routes.progress(0).tick, -1);
  scene.at(0).category = unit_category::air;
  for (int t = 23; t <= 50; ++t) scene.routes.observe_motion(scene.at(0), true, t);
  EXPECT_FALSE(scene.routes.crowd_recovery(0));
  EXPECT_EQ(scene.routes.progress(0).tick, -1);
}

// Marks the unit for crowd recovery the way the battle does: 21 ticks of
// asked-for moves without progress.
void mark_stuck(Scene& scene, int uid) {
  for (int t = 1; t <= 21; ++t) scene.routes.observe_motion(scene.at(uid), true, t);
  ASSERT_TRUE(scene.routes.crowd_recovery(uid));
}

TEST_F(BattleRoutes, CrowdEscapeMaskAndSegments) {
  // Allies left, right, above and below a unit at (500, 450), each a box of
  // 28 × 17 (footprint + gap), grown by the unit's footprint to 50 × 30.
  Scene scene({soldier(0, 500, 450), soldier(1, 470, 450), soldier(2, 530, 450), soldier(3, 500, 435),
               soldier(4, 500, 465), soldier(5, 1000 - 60, 450), soldier(6, 500, 450, 1)});
  const CrowdList crowd = battle_routes_internal::crowd_obstacles(scene.routes, scene.at(0));
  // Allies only, 500 × 350 around the unit: the enemy is left out. Boxes
  // are kept by 32-wide bands of x, in uid order within a band.
  const auto ally = [](int x, int y) { return CrowdObstacle{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 28, 17}; };
  EXPECT_EQ(crowd.boxes(), (std::vector<CrowdObstacle>{ally(470, 450), ally(500, 435), ally(500, 465), ally(530, 450),
                                                       ally(940, 450)}));
  EXPECT_EQ(CrowdList({ally(510, 1), ally(500, 2), ally(10, 3)}).boxes(),
            (std::vector<CrowdObstacle>{ally(10, 3), ally(510, 1), ally(500, 2)}));
  const CrowdList sides({ally(470, 450), ally(530, 450), ally(500, 435), ally(500, 465)});
  EXPECT_EQ(battle_routes_internal::crowd_escape_mask({500, 450}, INFANTRY, sides), battle_routes::BOXED_IN);
  EXPECT_EQ(battle_routes_internal::crowd_escape_mask({500, 450}, INFANTRY, CrowdList({ally(470, 450)})), 1);
  EXPECT_EQ(battle_routes_internal::crowd_escape_mask({500, 450}, INFANTRY, CrowdList({ally(500, 465)})), 8);
  EXPECT_EQ(battle_routes_internal::crowd_escape_mask({800, 450}, INFANTRY, sides), 0);

  // Inside the left ally's box: away (right) or across is allowed, into it not.
  const CrowdList left({ally(470, 450)});
  EXPECT_TRUE(battle_routes_internal::crowd_segment_clear(scene.routes, {500, 450}, {540, 450}, INFANTRY, left));
  EXPECT_TRUE(battle_routes_internal::crowd_segment_clear(scene.routes, {500, 450}, {500, 300}, INFANTRY, left));
  EXPECT_FALSE(battle_routes_internal::crowd_segment_clear(scene.routes, {500, 450}, {490, 300}, INFANTRY, left));
  // Outside: a move through the box is barred, one beside it is not.
  EXPECT_FALSE(battle_routes_internal::crowd_segment_clear(scene.routes, {300, 450}, {600, 450}, INFANTRY, left));
  EXPECT_TRUE(battle_routes_internal::crowd_segment_clear(scene.routes, {300, 300}, {600, 300}, INFANTRY, left));
  // The field margin is tested once the first box is passed by from outside.
  EXPECT_FALSE(battle_routes_internal::crowd_segment_clear(scene.routes, {300, 300}, {30, 300}, INFANTRY, left));
  EXPECT_TRUE(battle_routes_internal::crowd_segment_clear(scene.routes, {300, 300}, {30, 300}, INFANTRY, {}));
}

// The crowd tests as the rules state them: every box in list order, the
// terrain tested at the first box that does not hold the start.
bool reference_segment_clear(const battle_navigation& navigation, FieldPoint from, FieldPoint to, FieldPoint p,
                             const std::vector<CrowdObstacle>& crowd) {
  bool tested = false;
  for (const CrowdObstacle& box : crowd) {
    const std::int64_t ex = box.obstacle_x + p.x, ey = box.obstacle_y + p.y;
    const std::int64_t ox = from.x - box.x, oy = from.y - box.y;
    if (std::abs(ox) <= ex && std::abs(oy) <= ey) {
      const bool along_x = std::abs(ox) * ey >= std::abs(oy) * ex;
      if ((along_x ? ox * (to.x - from.x) : oy * (to.y - from.y)) < 0) return false;
      continue;
    }
    if (!tested) {
      tested = true;
      if (!navigation.segment_clear(from, to, p)) return false;
    }
    FieldObstacle shape;
    shape.x = box.x;
    shape.y = box.y;
    shape.obstacle_x = box.obstacle_x;
    shape.obstacle_y = box.obstacle_y;
    if (terrain_shape42::segment_hit(from, to, p, shape)) return false;
  }
  return true;
}

int reference_mask(FieldPoint point, FieldPoint p, const std::vector<CrowdObstacle>& crowd) {
  int mask = 0;
  for (const CrowdObstacle& box : crowd) {
    const std::int64_t ex = box.obstacle_x + p.x, ey = box.obstacle_y + p.y;
    const std::int64_t ox = point.x - box.x, oy = point.y - box.y;
    if (std::abs(ox) > ex || std::abs(oy) > ey) continue;
    const bool along_x = std::abs(ox) * ey >= std::abs(oy) * ex;
    const std::int64_t offset = along_x ? ox : oy;
    if (offset > 0) mask |= along_x ? 1 : 4;
    if (offset < 0) mask |= along_x ? 2 : 8;
  }
  return mask;
}

TEST_F(BattleRoutes, CrowdTestsMatchTheOneBoxAtATimeRule) {
  Scene scene({}, {box(400, 400, 60, 20, 0), box(700, 600, 30, 80, 1)});
  std::mt19937 random(7);
  const auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 40; ++round) {
    std::vector<CrowdObstacle> boxes;
    const int count = draw(1, 60);
    for (int i = 0; i < count; ++i) {
      const bool big = draw(0, 3) == 0;
      boxes.push_back({static_cast<std::int16_t>(draw(60, 940)), static_cast<std::int16_t>(draw(60, 840)),
                       static_cast<std::int16_t>(big ? 66 : 28), static_cast<std::int16_t>(big ? 44 : 17)});
    }
    const CrowdList crowd(boxes);
    for (int query = 0; query < 200; ++query) {
      const FieldPoint p = draw(0, 1) == 0 ? INFANTRY : FieldPoint{50, 35};
      const FieldPoint from{draw(0, 1000), draw(0, 900)};
      // Short moves like a ring's cells, and long ones like shortcuts.
      const int span = draw(0, 1) == 0 ? 60 : 600;
      const FieldPoint to{from.x + draw(-span, span), from.y + draw(-span, span)};
      ASSERT_EQ(battle_routes_internal::crowd_segment_clear(scene.routes, from, to, p, crowd),
                reference_segment_clear(scene.navigation, from, to, p, boxes))
          << round << " " << from.x << "," << from.y << " -> " << to.x << "," << to.y;
      ASSERT_EQ(battle_routes_internal::crowd_escape_mask(from, p, crowd), reference_mask(from, p, boxes));
    }
  }
}

TEST_F(BattleRoutes, CrowdFollowsTheAlliesFromTickToTick) {
  Scene scene({soldier(0, 800, 450), soldier(1, 770, 450), soldier(2, 900, 450)});
  ASSERT_EQ(battle_routes_internal::crowd_obstacles(scene.routes, scene.at(0)).size(), 2u);
  scene.at(1).x = 100;  // moved out of reach
  scene.at(2).hp = 0;  // died
  for (const BattleUnit& u : scene.units) scene.routes.observe_motion(u, true, 1);
  EXPECT_TRUE(battle_routes_internal::crowd_obstacles(scene.routes, scene.at(0)).empty());
  scene.at(1).x = 780;
  for (const BattleUnit& u : scene.units) scene.routes.observe_motion(u, true, 2);
  const CrowdList crowd = battle_routes_internal::crowd_obstacles(scene.routes, scene.at(0));
  ASSERT_EQ(crowd.size(), 1u);
  EXPECT_EQ(crowd.boxes()[0].x, 780);
}

TEST_F(BattleRoutes, BoxedInUnitRoutesWithoutTheCrowd) {
  // Plain field, no obstacle: only a marked unit routes.
  Scene scene({soldier(0, 500, 450), soldier(1, 470, 450), soldier(2, 530, 450), soldier(3, 500, 435),
               soldier(4, 500, 465), soldier(5, 500, 100, 1)});
  ASSERT_FALSE(scene.navigation.active());
  mark_stuck(scene, 0);
  grid_astar& grid = scene.routes.grid_for(INFANTRY);
  const std::vector<std::uint8_t> before = solid_cells(grid);
  const CrowdList crowd = battle_routes_internal::crowd_obstacles(scene.routes, scene.at(0));
  const GridCell start = scene.routes.nearest_cell({500, 450}, grid, INFANTRY, true);
  const GridCell finish = scene.routes.nearest_cell({500, 100}, grid, INFANTRY);
  EXPECT_TRUE(battle_routes_internal::crowd_path(scene.routes, grid, start, finish, INFANTRY, crowd, scene.at(0), scene.at(5), ALWAYS).empty());

  const FieldPoint move = scene.routes.move_delta(scene.at(0), scene.at(5), ALWAYS);
  const GridRoute* route = scene.routes.route(0);
  ASSERT_NE(route, nullptr);
  EXPECT_TRUE(route->crowd.empty());
  EXPECT_FALSE(route->path.empty());
  EXPECT_NE(move, (FieldPoint{0, 0}));
  EXPECT_EQ(solid_cells(grid), before);
}

TEST_F(BattleRoutes, CrowdRouteStepsOutOfTheCrowdAndRestoresTheGrid) {
  // Allies left, right and in front (escape mask 7); the way out is
  // straight down, onto the cell column at x = 510.
  std::vector<BattleUnit> units{soldier(0, 510, 450)};
  for (const FieldPoint at : {FieldPoint{480, 450}, FieldPoint{540, 450}, FieldPoint{510, 435}, FieldPoint{460, 420},
                              FieldPoint{560, 420}, FieldPoint{510, 400}}) {
    units.push_back(soldier(static_cast<int>(units.size()), at.x, at.y));
  }
  units.push_back(soldier(static_cast<int>(units.size()), 510, 100, 1));
  const int enemy = static_cast<int>(units.size()) - 1;
  Scene scene(std::move(units), {box(200, 800, 30, 30)});
  mark_stuck(scene, 0);
  ASSERT_EQ(battle_routes_internal::crowd_escape_mask({510, 450}, INFANTRY, battle_routes_internal::crowd_obstacles(scene.routes, scene.at(0))), 7);
  grid_astar& grid = scene.routes.grid_for(INFANTRY);
  const std::vector<std::uint8_t> before = solid_cells(grid);
  const FieldPoint move = scene.routes.move_delta(scene.at(0), scene.at(enemy), ALWAYS);
  EXPECT_EQ(solid_cells(grid), before);
  const GridRoute* route = scene.routes.route(0);
  ASSERT_NE(route, nullptr);
  EXPECT_FALSE(route->crowd.empty());
  ASSERT_FALSE(route->path.empty());
  EXPECT_EQ(move.x, 0);  // out of the crowd first, away from the allies
  EXPECT_GT(move.y, 0);
}

// The probe search as the rules state it: a path search per probe, the
// fewest cells winning, then the finish cell.
std::vector<GridCell> reference_path(Scene& scene, grid_astar& grid, GridCell start, GridCell finish, FieldPoint p,
                                     const BattleUnit& unit, const BattleUnit& target, const SightTest& sight) {
  std::vector<GridCell> best;
  for (const FieldPoint d : battle_routes::FIRING_PROBES) {
    const FieldPoint point{static_cast<int>(target.x + std::int64_t{d.x} * unit.reach * 85 / 10000),
                           static_cast<int>(target.y + std::int64_t{d.y} * unit.reach * 85 / 20000)};
    const GridCell cell = scene.routes.nearest_cell(point, grid, p);
    if (cell == battle_routes::NO_CELL) continue;
    const GridPoint at = grid.cell_position(cell);
    const std::int64_t dx = at.x - target.x, dy = at.y - target.y;
    if (dx * dx + 4 * dy * dy > std::int64_t{unit.reach} * unit.reach) continue;
    BattleUnit copy = unit;
    copy.x = at.x;
    copy.y = at.y;
    if (!sight(copy, target)) continue;
    std::vector<GridCell> path = grid.find_path(start, cell);
    if (!path.empty() && (best.empty() || path.size() < best.size())) best = std::move(path);
  }
  if (best.empty() && !grid.is_solid(finish)) best = grid.find_path(start, finish);
  return best;
}

// The same with a crowd: its boxes marked in a copy of the grid, the start
// found amid them.
std::vector<GridCell> reference_crowd_path(Scene& scene, const grid_astar& grid, GridCell finish, FieldPoint p,
                                           const CrowdList& crowd, const BattleUnit& unit, const BattleUnit& target,
                                           const SightTest& sight) {
  const FieldPoint position{unit.x, unit.y};
  if (reference_mask(position, p, crowd.boxes()) == 15) return {};
  grid_astar marked = grid;
  const auto ceil20 = [](int v) { return v >= 0 ? (v + 19) / 20 : -(-v / 20); };
  const auto floor20 = [](int v) { return v >= 0 ? v / 20 : -((-v + 19) / 20); };
  for (const CrowdObstacle& c : crowd.boxes()) {
    const int hx = c.obstacle_x + p.x, hy = c.obstacle_y + p.y;
    const int last_x = std::min(grid.columns() - 1, floor20(c.x + hx - 50));
    const int last_y = std::min(grid.rows() - 1, floor20(c.y + hy - 50));
    for (int cx = std::max(0, ceil20(c.x - hx - 50)); cx <= last_x; ++cx) {
      for (int cy = std::max(0, ceil20(c.y - hy - 50)); cy <= last_y; ++cy) marked.set_solid(cx, cy, true);
    }
  }
  const GridCell start = scene.routes.nearest_cell(position, marked, p, true, {}, crowd);
  if (start == battle_routes::NO_CELL) return {};
  return reference_path(scene, marked, start, finish, p, unit, target, sight);
}

TEST_F(BattleRoutes, ProbeSearchMatchesOneSearchPerProbe) {
  // Rocks, and a closed pen in the top left corner around unit 14.
  const std::vector<FieldObstacle> rocks{box(500, 450, 200, 20, 0), box(300, 300, 30, 120, 1), box(720, 330, 60, 60, 2),
                                         box(450, 200, 80, 20, 3),  box(850, 600, 40, 100, 4), box(150, 70, 110, 10, 5),
                                         box(150, 250, 110, 10, 6), box(50, 160, 10, 100, 7),  box(250, 160, 10, 100, 8)};
  std::vector<BattleUnit> units;
  for (int i = 0; i < 12; ++i) units.push_back(soldier(i, 120 + 70 * i, 780 - 15 * (i % 3)));
  units.push_back(soldier(12, 480, 150, 1));
  units.push_back(soldier(13, 900, 120, 1));
  units.push_back(soldier(14, 150, 160));
  Scene scene(std::move(units), rocks);
  // Sight blocked by the boxes of the rocks, as the battle's test does.
  const SightTest sight = [&](const BattleUnit& from, const BattleUnit& to) {
    for (const FieldObstacle& o : rocks) {
      const int steps = 64;
      for (int s = 0; s <= steps; ++s) {
        const int x = from.x + (to.x - from.x) * s / steps;
        const int y = from.y + (to.y - from.y) * s / steps;
        if (std::abs(x - o.x) <= o.obstacle_x && std::abs(y - o.y) <= o.obstacle_y) return false;
      }
    }
    return true;
  };
  const FieldPoint p = INFANTRY;
  grid_astar& grid = scene.routes.grid_for(p);
  int probed = 0;
  int crowd_routes = 0;
  int crowd_changed = 0;
  for (const int uid : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14}) {
    for (const int reach : {60, 150, 300}) {
      for (const int target : {12, 13}) {
        BattleUnit unit = scene.at(uid);
        unit.reach = reach;
        const BattleUnit& enemy = scene.at(target);
        const GridCell start = scene.routes.nearest_cell({unit.x, unit.y}, grid, p, true);
        const GridCell finish = scene.routes.nearest_cell({enemy.x, enemy.y}, grid, p);
        ASSERT_NE(start, battle_routes::NO_CELL);
        const std::vector<GridCell> expected = reference_path(scene, grid, start, finish, p, unit, enemy, sight);
        EXPECT_EQ(battle_routes_internal::crowd_path(scene.routes, grid, start, finish, p, {}, unit, enemy, sight), expected) << uid;
        // Amid the allies of the row, which close most of the field's width.
        const CrowdList crowd = battle_routes_internal::crowd_obstacles(scene.routes, unit);
        const std::vector<std::uint8_t> before = solid_cells(grid);
        const std::vector<GridCell> crowded = reference_crowd_path(scene, grid, finish, p, crowd, unit, enemy, sight);
        EXPECT_EQ(battle_routes_internal::crowd_path(scene.routes, grid, start, finish, p, crowd, unit, enemy, sight), crowded) << uid;
        EXPECT_EQ(solid_cells(grid), before);
        crowd_routes += !crowd.empty() && !crowded.empty();
        crowd_changed += !crowd.empty() && !crowded.empty() && crowded != expected;
        probed += !expected.empty() && expected.back() != finish;
        if (uid == 14) {
          EXPECT_TRUE(expected.empty());  // penned in: no way out
        }
      }
    }
  }
  EXPECT_GT(probed, 10);  // most routes end at a firing point, not at the finish
  EXPECT_GT(crowd_routes, 30);
  EXPECT_GT(crowd_changed, 0) << crowd_routes;
}

TEST_F(BattleRoutes, StuckUnitOnThePlainFieldKeepsRoutingUntilItStops) {
  // A line of allies stands between the unit and its target.
  std::vector<BattleUnit> units{soldier(0, 500, 600)};
  for (int x = 380; x <= 620; x += 50) units.push_back(soldier(static_cast<int>(units.size()), x, 560, 0, 0));
  units.push_back(soldier(static_cast<int>(units.size()), 500, 150, 1));
  const int enemy = static_cast<int>(units.size()) - 1;
  Scene scene(std::move(units));
  mark_stuck(scene, 0);
  for (int t = 22; t < 120; ++t) {
    scene.tick(0, enemy, t, ALWAYS);
    EXPECT_TRUE(scene.routes.crowd_recovery(0)) << t;
  }
  EXPECT_LT(scene.at(0).y, 500);  // round the line
  scene.routes.observe_motion(scene.at(0), false, 120);
  EXPECT_FALSE(scene.routes.crowd_recovery(0));
  EXPECT_EQ(scene.routes.route(0), nullptr);
}

TEST_F(BattleRoutes, StructureDeathDropsGridsAndRoutes) {
  Scene scene({soldier(0, 500, 800), wall(1, 500, 500, 1), soldier(2, 500, 200, 1)});
  scene.routes.move_delta(scene.at(0), scene.at(2));
  ASSERT_NE(scene.routes.route(0), nullptr);
  grid_astar& grid = scene.routes.grid_for(INFANTRY);
  const GridCell on_wall = grid.nearest_cell(500, 500);
  ASSERT_TRUE(grid.is_solid(on_wall));
  scene.navigation.refresh();  // nothing changed: all kept
  EXPECT_NE(scene.routes.route(0), nullptr);
  scene.at(1).hp = 0;
  scene.navigation.refresh();
  EXPECT_EQ(scene.routes.route(0), nullptr);
  EXPECT_FALSE(scene.routes.grid_for(INFANTRY).is_solid(on_wall));
  EXPECT_FALSE(scene.navigation.active());
}

TEST_F(BattleRoutes, WaypointReachedExactlyMovesOnNextTick) {
  // Speed 10 covers 20 weighted units a tick: the unit lands on cell
  // positions and must not stall there.
  Scene scene({soldier(0, 510, 810, 0, 10), soldier(1, 510, 190, 1)}, {box(510, 500, 160, 30)});
  int still = 0;
  for (int t = 1; t <= 120 && scene.at(0).y > 250; ++t) {
    if (scene.tick(0, 1, t) == FieldPoint{0, 0}) ++still;
  }
  EXPECT_EQ(still, 0);
  EXPECT_LE(scene.at(0).y, 250);
}

}  // namespace
}  // namespace brevanox
