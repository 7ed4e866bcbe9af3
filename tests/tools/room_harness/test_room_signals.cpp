// Players that freeze, die or close the room, as real processes.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "online/online_room.h"
#include "support_process.h"

namespace brevanox::testing {
namespace {

using nlohmann::json;
using clock_type = std::chrono::steady_clock;

std::function<bool(const json&)> _failed_with(std::string_view text) {
  return [text](const json& event) { return event.value("event", "") == "failed" && event.value("message", "") == text; };
}

TEST(RoomSignals, AClientStoppedForTenSecondsPlaysOn) {
  hosted host = start_host("duel", fast());
  ASSERT_GT(host.port, 0);
  auto client = start_client(host.port, fast());
  ASSERT_TRUE(client->wait_event("round", seconds(60)));
  client->signal(SIGSTOP);
  // The stop itself is what is tried: ten seconds of a frozen process.
  std::this_thread::sleep_for(seconds(10));
  client->signal(SIGCONT);
  ASSERT_EQ(client->wait_exit(seconds(120)), 0);
  ASSERT_EQ(host.process->wait_exit(seconds(20)), 0);
  EXPECT_EQ(without_time(client->events("match")), without_time(host.process->events("match")));
}

TEST(RoomSignals, AKilledClientEndsTheRoomForTheOthers) {
  hosted host = start_host("ffa3", fast({"--rematches", "50"}));
  ASSERT_GT(host.port, 0);
  auto survivor = start_client(host.port, fast({"--rematches", "50"}));
  auto victim = start_client(host.port, fast({"--rematches", "50"}));
  ASSERT_TRUE(victim->wait_event("round", seconds(60)));
  victim->signal(SIGKILL);
  const auto killed = clock_type::now();
  const auto left = std::string(room_texts::PLAYER_LEFT);
  ASSERT_TRUE(host.process->wait_for(_failed_with(left), seconds(29)));
  ASSERT_TRUE(survivor->wait_for(_failed_with(left), std::chrono::duration_cast<milliseconds>(seconds(29) - (clock_type::now() - killed))));
  EXPECT_LT(clock_type::now() - killed, seconds(29));
}

TEST(RoomSignals, AHostThatClosesEndsEveryClientAtOnce) {
  hosted host = start_host("ffa3", fast({"--rematches", "50"}));
  ASSERT_GT(host.port, 0);
  auto first = start_client(host.port, fast({"--rematches", "50"}));
  auto second = start_client(host.port, fast({"--rematches", "50"}));
  ASSERT_TRUE(host.process->wait_event("round", seconds(60)));
  host.process->signal(SIGTERM);
  const auto lost = std::string(room_texts::NOT_CONNECTED);
  ASSERT_TRUE(first->wait_for(_failed_with(lost), seconds(3)));
  ASSERT_TRUE(second->wait_for(_failed_with(lost), seconds(3)));
}

}  // namespace
}  // namespace brevanox::testing
