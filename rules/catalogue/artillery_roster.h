#pragma once
// Catalogue table: the long-range artillery of the three factions.
#include <array>

#include "rules/catalogue/unit_spec.h"

namespace brevanox::artillery_roster {

extern const std::array<UnitPrice, 3> PRICES;
extern const std::array<UnitSpec, 3> UNITS;

}  // namespace brevanox::artillery_roster
