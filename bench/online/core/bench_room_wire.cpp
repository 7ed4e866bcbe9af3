// The room's wire work: cutting the largest message into packets and joining
// it again, reading a public lobby back, and the quick-match queue key.
//
// Run by hand on a Release or RelWithDebInfo build:
//   build/default/bench/bench_room_wire
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "online/core/public_directory32.h"
#include "online/core/room_framing.h"

namespace brevanox {
namespace {

using nlohmann::json;

const json& _settings() {
  static const json settings = {
      {"format", "duel"}, {"rules", "ranked"}, {"cash", 5000}, {"seconds", 120}, {"map", "supplied32_desert_village"},
      {"rewards", true},  {"walls", true}};
  return settings;
}

// A message of exactly the limit, joined from its 256 packets.
void BM_SplitAndJoinLargestMessage(benchmark::State& state) {
  const std::string message(room_framing::MAX_MESSAGE_BYTES, 'm');
  std::uint32_t id = 0;
  for (auto _ : state) {
    room_framing::room_reassembler joiner;
    const auto packets = room_framing::split(++id, message);
    std::optional<std::string> joined;
    for (const auto& packet : *packets) joined = joiner.join(2, packet, 0);
    benchmark::DoNotOptimize(joined);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(message.size()));
}
BENCHMARK(BM_SplitAndJoinLargestMessage)->Unit(benchmark::kMicrosecond);

// A quick duel's lobby, as the search hands every result to decode.
void BM_DecodeLobby(benchmark::State& state) {
  auto lobby = std::make_shared<LobbyRecord>();
  lobby->attributes = {{"code", "A1B2C3D4E5F6"}, {"protocol", room_framing::PROTOCOL}};
  for (const auto& [key, value] : public_directory32::encode(_settings(), "quick", "ليلى", room_framing::PROTOCOL)) {
    lobby->attributes[key] = value;
  }
  lobby->bucket = "Brevanox10";
  lobby->members = 2;
  lobby->slots = 1;
  lobby->id = "9f2c4e1a0b7d4c3e8a6f5b2d1c0e9a87";
  lobby->owner = "0002a1b2c3d4e5f60718293a4b5c6d7e";
  for (auto _ : state) {
    auto row = public_directory32::decode(lobby, room_framing::PROTOCOL, "Brevanox10");
    if (!row) state.SkipWithError("the lobby did not decode");
    benchmark::DoNotOptimize(row);
  }
}
BENCHMARK(BM_DecodeLobby)->Unit(benchmark::kMicrosecond);

void BM_QueueKey(benchmark::State& state) {
  for (auto _ : state) {
    auto key = public_directory32::queue_key(_settings(), room_framing::PROTOCOL);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_QueueKey)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brevanox
