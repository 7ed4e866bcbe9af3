#pragma once
// Public rooms, listed ones and quick-match ones, are found through the
// attributes of their online-service lobby. This module writes those
// attributes for a new public room, reads a lobby's back strictly into a
// DirectoryRow, computes the quick-match queue key and decides which rows a
// player may join. Stateless; every check refuses instead of repairing.
#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "online/core/lobby_view.h"
#include "online/core/room_settings.h"

namespace brevanox {

struct LobbyAttribute {
  std::string key;
  nlohmann::json value;
  friend bool operator==(const LobbyAttribute&, const LobbyAttribute&) = default;
};
// The attributes of a public room's lobby besides "code" and "protocol", in
// the order they are written.
using PublicLobbyAttributes = std::vector<LobbyAttribute>;

// One decoded public room.
struct DirectoryRow {
  std::string id;     // the lobby id
  std::string owner;  // the owner's product user id
  std::string name;   // the host's display name
  std::string flow;   // "quick" or "request"
  std::string state;  // "open" or "closed"
  RoomSettings settings;
  std::string queue;  // the queue key; empty for "request"
  int players = 0;
  int capacity = 0;  // the format's seat count
  int slots = 0;     // seats still free to join
  // The service's lobby, handed back to the gateway to join the room.
  std::shared_ptr<const lobby_view> details;

  // Rows of the same room: every field but the service's handle.
  friend bool operator==(const DirectoryRow& a, const DirectoryRow& b);
};

namespace public_directory32 {

inline constexpr std::string_view SCHEMA = "QV32/1";
inline constexpr std::array<std::string_view, 7> KEYS = {"format", "rules",   "cash", "seconds",
                                                         "map",    "rewards", "walls"};
inline constexpr std::size_t MAX_SETTINGS_BYTES = 512;

// The lobby's attribute under key, else under the key in capitals, else the
// fallback.
std::optional<nlohmann::json> attribute(const lobby_view& lobby, std::string_view key,
                                        const std::optional<nlohmann::json>& fallback = std::nullopt);
// The lobby carries "qv_schema" (in either case), whatever its value.
bool has_schema(const lobby_view& lobby);
// An integer, or a finite integral float, from low to high.
bool whole(const nlohmann::json& value, std::int64_t low, std::int64_t high);
// A valid RoomSettings (RoomSettings::from_json).
bool valid_settings(const nlohmann::json& value);
// The 64-digit queue key of valid settings under a protocol text; "" for
// settings that are not valid.
std::string queue_key(const nlohmann::json& settings, std::string_view protocol);
// The attributes of a new public room of flow "quick" (duels only) or
// "request"; empty for invalid settings, flow or nickname.
PublicLobbyAttributes encode(const nlohmann::json& settings, std::string_view flow, std::string_view nickname,
                             std::string_view protocol);
// The row of a public room's lobby found under bucket and protocol; nothing
// as soon as one check fails.
std::optional<DirectoryRow> decode(const std::shared_ptr<const lobby_view>& lobby, std::string_view protocol,
                                   std::string_view bucket);
// Whether a player of own_id may join the row by flow; a quick row must hold
// exactly these settings. An empty format matches every format.
bool eligible(const std::optional<DirectoryRow>& row, std::string_view flow, std::string_view own_id,
              const std::optional<RoomSettings>& settings = std::nullopt, std::string_view format = {});
// The row with the smallest id (the first of equal ones); with own_lobby
// given, only rows whose id is below it. Nothing when no row is left.
std::optional<DirectoryRow> candidate(std::span<const DirectoryRow> rows, std::string_view own_lobby = {});

}  // namespace public_directory32
}  // namespace brevanox
