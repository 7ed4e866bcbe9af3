#pragma once
// The props of the older prop maps, and the picture ground of the image
// maps and the older three-player maps with the latter's landmarks.
#include <string_view>

#include "battle_view/core/mesh/unit_figure_tree.h"

namespace brevanox {

class ground_site;

namespace battlefields {

inline constexpr std::string_view GROUND41_SHADER = "scripts/triangular_ground41";
inline constexpr std::string_view PROPS41_SHADER = "scripts/triangular_props41";

// The stage's older map's props into `terrain`; nothing on other maps.
void build(ground_site& stage, figure_tree& terrain);
// "assets/battlefields/" + model + ".glb".
std::string model_path(std::string_view model);

}  // namespace battlefields

namespace supplied_ground {

// The picture quad "SuppliedMapImage" over the whole field, and on an older
// three-player map its landmarks.
void build(ground_site& stage, figure_tree& terrain);

}  // namespace supplied_ground
}  // namespace brevanox
