// The referee: each row sends one action to a room in a known phase and
// stage and checks what it took, what the seat and the room became, the
// acknowledgement and the revision. A refused action changes nothing but the
// sender's used sequence number.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "rules/catalogue/roster.h"
#include "rules/maps/triangular_maps42.h"
#include "rules/session/match_autoplay.h"
#include "support_room.h"

namespace brevanox {
namespace {

using nlohmann::json;
using room_test::act;
using room_test::lobby;
using room_test::Room;

Room duel_lobby() { return lobby("duel", "open", 1); }
Room duel_faction() { return lobby("duel", "open", 2); }
Room ffa4_lobby() { return lobby("ffa4", "open", 2); }
Room ffa4_full() { return lobby("ffa4", "open", 4); }
Room ffa3_host() { return lobby("ffa3", "open", 1); }
Room ffa4_host() { return lobby("ffa4", "open", 1); }
Room duel_draft() {
  Room room = duel_faction();
  EXPECT_TRUE(act(room, 0, "faction", json::array({"Aegis"})));
  EXPECT_TRUE(act(room, 1, "faction", json::array({"Forge"})));
  return room;
}
Room ranked_draft() {
  Room room = lobby("duel", "ranked", 2);
  EXPECT_TRUE(act(room, 0, "faction", json::array({"Aegis"})));
  return room;
}
Room duel_formation() {
  Room room = duel_draft();
  EXPECT_TRUE(act(room, 0, "buy", json::array({"aegis_rifle", 5})));
  EXPECT_TRUE(act(room, 0, "finish"));
  return room;
}
// Both seats fought round 1; the match goes on.
Room duel_result() {
  Room room = duel_draft();
  EXPECT_TRUE(room_test::play_seat(room, 0));
  EXPECT_TRUE(room_test::play_seat(room, 1, "Forge"));
  room_test::finish_battle(room.authority);
  return room;
}
Room duel_complete() {
  Room room = duel_faction();
  room_test::play_match(room);
  return room;
}

std::string first_offer(const Room& room, int seat) {
  match_session probe = room.authority.session();
  probe.act_as(seat, "draft");
  for (const std::string& id : probe.offers()) {
    if (roster::get_unit(id).income == 0 && !roster::get_unit(id).support_only) return id;
  }
  return probe.offers().front();
}

constexpr int NEXT = -1000;  // the seat's next sequence number

struct Row {
  const char* name;
  std::function<Room()> fixture;
  int seat;
  std::string action;
  std::function<json(const Room&)> args;
  std::int64_t sequence = NEXT;
  std::optional<json> revision = {};  // the room's own when empty
  std::optional<json> match_id = {};  // the room's own when empty
  std::optional<json> round = {};     // the session's own when empty
  bool accepted = false;
  const char* stage = "";  // the seat's stage afterwards
  const char* phase = "";  // the room phase afterwards
};

json none(const Room&) { return json::array(); }
std::function<json(const Room&)> with(json args) {
  return [args](const Room&) { return args; };
}

TEST(RoomAuthority, ActionTable) {
  const auto buy = [](json count) {
    return [count](const Room& room) { return json::array({first_offer(room, 0), count}); };
  };
  const Row rows[] = {
      // Lobby actions.
      {"bot in a duel", duel_lobby, 0, "bot", with({1, true}), NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"bot on a four-seat room", ffa4_lobby, 0, "bot", with({2, true}), NEXT, {}, {}, {}, true, "faction", "lobby"},
      {"bot from a guest", ffa4_lobby, 1, "bot", with({2, true}), NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"bot on a human seat", ffa4_lobby, 0, "bot", with({1, true}), NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"bot removed while open", ffa4_lobby, 0, "bot", with({2, false}), NEXT, {}, {}, {}, false, "faction",
       "lobby"},
      {"bot on a stale revision", ffa4_lobby, 0, "bot", with({2, true}), NEXT, json(0), {}, {}, false, "faction",
       "lobby"},
      {"bot without a revision", ffa4_lobby, 0, "bot", with({2, true}), NEXT, json(-1), {}, {}, false, "faction",
       "lobby"},
      {"a third computer seat of four",
       [] {
         Room room = ffa4_host();
         EXPECT_TRUE(act(room, 0, "bot", json::array({1, true}), room.authority.revision()));
         EXPECT_TRUE(act(room, 0, "bot", json::array({2, true}), room.authority.revision()));
         return room;
       },
       0, "bot", with({3, true}), NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"a second computer seat of three",
       [] {
         Room room = ffa3_host();
         EXPECT_TRUE(act(room, 0, "bot", json::array({1, true}), room.authority.revision()));
         return room;
       },
       0, "bot", with({2, true}), NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"team of one's own seat", ffa4_lobby, 1, "team", with({1, 3}), NEXT, {}, {}, {}, true, "faction", "lobby"},
      {"team of another human", ffa4_lobby, 0, "team", with({1, 3}), NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"team in a duel", duel_lobby, 0, "team", with({0, 1}), NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"team as 1.0", ffa4_lobby, 1, "team", with({1.0, 2.0}), NEXT, {}, {}, {}, true, "faction", "lobby"},
      {"a second team on the first's revision",
       [] {
         Room room = ffa4_lobby();
         EXPECT_TRUE(act(room, 0, "team", json::array({0, 1}), 2));
         return room;
       },
       1, "team", with({1, 3}), NEXT, json(2), {}, {}, false, "faction", "lobby"},
      {"host's team of a computer seat",
       [] {
         Room room = ffa4_lobby();
         EXPECT_TRUE(act(room, 0, "bot", json::array({2, true}), room.authority.revision()));
         return room;
       },
       0, "team", with({2, 0}), NEXT, {}, {}, {}, true, "faction", "lobby"},
      {"start with an open seat", ffa4_lobby, 0, "start", none, NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"start with one human",
       [] {
         Room room = ffa3_host();
         EXPECT_TRUE(act(room, 0, "bot", json::array({1, true}), room.authority.revision()));
         return room;
       },
       0, "start", none, NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"start with one team",
       [] {
         Room room = ffa4_full();
         for (int s = 0; s < 4; ++s) EXPECT_TRUE(act(room, s, "team", json::array({s, 0}), room.authority.revision()));
         return room;
       },
       0, "start", none, NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"start from a guest", ffa4_full, 1, "start", none, NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"start", ffa4_full, 0, "start", none, NEXT, {}, {}, {}, true, "faction", "prepare"},
      {"start with an argument", ffa4_full, 0, "start", with({1}), NEXT, {}, {}, {}, false, "faction", "lobby"},
      {"start outside the lobby", duel_faction, 0, "start", none, NEXT, {}, {}, {}, false, "faction", "prepare"},
      // The envelope.
      {"sequence 0", duel_faction, 0, "faction", with({"Aegis"}), 0, {}, {}, {}, false, "faction", "prepare"},
      {"sequence 1,000,001", duel_faction, 0, "faction", with({"Aegis"}), 1000001, {}, {}, {}, false, "faction",
       "prepare"},
      {"a gap in the sequence", duel_faction, 0, "faction", with({"Aegis"}), 2, {}, {}, {}, false, "faction",
       "prepare"},
      {"sequence as 1.0", duel_faction, 0, "faction", with({"Aegis"}), NEXT, {}, {}, {}, true, "draft", "prepare"},
      {"match id 0", duel_faction, 0, "faction", with({"Aegis"}), NEXT, {}, json(0), {}, false, "faction",
       "prepare"},
      {"a later match id", duel_faction, 0, "faction", with({"Aegis"}), NEXT, {}, json(2), {}, false, "faction",
       "prepare"},
      {"round 8", duel_faction, 0, "faction", with({"Aegis"}), NEXT, {}, {}, json(8), false, "faction", "prepare"},
      {"round 2 in round 1", duel_faction, 0, "faction", with({"Aegis"}), NEXT, {}, {}, json(2), false, "faction",
       "prepare"},
      {"three arguments", duel_faction, 0, "faction", with({"Aegis", 1, 2}), NEXT, {}, {}, {}, false, "faction",
       "prepare"},
      {"arguments not a list", duel_faction, 0, "faction", with("Aegis"), NEXT, {}, {}, {}, false, "faction",
       "prepare"},
      {"an unknown action", duel_faction, 0, "surrender", none, NEXT, {}, {}, {}, false, "faction", "prepare"},
      // Seat actions.
      {"faction in lower case", duel_faction, 0, "faction", with({"aegis"}), NEXT, {}, {}, {}, false, "faction",
       "prepare"},
      {"faction", duel_faction, 1, "faction", with({"Dune"}), NEXT, {}, {}, {}, true, "draft", "prepare"},
      {"a second faction", duel_draft, 0, "faction", with({"Dune"}), NEXT, {}, {}, {}, false, "draft", "prepare"},
      {"buy 3", duel_draft, 0, "buy", buy(3), NEXT, {}, {}, {}, true, "draft", "prepare"},
      {"buy 3.0", duel_draft, 0, "buy", buy(3.0), NEXT, {}, {}, {}, true, "draft", "prepare"},
      {"buy 0", duel_draft, 0, "buy", buy(0), NEXT, {}, {}, {}, false, "draft", "prepare"},
      {"buy 74", duel_draft, 0, "buy", buy(74), NEXT, {}, {}, {}, false, "draft", "prepare"},
      {"buy 2.5", duel_draft, 0, "buy", buy(2.5), NEXT, {}, {}, {}, false, "draft", "prepare"},
      {"buy \"3\"", duel_draft, 0, "buy", buy("3"), NEXT, {}, {}, {}, false, "draft", "prepare"},
      {"buy true", duel_draft, 0, "buy", buy(true), NEXT, {}, {}, {}, false, "draft", "prepare"},
      {"buy more than the cash", duel_draft, 0, "buy", with({"aegis_tank", 73}), NEXT, {}, {}, {}, false, "draft",
       "prepare"},
      {"buy before the faction", duel_faction, 0, "buy", with({"aegis_rifle", 1}), NEXT, {}, {}, {}, false,
       "faction", "prepare"},
      {"the third ranked pick moves on",
       [] {
         Room room = ranked_draft();
         EXPECT_TRUE(act(room, 0, "buy", json::array({first_offer(room, 0), 2})));
         EXPECT_TRUE(act(room, 0, "skip"));
         return room;
       },
       0, "buy", buy(2), NEXT, {}, {}, {}, true, "formation", "prepare"},
      {"finish under ranked rules", ranked_draft, 0, "finish", none, NEXT, {}, {}, {}, false, "draft", "prepare"},
      {"finish without an army", duel_draft, 0, "finish", none, NEXT, {}, {}, {}, false, "draft", "prepare"},
      {"auto in the draft", duel_draft, 0, "auto", none, NEXT, {}, {}, {}, false, "draft", "prepare"},
      {"auto", duel_formation, 0, "auto", none, NEXT, {}, {}, {}, true, "formation", "prepare"},
      {"place on cell -1", duel_formation, 0, "place", with({0, -1}), NEXT, {}, {}, {}, false, "formation",
       "prepare"},
      {"place past the cells", duel_formation, 0, "place", with({0, 25}), NEXT, {}, {}, {}, false, "formation",
       "prepare"},
      {"place group 25 of 25 cells", duel_formation, 0, "place", with({25, 0}), NEXT, {}, {}, {}, false,
       "formation", "prepare"},
      {"place", duel_formation, 0, "place", with({0, 2.0}), NEXT, {}, {}, {}, true, "formation", "prepare"},
      {"wall", duel_formation, 0, "wall", with({3}), NEXT, {}, {}, {}, true, "formation", "prepare"},
      {"wall on cell -1", duel_formation, 0, "wall", with({-1}), NEXT, {}, {}, {}, false, "formation", "prepare"},
      {"reinforce in the draft", duel_draft, 0, "reinforce", with({0, 1}), NEXT, {}, {}, {}, false, "draft",
       "prepare"},
      {"ready unplaced", duel_formation, 0, "ready", none, NEXT, {}, {}, {}, false, "formation", "prepare"},
      {"ready with an argument",
       [] {
         Room room = duel_formation();
         EXPECT_TRUE(act(room, 0, "auto"));
         return room;
       },
       0, "ready", with({1}), NEXT, {}, {}, {}, false, "formation", "prepare"},
      {"ready",
       [] {
         Room room = duel_formation();
         EXPECT_TRUE(act(room, 0, "auto"));
         return room;
       },
       0, "ready", none, NEXT, {}, {}, {}, true, "waiting", "prepare"},
      {"revise while waiting",
       [] {
         Room room = duel_formation();
         EXPECT_TRUE(act(room, 0, "auto"));
         EXPECT_TRUE(act(room, 0, "ready"));
         return room;
       },
       0, "revise", none, NEXT, {}, {}, {}, true, "draft", "prepare"},
      {"the last ready starts the battle",
       [] {
         Room room = duel_draft();
         EXPECT_TRUE(room_test::play_seat(room, 0));
         EXPECT_TRUE(act(room, 1, "buy", json::array({"forge_line", 4})));
         EXPECT_TRUE(act(room, 1, "finish"));
         EXPECT_TRUE(act(room, 1, "auto"));
         return room;
       },
       1, "ready", none, NEXT, {}, {}, {}, true, "waiting", "battle"},
      // Results.
      {"buy while viewing the result", duel_result, 0, "buy", buy(1), NEXT, {}, {}, {}, false, "result", "result"},
      {"next with an argument", duel_result, 0, "next", with({1}), NEXT, {}, {}, {}, false, "result", "result"},
      {"next", duel_result, 0, "next", none, NEXT, {}, {}, {}, true, "draft", "prepare"},
      {"rematch before the final round", duel_result, 0, "rematch", none, NEXT, {}, {}, {}, false, "result",
       "result"},
      {"next after the final round", duel_complete, 0, "next", none, NEXT, {}, {}, {}, false, "result", "result"},
      {"rematch", duel_complete, 0, "rematch", none, NEXT, {}, {}, {}, true, "result", "result"},
      {"a second rematch",
       [] {
         Room room = duel_complete();
         EXPECT_TRUE(act(room, 0, "rematch"));
         return room;
       },
       0, "rematch", none, NEXT, {}, {}, {}, false, "result", "result"},
      {"the last rematch",
       [] {
         Room room = duel_complete();
         EXPECT_TRUE(act(room, 0, "rematch"));
         return room;
       },
       1, "rematch", none, NEXT, {}, {}, {}, true, "faction", "prepare"},
  };
  for (const Row& row : rows) {
    Room room = row.fixture();
    room_authority& referee = room.authority;
    room_test::Seat& seat = room.seats[static_cast<std::size_t>(row.seat)];
    const std::int64_t sequence = row.sequence == NEXT ? seat.sequence + 1 : row.sequence;
    const bool in_order = sequence == seat.sequence + 1;
    const json sequence_json = row.name == std::string("sequence as 1.0") ? json(double(sequence)) : json(sequence);
    const std::int64_t revision = referee.revision();
    const std::uint64_t session_hash = referee.session().state_hash();
    const auto stages = referee.stages();
    const auto types = referee.seat_types();
    const json round = row.round.value_or(json(referee.session().state().round_number));
    const bool accepted = referee.command(seat.peer, sequence_json, round, row.action, row.args(room),
                                          row.match_id.value_or(json(referee.match_id())),
                                          row.revision.value_or(json(referee.revision())));
    EXPECT_EQ(accepted, row.accepted) << row.name;
    EXPECT_EQ(referee.stages()[static_cast<std::size_t>(row.seat)], row.stage) << row.name;
    EXPECT_EQ(referee.phase(), row.phase) << row.name;
    EXPECT_EQ(referee.snapshot(row.seat).ack, in_order ? sequence : seat.sequence) << row.name;
    EXPECT_EQ(referee.revision(), revision + (accepted ? 1 : 0)) << row.name;
    if (!accepted) {
      EXPECT_EQ(referee.session().state_hash(), session_hash) << row.name;
      EXPECT_EQ(referee.stages(), stages) << row.name;
      EXPECT_EQ(referee.seat_types(), types) << row.name;
    }
  }
}

TEST(RoomAuthority, ARefusedActionUsesItsSequenceNumber) {
  Room room = duel_draft();
  room_test::Seat& host = room.seats[0];
  const std::int64_t used = host.sequence + 1;
  EXPECT_FALSE(room.authority.command(1, used, 1, "buy", json::array({"aegis_rifle", 0})));
  EXPECT_EQ(room.authority.snapshot(0).ack, used);
  // The same number again moves nothing, not even the acknowledgement.
  EXPECT_FALSE(room.authority.command(1, used, 1, "buy", json::array({"aegis_rifle", 3})));
  EXPECT_EQ(room.authority.snapshot(0).ack, used);
  EXPECT_TRUE(room.authority.session().state().armies[0].empty());
  EXPECT_TRUE(room.authority.command(1, used + 1, 1, "buy", json::array({"aegis_rifle", 3.0})));
  ASSERT_EQ(room.authority.session().state().armies[0].size(), 1u);
  EXPECT_EQ(room.authority.session().state().armies[0][0].count, 3);
}

TEST(RoomAuthority, SeatingAndClosing) {
  room_authority duel(room_test::maps(), 5, "open", "duel");
  EXPECT_EQ(duel.add_peer(0), -1);
  EXPECT_EQ(duel.add_peer(1), 0);
  EXPECT_EQ(duel.add_peer(1), -1);
  EXPECT_EQ(duel.phase(), "lobby");
  EXPECT_EQ(duel.add_peer(9), 1);
  EXPECT_EQ(duel.phase(), "prepare");  // the second human starts a duel
  EXPECT_EQ(duel.add_peer(3), -1);
  EXPECT_EQ(duel.seat_for_peer(9), 1);
  EXPECT_EQ(duel.seat_for_peer(3), -1);
  EXPECT_EQ(duel.occupied_count(), 2);
  const std::int64_t revision = duel.revision();
  duel.remove_peer(3);
  EXPECT_EQ(duel.phase(), "prepare");
  duel.remove_peer(9);
  EXPECT_EQ(duel.phase(), "closed");
  EXPECT_EQ(duel.revision(), revision + 1);
  duel.remove_peer(1);
  EXPECT_EQ(duel.revision(), revision + 1);
  EXPECT_EQ(duel.seat_for_peer(1), 0);
  EXPECT_EQ(duel.snapshot(0).phase, "closed");
  EXPECT_FALSE(duel.command(1, 1, 1, "faction", json::array({"Aegis"})));
  EXPECT_EQ(duel.add_peer(4), -1);

  Room ffa4 = ffa4_full();
  EXPECT_EQ(ffa4.authority.phase(), "lobby");  // only "start" leaves an ffa4 lobby
  EXPECT_TRUE(ffa4.authority.can_start());

  // Creation normalises the round length and plays ffa3 on a three-player map.
  room_authority ffa3(room_test::maps(), 5, "ranked", "ffa3", true, true, 5000, "supplied32_desert_village", 50);
  EXPECT_EQ(ffa3.round_seconds(), 120);
  EXPECT_EQ(ffa3.session().state().round_seconds, 120);
  EXPECT_EQ(ffa3.session().state().battlefield,
            triangular_maps42::resolve("supplied32_desert_village", "ffa3"));
}

TEST(RoomAuthority, IntegerTakesWholeValuesOnly) {
  const struct {
    json value;
    bool whole;
  } cases[] = {{3, true}, {3.0, true}, {-0.0, true}, {2.5, false}, {"3", false}, {true, false},
               {nullptr, false}, {json::array({3}), false}, {11, false}, {-1, false}};
  for (const auto& c : cases) EXPECT_EQ(room_authority::integer(c.value, 0, 10), c.whole) << c.value.dump();
}

TEST(RoomAuthority, ComputerSeatsWaitAndTheRematchWaitsForHumansOnly) {
  Room room = lobby("ffa4", "open", 2, 2);
  ASSERT_TRUE(act(room, 0, "team", json::array({0, 1}), room.authority.revision()));
  ASSERT_TRUE(act(room, 0, "team", json::array({2, 1}), room.authority.revision()));
  const std::vector<int> teams = room.authority.session().state().teams;
  ASSERT_TRUE(act(room, 0, "start", json::array(), room.authority.revision()));
  EXPECT_EQ(room.authority.stages()[2], "waiting");
  EXPECT_EQ(room.authority.stages()[3], "waiting");
  const std::int64_t seed = room.authority.session().state().match_seed;
  ASSERT_TRUE(room_test::play_seat(room, 0));
  ASSERT_TRUE(room_test::play_seat(room, 1, "Dune"));
  room_test::finish_battle(room.authority);
  // One round never ends a match. The humans view the result; the
  // computers are ready for the next round.
  ASSERT_NE(room.authority.session().state().phase, "complete");
  EXPECT_EQ(room.authority.stages()[0], "result");
  EXPECT_EQ(room.authority.stages()[2], "waiting");
  EXPECT_EQ(room.authority.snapshot(0).phase, "result");
  EXPECT_EQ(room.authority.snapshot(0).stage, "result");
  EXPECT_EQ(room.authority.snapshot(0).ready, (std::vector<bool>{false, false, true, true}));
  room_test::play_match(room);
  ASSERT_EQ(room.authority.phase(), "result");
  EXPECT_EQ(room.authority.rematch_ready(), (std::vector<bool>{false, false, true, true}));
  ASSERT_TRUE(act(room, 1, "rematch"));
  EXPECT_EQ(room.authority.phase(), "result");
  ASSERT_TRUE(act(room, 0, "rematch"));
  EXPECT_EQ(room.authority.phase(), "prepare");
  EXPECT_EQ(room.authority.match_id(), 2);
  EXPECT_EQ(room.authority.session().state().match_seed, (seed + 104729) % 2147483647);
  EXPECT_EQ(room.authority.session().state().teams, teams);
  EXPECT_EQ(room.authority.session().state().round_number, 1);
  EXPECT_EQ(room.authority.stages(), (std::vector<std::string>{"faction", "faction", "waiting", "waiting"}));
  EXPECT_EQ(room.authority.battle(), nullptr);
  EXPECT_EQ(room.authority.winner(), -1);
  // Actions of the old match are refused by its id.
  room_test::Seat& host = room.seats[0];
  EXPECT_FALSE(room.authority.command(host.peer, ++host.sequence, 1, "faction", json::array({"Aegis"}), 1));
  EXPECT_TRUE(room.authority.command(host.peer, ++host.sequence, 1, "faction", json::array({"Aegis"}), 2));
}

}  // namespace
}  // namespace brevanox

