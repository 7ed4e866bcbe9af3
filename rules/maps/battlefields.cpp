#include "rules/maps/battlefields.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

#include "rules/maps/map_data.h"
#include "rules/maps/map_manifest.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/terrain_shape42.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox::battlefields {
namespace {

constexpr std::size_t FIRST_SUPPLIED = 7;
constexpr std::size_t FIRST_OLDER_TRIANGULAR = 13;
constexpr std::size_t FIRST_CURRENT_TRIANGULAR = 19;

// The kinds are told apart by position in IDS, so IDS must list the older
// prop maps (MODELS' order), the image maps, the older and then the current
// three-player maps, in the orders their own modules give.
template <std::size_t N>
constexpr bool _run_of(std::size_t first, const std::array<std::string_view, N>& ids) {
  for (std::size_t i = 0; i < N; ++i) {
    if (IDS[first + i] != ids[i]) return false;
  }
  return true;
}
constexpr bool _legacy_run() {
  for (std::size_t i = 0; i < MODELS.size(); ++i) {
    if (IDS[i] != MODELS[i].map || LEGACY_IDS[i] != IDS[i]) return false;
  }
  return true;
}
static_assert(FIRST_SUPPLIED == MODELS.size() && _legacy_run());
static_assert(FIRST_OLDER_TRIANGULAR == FIRST_SUPPLIED + supplied_maps32::IDS.size() &&
              _run_of(FIRST_SUPPLIED, supplied_maps32::IDS) && _run_of(FIRST_SUPPLIED, SELECTABLE_IDS));
static_assert(FIRST_CURRENT_TRIANGULAR == FIRST_OLDER_TRIANGULAR + triangular_maps41::IDS.size() &&
              _run_of(FIRST_OLDER_TRIANGULAR, triangular_maps41::IDS));
static_assert(IDS.size() == FIRST_CURRENT_TRIANGULAR + triangular_maps42::CURRENT_IDS.size() &&
              _run_of(FIRST_CURRENT_TRIANGULAR, triangular_maps42::CURRENT_IDS));
constexpr int LEGACY_CELLS = 48;
constexpr int LEGACY_COLUMNS = 8;
// Sizes above this are not props of a battlefield but a broken number.
constexpr double LARGEST_DIMENSION = 1000.0;

// World units per field unit are 0.022 across and 0.044 in depth, so half a
// model's extent in field units is width / 0.044 and depth / 0.088.
constexpr float HALF_ACROSS = 0.044f;
constexpr float HALF_DEPTH = 0.088f;
// Scenery stands this far beyond the field's edge.
constexpr int SCENERY_GAP = 12;

namespace Supplied = supplied_maps32;

std::string _missing_model(const SizeTable& table) {
  for (const auto model : MODEL_IDS) {
    if (table.find(model) == table.end()) return "model \"" + std::string{model} + "\" is missing";
  }
  return {};
}

bool _sizes_ok(const MapData& maps) { return maps.sizes_error().empty(); }

std::optional<std::size_t> _index(std::string_view id) {
  const auto* it = std::find(IDS.begin(), IDS.end(), id);
  if (it == IDS.end()) return std::nullopt;
  return static_cast<std::size_t>(it - IDS.begin());
}

const MapModels* _models(std::string_view id) {
  const auto* it =
      std::find_if(MODELS.begin(), MODELS.end(), [id](const MapModels& m) { return m.map == id; });
  return it == MODELS.end() ? nullptr : &*it;
}

bool _lower_seat(std::string_view format, int owner) {
  return format == "duel" ? owner == 0 : owner == 0 || owner == 1;
}

bool _ffa3_middle(std::string_view format, int owner) { return format == "ffa3" && owner == 2; }

bool _inside(FieldPoint point, const FieldRect& rect) {
  return point.x >= rect.position.x && point.x < rect.position.x + rect.size.x &&
         point.y >= rect.position.y && point.y < rect.position.y + rect.size.y;
}

// Truth values are never numbers here.
bool _is_number(const nlohmann::json& value) { return value.is_number(); }

}  // namespace

Kind kind(std::string_view id) {
  if (id.empty()) return Kind::plain;
  const auto index = _index(id);
  if (!index) return Kind::unknown;
  if (*index < FIRST_SUPPLIED) return Kind::legacy;
  if (*index < FIRST_OLDER_TRIANGULAR) return Kind::supplied;
  if (*index < FIRST_CURRENT_TRIANGULAR) return Kind::triangular_older;
  return Kind::triangular_current;
}

bool valid(std::string_view id) { return kind(id) != Kind::unknown; }

