#include "rules/maps/supplied_maps32.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "rules/maps/map_data.h"
#include "rules/maps/map_manifest.h"
#include "rules/maps/map_math.h"

namespace brevanox::supplied_maps32 {
namespace {

namespace Tri = triangular_maps42;

constexpr double DEFAULT_ELEVATION = 0.78539816339744830962;  // pi / 4
constexpr int LATTICE_ROWS = 10;
constexpr int LARGEST_BOUND = 16384;  // keeps every field size exact in 32-bit floats
constexpr int LARGEST_PIXELS = 65536;
constexpr std::size_t LEAST_OBSTACLES = 3;  // the view takes the third as a picture patch
constexpr float CLEARANCE_SHARE = 0.46f;
constexpr FieldPoint DUEL_CLEARANCE_FLOOR = {100, 40};
constexpr FieldPoint CLEARANCE_FLOOR = {60, 40};
// Rows of the field at which the lower seats' staging starts and the upper
// seats' staging ends. Unlike the manifest's fractions these are 64-bit, so
// 0.47 x 1600 ends at row 752, not at the 751 a 32-bit 0.47 would give.
constexpr double LOWER_STAGING_START = 0.53;
constexpr double UPPER_STAGING_END = 0.47;
// Fitted rows in visiting order: front and back first, so the outer rows get
// their nearest lattice points before the middle rows take what is left.
constexpr std::array<int, FITTED_ROWS> FIT_ORDER = {0, 5, 1, 4, 2, 3};
// Formats whose anchor lists differ: the rest answer like "ffa4".
constexpr std::array<std::string_view, 3> LAYOUT_FORMATS = {"duel", "ffa3", "ffa4"};

// Derived layout of every three-player map.
constexpr FieldPoint TRI_BOUNDS = {3000, 1500};
constexpr FieldPoint TRI_PIXELS = {1182, 1024};
constexpr FieldRectF TRI_PLAYABLE = {0.02f, 0.02f, 0.96f, 0.96f};
constexpr FieldPointF TRI_CELL_EXTENT = {105.0f, 45.0f};

int _seat_count(std::string_view format) {
  if (format == "duel") return 2;
  if (format == "ffa3") return 3;
  return 4;
}

bool _has_seat(std::string_view format, int owner) { return owner >= 0 && owner < _seat_count(format); }

bool _lower_seat(std::string_view format, int owner) {
  return format == "duel" ? owner == 0 : owner == 0 || owner == 1;
}

std::string_view _layout_format(std::string_view format) {
  return format == "duel" || format == "ffa3" ? format : std::string_view{"ffa4"};
}

// Products of a 32-bit fraction and a field size, formed in 64 bits.
double _times(float fraction, int size) {
  return static_cast<double>(fraction) * static_cast<double>(static_cast<float>(size));
}
int _up(float fraction, int size) { return static_cast<int>(std::ceil(_times(fraction, size))); }
int _down(float fraction, int size) { return static_cast<int>(std::floor(_times(fraction, size))); }
int _nearest(float fraction, int size) { return static_cast<int>(std::round(_times(fraction, size))); }

FieldRect _from_corners(FieldPoint start, FieldPoint end) { return {start, {end.x - start.x, end.y - start.y}}; }

// A fractional rectangle rounded outward into an obstacle.
FieldObstacle _obstacle(const FieldRectF& r, FieldPoint field, int index, std::string source_id, bool border) {
  const FieldPoint first = {_down(r.x, field.x), _down(r.y, field.y)};
  const float end_x = r.x + r.width;
  const float end_y = r.y + r.height;
  const FieldPoint second = {_up(end_x, field.x), _up(end_y, field.y)};
  return map_math::fixed_obstacle(index, {(first.x + second.x) / 2, (first.y + second.y) / 2},
                                 {(second.x - first.x + 1) / 2, (second.y - first.y + 1) / 2}, std::move(source_id),
                                 border);
}

bool _blocked(FieldPoint p, FieldPoint clearance, const std::vector<FieldObstacle>& obstacles) {
  return std::any_of(obstacles.begin(), obstacles.end(), [&](const FieldObstacle& o) {
    return std::abs(p.x - o.x) <= o.obstacle_x + clearance.x && std::abs(p.y - o.y) <= o.obstacle_y + clearance.y;
  });
}

// ---- Manifest -----------------------------------------------------------

std::optional<FieldPoint> _read_size(const nlohmann::json& value, int largest) {
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  const auto w = map_manifest::whole(value[0], 1, largest);
  const auto h = map_manifest::whole(value[1], 1, largest);
  if (!w || !h) return std::nullopt;
  return FieldPoint{*w, *h};
}

// Four fractions x, y, width, height with a positive size inside the field.
std::optional<FieldRectF> _read_fractions(const nlohmann::json& value) {
  if (!value.is_array() || value.size() != 4) return std::nullopt;
  std::array<double, 4> v{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto f = map_manifest::number(value[i], 0.0, 1.0);
    if (!f) return std::nullopt;
    // Checked as the 32-bit value the layout keeps, so that a layout written
    // back out reads in again.
    v[i] = static_cast<double>(static_cast<float>(*f));
  }
  if (v[2] <= 0.0 || v[3] <= 0.0 || v[0] + v[2] > 1.0 || v[1] + v[3] > 1.0) return std::nullopt;
  return FieldRectF{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                    static_cast<float>(v[3])};
}

std::string _read_entry(const nlohmann::json& entry, SuppliedLayout& layout) {
  if (auto fault = map_manifest::key_fault(entry, {"bounds", "pixels", "playable_bounds", "obstacles", "image"});
      !fault.empty()) {
    return fault;
  }
  const auto bounds = _read_size(entry["bounds"], LARGEST_BOUND);
  if (!bounds) return "\"bounds\" is not two whole sizes";
  layout.bounds = *bounds;
  const auto pixels = _read_size(entry["pixels"], LARGEST_PIXELS);
  if (!pixels) return "\"pixels\" is not two whole sizes";
  layout.pixels = *pixels;
  const auto playable = _read_fractions(entry["playable_bounds"]);
  if (!playable) return "\"playable_bounds\" is not a rectangle of fractions";
  layout.playable_bounds = *playable;
  const auto& image = entry["image"];
  if (!image.is_string() || image.get<std::string>().empty()) return "\"image\" is not a package path";
  layout.image = image.get<std::string>();

  const auto& list = entry["obstacles"];
  if (!list.is_array()) return "\"obstacles\" is not a list";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& item = list[i];
    const std::string where = "obstacle " + std::to_string(i);
    if (auto fault = map_manifest::key_fault(item, {"id", "rect"}); !fault.empty()) return where + " " + fault;
    if (!item["id"].is_string() || item["id"].get<std::string>().empty()) return where + ": \"id\" is not a name";
    const auto rect = _read_fractions(item["rect"]);
    if (!rect) return where + ": \"rect\" is not a rectangle of fractions";
    layout.obstacles.push_back({item["id"].get<std::string>(), *rect});
  }
  return layout_fault(layout);
}

bool _own_id(std::string_view id) { return std::find(IDS.begin(), IDS.end(), id) != IDS.end(); }

// The layout of an image map; nullptr for other ids or without one.
const SuppliedLayout* _entry(const MapData& maps, std::string_view id) {
  if (!_own_id(id)) return nullptr;
  const auto& table = maps.image_layouts();
  const auto it = table.find(id);
  return it == table.end() ? nullptr : &it->second;
}

const SuppliedLayout& _own_layout(const MapData& maps, std::string_view id) {
  static const SuppliedLayout none;  // "no layout"
  const SuppliedLayout* entry = _entry(maps, id);
  return entry ? *entry : none;
}

}  // namespace

