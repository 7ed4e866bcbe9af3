#include "battle_view/core/ground/realistic_materials.h"

#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace brevanox::realistic_materials {
namespace {

using surface_key = std::tuple<std::string, rgba, float, float>;

std::map<surface_key, material_ref>& surfaces() {
  static std::map<surface_key, material_ref> cache;
  return cache;
}

std::optional<EnvironmentSpec>& shared_sky() {
  static std::optional<EnvironmentSpec> sky;
  return sky;
}

int& builds() {
  static int count = 0;
  return count;
}

}  // namespace

std::string texture_folder(std::string_view slug) { return "assets/realism/" + std::string(slug) + "/"; }

material_ref surface(std::string_view slug, rgba tint, float uv_scale, float metallic) {
  surface_key key{std::string(slug), tint, uv_scale, metallic};
  auto& cache = surfaces();
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  const std::string folder = texture_folder(slug);
  plain_material look;
  look.name = "PBR_" + std::string(slug);
  look.color = tint;
  look.roughness = 0.92f;
  look.albedo_texture = folder + "albedo.jpg";
  look.roughness_texture = folder + "roughness.jpg";
  look.normal_texture = folder + "normal.png";
  look.normal_scale = slug == "rocky_gravel" ? 0.65f : 0.3f;
  look.uv_scale = uv_scale;
  look.metallic = metallic;
  look.mipmaps = true;
  auto made = std::make_shared<const plain_material>(std::move(look));
  cache.emplace(std::move(key), made);
  return made;
}

std::size_t surface_count() { return surfaces().size(); }

EnvironmentSpec environment(bool compatibility) {
  if (compatibility) {
    EnvironmentSpec plain;
    plain.sky_background = false;
    plain.background = PLAIN_BACKGROUND;
    plain.ambient = Rgba::hex(0xdce6ec);
    plain.ambient_sky_contribution = 0.0;
    plain.ambient_energy = 0.56;
    plain.reflected_light = false;
    return plain;
  }
  auto& sky = shared_sky();
  if (!sky) {
    EnvironmentSpec made;
    made.sky_background = true;
    made.sky_image = std::string(SKY_PROBE);
    made.radiance_size = 128;
    made.sky_lighting = true;
    made.ambient_sky_contribution = 1.0;
    made.ambient_energy = 0.56;
    made.reflected_light = true;
    made.background_energy = 0.42;
    made.tone_mapping = ToneMapping::filmic;
    made.exposure = 1.0;
    sky = made;
    ++builds();
  }
  return *sky;
}

void release_environment() { shared_sky().reset(); }

int sky_builds() { return builds(); }

}  // namespace brevanox::realistic_materials
