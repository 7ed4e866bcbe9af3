#include "rules/maps/triangular_maps42.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "rules/maps/map_data.h"
#include "rules/maps/map_manifest.h"
#include "rules/maps/map_math.h"
#include "rules/maps/triangular_maps41.h"

namespace brevanox::triangular_maps42 {
namespace {

using map_math::operator+;
using map_math::operator-;
using map_math::operator*;

constexpr float CORNER_SHARE = 0.4f;
constexpr float LATTICE_SHRINK = 0.7f;
constexpr int LATTICE_ROWS = 10;
constexpr std::size_t TIP_CELL = 47;
constexpr int GRID_ROWS = 6;
constexpr int GRID_COLUMNS = 8;
constexpr int GRID_CELLS = GRID_ROWS * GRID_COLUMNS;
constexpr float INSIDE_TOLERANCE = 0.001f;

bool _seat(int owner) { return owner >= 0 && owner < SEATS; }
bool _older(std::string_view id) { return triangular_maps41::valid(id); }

std::optional<std::size_t> _current_index(std::string_view id) {
  const auto* it = std::find(CURRENT_IDS.begin(), CURRENT_IDS.end(), id);
  if (it == CURRENT_IDS.end()) return std::nullopt;
  return static_cast<std::size_t>(it - CURRENT_IDS.begin());
}

// Seat turns in thirds of a circle, matching ANGLES.
constexpr std::array<int, SEATS> TURNS = {-1, 1, 0};
// The corner of each seat, as an index of VERTICES.
constexpr std::array<std::size_t, SEATS> CORNERS = {2, 1, 0};

std::array<FieldPointF, 3> _triangle(int owner) {
  const std::size_t corner = CORNERS[static_cast<std::size_t>(owner)];
  const FieldPointF v = VERTICES[corner];
  const FieldPointF next = VERTICES[(corner + 1) % 3];
  const FieldPointF after = VERTICES[(corner + 2) % 3];
  return {v, v + (next - v) * CORNER_SHARE, v + (after - v) * CORNER_SHARE};
}

FieldPointF _centroid(const std::array<FieldPointF, 3>& t) {
  return {(t[0].x + t[1].x + t[2].x) / 3.0f, (t[0].y + t[1].y + t[2].y) / 3.0f};
}

// One point of the anchor lattice in seat 2's triangle, with its lattice row
// k (0 at the tip, 9 nearest the middle) and column j (0 at the right).
struct LatticePoint {
  FieldPointF point;
  int row = 0;
  int column = 0;
};

// The lattice in cell order: the tip moves to cell 47.
std::vector<LatticePoint> _build_lattice() {
  const auto t = _triangle(2);
  const FieldPointF tip = t[0];
  const FieldPointF right = t[1];
  const FieldPointF left = t[2];
  const FieldPointF g = _centroid(t);
  std::vector<LatticePoint> points;
  for (int k = 0; k < LATTICE_ROWS; ++k) {
    for (int j = 0; j <= k; ++j) {
      const FieldPointF e =
          k == 0 ? right : right + (left - right) * (static_cast<float>(j) / static_cast<float>(k));
      const FieldPointF p = tip + (e - tip) * (static_cast<float>(k) / static_cast<float>(LATTICE_ROWS - 1));
      points.push_back({g + (p - g) * LATTICE_SHRINK, k, j});
    }
  }
  const LatticePoint first = points.front();
  points.erase(points.begin());
  points.insert(points.begin() + static_cast<std::ptrdiff_t>(TIP_CELL), first);
  return points;
}

const std::vector<LatticePoint>& _lattice() {
  static const std::vector<LatticePoint> lattice = _build_lattice();
  return lattice;
}

std::vector<DeploymentAnchor> _build_anchors(int owner) {
  std::vector<DeploymentAnchor> result;
  for (const auto& lp : _lattice()) {
    const FieldPointF turned = map_math::turn_field(lp.point - CENTRE, TURNS[static_cast<std::size_t>(owner)]);
    result.push_back(map_math::round_point(CENTRE + turned));
  }
  return result;
}

// Cells 0..47 in six rows of eight by the seat's facing: element r * 8 + c is
// the cell in row r and column c. The same for every seat, since the seats'
// lattices are turned copies of seat 2's.
std::array<int, GRID_CELLS> _build_grid() {
  const auto& lattice = _lattice();
  std::array<int, GRID_CELLS> ranked{};
  for (int c = 0; c < GRID_CELLS; ++c) ranked[static_cast<std::size_t>(c)] = c;
  auto at = [&](int cell) -> const LatticePoint& { return lattice[static_cast<std::size_t>(cell)]; };
  // Front first: higher lattice row, then nearer the row's centre line, then
  // smaller x (higher column j), all in whole numbers.
  std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) {
    const auto& pa = at(a);
    const auto& pb = at(b);
    if (pa.row != pb.row) return pa.row > pb.row;
    const int da = std::abs(2 * pa.column - pa.row);
    const int db = std::abs(2 * pb.column - pb.row);
    if (da != db) return da < db;
    return pa.column > pb.column;
  });
  for (int r = 0; r < GRID_ROWS; ++r) {
    auto* row = ranked.begin() + r * GRID_COLUMNS;
    std::stable_sort(row, row + GRID_COLUMNS, [&](int a, int b) { return at(a).point.x < at(b).point.x; });
  }
  return ranked;
}

