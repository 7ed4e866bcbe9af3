#pragma once
// Unit and faction ids of the earliest saved matches, with the ids that
// replaced them. Ids outside the tables are current already.
#include <array>
#include <string_view>
#include <utility>

namespace brevanox::legacy_save_ids {

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 24> UNITS = {{
    {"usa_ranger", "aegis_rifle"},
    {"usa_missile", "aegis_at"},
    {"usa_sniper", "aegis_marksman"},
    {"usa_crusader", "aegis_guardian"},
    {"usa_humvee", "aegis_scout"},
    {"usa_ambulance", "aegis_medic"},
    {"usa_comanche", "aegis_kestrel"},
    {"usa_raptor", "aegis_swift"},
    {"china_redguard", "forge_line"},
    {"china_hunter", "forge_lancer"},
    {"china_battlemaster", "forge_anvil"},
    {"china_dragon", "forge_ember"},
    {"china_gattling", "forge_sentinel"},
    {"china_inferno", "forge_mortar"},
    {"china_overlord", "forge_bulwark"},
    {"china_helix", "forge_hauler"},
    {"gla_rebel", "dune_skirmisher"},
    {"gla_rpg", "dune_spear"},
    {"gla_jarmen", "dune_ghost"},
    {"gla_scorpion", "dune_rover"},
    {"gla_quad", "dune_flak"},
    {"gla_buggy", "dune_salvo"},
    {"gla_toxin", "dune_haze"},
    {"gla_terrorist", "dune_sapper"},
}};

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> FACTIONS = {{
    {"USA", "Aegis"},
    {"China", "Forge"},
    {"GLA", "Dune"},
}};

// The current id of a unit id; any id outside the table comes back as it is.
std::string_view unit(std::string_view id);

// The current faction id of a faction name; any other text comes back as it is.
std::string_view faction(std::string_view name);

}  // namespace brevanox::legacy_save_ids