int cells(std::string_view id) { return id.empty() ? 25 : LEGACY_CELLS; }

int columns(std::string_view id) { return id.empty() ? 5 : LEGACY_COLUMNS; }

int placement_cells(const MapData& maps, std::string_view id, std::string_view format, int owner) {
  if (Supplied::is_supplied(id)) return Supplied::placement_count(maps, id, format, owner);
  return cells(id);
}

FieldPoint field_bounds(const MapData& maps, std::string_view format, std::string_view id) {
  if (Supplied::is_supplied(id)) return Supplied::bounds(maps, id, format);
  return format == "duel" ? FieldPoint{1400, 1200} : FieldPoint{1900, 1700};
}

FieldPoint spawn(const MapData& maps, std::string_view format, int cell, int owner, std::string_view id) {
  if (Supplied::is_supplied(id)) return Supplied::spawn(maps, id, format, cell, owner);
  const int row = cell / LEGACY_COLUMNS;
  const int column = cell % LEGACY_COLUMNS;
  const bool lower = _lower_seat(format, owner);
  if (format == "duel") {
    return {100 + 171 * column, lower ? 810 + 64 * row : 390 - 64 * row};
  }
  const int x0 = _ffa3_middle(format, owner) ? 600 : (owner % 2 == 0 ? 100 : 1100);
  return {x0 + 100 * column, lower ? 1120 + 88 * row : 580 - 88 * row};
}

FieldRect zone(const MapData& maps, std::string_view format, int owner, std::string_view id) {
  if (Supplied::is_supplied(id)) return Supplied::zone(maps, id, format, owner);
  const bool lower = _lower_seat(format, owner);
  if (format == "duel") return {{50, lower ? 790 : 50}, {1301, 361}};
  const int x = _ffa3_middle(format, owner) ? 550 : (owner % 2 == 0 ? 50 : 1050);
  return {{x, lower ? 1080 : 50}, {801, 571}};
}

std::vector<PropPlacement> placements(const MapData& maps, std::string_view id, std::string_view format) {
  const MapModels* models = _models(id);
  if (models == nullptr || !_sizes_ok(maps)) return {};
  const FieldPoint size = field_bounds(maps, format);
  const int w = size.x;
  const int h = size.y;
  const bool pine = id == "pine_forest";

  std::vector<PropPlacement> result;
  const std::string centre{models->centre};
  if (id == "desert_arena" || pine) {
    for (const int dx : {-330, 330}) result.push_back({{w / 2 + dx, h / 2}, centre, true, 1.0f, 0.0f});
  } else {
    for (const int dy : {-95, 95}) {
      for (const int dx : {-290, 290}) {
        result.push_back({{w / 2 + dx, h / 2 + dy}, centre, true, 1.0f, 0.0f});
      }
    }
  }

  const auto scenery_model = [&](int i) {
    if (models->scenery_count == 0) return centre;
    return std::string{models->scenery[static_cast<std::size_t>(i % models->scenery_count)]};
  };
  const int side_props = pine ? 0 : 5;
  const int end_props = pine ? 1 : 5;
  const float side_scale = 0.85f;
  const float end_scale = pine ? 0.75f : 0.9f;
  for (const int side : {-1, 1}) {
    for (int i = 0; i < side_props; ++i) {
      std::string model = scenery_model(i);
      const float half = dimensions(maps, model).x * side_scale / HALF_ACROSS;
      const int margin = static_cast<int>(half) + SCENERY_GAP;
      const int y = 140 + i * (h - 280) / 4;
      result.push_back({{side < 0 ? -margin : w + margin, y}, std::move(model), false, side_scale, 0.0f});
    }
    for (int i = 0; i < end_props; ++i) {
      std::string model = scenery_model(i);
      const float half = dimensions(maps, model).z * end_scale / HALF_DEPTH;
      const int margin = static_cast<int>(half) + SCENERY_GAP;
      const int x = pine ? w / 2 : 120 + i * (w - 240) / 4;
      result.push_back({{x, side < 0 ? -margin : h + margin}, std::move(model), false, end_scale, 0.0f});
    }
  }
  return result;
}

std::vector<FieldObstacle> obstacles(const MapData& maps, std::string_view id, std::string_view format) {
  if (Supplied::is_supplied(id)) return Supplied::obstacles(maps, id, format);
  std::vector<FieldObstacle> result;
  for (const auto& prop : placements(maps, id, format)) {
    if (!prop.solid) continue;
    const ModelDimensions size = dimensions(maps, prop.model);
    const float width = size.x * prop.scale;
    const float depth = size.z * prop.scale;
    FieldObstacle obstacle;
    obstacle.uid = -1000 - static_cast<int>(result.size());
    obstacle.x = prop.point.x;
    obstacle.y = prop.point.y;
    obstacle.obstacle_x = static_cast<int>(std::ceil(width / HALF_ACROSS));
    obstacle.obstacle_y = static_cast<int>(std::ceil(depth / HALF_DEPTH));
    obstacle.hp = 1;
    obstacle.terrain = true;
    result.push_back(std::move(obstacle));
  }
  return result;
}

