#include "shell/core/save_game_record.h"

#include "rules/catalogue/unit_progression.h"

namespace brevanox {

using nlohmann::json;

MatchSave session_to_save(const match_session& session, std::string_view mode) {
  const MatchState& state = session.state();
  MatchSave save;
  save.armies = state.armies;
  save.battlefield = state.battlefield;
  save.cash = state.cash;
  save.factions = state.factions;
  save.format = state.format;
  save.income_total = state.income_total;
  save.kill_rewards_enabled = state.kill_rewards_enabled;
  save.last_income = state.last_income;
  save.last_rewards = state.last_rewards;
  save.legacy_income_rounds = state.legacy_income_rounds;
  save.legacy_sapper_credit = state.legacy_sapper_credit;
  save.legacy_sapper_refundable = state.legacy_sapper_refundable;
  save.phase = state.phase;
  save.picks = state.picks;
  save.reward_total = state.reward_total;
  save.round_seconds = state.round_seconds;
  save.rules = state.rules;
  save.seat = state.seat;
  save.starting_cash = state.starting_cash;
  save.teams = state.teams;
  save.walls_enabled = state.walls_enabled;
  save.wins = state.wins;
  save.mode = std::string(mode);
  save.round = state.round_number;
  save.seed = state.match_seed;
  return save;
}

std::optional<match_session> session_from_save(const MatchSave& save, std::shared_ptr<const MapData> maps) {
  match_session session(std::move(maps), save.seed, save.rules, save.format, save.kill_rewards_enabled,
                        save.walls_enabled, save.starting_cash, save.battlefield, save.round_seconds);
  MatchState state = session.state();
  state.teams = save.teams;
  state.seat = save.seat;
  state.phase = save.phase;
  state.legacy_income_rounds = save.legacy_income_rounds;
  state.armies = save.armies;
  state.factions = save.factions;
  state.picks = save.picks;
  state.wins = save.wins;
  state.cash = save.cash;
  state.reward_total = save.reward_total;
  state.last_rewards = save.last_rewards;
  state.income_total = save.income_total;
  state.last_income = save.last_income;
  state.legacy_sapper_credit = save.legacy_sapper_credit;
  state.legacy_sapper_refundable = save.legacy_sapper_refundable;
  state.round_number = save.round;
  // The rules' own whole-record check has the last word.
  if (!session.restore(state)) return std::nullopt;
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
