#pragma once
// RoomSnapshot: one seat's view of an online room, the "state" message the
// host sends that seat. The referee fills every key but the seat cards and
// the room tag, which the room adds before sending.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/battle/battle_unit.h"
#include "rules/catalogue/army_group.h"

namespace brevanox {

struct RoomSnapshot {
  std::string type = "state";
  std::int64_t revision = 0;
  std::int64_t match_id = 1;
  std::vector<bool> rematch_ready;
  std::int64_t ack = 0;
  std::string battlefield;
  std::string format;
  std::string rules;
  std::int64_t seed = 0;
  std::vector<int> teams;
  std::vector<std::string> seat_types;
  bool competitive_eligible = true;
  int seat = 0;
  int round = 1;
  std::string phase;
  std::string stage;
  int connected = 0;
  std::vector<std::string> factions;
  std::vector<int> wins;
  std::vector<std::int64_t> cash;
  std::vector<int> picks;
  std::vector<std::vector<ArmyGroup>> armies;
  int round_seconds = 120;
  int battle_round = 0;
  int winner = -1;
  bool complete = false;
  bool kill_rewards_enabled = true;
  std::vector<std::int64_t> last_rewards;
  std::vector<std::int64_t> reward_total;
  std::vector<std::int64_t> income_total;
  std::vector<std::int64_t> last_income;
  bool walls_enabled = true;
  std::int64_t starting_cash = 5000;
  std::vector<RoundStatsRow> report;
  std::vector<bool> ready;
  // Added by the room: a list of one public card per seat, and the tag.
  nlohmann::json profiles;  // null until the room sets it
  std::optional<std::string> room_tag;

  // The message: every key above, `profiles` and `room_tag` only when set.
  nlohmann::json to_json() const;
};

// A report row as the state carries it.
nlohmann::json report_row_json(const RoundStatsRow& row);

}  // namespace brevanox
