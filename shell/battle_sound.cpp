#include "shell/battle_sound.h"

#include "battle_view/sound.h"

namespace brevanox::battle_sound {

// Until the manager has its battle sounds, the battle only switches the
// music and the round end brings the menu music back.
void begin(sound& audio, const std::vector<BattleUnit>&) { audio.set_music(audio.faction(), "battle"); }

void update(sound&, const std::vector<PendingShot>&, const std::vector<BattleUnit>&, bool, double, bool) {}

void finish(sound& audio) {
  audio.stop_engines();
  audio.set_music(audio.faction(), "menu");
}

}  // namespace brevanox::battle_sound
