// The stage's per-frame sync of a crowded battle on a recorded scene: 2,000,
// 8,000 and 14,016 mixed units (soldiers, tanks, trucks, helicopters) drawn between
// two ticks, aiming at their targets. Items are units synced.
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/scene/recording_scene.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "rules/battle/battle_sim.h"

namespace brevanox {
namespace {

void BM_StageSync(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  constexpr std::array<const char*, 4> KINDS = {"aegis_rifle", "forge_anvil", "aegis_scout", "aegis_kestrel"};
  std::vector<BattleUnit> units;
  for (int i = 0; i < count; ++i) {
    BattleUnit u = battle_sim::make_unit(KINDS[static_cast<std::size_t>(i % 4)]);
    u.owner = static_cast<std::int16_t>(i % 2);
    u.x = 20 + (i * 37) % 960;
    u.y = (u.owner == 0 ? 620 : 60) + (i * 13) % 220;
    units.push_back(u);
  }
  auto battle = battle_sim::create_from_units(nullptr, units, "duel", "", 180);
  auto stage = battle_stage::create();
  stage->setup(std::make_unique<recording_scene>(), nullptr, {704, 1050});
  stage->configure("duel");
  stage->team_ids = battle->team_ids();
  stage->populate(battle->units());
  for (int t = 0; t < 40; ++t) battle->step();  // under way: moving and aiming
  stage->capture_step(*battle);
  battle->step();
  double alpha = 0.0;
  for (auto _ : state) {
    alpha = alpha >= 0.95 ? 0.0 : alpha + 1.0 / 3.0;
    stage->sync(*battle, 1.0 / 60.0, alpha);
    benchmark::DoNotOptimize(stage->audio_events.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StageSync)->Arg(2000)->Arg(8000)->Arg(14016)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox
