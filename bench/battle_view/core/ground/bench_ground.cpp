// The stage's configure per battlefield family on the recording scene: the
// first time (the path mask or the camp's merge still to make) and cached.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_maps.h"
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/scene/recording_scene.h"

namespace brevanox {
namespace {

struct Family {
  const char* name;
  const char* format;
  const char* map;
};

const std::vector<Family> FAMILIES = {
    {"plain", "ffa3", ""},
    {"older props", "ffa4", "military_base"},
    {"meadow", "ffa3", "swamp"},
    {"image map", "duel", "supplied32_swamp_huts"},
    {"older three-player", "ffa3", "triangular41_swamp_huts"},
    {"current three-player", "ffa3", "triangular42_swamp_huts"},
};

std::shared_ptr<battle_stage> stage() {
  auto made = battle_stage::create();
  made->setup(std::make_unique<recording_scene>(), nullptr, {704, 1050});
  return made;
}

void configure_family(benchmark::State& state) {
  const Family& f = FAMILIES[static_cast<std::size_t>(state.range(0))];
  const auto& maps = benchmarks::packaged_maps();
  for (auto _ : state) {
    // A fresh stage each time: the recording scene keeps every freed node.
    state.PauseTiming();
    auto s = stage();
    state.ResumeTiming();
    s->configure(f.format, f.map, maps);
    benchmark::DoNotOptimize(s->terrain_root);
  }
  state.SetLabel(f.name);
}

// Registered first, one iteration each: the run-long caches are still empty.
BENCHMARK(configure_family)->Name("configure_first")->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(configure_family)->Name("configure_cached")->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brevanox
