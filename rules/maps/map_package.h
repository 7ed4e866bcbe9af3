#pragma once
// Reads the battlefields' manifests from the package (after
// package::set_root) into the map data the rules are handed.
#include <memory>

#include "rules/maps/map_data.h"

namespace brevanox::map_package {

// The three manifests as the package holds them; a missing, unreadable or
// oversized file becomes its manifest's fault in the map data.
std::shared_ptr<const MapData> load();

}  // namespace brevanox::map_package
