#include "rules/battle/battle_spacing.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "rules/battle/battle_unit.h"

namespace brevanox::battle_spacing {
namespace {

int _clamp_margin(int value, int maximum) { return std::min(std::max(value, MARGIN), maximum); }

// Extra bits of the cell size inside resolve.
constexpr int COARSER = 1;

bool _takes_part(const BattleUnit& unit) { return unit.hp > 0 && unit.active && !unit.stationary; }

bool _covers(const CellWindow& outer, const CellWindow& inner) {
  return outer.first_column <= inner.first_column && outer.first_row <= inner.first_row &&
         outer.last_column >= inner.last_column && outer.last_row >= inner.last_row;
}

}  // namespace

FieldPoint footprint(std::string_view category, std::string_view kind) {
  if (category == "air") return {55, 30};
  if (category == "infantry") return {22, 13};
  if (kind == "forge_bulwark") return {60, 40};
  return {50, 35};
}

std::pair<int, int> push_axis(int a, int b, int overlap, int direction, int maximum) {
  const int first = (overlap + 1) / 2;  // the lower index takes the larger half
  int new_a = _clamp_margin(a + direction * first, maximum);
  int new_b = _clamp_margin(b - direction * (overlap - first), maximum);
  int remaining = overlap - std::abs(new_a - a) - std::abs(new_b - b);
  if (remaining > 0) {
    const int moved_a = _clamp_margin(new_a + direction * remaining, maximum);
    remaining -= std::abs(moved_a - new_a);
    new_a = moved_a;
    new_b = _clamp_margin(new_b - direction * remaining, maximum);
  }
  return {new_a, new_b};
}

CellWindow search_window(int x, int y, FieldPoint radius) {
  return {(x - radius.x) >> CELL_SHIFT_X, (y - radius.y) >> CELL_SHIFT_Y,
          (x + radius.x) >> CELL_SHIFT_X, (y + radius.y) >> CELL_SHIFT_Y};
}

namespace {

// Calls visit(index) for every occupant of the window's cells, the window
// clamped to the hash, leaving out the cells inside `skip`.
template <class Visit>
void _for_each_in_window(const HashCells& cells, const CellWindow& window, int columns, int rows,
                         Visit&& visit, const CellWindow& skip = {0, 0, -1, -1}) {
  const int first_column = std::max(window.first_column, 0);
  const int last_column = std::min(window.last_column, columns - 1);
  const int first_row = std::max(window.first_row, 0);
  const int last_row = std::min(window.last_row, rows - 1);
  for (int row = first_row; row <= last_row; ++row) {
    const bool skip_row = row >= skip.first_row && row <= skip.last_row;
    for (int column = first_column; column <= last_column; ++column) {
      if (skip_row && column >= skip.first_column && column <= skip.last_column) {
        column = skip.last_column;
        continue;
      }
      for (const int index : cells[static_cast<std::size_t>(row * columns + column)]) visit(index);
    }
  }
}

}  // namespace

void neighbors(const HashCells& cells, const CellWindow& window, int columns, int rows, int after,
               std::vector<int>& out) {
  out.clear();
  _for_each_in_window(cells, window, columns, rows, [&](int index) {
    if (index > after) out.push_back(index);
  });
  std::sort(out.begin(), out.end());
}

std::vector<int> neighbors(const HashCells& cells, const CellWindow& window, int columns, int rows,
                           int after) {
  std::vector<int> out;
  neighbors(cells, window, columns, rows, after, out);
  return out;
}

void reindex(HashCells& cells, int index, int old, int current) {
  if (old == current) return;
  // Order inside a cell does not matter: searches order what they find.
  auto& from = cells[static_cast<std::size_t>(old)];
  if (const auto found = std::find(from.begin(), from.end(), index); found != from.end()) {
    *found = from.back();
    from.pop_back();
  }
  cells[static_cast<std::size_t>(current)].push_back(index);
}

int Workspace::_layer_slot(int layer) {
  for (int slot = 0; slot < layer_count_; ++slot) {
    if (layers_[static_cast<std::size_t>(slot)].id == layer) return slot;
  }
  if (static_cast<std::size_t>(layer_count_) == layers_.size()) layers_.emplace_back();
  Layer& fresh = layers_[static_cast<std::size_t>(layer_count_)];
  fresh.id = layer;
  fresh.largest = {0, 0};
  fresh.cells.resize(static_cast<std::size_t>(columns_ * rows_));
  return layer_count_++;
}

int Workspace::_cell_of(int x, int y) const {
  // Positions outside the field are kept in the edge cells, so a stray unit
  // can never index past the hash; windows are clamped the same way.
  const int column = std::clamp(x >> shift_x_, 0, columns_ - 1);
  const int row = std::clamp(y >> shift_y_, 0, rows_ - 1);
  return row * columns_ + column;
}

void Workspace::_prepare(const std::vector<BattleUnit>& units, FieldPoint bounds) {
  for (int slot = 0; slot < layer_count_; ++slot) {
    for (auto& cell : layers_[static_cast<std::size_t>(slot)].cells) cell.clear();
  }
  layer_count_ = 0;
  // Any cells whose window covers every unit that can overlap give the same
  // pushes, since only overlapping candidates act and they are taken in
  // index order. Cells four times the size cut the per-cell work of a
  // window (a window spans about as much ground either way). A unit outside
  // the field sits in an edge cell and a window beyond the field is empty,
  // which depends on the cell size, so that case keeps the plain cells (as
  // does a field too small for the margins, where pushes leave it).
  const bool inside =
      bounds.x >= 2 * MARGIN && bounds.y >= 2 * MARGIN &&
      std::all_of(units.begin(), units.end(), [&](const BattleUnit& unit) {
        return !_takes_part(unit) ||
               (unit.x >= 0 && unit.x <= bounds.x && unit.y >= 0 && unit.y <= bounds.y);
      });
  shift_x_ = CELL_SHIFT_X + (inside ? COARSER : 0);
  shift_y_ = CELL_SHIFT_Y + (inside ? COARSER : 0);
  columns_ = std::max(bounds.x >> shift_x_, 0) + 1;
  rows_ = std::max(bounds.y >> shift_y_, 0) + 1;

  const std::size_t count = units.size();
  spot_.resize(count);
  body_.resize(count);
  marks_.assign((count + 63) / 64, 0);
  participants_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const BattleUnit& unit = units[i];
    Spot& spot = spot_[i];
    spot.x = unit.x;
    spot.y = unit.y;
    if (!_takes_part(unit)) continue;
    Body& body = body_[i];
    spot.footprint = footprint(unit);
    // One layer per team and per ground or air; the pair (not team + 8) keeps
    // ground and air apart whatever the team ids are.
    body.slot = _layer_slot(2 * unit.team + (unit.is_air() ? 1 : 0));
    body.cell = _cell_of(spot.x, spot.y);
    body.down_first = unit.team == 0;
    Layer& layer = layers_[static_cast<std::size_t>(body.slot)];
    layer.largest.x = std::max(layer.largest.x, spot.footprint.x);
    layer.largest.y = std::max(layer.largest.y, spot.footprint.y);
    layer.cells[static_cast<std::size_t>(body.cell)].push_back(static_cast<int>(i));
    participants_.push_back(static_cast<std::int32_t>(i));
  }
  for (const std::int32_t i : participants_) {
    Body& body = body_[static_cast<std::size_t>(i)];
    const FieldPoint own = spot_[static_cast<std::size_t>(i)].footprint;
    const FieldPoint largest = layers_[static_cast<std::size_t>(body.slot)].largest;
    body.radius = {own.x + largest.x + GAP.x, own.y + largest.y + GAP.y};
  }
}

