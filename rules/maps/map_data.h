#pragma once
// The battlefields' packaged data as one immutable value: the older maps'
// prop sizes, the image maps' layouts and the current three-player maps'
// outlines, each with the fault of its manifest. It is read outside the
// rules (the tools, the start-up loading) and handed to every map query, to
// battle_sim and to match_session, so the rules never open a file and two
// peers given different data refuse instead of fighting different battles.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/maps/battlefields.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox {

class MapData {
 public:
  // The bytes of the three manifests; nullopt stands for a file that is
  // missing, unreadable or too large.
  struct ManifestBytes {
    std::optional<std::string> sizes;                 // battlefields::MODELS_PATH
    std::optional<std::string> image_layouts;         // supplied_maps32::MANIFEST_PATH
    std::optional<std::string> three_player_layouts;  // triangular_maps42::MANIFEST_PATH
  };

  // No data at all: every manifest is missing, so only the plain field and
  // the maps that need nothing packaged can be used.
  MapData();

  // Reads the manifests' bytes with their strict readers; a missing or
  // broken manifest leaves its tables empty and keeps its fault, naming the
  // file.
  static std::shared_ptr<const MapData> from_bytes(const ManifestBytes& bytes);

  // Tables built in memory (tests, tools). Each table must pass the checks
  // its manifest reader applies, else the table is dropped and its fault kept.
  static std::shared_ptr<const MapData> from_tables(battlefields::SizeTable sizes,
                                                    supplied_maps32::LayoutTable image_layouts,
                                                    triangular_maps42::LayoutTable three_player_layouts);

  const battlefields::SizeTable& sizes() const { return sizes_; }
  const supplied_maps32::LayoutTable& image_layouts() const { return image_layouts_; }
  const triangular_maps42::LayoutTable& three_player_layouts() const { return three_player_layouts_; }

  // Each manifest's fault, naming the file; "" when it is sound.
  const std::string& sizes_error() const { return sizes_error_; }
  const std::string& image_layouts_error() const { return image_layouts_error_; }
  const std::string& three_player_layouts_error() const { return three_player_layouts_error_; }

  // The fault that keeps a battle or a match off the map: the size
  // manifest's for an older prop map, the image layouts' for an image map or
  // a three-player map, then the three-player outlines' for a current
  // three-player map; "" for the plain field, an unknown id (played as the
  // plain field) or when the data the map needs is sound.
  std::string manifest_error(std::string_view map_id) const;

  // The image map's anchors for the layout format ("duel", "ffa3", "ffa4")
  // and seat, computed once when the data is made; empty without a layout.
  std::vector<DeploymentAnchor> image_anchors(std::string_view id, std::string_view format, int owner) const;

 private:
  void _index_anchors();

  battlefields::SizeTable sizes_;
  supplied_maps32::LayoutTable image_layouts_;
  triangular_maps42::LayoutTable three_player_layouts_;
  std::string sizes_error_;
  std::string image_layouts_error_;
  std::string three_player_layouts_error_;
  // [image map][layout format][seat]
  std::array<std::array<std::array<std::vector<DeploymentAnchor>, 4>, 3>, supplied_maps32::IDS.size()> anchors_;
};

}  // namespace brevanox