bool is_supplied(std::string_view id) { return _own_id(id) || Tri::valid(id); }

SuppliedLayout definition(const MapData& maps, std::string_view id) {
  if (Tri::valid(id)) {
    const SuppliedLayout* base = _entry(maps, Tri::base(id));
    SuppliedLayout derived = base ? *base : SuppliedLayout{};
    derived.bounds = TRI_BOUNDS;
    derived.pixels = TRI_PIXELS;
    derived.playable_bounds = TRI_PLAYABLE;
    return derived;
  }
  return _own_layout(maps, id);
}

FieldPoint bounds(const MapData& maps, std::string_view id, std::string_view /*format*/) {
  return Tri::valid(id) ? TRI_BOUNDS : _own_layout(maps, id).bounds;
}

std::string image_path(const MapData& maps, std::string_view id) {
  if (Tri::modern(id)) return Tri::definition(maps, id).image;
  if (Tri::valid(id)) return _own_layout(maps, Tri::base(id)).image;
  return _own_layout(maps, id).image;
}

double camera_elevation(const MapData& maps, std::string_view id) {
  return camera_elevation(definition(maps, id)).value_or(DEFAULT_ELEVATION);
}

FieldRectF normalized_zone(std::string_view format, int owner) {
  if (!_has_seat(format, owner)) return {};
  const bool lower = _lower_seat(format, owner);
  const float y = lower ? 0.53f : 0.05f;
  const bool whole_width = format == "duel" || (format == "ffa3" && owner == 2);
  if (whole_width) return {0.1f, y, 0.8f, 0.42f};
  const bool even = owner % 2 == 0;
  return {even ? 0.1f : 0.51f, y, 0.39f, 0.42f};
}

