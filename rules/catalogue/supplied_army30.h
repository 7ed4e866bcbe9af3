#pragma once
// Package paths of the supplied unit models and portraits.
//
// 42 ids have a supplied single-file glTF model and a portrait in
// per-faction folders; the wall and the three mines have neither and use the
// unit-icon portrait.
#include <array>
#include <string>
#include <string_view>

namespace brevanox::supplied_army30 {

inline constexpr std::array<std::string_view, 13> FORGE = {
    "forge_anvil",    "forge_bulwark",     "forge_line",   "forge_lancer",    "forge_infiltrator",
    "forge_mortar",   "forge_barrage",     "forge_ember",  "forge_watchtower", "forge_hauler",
    "forge_jet",      "forge_elite",       "forge_income",
};

inline constexpr std::array<std::string_view, 13> AEGIS = {
    "aegis_guardian", "aegis_scout",   "aegis_medic",       "aegis_swift",   "aegis_kestrel",
    "aegis_rifle",    "aegis_at",      "aegis_marksman",    "aegis_infiltrator", "aegis_horizon",
    "aegis_bastion",  "aegis_laser",   "aegis_income",
};

inline constexpr std::array<std::string_view, 13> DUNE = {
    "dune_skirmisher", "dune_spear",  "dune_ghost",   "dune_rover",  "dune_infiltrator",
    "dune_siege",      "dune_salvo",  "dune_flak",    "dune_sapper", "dune_outpost",
    "dune_mechanic",   "dune_bike",   "dune_income",
};

inline constexpr std::array<std::string_view, 2> REPLACEMENTS31 = {"forge_sentinel", "dune_haze"};

inline constexpr std::array<std::string_view, 1> ADDITIONS33 = {"forge_healer"};

// FORGE, AEGIS, DUNE, REPLACEMENTS31 and ADDITIONS33 joined in this order.
extern const std::array<std::string_view, 42> IDS;

// Package path of the id's supplied model; empty when it has none.
std::string model_path(std::string_view id);

// Package path of the id's portrait; never empty.
std::string portrait_path(std::string_view id);

}  // namespace brevanox::supplied_army30
