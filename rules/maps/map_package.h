#pragma once
// The battlefields' manifests read from the package into the map data the
// rules are handed. The rules open no file: the caller hands in the reader
// (package::read in the game and the tools).
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rules/maps/map_data.h"

namespace brevanox::map_package {

// A package file's bytes; none when missing, unreadable or above max_bytes.
using reader = std::function<std::optional<std::string>(std::string_view path, std::size_t max_bytes)>;

// The three manifests through `read`; a missing, unreadable or oversized
// file becomes its manifest's fault in the map data.
std::shared_ptr<const MapData> load(const reader& read);

}  // namespace brevanox::map_package
