#pragma once
// How long destruction takes to show: the fall and settle times of dying
// units, the longest wait before the round result, and the flight time of a
// shot by its shooter and effect.
#include <array>
#include <string_view>

namespace brevanox::destruction_presentation {

inline constexpr float AIR_FALL = 0.68f;
inline constexpr float VEHICLE_SETTLE = 0.42f;
inline constexpr float INFANTRY_FALL = 0.6f;
inline constexpr float RESULT_HOLD_LIMIT = 1.25f;

// Shooters whose main weapon is a rocket.
inline constexpr std::array<std::string_view, 11> ROCKETS = {
    "aegis_at",    "forge_lancer",  "dune_spear",   "dune_salvo",   "aegis_kestrel", "forge_hauler",
    "aegis_swift", "aegis_bastion", "dune_outpost", "aegis_horizon", "forge_barrage"};

bool is_rocket(std::string_view kind);
// Seconds from the shot to the hit, by the first rule that applies: the
// event's effect ("machine_gun", "missile", "sentry"), then the shooter.
float flight_time(std::string_view kind, std::string_view effect);

}  // namespace brevanox::destruction_presentation
