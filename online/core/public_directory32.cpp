#include "online/core/public_directory32.h"

#include <algorithm>

#include "platform/core/compact_json.h"
#include "platform/core/strict_json.h"
#include "platform/core/whole_number.h"
#include "platform/crypto/sha256.h"
#include "rules/format/match_format.h"
#include "shell/core/player_profile.h"

namespace brevanox {

bool operator==(const DirectoryRow& a, const DirectoryRow& b) {
  return a.id == b.id && a.owner == b.owner && a.name == b.name && a.flow == b.flow && a.state == b.state &&
         a.settings == b.settings && a.queue == b.queue && a.players == b.players && a.capacity == b.capacity &&
         a.slots == b.slots;
}

namespace public_directory32 {
namespace {

using nlohmann::json;

std::string _capitals(std::string_view key) {
  std::string out(key);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
  return out;
}

bool _text_is(const std::optional<json>& value, std::string_view expected) {
  return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

template <std::size_t N>
bool _text_among(const std::optional<json>& value, const std::array<std::string_view, N>& choices) {
  return value && value->is_string() &&
         std::find(choices.begin(), choices.end(), value->get_ref<const std::string&>()) != choices.end();
}

constexpr std::array<std::string_view, 2> FLOWS = {"quick", "request"};
constexpr std::array<std::string_view, 2> STATES = {"open", "closed"};

// The settings without `format`, keys sorted, as the lobby carries them.
std::string _settings_text(const RoomSettings& settings) {
  json value = settings.to_json();
  value.erase("format");
  return compact_dump(value);
}

std::string _queue_key(const RoomSettings& s, std::string_view protocol) {
  const json fields = json::array({SCHEMA, protocol, s.format, s.rules, s.cash, s.seconds, s.map, s.rewards, s.walls});
  return sha256_hex(compact_dump(fields));
}

bool _hex_code(const std::optional<json>& value) {
  if (!value || !value->is_string()) return false;
  const auto& text = value->get_ref<const std::string&>();
  return text.size() == 12 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

}  // namespace

std::optional<json> attribute(const lobby_view& lobby, std::string_view key, const std::optional<json>& fallback) {
  if (auto value = lobby.attribute(key)) return value;
  if (auto value = lobby.attribute(_capitals(key))) return value;
  return fallback;
}

bool has_schema(const lobby_view& lobby) { return attribute(lobby, "qv_schema").has_value(); }

bool whole(const json& value, std::int64_t low, std::int64_t high) {
  return whole_number(value, low, high).has_value();
}

bool valid_settings(const json& value) { return RoomSettings::from_json(value).has_value(); }

std::string queue_key(const json& settings, std::string_view protocol) {
  const auto valid = RoomSettings::from_json(settings);
  return valid ? _queue_key(*valid, protocol) : std::string();
}

PublicLobbyAttributes encode(const json& settings, std::string_view flow, std::string_view nickname,
                             std::string_view protocol) {
  const auto valid = RoomSettings::from_json(settings);
  if (!valid || (flow != "quick" && flow != "request") || !PlayerProfile::valid_name(nickname)) return {};
  const bool quick = flow == "quick";
  if (quick && valid->format != "duel") return {};
  const std::string queue = quick ? _queue_key(*valid, protocol) : std::string();
  if (quick && queue.empty()) return {};
  return {
      {"qv_schema", SCHEMA},
      {"qv_flow", flow},
      {"qv_state", "open"},
      {"qv_format", valid->format},
      {"qv_settings", _settings_text(*valid)},
      {"qv_queue", queue},
      {"qv_name", nickname},
      {"qv_players", 1},
  };
}

std::optional<DirectoryRow> decode(const std::shared_ptr<const lobby_view>& lobby, std::string_view protocol,
                                   std::string_view bucket) {
  if (!lobby || lobby->bucket_id() != bucket || !_text_is(attribute(*lobby, "protocol"), protocol)) return std::nullopt;
  if (!_text_is(attribute(*lobby, "qv_schema"), SCHEMA) || !_hex_code(attribute(*lobby, "code"))) return std::nullopt;
  const auto flow = attribute(*lobby, "qv_flow");
  const auto state = attribute(*lobby, "qv_state");
  const auto format = attribute(*lobby, "qv_format");
  if (!_text_among(flow, FLOWS) || !_text_among(state, STATES) || !_text_among(format, match_format::SELECTABLE)) {
    return std::nullopt;
  }
  const auto settings_text = attribute(*lobby, "qv_settings");
  if (!settings_text || !settings_text->is_string()) return std::nullopt;
  auto settings = strict_json::parse(settings_text->get_ref<const std::string&>(), MAX_SETTINGS_BYTES, 2);
  if (!settings || !settings->is_object() || settings->contains("format")) return std::nullopt;
  (*settings)["format"] = *format;
  const auto room = RoomSettings::from_json(*settings);
  const bool quick = *flow == "quick";
  if (!room || (quick && room->format != "duel")) return std::nullopt;
  const auto name = attribute(*lobby, "qv_name");
  if (!name || !name->is_string() || !PlayerProfile::valid_name(name->get_ref<const std::string&>())) {
    return std::nullopt;
  }
  const int capacity = match_format::count(room->format);
  const auto players =
      whole_number(attribute(*lobby, "qv_players").value_or(json()), 1, capacity);
  const std::int64_t available = lobby->available_slots();
  if (lobby->max_members() != capacity || !players || available < 0 || available > capacity - 1) return std::nullopt;
  std::string id = lobby->lobby_id();
  std::string owner = lobby->owner_id();
  if (id.empty() || id.size() > 128 || owner.empty()) return std::nullopt;
  // A quick room's key must be there to compare: SHA-256 failing gives none.
  const std::string expected_queue = quick ? _queue_key(*room, protocol) : std::string();
  const auto queue = attribute(*lobby, "qv_queue");
  if ((quick && expected_queue.empty()) || !_text_is(queue, expected_queue)) return std::nullopt;

  DirectoryRow row;
  row.id = std::move(id);
  row.owner = std::move(owner);
  row.name = name->get<std::string>();
  row.flow = flow->get<std::string>();
  row.state = state->get<std::string>();
  row.settings = *room;
  row.queue = queue->get<std::string>();
  row.players = static_cast<int>(*players);
  row.capacity = capacity;
  row.slots = static_cast<int>(std::min<std::int64_t>(available, capacity - *players));
  row.details = lobby;
  return row;
}

bool eligible(const std::optional<DirectoryRow>& row, std::string_view flow, std::string_view own_id,
              const std::optional<RoomSettings>& settings, std::string_view format) {
  if (!row || row->flow != flow || row->state != "open" || row->owner == own_id) return false;
  if (row->slots < 1 || row->players >= row->capacity) return false;
  if (!format.empty() && row->settings.format != format) return false;
  return flow != "quick" || (settings && row->settings == *settings);
}

std::optional<DirectoryRow> candidate(std::span<const DirectoryRow> rows, std::string_view own_lobby) {
  const DirectoryRow* best = nullptr;
  for (const DirectoryRow& row : rows) {
    if (!own_lobby.empty() && row.id >= own_lobby) continue;
    if (!best || row.id < best->id) best = &row;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace public_directory32
}  // namespace brevanox
