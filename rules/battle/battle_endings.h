#pragma once
// The test for a battle that can no longer change its outcome by fighting:
// at most one team can still hurt anyone, so it may be fast-forwarded.
#include <cstdint>
#include <functional>
#include <vector>

#include "rules/battle/battle_unit.h"

namespace brevanox::battle_endings {

// The battle's distance between two units, as the battle measures it.
using Distance = std::function<std::int64_t(const BattleUnit&, const BattleUnit&)>;

// True when every living unit is active, at least two teams have living
// units, and fewer than two teams have a living fighter (damage above 0, no
// heal) that could ever hit a living enemy: one of its target categories, not
// a mine, and either side able to move or the enemy already within reach.
bool can_resolve(const std::vector<BattleUnit>& units, const Distance& distance);

}  // namespace brevanox::battle_endings
