// Imported soldiers: instancing 2,000 of them from their packaged model into a
// recorded scene, and sampling one soldier's joints for one frame while a
// cross-fade runs.
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/core/units/skeleton_clip_player.h"
#include "battle_view/core/units/unit_figure.h"
#include "battle_view/core/units/unit_model.h"
#include "platform/core/package.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace brevanox {
namespace {

constexpr int SOLDIERS = 2000;

void BM_InstanceImportedSoldiers(benchmark::State& state) {
  package::set_root(BREVANOX_ASSET_ROOT);
  for (int seat = 0; seat < 4; ++seat) unit_figure{}.build("aegis_rifle", seat);  // loads and dresses once
  for (auto _ : state) {
    recording_scene scene;
    std::vector<std::unique_ptr<unit_model>> actors;
    actors.reserve(SOLDIERS);
    for (int i = 0; i < SOLDIERS; ++i) {
      actors.push_back(std::make_unique<unit_model>(scene, 0));
      actors.back()->build("aegis_rifle", i % 4, i);
    }
    benchmark::DoNotOptimize(actors.data());
  }
  state.SetItemsProcessed(state.iterations() * SOLDIERS);
}
BENCHMARK(BM_InstanceImportedSoldiers)->Unit(benchmark::kMillisecond);

void BM_SampleSoldierDuringCrossFade(benchmark::State& state) {
  package::set_root(BREVANOX_ASSET_ROOT);
  unit_figure soldier;
  soldier.build("aegis_rifle", 0);
  if (!soldier.animator) {
    state.SkipWithError("the packaged soldier has no clips");
    return;
  }
  skeleton_clip_player player(soldier);
  infantry_aim39 twist(player.chest());
  const vec3 target{8.0f, 1.2f, -6.0f};
  bool walking = false;
  for (auto _ : state) {
    // A new fade every 0.1 s of clip time, so every frame blends two clips.
    if (soldier.animator->weight() >= 1.0f) {
      walking = !walking;
      player.play(walking ? "Walk" : "Run", 0.1f);
    }
    twist.clear();
    player.advance(1.0f / 120.0f);
    twist.apply(target, 1.0f / 120.0f, true);
    benchmark::DoNotOptimize(player.chest());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleSoldierDuringCrossFade);

}  // namespace
}  // namespace brevanox
