#include "rules/maps/map_data.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace brevanox {
namespace {

constexpr std::array<std::string_view, 3> LAYOUT_FORMATS = {"duel", "ffa3", "ffa4"};

// The table a manifest's bytes give, or its fault naming the file.
template <class Table, class Parse>
std::pair<Table, std::string> _read(std::string_view path, const std::optional<std::string>& bytes, Parse parse) {
  const std::string name{path};
  if (!bytes) return {{}, name + ": missing, unreadable or too large"};
  std::string why;
  auto table = parse(*bytes, &why);
  if (!table) return {{}, name + ": " + why};
  return {std::move(*table), {}};
}

template <class Table, class Ids>
std::string _missing_entry(const Table& table, const Ids& ids) {
  for (const auto id : ids) {
    if (table.find(id) == table.end()) return std::string{id} + ": no entry";
  }
  if (table.size() != ids.size()) return "an entry is not a map of this manifest";
  return {};
}

std::size_t _format_index(std::string_view format) {
  if (format == "duel") return 0;
  if (format == "ffa3") return 1;
  return 2;
}

}  // namespace

MapData::MapData()
    : sizes_error_(std::string{battlefields::MODELS_PATH} + ": missing, unreadable or too large"),
      image_layouts_error_(std::string{supplied_maps32::MANIFEST_PATH} + ": missing, unreadable or too large"),
      three_player_layouts_error_(std::string{triangular_maps42::MANIFEST_PATH} +
                                  ": missing, unreadable or too large") {}

std::shared_ptr<const MapData> MapData::from_bytes(const ManifestBytes& bytes) {
  auto data = std::make_shared<MapData>();
  std::tie(data->sizes_, data->sizes_error_) =
      _read<battlefields::SizeTable>(battlefields::MODELS_PATH, bytes.sizes, battlefields::parse_manifest);
  std::tie(data->image_layouts_, data->image_layouts_error_) = _read<supplied_maps32::LayoutTable>(
      supplied_maps32::MANIFEST_PATH, bytes.image_layouts,
      [](std::string_view b, std::string* why) { return supplied_maps32::parse_layouts(b, why); });
  std::tie(data->three_player_layouts_, data->three_player_layouts_error_) = _read<triangular_maps42::LayoutTable>(
      triangular_maps42::MANIFEST_PATH, bytes.three_player_layouts,
      [](std::string_view b, std::string* why) { return triangular_maps42::parse_layouts(b, why); });
  data->_index_anchors();
  return data;
}

std::shared_ptr<const MapData> MapData::from_tables(battlefields::SizeTable sizes,
                                                    supplied_maps32::LayoutTable image_layouts,
                                                    triangular_maps42::LayoutTable three_player_layouts) {
  auto data = std::make_shared<MapData>();
  auto keep = [](auto& field, auto&& table, std::string& error, std::string_view path, std::string fault) {
    if (fault.empty()) {
      field = std::move(table);
      error.clear();
    } else {
      error = std::string{path} + ": " + fault;
    }
  };
  std::string sizes_fault = battlefields::sizes_fault(sizes);
  keep(data->sizes_, std::move(sizes), data->sizes_error_, battlefields::MODELS_PATH, std::move(sizes_fault));

  std::string image_fault = _missing_entry(image_layouts, supplied_maps32::IDS);
  for (const auto& [id, layout] : image_layouts) {
    if (!image_fault.empty()) break;
    if (auto fault = supplied_maps32::layout_fault(layout); !fault.empty()) image_fault = id + ": " + fault;
  }
  keep(data->image_layouts_, std::move(image_layouts), data->image_layouts_error_, supplied_maps32::MANIFEST_PATH,
       std::move(image_fault));

  std::string three_fault = _missing_entry(three_player_layouts, triangular_maps42::CURRENT_IDS);
  keep(data->three_player_layouts_, std::move(three_player_layouts), data->three_player_layouts_error_,
       triangular_maps42::MANIFEST_PATH, std::move(three_fault));
  data->_index_anchors();
  return data;
}

std::string MapData::manifest_error(std::string_view map_id) const {
  switch (battlefields::kind(map_id)) {
    case battlefields::Kind::plain:
    case battlefields::Kind::unknown:
      return {};
    case battlefields::Kind::legacy:
      return sizes_error_;
    case battlefields::Kind::supplied:
    case battlefields::Kind::triangular_older:
      return image_layouts_error_;
    case battlefields::Kind::triangular_current:
      return image_layouts_error_.empty() ? three_player_layouts_error_ : image_layouts_error_;
  }
  return {};
}

std::vector<DeploymentAnchor> MapData::image_anchors(std::string_view id, std::string_view format, int owner) const {
  const auto* it = std::find(supplied_maps32::IDS.begin(), supplied_maps32::IDS.end(), id);
  if (it == supplied_maps32::IDS.end() || owner < 0 || owner >= 4) return {};
  return anchors_[static_cast<std::size_t>(it - supplied_maps32::IDS.begin())][_format_index(format)]
                 [static_cast<std::size_t>(owner)];
}

void MapData::_index_anchors() {
  for (std::size_t m = 0; m < supplied_maps32::IDS.size(); ++m) {
    const auto entry = image_layouts_.find(supplied_maps32::IDS[m]);
    if (entry == image_layouts_.end()) continue;
    for (std::size_t f = 0; f < LAYOUT_FORMATS.size(); ++f) {
      for (int owner = 0; owner < 4; ++owner) {
        // A sound layout has passed the anchor check for every seat.
        anchors_[m][f][static_cast<std::size_t>(owner)] =
            supplied_maps32::anchors(entry->second, LAYOUT_FORMATS[f], owner).value_or(std::vector<DeploymentAnchor>{});
      }
    }
  }
}

}  // namespace brevanox
