// The binding's tick runs every frame: with nothing due it must cost next to
// nothing, and a burst of answers must not cost a frame. The largest room
// state crosses P2P within a millisecond of work at each end.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "online/core/room_framing.h"
#include "services/binding/memory/memory_binding.h"
#include "services/p2p_transport.h"

namespace brevanox {
namespace {

// A device signed in as a guest, with one subscriber per answer kind that
// matches client data as callers do.
struct signed_in {
  explicit signed_in(memory_world& shared, const std::string& device) : world(shared), binding(shared, device) {
    binding.initialize("Brevanox", "0.7.0");
    PlatformOptions options;
    options.product_id = options.sandbox_id = options.deployment_id = options.client_id = "bench-0123456789abc";
    options.client_secret = "bench-secret-0123456789";
    binding.create(options);
    binding.subscribe(binding_kind::Login, [this](const Completion& c) { user = c.payload.user_id; });
    binding.subscribe(binding_kind::CreateDeviceId, [](const Completion&) {});
    binding.create_device_id({"device", ""}, "Brevanox Linux");
    binding.tick();
    binding.login({"login", ""}, {external_credential::DeviceidAccessToken, "", "Commander"});
    for (int i = 0; i < 4 && user.empty(); ++i) binding.tick();
    binding.set_p2p_user(user);
    binding.subscribe(binding_kind::QueryInvites, [this](const Completion& c) {
      if (c.is_final && c.client_data.size() > 2 && c.local_user_id == user) ++answered;
    });
  }
  memory_world& world;
  memory_binding binding;
  std::string user;
  benchmark::IterationCount answered = 0;
};

void BM_TickNothingDue(benchmark::State& state) {
  memory_world world;
  signed_in device(world, "bench");
  for (auto _ : state) {
    device.binding.tick();
  }
  state.counters["ns_per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickNothingDue);

void BM_Tick100CompletionsDue(benchmark::State& state) {
  memory_world world;
  signed_in device(world, "bench");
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

// A host and a client joined over P2P, and the largest state a room sends
// (about 168 KB of JSON).
struct p2p_room {
  p2p_room() {
    host.transport.create_server("QVABCDEF012345");
    client.transport.create_client("QVABCDEF012345", host.device.user);
    for (int i = 0; i < 4 && client.transport.status() != transport_status::connected; ++i) frame();
    host.transport.set_target_peer(2);
    state = nlohmann::json{{"type", "state"}, {"pad", std::string(168000, 'x')}}.dump();
  }
  void frame() {
    host.device.binding.tick();
    client.device.binding.tick();
    host.transport.poll();
    client.transport.poll();
  }
  // Splits the state and sends its packets from the host.
  void send(std::uint32_t id) {
    const auto packets = room_framing::split(id, state);
    if (!packets) return;
    for (const auto& packet : *packets) host.transport.send(packet);
  }
  // The client's next tick and poll, and the joined message; its size.
  std::size_t receive() {
    client.device.binding.tick();
    client.transport.poll();
    std::size_t joined = 0;
    while (auto packet = client.transport.take_packet()) {
      if (auto message = reassembler.join(packet->sender, packet->bytes, 0)) joined = message->size();
    }
    return joined;
  }
  struct end {
    end(memory_world& world, const std::string& name) : device(world, name), transport(device.binding) {}
    signed_in device;
    p2p_transport transport;
  };
  memory_world world;
  end host{world, "host"};
  end client{world, "client"};
  std::string state;
  room_framing::room_reassembler reassembler;
};

void BM_LargestStateHostEnd(benchmark::State& state) {
  p2p_room room;
  std::uint32_t id = 0;
  for (auto _ : state) {
    room.send(++id);
    state.PauseTiming();
    if (room.receive() != room.state.size()) state.SkipWithError("state not delivered in the next tick");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LargestStateHostEnd)->Unit(benchmark::kMicrosecond);

void BM_LargestStateClientEnd(benchmark::State& state) {
  p2p_room room;
  std::uint32_t id = 0;
  for (auto _ : state) {
    state.PauseTiming();
    room.send(++id);
    state.ResumeTiming();
    if (room.receive() != room.state.size()) state.SkipWithError("state not delivered in the next tick");
  }
}
BENCHMARK(BM_LargestStateClientEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brevanox
