// The binding's tick runs every frame: with nothing due it must cost next to
// nothing, and a burst of answers must not cost a frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "services/binding/memory/memory_binding.h"

namespace brevanox {
namespace {

// A device signed in as a guest, with one subscriber per answer kind that
// matches client data as callers do.
struct signed_in {
  signed_in() {
    binding.initialize("Brevanox", "0.7.0");
    PlatformOptions options;
    options.product_id = options.sandbox_id = options.deployment_id = options.client_id = "bench-0123456789abc";
    options.client_secret = "bench-secret-0123456789";
    binding.create(options);
    binding.subscribe(binding_kind::Login, [this](const Completion& c) { user = c.payload.user_id; });
    binding.create_device_id({"device", ""}, "Brevanox Linux");
    binding.login({"login", ""}, {external_credential::DeviceidAccessToken, "", "Commander"});
    for (int i = 0; i < 4 && user.empty(); ++i) binding.tick();
    binding.subscribe(binding_kind::QueryInvites, [this](const Completion& c) {
      if (c.is_final && c.client_data.size() > 2 && c.local_user_id == user) ++answered;
    });
  }
  memory_world world;
  memory_binding binding{world, "bench"};
  std::string user;
  benchmark::IterationCount answered = 0;
};

void BM_TickNothingDue(benchmark::State& state) {
  signed_in device;
  for (auto _ : state) {
    device.binding.tick();
  }
  state.counters["ns_per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickNothingDue);

void BM_Tick100CompletionsDue(benchmark::State& state) {
  signed_in device;
  std::vector<std::string> tags;
  for (int i = 0; i < 100; ++i) tags.push_back("7:" + std::to_string(i));
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& tag : tags) device.binding.query_invites({tag, device.user});
    state.ResumeTiming();
    device.binding.tick();
  }
  if (device.answered != state.iterations() * 100) state.SkipWithError("answers lost");
}
BENCHMARK(BM_Tick100CompletionsDue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brevanox
