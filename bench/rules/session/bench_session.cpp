// The match session's work per decision and per match: the draft deal
// (`offers`), the computer's buying (`auto_buy`), and a whole headless match
// of computer seats from the faction choice to the match winner, battles
// included.
//
// Run by hand on a Release or RelWithDebInfo build:
//   build/default/bench/bench_session --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/battle/battle_sim.h"
#include "rules/session/match_autoplay.h"
#include "rules/format/match_format.h"
#include "rules/session/match_session.h"
#include "rules/maps/triangular_maps42.h"
#include "bench_maps.h"

namespace brevanox {
namespace {

// A fresh match at seat 0's first draft.
match_session _at_draft(std::string_view rules, std::string_view format = "duel", std::string_view map = "",
                        std::int64_t seed = 7) {
  match_session s(benchmarks::packaged_maps(), seed, rules, format, true, true, 5000, triangular_maps42::resolve(map, format), 45);
  match_autoplay::choose_factions(s);
  return s;
}

void BM_Offers(benchmark::State& state, std::string_view rules) {
  const match_session s = _at_draft(rules);
  for (auto _ : state) benchmark::DoNotOptimize(s.offers());
}
BENCHMARK_CAPTURE(BM_Offers, ranked, "ranked");
BENCHMARK_CAPTURE(BM_Offers, open, "open");

// Each iteration buys for one fresh copy of the draft; copies are made in
// batches outside the timing.
void BM_AutoBuy(benchmark::State& state, std::string_view rules) {
  const match_session start = _at_draft(rules);
  std::vector<match_session> copies;
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == copies.size()) {
      state.PauseTiming();
      copies.assign(256, start);
      next = 0;
      state.ResumeTiming();
    }
    copies[next].auto_buy();
    benchmark::DoNotOptimize(copies[next++].state().cash);
  }
}
BENCHMARK_CAPTURE(BM_AutoBuy, ranked, "ranked");
BENCHMARK_CAPTURE(BM_AutoBuy, open, "open");

// A whole match of computer seats: buying, placing, every battle fought to
// its end, every round applied. Formats in match_format::IDS order; the map
// is the plain field or an image map (its three-player twin for "ffa3").
void BM_HeadlessMatch(benchmark::State& state) {
  const std::string_view format = match_format::IDS[static_cast<std::size_t>(state.range(0))];
  const std::string_view map = state.range(1) == 0 ? "" : "supplied32_desert_arena";
  int rounds = 0;
  std::int64_t ticks = 0;
  for (auto _ : state) {
    match_session s = _at_draft("ranked", format, map, 11);
    ticks = 0;
    while (s.state().phase != "complete" && match_autoplay::prepare_round(s)) {
      auto battle = match_autoplay::make_battle(s);
      if (!battle || !match_autoplay::finish_round(s, *battle)) break;
      ticks += battle->tick();
    }
    rounds = s.state().round_number;
    benchmark::DoNotOptimize(s.match_winner());
  }
  state.counters["rounds"] = rounds;
  state.counters["battle_ticks"] = static_cast<double>(ticks);
}
BENCHMARK(BM_HeadlessMatch)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"format", "image_map"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox
