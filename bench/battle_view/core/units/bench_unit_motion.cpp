// One view frame of a crowded battle's actors: 2,000 living actors of one
// kind each (soldiers with leg clips, vehicles, aircraft) moving and aiming
// at frames of 1/60 s on a recorded scene. Items are actor updates.
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/core/units/unit_model.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace brevanox {
namespace {

constexpr int ACTORS = 2000;
constexpr float FRAME = 1.0f / 60.0f;

void run_frames(benchmark::State& state, const char* id, bool clips) {
  recording_scene scene;
  const scene::node units = scene.add_node(0, "Units");
  std::vector<std::unique_ptr<unit_model>> actors;
  for (int i = 0; i < ACTORS; ++i) {
    auto& a = actors.emplace_back(std::make_unique<unit_model>(scene, units));
    a->build(id, i % 2);
    a->set_position({static_cast<float>(i % 50), 0.0f, static_cast<float>(i / 50)});
    a->engaged = true;
    if (clips) a->use_leg_clips({{"Idle", 2.0f}, {"Aim", 1.0f}, {"Walk", 0.8f}, {"Run", 0.6f}, {"Fire", 0.4f}});
  }
  float clock = 0.0f;
  for (auto _ : state) {
    clock += FRAME;
    for (int i = 0; i < ACTORS; ++i) {
      unit_model& a = *actors[static_cast<std::size_t>(i)];
      // Circling slowly, aiming at a point that swings around.
      const float phase = clock * 0.8f + static_cast<float>(i);
      const vec3 velocity{std::cos(phase) * 1.2f, 0.0f, std::sin(phase) * 1.2f};
      const vec3 at = a.position() + velocity * FRAME;
      const vec3 target = at + vec3{std::sin(phase * 0.3f) * 12.0f, 0.0f, std::cos(phase * 0.3f) * 12.0f};
      if (i % 40 == static_cast<int>(clock * 60.0f) % 40) a.fire(target);
      a.update_pose(at, target, 0.7f, FRAME, velocity);
    }
    benchmark::DoNotOptimize(actors.data());
  }
  state.SetItemsProcessed(state.iterations() * ACTORS);
}

void BM_FrameSoldiersWithClips(benchmark::State& state) { run_frames(state, "aegis_rifle", true); }
void BM_FrameSoldiers(benchmark::State& state) { run_frames(state, "aegis_rifle", false); }
void BM_FrameTanks(benchmark::State& state) { run_frames(state, "forge_anvil", false); }
void BM_FrameTrucks(benchmark::State& state) { run_frames(state, "aegis_scout", false); }
void BM_FrameHelicopters(benchmark::State& state) { run_frames(state, "aegis_kestrel", false); }
void BM_FrameJets(benchmark::State& state) { run_frames(state, "aegis_swift", false); }
void BM_FrameTowers(benchmark::State& state) { run_frames(state, "aegis_bastion", false); }
BENCHMARK(BM_FrameSoldiersWithClips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameSoldiers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTanks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTrucks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameHelicopters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameJets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTowers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brevanox
