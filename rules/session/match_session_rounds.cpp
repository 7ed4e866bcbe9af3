#include "rules/session/match_session.h"

#include <algorithm>
#include <utility>

#include "rules/catalogue/unit_progression.h"

#include "rules/session/match_session_parts.h"

namespace brevanox {

using nlohmann::json;
using namespace match_session_parts;

// --- rounds ------------------------------------------------------------------------

bool match_session::_next_round_valid(int winner, const std::vector<std::int64_t>& rewards,
                                      const std::vector<std::vector<GroupExperience>>& experience,
                                      const std::vector<std::int64_t>& building_income) const {
  if (phase != "ready") return false;
  if (winner != -1 && std::find(teams.begin(), teams.end(), winner) == teams.end()) return false;
  const auto seats = _index(player_count);
  if (armies.size() != seats) return false;

  if (!building_income.empty()) {
    if (building_income.size() != seats) return false;
    const std::int64_t limit = max_building_income(round_seconds);
    for (int s = 0; s < player_count; ++s) {
      const std::int64_t value = building_income[_index(s)];
      if (value < 0 || value > limit || value % 200 != 0) return false;
      if (value > 0 && income_buildings(s) != 1) return false;
    }
  }
  if (!rewards.empty()) {
    if (rewards.size() != seats) return false;
    const std::int64_t limit =
        max_budget(format, round_number + 1, true, starting_cash, legacy_income_rounds, round_seconds);
    for (const std::int64_t value : rewards) {
      if (value < 0 || value > limit) return false;
    }
  }
  if (!experience.empty()) {
    if (experience.size() != seats) return false;
    for (std::size_t s = 0; s < seats; ++s) {
      const auto& army = armies[s];
      const auto& records = experience[s];
      if (records.size() != army.size()) return false;
      for (std::size_t g = 0; g < army.size(); ++g) {
        const ArmyGroup& group = army[g];
        const GroupExperience& record = records[g];
        if (record.id != group.id || record.xp.size() != _index(group.count)) return false;
        for (std::size_t m = 0; m < record.xp.size(); ++m) {
          const int value = record.xp[m];
          if (value < group.member_xp(static_cast<int>(m)) || value > unit_progression::MAX_XP) return false;
        }
      }
    }
  }
  return true;
}

bool match_session::next_round(int winner, const std::vector<std::int64_t>& rewards,
                               const std::vector<std::vector<GroupExperience>>& experience,
                               const std::vector<std::int64_t>& building_income) {
  if (!_next_round_valid(winner, rewards, experience, building_income)) return false;
  const auto seats = _index(player_count);
  for (std::size_t s = 0; s < seats && !experience.empty(); ++s) {
    for (std::size_t g = 0; g < armies[s].size(); ++g) armies[s][g].xp = experience[s][g].xp;
  }
  for (std::size_t s = 0; s < seats; ++s) {
    last_rewards[s] = 0;
    last_income[s] = 0;
    legacy_sapper_refundable[s] = 0;
    if (winner >= 0 && teams[s] == winner) ++wins[s];
  }
  for (std::size_t s = 0; s < seats; ++s) {
    const std::int64_t bounty = kill_rewards_enabled && !rewards.empty() ? rewards[s] : 0;
    const std::int64_t earned = building_income.empty() ? 0 : building_income[s];
    last_rewards[s] = bounty;
    reward_total[s] += bounty;
    last_income[s] = earned;
    income_total[s] += earned;
    cash[s] += round_income() + bounty + earned;
  }
  const bool decided = std::any_of(wins.begin(), wins.end(), [](int w) { return w >= WINS_TO_END; });
  if (decided || round_number >= LAST_ROUND) {
    phase = "complete";
    return true;
  }
  ++round_number;
  for (auto& army : armies) {
    for (ArmyGroup& group : army) group.purchased = 0;
  }
  std::fill(picks.begin(), picks.end(), 0);
  seat = 0;
  phase = "draft";
  return true;
}

bool match_session::next_round(const json& winner, const json& rewards, const json& experience,
                               const json& building_income) {
  const auto team = _int(winner);
  const auto reward_list = _integer_list(rewards);
  const auto income_list = _integer_list(building_income);
  if (!team || !reward_list || !income_list || !experience.is_array()) return false;
  std::vector<std::vector<GroupExperience>> records;
  records.reserve(experience.size());
  for (const json& seat_list : experience) {
    if (!seat_list.is_array()) return false;
    auto& out = records.emplace_back();
    for (const json& record : seat_list) {
      if (!record.is_object() || record.size() != 2 || !record.contains("id") || !record.contains("xp")) return false;
      const json& id = record.at("id");
      const json& xp = record.at("xp");
      if (!id.is_string() || !xp.is_array()) return false;
      GroupExperience entry{id.get<std::string>(), {}};
      for (const json& value : xp) {
        const auto v = _whole(value, 0, unit_progression::MAX_XP);
        if (!v) return false;
        entry.xp.push_back(static_cast<int>(*v));
      }
      out.push_back(std::move(entry));
    }
  }
  return next_round(*team, *reward_list, records, *income_list);
}

int match_session::match_winner() const {
  int most = -1;
  std::vector<int> leaders;
  for (std::size_t s = 0; s < wins.size() && s < teams.size(); ++s) {
    if (wins[s] > most) {
      most = wins[s];
      leaders.assign(1, teams[s]);
    } else if (wins[s] == most && std::find(leaders.begin(), leaders.end(), teams[s]) == leaders.end()) {
      leaders.push_back(teams[s]);
    }
  }
  return leaders.size() == 1 ? leaders.front() : -1;
}


}  // namespace brevanox
