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
  json armies_json = json::array();
  for (const auto& army : armies) {
    json groups = json::array();
    for (const ArmyGroup& group : army) groups.push_back(unit_progression::to_json(group));
    armies_json.push_back(std::move(groups));
  }
  json report_json = json::array();
  for (const RoundStatsRow& row : report) report_json.push_back(report_row_json(row));
  json out = {
      {"type", type},
      {"revision", revision},
      {"match_id", match_id},
      {"rematch_ready", rematch_ready},
      {"ack", ack},
      {"battlefield", battlefield},
      {"format", format},
      {"rules", rules},
      {"seed", seed},
      {"teams", teams},
      {"seat_types", seat_types},
      {"competitive_eligible", competitive_eligible},
      {"seat", seat},
      {"round", round},
      {"phase", phase},
      {"stage", stage},
      {"connected", connected},
      {"factions", factions},
      {"wins", wins},
      {"cash", cash},
      {"picks", picks},
      {"armies", std::move(armies_json)},
      {"round_seconds", round_seconds},
      {"battle_round", battle_round},
      {"winner", winner},
      {"complete", complete},
      {"kill_rewards_enabled", kill_rewards_enabled},
      {"last_rewards", last_rewards},
      {"reward_total", reward_total},
      {"income_total", income_total},
      {"last_income", last_income},
      {"walls_enabled", walls_enabled},
      {"starting_cash", starting_cash},
      {"report", std::move(report_json)},
      {"ready", ready},
  };
  if (!profiles.is_null()) out["profiles"] = profiles;
  if (room_tag) out["room_tag"] = *room_tag;
  return out;
}

}  // namespace brevanox
