#pragma once
// The grid path finder of the battle's navigation: A* over a columns x rows
// region, four side neighbours, step cost 1, Manhattan estimate. It must give
// the same path on every peer, so every choice between equal candidates is
// fixed: the open cell taken next is the one with the smallest f = g + h, then
// the smallest h, then the smallest cell index (row * columns + column).
// Neighbours are visited right (+x), down (+y), left (-x), up (-y). A cell's
// parent changes only for a strictly shorter way.
#include <compare>
#include <cstdint>
#include <vector>

namespace brevanox {

struct GridCell {
  int x;
  int y;
  friend bool operator==(const GridCell&, const GridCell&) = default;
  friend auto operator<=>(const GridCell&, const GridCell&) = default;
};

// A field position (whole field units).
struct GridPoint {
  int x;
  int y;
  friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// The cells (inclusive bounds) of a rectangle of cell positions; empty when
// first > last on either axis.
struct GridSpan {
  int first_x;
  int first_y;
  int last_x;
  int last_y;
  bool empty() const { return first_x > last_x || first_y > last_y; }
};

class grid_astar {
 public:
  // Regions above this many cells are refused (made empty).
  static constexpr std::int64_t MAX_CELLS = std::int64_t{1} << 22;

  // An empty region: every path is empty.
  grid_astar() = default;
  // The position of cell (cx, cy) is (offset_x + cell_size * cx, offset_y +
  // cell_size * cy). A non-positive size or dimension, more than MAX_CELLS
  // cells, or positions beyond the int range give an empty region. Every cell
  // starts free.
  grid_astar(int columns, int rows, int cell_size, int offset_x, int offset_y);

  int columns() const { return _columns; }
  int rows() const { return _rows; }
  int cell_size() const { return _cell_size; }
  GridPoint offset() const { return {_offset_x, _offset_y}; }

  bool in_bounds(int cx, int cy) const { return cx >= 0 && cy >= 0 && cx < _columns && cy < _rows; }
  bool in_bounds(GridCell cell) const { return in_bounds(cell.x, cell.y); }

  // Cells outside the region are left alone by set_solid and count as solid.
  void set_solid(int cx, int cy, bool solid);
  void set_solid(GridCell cell, bool solid) { set_solid(cell.x, cell.y, solid); }
  bool is_solid(int cx, int cy) const;
  bool is_solid(GridCell cell) const { return is_solid(cell.x, cell.y); }
  // Frees every cell.
  void clear_solid();

  GridPoint cell_position(GridCell cell) const;
  // The cell nearest to a field point: (x - offset) / cell_size rounded to the
  // nearest whole number, halves away from zero, clamped to the region.
  // (0, 0) for an empty region.
  GridCell nearest_cell(std::int64_t x, std::int64_t y) const;
  // The cells whose positions lie in [left, right] x [top, bottom], clamped to
  // the region.
  GridSpan cells_within(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) const;

  // The cells from `from` to `to`, both included, each a side neighbour of the
  // one before, of the least length. Empty when no path exists, when either
  // end is outside the region or solid; {from} when from == to. Buffers are
  // kept between calls: in steady state only the returned list is allocated.
  std::vector<GridCell> find_path(GridCell from, GridCell to);
  // The same into `path`, whose storage is reused: nothing is allocated once
  // the buffers have grown.
  void find_path(GridCell from, GridCell to, std::vector<GridCell>& path);

 private:
  struct _open_entry {
    std::int32_t f;
    std::int32_t h;
    std::int32_t index;
  };

  int _index(int cx, int cy) const { return cy * _columns + cx; }
  std::int32_t _estimate(int index, GridCell to) const;

  int _columns = 0;
  int _rows = 0;
  int _cell_size = 1;
  int _offset_x = 0;
  int _offset_y = 0;
  std::vector<std::uint8_t> _solid;
  // Search state, valid for a cell only while its stamp equals the search's.
  std::vector<std::uint32_t> _stamp;
  std::vector<std::int32_t> _cost;
  std::vector<std::int32_t> _parent;
  std::vector<std::uint8_t> _closed;
  std::vector<_open_entry> _open;
  std::uint32_t _search = 0;
};

}  // namespace brevanox
