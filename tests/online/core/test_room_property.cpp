// Host to client, over seeded random rooms of every format and both rules,
// with computer seats, rewards and walls: whole matches and a rematch played
// through the referee with honest and refused actions from every seat. After
// every action and every battle's end, each seat's state travels as bytes to
// its client, which must take it; the mirrored session must pass the rules
// for that seat, and the client's own replay of each battle from the
// revealed armies must end as the host's did.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "online/core/room_mirror.h"
#include "online/core/room_state_check.h"
#include "platform/core/compact_json.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/format/match_format.h"
#include "rules/maps/battlefields.h"
#include "support_room.h"

namespace brevanox {
namespace {

using nlohmann::json;

struct Client {
  json held = json::object();
  std::int64_t sequence = 0;
  bool awaiting = false;
};

class Match {
 public:
  Match(std::uint64_t seed, std::string_view format, std::string_view rules)
      : rng_(seed),
        room_(room_test::maps(), static_cast<std::int64_t>(seed), rules, format, _coin(0.7), _coin(0.7),
              1000 + 500 * _below(19), _map(), 45) {
    const int seats = room_.seat_count();
    clients_.resize(static_cast<std::size_t>(seats));
    computers_ = seats >= 3 ? _below(seats - 1) : 0;
    _seat(1);
    for (int c = 0; c < computers_; ++c) _act(0, "bot", json::array({seats - 1 - c, true}), true);
    for (int h = 1; h < seats - computers_; ++h) _seat(h + 1);
  }

  void play() {
    for (int guard = 0; guard < 4000 && !::testing::Test::HasFatalFailure(); ++guard) {
      const std::string& phase = room_.phase();
      if (phase == "lobby") {
        _lobby();
      } else if (phase == "battle") {
        _battle();
      } else if (phase == "result" && room_.session().state().phase == "complete") {
        if (rematches_ == 1) {
          // A guest leaves: every seat still takes the closing state.
          room_.remove_peer(peers_.back() != 0 ? peers_.back() : peers_.front());
          EXPECT_EQ(room_.phase(), "closed");
          _publish();
          return;
        }
        _vote();
      } else {
        _turn();
      }
    }
    ADD_FAILURE() << "the match did not end";
  }

  int battles() const { return battles_; }

 private:
  bool _coin(double p) { return std::bernoulli_distribution(p)(rng_); }
  int _below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string _map() {
    const int pick = _below(static_cast<int>(battlefields::SELECTABLE_IDS.size()) + 1);
    return pick == 0 ? std::string() : std::string(battlefields::SELECTABLE_IDS[static_cast<std::size_t>(pick - 1)]);
  }
  std::size_t _at(int seat) const { return static_cast<std::size_t>(seat); }
  bool _human(int seat) const { return room_.seat_types()[_at(seat)] == "human"; }

  void _seat(std::int64_t peer) {
    const int seat = room_.add_peer(peer);
    ASSERT_GE(seat, 0);
    peers_.resize(clients_.size());
    peers_[_at(seat)] = peer;
    _publish();
  }

  // Sends the seat's next action as its client would build it.
  bool _act(int seat, const std::string& action, json args, bool must = false, int round_shift = 0) {
    Client& client = clients_[_at(seat)];
    const json& view = client.held;
    const std::int64_t sequence = client.sequence + 1;
    client.sequence = sequence;
    client.awaiting = true;
    const int round = view.value("round", 1) + round_shift;
    const bool taken = room_.command(peers_[_at(seat)], sequence, round, action, args, view.value("match_id", 1),
                                     view.value("revision", 0));
    if (must) {
      EXPECT_TRUE(taken) << action << " " << args.dump();
    }
    _publish();
    return taken;
  }

