#pragma once
// The unit catalogue: 46 unit ids with their rows, prices and faction lists.
//
// Lookups never fail: an id outside the catalogue gives the empty record,
// price 0, group limit 73 and `allowed` false. Rows are shared constants;
// a caller that needs an altered row copies it.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/catalogue/unit_spec.h"

namespace brevanox::roster {

// Every unit id in catalogue order. The ranked draft deals cards by index
// into the faction lists that follow this order, so every peer must hold it.
inline constexpr std::array<std::string_view, 46> IDS = {
    "aegis_rifle",       "aegis_at",          "aegis_marksman",   "aegis_guardian",
    "aegis_scout",       "aegis_medic",       "aegis_kestrel",    "aegis_swift",
    "forge_line",        "forge_lancer",      "forge_anvil",      "forge_ember",
    "forge_sentinel",    "forge_mortar",      "forge_bulwark",    "forge_hauler",
    "dune_skirmisher",   "dune_spear",        "dune_ghost",       "dune_rover",
    "dune_flak",         "dune_salvo",        "dune_haze",        "dune_sapper",
    "aegis_bastion",     "forge_watchtower",  "dune_outpost",     "field_wall",
    "aegis_mine",        "aegis_infiltrator", "forge_mine",       "forge_infiltrator",
    "dune_mine",         "dune_infiltrator",  "aegis_horizon",    "forge_barrage",
    "dune_siege",        "forge_jet",         "forge_elite",      "aegis_laser",
    "dune_mechanic",     "dune_bike",         "aegis_income",     "forge_income",
    "dune_income",       "forge_healer",
};

inline constexpr std::array<std::string_view, 3> FACTIONS = {"Aegis", "Forge", "Dune"};

// The wall's pseudo-faction; no seat can choose it.
inline constexpr std::string_view SHARED_FACTION = "Shared";

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> FACTION_NAMES = {{
    {"Aegis", "Rezozuz"},
    {"Forge", "Dragon"},
    {"Dune", "Disaster"},
}};

// Largest group of a unit that moves; a stationary unit's group holds one.
inline constexpr int MAX_GROUP = 73;

// The catalogue's own table: the first 24 ids of IDS.
extern const std::array<UnitPrice, 24> PRICES;
extern const std::array<UnitSpec, 24> UNITS;

// The row of the id; the empty record for an id outside the catalogue.
// Always the same shared row.
const UnitSpec& get_unit(std::string_view id);

// Price of one member in match money; 0 for an id outside the catalogue.
int price(std::string_view id);

// The ids of IDS whose row has that faction, in IDS order; empty for a text
// that is no faction. "Shared" gives the field wall.
std::vector<std::string_view> for_faction(std::string_view faction);

// 1 for a stationary row, else MAX_GROUP (also for an unknown id).
int group_limit(std::string_view id);

// Whether an army of `faction` may hold the id: its own faction's units,
// and the field wall while walls are on (in every army).
bool allowed(std::string_view id, std::string_view faction, bool walls);

// Display name of a faction id; any other text comes back unchanged.
std::string faction_name(std::string_view faction);

// Whether the id is one of IDS.
bool known(std::string_view id);

}  // namespace brevanox::roster
