/*
 * Judges from the unit list whether fighting can still change a battle. A first pass insists that
 * the living are all active and spread over two teams or more; a second pairs fighters with
 * enemies and gives up once a second team proves able to hit. Nothing is kept between calls.
 */
#include "rules/battle/battle_endings.h"
#include "rules/battle/battle_target_index.h"

#include <array>

namespace brevanox::battle_endings {

namespace {

// Team ids are below target_index::MAX_TEAMS; a small flat set keeps the test allocation-free.

bool _could_ever_hit(const BattleUnit& unit, const BattleUnit& enemy, const Distance& distance) {
  if (enemy.hp <= 0 || enemy.team == unit.team || enemy.mine) return false;
  if (!unit.targets_category(enemy.category)) return false;
  if (unit.speed > 0 || enemy.speed > 0) return true;
  // Compared with reach squared, so the callback must return a squared distance: reach 300 admits
  // values up to 90000.
  return distance(unit, enemy) <= static_cast<std::int64_t>(unit.reach) * unit.reach;
}

}  // namespace

bool can_resolve(const std::vector<BattleUnit>& units, const Distance& distance) {
  std::array<bool, target_index::MAX_TEAMS> living{};
  int living_teams = 0;
  for (const BattleUnit& u : units) {
    if (u.hp <= 0) continue;
    if (!u.active) return false;
    if (u.team >= 0 && u.team < target_index::MAX_TEAMS && !living[static_cast<std::size_t>(u.team)]) {
      living[static_cast<std::size_t>(u.team)] = true;
      ++living_teams;
    }
  }
  if (living_teams < 2) return false;

  std::array<bool, target_index::MAX_TEAMS> capable{};
  int capable_teams = 0;
  for (const BattleUnit& u : units) {
    if (u.hp <= 0 || u.damage <= 0 || u.heal != 0) continue;
    if (u.team < 0 || u.team >= target_index::MAX_TEAMS || capable[static_cast<std::size_t>(u.team)]) continue;
    for (const BattleUnit& enemy : units) {
      if (!_could_ever_hit(u, enemy, distance)) continue;
      capable[static_cast<std::size_t>(u.team)] = true;
      // One hittable enemy is enough for a team, and the second such team settles the answer.
      if (++capable_teams >= 2) return false;
      break;
    }
  }
  return true;
}

}  // namespace brevanox::battle_endings
