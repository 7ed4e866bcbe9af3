// Path searches on the largest battle grid (a 3000 x 1500 field), with the
// scattered solid cells of obstacles and crowds; the battle runs up to 17 per
// route it makes.
#include <benchmark/benchmark.h>

#include "platform/core/grid_astar.h"
#include "platform/core/seeded_random.h"

namespace {

brevanox::grid_astar _battle_grid(std::int64_t percent_solid) {
  brevanox::grid_astar grid(146, 71, 20, 50, 50);
  brevanox::seeded_random random(17);
  for (int y = 0; y < grid.rows(); ++y) {
    for (int x = 0; x < grid.columns(); ++x) grid.set_solid(x, y, random.range(0, 99) < percent_solid);
  }
  grid.set_solid(0, 35, false);
  grid.set_solid(145, 35, false);
  return grid;
}

void BM_GridAstarAcrossTheField(benchmark::State& state) {
  auto grid = _battle_grid(state.range(0));
  for (auto _ : state) {
    auto path = grid.find_path({0, 35}, {145, 35});
    benchmark::DoNotOptimize(path.data());
  }
}
BENCHMARK(BM_GridAstarAcrossTheField)->Arg(0)->Arg(20)->Arg(35);

}  // namespace
