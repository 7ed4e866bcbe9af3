#pragma once
// Rooms for the online core's tests: seats that send numbered actions, a
// seat that plays itself to "waiting", battles run to their end, and the
// client's side of a state: the bytes a peer receives, decoded and accepted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/core/room_authority.h"

namespace brevanox::room_test {

using nlohmann::json;

inline constexpr std::string_view TAG = "00112233445566778899aabbccddeeff";

const std::shared_ptr<const MapData>& maps();

// Plain public cards, one per seat ("قائد %d", seat numbers from 1).
json cards(int seats);

// What the room sends a seat: its snapshot with the cards and the tag.
json view(const room_authority& room, int seat, std::string_view tag = TAG);

// A joined message as the transport decodes it: one strict JSON object of
// at most 256,000 bytes, nested at most 8 deep; nothing otherwise.
std::optional<json> decode(std::string_view bytes);

// One human seat as its device numbers its actions.
struct Seat {
  std::int64_t peer = 0;
  std::int64_t sequence = 0;
};

// A room with `humans` humans (peers 1, 2, ...) and `computers` computer
// seats after them, left in the lobby.
struct Room {
  room_authority authority;
  std::vector<Seat> seats;  // by seat index; computer seats hold peer 0
};
Room lobby(std::string_view format, std::string_view rules, int humans, int computers = 0,
           std::string_view map = "", bool rewards = true, bool walls = true, std::int64_t seed = 7);

// Sends the seat's next action at the room's round and match id.
bool act(Room& room, int seat, std::string_view action, json args = json::array(), json revision = -1);

// Plays the seat from its stage to "waiting" as a player would: the faction,
// fighting units it can afford, every group placed, ready. False when the
// room refused a step.
bool play_seat(Room& room, int seat, std::string_view faction = "Aegis");

// Steps the battle until the room leaves "battle".
void finish_battle(room_authority& room);

// Every human seat plays to "waiting" (and "next" after a result), then the
// battle runs, until the match is over.
void play_match(Room& room);

}  // namespace brevanox::room_test
