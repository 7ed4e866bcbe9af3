#include "tools/map_package.h"

#include "platform/core/package.h"

namespace brevanox::map_package {

std::shared_ptr<const MapData> load() {
  MapData::ManifestBytes bytes;
  bytes.sizes = package::read(battlefields::MODELS_PATH, battlefields::MODELS_MAX_BYTES);
  bytes.image_layouts = package::read(supplied_maps32::MANIFEST_PATH, supplied_maps32::MANIFEST_MAX_BYTES);
  bytes.three_player_layouts = package::read(triangular_maps42::MANIFEST_PATH, triangular_maps42::MANIFEST_MAX_BYTES);
  return MapData::from_bytes(bytes);
}

}  // namespace brevanox::map_package