bool Workspace::_pass(FieldPoint bounds) {
  const int max_x = bounds.x - MARGIN;
  const int max_y = bounds.y - MARGIN;
  bool changed = false;
  for (const std::int32_t i : participants_) {
    const auto ui = static_cast<std::size_t>(i);
    Body& own = body_[ui];
    HashCells& cells = layers_[static_cast<std::size_t>(own.slot)].cells;
    const FieldPoint own_footprint = spot_[ui].footprint;
    int ax = spot_[ui].x;
    int ay = spot_[ui].y;
    // The candidates are a set of bits over the list indices, walked upward
    // from i. Cells are added as i's window reaches them and never taken
    // out: any superset of the units that can overlap i, taken in ascending
    // order, gives the same pushes, since only overlapping candidates act.
    CellWindow held = _window(ax, ay, own.radius);
    std::size_t low_word = marks_.size();
    std::size_t high_word = 0;
    const auto add = [&](const CellWindow& window, const CellWindow& skip) {
      _for_each_in_window(
          cells, window, columns_, rows_,
          [&](int index) {
            // Indices up to i are marked too and simply never visited: the
            // walk starts above i, and no branch is spent on them here.
            const auto word = static_cast<std::size_t>(index) >> 6;
            marks_[word] |= std::uint64_t{1} << (index & 63);
            low_word = std::min(low_word, word);
            high_word = std::max(high_word, word);
          },
          skip);
    };
    add(held, {0, 0, -1, -1});
    int j = i;
    while ((j = _next_mark(j + 1, high_word)) >= 0) {
      const auto uj = static_cast<std::size_t>(j);
      Spot& other = spot_[uj];
      const int extent_x = own_footprint.x + other.footprint.x + GAP.x;
      const int extent_y = own_footprint.y + other.footprint.y + GAP.y;
      const int dx = ax - other.x;
      const int dy = ay - other.y;
      const int ox = extent_x - std::abs(dx);
      const int oy = extent_y - std::abs(dy);
      if (ox <= 0 || oy <= 0) continue;

      // Push along the axis where the overlap is relatively smaller (x on a
      // tie); units on one point split by the parity of their indices.
      const bool horizontal =
          (dx == 0 && dy == 0) ? ((i + j) & 1) != 0 : ox * extent_y <= oy * extent_x;
      if (horizontal) {
        const int direction = dx > 0 ? 1 : -1;
        const auto [a, b] = push_axis(ax, other.x, ox, direction, max_x);
        ax = a;
        other.x = b;
      } else {
        const int direction = dy > 0 ? 1 : dy < 0 ? -1 : (own.down_first ? 1 : -1);
        const auto [a, b] = push_axis(ay, other.y, oy, direction, max_y);
        ay = a;
        other.y = b;
      }
      changed = true;

      Body& moved_body = body_[uj];
      const int other_cell = _cell_of(other.x, other.y);
      reindex(cells, j, moved_body.cell, other_cell);
      moved_body.cell = other_cell;
      const int own_cell = _cell_of(ax, ay);
      reindex(cells, i, own.cell, own_cell);
      own.cell = own_cell;

      if (const CellWindow moved = _window(ax, ay, own.radius); !_covers(held, moved)) {
        // The cells of the old window are in the set already, and none of
        // their occupants above j has moved since.
        add(moved, held);
        held = moved;
      }
    }
    for (std::size_t word = low_word; word <= high_word && word < marks_.size(); ++word) marks_[word] = 0;
    spot_[ui].x = ax;
    spot_[ui].y = ay;
  }
  return changed;
}