const std::array<int, GRID_CELLS>& _grid() {
  static const std::array<int, GRID_CELLS> grid = _build_grid();
  return grid;
}

// ---- Manifest -----------------------------------------------------------

std::optional<FieldPointF> _read_point(const nlohmann::json& value, FieldPoint limit) {
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  const auto x = map_manifest::number(value[0], 0.0, static_cast<double>(limit.x));
  const auto y = map_manifest::number(value[1], 0.0, static_cast<double>(limit.y));
  if (!x || !y) return std::nullopt;
  return FieldPointF{static_cast<float>(*x), static_cast<float>(*y)};
}

// Convex and clockwise on the field (y downward): every other vertex lies
// strictly inside every edge's outward normal n = (e.y, -e.x).
bool _convex_clockwise(const std::vector<FieldPointF>& polygon) {
  const std::size_t n = polygon.size();
  auto x = [&](std::size_t i) { return static_cast<double>(polygon[i % n].x); };
  auto y = [&](std::size_t i) { return static_cast<double>(polygon[i % n].y); };
  double area = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    area += x(i) * y(i + 1) - x(i + 1) * y(i);
    const double nx = y(i + 1) - y(i);
    const double ny = -(x(i + 1) - x(i));
    for (std::size_t k = 0; k < n; ++k) {
      if (k == i || k == (i + 1) % n) continue;
      if (nx * (x(k) - x(i)) + ny * (y(k) - y(i)) >= 0.0) return false;
    }
  }
  return area > 0.0;
}

std::string _read_entry(const nlohmann::json& entry, TriangularLayout& layout) {
  if (auto fault = map_manifest::key_fault(entry, {"obstacles", "image", "uv_vertices"}); !fault.empty()) {
    return fault;
  }
  const auto& image = entry["image"];
  if (!image.is_string() || image.get<std::string>().empty()) return "\"image\" is not a package path";
  layout.image = image.get<std::string>();

  const auto& uv = entry["uv_vertices"];
  if (!uv.is_array() || uv.size() != 3) return "\"uv_vertices\" is not three [u, v] pairs";
  for (const auto& pair : uv) {
    const auto p = _read_point(pair, {1, 1});
    if (!p) return "\"uv_vertices\" holds a pair outside 0 to 1";
    layout.uv_vertices.push_back(*p);
  }

  const auto& list = entry["obstacles"];
  if (!list.is_array()) return "\"obstacles\" is not a list";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& item = list[i];
    const std::string where = "obstacle " + std::to_string(i);
    if (auto fault = map_manifest::key_fault(item, {"id", "polygon"}); !fault.empty()) return where + " " + fault;
    if (!item["id"].is_string() || item["id"].get<std::string>().empty()) return where + ": \"id\" is not a name";
    TriangularObstacle obstacle;
    obstacle.id = item["id"].get<std::string>();
    const auto& polygon = item["polygon"];
    if (!polygon.is_array()) return where + " (\"" + obstacle.id + "\"): \"polygon\" is not a list";
    for (const auto& vertex : polygon) {
      const auto p = _read_point(vertex, BOUNDS);
      if (!p) return where + " (\"" + obstacle.id + "\"): a vertex is not a field point";
      obstacle.polygon.push_back(*p);
    }
    if (obstacle.polygon.size() >= 3 && !_convex_clockwise(obstacle.polygon)) {
      return where + " (\"" + obstacle.id + "\"): the outline is not convex and clockwise";
    }
    layout.obstacles.push_back(std::move(obstacle));
  }
  return {};
}

}  // namespace

bool modern(std::string_view id) { return _current_index(id).has_value(); }

