#pragma once
// The texture-set materials and the two environments every stage draws
// with: the shared sky outside the compatibility profile, a new plain one
// inside it.
#include <cstddef>
#include <string>
#include <string_view>

#include "battle_view/core/mesh/mesh_data.h"
#include "battle_view/core/scene/scene.h"

namespace brevanox::realistic_materials {

inline constexpr Rgba PLAIN_BACKGROUND = Rgba::hex(0x172c38);
inline constexpr std::string_view SKY_IMAGE = "assets/realism/quarry_cloudy.hdr";
// SKY_IMAGE prefiltered at build time into the light probe's cube map.
inline constexpr std::string_view SKY_PROBE = "assets/realism/quarry_cloudy.ktx";

// "assets/realism/" + slug + "/".
std::string texture_folder(std::string_view slug);

// The run-long standard material "PBR_" + slug of a texture set: albedo
// texture x tint, roughness from the red channel of its texture (base 0.92),
// normal map (0.65 on rocky_gravel, 0.3 elsewhere), the texture scale on all
// axes, mipmaps. One per (slug, tint, uv_scale, metallic); callers copy it
// before they change anything.
material_ref surface(std::string_view slug, rgba tint = {}, float uv_scale = 1.0f, float metallic = 0.0f);
std::size_t surface_count();

// compatibility: a new plain environment (background #172c38, flat ambient
// light from #dce6ec at 0.56, no sky contribution, no reflected light).
// Otherwise the shared sky, built once: the panorama of SKY_IMAGE, as the
// prefiltered SKY_PROBE, lights and reflects, ambient energy 0.56, background energy 0.42,
// filmic tone mapping at exposure 1.0. Environments are values: a stage
// holds its own copy and never changes the shared one.
EnvironmentSpec environment(bool compatibility = false);
// Forgets the shared sky; the next request builds it again.
void release_environment();
// How many times the shared sky has been built in this run.
int sky_builds();

}  // namespace brevanox::realistic_materials
