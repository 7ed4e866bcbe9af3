#include "support_match.h"

#include <set>
#include <utility>

#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "support_maps.h"

namespace brevanox::testing_support {

match_session drafting(std::string_view rules, std::string_view format, std::string_view map, std::int64_t seed,
                       std::string_view faction) {
  match_session session(testing_support::packaged_maps(), seed, rules, format, true, true, 5000, map);
  while (session.phase == "faction") session.select_faction(faction);
  return session;
}

ArmyGroup bought(std::string_view id, int cell, int count, int bought_round, int purchased, std::vector<int> xp) {
  ArmyGroup group;
  group.id = std::string(id);
  group.cell = cell;
  group.count = count;
  group.bought_round = bought_round;
  group.purchased = purchased;
  group.xp = std::move(xp);
  return group;
}

void give(match_session& session, int seat, std::vector<ArmyGroup> army) {
  const auto s = static_cast<std::size_t>(seat);
  session.cash[s] += session.army_value(seat);
  session.armies[s] = std::move(army);
  session.cash[s] -= session.army_value(seat);
}

std::string audit(const match_session& session) {
  if (!session.money_conserved()) return "money not conserved";
  const int round = session.round_number;
  const bool complete = session.phase == "complete";
  const std::int64_t paid = session.paid_rounds();
  const std::int64_t budget =
      match_session::max_budget(session.format, complete ? round + 1 : round, session.kill_rewards_enabled,
                                session.starting_cash, session.legacy_income_rounds, session.round_seconds);
  for (int s = 0; s < session.player_count; ++s) {
    const auto i = static_cast<std::size_t>(s);
    const auto& army = session.armies[i];
    const std::string seat = "seat " + std::to_string(s) + ": ";
    if (static_cast<int>(army.size()) > session.cell_count()) return seat + "more groups than cells";
    if (session.total_units(s) > match_session::MAX_ARMY_UNITS) return seat + "army too large";
    if (session.rules == "ranked" && (session.picks[i] < 0 || session.picks[i] > 3)) return seat + "picks";
    if (session.cash[i] < 0) return seat + "negative cash";
    if (session.cash[i] + session.army_value(s) > budget) return seat + "above max_budget";
    if (session.income_buildings(s) > 1) return seat + "two income buildings";
    int building_round = 0;
    std::set<int> cells;
    for (const ArmyGroup& group : army) {
      const auto restored = unit_progression::restore(unit_progression::to_json(group), round);
      if (!restored) return seat + "group " + group.id + " refused by restore";
      if (group.cell < -1 || group.cell >= session.placement_count(s)) return seat + "cell out of range";
      if (group.cell >= 0 && !cells.insert(group.cell).second) return seat + "two groups on one cell";
      if (!roster::allowed(group.id, session.factions[i], session.walls_enabled)) return seat + "foreign unit";
      if (roster::get_unit(group.id).income > 0) building_round = group.bought_round;
    }
    if (!match_session::valid_income(session.income_total[i], session.last_income[i], paid, 1,
                                     session.round_seconds) ||
        !match_session::valid_income(session.income_total[i], session.last_income[i], paid, building_round,
                                     session.round_seconds)) {
      return seat + "impossible building income";
    }
    if (session.reward_total[i] < 0 || session.last_rewards[i] > session.reward_total[i]) return seat + "rewards";
  }
  return "";
}

}  // namespace brevanox::testing_support
