#pragma once
// The build's packaged map data, read once, for the benchmarks that fight
// on a map.
#include <memory>

#include "platform/core/package.h"
#include "rules/maps/map_package.h"

namespace brevanox::benchmarks {

inline const std::shared_ptr<const MapData>& packaged_maps() {
  static const std::shared_ptr<const MapData> maps = [] {
    package::set_root(BREVANOX_ASSET_ROOT);
    return map_package::load(package::read);
  }();
  return maps;
}

}  // namespace brevanox::benchmarks
