// Spacing and navigation run for every unit in every tick: once their buffers
// have grown to the battle's size, a tick must not allocate, nor must a whole
// battle's ticks after its second. This executable counts every allocation
// made through operator new.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_setup.h"
#include "rules/battle/battle_sim.h"
#include "rules/battle/battle_spacing.h"
#include "rules/battle/battle_unit.h"
#include "counting_allocator.h"
#include "support_maps.h"

namespace brevanox {
namespace {

std::vector<BattleUnit> packed_armies() {
  std::vector<BattleUnit> units;
  for (int i = 0; i < 600; ++i) {
    BattleUnit unit;
    unit.uid = i;
    unit.hp = 10;
    unit.speed = 3;
    unit.team = static_cast<std::int16_t>(i % 2);
    unit.category = i % 3 == 0 ? unit_category::infantry : i % 3 == 1 ? unit_category::vehicle : unit_category::air;
    unit.kind = i % 7 == 0 ? "forge_bulwark" : "aegis_rifle";
    unit.x = 300 + (i % 30) * 12;
    unit.y = 200 + (i / 30) * 9;
    units.push_back(unit);
  }
  for (int i = 0; i < 8; ++i) {
    BattleUnit wall;
    wall.uid = static_cast<int>(units.size());
    wall.hp = 100;
    wall.stationary = true;
    wall.wall = true;
    wall.obstacle_x = 50;
    wall.obstacle_y = 12;
    wall.x = 150 + i * 120;
    wall.y = 700;
    units.push_back(wall);
  }
  return units;
}

TEST(BattleMovementAllocations, SteadyTicksAllocateNothing) {
  const std::vector<BattleUnit> start = packed_armies();
  std::vector<BattleUnit> units = start;
  std::vector<FieldObstacle> rocks;
  for (int i = 0; i < 12; ++i) {
    FieldObstacle rock;
    rock.uid = -1000 - i;
    rock.x = 100 + i * 150;
    rock.y = 500 + (i % 3) * 60;
    rock.obstacle_x = 30;
    rock.obstacle_y = 20;
    rocks.push_back(rock);
  }
  battle_spacing::Workspace workspace;
  battle_navigation navigation(units, {1900, 1700}, rocks);

  const auto tick = [&] {
    for (std::size_t i = 0; i < units.size(); ++i) {
      units[i].x = start[i].x;
      units[i].y = start[i].y;
    }
    navigation.refresh();
    int clear = 0;
    for (const BattleUnit& unit : units) {
      if (unit.stationary) continue;
      const FieldPoint move = navigation.travel_delta(unit, {unit.x + 300, 1200});
      const FieldPoint to{unit.x + move.x, unit.y + move.y};
      const FieldPoint padding = battle_spacing::footprint(unit);
      clear += navigation.segment_clear({unit.x, unit.y}, to, padding) ? 1 : 0;
      clear += navigation.point_clear(to, padding) ? 1 : 0;
    }
    return workspace.resolve(units, {1900, 1700}) + clear;
  };
  EXPECT_GT(tick(), 0);  // grows every buffer
  const std::int64_t before = testing_support::heap_allocations.load();
  EXPECT_GT(tick(), 0);
  EXPECT_EQ(testing_support::heap_allocations.load(), before);
}

// Whole battles on the plain field, ground and air, every tick of them after
// the second, the pool's threads running the spacing. Grid routes are left
// out: each unit's route keeps its own path and crowd, which grow the first
// time that unit needs a longer one.
TEST(BattleMovementAllocations, WarmBattleTicksAllocateNothing) {
  for (const char* name : {"duel_plain_modules", "ffa4_plain_air", "duel_stalemate_towers"}) {
    std::ifstream file(std::string(BREVANOX_SOURCE_DIR) + "/tests/rules/golden/" + name + ".json");
    std::stringstream text;
    text << file.rdbuf();
    std::string why;
    const std::optional<BattleSetup> s = battle_setup::parse(*testing_support::packaged_maps(), text.str(), &why);
    ASSERT_TRUE(s) << name << ": " << why;
    auto battle = battle_sim::create(testing_support::packaged_maps(), s->armies, s->format, s->map, s->seconds,
                                     s->teams, nullptr, 4);
    ASSERT_TRUE(battle);
    battle->step();
    battle->step();
    while (!battle->finished()) {
      const std::int64_t before = testing_support::heap_allocations.load();
      battle->step();
      ASSERT_EQ(testing_support::heap_allocations.load(), before) << name << " tick " << battle->tick();
    }
  }
}

}  // namespace
}  // namespace brevanox
