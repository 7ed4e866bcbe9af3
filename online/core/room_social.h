#pragma once
// The room's card registry and emote checks. The host keeps one public card
// per seated peer (registered once, never replaced) and turns a checked
// "emote" into an EmoteEvent for every seat; a client shows an event only
// after checking it against the cards of the state it holds.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "online/core/emote_catalog.h"

namespace brevanox {

// A relayed emote: the "emote_event" message, exactly seven keys.
struct EmoteEvent {
  std::string id;
  int seat = 0;
  std::string name;
  std::int64_t level = 1;
  std::int64_t match_id = 1;
  std::int64_t event = 1;

  nlohmann::json to_json() const;
  friend bool operator==(const EmoteEvent&, const EmoteEvent&) = default;
};

class room_social {
 public:
  // Least time between two emotes of one player.
  static constexpr std::int64_t COOLDOWN_MS = 3000;
  static constexpr const auto& IDS = emote_catalog::IDS;
  // Sequence numbers, match ids and event numbers run from 1 to this.
  static constexpr std::int64_t MAX_NUMBER = 1000000;

  // The card of every seated peer.
  std::map<int, nlohmann::json> profiles;
  // Time of each peer's last accepted emote, in milliseconds.
  std::map<int, std::int64_t> last_sent;
  // Each peer's last accepted emote sequence number.
  std::map<int, std::int64_t> sequences;
  // Number of the last event made.
  std::int64_t event_number = 0;

  // The card of an open seat: "قائد <seat + 1>", the first avatar, no photo,
  // level 1.
  static nlohmann::json default_card(int seat = 0);
  // Keeps a copy of a peer's card (its level as an integer); false when the
  // peer already has one or the card fails PlayerProfile::validate_card.
  // (`register` itself is a C++ keyword.)
  bool register_card(int peer, const nlohmann::json& card);
  // One card per seat from 0 to seat_count - 1: the registered card of the
  // seat's peer (0: none), else the seat's default card; a seat whose type is
  // "ai" is named "كمبيوتر · AI <seat + 1>".
  std::vector<nlohmann::json> cards(std::span<const int> seat_peers, int seat_count,
                                    std::span<const std::string> seat_types = {}) const;
  // The host's check of an "emote" message from peer at now_ms; the event to
  // relay, or nothing (and nothing changed) when any check fails.
  std::optional<EmoteEvent> accept(int peer, const nlohmann::json& message, std::span<const int> seat_peers,
                                   std::int64_t match_id, std::int64_t now_ms);

  // The client's check of an "emote_event" message against the held state's
  // cards (its `profiles` list), match id and the last event number taken.
  static bool valid_event(const nlohmann::json& event, const nlohmann::json& cards, std::int64_t match_id,
                          std::int64_t last_event);
  // A room tag: exactly 32 characters of 0-9 and a-f.
  static bool valid_tag(std::string_view value);
  // A whole number from low to high; integral floats (7.0) count.
  static bool integer(const nlohmann::json& value, std::int64_t low, std::int64_t high);
};

}  // namespace brevanox
