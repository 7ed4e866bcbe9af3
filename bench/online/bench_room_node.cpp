// The room node over the real ENet transport on loopback, in one process:
// the host's frame with three clients acting every frame (with and without
// the battle), the largest state reaching three clients, the framing's
// throughput one way, the host's frame under a hostile peer's flood, and the
// first large burst after connecting. Frame times are reported as
// percentiles (counters in milliseconds), not as the iteration time.
//
// Run by hand on a Release or RelWithDebInfo build:
//   build/default/bench/bench_room_node
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "online/core/room_authority.h"
#include "online/core/room_framing.h"
#include "online/online_room.h"
#include "platform/core/package.h"
#include "platform/net/enet_transport.h"
#include "rules/maps/map_package.h"
#include "tools/room_harness/room_flood.h"
#include "tools/room_harness/scripted_player.h"
#include "worst_case_room.h"

namespace brevanox {
namespace {

using nlohmann::json;
using clock_type = std::chrono::steady_clock;

const std::shared_ptr<const MapData>& _maps() {
  static const std::shared_ptr<const MapData> maps = [] {
    package::set_root(BREVANOX_ASSET_ROOT);
    return map_package::load(package::read);
  }();
  return maps;
}

double _ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double _percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void _report_frames(benchmark::State& state, const std::vector<double>& frames) {
  state.counters["p50_ms"] = _percentile(frames, 0.50);
  state.counters["p99_ms"] = _percentile(frames, 0.99);
  state.counters["max_ms"] = _percentile(frames, 1.0);
  state.counters["frames"] = static_cast<double>(frames.size());
}

// A host and `clients` joined clients, every client seated.
struct Room {
  std::unique_ptr<online_room> host;
  std::vector<std::unique_ptr<online_room>> clients;