bool placement_clear(const MapData& maps, std::string_view id, std::string_view format, int owner, int cell) {
  if (cell < 0 || cell >= placement_cells(maps, id, format, owner)) return false;
  if (id.empty()) return true;
  // An older map whose props cannot be sized has no trustworthy cells.
  if (kind(id) == Kind::legacy && !_sizes_ok(maps)) return false;
  const FieldPoint point = spawn(maps, format, cell, owner, id);
  if (triangular_maps42::modern(id) &&
      !triangular_maps42::deployment_contains(point, owner, PLACEMENT_CLEARANCE, id)) {
    return false;
  }
  if (Supplied::is_supplied(id) && !_inside(point, zone(maps, format, owner, id))) return false;
  const auto blocking = obstacles(maps, id, format);
  return std::none_of(blocking.begin(), blocking.end(), [&](const FieldObstacle& obstacle) {
    return terrain_shape42::point_hit(point, PLACEMENT_CLEARANCE, obstacle);
  });
}

ModelDimensions dimensions(const MapData& maps, std::string_view model) {
  const auto& sizes = maps.sizes();
  const auto it = sizes.find(model);
  return it == sizes.end() ? ModelDimensions{} : it->second;
}

std::vector<std::string_view> selectable_titles() {
  std::vector<std::string_view> result;
  for (const auto id : SELECTABLE_IDS) result.push_back(TITLES[*_index(id)]);
  return result;
}

std::optional<SizeTable> parse_sizes(std::string_view bytes, std::string* why) {
  const auto refuse = [why](std::string reason) { return map_manifest::refuse<SizeTable>(why, std::move(reason)); };
  const auto parsed = map_manifest::parse(bytes, MODELS_MAX_BYTES, why);
  if (!parsed) return std::nullopt;
  const nlohmann::json& root = *parsed;
  if (!root.is_array()) return refuse("not a JSON array");
  SizeTable table;
  for (std::size_t i = 0; i < root.size(); ++i) {
    const auto& entry = root[i];
    const std::string where = "entry " + std::to_string(i);
    if (!entry.is_object() || entry.size() != 2 || !entry.contains("id") || !entry.contains("dimensions")) {
      return refuse(where + " must hold exactly \"id\" and \"dimensions\"");
    }
    const auto& id = entry["id"];
    if (!id.is_string() || id.get_ref<const std::string&>().empty()) {
      return refuse(where + ": \"id\" must be a non-empty text");
    }
    const std::string& model = id.get_ref<const std::string&>();
    const auto& numbers = entry["dimensions"];
    if (!numbers.is_array() || numbers.size() != 3 ||
        !std::all_of(numbers.begin(), numbers.end(), _is_number)) {
      return refuse("model \"" + model + "\" must have three numbers as dimensions");
    }
    float values[3] = {};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const double v = numbers[axis].get<double>();
      // Judged as the float it is kept as: a size too small for a float would
      // become 0.
      if (!std::isfinite(v) || !(static_cast<float>(v) > 0.0f) || v > LARGEST_DIMENSION) {
        return refuse("model \"" + model + "\" has a dimension that is not a positive size");
      }
      values[axis] = static_cast<float>(v);
    }
    if (!table.emplace(model, ModelDimensions{values[0], values[1], values[2]}).second) {
      return refuse("model \"" + model + "\" is listed twice");
    }
  }
  return table;
}

std::optional<SizeTable> parse_manifest(std::string_view bytes, std::string* why) {
  auto table = parse_sizes(bytes, why);
  if (!table) return std::nullopt;
  if (auto fault = _missing_model(*table); !fault.empty()) return map_manifest::refuse<SizeTable>(why, fault);
  return table;
}

std::string sizes_fault(const SizeTable& table) {
  for (const auto& [model, size] : table) {
    for (const float v : {size.x, size.y, size.z}) {
      if (!std::isfinite(v) || !(v > 0.0f) || v > static_cast<float>(LARGEST_DIMENSION)) {
        return "model \"" + model + "\" has a dimension that is not a positive size";
      }
    }
  }
  return _missing_model(table);
}

}  // namespace brevanox::battlefields
