// The host's and the client's costs per room message, on the largest state a
// seat can receive (ffa4, round 7, viewing the result: four seats of 48
// veteran groups of 73 with four modules, four photos of the largest size,
// full report rows) and on single actions.
//
// Run by hand on a Release or RelWithDebInfo build:
//   build/default/bench/bench_room_core
#include <benchmark/benchmark.h>

#include <string>

#include "bench_maps.h"
#include "online/core/room_authority.h"
#include "online/core/room_state_check.h"
#include "platform/core/compact_json.h"
#include "platform/core/strict_json.h"
#include "worst_case_room.h"

namespace brevanox {
namespace {

using nlohmann::json;

const RoomSnapshot& _largest() {
  static const RoomSnapshot state = room_test::largest_state();
  return state;
}

// What snapshot() builds for the largest state (a copy of every list and
// army), turned into the message and printed.
void BM_LargestStateBuiltAndPrinted(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    RoomSnapshot view = _largest();
    const std::string text = compact_dump(view.to_json());
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LargestStateBuiltAndPrinted)->Unit(benchmark::kMicrosecond);

// The client's side: the joined bytes decoded and the whole state checked.
void BM_LargestStateDecodedAndChecked(benchmark::State& state) {
  const std::string text = compact_dump(_largest().to_json());
  const MapData& maps = *benchmarks::packaged_maps();
  bool valid = false;
  for (auto _ : state) {
    const auto message = strict_json::parse(text, 256000, 8);
    valid = message && room_state_check::valid_snapshot(*message, json::object(), maps);
    benchmark::DoNotOptimize(valid);
  }
  if (!valid) state.SkipWithError("the largest state was refused");
}
BENCHMARK(BM_LargestStateDecodedAndChecked)->Unit(benchmark::kMicrosecond);

// The decoding alone, the part the check cannot shorten.
void BM_LargestStateDecoded(benchmark::State& state) {
  const std::string text = compact_dump(_largest().to_json());
  for (auto _ : state) {
    const auto message = strict_json::parse(text, 256000, 8);
    benchmark::DoNotOptimize(message.has_value());
  }
}
BENCHMARK(BM_LargestStateDecoded)->Unit(benchmark::kMicrosecond);

// A duel in the draft, both factions chosen; the host has sent 1 action.
room_authority _drafting() {
  room_authority room(benchmarks::packaged_maps(), 3, "open", "duel");
  room.add_peer(1);
  room.add_peer(2);
  room.command(1, 1, 1, "faction", json::array({"Aegis"}));
  room.command(2, 1, 1, "faction", json::array({"Forge"}));
  return room;
}

void BM_RefusedAction(benchmark::State& state) {
  room_authority room = _drafting();
  const json args = json::array({"aegis_rifle", 74});
  std::int64_t sequence = 1;
  bool taken = false;
  for (auto _ : state) {
    taken = room.command(1, ++sequence, 1, "buy", args);
    benchmark::DoNotOptimize(taken);
    if (sequence == room_authority::MAX_COUNTER) {
      state.PauseTiming();
      room = _drafting();
      sequence = 1;
      state.ResumeTiming();
    }
  }
  if (taken) state.SkipWithError("the action was taken");
}
BENCHMARK(BM_RefusedAction);

// Each accepted purchase is revised outside the timing, so every iteration
// buys into the same draft.
void BM_AcceptedBuy(benchmark::State& state) {
  room_authority room = _drafting();
  const json buy = json::array({"aegis_rifle", 3});
  const json none = json::array();
  std::int64_t sequence = 1;
  bool taken = true;
  for (auto _ : state) {
    taken = taken && room.command(1, ++sequence, 1, "buy", buy);
    state.PauseTiming();
    taken = taken && room.command(1, ++sequence, 1, "revise", none);
    if (sequence >= room_authority::MAX_COUNTER - 2) {
      room = _drafting();
      sequence = 1;
    }
    state.ResumeTiming();
  }
  if (!taken) state.SkipWithError("a purchase was refused");
}
BENCHMARK(BM_AcceptedBuy);

}  // namespace
}  // namespace brevanox
