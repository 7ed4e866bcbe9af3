// The room's time limits on the in-process network with one fake clock:
// each row sets a room up, runs frames of 100 ms and checks when the room
// reacted, no earlier than the limit and no later than its next check.
#include <gtest/gtest.h>

#include "online/core/room_authority.h"
#include "support_online.h"

namespace brevanox::online_test {
namespace {

namespace texts = room_texts;

// A public request room's host and its gateway, with `applicants` clients
// that have joined the lobby and say hello.
Node& public_host(World& world, int applicants, std::string_view flow = "request") {
  auto gateway = std::make_unique<fake_gateway>();
  gateway->meta = fake_gateway::row(flow);
  gateway->members = {"owner"};
  // The gateway is moved into the host on the next line, so this plain pointer is kept to go on
  // adding lobby members to it. It owns nothing.
  fake_gateway* g = gateway.get();
  Node& host = world.host("ffa4", "ranked", std::move(gateway));
  for (int i = 0; i < applicants; ++i) {
    auto own = std::make_unique<fake_gateway>();
    own->meta = fake_gateway::row(flow);
    // Each applicant enters the host's lobby before its client is created. Two applicants become
    // members 2 and 3, as "puid-2" and "puid-3".
    g->add_member(2 + i, "puid-" + std::to_string(2 + i));
    world.client(std::move(own));
  }
  return host;
}

// One limit to test. Time is counted from the end of `setup`, so waits inside it do not count, and
// both bounds are inclusive. The functions take the world as an argument because each row runs in
// a new one.
struct TimerRow {
  const char* name;
  std::function<void(World&)> setup;
  std::function<bool(World&)> happened;
  std::int64_t earliest_ms;  // the event must not have happened before
  std::int64_t latest_ms;    // and must have by then
};

const std::vector<TimerRow>& rows() {
  static const std::vector<TimerRow> table = {
      {"an unconnected client fails at 20 s",
       [](World& w) {
         Node& n = w.node(card("ع"));
         // This node is the only one in its world, so the check finds the client, not a host, at
         // nodes[0].
         n.room->attach(memory_transport::unreachable(), false);
       },
       [](World& w) { return w.nodes[0]->failed_with(texts::NOT_CONNECTED); }, 20000, 20000},
      {"a fourth client fails at 20 s",
       [](World& w) {
         w.host("ffa4");
         // The host is nodes[0], so the fourth client is nodes[4], the one the check looks at.
         for (int i = 0; i < 4; ++i) w.client();
       },
       [](World& w) { return w.nodes[4]->failed_with(texts::NOT_CONNECTED); }, 20000, 20000},
      {"an established client whose host closes fails at once",
       [](World& w) {
         w.host();
         w.client();
         // The client must be established before the host closes. This wait is not timed: the 100
         // ms allowed is one frame after the close.
         w.run_until([&] { return w.nodes[1]->room->established(); }, 1000);
         w.nodes[0]->room->close();
       },
       [](World& w) { return w.nodes[1]->failed_with(texts::NOT_CONNECTED); }, 0, 100},
      {"a silent seated client ends the room after 25 s",
       [](World& w) {
         w.host("ffa3");
         w.client();
         w.client();
         w.run_until([&] { return w.nodes[2]->room->established(); }, 1000);
         // A paused node gets no frames and so falls silent without closing. The window ends late
         // because silence is noticed at a heartbeat, about 3 s apart: 25 s + 3 s, with 500 ms to
         // spare.
         w.nodes[2]->paused = true;
       },
       [](World& w) {
         return w.nodes[0]->failed_with(texts::PLAYER_LEFT) && w.nodes[1]->failed_with(texts::PLAYER_LEFT);
       },
       25000, 28500},
      {"an early unseated peer does not shadow a silent seated one",
       [](World& w) {
         w.host("duel");
         // This peer connects before the client that gets the seat. If dropping it at 10 s ended
         // the room, the 25 s lower bound would catch it.
         Raw& early = w.raw();
         w.frame();
         World::send(early, {{"type", "ping"}}, 1);  // noted, then dropped at 10 s
         w.client();
         w.run_until([&] { return w.nodes[1]->room->established(); }, 1000);
         w.nodes[1]->paused = true;
       },
       [](World& w) { return w.nodes[0]->failed_with(texts::PLAYER_LEFT); }, 25000, 28500},
      {"two silent applicants go on two heartbeats",
       [](World& w) {
         w.admission_follows = false;  // no request runs out meanwhile
         public_host(w, 2);
         w.run_until([&] { return w.nodes[0]->room->applicants().size() == 2; }, 1000);
         // The check wants exactly one removal. If both applicants went in the same frame, the
         // count would jump from 0 to 2 and the row would never match.
         w.nodes[1]->paused = true;
         w.nodes[2]->paused = true;
       },
       [](World& w) { return w.nodes[0]->gateway->removals.size() == 1; }, 25000, 28500},
      {"the second silent applicant goes one heartbeat later",
       [](World& w) {
         w.admission_follows = false;
         public_host(w, 2);
         w.run_until([&] { return w.nodes[0]->room->applicants().size() == 2; }, 1000);
         w.nodes[1]->paused = true;
         w.nodes[2]->paused = true;
         // Setup runs up to the first removal, so the row times only the gap between the two.
         w.run_until([&] { return w.nodes[0]->gateway->removals.size() == 1; }, 30000);
       },
       [](World& w) { return w.nodes[0]->gateway->removals.size() == 2; }, 2900, 3100},
      {"a host that never speaks is silent after 25 s",
       [](World& w) {
         // The silent host is not in `nodes`, so the client is nodes[0] here.
         w.silent_host();
         w.client();
       },
       [](World& w) { return w.nodes[0]->failed_with(texts::HOST_LOST); }, 25000, 28500},
      {"a public client without a state fails at 40 s",
       [](World& w) {
         w.admission_follows = false;  // the request never runs out
         public_host(w, 1);
       },
       [](World& w) { return w.nodes[1]->failed_with(texts::HOST_TIMEOUT); }, 40000, 40100},
      {"a request runs out at 30 s",
       [](World& w) { public_host(w, 1); },
       [](World& w) {
         // All three must hold in the same frame: the client was told, the lobby member was
         // removed once, and the host's list is empty.
         return w.nodes[1]->failed_with(texts::EXPIRED) && w.nodes[0]->gateway->removals.size() == 1 &&
                w.nodes[0]->room->applicants().empty();
       },
       30000, 30300},
      {"a private peer without a hello is let go at 10 s",
       [](World& w) {
         w.host();
         w.raw();
       },
       [](World& w) { return w.raws[0]->transport->status() == transport_status::disconnected; }, 10000, 10300},
      {"a public peer without a hello is removed at 10 s",
       [](World& w) {
         public_host(w, 0);
         w.nodes[0]->gateway->add_member(2, "puid-2");
         w.raw();
       },
       [](World& w) { return w.nodes[0]->gateway->removed.contains("puid-2"); }, 10000, 10300},
      {"a lobby member without a transport peer is removed at 10 s",
       [](World& w) {
         public_host(w, 0);
         // Added to the list directly, with no peer number and no connection, so the host sees a
         // member that never turns up.
         w.nodes[0]->gateway->members.push_back("puid-9");
       },
       [](World& w) { return w.nodes[0]->gateway->removed.contains("puid-9"); }, 10000, 10300},
      {"a peer that stays after its error is let go at 10 s",
       [](World& w) {
         w.host();
         Raw& r = w.raw();
         w.frame();
         json wrong = hello(card("غريب"));
         // Only the protocol differs from a normal hello, so that alone brings the error.
         wrong["protocol"] = "Brevanox/0.11";
         World::send(r, wrong, 1);
       },
       [](World& w) {
         // The size is checked at the disconnect: a second message in those 10 s would keep the
         // row from ever matching.
         return w.raws[0]->transport->status() == transport_status::disconnected &&
                w.raws[0]->received.size() == 1 && w.raws[0]->received[0]["type"] == "error";
       },
       10000, 10400},
  };
  return table;
}

TEST(RoomTimers, EachLimitHoldsToItsTime) {
  for (const TimerRow& row : rows()) {
    SCOPED_TRACE(row.name);
    World world;
    row.setup(world);
    const std::int64_t start = world.now_ms;
    // Runs 5 s past the limit, so a late event fails with its actual time and not as "never
    // happened". A negative result means it did not come at all, and the ASSERT then skips the
    // remaining rows.
    const std::int64_t at = world.run_until([&] { return row.happened(world); }, row.latest_ms + 5000);
    ASSERT_GE(at, 0) << "never happened";
    EXPECT_GE(at - start, row.earliest_ms);
    EXPECT_LE(at - start, row.latest_ms);
  }
}

TEST(RoomTimers, ThreeSquattersThenARealPlayerIsSeatedAfterTenSeconds) {
  World world;
  Node& host = world.host("duel");
  for (int i = 0; i < 3; ++i) world.raw();
  // The condition is never true, so this simply lets 1 s pass.
  world.run_until([] { return false; }, 1000);
  Node& late = world.client();
  world.frame();
  EXPECT_EQ(late.room->peer()->status(), transport_status::disconnected);  // every place is held

  // The result is a time on the world's clock, not the length of this wait, so the second already
  // run counts towards the 10 s.
  const std::int64_t squatting = world.run_until(
      [&] { return world.raws[2]->transport->status() == transport_status::disconnected; }, 12000);
  EXPECT_GE(squatting, 10000);
  EXPECT_LE(squatting, 10300);
  // A new client is made, since the late one was already disconnected.
  Node& player = world.client();
  ASSERT_GE(world.run_until([&] { return player.room->established(); }, 2000), 0);
  // The two are the host and the player: the squatters took no seat, and letting them go did not
  // fail the room.
  EXPECT_EQ(host.room->authority()->occupied_count(), 2);
  EXPECT_TRUE(host.failures.empty());
}

}  // namespace
}  // namespace brevanox::online_test
