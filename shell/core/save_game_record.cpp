#include "shell/core/save_game_record.h"

#include "rules/catalogue/unit_progression.h"

namespace brevanox {

using nlohmann::json;

MatchSave session_to_save(const match_session& session, std::string_view mode) {
  MatchSave save;
  save.armies = session.armies;
  save.battlefield = session.battlefield;
  save.cash = session.cash;
  save.factions = session.factions;
  save.format = session.format;
  save.income_total = session.income_total;
  save.kill_rewards_enabled = session.kill_rewards_enabled;
  save.last_income = session.last_income;
  save.last_rewards = session.last_rewards;
  save.legacy_income_rounds = session.legacy_income_rounds;
  save.legacy_sapper_credit = session.legacy_sapper_credit;
  save.legacy_sapper_refundable = session.legacy_sapper_refundable;
  save.mode = std::string(mode);
  save.phase = session.phase;
  save.picks = session.picks;
  save.reward_total = session.reward_total;
  save.round = session.round_number;
  save.round_seconds = session.round_seconds;
  save.rules = session.rules;
  save.seat = session.seat;
  save.seed = session.match_seed;
  save.starting_cash = session.starting_cash;
  save.teams = session.teams;
  save.walls_enabled = session.walls_enabled;
  save.wins = session.wins;
  return save;
}

match_session session_from_save(const MatchSave& save, std::shared_ptr<const MapData> maps) {
  match_session session(std::move(maps), save.seed, save.rules, save.format, save.kill_rewards_enabled, save.walls_enabled,
                        save.starting_cash, save.battlefield, save.round_seconds);
  session.teams = save.teams;
  session.round_number = save.round;
  session.seat = save.seat;
  session.phase = save.phase;
  session.legacy_income_rounds = save.legacy_income_rounds;
  session.armies = save.armies;
  session.factions = save.factions;
  session.picks = save.picks;
  session.wins = save.wins;
  session.cash = save.cash;
  session.reward_total = save.reward_total;
  session.last_rewards = save.last_rewards;
  session.income_total = save.income_total;
  session.last_income = save.last_income;
  session.legacy_sapper_credit = save.legacy_sapper_credit;
  session.legacy_sapper_refundable = save.legacy_sapper_refundable;
  return session;
}

json to_json(const MatchSave& save) {
  json armies = json::array();
  for (const auto& army : save.armies) {
    json groups = json::array();
    for (const ArmyGroup& group : army) groups.push_back(unit_progression::to_json(group));
    armies.push_back(std::move(groups));
  }
  return {
      {"armies", std::move(armies)},
      {"battlefield", save.battlefield},
      {"cash", save.cash},
      {"factions", save.factions},
      {"format", save.format},
      {"income_total", save.income_total},
      {"kill_rewards_enabled", save.kill_rewards_enabled},
      {"last_income", save.last_income},
      {"last_rewards", save.last_rewards},
      {"legacy_income_rounds", save.legacy_income_rounds},
      {"legacy_sapper_credit", save.legacy_sapper_credit},
      {"legacy_sapper_refundable", save.legacy_sapper_refundable},
      {"mode", save.mode},
      {"phase", save.phase},
      {"picks", save.picks},
      {"reward_total", save.reward_total},
      {"round", save.round},
      {"round_seconds", save.round_seconds},
      {"rules", save.rules},
      {"seat", save.seat},
      {"seed", save.seed},
      {"starting_cash", save.starting_cash},
      {"teams", save.teams},
      {"version", save.version},
      {"walls_enabled", save.walls_enabled},
      {"wins", save.wins},
  };
}

}  // namespace brevanox
