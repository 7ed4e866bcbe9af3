// A hostile peer against a real host: one seated, flooding between its
// turns, and one without a seat in the full room. The host neither crashes
// nor stops: the match is played to its end, and the seatless peer is
// dropped after ten seconds.
#include <gtest/gtest.h>

#include "online/online_room.h"
#include "support_process.h"

namespace brevanox::testing {
namespace {

using nlohmann::json;

TEST(RoomAttacker, TheHostPlaysOnAndDropsTheSeatlessPeer) {
  // Matches enough to outlast the seatless peer's ten seconds.
  hosted host = start_host("duel", fast({"--rematches", "4"}));
  ASSERT_GT(host.port, 0);
  auto seated = start_client(host.port, fast({"--attacker", "seated", "--rematches", "4"}));
  ASSERT_TRUE(seated->wait_event("seated", seconds(10)));
  auto seatless = start_client(host.port, fast({"--attacker", "unseated"}));
  const dump_on_failure dump{{{"host", host.process.get()}, {"seated", seated.get()}, {"seatless", seatless.get()}}};

  const auto dropped = seatless->wait_event("dropped", seconds(20));
  ASSERT_TRUE(dropped);
  // Measured from this end's connection, a moment after the host's.
  EXPECT_GE((*dropped)["after_ms"].get<std::int64_t>(), online_room::UNBOUND_MS - 500);
  EXPECT_LE((*dropped)["after_ms"].get<std::int64_t>(), online_room::UNBOUND_MS + 4000);
  // Its first hello is answered once; the later ones get nothing.
  const std::vector<json> refusals = seatless->events("refused");
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0]["message"], std::string(room_texts::ROOM_FULL));

  ASSERT_EQ(host.process->wait_exit(seconds(150)), 0);
  ASSERT_EQ(seated->wait_exit(seconds(20)), 0);
  ASSERT_EQ(host.process->events("match").size(), 5u);
  EXPECT_EQ(without_time(seated->events("match")), without_time(host.process->events("match")));
}

}  // namespace
}  // namespace brevanox::testing
