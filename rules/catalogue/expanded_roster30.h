#pragma once
// Catalogue table: the later additions of the three factions and their income buildings.
#include <array>

#include "rules/catalogue/unit_spec.h"

namespace brevanox::expanded_roster30 {

extern const std::array<UnitPrice, 8> PRICES;
extern const std::array<UnitSpec, 8> UNITS;

}  // namespace brevanox::expanded_roster30
