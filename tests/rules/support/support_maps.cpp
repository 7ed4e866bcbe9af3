/*
 * Reads manifests and golden set-ups from the source tree as whole byte strings. packaged_maps()
 * builds its map data from packaged_manifests() on the first call, and both keep their result in a
 * function-local static; golden_setup() reads its file again on each call and parses it against
 * those shared maps.
 */
#include "support_maps.h"

#include <filesystem>
#include <fstream>
#include <cstddef>
#include <optional>
#include <string_view>

namespace brevanox::testing_support {
namespace {

std::optional<std::string> _read(std::string_view package_path) {
  std::ifstream in(std::filesystem::path(BREVANOX_SOURCE_DIR) / package_path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  // Opening at the end makes tellg() the file's size, hence the seek back before reading.
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  return bytes;
}

}  // namespace

const MapData::ManifestBytes& packaged_manifests() {
  static const MapData::ManifestBytes bytes = {_read(battlefields::MODELS_PATH),
                                               _read(supplied_maps32::MANIFEST_PATH),
                                               _read(triangular_maps42::MANIFEST_PATH)};
  return bytes;
}

const std::shared_ptr<const MapData>& packaged_maps() {
  static const std::shared_ptr<const MapData> maps = MapData::from_bytes(packaged_manifests());
  return maps;
}

std::optional<BattleSetup> golden_setup(std::string_view name) {
  const std::optional<std::string> text = _read(std::string("tests/rules/golden/") + std::string(name));
  if (!text) return std::nullopt;
  return battle_setup::parse(*packaged_maps(), *text);
}

}  // namespace brevanox::testing_support
