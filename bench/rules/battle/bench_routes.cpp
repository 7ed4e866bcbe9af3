// Path planning inside whole battles: the worst single tick, when many units
// plan at once (the first ticks, a wall or tower dying and dropping every
// route, crowds that jam at the gaps), next to the mean tick.
//
// Each benchmark fights one battle to its end and times every step; the
// counters are milliseconds per tick.
//
// Measured here (RelWithDebInfo, g++ 12, a shared machine):
//   fortified, 600 units:    worst tick  7-13 ms, mean 1.6-2.3 ms
//   fortified, 2,352 units:  worst tick 34-36 ms, mean 19-20 ms (the spacing
//                            pass takes most of every tick at this size)
//   5,856 units all planning at once after every route was dropped: 4-7 ms;
//   the same with every unit marked stuck, so that all of them build crowd
//   routes around up to ~2,000 allies each in one tick: 0.3-0.6 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/catalogue/army_group.h"
#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_routes.h"
#include "rules/battle/battle_sim.h"
#include "rules/battle/battle_unit.h"
#include "bench_maps.h"

namespace brevanox {
namespace {

ArmyGroup group(std::string_view id, int cell, int count) {
  ArmyGroup g;
  g.id = std::string(id);
  g.cell = cell;
  g.count = count;
  return g;
}

// The front row of walls and towers, then `groups` full groups of `unit`
// behind it.
std::vector<ArmyGroup> fortified(std::string_view unit, std::string_view tower, int groups, bool walls) {
  std::vector<ArmyGroup> army;
  int cell = 0;
  if (walls) {
    for (; cell < 8; ++cell) army.push_back(group(cell % 3 == 1 ? tower : "field_wall", cell, 1));
  }
  for (int i = 0; i < groups && cell < 48; ++i, ++cell) army.push_back(group(unit, cell, 73));
  return army;
}

struct Ticks {
  double worst_ms = 0.0;
  double mean_ms = 0.0;
  int worst_tick = 0;
  int ticks = 0;
  int routed_peak = 0;  // most units holding a route after one tick
  int marked_peak = 0;  // most units in crowd recovery after one tick
};

Ticks fight(battle_sim& battle, int limit) {
  Ticks t;
  double total = 0.0;
  while (!battle.finished() && battle.tick() < limit) {
    const auto start = std::chrono::steady_clock::now();
    battle.step();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    total += ms;
    if (ms > t.worst_ms) {
      t.worst_ms = ms;
      t.worst_tick = battle.tick();
    }
    int routed = 0, marked = 0;
    for (const BattleUnit& u : battle.units()) {
      routed += battle.routes().route(u.uid) != nullptr ? 1 : 0;
      marked += battle.routes().crowd_recovery(u.uid) ? 1 : 0;
    }
    t.routed_peak = std::max(t.routed_peak, routed);
    t.marked_peak = std::max(t.marked_peak, marked);
  }
  t.ticks = battle.tick();
  t.mean_ms = t.ticks > 0 ? total / t.ticks : 0.0;
  return t;
}

void report(benchmark::State& state, const Ticks& t, std::size_t units) {
  state.counters["units"] = static_cast<double>(units);
  state.counters["ticks"] = t.ticks;
  state.counters["worst_tick_ms"] = t.worst_ms;
  state.counters["worst_at"] = t.worst_tick;
  state.counters["mean_tick_ms"] = t.mean_ms;
  state.counters["routed_peak"] = t.routed_peak;
  state.counters["marked_peak"] = t.marked_peak;
}

// range(0): groups of 73 per seat behind the walls; range(1): with walls.
void BM_FortifiedBattle(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const bool walls = state.range(1) != 0;
  const std::vector<std::vector<ArmyGroup>> armies = {fortified("aegis_rifle", "aegis_bastion", groups, walls),
                                                      fortified("forge_line", "forge_watchtower", groups, walls)};
  Ticks t;
  std::size_t units = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<battle_sim> battle = battle_sim::create(benchmarks::packaged_maps(), armies, "duel", "military_base", 45);
    state.ResumeTiming();
    units = battle->units().size();
    t = fight(*battle, 900);
  }
  report(state, t, units);
}
BENCHMARK(BM_FortifiedBattle)->Args({4, 1})->Args({16, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

// The planning burst alone: the fortified battle of 40 groups a seat (5,856
// units) is fought to tick range(0); then every unit that moves plans from
// scratch at once, as after a wall dies and every route is dropped
// (range(1) = 0), or with every unit also marked stuck, so that all of them
// make crowd routes (range(1) = 1). The second pass shows the following tick,
// when the stored routes are only followed.
void BM_ReplanAll(benchmark::State& state) {
  const int at_tick = static_cast<int>(state.range(0));
  const bool crowds = state.range(1) != 0;
  const std::vector<std::vector<ArmyGroup>> armies = {fortified("aegis_rifle", "aegis_bastion", 40, true),
                                                      fortified("forge_line", "forge_watchtower", 40, true)};
  std::unique_ptr<battle_sim> battle = battle_sim::create(benchmarks::packaged_maps(), armies, "duel", "military_base", 45);
  while (battle->tick() < at_tick && !battle->finished()) battle->step();
  const SightTest sight = [&](const BattleUnit& a, const BattleUnit& b) { return battle->terrain_sight(a, b); };

  double first_ms = 0.0, next_ms = 0.0;
  int planners = 0, routed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<BattleUnit> units = battle->units();
    battle_navigation navigation(units, battle->bounds(), battle->navigation().terrain(), battle->battlefield());
    battle_routes routes(navigation);
    for (const BattleUnit& u : units) {
      for (int t = 1; crowds && t <= 21; ++t) routes.observe_motion(u, true, t);
    }
    state.ResumeTiming();
    for (int pass = 0; pass < 2; ++pass) {
      const auto start = std::chrono::steady_clock::now();
      planners = 0;
      for (const BattleUnit& u : units) {
        if (u.hp <= 0 || !u.active || u.stationary || u.visual_target < 0) continue;
        ++planners;
        benchmark::DoNotOptimize(routes.move_delta(u, units[static_cast<std::size_t>(u.visual_target)], sight));
      }
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      (pass == 0 ? first_ms : next_ms) = ms;
    }
    routed = 0;
    for (const BattleUnit& u : units) routed += routes.route(u.uid) != nullptr ? 1 : 0;
  }
  state.counters["planners"] = planners;
  state.counters["routed"] = routed;
  state.counters["replan_all_ms"] = first_ms;
  state.counters["follow_ms"] = next_ms;
}
BENCHMARK(BM_ReplanAll)->ArgsProduct({{1, 100}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

// Crowds on the plain field: no obstacle, so only units found stuck route,
// around their allies.
void BM_PlainFieldCrowds(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  std::vector<std::vector<ArmyGroup>> armies(2);
  for (int cell = 0; cell < groups; ++cell) {
    armies[0].push_back(group(cell % 2 == 0 ? "aegis_rifle" : "aegis_guardian", cell, 73));
    armies[1].push_back(group(cell % 2 == 0 ? "forge_line" : "forge_anvil", cell, 73));
  }
  Ticks t;
  std::size_t units = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<battle_sim> battle = battle_sim::create(benchmarks::packaged_maps(), armies, "duel", "", 45);
    state.ResumeTiming();
    units = battle->units().size();
    t = fight(*battle, 900);
  }
  report(state, t, units);
}
BENCHMARK(BM_PlainFieldCrowds)->Arg(10)->Arg(25)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox
