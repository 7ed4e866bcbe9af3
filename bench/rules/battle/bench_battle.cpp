// Battle tick cost at the sizes the rules allow: median and worst tick, cost
// per unit-tick, heap allocations per tick in steady state, and a whole round
// fast-forwarded.
//   (a) duel, 2 × 25 groups × 73 units, plain field
//   (b) ffa4 on an older prop map, 4 × 48 groups × 73 mixed units (14,016)
//   (c) a typical battle of about 1,000 units
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "rules/catalogue/army_group.h"
#include "rules/battle/battle_sim.h"
#include "rules/catalogue/roster.h"
#include "bench_maps.h"
#include "counting_allocator.h"  // a steady tick must allocate nothing

namespace {

using namespace brevanox;

std::int64_t _now_usec() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The mobile units of a faction, in catalogue order.
std::vector<std::string_view> _mobile(std::string_view faction) {
  std::vector<std::string_view> ids;
  for (std::string_view id : roster::for_faction(faction)) {
    if (!roster::get_unit(id).stationary) ids.push_back(id);
  }
  return ids;
}

std::vector<ArmyGroup> _army(std::string_view faction, int groups, int count, int offset) {
  const std::vector<std::string_view> ids = _mobile(faction);
  std::vector<ArmyGroup> army;
  for (int g = 0; g < groups; ++g) {
    ArmyGroup group;
    group.id = std::string(ids[static_cast<std::size_t>(g + offset) % ids.size()]);
    group.cell = g;
    group.count = count;
    army.push_back(group);
  }
  return army;
}

struct Scenario {
  std::string format;
  std::string map;
  std::vector<std::vector<ArmyGroup>> armies;
};

Scenario _duel() {
  return {"duel", "", {_army("Aegis", 25, 73, 0), _army("Forge", 25, 73, 0)}};
}

Scenario _ffa4() {
  return {"ffa4",
          "military_base",
          {_army("Aegis", 48, 73, 0), _army("Forge", 48, 73, 0), _army("Dune", 48, 73, 0),
           _army("Forge", 48, 73, 5)}};
}

Scenario _typical() {
  // Two seats of seven groups of 73: a full-sized battle of the early rounds.
  return {"duel", "", {_army("Dune", 7, 73, 0), _army("Aegis", 7, 73, 3)}};
}

void _ticks(benchmark::State& state, const Scenario& scenario, int ticks) {
  for (auto _ : state) {
    auto battle = battle_sim::create(benchmarks::packaged_maps(), scenario.armies, scenario.format, scenario.map, 300);
    std::vector<double> cost;
    std::int64_t unit_ticks = 0;
    std::int64_t steady_allocations = 0;
    cost.reserve(static_cast<std::size_t>(ticks));
    while (!battle->finished() && static_cast<int>(cost.size()) < ticks) {
      const std::int64_t before = testing_support::heap_allocations.load();
      const auto start = std::chrono::steady_clock::now();
      battle->step();
      cost.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      // The first ticks grow the buffers and meet the ambush arrival at 60.
      if (cost.size() > 70) steady_allocations += testing_support::heap_allocations.load() - before;
      unit_ticks += static_cast<std::int64_t>(battle->units().size());
    }
    std::vector<double> sorted = cost;
    std::sort(sorted.begin(), sorted.end());
    double total = 0.0;
    for (double c : cost) total += c;
    state.counters["units"] = static_cast<double>(battle->units().size());
    state.counters["ticks"] = static_cast<double>(cost.size());
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["worst_ms"] = sorted.back();
    state.counters["ns_per_unit_tick"] = total * 1e6 / static_cast<double>(unit_ticks);
    state.counters["allocs_per_tick"] =
        cost.size() > 70 ? static_cast<double>(steady_allocations) / static_cast<double>(cost.size() - 70) : 0.0;
  }
}

void _round(benchmark::State& state, const Scenario& scenario, int seconds) {
  for (auto _ : state) {
    auto battle = battle_sim::create(benchmarks::packaged_maps(), scenario.armies, scenario.format, scenario.map, seconds);
    battle->set_resolving();
    const auto start = std::chrono::steady_clock::now();
    while (!battle->finished()) battle->advance_resolution(_now_usec, 64, 4000);
    state.counters["round_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["ticks"] = battle->tick();
  }
}

void BM_TickDuel(benchmark::State& state) { _ticks(state, _duel(), 300); }
void BM_TickFfa4(benchmark::State& state) { _ticks(state, _ffa4(), 200); }
void BM_TickTypical(benchmark::State& state) { _ticks(state, _typical(), 600); }
void BM_RoundDuel(benchmark::State& state) { _round(state, _duel(), 45); }
void BM_RoundFfa4(benchmark::State& state) { _round(state, _ffa4(), 45); }
void BM_RoundTypical(benchmark::State& state) { _round(state, _typical(), 45); }

}  // namespace

BENCHMARK(BM_TickDuel)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickFfa4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickTypical)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundDuel)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundFfa4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTypical)->Iterations(1)->Unit(benchmark::kMillisecond);
