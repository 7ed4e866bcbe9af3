#pragma once
// The options of an online room, as room creation, the public directory and
// quick match carry them: exactly seven keys.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace brevanox {

struct RoomSettings {
  std::string format = "duel";                  // "duel", "ffa3" or "ffa4"
  std::string rules = "ranked";                 // "open" or "ranked"
  int cash = 5000;                              // 1000 to 50000 in steps of 500
  int seconds = 120;                            // a round length preset
  std::string map = "supplied32_desert_arena";  // a selectable battlefield
  bool rewards = true;
  bool walls = true;

  // The settings a value holds: an object of exactly the seven keys, each
  // valid; `cash` and `seconds` may be integral floats (7.0). Nothing
  // otherwise.
  static std::optional<RoomSettings> from_json(const nlohmann::json& value);
  // The seven keys; `cash` and `seconds` as integers.
  nlohmann::json to_json() const;
  friend bool operator==(const RoomSettings&, const RoomSettings&) = default;
};

}  // namespace brevanox
