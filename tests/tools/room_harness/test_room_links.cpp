// A link that stalls, between real harness processes: a stall shorter than
// the room's silence limit passes, a longer one ends the room on every end
// with the texts of who was lost. A stall holds the packets and lets them go
// at its end; an outage loses them. Real time by nature; each case is a test
// of its own, so they run side by side.
#include <gtest/gtest.h>

#include "online/online_room.h"
#include "support_process.h"

namespace brevanox::testing {
namespace {

using nlohmann::json;

// Stalls start this long after the client's first packet: it is seated and
// playing by then.
constexpr int STALL_START_MS = 4000;

std::function<bool(const json&)> _failed_with(std::string_view text) {
  return [text](const json& event) { return event.value("event", "") == "failed" && event.value("message", "") == text; };
}

void _twenty_seconds_pass(const char* window) {
  hosted host = start_host("duel", fast({"--rematches", "50"}));
  ASSERT_GT(host.port, 0);
  relayed relay = start_relay(host.port, {window, std::to_string(STALL_START_MS) + ":20000", "--seconds", "120"});
  auto client = start_client(relay.port, fast({"--rematches", "50"}));
  const dump_on_failure dump{{{"host", host.process.get()}, {"client", client.get()}}};
  ASSERT_TRUE(client->wait_event("seated", seconds(10)));
  // Rounds go on after the stall, on both ends, without a failure.
  const auto after_stall = [](const json& event) {
    return event.value("event", "") == "round" && event.value("t", 0) > STALL_START_MS + 20000 + 2000;
  };
  ASSERT_TRUE(client->wait_for(after_stall, seconds(60)));
  ASSERT_TRUE(host.process->wait_for(after_stall, seconds(10)));
  EXPECT_TRUE(client->events("failed").empty());
  EXPECT_TRUE(host.process->events("failed").empty());
}

TEST(RoomLinks, AStallOfTwentySecondsPasses) { _twenty_seconds_pass("--stall"); }

// 20 s of lost packets: unless the transport caps the time between its
// retransmissions, the next one goes out after the room's silence limit and
// the room ends although the link is back.
TEST(RoomLinks, AnOutageOfTwentySecondsPasses) { _twenty_seconds_pass("--outage"); }

TEST(RoomLinks, AStallOfThirtySecondsEndsTheRoom) {
  hosted host = start_host("ffa3", fast({"--rematches", "50"}));
  ASSERT_GT(host.port, 0);
  auto direct = start_client(host.port, fast({"--rematches", "50"}));
  relayed relay = start_relay(host.port, {"--stall", std::to_string(STALL_START_MS) + ":30000", "--seconds", "120"});
  auto stalled = start_client(relay.port, fast({"--rematches", "50"}));
  const dump_on_failure dump{{{"host", host.process.get()}, {"direct", direct.get()}, {"stalled", stalled.get()}}};
  ASSERT_TRUE(stalled->wait_event("seated", seconds(10)));

  const auto left = std::string(room_texts::PLAYER_LEFT);
  ASSERT_TRUE(host.process->wait_for(_failed_with(left), seconds(45)));
  ASSERT_TRUE(direct->wait_for(_failed_with(left), seconds(5)));
  ASSERT_TRUE(stalled->wait_for(_failed_with(std::string(room_texts::HOST_LOST)), seconds(10)));
  // Not before the room's silence limit.
  const json failure = host.process->events("failed").front();
  EXPECT_GT(failure["t"].get<std::int64_t>(), STALL_START_MS + 25000);
}

}  // namespace
}  // namespace brevanox::testing