  bool open(std::string_view format, int clients_wanted, double frame_time = 1.0 / 60.0) {
    host = std::make_unique<online_room>(_maps());
    if (host->host_lan("ranked", format, 0, true, true, 5000, "", 45) != transport_error::ok) return false;
    for (int i = 0; i < clients_wanted; ++i) {
      clients.push_back(std::make_unique<online_room>(_maps()));
      if (clients.back()->join_lan("127.0.0.1", host->port()) != transport_error::ok) return false;
    }
    for (int frame = 0; frame < 2000; ++frame) {
      step(frame_time);
      const bool seated = std::all_of(clients.begin(), clients.end(), [](const auto& c) { return !c->state().empty(); });
      if (seated) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // One frame everywhere; the host's time in milliseconds.
  double step(double frame_time) {
    for (auto& client : clients) client->process(frame_time);
    const auto start = clock_type::now();
    host->process(frame_time);
    return _ms_since(start);
  }
};

// Every client acts once a frame in "prepare": a pick, then its revision,
// over and over; the host seat does not act, so no battle starts.
void BM_HostFrameThreeClientsActing(benchmark::State& state) {
  Room room;
  if (!room.open("ffa4", 3)) return state.SkipWithError("the room did not open");
  room.host->command("start");
  room.step(1.0 / 60.0);
  std::vector<double> frames;
  for (auto _ : state) {
    for (auto& client : room.clients) {
      if (client->awaiting() || client->state().empty()) continue;
      const json& held = client->state();
      const std::string stage = held.value("stage", "");
      if (stage == "faction") {
        client->command("faction", json::array({"Aegis"}));
      } else if (stage == "draft" && held.value("picks", json::array()).at(static_cast<std::size_t>(held.value("seat", 0))) == 0) {
        client->command("buy", json::array({"aegis_rifle", 1}));
      } else {
        client->command("revise");
      }
    }
    frames.push_back(room.step(1.0 / 60.0));
  }
  _report_frames(state, frames);
}
BENCHMARK(BM_HostFrameThreeClientsActing)->Iterations(2000)->Unit(benchmark::kMillisecond);

// Whole matches of four scripted seats, the host's frames of 0.2 s (its four
// ticks a frame) timed while the battle runs; the clients keep sending
// actions meanwhile, each refused and answered.
void BM_HostFrameThreeClientsDuringBattle(benchmark::State& state) {
  Room room;
  if (!room.open("ffa4", 3, 0.2)) return state.SkipWithError("the room did not open");
  std::vector<online_room*> seats = {room.host.get()};
  std::vector<scripted_player> players;
  for (auto& client : room.clients) seats.push_back(client.get());
  for (std::size_t i = 0; i < seats.size(); ++i) players.emplace_back(_maps(), 1000);
  std::vector<double> frames;
  for (auto _ : state) {
    const bool battle = room.host->authority()->phase() == "battle";
    for (std::size_t i = 0; i < seats.size(); ++i) {
      online_room& seat = *seats[i];
      if (seat.awaiting() || seat.state().empty()) continue;
      if (battle && i > 0) {
        seat.command("revise");
      } else if (const auto move = players[i].next(seat.state(), i == 0)) {
        seat.command(move->action, move->args);
      }
    }
    const double ms = room.step(0.2);
    if (battle) frames.push_back(ms);
  }
  if (frames.empty()) return state.SkipWithError("no battle ran");
  _report_frames(state, frames);
}
BENCHMARK(BM_HostFrameThreeClientsDuringBattle)->Iterations(3000)->Unit(benchmark::kMillisecond);

// The largest state a seat can receive, sent by a host transport to three
// client rooms: the frames until every client's updated, both ends at
// `poll_ms` per frame.
void _largest_state_to_three(benchmark::State& state, int poll_ms) {
  TransportOpening opening = enet_transport::host(0, 3, "127.0.0.1");
  if (!opening.transport) return state.SkipWithError("no host transport");
  enet_transport& host = *opening.transport;
  std::vector<std::unique_ptr<online_room>> clients;
  std::vector<int> updates(3, 0);
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<online_room>(_maps()));
    QObject::connect(clients.back().get(), &online_room::updated, [&updates, i](const json&) { ++updates[static_cast<std::size_t>(i)]; });
    clients.back()->join_lan("127.0.0.1", host.port());
  }
  for (int frame = 0; frame < 3000 && host.connected_peers().size() < 3; ++frame) {
    host.poll();
    for (auto& client : clients) client->process(0.001);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (host.connected_peers().size() < 3) return state.SkipWithError("the clients did not connect");
  std::vector<std::string> messages;
  for (int seat = 1; seat <= 3; ++seat) {
    RoomSnapshot snapshot = room_test::largest_state();
    std::swap(snapshot.cash[0], snapshot.cash[static_cast<std::size_t>(seat)]);
    std::swap(snapshot.picks[0], snapshot.picks[static_cast<std::size_t>(seat)]);
    snapshot.seat = seat;
    messages.push_back(snapshot.to_json().dump());
  }
  state.counters["state_bytes"] = static_cast<double>(messages[0].size());
  std::uint32_t id = 0;
  std::vector<double> frames_needed;
  std::vector<double> ms_needed;
  std::vector<double> send_ms;   // the host's sends, flushed each
  std::vector<double> rooms_ms;  // the client rooms' own work: joining, decoding, checking
  for (auto _ : state) {
    std::fill(updates.begin(), updates.end(), 0);
    for (auto& client : clients) client->process(0.0);  // the hellos, out of the timing
    while (host.take_packet()) {}
    const auto start = clock_type::now();
    const std::vector<int> peers = host.connected_peers();
    for (std::size_t i = 0; i < peers.size(); ++i) {
      host.set_target_peer(peers[i]);
      const auto packets = room_framing::split(++id, messages[i]);
      for (const auto& packet : *packets) host.send(packet);
    }
    send_ms.push_back(_ms_since(start));
    int frames = 0;
    double rooms = 0.0;
    while (std::any_of(updates.begin(), updates.end(), [](int n) { return n == 0; }) && frames < 2000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
      host.poll();
      const auto rooms_start = clock_type::now();
      for (auto& client : clients) client->process(poll_ms / 1000.0);
      rooms += _ms_since(rooms_start);
      ++frames;
    }
    frames_needed.push_back(frames);
    ms_needed.push_back(_ms_since(start));
    rooms_ms.push_back(rooms);
    if (std::any_of(clients.begin(), clients.end(), [](const auto& c) { return !c->has_peer(); })) {
      return state.SkipWithError("a client refused the state");
    }
  }
  state.counters["frames_p50"] = _percentile(frames_needed, 0.5);
  state.counters["frames_max"] = _percentile(frames_needed, 1.0);
  state.counters["ms_p50"] = _percentile(ms_needed, 0.5);
  state.counters["ms_max"] = _percentile(ms_needed, 1.0);
  state.counters["send_ms_p50"] = _percentile(send_ms, 0.5);
  state.counters["rooms_ms_p50"] = _percentile(rooms_ms, 0.5);
}

void BM_LargestStateToThreeClientsAt60Hz(benchmark::State& state) { _largest_state_to_three(state, 16); }
BENCHMARK(BM_LargestStateToThreeClientsAt60Hz)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LargestStateToThreeClientsPolledEachMs(benchmark::State& state) { _largest_state_to_three(state, 1); }
BENCHMARK(BM_LargestStateToThreeClientsPolledEachMs)->Iterations(50)->Unit(benchmark::kMillisecond);

// A raw client and host, connected.
struct Link {
  std::unique_ptr<enet_transport> host;
  std::unique_ptr<enet_transport> client;
  bool open() {
    TransportOpening h = enet_transport::host(0, 3, "127.0.0.1");
    if (!h.transport) return false;
    host = std::move(h.transport);
    TransportOpening c = enet_transport::join("127.0.0.1", host->port());
    if (!c.transport) return false;
    client = std::move(c.transport);
    for (int i = 0; i < 3000 && client->status() != transport_status::connected; ++i) {
      host->poll();
      client->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return client->status() == transport_status::connected;
  }
};

// Whole largest messages from a client to the host, cut, sent, joined and
// decoded, both ends polling every millisecond.
void BM_FramingThroughputOneWay(benchmark::State& state) {
  Link link;
  if (!link.open()) return state.SkipWithError("no link");
  const std::string message = json{{"type", "ping"}, {"pad", std::string(room_framing::MAX_MESSAGE_BYTES - 40, 'p')}}.dump();
  room_framing::room_reassembler joiner;
  std::uint32_t id = 0;
  std::int64_t bytes = 0;
  const auto start = clock_type::now();
  for (auto _ : state) {
    const auto packets = room_framing::split(++id, message);
    for (const auto& packet : *packets) link.client->send(packet);
    bool joined = false;
    for (int i = 0; i < 5000 && !joined; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      link.client->poll();
      link.host->poll();
      while (auto packet = link.host->take_packet()) joined = joiner.receive(packet->sender, packet->bytes, 0).has_value() || joined;
    }
    if (!joined) return state.SkipWithError("a message was lost");
    bytes += static_cast<std::int64_t>(message.size());
  }
  state.counters["MB_per_s"] = static_cast<double>(bytes) / 1e6 / (_ms_since(start) / 1000.0);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FramingThroughputOneWay)->Iterations(100)->Unit(benchmark::kMillisecond);

// The host's frame while a seated client floods it between its turns and
// an honest client keeps acting; the honest answers are counted.
void BM_HostFrameUnderFlood(benchmark::State& state) {
  Room room;
  if (!room.open("ffa3", 2)) return state.SkipWithError("the room did not open");
  online_room& honest = *room.clients[0];
  online_room& attacker = *room.clients[1];
  int answers = 0;
  QObject::connect(&honest, &online_room::updated, [&answers](const json&) { ++answers; });
  room_flood flood;
  std::int64_t frame = 0;
  int asked = 0;
  std::vector<double> frames;
  for (auto _ : state) {
    if (!honest.awaiting()) {
      honest.command(honest.state().value("stage", "") == "faction" ? "faction" : "revise",
                     honest.state().value("stage", "") == "faction" ? json::array({"Dune"}) : json::array());
      if (honest.awaiting()) ++asked;
    }
    if (attacker.peer() != nullptr) {
      attacker.peer()->set_target_peer(packet_transport::HOST_ID);
      for (const auto& packet : flood.frame(attacker.state(), ++frame)) attacker.peer()->send(packet);
    }
    frames.push_back(room.step(1.0 / 60.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  _report_frames(state, frames);
  state.counters["honest_asked"] = asked;
  state.counters["honest_answered"] = answers;
  if (!room.host->has_peer()) state.SkipWithError("the host failed");
}
BENCHMARK(BM_HostFrameUnderFlood)->Iterations(1200)->Unit(benchmark::kMillisecond);

// 256 packets of 1008 bytes from the host right after a client connected,
// and again once the link has run a while: milliseconds and 60 Hz frames
// until the client has them all.
void BM_FirstLargeBurstAfterConnecting(benchmark::State& state) {
  std::vector<double> first_ms;
  std::vector<double> first_frames;
  std::vector<double> later_ms;
  const auto burst = [](Link& link, double& frames) {
    link.host->set_target_peer(link.client->target_peer() == 1 ? link.host->connected_peers().front() : 2);
    const room_framing::Packet packet(room_framing::HEADER_BYTES + room_framing::CHUNK, 0x42);
    const auto start = clock_type::now();
    for (int i = 0; i < 256; ++i) link.host->send(packet);
    std::size_t got = 0;
    frames = 0;
    while (got < 256 && frames < 2000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      link.host->poll();
      link.client->poll();
      while (link.client->take_packet()) ++got;
      ++frames;
    }
    return _ms_since(start);
  };
  for (auto _ : state) {
    Link link;
    if (!link.open()) return state.SkipWithError("no link");
    double frames = 0;
    first_ms.push_back(burst(link, frames));
    first_frames.push_back(frames);
    later_ms.push_back(burst(link, frames));
  }
  state.counters["first_ms_p50"] = _percentile(first_ms, 0.5);
  state.counters["first_ms_max"] = _percentile(first_ms, 1.0);
  state.counters["first_frames_max"] = _percentile(first_frames, 1.0);
  state.counters["later_ms_p50"] = _percentile(later_ms, 0.5);
}
BENCHMARK(BM_FirstLargeBurstAfterConnecting)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
