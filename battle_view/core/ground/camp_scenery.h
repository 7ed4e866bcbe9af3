#pragma once
// The desert camp that dresses both long sides of the plain field: sandbag
// walls, boulders, palms, cacti, rock clusters, a tent, crates, four flags
// in seat colours and tufts of dry grass, laid out from a fixed seed and
// scaled to the field.
#include <cstddef>
#include <string_view>

#include "battle_view/core/mesh/mesh_data.h"
#include "battle_view/core/scene/scene.h"
#include "battle_view/core/mesh/unit_figure_tree.h"

namespace brevanox {

class ground_site;
class seeded_random;

namespace camp_scenery {

inline constexpr std::uint64_t SEED = 31972;
inline constexpr std::string_view BOULDER = "assets/realism/boulder_01/optimized.glb";
inline constexpr std::string_view CRATE = "assets/realism/wooden_military_crate/optimized.glb";
inline constexpr std::string_view PALM = "assets/scenery/palm.glb";
inline constexpr std::string_view CACTUS = "assets/scenery/cactus.glb";
inline constexpr std::string_view ROCKS = "assets/scenery/desert_rocks.glb";
inline constexpr std::string_view FLAG_SHADER = "assets/flag";
inline constexpr std::string_view FOLIAGE_SHADER = "assets/foliage";

// Builds the camp into `terrain` (the tree that becomes the stage's terrain
// root); the flag cloths go straight under the stage's world.
void build(ground_site& stage, figure_tree& terrain, double sx, double sz);
// One flag at a ground position: its pole into `terrain`, its cloth under
// the world, appended to the stage's flags.
void flag(ground_site& stage, figure_tree& terrain, Vec3 position, rgba color);
// The flag colour at a side (-1, +1) and depth (-18.5, +18.5).
rgba flag_color(std::string_view format, int side, double z);
// The 60 tufts of four blades, one triangle each, in vertex colours.
triangle_mesh tuft_mesh(seeded_random& rng, double sx, double sz);

// The adapted copies of imported scenery materials, one per source.
std::size_t prop_material_count();

}  // namespace camp_scenery
}  // namespace brevanox