  // Every seat's state, as bytes, to its client.
  void _publish() {
    for (int seat = 0; seat < room_.seat_count(); ++seat) {
      if (!_human(seat) || peers_.size() <= _at(seat) || peers_[_at(seat)] == 0) continue;
      Client& client = clients_[_at(seat)];
      const std::string bytes = compact_dump(room_test::view(room_, seat));
      const auto message = room_test::decode(bytes);
      ASSERT_TRUE(message);
      auto taken = room_state_check::accept(*message, client.held, client.awaiting, client.sequence,
                                            *room_test::maps());
      ASSERT_TRUE(taken) << "seat " << seat << " refused " << bytes.substr(0, 4000);
      client.held = std::move(taken->state);
      client.sequence = taken->sequence;
      client.awaiting = false;
      match_session mirror(room_test::maps());
      std::string why;
      ASSERT_TRUE(mirror.restore_view(room_mirror::session_state(client.held), seat, &why))
          << "seat " << seat << ": " << why;
    }
  }

  void _lobby() {
    const int seats = room_.seat_count();
    if (room_.session().state().format == "ffa4" && _coin(0.5)) {
      const int seat = _below(seats);
      const int actor = _human(seat) ? seat : 0;
      _act(actor, "team", json::array({seat, _below(4)}));
      return;
    }
    _act(0, "start", json::array());
    if (room_.phase() == "lobby") {
      // One team for every seat: give seat 0 a team of its own.
      _act(0, "team", json::array({0, (room_.session().state().teams[1] + 1) % 4}), true);
    }
  }

  // One action of a random human seat that still has something to do.
  void _turn() {
    std::vector<int> busy;
    for (int s = 0; s < room_.seat_count(); ++s) {
      if (_human(s) && room_.stages()[_at(s)] != "waiting") busy.push_back(s);
    }
    if (busy.empty()) {
      // Every human waits for a computer seat that could not get ready.
      ADD_FAILURE() << "no seat can act";
      return;
    }
    const int seat = busy[_at(_below(static_cast<int>(busy.size())))];
    if (_coin(0.15)) return _junk(seat);
    const std::string stage = room_.stages()[_at(seat)];
    if (stage == "result") {
      _act(seat, "next", json::array(), true);
    } else if (stage == "faction") {
      _act(seat, "faction", json::array({std::string(roster::FACTIONS[_at(_below(3))])}), true);
    } else if (stage == "draft") {
      _draft(seat);
    } else if (stage == "formation") {
      _formation(seat);
    }
  }

  void _draft(int seat) {
    match_session probe = room_.session();
    probe.act_as(seat, "draft");
    std::vector<std::string> affordable;
    for (const std::string& id : probe.offers()) {
      if (probe.max_affordable(id) > 0) affordable.push_back(id);
    }
    const bool ranked = probe.state().rules == "ranked";
    const bool armed = probe.has_army(seat);
    if (_coin(0.04)) {
      _act(seat, "revise", json::array(), true);
    } else if (armed && (affordable.empty() || _coin(0.3))) {
      _act(seat, ranked ? "skip" : "finish", json::array(), true);
    } else if (!affordable.empty()) {
      const std::string id = affordable[_at(_below(static_cast<int>(affordable.size())))];
      const int most = probe.max_affordable(id);
      // Ranked rules need a fighting army by the third pick.
      const bool fight = roster::get_unit(id).income == 0 && !roster::get_unit(id).support_only;
      const bool may = !ranked || armed || fight || probe.state().picks[_at(seat)] < 2;
      const double count = 1 + _below(std::min(most, 3));
      _act(seat, "buy", json::array({id, _coin(0.3) ? json(count) : json(static_cast<int>(count))}), may);
    } else {
      ADD_FAILURE() << "seat " << seat << " cannot buy an army";
    }
  }

