// The host steps the battle that counts: at most 4 ticks and the battle
// budget a frame, at most 0.2 s of frame time, the rest carried over; the
// result goes to every seat. And the room on a frame loop, where a frame's
// disconnections wait for the loop's end of frame.
#include <gtest/gtest.h>

#include "online/core/room_authority.h"
#include "platform/qt/frame_loop.h"
#include "rules/catalogue/roster.h"
#include "support_online.h"

namespace brevanox::online_test {
namespace {

// Plays one seat through its node to "waiting", as a person would: a
// faction, the fighting unit it can buy most of, the formation, ready
// (open rules).
bool play_to_waiting(World& world, Node& player, const room_authority& referee) {
  bool bought = false;
  bool placed = false;
  for (int step = 0; step < 16; ++step) {
    const json& state = player.room->state();
    const std::string stage = state["stage"];
    const int seat = state["seat"];
    if (stage == "waiting") return true;
    if (stage == "faction") {
      player.room->command("faction", json::array({"Aegis"}));
    } else if (stage == "draft") {
      match_session probe = referee.session();
      probe.act_as(seat, "draft");
      std::pair<std::string, int> best{"", 0};
      for (const std::string& id : probe.offers()) {
        const UnitSpec& spec = roster::get_unit(id);
        const int most = probe.max_affordable(id);
        if (spec.income == 0 && !spec.support_only && most > best.second) best = {id, most};
      }
      if (best.first.empty() || bought) {
        player.room->command("finish");
      } else {
        player.room->command("buy", json::array({best.first, std::min(best.second, 4)}));
        bought = true;
      }
    } else if (stage == "formation") {
      player.room->command(placed ? "ready" : "auto");
      placed = true;
    } else {
      return false;
    }
    if (world.run_until([&] { return !player.room->awaiting(); }, 1000) < 0) return false;
  }
  return player.room->state()["stage"] == "waiting";
}

TEST(RoomBattle, TheHostStepsWithinItsLimitsAndCarriesTheRestOver) {
  World world;
  Node& host = world.host("duel", "open");
  Node& client = world.client();
  ASSERT_GE(world.run_until([&] { return client.room->established(); }, 1000), 0);
  const room_authority& referee = *host.room->authority();
  ASSERT_TRUE(play_to_waiting(world, host, referee));
  ASSERT_TRUE(play_to_waiting(world, client, referee));
  world.run_until([&] { return referee.phase() == "battle"; }, 1000);
  ASSERT_EQ(referee.phase(), "battle");
  ASSERT_EQ(host.room->authority_battle(), referee.battle());

  int before = 0;
  int after = 0;
  QObject::connect(host.room.get(), &battle_room::before_battle_step, [&](battle_sim* b) {
    EXPECT_EQ(b, referee.battle().get());
    ++before;
  });
  QObject::connect(host.room.get(), &battle_room::after_battle_step, [&](battle_sim*) { ++after; });

  struct Row {
    double frame_time;
    std::int64_t usec_per_call;  // how far the battle clock moves at each look
    int ticks;
  };
  // What the frames before left over is carried into the first row.
  ASSERT_LT(host.room->elapsed(), 0.05);
  const std::vector<Row> rows = {
      {0.1, 0, 2},   // two ticks due
      {0.03, 0, 0},  // none due, unless the carried time makes one
      {0.03, 0, 1},  // now one is
      {1.0, 0, 4},   // 0.2 s counted at most: 4 ticks
      {0.2, 5000, 2},  // the 8,000 µs budget stops it after the second tick
  };
  std::size_t checked = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.frame_time);
    if (referee.phase() != "battle") break;
    std::int64_t usec = 0;
    host.room->set_usec_clock([&] { return usec += row.usec_per_call; });
    const double carried = host.room->elapsed();
    const int ticks_before = before;
    host.room->process(row.frame_time);
    if (referee.phase() != "battle") break;
    const int ticks = before - ticks_before;
    const double due = carried + std::min(row.frame_time, 0.2);
    EXPECT_EQ(ticks, row.ticks == 0 ? static_cast<int>(due / 0.05 + 1e-9) : row.ticks);
    EXPECT_EQ(after, before);
    EXPECT_NEAR(host.room->elapsed(), due - 0.05 * ticks, 1e-9);
    ++checked;
  }
  EXPECT_EQ(checked, rows.size());  // the battle outlasted the rows
  host.room->set_usec_clock([&] { return world.now_ms * 1000; });
  ASSERT_GE(world.run_until([&] { return referee.phase() == "result"; }, 600000, 0.2), 0);
  EXPECT_EQ(host.room->elapsed(), 0.0);
  ASSERT_GE(world.run_until([&] { return client.room->state()["phase"] == "result"; }, 1000), 0);
  EXPECT_EQ(host.room->state()["phase"], "result");
  EXPECT_EQ(client.room->state()["winner"], host.room->state()["winner"]);
  EXPECT_EQ(host.room->dropped_actions(), 0);  // an honest seat never sends two in a frame
}

TEST(RoomBattle, OnAFrameLoopALostSeatIsHandledAtTheEndOfTheFrame) {
  World world;
  frame_loop loop;
  Node& host = world.host("duel");
  Node& client = world.client();
  host.room->run_on(loop);
  client.room->run_on(loop);
  // Frames come from the loop now; the world's clock still moves.
  host.paused = client.paused = true;
  const auto step = [&] {
    world.frame();
    loop.advance(0.1);
  };
  for (int i = 0; i < 20 && !client.room->established(); ++i) step();
  ASSERT_TRUE(client.room->established());

  bool failed_during_room_frame = false;
  int frame_callbacks = 0;
  loop.add(host.room.get(), frame_loop::ROOM + 1, [&](double) {
    ++frame_callbacks;
    failed_during_room_frame = failed_during_room_frame || !host.failures.empty();
  });
  client.room->close();
  for (int i = 0; i < 5 && host.failures.empty(); ++i) step();
  EXPECT_TRUE(host.failed_with(room_texts::PLAYER_LEFT));
  EXPECT_FALSE(failed_during_room_frame);  // marked in the frame, handled after every callback
  EXPECT_GE(frame_callbacks, 1);
}

}  // namespace
}  // namespace brevanox::online_test
