// Separation and straight-move clearance at the battle's sizes: 1,000 units
// and the largest battle the rules allow (four seats of 3,504 units).
//
// Measured here (RelWithDebInfo, g++ 12, a shared machine, ±10% noise),
// plain 64 × 32 cells → the coarser search cells used when every unit
// stands on the field:
//   apart, 1,000:     80 us → 80 us (one pass)
//   settled, 1,000:   2.2-2.6 ms → 1.6 ms
//   packed, 1,000:    6.2-6.4 ms → 5.0 ms
//   settled, 14,016:  180-210 ms → 155-165 ms
//   packed, 14,016:   310-370 ms → 315 ms
// Every crowd case runs all twelve passes. At 14,016 each visit splits
// about ten overlaps (1.7 million per call), so no visit finds its window
// calm and skipping calm units saves nothing. The time goes to mispredicted
// branches, most of them on the per-cell loops that gather candidates, not
// to memory: packed records, flat cells and a two-level candidate set all
// measured within the noise. Cells kept as bit-sets of their layer's members
// (layers up to 4,096) take those loops away: settled 1,000 260-300 us →
// 195 us, packed 1,000 7.3 ms → 4.3 ms, settled 14,016 about 8 % less,
// packed 14,016 unchanged. Bit-set chunks per cell (word, mask) instead
// measured no better than the lists: their loops mispredict as often.
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_spacing.h"
#include "rules/battle/battle_unit.h"

namespace brevanox {
namespace {

constexpr FieldPoint FIELD{1900, 1700};  // older maps with four seats
constexpr int GROUP_SIZE = 73;

struct Kind {
  unit_category category;
  std::string_view id;
};
constexpr Kind KINDS[] = {{unit_category::infantry, "aegis_rifle"},
                          {unit_category::vehicle, "aegis_tank"},
                          {unit_category::air, "dune_hornet"},
                          {unit_category::vehicle, "forge_bulwark"}};

// Four seats in the four quarters of the field, each with its groups in
// blocks of up to 9 × 9 members at the deployment pitch of 50 × 28 around
// formation cells 100 apart, so neighbouring blocks overlap as they do when a
// large battle begins. A full army cannot stand apart on the field at all.
std::vector<BattleUnit> crowd(int count) {
  std::vector<BattleUnit> units;
  units.reserve(static_cast<std::size_t>(count));
  const int per_seat = (count + 3) / 4;
  for (int seat = 0; seat < 4 && static_cast<int>(units.size()) < count; ++seat) {
    const int left = 250 + (seat % 2) * 900;
    const int top = 200 + (seat / 2) * 800;
    for (int member = 0; member < per_seat && static_cast<int>(units.size()) < count; ++member) {
      const int group = member / GROUP_SIZE;
      const int index = member % GROUP_SIZE;
      const Kind& kind = KINDS[group % 4];
      BattleUnit unit;
      unit.uid = static_cast<int>(units.size());
      unit.team = static_cast<std::int16_t>(seat);
      unit.owner = static_cast<std::int16_t>(seat);
      unit.hp = 100;
      unit.speed = 3;
      unit.category = kind.category;
      unit.kind = kind.id;
      unit.x = left + (group % 8) * 100 + (index % 9) * 50 - 200;
      unit.y = top + (group / 8) * 100 + (index / 9) * 28 - 112;
      units.push_back(unit);
    }
  }
  return units;
}

// Times `resolve` on the units; with `restart`, every round starts again
// from those positions.
void time_resolve(benchmark::State& state, std::vector<BattleUnit>& units,
                  const std::vector<BattleUnit>* restart = nullptr) {
  battle_spacing::Workspace workspace;
  int passes = 0;
  for (auto _ : state) {
    if (restart != nullptr) {
      for (std::size_t i = 0; i < units.size(); ++i) {
        units[i].x = (*restart)[i].x;
        units[i].y = (*restart)[i].y;
      }
    }
    passes = workspace.resolve(units, FIELD);
    benchmark::DoNotOptimize(units.data());
  }
  state.counters["passes"] = passes;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Armies that stand apart: the one quiet pass of a calm tick. Each seat's
// units sit on a lattice just wider than the largest footprint; only a
// battle of about 1,000 units fits on the field this way.
void BM_ResolveApart(benchmark::State& state) {
  std::vector<BattleUnit> units = crowd(static_cast<int>(state.range(0)));
  const int per_seat = static_cast<int>(units.size() + 3) / 4;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const int slot = static_cast<int>(i) - units[i].team * per_seat;
    units[i].x = 60 + (slot % 14) * 127;
    units[i].y = 60 + (slot / 14) * 85;
  }
  time_resolve(state, units);
}

// A crowd that has had 20 ticks to spread: at 14,016 units it never can.
void BM_ResolveSettled(benchmark::State& state) {
  std::vector<BattleUnit> units = crowd(static_cast<int>(state.range(0)));
  battle_spacing::Workspace warm_up;
  for (int tick = 0; tick < 20; ++tick) warm_up.resolve(units, FIELD);
  time_resolve(state, units);
}

// The first tick of a battle: packed groups, the full twelve passes.
void BM_ResolvePacked(benchmark::State& state) {
  const std::vector<BattleUnit> start = crowd(static_cast<int>(state.range(0)));
  std::vector<BattleUnit> units = start;
  time_resolve(state, units, &start);
}

// Every unit's straight move of one tick, tested against 30 map obstacles
// and 60 standing structures.
void BM_SegmentClear(benchmark::State& state) {
  std::vector<BattleUnit> units = crowd(static_cast<int>(state.range(0)));
  battle_spacing::Workspace workspace;
  for (int tick = 0; tick < 20; ++tick) workspace.resolve(units, FIELD);
  const std::size_t mobile = units.size();
  for (int i = 0; i < 60; ++i) {
    BattleUnit wall;
    wall.uid = static_cast<int>(units.size());
    wall.hp = 500;
    wall.stationary = true;
    wall.wall = true;
    wall.category = unit_category::infantry;
    wall.kind = "field_wall";
    wall.obstacle_x = 50;
    wall.obstacle_y = 12;
    wall.x = 150 + (i % 10) * 170;
    wall.y = 850 + (i / 10 - 3) * 40;
    units.push_back(wall);
  }
  std::vector<FieldObstacle> terrain;
  for (int i = 0; i < 30; ++i) {
    FieldObstacle rock;
    rock.uid = -1000 - i;
    rock.x = 120 + (i * 337) % 1700;
    rock.y = 120 + (i * 211) % 1500;
    rock.obstacle_x = 40 + (i % 3) * 20;
    rock.obstacle_y = 20 + (i % 4) * 10;
    terrain.push_back(rock);
  }
  const battle_navigation navigation(units, FIELD, terrain);
  int clear = 0;
  for (auto _ : state) {
    clear = 0;
    for (std::size_t i = 0; i < mobile; ++i) {
      const BattleUnit& unit = units[i];
      const FieldPoint from{unit.x, unit.y};
      const FieldPoint to{unit.x + 6 - 12 * (unit.team % 2), unit.y + 3 - 6 * (unit.team / 2)};
      clear += navigation.segment_clear(from, to, battle_spacing::footprint(unit)) ? 1 : 0;
    }
    benchmark::DoNotOptimize(clear);
  }
  state.counters["clear"] = clear;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mobile));
}

BENCHMARK(BM_ResolveApart)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveSettled)->Arg(1000)->Arg(14016)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolvePacked)->Arg(1000)->Arg(14016)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SegmentClear)->Arg(1000)->Arg(14016)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brevanox
