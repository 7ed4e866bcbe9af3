// Spacing and navigation run for every unit in every tick: once their buffers
// have grown to the battle's size, a tick must not allocate. This executable
// counts every allocation made through operator new.
#include <gtest/gtest.h>

#include <vector>

#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_spacing.h"
#include "rules/battle/battle_unit.h"
#include "counting_allocator.h"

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

}  // namespace
}  // namespace brevanox
