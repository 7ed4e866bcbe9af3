#include "rules/maps/map_package.h"

#include "rules/maps/battlefields.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox::map_package {

std::shared_ptr<const MapData> load(const reader& read) {
  MapData::ManifestBytes bytes;
  bytes.sizes = read(battlefields::MODELS_PATH, battlefields::MODELS_MAX_BYTES);
  bytes.image_layouts = read(supplied_maps32::MANIFEST_PATH, supplied_maps32::MANIFEST_MAX_BYTES);
  bytes.three_player_layouts = read(triangular_maps42::MANIFEST_PATH, triangular_maps42::MANIFEST_MAX_BYTES);
  return MapData::from_bytes(bytes);
}

}  // namespace brevanox::map_package
