#pragma once
// The six supplied image maps: battlefields whose ground is one picture and
// whose geometry comes from "assets/battlefields32/layouts.json" (handed in
// as MapData). Also the gateway to the three-player maps
// (triangular_maps42), which are drawn from them.
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/maps/field_obstacle.h"
#include "rules/maps/map_geometry.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox {

class MapData;

// One rectangular obstacle of an image map, as fractions of the field.
struct SuppliedObstacle {
  std::string id;
  FieldRectF rect;
  friend bool operator==(const SuppliedObstacle&, const SuppliedObstacle&) = default;
};

// One image map's entry in the manifest. An empty record (bounds 0 x 0)
// stands for "no layout".
struct SuppliedLayout {
  FieldPoint bounds;           // field size in field units (x = width, y = height)
  FieldPoint pixels;           // ground picture size; only the ratio is used
  FieldRectF playable_bounds;  // fractions of the field; border strips lie outside
  std::vector<SuppliedObstacle> obstacles;
  std::string image;  // packaged path of the ground picture

  bool empty() const { return bounds.x <= 0 || bounds.y <= 0; }
  friend bool operator==(const SuppliedLayout&, const SuppliedLayout&) = default;
};

namespace supplied_maps32 {

// The six image maps; the three-player maps are drawn from them in this order.
inline constexpr std::array<std::string_view, 6> IDS = triangular_maps42::BASE_IDS;
inline constexpr std::array<std::string_view, 6> TITLES = {
    "ساحة الصحراء",     "القاعدة العسكرية", "الغابة المرسومة",
    "مستنقع الأكواخ", "القرية الصحراوية", "الغابة الملوّنة",
};
inline constexpr std::string_view MANIFEST_PATH = "assets/battlefields32/layouts.json";
inline constexpr std::size_t MANIFEST_MAX_BYTES = 256 * 1024;
// Rows of eight fitted cells, front row first; later anchors are spares.
inline constexpr int FITTED_ROWS = 6;
inline constexpr int COLUMNS = 8;
inline constexpr int FITTED_CELLS = FITTED_ROWS * COLUMNS;
inline constexpr std::string_view TOO_FEW_ANCHORS =
    "Supplied map must retain 48 clear deployment anchors";

// True for the six supplied ids and every three-player id.
bool is_supplied(std::string_view id);

// The manifest entry of a supplied id, the derived layout of a three-player
// id, or an empty record.
SuppliedLayout definition(const MapData& maps, std::string_view id);

// The layout's bounds, or (0, 0) without one. The format is not used.
FieldPoint bounds(const MapData& maps, std::string_view id, std::string_view format);

// Ground picture: a current three-player map's own art, else the image of
// definition(id), or "".
std::string image_path(const MapData& maps, std::string_view id);

// Elevation in radians at which the picture shows undistorted; pi / 4
// without a layout or when the layout gives no defined elevation.
double camera_elevation(const MapData& maps, std::string_view id);

// A seat's deployment rectangle as fractions of the field; empty for a seat
// the format does not have.
FieldRectF normalized_zone(std::string_view format, int owner);

// The seat's deployment zone in field units (three-player ids: triangular_maps42::zone).
FieldRect zone(const MapData& maps, std::string_view id, std::string_view format, int owner);

// The playable part of the field on the seat's side (three-player ids: the
// zone).
FieldRect staging_area(const MapData& maps, std::string_view id, std::string_view format, int owner);

// The anchor of a cell, or (-1, -1) outside 0 .. placement_count - 1.
FieldPoint spawn(const MapData& maps, std::string_view id, std::string_view format, int cell, int owner);

// The seat's anchor count: triangular_maps42's count in "ffa3" for a three-player id (0 in
// other formats), 0 for an unsupplied id or a seat the format lacks.
int placement_count(const MapData& maps, std::string_view id, std::string_view format, int owner);

// The seat's anchors in cell order (computed when the MapData was made).
std::vector<DeploymentAnchor> anchors(const MapData& maps, std::string_view id, std::string_view format, int owner);

// Size of one deployment cell in field units: (105, 45) on three-player maps.
FieldPointF cell_extent(const MapData& maps, std::string_view id, std::string_view format, int owner = 0);

// playable_bounds of the layout, or all zeros without one.
FieldRectF playable_rect(const MapData& maps, std::string_view id);

// The map's obstacles: manifest rectangles then the four border strips
// (three-player ids: triangular_maps42::obstacles).
std::vector<FieldObstacle> obstacles(const MapData& maps, std::string_view id, std::string_view format);

using LayoutTable = std::map<std::string, SuppliedLayout, std::less<>>;

// Reads a manifest: one object with exactly the six ids, each entry with
// exactly the keys of SuppliedLayout, whole positive sizes, fractions from 0
// to 1, at least three obstacles, a defined camera elevation and 48 clear
// anchors for every seat of every format. Refuses the whole manifest on any
// fault, with the entry and the reason in `why`.
std::optional<LayoutTable> parse_layouts(std::string_view bytes, std::string* why = nullptr);

// "" when a layout keeps the manifest's rules beyond its key set (at least
// three obstacles, a defined camera elevation, 48 clear anchors for every
// seat of every format); else the fault.
std::string layout_fault(const SuppliedLayout& layout);

// The same geometry for a given layout (the id-based functions above apply
// these to the manifest's entries).
FieldRect zone(const SuppliedLayout& layout, std::string_view format, int owner);
FieldRect staging_area(const SuppliedLayout& layout, std::string_view format, int owner);
FieldPointF cell_extent(const SuppliedLayout& layout, std::string_view format, int owner);
// Manifest rectangles then the four border strips.
std::vector<FieldObstacle> obstacles(const SuppliedLayout& layout);
// The seat's anchors; nullopt when fewer than 48 lattice points stay clear,
// empty for a seat the format does not have.
std::optional<std::vector<DeploymentAnchor>> anchors(const SuppliedLayout& layout,
                                                     std::string_view format, int owner);
// asin(W / (2 H a)); nullopt when that is undefined (no layout, or above 1).
std::optional<double> camera_elevation(const SuppliedLayout& layout);

}  // namespace supplied_maps32
}  // namespace brevanox
