#include "online/core/room_snapshot.h"

#include "rules/catalogue/unit_progression.h"

namespace brevanox {

using nlohmann::json;

json report_row_json(const RoundStatsRow& row) {
  return json{{"alive", row.alive},     {"total", row.total},
              {"hp", row.hp},           {"max_hp", row.max_hp},
              {"damage", row.damage},   {"healing", row.healing},
              {"kills", row.kills},     {"kill_reward", row.kill_reward},
              {"building_income", row.building_income}};
}

json RoomSnapshot::to_json() const {
  // Keys are set one by one: an initializer list would copy the armies.
  json out = json::object();
  out["type"] = type;
  out["revision"] = revision;
  out["match_id"] = match_id;
  out["rematch_ready"] = rematch_ready;
  out["ack"] = ack;
  out["battlefield"] = battlefield;
  out["format"] = format;
  out["rules"] = rules;
  out["seed"] = seed;
  out["teams"] = teams;
  out["seat_types"] = seat_types;
  out["competitive_eligible"] = competitive_eligible;
  out["seat"] = seat;
  out["round"] = round;
  out["phase"] = phase;
  out["stage"] = stage;
  out["connected"] = connected;
  out["factions"] = factions;
  out["wins"] = wins;
  out["cash"] = cash;
  out["picks"] = picks;
  json& armies_json = out["armies"] = json::array();
  for (const auto& army : armies) {
    json& groups = armies_json.emplace_back(json::array());
    for (const ArmyGroup& group : army) groups.push_back(unit_progression::to_json(group));
  }
  out["round_seconds"] = round_seconds;
  out["battle_round"] = battle_round;
  out["winner"] = winner;
  out["complete"] = complete;
  out["kill_rewards_enabled"] = kill_rewards_enabled;
  out["last_rewards"] = last_rewards;
  out["reward_total"] = reward_total;
  out["income_total"] = income_total;
  out["last_income"] = last_income;
  out["walls_enabled"] = walls_enabled;
  out["starting_cash"] = starting_cash;
  json& report_json = out["report"] = json::array();
  for (const RoundStatsRow& row : report) report_json.push_back(report_row_json(row));
  out["ready"] = ready;
  if (!profiles.is_null()) out["profiles"] = profiles;
  if (room_tag) out["room_tag"] = *room_tag;
  return out;
}

}  // namespace brevanox
