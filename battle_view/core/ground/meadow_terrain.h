#pragma once
// The meadow ground of four older maps: a grass and a cobblestone texture
// set blended along trodden paths, whose mask comes from the map's
// obstacles, and tufts of grass blades off the paths. Also the wind
// strength every grass material of a stage follows.
#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "battle_view/core/mesh/mesh_data.h"
#include "battle_view/core/scene/scene.h"

namespace brevanox {

class ground_site;

namespace meadow_terrain {

inline constexpr std::array<std::string_view, 4> GREEN = {"painted_forest", "pine_forest", "stylized_forest",
                                                          "swamp"};
inline constexpr int MASK_SIZE = 128;
inline constexpr std::string_view SHADER = "assets/terrain/meadow";
inline constexpr std::string_view GRASS_SHADER = "assets/terrain/meadow_grass";

bool green(std::string_view id);

// A rectangle on the ground plane (world x, z about the field's centre).
struct Footprint {
  Vec2 centre;
  Vec2 half;
};

double smoothstep(double a, double b, double x);

std::vector<Footprint> footprints(const ground_site& stage);
// 0 to 1: how trodden the ground point is.
double path_weight(Vec2 p, Vec2 half, const std::vector<Footprint>& blocks);
// The stage's map and format's mask, made once per id:format for the run.
std::shared_ptr<const texture_data> route_mask(const ground_site& stage);
std::size_t mask_count();
std::vector<Vec2> grass_points(const ground_site& stage);
// The blades of the stage's grass as one mesh (without node or material).
triangle_mesh grass_mesh(const ground_site& stage);

// Gives the ground block the meadow material and builds the grass.
void apply(ground_site& stage, figure_node& ground);
// Frees the old "MeadowGrass" and adds a new one to the terrain root.
void build_grass(ground_site& stage);
double wind_strength(const ground_site& stage);

}  // namespace meadow_terrain
}  // namespace brevanox