namespace brevanox {
namespace {

TEST(LobbyBots, PrepareBuysAndPlacesTheSameArmyEverywhereAndPutsTheSessionBack) {
  for (const char* rules : {"open", "ranked"}) {
    match_session session(room_test::maps(), 9, rules, "ffa3", true, true, 5000, "triangular42_desert_arena", 120);
    match_session other = session;
    ASSERT_TRUE(lobby_bots33::prepare(session, 2)) << rules;
    ASSERT_TRUE(lobby_bots33::prepare(other, 2)) << rules;
    EXPECT_EQ(session, other) << rules;
    const MatchState& state = session.state();
    EXPECT_EQ(state.seat, 0) << rules;
    EXPECT_EQ(state.phase, "faction") << rules;
    EXPECT_EQ(state.factions[2], match_autoplay::computer_faction(9, 2)) << rules;
    EXPECT_TRUE(state.factions[0].empty()) << rules;
    ASSERT_FALSE(state.armies[2].empty()) << rules;
    for (const ArmyGroup& group : state.armies[2]) EXPECT_GE(group.cell, 0) << rules;
    EXPECT_TRUE(session.money_conserved()) << rules;
  }
  match_session session(room_test::maps());
  const match_session before = session;
  EXPECT_FALSE(lobby_bots33::prepare(session, 2));  // a duel has no seat 2
  EXPECT_EQ(session, before);
}

}  // namespace
}  // namespace brevanox
