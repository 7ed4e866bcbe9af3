#pragma once
// A battle set-up as tools and golden tests hand it over: the armies, the
// format, the map, the round length and the teams, read strictly from JSON.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "rules/catalogue/army_group.h"

namespace brevanox {

class MapData;

struct BattleSetup {
  std::vector<std::vector<ArmyGroup>> armies;  // one list per seat
  std::string format = "duel";
  std::string map;  // "" for the plain field
  int seconds = 45;
  std::vector<int> teams;  // empty: the format's own teams
  int round = 1;           // the match round the groups are valid in
  friend bool operator==(const BattleSetup&, const BattleSetup&) = default;
};

namespace battle_setup {

inline constexpr std::size_t MAX_BYTES = 4 * 1024 * 1024;
inline constexpr int MAX_ROUND = 7;

// An object with `armies` and `format`, and optionally `map`, `seconds`,
// `teams` and `round` (1 to 7, default 1); no other key. `armies` holds one
// list per seat of the format, each group as the saved match stores it and
// valid in `round`, each army passing army_record::fault (at most one group
// per cell among them); `format` is a match format; `map` a battlefield id;
// `seconds` a round length preset; `teams` a team list the format accepts.
// Whole numbers are read as the saved match reads them: 3.0 counts as 3, 3.5
// or "3" refuses the set-up.
// Anything else refuses the whole set-up, with a short reason in *why.
// Cells are checked against the seat's cells on `maps`.
std::optional<BattleSetup> from_json(const MapData& maps, const nlohmann::json& value, std::string* why = nullptr);
// The same from text, through the strict reader.
std::optional<BattleSetup> parse(const MapData& maps, std::string_view text, std::string* why = nullptr);

nlohmann::json to_json(const BattleSetup& setup);

}  // namespace battle_setup
}  // namespace brevanox
