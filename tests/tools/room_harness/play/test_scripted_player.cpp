// The scripted player and the client's replay against the referee itself,
// without a network: every seat plays its matches through actions alone,
// and a client's replay of every battle comes out as the host's.
#include <gtest/gtest.h>

#include <map>

#include "online/core/room_authority.h"
#include "online/core/room_state_check.h"
#include "support_maps.h"
#include "tools/room_harness/battle_replay.h"
#include "tools/room_harness/scripted_player.h"

namespace brevanox {
namespace {

using nlohmann::json;

struct Case {
  const char* format;
  const char* rules;
  int seats;
};

class ScriptedPlayer : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptedPlayer, PlaysEveryMatchAndTheReplayAgrees) {
  const Case c = GetParam();
  const auto& maps = testing_support::packaged_maps();
  room_authority room(maps, 424242, c.rules, c.format, true, true, 5000, "", 45);
  std::vector<scripted_player> players;
  std::vector<std::int64_t> sequences(static_cast<std::size_t>(c.seats), 0);
  for (int seat = 0; seat < c.seats; ++seat) {
    ASSERT_EQ(room.add_peer(seat + 1), seat);
    players.emplace_back(maps, 2);
  }
  std::int64_t clock = 0;
  battle_replay replay(maps, [&] { return clock; });
  std::map<std::pair<std::int64_t, int>, std::pair<int, std::uint64_t>> host_rounds;
  int replayed = 0;
  const auto view = [&](int seat) { return room_state_check::normalised(room.snapshot(seat).to_json()); };
  for (int turn = 0; turn < 20000; ++turn) {
    bool all_done = true;
    for (int seat = 0; seat < c.seats; ++seat) {
      scripted_player& player = players[static_cast<std::size_t>(seat)];
      const json state = view(seat);
      if (seat == 1) replay.on_state(state);
      const auto move = player.next(state, seat == 0);
      all_done = all_done && player.done();
      if (!move) continue;
      const bool lobby = state["phase"] == "lobby";
      room.command(seat + 1, ++sequences[static_cast<std::size_t>(seat)], state["round"], move->action, move->args,
                   state["match_id"], lobby ? state["revision"] : json(-1));
      player.answered(*move, view(seat));
    }
    if (all_done && static_cast<std::size_t>(replayed) == host_rounds.size()) break;
    for (int tick = 0; tick < 4 && room.phase() == "battle"; ++tick) room.step();
    if (room.phase() == "result" && room.battle()) {
      host_rounds[{room.match_id(), room.battle_round()}] = {room.battle()->winner(), report_digest(*room.battle())};
    }
    clock += 1000;
    if (auto outcome = replay.frame(0.2)) {
      ++replayed;
      ASSERT_TRUE(outcome->replay_winner);
      EXPECT_EQ(*outcome->replay_winner, outcome->host_winner);
      EXPECT_EQ(*outcome->replay_report, outcome->host_report);
      const auto host = host_rounds.at({outcome->match_id, outcome->round});
      EXPECT_EQ(outcome->host_winner, host.first);
      EXPECT_EQ(outcome->host_report, host.second);
    }
  }
  for (const scripted_player& player : players) EXPECT_TRUE(player.done());
  EXPECT_EQ(room.match_id(), 2);
  EXPECT_GE(replayed, 6);  // two matches of three rounds at least
  EXPECT_EQ(static_cast<std::size_t>(replayed), host_rounds.size());
}

INSTANTIATE_TEST_SUITE_P(Formats, ScriptedPlayer,
                         ::testing::Values(Case{"duel", "ranked", 2}, Case{"duel", "open", 2},
                                           Case{"ffa4", "ranked", 4}, Case{"ffa3", "open", 3}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.format) + "_" + param.param.rules;
                         });

}  // namespace
}  // namespace brevanox
