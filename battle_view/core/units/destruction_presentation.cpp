#include "battle_view/core/units/destruction_presentation.h"

#include <algorithm>

namespace brevanox::destruction_presentation {

bool is_rocket(std::string_view kind) { return std::find(ROCKETS.begin(), ROCKETS.end(), kind) != ROCKETS.end(); }

float flight_time(std::string_view kind, std::string_view effect) {
  if (effect == "machine_gun") return 0.13f;
  if (effect == "missile") return 0.48f;
  if (effect == "sentry") return 0.17f;
  if (kind == "aegis_swift" || kind == "forge_jet") return 0.52f;
  if (kind == "aegis_laser") return 0.12f;
  if (kind == "forge_mortar" || kind == "dune_siege") return 0.52f;
  if (is_rocket(kind)) return 0.48f;
  if (kind == "forge_ember" || kind == "dune_haze") return 0.36f;
  return 0.17f;
}

}  // namespace brevanox::destruction_presentation
