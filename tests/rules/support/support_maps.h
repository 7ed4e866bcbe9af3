#pragma once
// The map data every rules test fights on: the source tree's manifests, read
// once, and a file-free copy of it for tests that build their own.
#include <memory>
#include <optional>
#include <string_view>
#include <string>

#include "rules/battle/battle_setup.h"
#include "rules/maps/map_data.h"

namespace brevanox::testing_support {

// The three manifests of the source tree's package, read once per test run.
const MapData::ManifestBytes& packaged_manifests();

// The map data they give; every manifest is sound.
const std::shared_ptr<const MapData>& packaged_maps();

// The set-up of a file under tests/rules/golden/ on those maps; none when the
// file is missing or unsound.
std::optional<BattleSetup> golden_setup(std::string_view name);

}  // namespace brevanox::testing_support
