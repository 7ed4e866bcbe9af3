// Building the figures of a crowded battle: 2,000 actors of mixed units and
// seats, after the first figure of each unit and seat has filled the caches.
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/core/units/unit_figure.h"
#include "battle_view/core/units/unit_model.h"
#include "rules/catalogue/roster.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace brevanox {
namespace {

constexpr int ACTORS = 2000;

void BM_BuildMixedActors(benchmark::State& state) {
  const auto ids = roster::IDS.size();
  // First figures of every unit and seat: they merge and cache.
  for (std::size_t i = 0; i < ids * 4; ++i) unit_figure{}.build(roster::IDS[i % ids], static_cast<int>(i / ids));
  for (auto _ : state) {
    std::vector<unit_figure> actors(ACTORS);
    for (int i = 0; i < ACTORS; ++i) {
      actors[static_cast<std::size_t>(i)].build(roster::IDS[static_cast<std::size_t>(i) % ids], i % 4, i);
    }
    benchmark::DoNotOptimize(actors.data());
  }
  state.SetItemsProcessed(state.iterations() * ACTORS);
}
BENCHMARK(BM_BuildMixedActors)->Unit(benchmark::kMillisecond);

// The same crowd as actors of a recorded scene, as the stage builds them.
void BM_BuildMixedActorsRecorded(benchmark::State& state) {
  const auto ids = roster::IDS.size();
  for (std::size_t i = 0; i < ids * 4; ++i) unit_figure{}.build(roster::IDS[i % ids], static_cast<int>(i / ids));
  for (auto _ : state) {
    recording_scene scene;
    std::vector<std::unique_ptr<unit_model>> actors;
    actors.reserve(ACTORS);
    for (int i = 0; i < ACTORS; ++i) {
      actors.push_back(std::make_unique<unit_model>(scene, 0));
      actors.back()->build(roster::IDS[static_cast<std::size_t>(i) % ids], i % 4, i);
    }
    benchmark::DoNotOptimize(scene.made_count());
  }
  state.SetItemsProcessed(state.iterations() * ACTORS);
}
BENCHMARK(BM_BuildMixedActorsRecorded)->Unit(benchmark::kMillisecond);

void BM_BuildFirstFigure(benchmark::State& state) {
  // A key never seen before merges every time: the cost of a first figure.
  int seat = 100;
  for (auto _ : state) {
    unit_figure figure;
    figure.build("forge_anvil", seat++);
    benchmark::DoNotOptimize(figure.body);
  }
}
BENCHMARK(BM_BuildFirstFigure)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brevanox
