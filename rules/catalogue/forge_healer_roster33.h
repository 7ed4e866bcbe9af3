#pragma once
// Catalogue table of the Forge healing station, and the heal radii it sets.
#include <array>

#include "rules/catalogue/unit_spec.h"

namespace brevanox::forge_healer_roster33 {

// Heal radius of the mobile support vehicle; the station reaches twice as far.
inline constexpr int MOBILE_HEAL_RADIUS = 260;
inline constexpr int STATION_HEAL_RADIUS = 2 * MOBILE_HEAL_RADIUS;

extern const std::array<UnitPrice, 1> PRICES;
extern const std::array<UnitSpec, 1> UNITS;

}  // namespace brevanox::forge_healer_roster33
