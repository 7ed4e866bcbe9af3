// Two players of one process over the in-memory service: the host's gateway
// opens a room, the client's joins it by the code, and harness players play
// a duel and its rematch through the rooms on one frame loop.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support_gateway.h"
#include "support_maps.h"
#include "tools/room_harness/room_harness.h"

#undef slots

namespace brevanox::testing_support {
namespace {

using nlohmann::json;

// Keeps the order of the events, so the same index in two players' lists can be compared. An event
// without the key reads as an empty name.
std::vector<json> of_event(const std::vector<json>& events, std::string_view name) {
  std::vector<json> out;
  for (const auto& e : events) {
    if (e.value("event", "") == name) out.push_back(e);
  }
  return out;
}

std::string dump(const std::vector<json>& events) {
  std::string text;
  for (const auto& e : events) text += e.dump() + "\n";
  return text;
}

// The host must open its room first, since the client joins by the code it then has. After that a
// single loop drives both players, and their recorded events are compared once both have finished.
TEST_F(gateway_test, ADuelAndItsRematchByTheHostsCode) {
  auto& host = device("host");
  auto& client = device("client");
  auto& third = device("third");
  // Goes through open() rather than open_now(), so the fixture does not poll this transport; it is
  // moved out for the harness to take over. A refused request gives null.
  const auto open_room = [&](gateway_device& d, OpenRoomRequest request) {
    auto outcome = open(*d.gateway, std::move(request));
    EXPECT_TRUE(until([&] { return outcome->answered; })) << d.gateway->error();
    return std::move(outcome->transport);
  };
  HarnessOptions options;
  options.rematches = 1;
  options.frame_time = FRAME_MS / 1000.0;
  options.ms_clock = [this] { return now_ms; };
  // Both clocks come from now_ms, so they cannot drift apart: 1000 ms reads as 1000000
  // microseconds.
  options.usec_clock = [this] { return now_ms * 1000; };
  options.loop = &loop;
  std::vector<json> host_events;
  std::vector<json> client_events;

  auto hosted = open_room(host, hosting());
  ASSERT_TRUE(hosted) << host.gateway->error();
  // The options are shared by both players, so this flag has to be set before each harness is
  // built.
  options.host = true;
  room_harness host_player(packaged_maps(), options, [&](const json& e) { host_events.push_back(e); });
  host_player.start_on(std::move(hosted), host.gateway.get());

  auto joined = open_room(client, by_code(host.gateway->code()));
  ASSERT_TRUE(joined) << client.gateway->error();
  options.host = false;
  room_harness client_player(packaged_maps(), options, [&](const json& e) { client_events.push_back(e); });
  client_player.start_on(std::move(joined), client.gateway.get());

  // The third device is no member: its request to the host stays pending,
  // and the full lobby cannot be joined.
  ASSERT_TRUE(login(*third.gateway));
  const std::string socket = "QV" + host.gateway->code();
  world.request_connection(third.binding->current_product_user_id(), host.binding->current_product_user_id(),
                           socket);
  // hosting() asks for a capacity of 2, which the host and the client fill.
  EXPECT_FALSE(open_room(third, by_code(host.gateway->code())));

  bool only_the_client = true;
  // The limit of 400000 frames, 6400 seconds of fake time, ends a stuck match. Each pass moves the
  // clocks and the loop before the players take their frame.
  for (int i = 0; i < 400000 && !(host_player.finished() && client_player.finished()); ++i) {
    frame();
    host_player.frame();
    client_player.frame();
    // One player may finish before the other while the loop goes on, so the transport is checked
    // on every pass.
    if (host.gateway->transport() != nullptr) {
      for (const int peer : host.gateway->transport()->connected_peers()) {
        // Once false this stays false, so a stranger connected for a single frame still fails the
        // test.
        only_the_client = only_the_client && host.gateway->peer_puid(peer) == client.binding->current_product_user_id();
      }
    }
  }
  ASSERT_TRUE(host_player.finished() && client_player.finished()) << dump(host_events) << dump(client_events);
  EXPECT_EQ(host_player.exit_code(), 0) << dump(host_events);
  EXPECT_EQ(client_player.exit_code(), 0) << dump(client_events);
  EXPECT_TRUE(only_the_client);

  // Both print the same winners, reports and result.
  const auto host_rounds = of_event(host_events, "round");
  const auto client_rounds = of_event(client_events, "round");
  ASSERT_FALSE(host_rounds.empty());
  // Equal sizes are asserted, not just expected, because the loop indexes both lists by the host's
  // count.
  ASSERT_EQ(host_rounds.size(), client_rounds.size()) << dump(host_events) << dump(client_events);
  for (std::size_t i = 0; i < host_rounds.size(); ++i) {
    for (const char* key : {"match_id", "round", "host_winner", "host_report"}) {
      EXPECT_EQ(host_rounds[i].at(key), client_rounds[i].at(key)) << key << " of round " << i;
    }
    // The keys above compare the two players; this compares the replay with the host's result
    // inside the client's own event. Together they tie the replay to what the host reported.
    EXPECT_EQ(client_rounds[i].at("replay_winner"), client_rounds[i].at("host_winner"));
    EXPECT_EQ(client_rounds[i].at("replay_report"), client_rounds[i].at("host_report"));
  }
  const auto host_matches = of_event(host_events, "match");
  // One duel and the one rematch set in the options make two.
  ASSERT_EQ(host_matches.size(), 2u) << dump(host_events);
  EXPECT_EQ(host_matches, of_event(client_events, "match"));

  // The players are gone; the rooms released their lobby.
  ASSERT_TRUE(until([&] { return host.gateway->cleanup_complete() && client.gateway->cleanup_complete(); }));
  // Checked only after both gateways report their cleanup complete, as a lobby may still be listed
  // until then.
  EXPECT_TRUE(world.lobbies().empty());
}

}  // namespace
}  // namespace brevanox::testing_support