bool valid(std::string_view id) { return std::find(IDS.begin(), IDS.end(), id) != IDS.end(); }

std::string base(std::string_view id) {
  if (_older(id)) return triangular_maps41::base(id);
  if (const auto index = _current_index(id)) return std::string{BASE_IDS[*index]};
  return std::string{id};
}

std::string resolve(std::string_view id, std::string_view format) {
  if (format != "ffa3" || modern(id)) return std::string{id};
  const std::string b = base(id);
  const auto* it = std::find(BASE_IDS.begin(), BASE_IDS.end(), b);
  if (it == BASE_IDS.end()) return std::string{CURRENT_IDS[0]};
  return std::string{CURRENT_IDS[static_cast<std::size_t>(it - BASE_IDS.begin())]};
}

std::string route_mode(std::string_view id) {
  if (const auto index = _current_index(id)) return std::string{ROUTE_MODES[*index]};
  return {};
}

TriangularLayout definition(const MapData& maps, std::string_view id) {
  if (!modern(id)) return {};
  const auto& table = maps.three_player_layouts();
  const auto it = table.find(id);
  return it == table.end() ? TriangularLayout{} : it->second;
}

std::vector<FieldPointF> deployment_polygon(int owner, std::string_view id) {
  if (_older(id) || !_seat(owner)) return {};
  const auto t = _triangle(owner);
  return {t.begin(), t.end()};
}

FieldPointF centre(int owner, std::string_view id) {
  if (_older(id)) return triangular_maps41::centre(owner);
  if (!_seat(owner)) return {};
  return _centroid(_triangle(owner));
}

std::vector<DeploymentAnchor> anchors(int owner, std::string_view id) {
  if (_older(id)) return triangular_maps41::anchors(owner);
  if (!_seat(owner)) return {};
  static const std::array<std::vector<DeploymentAnchor>, SEATS> cache = {
      _build_anchors(0), _build_anchors(1), _build_anchors(2)};
  return cache[static_cast<std::size_t>(owner)];
}

FieldRect zone(int owner, std::string_view id) {
  if (_older(id)) return triangular_maps41::zone(owner);
  if (!_seat(owner)) return {};
  const auto t = _triangle(owner);
  float min_x = t[0].x, max_x = t[0].x, min_y = t[0].y, max_y = t[0].y;
  for (const FieldPointF p : t) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  const FieldPoint start = {static_cast<int>(std::floor(min_x)), static_cast<int>(std::floor(min_y))};
  const FieldPoint end = {static_cast<int>(std::ceil(max_x)), static_cast<int>(std::ceil(max_y))};
  return {start, {end.x - start.x + 1, end.y - start.y + 1}};
}

bool deployment_contains(FieldPoint point, int owner, FieldPoint clearance, std::string_view id) {
  if (_older(id)) return triangular_maps41::deployment_contains(point, owner, clearance);
  if (!_seat(owner)) return false;
  const auto t = _triangle(owner);
  const FieldPointF p = {static_cast<float>(point.x), static_cast<float>(point.y)};
  const FieldPointF pad = {static_cast<float>(clearance.x), static_cast<float>(clearance.y)};
  for (std::size_t i = 0; i < t.size(); ++i) {
    const FieldPointF a = t[i];
    const FieldPointF b = t[(i + 1) % t.size()];
    const FieldPointF n = {b.y - a.y, -(b.x - a.x)};
    const FieldPointF d = p - a;
    const float reach = n.x * d.x + n.y * d.y + std::abs(n.x) * pad.x + std::abs(n.y) * pad.y;
    if (reach > INSIDE_TOLERANCE) return false;
  }
  return true;
}

bool contains(FieldPoint point, FieldPoint clearance) {
  const std::array<FieldPoint, 4> corners = {
      FieldPoint{point.x - clearance.x, point.y - clearance.y}, FieldPoint{point.x + clearance.x, point.y - clearance.y},
      FieldPoint{point.x + clearance.x, point.y + clearance.y}, FieldPoint{point.x - clearance.x, point.y + clearance.y}};
  for (std::size_t i = 0; i < VERTICES.size(); ++i) {
    const auto a = map_math::round_point(VERTICES[i]);
    const auto b = map_math::round_point(VERTICES[(i + 1) % VERTICES.size()]);
    for (const FieldPoint c : corners) {
      const std::int64_t cross = std::int64_t{b.x - a.x} * (c.y - a.y) - std::int64_t{b.y - a.y} * (c.x - a.x);
      if (cross < 0) return false;
    }
  }
  return true;
}

