#pragma once
// Catalogue table: the three fixed defences and the shared field wall.
#include <array>

#include "rules/catalogue/unit_spec.h"

namespace brevanox::fortification_roster {

extern const std::array<UnitPrice, 4> PRICES;
extern const std::array<UnitSpec, 4> UNITS;

}  // namespace brevanox::fortification_roster
