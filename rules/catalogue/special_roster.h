#pragma once
// Catalogue table: the mines and the infiltrators of the three factions.
#include <array>

#include "rules/catalogue/unit_spec.h"

namespace brevanox::special_roster {

extern const std::array<UnitPrice, 6> PRICES;
extern const std::array<UnitSpec, 6> UNITS;

}  // namespace brevanox::special_roster
