#include "platform/core/grid_astar.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "platform/core/int_math.h"

namespace brevanox {
namespace {

// Field coordinates far beyond any region; keeps the offset arithmetic exact.
constexpr std::int64_t FIELD_LIMIT = std::int64_t{1} << 40;

std::int64_t _clamp_field(std::int64_t value) { return std::clamp(value, -FIELD_LIMIT, FIELD_LIMIT); }

int _clamp_to(std::int64_t value, int count) {
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::max(count - 1, 0)));
}

constexpr int STEPS[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

}  // namespace

grid_astar::grid_astar(int columns, int rows, int cell_size, int offset_x, int offset_y)
    : _offset_x(offset_x), _offset_y(offset_y) {
  const std::int64_t cells = std::int64_t{columns} * rows;
  if (columns <= 0 || rows <= 0 || cell_size <= 0 || cells > MAX_CELLS) return;
  // Every cell position must fit an int.
  const auto fits = [cell_size](int offset, int count) {
    const std::int64_t far = offset + std::int64_t{cell_size} * (count - 1);
    return far <= std::numeric_limits<int>::max();
  };
  if (!fits(offset_x, columns) || !fits(offset_y, rows)) return;
  _columns = columns;
  _rows = rows;
  _cell_size = cell_size;
  const auto n = static_cast<std::size_t>(cells);
  _solid.assign(n, 0);
  _stamp.assign(n, 0);
  _cost.assign(n, 0);
  _parent.assign(n, -1);
  _closed.assign(n, 0);
  _open.reserve(n);
}

void grid_astar::set_solid(int cx, int cy, bool solid) {
  if (in_bounds(cx, cy)) _solid[static_cast<std::size_t>(_index(cx, cy))] = solid ? 1 : 0;
}

bool grid_astar::is_solid(int cx, int cy) const {
  return !in_bounds(cx, cy) || _solid[static_cast<std::size_t>(_index(cx, cy))] != 0;
}

void grid_astar::clear_solid() { std::fill(_solid.begin(), _solid.end(), std::uint8_t{0}); }

GridPoint grid_astar::cell_position(GridCell cell) const {
  return {_offset_x + _cell_size * cell.x, _offset_y + _cell_size * cell.y};
}

GridCell grid_astar::nearest_cell(std::int64_t x, std::int64_t y) const {
  return {_clamp_to(round_half_away_div(_clamp_field(x) - _offset_x, _cell_size), _columns),
          _clamp_to(round_half_away_div(_clamp_field(y) - _offset_y, _cell_size), _rows)};
}

GridSpan grid_astar::cells_within(std::int64_t left, std::int64_t top, std::int64_t right,
                                  std::int64_t bottom) const {
  const auto first = [this](std::int64_t edge, int offset, int count) {
    return static_cast<int>(std::clamp<std::int64_t>(ceil_div(_clamp_field(edge) - offset, _cell_size), 0, count));
  };
  const auto last = [this](std::int64_t edge, int offset, int count) {
    return static_cast<int>(
        std::clamp<std::int64_t>(floor_div(_clamp_field(edge) - offset, _cell_size), -1, count - 1));
  };
  return {first(left, _offset_x, _columns), first(top, _offset_y, _rows), last(right, _offset_x, _columns),
          last(bottom, _offset_y, _rows)};
}

std::int32_t grid_astar::_estimate(int index, GridCell to) const {
  return std::abs(index % _columns - to.x) + std::abs(index / _columns - to.y);
}

std::vector<GridCell> grid_astar::find_path(GridCell from, GridCell to) {
  std::vector<GridCell> path;
  find_path(from, to, path);
  return path;
}

void grid_astar::find_path(GridCell from, GridCell to, std::vector<GridCell>& path) {
  path.clear();
  if (is_solid(from) || is_solid(to)) return;  // outside the region counts as solid
  if (from == to) {
    path.push_back(from);
    return;
  }

  if (++_search == 0) {
    std::fill(_stamp.begin(), _stamp.end(), 0u);
    _search = 1;
  }
  const auto at = [](auto& values, int index) -> auto& { return values[static_cast<std::size_t>(index)]; };
  // std::*_heap keeps the greatest on top, so "greater" puts the least first.
  // The key is a total order, so the cell taken next never depends on the
  // heap's implementation.
  const auto later = [](const _open_entry& a, const _open_entry& b) {
    return std::tie(a.f, a.h, a.index) > std::tie(b.f, b.h, b.index);
  };

  const int start = _index(from.x, from.y);
  const int goal = _index(to.x, to.y);
  _open.clear();
  at(_stamp, start) = _search;
  at(_cost, start) = 0;
  at(_parent, start) = -1;
  at(_closed, start) = 0;
  const std::int32_t start_h = _estimate(start, to);
  _open.push_back({start_h, start_h, start});

  while (!_open.empty()) {
    std::pop_heap(_open.begin(), _open.end(), later);
    const _open_entry entry = _open.back();
    _open.pop_back();
    // A cell can be queued more than once; the first time it comes out its
    // cost is final (consistent estimate), later copies are stale.
    if (at(_closed, entry.index) != 0) continue;
    at(_closed, entry.index) = 1;
    if (entry.index == goal) break;

    const int cx = entry.index % _columns;
    const int cy = entry.index / _columns;
    const std::int32_t cost = at(_cost, entry.index) + 1;
    for (const auto& step : STEPS) {
      const int nx = cx + step[0];
      const int ny = cy + step[1];
      if (is_solid(nx, ny)) continue;
      const int next = _index(nx, ny);
      const bool seen = at(_stamp, next) == _search;
      if (seen && (at(_closed, next) != 0 || at(_cost, next) <= cost)) continue;
      at(_stamp, next) = _search;
      at(_cost, next) = cost;
      at(_parent, next) = entry.index;
      at(_closed, next) = 0;
      const std::int32_t h = _estimate(next, to);
      _open.push_back({cost + h, h, next});
      std::push_heap(_open.begin(), _open.end(), later);
    }
  }

  if (at(_stamp, goal) != _search || at(_closed, goal) == 0) return;
  path.resize(static_cast<std::size_t>(at(_cost, goal)) + 1);
  int index = goal;
  for (auto cell = path.rbegin(); cell != path.rend(); ++cell) {
    *cell = {index % _columns, index / _columns};
    index = at(_parent, index);
  }
}

}  // namespace brevanox
