#include "rules/battle/battle_spacing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "rules/battle/battle_unit.h"
#include "rules/battle/battle_workers.h"
#include "rules/catalogue/unit_spec.h"

namespace brevanox {
namespace {

using battle_spacing::CellWindow;
using battle_spacing::footprint;
using battle_spacing::HashCells;
using battle_spacing::push_axis;

BattleUnit unit_at(int x, int y, int team = 0, unit_category category = unit_category::infantry,
                   std::string_view kind = "aegis_rifle") {
  BattleUnit unit;
  unit.x = x;
  unit.y = y;
  unit.hp = 100;
  unit.max_hp = 100;
  unit.team = static_cast<std::int16_t>(team);
  unit.category = category;
  unit.kind = kind;
  return unit;
}

std::vector<FieldPoint> positions(const std::vector<BattleUnit>& units) {
  std::vector<FieldPoint> out;
  for (const BattleUnit& unit : units) out.push_back({unit.x, unit.y});
  return out;
}

// The same rules over all pairs, without the hash: the reference that the
// hashed version must match pass for pass.
int brute_force_resolve(std::vector<BattleUnit>& units, FieldPoint bounds, int max_passes) {
  const auto takes_part = [](const BattleUnit& u) { return u.hp > 0 && u.active && !u.stationary; };
  const auto same_layer = [](const BattleUnit& a, const BattleUnit& b) {
    return a.team == b.team && a.is_air() == b.is_air();
  };
  int passes = 0;
  while (passes < max_passes) {
    ++passes;
    bool changed = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
      BattleUnit& a = units[i];
      if (!takes_part(a)) continue;
      const FieldPoint fa = footprint(a);
      for (std::size_t j = i + 1; j < units.size(); ++j) {
        BattleUnit& b = units[j];
        if (!takes_part(b) || !same_layer(a, b)) continue;
        const FieldPoint fb = footprint(b);
        const int ex = fa.x + fb.x + 6;
        const int ey = fa.y + fb.y + 4;
        const int dx = a.x - b.x;
        const int dy = a.y - b.y;
        const int ox = ex - std::abs(dx);
        const int oy = ey - std::abs(dy);
        if (ox <= 0 || oy <= 0) continue;
        const bool horizontal = dx == 0 && dy == 0 ? (i + j) % 2 == 1 : ox * ey <= oy * ex;
        if (horizontal) {
          const auto [na, nb] = push_axis(a.x, b.x, ox, dx > 0 ? 1 : -1, bounds.x - 50);
          a.x = na;
          b.x = nb;
        } else {
          const int direction = dy > 0 ? 1 : dy < 0 ? -1 : (a.team == 0 ? 1 : -1);
          const auto [na, nb] = push_axis(a.y, b.y, oy, direction, bounds.y - 50);
          a.y = na;
          b.y = nb;
        }
        changed = true;
      }
    }
    if (!changed) break;
  }
  return passes;
}

TEST(BattleSpacing, FootprintsByCategoryThenKind) {
  struct Case {
    unit_category category;
    std::string_view kind;
    FieldPoint expected;
  };
  const Case cases[] = {
      {unit_category::air, "forge_bulwark", {55, 30}},   // category is tested first
      {unit_category::infantry, "forge_bulwark", {22, 13}},
      {unit_category::vehicle, "forge_bulwark", {60, 40}},
      {unit_category::vehicle, "aegis_tank", {50, 35}},
      {unit_category::infantry, "field_wall", {22, 13}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(footprint(unit_at(0, 0, 0, c.category, c.kind)), c.expected) << c.kind;
  }
  UnitSpec spec;
  spec.id = "forge_bulwark";
  spec.category = unit_category::vehicle;
  EXPECT_EQ(footprint(spec), (FieldPoint{60, 40}));
}

TEST(BattleSpacing, PushAxisSplitsAndHandsClampedPartToPartner) {
  struct Case {
    int a, b, overlap, direction, maximum;
    std::pair<int, int> expected;
  };
  const Case cases[] = {
      {500, 500, 50, -1, 950, {475, 525}},  // even split
      {500, 500, 31, 1, 950, {516, 485}},   // the first unit takes the larger half
      {50, 60, 40, -1, 950, {50, 100}},     // at the margin: the partner takes it all
      {60, 70, 40, -1, 950, {50, 100}},     // partly clamped
      {940, 930, 40, 1, 950, {950, 900}},   // clamped at the far margin
      {50, 50, 30, 1, 850, {80, 50}},       // b is held at the margin, a takes the rest
  };
  for (const Case& c : cases) {
    EXPECT_EQ(push_axis(c.a, c.b, c.overlap, c.direction, c.maximum), c.expected)
        << c.a << " " << c.b << " " << c.overlap;
  }
}

TEST(BattleSpacing, HashWindowNeighborsAndReindex) {
  EXPECT_EQ(battle_spacing::search_window(100, 100, {50, 30}), (CellWindow{0, 2, 2, 4}));
  EXPECT_EQ(battle_spacing::search_window(10, 10, {50, 30}), (CellWindow{-1, -1, 0, 1}));

  const int columns = 3;
  const int rows = 2;
  HashCells cells(static_cast<std::size_t>(columns * rows));
  cells[0] = {7, 2};
  cells[1] = {5};
  cells[4] = {9, 1};
  // The window is clamped to the hash; only indices above `after`, ascending.
  EXPECT_EQ(battle_spacing::neighbors(cells, {-5, -5, 9, 9}, columns, rows, 1),
            (std::vector<int>{2, 5, 7, 9}));
  EXPECT_EQ(battle_spacing::neighbors(cells, {1, 0, 1, 1}, columns, rows, -1), (std::vector<int>{1, 5, 9}));

  battle_spacing::reindex(cells, 7, 0, 5);
  battle_spacing::reindex(cells, 5, 1, 1);
  EXPECT_EQ(cells[0], (std::vector<int>{2}));
  EXPECT_EQ(cells[1], (std::vector<int>{5}));
  EXPECT_EQ(cells[5], (std::vector<int>{7}));
}

TEST(BattleSpacing, CoincidentUnitsSplitByIndexParityAndTeam) {
  // Indices 0 and 1 (odd sum): across, 25 each way, ending exactly touching.
  std::vector<BattleUnit> pair = {unit_at(500, 400), unit_at(500, 400)};
  battle_spacing::resolve(pair);
  EXPECT_EQ(positions(pair), (std::vector<FieldPoint>{{475, 400}, {525, 400}}));

  // Indices 0 and 2 (even sum): along y; team 0 goes down first, others up.
  for (const int team : {0, 1, 3}) {
    std::vector<BattleUnit> units = {unit_at(500, 400, team), unit_at(100, 100, team),
                                     unit_at(500, 400, team)};
    battle_spacing::resolve(units);
    const int sign = team == 0 ? 1 : -1;
    EXPECT_EQ(positions(units),
              (std::vector<FieldPoint>{{500, 400 + 15 * sign}, {100, 100}, {500, 400 - 15 * sign}}))
        << team;
  }
}

TEST(BattleSpacing, MarginHoldsTheUnitAndItsPartnerTakesTheOverlap) {
  std::vector<BattleUnit> units = {unit_at(50, 400), unit_at(60, 400)};
  battle_spacing::resolve(units);
  EXPECT_EQ(positions(units), (std::vector<FieldPoint>{{50, 400}, {100, 400}}));
}

TEST(BattleSpacing, OnlyLivingArrivedMobileAlliesOfOneLayerPush) {
  struct Case {
    const char* name;
    BattleUnit other;
  };
  BattleUnit enemy = unit_at(505, 400, 1);
  BattleUnit air = unit_at(505, 400, 0, unit_category::air);
  BattleUnit dead = unit_at(505, 400);
  dead.hp = 0;
  BattleUnit reserve = unit_at(505, 400);
  reserve.active = false;
  BattleUnit structure = unit_at(505, 400, 0, unit_category::vehicle, "aegis_tower");
  structure.stationary = true;
  const Case cases[] = {{"enemy", enemy}, {"air over ground", air}, {"dead", dead},
                        {"reserve", reserve}, {"structure", structure}};
  for (const Case& c : cases) {
    std::vector<BattleUnit> units = {unit_at(500, 400), c.other};
    battle_spacing::Workspace workspace;
    EXPECT_EQ(workspace.resolve(units, {1000, 900}), 1) << c.name;
    EXPECT_EQ(positions(units), (std::vector<FieldPoint>{{500, 400}, {505, 400}})) << c.name;
  }
  // Allied seats that share a team push each other.
  std::vector<BattleUnit> allies = {unit_at(500, 400, 1), unit_at(500, 400, 1)};
  allies[1].owner = 2;
  battle_spacing::resolve(allies);
  EXPECT_EQ(positions(allies), (std::vector<FieldPoint>{{475, 400}, {525, 400}}));
}

TEST(BattleSpacing, StopsAfterAQuietPassAndAtTwelvePasses) {
  std::vector<BattleUnit> apart = {unit_at(100, 100), unit_at(300, 100), unit_at(100, 300)};
  battle_spacing::Workspace workspace;
  EXPECT_EQ(workspace.resolve(apart, {1000, 900}), 1);

  // A packed column against the top margin cannot clear in twelve passes.
  std::vector<BattleUnit> packed(60, unit_at(500, 60));
  EXPECT_EQ(workspace.resolve(packed, {1000, 900}), 12);
  bool overlap_left = false;
  for (std::size_t i = 0; i < packed.size(); ++i) {
    for (std::size_t j = i + 1; j < packed.size(); ++j) {
      overlap_left |= std::abs(packed[i].x - packed[j].x) < 50 && std::abs(packed[i].y - packed[j].y) < 30;
    }
  }
  EXPECT_TRUE(overlap_left);
}

// A pass depends on the positions alone, so the separation may stop once a
// pass repeats: it must still end exactly where running every pass ends.
// Each layout stages its repeat (checked against the all-pairs passes), and
// every pass limit gives both parities of the passes left after it.
TEST(BattleSpacing, StoppingAtARepeatEndsWhereEveryPassEnds) {
  enum class Repeat { none, fixed_point, two_cycle };
  struct Case {
    const char* name;
    FieldPoint bounds;
    std::vector<FieldPoint> at;
    Repeat repeat;
    int from_pass;  // the pass that first ends on a repeated state
  };
  std::vector<FieldPoint> column(60, FieldPoint{500, 60});
  const Case cases[] = {
      {"stuck between both margins", {100, 100}, {{50, 50}, {50, 50}}, Repeat::fixed_point, 1},
      {"row against a margin", {200, 100}, {{82, 50}, {90, 50}, {52, 50}}, Repeat::fixed_point, 8},
      {"column in a corridor", {100, 160}, {{50, 83}, {50, 59}, {50, 94}, {50, 95}, {50, 52}}, Repeat::two_cycle, 3},
      {"heap in a box", {140, 130}, {{83, 74}, {57, 73}, {74, 75}, {68, 61}, {79, 80}}, Repeat::two_cycle, 6},
      {"packed column", {1000, 900}, column, Repeat::none, 0},
  };
  battle_spacing::Workspace workspace;
  for (const Case& c : cases) {
    std::vector<BattleUnit> units;
    for (const FieldPoint p : c.at) units.push_back(unit_at(p.x, p.y));
    // The states after each all-pairs pass, to confirm what the layout stages.
    std::vector<std::vector<FieldPoint>> states = {positions(units)};
    std::vector<BattleUnit> stepped = units;
    for (int pass = 1; pass <= battle_spacing::MAX_PASSES; ++pass) {
      brute_force_resolve(stepped, c.bounds, 1);
      states.push_back(positions(stepped));
    }
    Repeat seen = Repeat::none;
    int seen_at = 0;
    for (std::size_t k = 1; k < states.size() && seen == Repeat::none; ++k) {
      if (states[k] == states[k - 1]) {
        seen = Repeat::fixed_point;
      } else if (k >= 2 && states[k] == states[k - 2]) {
        seen = Repeat::two_cycle;
      }
      seen_at = static_cast<int>(k);
    }
    ASSERT_EQ(seen, c.repeat) << c.name;
    if (c.repeat != Repeat::none) {
      ASSERT_EQ(seen_at, c.from_pass) << c.name;
    }
    for (int passes = 1; passes <= battle_spacing::MAX_PASSES; ++passes) {
      std::vector<BattleUnit> reference = units;
      std::vector<BattleUnit> hashed = units;
      const int ran = brute_force_resolve(reference, c.bounds, passes);
      EXPECT_EQ(workspace.resolve(hashed, c.bounds, passes), ran) << c.name << ", " << passes << " passes";
      EXPECT_EQ(positions(hashed), positions(reference)) << c.name << ", " << passes << " passes";
    }
  }
}

struct Crowd {
  std::vector<BattleUnit> units;
  FieldPoint bounds;
};

// Dense, mixed crowds: several teams, all categories, some units that take no
// part, and with `strays` a few units outside the field.
Crowd random_crowd(unsigned seed, int count, FieldPoint bounds, int spread, bool strays = true) {
  std::mt19937 random(seed);
  const auto draw = [&](int low, int high) {
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
  };
  static constexpr std::string_view KINDS[] = {"aegis_rifle", "aegis_tank", "forge_bulwark",
                                               "dune_hornet"};
  Crowd crowd{{}, bounds};
  const int cx = draw(spread, bounds.x - spread);
  const int cy = draw(spread, bounds.y - spread);
  for (int i = 0; i < count; ++i) {
    const int kind = draw(0, 3);
    const unit_category category = kind == 0   ? unit_category::infantry
                                  : kind == 3 ? unit_category::air
                                              : unit_category::vehicle;
    const int x = cx + draw(-spread, spread);
    const int y = cy + draw(-spread / 2, spread / 2);
    const int team = draw(0, 3);
    BattleUnit unit = unit_at(x, y, team, category, KINDS[kind]);
    if (draw(0, 9) == 0) {  // anywhere, even off the field
      unit.x = strays ? draw(-60, bounds.x + 60) : draw(0, bounds.x);
    }
    if (draw(0, 19) == 0) unit.hp = 0;
    if (draw(0, 19) == 0) unit.active = false;
    if (draw(0, 19) == 0) unit.stationary = true;
    if (draw(0, 4) == 0 && i > 0) {  // stacked exactly on an earlier unit
      unit.x = crowd.units[static_cast<std::size_t>(i - 1)].x;
      unit.y = crowd.units[static_cast<std::size_t>(i - 1)].y;
    }
    crowd.units.push_back(unit);
  }
  return crowd;
}

// Crowds wholly on the field are searched with coarser cells than crowds with
// strays off it; both must give the all-pairs result.
TEST(BattleSpacing, HashedPassesMatchAllPairsOnRandomCrowds) {
  const FieldPoint fields[] = {{1000, 900}, {1400, 1300}, {3000, 1500}};
  battle_spacing::Workspace workspace;  // reused across fields, sizes and cell sizes
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const FieldPoint bounds = fields[seed % 3];
    const bool strays = seed % 2 == 0;
    const Crowd crowd = random_crowd(seed, 40 + static_cast<int>(seed % 12) * 25, bounds,
                                     60 + static_cast<int>(seed % 4) * 90, strays);
    for (int passes = 1; passes <= battle_spacing::MAX_PASSES; ++passes) {
      std::vector<BattleUnit> hashed = crowd.units;
      std::vector<BattleUnit> reference = crowd.units;
      const int ran = workspace.resolve(hashed, bounds, passes);
      ASSERT_EQ(ran, brute_force_resolve(reference, bounds, passes)) << seed << " " << passes;
      ASSERT_EQ(positions(hashed), positions(reference)) << "seed " << seed << " passes " << passes;
    }
  }
}

// Named layouts, each large enough for the worker pool: the layers run on
// their own, in parallel, and must still give the all-pairs passes exactly.
TEST(BattleSpacing, LayersOnAPoolMatchAllPairsOnEveryLayout) {
  struct Layout {
    const char* name;
    FieldPoint bounds;
    std::vector<BattleUnit> units;
  };
  const auto grid = [](int count, int x0, int y0, int step_x, int step_y, int columns, int teams,
                       const char* kind, unit_category category) {
    std::vector<BattleUnit> units;
    for (int i = 0; i < count; ++i) {
      units.push_back(unit_at(x0 + (i % columns) * step_x, y0 + (i / columns) * step_y, i % teams, category, kind));
    }
    return units;
  };
  std::vector<Layout> layouts;
  // Two armies packed far tighter than their footprints.
  layouts.push_back({"crowded", {1000, 900},
                     grid(600, 300, 250, 9, 6, 40, 2, "aegis_rifle", unit_category::infantry)});
  // Apart across, barely touching along y.
  layouts.push_back({"sparse", {3000, 1500},
                     grid(400, 80, 80, 118, 72, 24, 4, "aegis_tank", unit_category::vehicle)});
  // Pressed into a corner and along the edges, some beyond them.
  {
    std::vector<BattleUnit> edge = grid(300, 40, 40, 7, 5, 30, 3, "aegis_rifle", unit_category::infantry);
    std::vector<BattleUnit> far = grid(300, 1390, 300, -4, 6, 20, 3, "aegis_tank", unit_category::vehicle);
    edge.insert(edge.end(), far.begin(), far.end());
    layouts.push_back({"edge of field", {1400, 1300}, std::move(edge)});
  }
  // Infantry, vehicles, bulwarks and fliers of four teams mixed in one heap.
  {
    static constexpr std::string_view KINDS[] = {"aegis_rifle", "aegis_tank", "forge_bulwark", "dune_hornet"};
    static constexpr unit_category CATEGORIES[] = {unit_category::infantry, unit_category::vehicle,
                                                   unit_category::vehicle, unit_category::air};
    std::vector<BattleUnit> mixed;
    for (int i = 0; i < 700; ++i) {
      const int k = (i * 7) % 4;
      mixed.push_back(unit_at(500 + (i * 37) % 260, 400 + (i * 53) % 170, (i / 3) % 4, CATEGORIES[k], KINDS[k]));
    }
    layouts.push_back({"mixed radii", {1000, 900}, std::move(mixed)});
  }
  worker_pool pool(4);
  battle_spacing::Workspace workspace;
  for (const Layout& layout : layouts) {
    for (const int passes : {1, 3, battle_spacing::MAX_PASSES}) {
      std::vector<BattleUnit> reference = layout.units;
      const int ran = brute_force_resolve(reference, layout.bounds, passes);
      for (worker_pool* workers : {static_cast<worker_pool*>(nullptr), &pool}) {
        std::vector<BattleUnit> hashed = layout.units;
        EXPECT_EQ(workspace.resolve(hashed, layout.bounds, passes, workers), ran) << layout.name;
        EXPECT_EQ(positions(hashed), positions(reference))
            << layout.name << ", " << passes << " passes, " << (workers ? "pool" : "one thread");
      }
    }
  }
}

// A layer of more than 4,096 members keeps its cells as lists, a smaller one
// as bit-sets; a workspace moving between the two forms, in one call and
// from call to call, must still give the all-pairs passes.
TEST(BattleSpacing, LayersOfEitherCellFormMatchAllPairs) {
  const FieldPoint bounds{3000, 1500};
  std::vector<BattleUnit> large;
  for (int i = 0; i < 4600; ++i) {  // team 0 beyond the bit-set form, team 1 within it
    const int team = i % 14 == 0 ? 1 : 0;
    large.push_back(unit_at(1000 + (i % 100) * 9, 500 + (i / 100) * 6, team));
  }
  const Crowd small = random_crowd(7, 500, {1000, 900}, 150, false);
  struct Case {
    std::vector<BattleUnit> units;
    FieldPoint bounds;
    std::vector<BattleUnit> reference;
    int passes = 0;
  };
  std::array<Case, 2> cases{Case{large, bounds, large}, Case{small.units, small.bounds, small.units}};
  for (Case& c : cases) c.passes = brute_force_resolve(c.reference, c.bounds, 4);
  battle_spacing::Workspace workspace;
  for (const Case* c : {&cases[0], &cases[1], &cases[0]}) {
    std::vector<BattleUnit> hashed = c->units;
    EXPECT_EQ(workspace.resolve(hashed, c->bounds, 4), c->passes) << c->units.size();
    EXPECT_EQ(positions(hashed), positions(c->reference)) << c->units.size();
  }
}

TEST(BattleSpacing, EnemiesNeverMoveAndAlliesStayInsideTheMargins) {
  for (unsigned seed = 100; seed < 106; ++seed) {
    Crowd crowd = random_crowd(seed, 300, {1000, 900}, 120);
    for (BattleUnit& unit : crowd.units) {  // keep everyone on the field this time
      unit.x = std::clamp(unit.x, 50, 950);
    }
    // Every unit on a team of its own: nobody may push anybody.
    std::vector<BattleUnit> enemies = crowd.units;
    for (std::size_t i = 0; i < enemies.size(); ++i) enemies[i].team = static_cast<std::int16_t>(i);
    const std::vector<FieldPoint> before = positions(enemies);
    battle_spacing::resolve(enemies, crowd.bounds);
    EXPECT_EQ(positions(enemies), before);

    battle_spacing::resolve(crowd.units, crowd.bounds);
    for (const BattleUnit& unit : crowd.units) {
      EXPECT_GE(unit.x, 50);
      EXPECT_LE(unit.x, 950);
      EXPECT_GE(unit.y, 50);
      EXPECT_LE(unit.y, 850);
    }
  }
}

}  // namespace
}  // namespace brevanox
