#include "support_room.h"

#include <gtest/gtest.h>

#include "platform/core/strict_json.h"
#include "rules/catalogue/roster.h"
#include "support_maps.h"

namespace brevanox::room_test {

const std::shared_ptr<const MapData>& maps() { return testing_support::packaged_maps(); }

json cards(int seats) {
  json out = json::array();
  for (int s = 1; s <= seats; ++s) {
    out.push_back({{"name", "قائد " + std::to_string(s)}, {"avatar", "aegis_rifle"}, {"photo", ""}, {"level", 1}});
  }
  return out;
}

json view(const room_authority& room, int seat, std::string_view tag) {
  RoomSnapshot snapshot = room.snapshot(seat);
  snapshot.profiles = cards(room.seat_count());
  snapshot.room_tag = std::string(tag);
  return snapshot.to_json();
}

std::optional<json> decode(std::string_view bytes) {
  auto value = strict_json::parse(bytes, 256000, 8);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

Room lobby(std::string_view format, std::string_view rules, int humans, int computers, std::string_view map,
           bool rewards, bool walls, std::int64_t seed) {
  Room room{room_authority(maps(), seed, rules, format, rewards, walls, 5000, map, 45), {}};
  room.seats.resize(static_cast<std::size_t>(room.authority.seat_count()));
  for (int h = 0; h < humans; ++h) {
    const int seat = room.authority.add_peer(h + 1);
    EXPECT_GE(seat, 0);
    if (seat >= 0) room.seats[static_cast<std::size_t>(seat)].peer = h + 1;
  }
  for (int c = 0; c < computers; ++c) {
    const int seat = humans + c;
    auto& host = room.seats[0];
    EXPECT_TRUE(room.authority.command(host.peer, ++host.sequence, 1, "bot", json::array({seat, true}), 1,
                                       room.authority.revision()));
  }
  return room;
}

bool act(Room& room, int seat, std::string_view action, json args, json revision) {
  Seat& s = room.seats[static_cast<std::size_t>(seat)];
  return room.authority.command(s.peer, ++s.sequence, room.authority.session().state().round_number,
                                std::string(action), args, room.authority.match_id(), revision);
}

namespace {

// The fighting unit the seat can buy most of now; "" for none.
std::pair<std::string, int> _best_buy(const room_authority& room, int seat) {
  match_session probe = room.session();
  probe.act_as(seat, "draft");
  std::pair<std::string, int> best{"", 0};
  for (const std::string& id : probe.offers()) {
    const UnitSpec& spec = roster::get_unit(id);
    const int most = probe.max_affordable(id);
    if (spec.income > 0 || spec.support_only || most <= best.second) continue;
    best = {id, most};
  }
  return best;
}

}  // namespace

bool play_seat(Room& room, int seat, std::string_view faction) {
  const auto stage = [&] { return room.authority.stages()[static_cast<std::size_t>(seat)]; };
  for (int step = 0; step < 16 && stage() != "waiting"; ++step) {
    bool taken = false;
    if (stage() == "result") {
      taken = act(room, seat, "next");
    } else if (stage() == "faction") {
      taken = act(room, seat, "faction", json::array({std::string(faction)}));
    } else if (stage() == "draft") {
      const auto [id, most] = _best_buy(room.authority, seat);
      const bool ranked = room.authority.session().state().rules == "ranked";
      if (id.empty()) {
        taken = act(room, seat, ranked ? "skip" : "finish");
      } else {
        taken = act(room, seat, "buy", json::array({json(id), json(std::min(most, 4))}));
        if (taken && !ranked) taken = act(room, seat, "finish");
      }
    } else if (stage() == "formation") {
      taken = act(room, seat, "auto") && act(room, seat, "ready");
    }
    if (!taken) return false;
  }
  return stage() == "waiting";
}

void finish_battle(room_authority& room) {
  for (int tick = 0; tick <= 2 * battle_sim::MAX_TICKS * 20 && room.phase() == "battle"; ++tick) room.step();
  EXPECT_NE(room.phase(), "battle");
}

void play_match(Room& room) {
  for (int round = 0; round < match_session::LAST_ROUND && room.authority.session().state().phase != "complete";
       ++round) {
    for (int s = 0; s < room.authority.seat_count(); ++s) {
      if (room.authority.seat_types()[static_cast<std::size_t>(s)] == "human") {
        ASSERT_TRUE(play_seat(room, s)) << "seat " << s;
      }
    }
    ASSERT_EQ(room.authority.phase(), "battle");
    finish_battle(room.authority);
  }
  EXPECT_EQ(room.authority.session().state().phase, "complete");
}

}  // namespace brevanox::room_test
