#pragma once
// The battle screen's calls into the audio manager's battle sounds, in one
// place: the manager's battle-sound operations are reached only from here.
#include "battle_view/core/board_clock.h"
#include "rules/battle/battle_unit.h"

#include <vector>

namespace brevanox {

class sound;

namespace battle_sound {

void begin(sound& audio, const std::vector<BattleUnit>& units);
void update(sound& audio, const std::vector<PendingShot>& events, const std::vector<BattleUnit>& units, bool active,
            double speed, bool stage_driven);
void finish(sound& audio);

}  // namespace battle_sound
}  // namespace brevanox