std::vector<FieldObstacle> obstacles(const TriangularLayout& layout) {
  std::vector<FieldObstacle> result;
  for (const auto& outline : layout.obstacles) {
    if (outline.polygon.size() < 3) continue;
    FieldPointF low = outline.polygon.front();
    FieldPointF high = low;
    for (const FieldPointF p : outline.polygon) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    const FieldPoint mid = map_math::round_point((low + high) * 0.5f);
    const FieldPointF midf = {static_cast<float>(mid.x), static_cast<float>(mid.y)};
    const float extent_x = std::max(midf.x - low.x, high.x - midf.x);
    const float extent_y = std::max(midf.y - low.y, high.y - midf.y);
    FieldObstacle o = map_math::fixed_obstacle(
        static_cast<int>(result.size()), mid,
        {static_cast<int>(std::ceil(extent_x)), static_cast<int>(std::ceil(extent_y))}, outline.id);
    o.polygon = outline.polygon;
    result.push_back(std::move(o));
  }
  return result;
}

std::vector<FieldObstacle> obstacles(const MapData& maps, std::string_view id) {
  if (_older(id)) return triangular_maps41::obstacles();
  return obstacles(definition(maps, id));
}

FormationSlot formation_slot(int cell, int owner, std::string_view id) {
  if (cell < 0 || cell >= GRID_CELLS || owner < 0) return {};
  if (!modern(id)) return {cell / GRID_COLUMNS, cell % GRID_COLUMNS};
  if (!_seat(owner)) return {};
  const auto& grid = _grid();
  const auto index = static_cast<int>(std::find(grid.begin(), grid.end(), cell) - grid.begin());
  return {index / GRID_COLUMNS, index % GRID_COLUMNS};
}

int formation_cell(int row, int column, int owner, std::string_view id) {
  if (row < 0 || row >= GRID_ROWS || column < 0 || column >= GRID_COLUMNS || owner < 0) return -1;
  const int index = row * GRID_COLUMNS + column;
  if (!modern(id)) return index;
  if (!_seat(owner)) return -1;
  return _grid()[static_cast<std::size_t>(index)];
}

int formation_column(int cell, int owner, std::string_view id) {
  if (cell < 0 || owner < 0) return -1;
  if (cell < GRID_CELLS) return formation_slot(cell, owner, id).column;
  if (!modern(id)) return cell % GRID_COLUMNS;
  const auto& lattice = _lattice();
  if (!_seat(owner) || static_cast<std::size_t>(cell) >= lattice.size()) return -1;
  // Seat 2's frame serves every seat: the others are turned copies of it.
  const float x = lattice[static_cast<std::size_t>(cell)].point.x;
  int best = 0;
  float best_gap = std::abs(lattice[static_cast<std::size_t>(_grid()[0])].point.x - x);
  for (int c = 1; c < GRID_COLUMNS; ++c) {
    const float gap = std::abs(lattice[static_cast<std::size_t>(_grid()[static_cast<std::size_t>(c)])].point.x - x);
    if (gap < best_gap) {
      best_gap = gap;
      best = c;
    }
  }
  return best;
}

std::vector<int> front_cells(int owner, std::string_view id) {
  std::vector<int> cells;
  for (int c = 0; c < GRID_COLUMNS; ++c) {
    if (const int cell = formation_cell(0, c, owner, id); cell >= 0) cells.push_back(cell);
  }
  return cells;
}

std::vector<int> rear_cells(int owner, std::string_view id) {
  std::vector<int> cells;
  for (int c = 0; c < GRID_COLUMNS; ++c) {
    if (const int cell = formation_cell(GRID_ROWS - 1, c, owner, id); cell >= 0) cells.push_back(cell);
  }
  return cells;
}

std::optional<LayoutTable> parse_layouts(std::string_view bytes, std::string* why) {
  auto fail = [why](std::string reason) { return map_manifest::refuse<LayoutTable>(why, std::move(reason)); };
  const auto doc = map_manifest::parse(bytes, MANIFEST_MAX_BYTES, why);
  if (!doc) return std::nullopt;
  if (!doc->is_object()) return fail("not a JSON object");
  if (auto fault = map_manifest::key_fault(*doc, {"version", "maps"}); !fault.empty()) return fail("the manifest " + fault);
  const auto& version = (*doc)["version"];
  if (!whole_number(version, 1, 1)) return fail("\"version\" is not 1");
  return map_manifest::read_entries<TriangularLayout>((*doc)["maps"], CURRENT_IDS, _read_entry, why);
}

}  // namespace brevanox::triangular_maps42
