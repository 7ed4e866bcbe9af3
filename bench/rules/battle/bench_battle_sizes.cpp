// The battle at the sizes the rules allow: the tick at about 1,000, 3,650 and
// 14,016 units (median, mean and worst of the first 300 ticks, the separation's
// passes, pair checks and pushes per tick, the threads that took part and the
// allocations of a warm tick, on the default worker count and on one thread),
// the share of each part of a tick with the separation's cost per pair check,
// a whole round stepped tick by tick against the same round fast-forwarded,
// creation with the separation of its deployment blocks (these three also on
// both worker counts), and the memory the largest battle holds.
//
// The worst tick is the first: the deployment blocks still overlap, so the
// separation runs its full passes over them, and every unit searches for its
// first target without a bound to start from. The route grids are not it.
//
// Run by hand on a Release or RelWithDebInfo build; medians of five runs:
//   build/default/bench/bench_battle_sizes --benchmark_counters_tabular=true
//     --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// (one command line).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "rules/catalogue/army_group.h"
#include "rules/battle/battle_sim.h"
#include "rules/battle/battle_spacing.h"
#include "rules/maps/battlefields.h"
#include "rules/format/match_format.h"
#include "rules/catalogue/roster.h"
#include "bench_maps.h"

// Every allocation of this program is counted, so a benchmark can report the
// bytes a battle holds and the peak it reached while being built.
namespace {
std::atomic<std::int64_t> g_live_bytes{0};
std::atomic<std::int64_t> g_peak_bytes{0};
std::atomic<std::int64_t> g_allocations{0};

void _note_allocation(void* p) {
  if (p == nullptr) return;
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
  const std::int64_t live = g_live_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::int64_t peak = g_peak_bytes.load(std::memory_order_relaxed);
  while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

void _note_release(void* p) {
  if (p == nullptr) return;
  g_live_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

void* _allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  _note_allocation(p);
  return p;
}

void* _allocate_aligned(std::size_t size, std::align_val_t align) {
  const auto alignment = static_cast<std::size_t>(align);
  const std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
  void* p = std::aligned_alloc(alignment, rounded);
  if (p == nullptr) throw std::bad_alloc();
  _note_allocation(p);
  return p;
}

void _release(void* p) noexcept {
  _note_release(p);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return _allocate(size); }
void* operator new[](std::size_t size) { return _allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return _allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return _allocate_aligned(size, align); }
void operator delete(void* p) noexcept { _release(p); }
void operator delete[](void* p) noexcept { _release(p); }
void operator delete(void* p, std::size_t) noexcept { _release(p); }
void operator delete[](void* p, std::size_t) noexcept { _release(p); }
void operator delete(void* p, std::align_val_t) noexcept { _release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { _release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { _release(p); }

namespace brevanox {
namespace {

struct Setup {
  std::string format;
  std::string map;
  std::vector<std::vector<ArmyGroup>> armies;
};

// The faction's units that move, ambushers and healers included.
std::vector<std::string_view> _mobile_units(std::string_view faction) {
  std::vector<std::string_view> out;
  for (std::string_view id : roster::for_faction(faction)) {
    if (!roster::get_unit(id).stationary) out.push_back(id);
  }
  return out;
}

// `units` members per seat in full groups of 73 on the first cells, cycling
// through the seat's faction (seat mod 3) so every army is mixed.
Setup _setup(std::string_view format, std::string_view map, int units_per_seat) {
  Setup s{std::string(format), std::string(map), {}};
  const int seats = match_format::count(format);
  for (int seat = 0; seat < seats; ++seat) {
    const auto ids = _mobile_units(roster::FACTIONS[static_cast<std::size_t>(seat % 3)]);
    std::vector<ArmyGroup> army;
    for (int cell = 0, left = units_per_seat; left > 0; ++cell) {
      ArmyGroup g;
      g.id = std::string(ids[static_cast<std::size_t>(cell) % ids.size()]);
      g.cell = cell;
      g.count = std::min(left, roster::MAX_GROUP);
      left -= g.count;
      army.push_back(std::move(g));
    }
    s.armies.push_back(std::move(army));
  }
  return s;
}

// 1,000 in a duel on the plain field; 3,650 = 2 × 25 × 73, a duel with every
// cell of the plain field full; 14,016 = 4 × 48 × 73, the largest battle: ffa4
// on an older prop map.
Setup _sized(int units) {
  switch (units) {
    case 1000: return _setup("duel", "", 500);
    case 3650: return _setup("duel", "", 25 * 73);
    default: return _setup("ffa4", "military_base", 48 * 73);
  }
}

// threads 0: the battle's default worker count.
std::unique_ptr<battle_sim> _create(const Setup& s, int threads = 0) {
  return battle_sim::create(benchmarks::packaged_maps(), s.armies, s.format, s.map, 300, {}, nullptr, threads);
}

double _ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One iteration is one tick; a finished battle is replaced by a new one out of
// the timing. Median, mean and worst come from every tick timed; a warm tick
// is any tick after the second of its battle.
void BM_BattleTick(benchmark::State& state) {
  const Setup s = _sized(static_cast<int>(state.range(0)));
  const int threads = static_cast<int>(state.range(1));
  auto battle = _create(s, threads);
  if (!battle) {
    state.SkipWithError("set-up refused");
    return;
  }
  std::vector<double> ticks;
  ticks.reserve(static_cast<std::size_t>(state.max_iterations));
  std::int64_t warm_allocations = 0, warm_ticks = 0;
  int worst_tick = 0;
  int threads_used = 1;
  double worst = 0;
  battle_spacing::Counters spacing{};
  for (auto _ : state) {
    if (battle->finished()) {
      state.PauseTiming();
      threads_used = std::max(threads_used, battle->threads_used());
      battle = _create(s, threads);
      state.ResumeTiming();
    }
    const std::int64_t allocations = g_allocations.load(std::memory_order_relaxed);
    const battle_spacing::Counters before = battle->spacing_counters();
    const auto start = std::chrono::steady_clock::now();
    battle->step();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const battle_spacing::Counters& after = battle->spacing_counters();
    spacing.passes += after.passes - before.passes;
    spacing.layer_runs += after.layer_runs - before.layer_runs;
    spacing.pair_checks += after.pair_checks - before.pair_checks;
    spacing.pushes += after.pushes - before.pushes;
    if (battle->tick() > 2) {
      warm_allocations += g_allocations.load(std::memory_order_relaxed) - allocations;
      ++warm_ticks;
    }
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    ticks.push_back(_ms(elapsed));
    if (ticks.back() > worst) {
      worst = ticks.back();
      worst_tick = battle->tick();
    }
  }
  double total = 0;
  for (const double t : ticks) total += t;
  std::sort(ticks.begin(), ticks.end());
  const auto per_tick = [&](std::int64_t n) { return static_cast<double>(n) / static_cast<double>(ticks.size()); };
  state.counters["units"] = static_cast<double>(battle->units().size());
  state.counters["threads"] = battle->threads();
  state.counters["threads_used"] = std::max(threads_used, battle->threads_used());
  // Passes summed over the layers; a layer that stops at a repeat counts the
  // passes it really ran.
  state.counters["layer_passes_per_tick"] = per_tick(spacing.passes);
  state.counters["layers_per_tick"] = per_tick(spacing.layer_runs);
  state.counters["pair_checks_per_tick"] = per_tick(spacing.pair_checks);
  state.counters["pushes_per_tick"] = per_tick(spacing.pushes);
  state.counters["median_ms"] = ticks[ticks.size() / 2];
  state.counters["mean_ms"] = total / static_cast<double>(ticks.size());
  state.counters["worst_ms"] = ticks.back();
  state.counters["worst_tick"] = worst_tick;
  state.counters["warm_allocs_per_tick"] =
      warm_ticks == 0 ? 0.0 : static_cast<double>(warm_allocations) / static_cast<double>(warm_ticks);
}
// 300 ticks cover the approach, the first clash and the ambush arrivals; on
// the default worker count and on one thread.
BENCHMARK(BM_BattleTick)
    ->ArgsProduct({{1000, 3650, 14016}, {0, 1}})
    ->ArgNames({"units", "threads"})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The share of each part of a tick over 300 ticks, in percent of the ticks'
// time. The observer reads the clock around every routing call, which adds a
// little to `routes` and `turns`; the tick benchmark runs without it.
void BM_TickPhases(benchmark::State& state) {
  const Setup s = _sized(static_cast<int>(state.range(0)));
  const int threads = static_cast<int>(state.range(1));
  using phase = battle_sim::tick_phase;
  constexpr int PHASES = battle_sim::TICK_PHASES;
  std::array<double, PHASES> spent{};
  std::int64_t pair_checks = 0;
  for (auto _ : state) {
    spent.fill(0);
    auto battle = _create(s, threads);
    auto current = phase::done;
    auto since = std::chrono::steady_clock::now();
    battle->set_phase_observer([&](phase next) {
      const auto now = std::chrono::steady_clock::now();
      if (current != phase::done) spent[static_cast<std::size_t>(current)] += _ms(now - since);
      current = next;
      since = now;
    });
    const std::int64_t checks_before = battle->spacing_counters().pair_checks;
    for (int t = 0; t < 300 && !battle->finished(); ++t) battle->step();
    pair_checks = battle->spacing_counters().pair_checks - checks_before;
  }
  double total = 0;
  for (const double ms : spent) total += ms;
  // The separation's whole time, candidate finding included, per pair tested;
  // on more than one thread the layers overlap in time, so only the one-thread
  // figure is a cost.
  state.counters["spacing_ns_per_pair_check"] =
      pair_checks == 0 ? 0.0 : spent[static_cast<std::size_t>(phase::spacing)] * 1e6 / static_cast<double>(pair_checks);
  static constexpr std::array<const char*, PHASES> NAMES = {
      "index_%", "turns_%", "routes_%", "damage_%", "spacing_%", "settling_%", "rest_%"};
  for (int p = 0; p < PHASES; ++p) {
    state.counters[NAMES[static_cast<std::size_t>(p)]] = 100.0 * spent[static_cast<std::size_t>(p)] / total;
  }
}
BENCHMARK(BM_TickPhases)
    ->ArgsProduct({{1000, 3650, 14016}, {0, 1}})
    ->ArgNames({"units", "threads"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A whole round, twice: stepped tick by tick with each tick timed (its mean
// tick), then fought again in one fast-forward through advance_resolution
// without a time budget. The fast-forward does the same work as the steps,
// so its rate should match 1000 / whole-round mean; the median of the first
// ticks is no measure of it, the crowded opening being the slow part.
void BM_RoundFastForward(benchmark::State& state) {
  const Setup s = _sized(static_cast<int>(state.range(0)));
  const int threads = static_cast<int>(state.range(1));
  const auto never = [] { return std::int64_t{0}; };
  int ticks = 0;
  double seconds = 0;
  double stepped_ms = 0;
  int stepped_ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto stepped = _create(s, threads);
    while (!stepped->finished()) {
      const auto start = std::chrono::steady_clock::now();
      stepped->step();
      stepped_ms += _ms(std::chrono::steady_clock::now() - start);
    }
    stepped_ticks += stepped->tick();
    auto battle = _create(s, threads);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    battle->set_resolving();
    while (!battle->finished()) battle->advance_resolution(never, 1 << 20, 1);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ticks += battle->tick();
    benchmark::DoNotOptimize(battle->winner());
  }
  const double mean_ms = stepped_ms / static_cast<double>(std::max(stepped_ticks, 1));
  state.counters["ticks"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
  state.counters["ticks_per_s"] = static_cast<double>(ticks) / seconds;
  state.counters["round_mean_ms"] = mean_ms;
  state.counters["1000_per_round_mean"] = 1000.0 / mean_ms;
}
BENCHMARK(BM_RoundFastForward)
    ->ArgsProduct({{1000, 3650, 14016}, {0, 1}})
    ->ArgNames({"units", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Creation of a battle: deployment, the separation of the overlapping
// deployment blocks (its passes, pair checks and pushes, and its whole time
// per pair check on one thread) and start-of-battle settling.
void BM_BattleCreate(benchmark::State& state) {
  const Setup s = _sized(static_cast<int>(state.range(0)));
  const int threads = static_cast<int>(state.range(1));
  battle_spacing::Counters spacing{};
  double seconds = 0;
  int used = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto battle = _create(s, threads);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(battle.get());
    spacing = battle->spacing_counters();
    used = battle->threads_used();
  }
  state.counters["threads"] = used;
  state.counters["layer_passes"] = static_cast<double>(spacing.passes);
  state.counters["pair_checks"] = static_cast<double>(spacing.pair_checks);
  state.counters["pushes"] = static_cast<double>(spacing.pushes);
  state.counters["whole_ns_per_pair_check"] =
      spacing.pair_checks == 0 ? 0.0
                               : seconds * 1e9 / static_cast<double>(state.iterations()) /
                                     static_cast<double>(spacing.pair_checks);
}
BENCHMARK(BM_BattleCreate)
    ->ArgsProduct({{1000, 3650, 14016}, {0, 1}})
    ->ArgNames({"units", "threads"})
    ->Unit(benchmark::kMillisecond);

// Memory of the largest battle: what it holds after creation, after 200
// ticks, and the peak reached on the way (all in MiB, the set-up excluded).
void BM_LargestBattleMemory(benchmark::State& state) {
  const Setup s = _sized(14016);
  constexpr double MIB = 1024.0 * 1024.0;
  double created = 0, fought = 0, peak = 0;
  for (auto _ : state) {
    const std::int64_t base = g_live_bytes.load();
    g_peak_bytes.store(base);
    auto battle = _create(s);
    created = static_cast<double>(g_live_bytes.load() - base) / MIB;
    for (int t = 0; t < 200 && !battle->finished(); ++t) battle->step();
    fought = static_cast<double>(g_live_bytes.load() - base) / MIB;
    peak = static_cast<double>(g_peak_bytes.load() - base) / MIB;
  }
  state.counters["created_MiB"] = created;
  state.counters["after_200_ticks_MiB"] = fought;
  state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_LargestBattleMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox
