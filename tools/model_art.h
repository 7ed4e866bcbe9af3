#pragma once
// The packaged unit models, generated from the procedural figures' own
// dimension tables: soldiers as one skinned figure in three levels of detail
// with a skeleton and clips, vehicles and aircraft with their moving parts as
// named nodes, and the stationary units (wall, mines, towers, buildings).
// Materials are named by the prefixes the actor re-dresses; the faction paint
// is authored into the vertex colours of the palette surfaces.
#include "battle_view/core/models/model_file.h"

#include <string>
#include <string_view>

namespace brevanox::model_art {

// The soldier's bones, in skin order.
inline constexpr std::string_view BONES[] = {"Hips", "Spine", "Chest", "Head", "ArmLeft", "ArmRight", "LegLeft", "LegRight"};
inline constexpr std::string_view CLIPS[] = {"RESET", "Idle", "Aim", "Walk", "Run", "Fire", "Death"};

// The model of a catalogue id (an unknown id gets the other-faction soldier).
model_file unit_model(std::string_view id);

// The material name a figure colour is authored with ("UnitSurface..." for
// the faction paint and everything else without a row of its own).
std::string material_name(rgba color, rgba accent, bool cloth, bool hero);

}  // namespace brevanox::model_art
