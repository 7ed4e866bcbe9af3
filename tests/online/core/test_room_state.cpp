// Per-seat states: what each seat sees in every phase, and the client's
// check of a state, one change to a valid state per row.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "online/core/room_mirror.h"
#include "online/core/room_state_check.h"
#include "platform/core/compact_json.h"
#include "support_room.h"
#include "worst_case_room.h"

namespace brevanox {
namespace {

using nlohmann::json;
using room_test::act;
using room_test::lobby;
using room_test::Room;
using room_test::view;

bool valid(const json& message, const json& held = json::object()) {
  return room_state_check::valid_snapshot(message, held, *room_test::maps());
}

Room duel_draft() {
  Room room = lobby("duel", "open", 2);
  EXPECT_TRUE(act(room, 0, "faction", json::array({"Aegis"})));
  EXPECT_TRUE(act(room, 1, "faction", json::array({"Forge"})));
  EXPECT_TRUE(act(room, 0, "buy", json::array({"aegis_rifle", 5})));
  EXPECT_TRUE(act(room, 1, "buy", json::array({"forge_line", 4})));
  return room;
}

Room duel_battle() {
  Room room = duel_draft();
  EXPECT_TRUE(act(room, 0, "finish") && act(room, 0, "auto") && act(room, 0, "ready"));
  EXPECT_TRUE(act(room, 1, "finish") && act(room, 1, "auto") && act(room, 1, "ready"));
  EXPECT_EQ(room.authority.phase(), "battle");
  return room;
}

// Round 1 fought; the match goes on.
Room duel_result() {
  Room room = duel_battle();
  room_test::finish_battle(room.authority);
  EXPECT_EQ(room.authority.phase(), "result");
  EXPECT_NE(room.authority.session().state().phase, "complete");
  return room;
}

TEST(RoomSnapshotVisibility, EachSeatSeesWhatThePhaseReveals) {
  {
    Room room = lobby("ffa4", "open", 2);
    const RoomSnapshot guest = room.authority.snapshot(1);
    EXPECT_EQ(guest.phase, "lobby");
    EXPECT_EQ(guest.cash, (std::vector<std::int64_t>{0, 5000, 0, 0}));
    EXPECT_EQ(guest.seat_types, (std::vector<std::string>{"human", "human", "open", "open"}));
    EXPECT_EQ(guest.connected, 2);
    EXPECT_TRUE(valid(view(room.authority, 1)));
  }
  {
    Room room = duel_draft();
    const MatchState& state = room.authority.session().state();
    for (int seat = 0; seat < 2; ++seat) {
      const auto own = static_cast<std::size_t>(seat);
      const auto other = static_cast<std::size_t>(1 - seat);
      const RoomSnapshot s = room.authority.snapshot(seat);
      EXPECT_EQ(s.phase, "prepare");
      EXPECT_EQ(s.stage, "draft");
      EXPECT_EQ(s.armies[own], state.armies[own]);
      EXPECT_TRUE(s.armies[other].empty());
      EXPECT_EQ(s.cash[own], state.cash[own]);
      EXPECT_EQ(s.cash[other], 0);
      EXPECT_EQ(s.picks[other], 0);
      EXPECT_TRUE(s.report.empty());
      EXPECT_TRUE(valid(view(room.authority, seat)));
    }
  }
  {
    Room room = duel_battle();
    const RoomSnapshot s = room.authority.snapshot(1);
    EXPECT_EQ(s.phase, "battle");
    EXPECT_EQ(s.armies, room.authority.session().state().armies);  // as the battle was made from them
    EXPECT_EQ(s.cash[0], 0);
    EXPECT_EQ(s.ready, (std::vector<bool>{true, true}));
    EXPECT_TRUE(valid(view(room.authority, 1)));
  }
  {
    Room room = duel_result();
    const std::vector<std::vector<ArmyGroup>> ended = room.authority.result_armies();
    ASSERT_TRUE(act(room, 1, "next"));
    ASSERT_TRUE(act(room, 1, "buy", json::array({"forge_line", 2})));
    EXPECT_EQ(room.authority.phase(), "prepare");
    // Seat 0 still views the result, with the armies as the battle ended.
    const RoomSnapshot viewer = room.authority.snapshot(0);
    EXPECT_EQ(viewer.phase, "result");
    EXPECT_EQ(viewer.stage, "result");
    EXPECT_EQ(viewer.armies, ended);
    EXPECT_EQ(viewer.report.size(), 2u);
    EXPECT_EQ(viewer.report, room.authority.battle()->report());
    EXPECT_TRUE(valid(view(room.authority, 0)));
    // Seat 1 has moved on and sees only its own army again.
    const RoomSnapshot mover = room.authority.snapshot(1);
    EXPECT_EQ(mover.phase, "prepare");
    EXPECT_EQ(mover.stage, "draft");
    EXPECT_TRUE(mover.armies[0].empty());
    EXPECT_NE(mover.armies[1], ended[1]);
    EXPECT_TRUE(mover.report.empty());
    EXPECT_TRUE(valid(view(room.authority, 1)));
  }
}

struct Mutation {
  const char* name;
  std::function<json(const Room&)> fixture;  // the message
  std::function<void(json&)> edit;
  bool taken;
  std::function<json(const Room&)> held = {};  // the state held before
  bool awaiting = false;
  std::int64_t sequence = 0;
};

TEST(RoomStateCheck, MutationTable) {
  const auto seat0 = [](std::function<Room()> make) {
    return [make](const Room&) { return view(make().authority, 0); };
  };
  const auto draft0 = seat0(duel_draft);
  const auto lobby4 = [](const Room&) { return view(lobby("ffa4", "open", 3).authority, 1); };
  const auto lobby4_full = [](const Room&) {
    Room room = lobby("ffa4", "open", 4);
    EXPECT_TRUE(act(room, 0, "start", json::array(), room.authority.revision()));
    return view(room.authority, 1);
  };
  const auto round2 = [](const Room&) {
    Room room = duel_result();
    EXPECT_TRUE(act(room, 0, "next"));
    return view(room.authority, 0);
  };
  const auto result0 = seat0(duel_result);
  const auto with_wall = [](const Room&) {
    Room room = duel_draft();
    EXPECT_TRUE(act(room, 0, "finish") && act(room, 0, "wall", json::array({4})));
    return view(room.authority, 0);
  };
  const auto same = [](const json& held) { return [held](const Room&) { return held; }; };
  const json held_draft = view(duel_draft().authority, 0);
  json other_tag = held_draft;
  other_tag["room_tag"] = "ffffffffffffffffffffffffffffffff";
  json other_seconds = held_draft;
  other_seconds["round_seconds"] = 60;
  json later = held_draft;
  later["revision"] = held_draft["revision"].get<int>() + 1;
  const Room none{room_authority(room_test::maps(), 1, "open", "duel"), {}};
  const Mutation rows[] = {
      {"the state as sent", draft0, [](json&) {}, true},
      {"round 1 of a duel: own cash one more", draft0, [](json& m) { m["cash"][0] = m["cash"][0].get<int>() + 1; },
       false},
      {"own cash one less", draft0, [](json& m) { m["cash"][0] = m["cash"][0].get<int>() - 1; }, false},
      {"a reward in round 1", draft0, [](json& m) { m["reward_total"][1] = 1; }, false},
      {"another seat's cash within the budget", draft0, [](json& m) { m["cash"][1] = 5000; }, true},
      {"another seat's cash above it", draft0, [](json& m) { m["cash"][1] = 5001; }, false},
      {"whole numbers as floats", draft0,
       [](json& m) {
         m["revision"] = m["revision"].get<double>();
         m["cash"][0] = m["cash"][0].get<double>();
         m["armies"][0][0]["count"] = 5.0;
       },
       true},
      {"a fraction", draft0, [](json& m) { m["round"] = 1.5; }, false},
      {"an open seat after the lobby", draft0,
       [](json& m) { m["seat_types"][1] = "open"; m["connected"] = 1; }, false},
      {"an open seat in the lobby", lobby4, [](json& m) { m["seat_types"][2] = "open"; m["connected"] = 2; }, true},
      {"teams changed in the lobby", lobby4, [](json& m) { m["teams"] = {0, 0, 1, 1}; }, true,
       [](const Room&) { return view(lobby("ffa4", "open", 3).authority, 1); }},
      {"teams changed after the lobby", lobby4_full, [](json& m) { m["teams"] = {0, 0, 1, 1}; }, false,
       lobby4_full},
      {"one team after the lobby", lobby4_full, [](json& m) { m["teams"] = {1, 1, 1, 1}; }, false},
      {"an ai viewer", lobby4_full,
       [](json& m) {
         m["seat_types"][1] = "ai";
         m["connected"] = 3;
         m["competitive_eligible"] = false;
       },
       false},
      {"three ai of four", lobby4_full,
       [](json& m) {
         m["seat"] = 0;
         m["seat_types"] = {"human", "ai", "ai", "ai"};
         m["connected"] = 1;
         m["competitive_eligible"] = false;
       },
       false},
      {"eligible with an ai seat", lobby4_full, [](json& m) { m["seat_types"][3] = "ai"; m["connected"] = 3; },
       false},
      {"another tag", draft0, [](json&) {}, false, same(other_tag)},
      {"another round length", draft0, [](json&) {}, false, same(other_seconds)},
      {"a lower revision", draft0, [](json&) {}, false, same(later)},
      {"an equal revision", draft0, [](json&) {}, true, same(held_draft)},
      {"an older match", draft0, [](json& m) { m["match_id"] = 1; }, false,
       [](const Room&) {
         json held = view(duel_draft().authority, 0);
         held["match_id"] = 2;
         return held;
       }},
      {"ack one below the awaited action", draft0, [](json& m) { m["ack"] = m["ack"].get<int>() - 1; }, false,
       same(held_draft), true, 2},
      {"the ack of the awaited action", draft0, [](json&) {}, true, same(held_draft), true, 2},
      {"a report outside the result", draft0, [](json& m) { m["report"] = json::array({json::object()}); }, false},
      {"the result's report", result0, [](json&) {}, true},
      {"a result without its report", result0, [](json& m) { m["report"] = json::array(); }, false},
      {"report income unlike the seat's", result0, [](json& m) { m["report"][0]["building_income"] = 200; },
       false},
      {"purchased missing from an older round", round2, [](json& m) { m["armies"][0][0].erase("purchased"); },
       true},
      {"purchased of this round from an older one", round2, [](json& m) { m["armies"][0][0]["purchased"] = 5; },
       false},
      {"a wall placed", with_wall, [](json&) {}, true},
      {"a wall on cell -1", with_wall, [](json& m) { m["armies"][0][1]["cell"] = -1; }, false},
      {"a group past the seat's cells", draft0, [](json& m) { m["armies"][0][0]["cell"] = 25; }, false},
      {"a unit of another faction", draft0, [](json& m) { m["armies"][0][0]["id"] = "forge_line"; }, false},
      {"no room tag", draft0, [](json& m) { m.erase("room_tag"); }, false},
      {"an upper-case tag", draft0, [](json& m) { m["room_tag"] = "00112233445566778899AABBCCDDEEFF"; }, false},
      {"no profiles", draft0, [](json& m) { m.erase("profiles"); }, false},
      {"a card too few", draft0, [](json& m) { m["profiles"].erase(1); }, false},
      {"a three-player map in a duel", draft0, [](json& m) { m["battlefield"] = "triangular42_desert_arena"; }, false},
      {"wins apart within a team", lobby4_full, [](json& m) { m["teams"] = {0, 0, 1, 1}; m["wins"] = {1, 0, 0, 0}; },
       false},
      {"a fourth ranked pick", draft0, [](json& m) { m["rules"] = "ranked"; m["picks"][0] = 4; }, false},
      {"not an object", draft0, [](json& m) { m = json::array({m}); }, false},
  };
  for (const Mutation& row : rows) {
    json message = row.fixture(none);
    row.edit(message);
    const json held = row.held ? row.held(none) : json::object();
    const auto taken = room_state_check::accept(message, held, row.awaiting, row.sequence, *room_test::maps());
    EXPECT_EQ(taken.has_value(), row.taken) << row.name;
    if (taken) {
      // What is held reads back as the host wrote it, and its session
      // passes the rules for the viewer.
      EXPECT_EQ(taken->state, room_state_check::normalised(message)) << row.name;
      EXPECT_EQ(compact_dump(taken->state).find(".0"), std::string::npos) << row.name;
      match_session mirror(room_test::maps());
      std::string why;
      EXPECT_TRUE(mirror.restore_view(room_mirror::session_state(taken->state), taken->state["seat"].get<int>(),
                                      &why))
          << row.name << ": " << why;
    }
  }
}

TEST(RoomStateCheck, LargestStateFitsOneMessage) {
  const RoomSnapshot largest = room_test::largest_state();
  ASSERT_FALSE(largest.armies[0][0].id.empty());
  ASSERT_GT(largest.cash[0], 0);
  const std::string bytes = compact_dump(largest.to_json());
  std::printf("largest state: %zu bytes\n", bytes.size());
  EXPECT_LT(bytes.size(), 256000u);
  const auto decoded = room_test::decode(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(valid(*decoded));
}

}  // namespace
}  // namespace brevanox