FieldRect zone(const SuppliedLayout& layout, std::string_view format, int owner) {
  if (layout.empty() || !_has_seat(format, owner)) return {};
  const FieldRectF z = normalized_zone(format, owner);
  const FieldPoint field = layout.bounds;
  const float end_x = z.x + z.width;
  const float end_y = z.y + z.height;
  return _from_corners({_up(z.x, field.x), _up(z.y, field.y)}, {_down(end_x, field.x), _down(end_y, field.y)});
}

FieldRect zone(const MapData& maps, std::string_view id, std::string_view format, int owner) {
  if (Tri::valid(id)) return Tri::zone(owner, id);
  return zone(_own_layout(maps, id), format, owner);
}

FieldRect staging_area(const SuppliedLayout& layout, std::string_view format, int owner) {
  if (layout.empty() || !_has_seat(format, owner)) return {};
  const FieldRectF p = layout.playable_bounds;
  const FieldPoint field = layout.bounds;
  const float end_x = p.x + p.width;
  const float end_y = p.y + p.height;
  FieldPoint start = {_up(p.x, field.x), _up(p.y, field.y)};
  FieldPoint end = {_down(end_x, field.x), _down(end_y, field.y)};
  if (format != "duel" && !(format == "ffa3" && owner == 2)) {
    const int half = field.x / 2;
    if (owner % 2 == 0) {
      end.x = half;
    } else {
      start.x = half;
    }
  }
  const double height = static_cast<double>(field.y);
  if (_lower_seat(format, owner)) {
    start.y = static_cast<int>(std::ceil(height * LOWER_STAGING_START));
  } else {
    end.y = static_cast<int>(std::floor(height * UPPER_STAGING_END));
  }
  return _from_corners(start, end);
}

FieldRect staging_area(const MapData& maps, std::string_view id, std::string_view format, int owner) {
  if (Tri::valid(id)) return Tri::zone(owner, id);
  return staging_area(_own_layout(maps, id), format, owner);
}

FieldPoint spawn(const MapData& maps, std::string_view id, std::string_view format, int cell, int owner) {
  if (cell < 0) return {-1, -1};
  const auto list = anchors(maps, id, format, owner);
  if (static_cast<std::size_t>(cell) >= list.size()) return {-1, -1};
  return list[static_cast<std::size_t>(cell)];
}

int placement_count(const MapData& maps, std::string_view id, std::string_view format, int owner) {
  return static_cast<int>(anchors(maps, id, format, owner).size());
}

std::vector<DeploymentAnchor> anchors(const MapData& maps, std::string_view id, std::string_view format, int owner) {
  if (Tri::valid(id)) return format == "ffa3" ? Tri::anchors(owner, id) : std::vector<DeploymentAnchor>{};
  if (!_own_id(id) || !_has_seat(format, owner)) return {};
  return maps.image_anchors(id, _layout_format(format), owner);
}

FieldPointF cell_extent(const SuppliedLayout& layout, std::string_view format, int owner) {
  if (layout.empty()) return {};
  const FieldRectF z = normalized_zone(format, owner);
  return {z.width * static_cast<float>(layout.bounds.x) / static_cast<float>(COLUMNS),
          z.height * static_cast<float>(layout.bounds.y) / static_cast<float>(LATTICE_ROWS)};
}

FieldPointF cell_extent(const MapData& maps, std::string_view id, std::string_view format, int owner) {
  if (Tri::valid(id)) return TRI_CELL_EXTENT;
  return cell_extent(_own_layout(maps, id), format, owner);
}

FieldRectF playable_rect(const MapData& maps, std::string_view id) {
  return Tri::valid(id) ? TRI_PLAYABLE : _own_layout(maps, id).playable_bounds;
}

std::vector<FieldObstacle> obstacles(const SuppliedLayout& layout) {
  std::vector<FieldObstacle> result;
  if (layout.empty()) return result;
  for (const auto& o : layout.obstacles) {
    result.push_back(_obstacle(o.rect, layout.bounds, static_cast<int>(result.size()), o.id, false));
  }
  const FieldRectF p = layout.playable_bounds;
  const float end_x = p.x + p.width;
  const float end_y = p.y + p.height;
  const std::array<FieldRectF, 4> strips = {
      FieldRectF{0.0f, 0.0f, p.x, 1.0f},
      FieldRectF{end_x, 0.0f, 1.0f - end_x, 1.0f},
      FieldRectF{p.x, 0.0f, p.width, p.y},
      FieldRectF{p.x, end_y, p.width, 1.0f - end_y},
  };
  for (std::size_t i = 0; i < strips.size(); ++i) {
    result.push_back(
        _obstacle(strips[i], layout.bounds, static_cast<int>(result.size()), "border_" + std::to_string(i), true));
  }
  return result;
}

