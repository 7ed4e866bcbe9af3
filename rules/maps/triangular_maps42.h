#pragma once
// The three-player maps. This module answers for the current maps, played on
// a triangular field with a corner triangle per seat and convex obstacle
// outlines from "assets/battlefields42/layouts.json" (handed in as MapData),
// and hands every older
// id to triangular_maps41.
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/maps/field_obstacle.h"
#include "rules/maps/map_geometry.h"
#include "rules/maps/triangular_maps41.h"

namespace brevanox {

class MapData;

// One convex obstacle outline of a current map, clockwise on the field.
struct TriangularObstacle {
  std::string id;
  std::vector<FieldPointF> polygon;
  friend bool operator==(const TriangularObstacle&, const TriangularObstacle&) = default;
};

// One current map's entry in the three-player manifest.
struct TriangularLayout {
  std::vector<TriangularObstacle> obstacles;
  std::string image;
  // Art positions (fractions of its width and height) of the field
  // triangle's top, right and left corners; empty in an empty record.
  std::vector<FieldPointF> uv_vertices;

  bool empty() const { return obstacles.empty() && image.empty() && uv_vertices.empty(); }
  friend bool operator==(const TriangularLayout&, const TriangularLayout&) = default;
};

// A formation cell's place in a seat's six rows of eight, taken by the seat's
// own facing: row 0 nearest the middle of the field, row 5 the rear.
struct FormationSlot {
  int row = -1;
  int column = -1;
  friend bool operator==(const FormationSlot&, const FormationSlot&) = default;
};

namespace triangular_maps42 {

inline constexpr std::array<std::string_view, 6> BASE_IDS = {
    "supplied32_desert_arena",   "supplied32_military_base",  "supplied32_painted_forest",
    "supplied32_swamp_huts",     "supplied32_desert_village", "supplied32_colorful_forest",
};
inline constexpr std::array<std::string_view, 6> CURRENT_IDS = {
    "triangular42_desert_arena",   "triangular42_military_base",  "triangular42_painted_forest",
    "triangular42_swamp_huts",     "triangular42_desert_village", "triangular42_colorful_forest",
};
// The six older ids followed by the six current ids.
inline constexpr std::array<std::string_view, 12> IDS = {
    triangular_maps41::IDS[0], triangular_maps41::IDS[1], triangular_maps41::IDS[2],
    triangular_maps41::IDS[3], triangular_maps41::IDS[4], triangular_maps41::IDS[5],
    CURRENT_IDS[0],            CURRENT_IDS[1],            CURRENT_IDS[2],
    CURRENT_IDS[3],            CURRENT_IDS[4],            CURRENT_IDS[5],
};
// Route labels in CURRENT_IDS order.
inline constexpr std::array<std::string_view, 6> ROUTE_MODES = {"open", "center", "outer",
                                                                "open", "center", "outer"};

inline constexpr std::string_view MANIFEST_PATH = "assets/battlefields42/layouts.json";
inline constexpr std::size_t MANIFEST_MAX_BYTES = 256 * 1024;
inline constexpr FieldPoint BOUNDS = {3000, 1500};
inline constexpr int SEATS = 3;
inline constexpr int ANCHOR_COUNT = 55;
// Lattices are laid out and seats turned in a plane where y is doubled.
inline constexpr FieldPointF METRIC = {1.0f, 0.5f};
// Centroid of the field triangle.
inline constexpr FieldPointF CENTRE = {1500.0f, 950.0f};
// Field triangle: top, lower right, lower left (clockwise on the field).
inline constexpr std::array<FieldPointF, 3> VERTICES = {
    FieldPointF{1500.0f, 100.0f}, FieldPointF{2972.0f, 1375.0f}, FieldPointF{28.0f, 1375.0f}};
// Seat turns in radians: -2pi/3, +2pi/3, 0.
inline constexpr std::array<double, 3> ANGLES = {-2.0943951023931953, 2.0943951023931953, 0.0};

// True for the six current ids only (false for the plain field ""). The
// geometry functions below treat every id that is not an older one, the
// empty default included, as a current map.
bool modern(std::string_view id);
// True for all twelve three-player ids.
bool valid(std::string_view id);
// The base supplied map of a three-player id; any other id unchanged.
std::string base(std::string_view id);
// The battlefield a match of this format is played on: under "ffa3" every
// choice becomes a current three-player map.
std::string resolve(std::string_view id, std::string_view format);
// "open", "center" or "outer" for a current id, else "".
std::string route_mode(std::string_view id);

// A copy of the current map's manifest entry; empty for any other id or
// when the manifest gives none (MapData::three_player_layouts_error: no
// obstacles, no art; geometry and anchors are unaffected).
TriangularLayout definition(const MapData& maps, std::string_view id = "");

// The seat's corner triangle (three points); empty for an older id and for a
// seat outside 0 to 2.
std::vector<FieldPointF> deployment_polygon(int owner, std::string_view id = "");
// Older seat centre for an older id, else the centroid of the corner
// triangle; the zero point when there is none.
FieldPointF centre(int owner, std::string_view id = "");
// 61 anchors for an older id, 55 otherwise; empty for a seat outside 0 to 2.
std::vector<DeploymentAnchor> anchors(int owner, std::string_view id = "");
// Older zone for an older id, else the bounding box of the corner triangle.
FieldRect zone(int owner, std::string_view id = "");
// Whether the box point +- clearance lies in the seat's deployment area.
bool deployment_contains(FieldPoint point, int owner, FieldPoint clearance = {},
                         std::string_view id = "");
// Whether the box point +- clearance lies in or on the field triangle.
bool contains(FieldPoint point, FieldPoint clearance = {});
// The three landmarks for an older id, else the manifest's outlines.
std::vector<FieldObstacle> obstacles(const MapData& maps, std::string_view id = "");

// Facing of the formation cells 0 to 47. On the current maps the cell
// numbers run from the seat's corner toward the middle, so "row 0 = cells
// 0..7 = front" does not hold there; these give the rows and columns by the
// seat's own facing instead: the 48 cells ranked by depth (lattice rows
// nearest the middle first; within a lattice row the points nearest its
// centre line first) and cut into six rows of eight, each row's columns by
// ascending x as seen from seat 2 (the top seat), turned with the seat for
// the others. On every other map (modern(id) false: the plain field, older
// prop maps, image maps, older three-player maps) they keep the written
// order, row cell / 8 and column cell % 8, for any seat.
//
// The slot of a cell 0..47; {-1, -1} for other cells, a negative seat, or a
// seat outside 0..2 on a current map.
FormationSlot formation_slot(int cell, int owner, std::string_view id);
// The cell at a row 0..5 and column 0..7; -1 outside them.
int formation_cell(int row, int column, int owner, std::string_view id);
// The column of any anchor cell, for lining up with another seat's rows: the
// slot's column for cells 0..47; on a current map a spare cell (48..54, the
// rest of the lattice row nearest the middle) takes the column of the
// front-row cell nearest to it across; elsewhere cell % 8. -1 for a negative
// cell, a cell beyond the seat's anchors on a current map, or a seat
// outside 0..2 there.
int formation_column(int cell, int owner, std::string_view id);
// The eight cells of row 0 (nearest the middle), in column order.
std::vector<int> front_cells(int owner, std::string_view id);
// The eight cells of row 5 (farthest from the middle), in column order.
std::vector<int> rear_cells(int owner, std::string_view id);

using LayoutTable = std::map<std::string, TriangularLayout, std::less<>>;

// Reads a manifest: {"version": 1, "maps": {...}} with an entry for each of
// CURRENT_IDS and no other, each with exactly the keys of TriangularLayout,
// field points inside the field's bounds, art fractions from 0 to 1, and
// every outline of three or more points convex and clockwise on the field.
// Refuses the whole manifest on any fault, with the entry and the reason in
// `why`.
std::optional<LayoutTable> parse_layouts(std::string_view bytes, std::string* why = nullptr);

// The obstacles a layout's outlines make: outlines of fewer than three points
// are dropped and take no uid.
std::vector<FieldObstacle> obstacles(const TriangularLayout& layout);

}  // namespace triangular_maps42
}  // namespace brevanox
