#include "online/core/room_social.h"

#include <algorithm>

#include "platform/core/strict_json.h"
#include "platform/core/whole_number.h"
#include "shell/core/player_profile.h"

namespace brevanox {
namespace {

using nlohmann::json;

// Peers may write whole numbers as floats (7.0); rooms count those as whole.
std::optional<std::int64_t> _room_number(const json& value, std::int64_t low, std::int64_t high) {
  return whole_number(value, low, high);
}

bool _catalogue_id(const json& value) {
  return value.is_string() && emote_catalog::contains(value.get_ref<const std::string&>());
}

// The seat of a seated peer; nothing for 0 and for a peer on no seat.
std::optional<int> _seat_of(int peer, std::span<const int> seat_peers) {
  if (peer == 0) return std::nullopt;
  const auto found = std::find(seat_peers.begin(), seat_peers.end(), peer);
  if (found == seat_peers.end()) return std::nullopt;
  return static_cast<int>(found - seat_peers.begin());
}

}  // namespace

json EmoteEvent::to_json() const {
  return json{{"type", "emote_event"}, {"id", id},      {"seat", seat}, {"name", name}, {"level", level},
              {"match_id", match_id},  {"event", event}};
}

json room_social::default_card(int seat) {
  return json{
      {"name", "قائد " + std::to_string(seat + 1)}, {"avatar", PlayerProfile::AVATARS[0]}, {"photo", ""}, {"level", 1}};
}

bool room_social::register_card(int peer, const json& card) {
  if (profiles.contains(peer) || !PlayerProfile::validate_card(card)) return false;
  json copy = card;
  copy["level"] = *_room_number(card["level"], 1, PlayerProfile::MAX_LEVEL);
  profiles.emplace(peer, std::move(copy));
  return true;
}

std::vector<json> room_social::cards(std::span<const int> seat_peers, int seat_count,
                                     std::span<const std::string> seat_types) const {
  std::vector<json> out;
  out.reserve(static_cast<std::size_t>(std::max(seat_count, 0)));
  for (int seat = 0; seat < seat_count; ++seat) {
    const auto index = static_cast<std::size_t>(seat);
    const int peer = index < seat_peers.size() ? seat_peers[index] : 0;
    const auto registered = peer != 0 ? profiles.find(peer) : profiles.end();
    json card = registered != profiles.end() ? registered->second : default_card(seat);
    if (index < seat_types.size() && seat_types[index] == "ai") {
      card["name"] = "كمبيوتر · AI " + std::to_string(seat + 1);
    }
    out.push_back(std::move(card));
  }
  return out;
}

std::optional<EmoteEvent> room_social::accept(int peer, const json& message, std::span<const int> seat_peers,
                                              std::int64_t match_id, std::int64_t now_ms) {
  const auto seat = _seat_of(peer, seat_peers);
  const auto card = profiles.find(peer);
  if (!seat || card == profiles.end()) return std::nullopt;
  if (!strict_json::has_exact_keys(message, {"type", "id", "seq", "match_id"})) return std::nullopt;
  if (message["type"] != "emote" || !_catalogue_id(message["id"])) return std::nullopt;
  const auto sequence = _room_number(message["seq"], 1, MAX_NUMBER);
  const auto message_match = _room_number(message["match_id"], 1, MAX_NUMBER);
  if (!sequence || !message_match) return std::nullopt;
  const auto previous = sequences.find(peer);
  if (*message_match != match_id || *sequence <= (previous != sequences.end() ? previous->second : 0)) {
    return std::nullopt;
  }
  const auto sent = last_sent.find(peer);
  if (sent != last_sent.end() && now_ms - sent->second < COOLDOWN_MS) return std::nullopt;

  sequences[peer] = *sequence;
  last_sent[peer] = now_ms;
  ++event_number;
  return EmoteEvent{message["id"].get<std::string>(),          *seat,    card->second["name"].get<std::string>(),
                    card->second["level"].get<std::int64_t>(), match_id, event_number};
}

bool room_social::valid_event(const json& event, const json& cards, std::int64_t match_id, std::int64_t last_event) {
  if (!strict_json::has_exact_keys(event, {"type", "id", "seat", "name", "level", "match_id", "event"})) return false;
  if (event["type"] != "emote_event" || !_catalogue_id(event["id"]) || !cards.is_array() || cards.empty()) {
    return false;
  }
  const auto seat = _room_number(event["seat"], 0, static_cast<std::int64_t>(cards.size()) - 1);
  const auto number = _room_number(event["event"], 1, MAX_NUMBER);
  const auto event_match = _room_number(event["match_id"], 1, MAX_NUMBER);
  if (!seat || !number || !event_match || *event_match != match_id || *number <= last_event) return false;
  const json& card = cards[static_cast<std::size_t>(*seat)];
  if (!PlayerProfile::validate_card(card)) return false;
  const auto level = _room_number(event["level"], 1, PlayerProfile::MAX_LEVEL);
  return event["name"].is_string() && event["name"] == card["name"] && level &&
         *level == *_room_number(card["level"], 1, PlayerProfile::MAX_LEVEL);
}

bool room_social::valid_tag(std::string_view value) {
  return value.size() == 32 && std::all_of(value.begin(), value.end(),
                                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool room_social::integer(const json& value, std::int64_t low, std::int64_t high) {
  return _room_number(value, low, high).has_value();
}

}  // namespace brevanox
