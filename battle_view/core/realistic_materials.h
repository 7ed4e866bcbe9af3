#pragma once
// The environments every stage draws with. Until the shared sky lands, both
// profiles get a new plain environment.
#include "battle_view/core/scene.h"

namespace brevanox::realistic_materials {

inline constexpr Rgba PLAIN_BACKGROUND = Rgba::hex(0x172c38);

// A new plain environment: background #172c38, flat ambient light from
// #dce6ec (no sky contribution) at 0.56, no reflected light.
EnvironmentSpec environment(bool compatibility = false);

}  // namespace brevanox::realistic_materials