  void _formation(int seat) {
    const MatchState& state = room_.session().state();
    const int placements = room_.session().placement_count(seat);
    const int roll = _below(10);
    if (roll == 0 && state.walls_enabled) {
      _act(seat, "wall", json::array({_below(placements)}));
    } else if (roll == 1) {
      _act(seat, "cancel_wall", json::array({_below(placements)}));
    } else if (roll == 2 && !state.armies[_at(seat)].empty()) {
      const int group = _below(static_cast<int>(state.armies[_at(seat)].size()));
      _act(seat, "upgrade", json::array({group, std::string(unit_progression::KEYS[_at(_below(5))])}));
    } else if (roll == 3) {
      _act(seat, "reinforce", json::array({0, 1 + _below(3)}));
    } else if (roll == 4) {
      _act(seat, "place", json::array({0, _below(placements)}));
    } else {
      _act(seat, "auto", json::array(), true);
      match_session probe = room_.session();
      probe.act_as(seat, "formation");
      _act(seat, "ready", json::array(), probe.can_confirm());
    }
  }

  // Refused actions with the right sequence number.
  void _junk(int seat) {
    const std::int64_t before = room_.revision();
    const std::uint64_t hash = room_.session().state_hash();
    bool taken = false;
    switch (_below(6)) {
      case 0: taken = _act(seat, "buy", json::array({"aegis_rifle", 74})); break;
      case 1: taken = _act(seat, "buy", json::array({"aegis_rifle", 2.5})); break;
      case 2: taken = _act(seat, "place", json::array({0, -1})); break;
      case 3: taken = _act(seat, "ready", json::array({1})); break;
      case 4: taken = _act(seat, "launch", json::array()); break;
      default: taken = _act(seat, "faction", json::array({"Aegis"}), false, 1); break;
    }
    EXPECT_FALSE(taken);
    EXPECT_EQ(room_.revision(), before);
    EXPECT_EQ(room_.session().state_hash(), hash);
  }

  void _vote() {
    for (int s = 0; s < room_.seat_count(); ++s) {
      if (_human(s) && !room_.rematch_ready()[_at(s)]) {
        if (_coin(0.2)) _act(s, "next", json::array());  // refused after the final round
        _act(s, "rematch", json::array(), true);
        if (room_.phase() == "prepare") ++rematches_;
        return;
      }
    }
  }

  void _battle() {
    // A client replays the battle from the armies its state reveals.
    const int viewer = [&] {
      std::vector<int> humans;
      for (int s = 0; s < room_.seat_count(); ++s) {
        if (_human(s)) humans.push_back(s);
      }
      return humans[_at(battles_) % humans.size()];
    }();
    const json& shown = clients_[_at(viewer)].held;
    ASSERT_EQ(shown["phase"], "battle");
    match_session mirror(room_test::maps());
    ASSERT_TRUE(mirror.restore_view(room_mirror::session_state(shown), viewer));
    const MatchState& mirrored = mirror.state();
    auto replay = battle_sim::create(room_test::maps(), mirrored.armies, mirrored.format, mirrored.battlefield,
                                     shown["round_seconds"].get<int>(), mirrored.teams);
    ASSERT_TRUE(replay);
    while (!replay->finished()) replay->step();
    room_test::finish_battle(room_);
    _publish();
    ++battles_;
    const json& result = clients_[_at(viewer)].held;
    EXPECT_EQ(result["winner"], replay->winner());
    json rows = json::array();
    for (const RoundStatsRow& row : replay->report()) rows.push_back(report_row_json(row));
    EXPECT_EQ(result["report"], rows);
  }

  std::mt19937_64 rng_;
  room_authority room_;
  std::vector<Client> clients_;
  std::vector<std::int64_t> peers_;
  int computers_ = 0;
  int rematches_ = 0;
  int battles_ = 0;
};

TEST(RoomProperty, EveryHonestStateIsTakenByItsSeat) {
  int battles = 0;
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    const std::string_view format = match_format::IDS[seed % match_format::IDS.size()];
    const std::string_view rules = (seed / 4) % 2 == 0 ? "open" : "ranked";
    SCOPED_TRACE(testing::Message() << "seed " << seed << " " << format << " " << rules);
    Match match(seed, format, rules);
    match.play();
    battles += match.battles();
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(battles, 8);
}

}  // namespace
}  // namespace brevanox
