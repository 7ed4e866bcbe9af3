// The stage's effects on a recorded scene: one effect frame with every cap
// full (96 projectiles of every style, 120 particles) at 60 frames a second,
// and `shot` for a frame of 300 attack events.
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

constexpr std::array<const char*, 8> SHOOTERS = {"aegis_rifle", "aegis_at",    "forge_mortar", "forge_ember",
                                                 "aegis_laser", "aegis_swift", "dune_haze",    "aegis_horizon"};

std::vector<BattleUnit> crowd() {
  std::vector<BattleUnit> units;
  for (int i = 0; i < 64; ++i) {
    BattleUnit u = battle_sim::make_unit(i % 2 == 0 ? SHOOTERS[static_cast<std::size_t>(i / 2 % 8)] : "forge_line");
    u.uid = i;
    u.owner = static_cast<std::int16_t>(i % 2);
    u.team = u.owner;
    u.x = 100 + (i * 37) % 800;
    u.y = u.owner == 0 ? 650 : 250;
    units.push_back(u);
  }
  return units;
}

std::shared_ptr<battle_stage> stage_with(const std::vector<BattleUnit>& units) {
  auto stage = battle_stage::create();
  stage->setup(std::make_unique<recording_scene>(), nullptr, {704, 1050});
  stage->configure("duel");
  stage->populate(units);
  return stage;
}

BattleEvent attack(const std::vector<BattleUnit>& units, int i) {
  const BattleUnit& source = units[static_cast<std::size_t>((i * 2) % 64)];
  const BattleUnit& target = units[static_cast<std::size_t>((i * 2 + 1) % 64)];
  BattleEvent e;
  e.effect = i % 5 == 0 ? BattleEffect::blast : BattleEffect::shot;
  e.source_uid = source.uid;
  e.target_uid = target.uid;
  e.from = {static_cast<float>(source.x), static_cast<float>(source.y)};
  e.to = {static_cast<float>(target.x), static_cast<float>(target.y)};
  return e;
}

void BM_EffectFrameAtTheCaps(benchmark::State& state) {
  const std::vector<BattleUnit> units = crowd();
  auto stage = stage_with(units);
  // Every style while the part budget allows it, then tracers (one part
  // each) up to the projectile cap.
  for (int i = 0; stage->projectiles.size() < 96 && i < 1000; ++i) {
    const auto left = static_cast<int>(96 - stage->projectiles.size());
    BattleEvent e = attack(units, i);
    if (stage->projectile_meshes + 7 + left > 256) e.source_uid = 0;  // a rifle
    stage->shot(e);
  }
  while (stage->explosions.size() + 10 <= 120) stage->impact_at({0.5, 0.2, 0.0}, Rgba::hex(0xffce73), 0.65);
  while (stage->explosions.size() < 120) stage->dust_at({-0.5, 0.0, 0.0}, 0.5);
  // Nothing lands or ends while measured: the frame animates full lists.
  for (ProjectileRecord& p : stage->projectiles) p.life = 1e9;
  for (ParticleRecord& p : stage->explosions) p.life = 1e9;
  for (auto _ : state) {
    stage->animate(1.0 / 60.0);
    benchmark::DoNotOptimize(stage->explosions.data());
  }
  state.counters["projectiles"] = static_cast<double>(stage->projectiles.size());
  state.counters["particles"] = static_cast<double>(stage->explosions.size());
}
BENCHMARK(BM_EffectFrameAtTheCaps)->Unit(benchmark::kMicrosecond);

void BM_ShotsOfOneFrame(benchmark::State& state) {
  const std::vector<BattleUnit> units = crowd();
  std::vector<BattleEvent> events;
  for (int i = 0; i < 300; ++i) events.push_back(attack(units, i));
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = stage_with(units);
    state.ResumeTiming();
    for (const BattleEvent& e : events) stage->shot(e);
    benchmark::DoNotOptimize(stage->projectiles.data());
    state.PauseTiming();
    stage.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_ShotsOfOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brevanox