int Workspace::_next_mark(int from, std::size_t high_word) const {
  auto word = static_cast<std::size_t>(from) >> 6;
  if (word > high_word) return -1;
  std::uint64_t bits = marks_[word] & (~std::uint64_t{0} << (from & 63));
  while (bits == 0) {
    if (++word > high_word) return -1;
    bits = marks_[word];
  }
  return static_cast<int>(word << 6) + std::countr_zero(bits);
}

CellWindow Workspace::_window(int x, int y, FieldPoint radius) const {
  return {(x - radius.x) >> shift_x_, (y - radius.y) >> shift_y_, (x + radius.x) >> shift_x_,
          (y + radius.y) >> shift_y_};
}

int Workspace::resolve(std::vector<BattleUnit>& units, FieldPoint bounds, int max_passes) {
  _prepare(units, bounds);
  int passes = 0;
  while (passes < max_passes) {
    ++passes;
    if (!_pass(bounds)) break;
  }
  for (const std::int32_t i : participants_) {
    BattleUnit& unit = units[static_cast<std::size_t>(i)];
    unit.x = spot_[static_cast<std::size_t>(i)].x;
    unit.y = spot_[static_cast<std::size_t>(i)].y;
  }
  return passes;
}

void resolve(std::vector<BattleUnit>& units, FieldPoint bounds) {
  Workspace workspace;
  workspace.resolve(units, bounds);
}

}  // namespace brevanox::battle_spacing
