#include "platform/display/display_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/config_file.h"

namespace brevanox {
namespace {

int _read_quality(const config_file& file, int fallback) {
  const auto value = file.get(display_settings::SECTION, "quality");
  if (!value) return fallback;
  if (const auto* whole = std::get_if<std::int64_t>(&*value)) {
    return static_cast<int>(std::clamp<std::int64_t>(*whole, 0, 2));
  }
  if (const auto* real = std::get_if<double>(&*value)) {
    return static_cast<int>(std::clamp(std::trunc(*real), 0.0, 2.0));
  }
  return fallback;
}

}  // namespace

void display_settings::read(const std::filesystem::path& path) {
  if (path.empty()) return;
  config_file file;
  if (file.load(path) != config_file::status::ok) return;
  const display_settings defaults(android_);
  quality = _read_quality(file, defaults.quality);
  reduce_motion = file.get_bool(SECTION, "reduce_motion").value_or(defaults.reduce_motion);
  compatibility = file.get_bool(SECTION, "compatibility").value_or(defaults.compatibility);
}

bool display_settings::write(const std::filesystem::path& path) const {
  if (path.empty()) return false;
  const std::vector<std::pair<std::string, ConfigValue>> keys = {
      {"quality", static_cast<std::int64_t>(std::clamp(quality, 0, 2))},
      {"reduce_motion", reduce_motion},
      {"compatibility", compatibility},
  };
  return update_config_section(path, SECTION, keys);
}

void display_settings::apply(display_target& stage) const {
  const int level = std::clamp(quality, 0, 2);
  stage.set_msaa_samples(compatibility ? 0 : (level == 0 ? 0 : (level == 1 ? 2 : 4)));
  stage.set_scale_3d(compatibility ? 0.7 : 1.0);
  stage.set_lod_threshold(compatibility ? 3.0 : 1.0);
  stage.set_sun_shadows(!compatibility && level > 0);
  stage.set_reduced_motion(compatibility || reduce_motion);
  stage.apply_terrain_quality(level, compatibility);
  stage.put_environment(compatibility, stage.viewport_transparent());
  stage.apply_field_lighting();
}

}  // namespace brevanox