std::vector<FieldObstacle> obstacles(const MapData& maps, std::string_view id, std::string_view /*format*/) {
  if (Tri::valid(id)) return Tri::obstacles(maps, id);
  return obstacles(_own_layout(maps, id));
}

std::optional<std::vector<DeploymentAnchor>> anchors(const SuppliedLayout& layout, std::string_view format,
                                                     int owner) {
  if (layout.empty() || !_has_seat(format, owner)) return std::vector<DeploymentAnchor>{};
  const FieldRectF z = normalized_zone(format, owner);
  const FieldPoint field = layout.bounds;
  const FieldPointF extent = cell_extent(layout, format, owner);
  const FieldPoint floor = format == "duel" ? DUEL_CLEARANCE_FLOOR : CLEARANCE_FLOOR;
  const FieldPoint clearance = {
      std::max(static_cast<int>(std::ceil(static_cast<double>(CLEARANCE_SHARE) * static_cast<double>(extent.x))),
               floor.x),
      std::max(static_cast<int>(std::ceil(static_cast<double>(CLEARANCE_SHARE) * static_cast<double>(extent.y))),
               floor.y)};
  const auto blockers = obstacles(layout);

  // The point at fractions (u, v) of the zone, in field units.
  auto at = [&](float u, float v) -> FieldPoint {
    const float fx = z.x + z.width * u;
    const float fy = z.y + z.height * v;
    return {_nearest(fx, field.x), _nearest(fy, field.y)};
  };
  auto column_share = [](int c) { return (static_cast<float>(c) + 0.5f) / static_cast<float>(COLUMNS); };

  std::vector<FieldPoint> available;
  for (int r = 0; r < LATTICE_ROWS; ++r) {
    for (int c = 0; c < COLUMNS; ++c) {
      const FieldPoint p = at(column_share(c), (static_cast<float>(r) + 0.5f) / static_cast<float>(LATTICE_ROWS));
      if (!_blocked(p, clearance, blockers)) available.push_back(p);
    }
  }
  if (available.size() < static_cast<std::size_t>(FITTED_CELLS)) return std::nullopt;

  std::vector<DeploymentAnchor> cells(static_cast<std::size_t>(FITTED_CELLS));
  const bool lower = _lower_seat(format, owner);
  for (const int r : FIT_ORDER) {
    const int depth = lower ? r : FITTED_ROWS - 1 - r;
    for (int c = 0; c < COLUMNS; ++c) {
      const FieldPoint target =
          at(column_share(c), (static_cast<float>(depth) + 0.5f) / static_cast<float>(FITTED_ROWS));
      auto best = available.begin();
      std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
      for (auto it = available.begin(); it != available.end(); ++it) {
        const std::int64_t dx = it->x - target.x;
        const std::int64_t dy = it->y - target.y;
        if (const std::int64_t d = dx * dx + dy * dy; d < best_distance) {
          best_distance = d;
          best = it;
        }
      }
      cells[static_cast<std::size_t>(r * COLUMNS + c)] = *best;
      available.erase(best);
    }
  }
  cells.insert(cells.end(), available.begin(), available.end());
  return cells;
}

std::optional<double> camera_elevation(const SuppliedLayout& layout) {
  if (layout.empty() || layout.pixels.x <= 0 || layout.pixels.y <= 0) return std::nullopt;
  const double aspect = static_cast<double>(layout.pixels.x) / static_cast<double>(layout.pixels.y);
  const double sine = static_cast<double>(layout.bounds.x) / (2.0 * static_cast<double>(layout.bounds.y) * aspect);
  if (!(sine > 0.0 && sine <= 1.0)) return std::nullopt;
  return std::asin(sine);
}

std::optional<LayoutTable> parse_layouts(std::string_view bytes, std::string* why) {
  const auto doc = map_manifest::parse(bytes, MANIFEST_MAX_BYTES, why);
  if (!doc) return std::nullopt;
  return map_manifest::read_entries<SuppliedLayout>(*doc, IDS, _read_entry, why);
}

std::string layout_fault(const SuppliedLayout& layout) {
  if (layout.obstacles.size() < LEAST_OBSTACLES) return "lists fewer than three obstacles";
  if (!camera_elevation(layout)) return "W / (2 H a) is above 1, so the camera elevation is undefined";
  for (const auto format : LAYOUT_FORMATS) {
    for (int owner = 0; owner < _seat_count(format); ++owner) {
      if (!anchors(layout, format, owner)) {
        return std::string{format} + " seat " + std::to_string(owner) + ": " + std::string{TOO_FEW_ANCHORS};
      }
    }
  }
  return {};
}

}  // namespace brevanox::supplied_maps32
