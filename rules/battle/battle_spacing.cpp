#include "rules/battle/battle_spacing.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "rules/battle/battle_unit.h"
#include "rules/battle/battle_workers.h"

namespace brevanox::battle_spacing {
namespace {

int _clamp_margin(int value, int maximum) { return std::min(std::max(value, MARGIN), maximum); }

// Extra bits of the cell size inside resolve.
constexpr int COARSER = 1;

bool _takes_part(const BattleUnit& unit) { return unit.hp > 0 && unit.active && !unit.stationary; }

// out |= in, word by word; the two never overlap, so it vectorises.
[[gnu::always_inline]] inline void _or_words(std::uint64_t* __restrict__ out, const std::uint64_t* __restrict__ in,
                                             std::size_t words) {
  // Dense layers pad their words to a multiple of four.
  for (std::size_t word = 0; word < words; word += 4) {
    out[word] |= in[word];
    out[word + 1] |= in[word + 1];
    out[word + 2] |= in[word + 2];
    out[word + 3] |= in[word + 3];
  }
}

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

namespace {

// The body of push_axis, kept inline for the separation's inner loop.
[[gnu::always_inline]] inline std::pair<int, int> _push(int a, int b, int overlap, int direction, int maximum) {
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

}  // namespace

std::pair<int, int> push_axis(int a, int b, int overlap, int direction, int maximum) {
  return _push(a, b, overlap, direction, maximum);
}

CellWindow search_window(int x, int y, FieldPoint radius) {
  return {(x - radius.x) >> CELL_SHIFT_X, (y - radius.y) >> CELL_SHIFT_Y,
          (x + radius.x) >> CELL_SHIFT_X, (y + radius.y) >> CELL_SHIFT_Y};
}

namespace {

// Calls visit(cell) for every cell of the window clamped to the hash,
// leaving out the cells inside `skip`.
template <class Visit>
void _for_each_cell(const CellWindow& window, int columns, int rows, Visit&& visit,
                    const CellWindow& skip = {0, 0, -1, -1}) {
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
      visit(row * columns + column);
    }
  }
}

}  // namespace

void neighbors(const HashCells& cells, const CellWindow& window, int columns, int rows, int after,
               std::vector<int>& out) {
  out.clear();
  _for_each_cell(window, columns, rows, [&](int cell) {
    for (const int index : cells[static_cast<std::size_t>(cell)]) {
      if (index > after) out.push_back(index);
    }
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

namespace {

}  // namespace

int Workspace::_layer_slot(int layer, std::size_t units) {
  for (int slot = 0; slot < layer_count_; ++slot) {
    if (layers_[static_cast<std::size_t>(slot)].id == layer) return slot;
  }
  if (static_cast<std::size_t>(layer_count_) == layers_.size()) layers_.emplace_back();
  Layer& fresh = layers_[static_cast<std::size_t>(layer_count_)];
  fresh.id = layer;
  fresh.largest = {0, 0};
  fresh.passes = 0;
  fresh.members.clear();
  fresh.spot.clear();
  // Room for every unit, so that a layer taking a slot that a smaller one
  // held in an earlier tick does not grow it.
  if (fresh.members.capacity() < units) {
    fresh.members.reserve(units);
    fresh.spot.reserve(units);
    fresh.radius.reserve(units);
    fresh.cell.reserve(units);
    fresh.next.reserve(units);
    fresh.previous.reserve(units);
    fresh.marks.reserve((units + 255) / 256 * 4);
  }
  return layer_count_++;
}

[[gnu::always_inline]] inline int Workspace::_cell_of(int x, int y) const {
  // Positions outside the field are kept in the edge cells, so a stray unit
  // can never index past the hash; windows are clamped the same way.
  const int column = std::clamp(x >> shift_x_, 0, columns_ - 1);
  const int row = std::clamp(y >> shift_y_, 0, rows_ - 1);
  return row * columns_ + column;
}

[[gnu::always_inline]] inline CellWindow Workspace::_window(int x, int y, FieldPoint radius) const {
  return {(x - radius.x) >> shift_x_, (y - radius.y) >> shift_y_, (x + radius.x) >> shift_x_,
          (y + radius.y) >> shift_y_};
}

void Workspace::_prepare(const std::vector<BattleUnit>& units, FieldPoint bounds) {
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

  participants_ = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const BattleUnit& unit = units[i];
    if (!_takes_part(unit)) continue;
    // One layer per team and per ground or air; the pair (not team + 8) keeps
    // ground and air apart whatever the team ids are.
    Layer& layer = layers_[static_cast<std::size_t>(_layer_slot(2 * unit.team + (unit.is_air() ? 1 : 0), units.size()))];
    const FieldPoint own = footprint(unit);
    layer.down_first = unit.team == 0;
    layer.largest.x = std::max(layer.largest.x, own.x);
    layer.largest.y = std::max(layer.largest.y, own.y);
    layer.members.push_back(static_cast<std::int32_t>(i));
    layer.spot.push_back(Spot{unit.x, unit.y, own});
    ++participants_;
  }
  // Sized for every unit once, so that no later call grows it.
  if (snapshots_.size() < 2 * units.size()) snapshots_.resize(2 * units.size());
  std::size_t first = 0;
  for (int slot = 0; slot < layer_count_; ++slot) {
    Layer& layer = layers_[static_cast<std::size_t>(slot)];
    layer.recent = snapshots_.data() + 2 * first;
    layer.older = layer.recent + layer.members.size();
    first += layer.members.size();
  }
  order_.clear();
  for (int slot = 0; slot < layer_count_; ++slot) order_.push_back(slot);
  // The largest layers start first, so the pool's threads finish together.
  std::sort(order_.begin(), order_.end(), [&](std::int32_t a, std::int32_t b) {
    const std::size_t size_a = layers_[static_cast<std::size_t>(a)].members.size();
    const std::size_t size_b = layers_[static_cast<std::size_t>(b)].members.size();
    return size_a != size_b ? size_a > size_b : a < b;
  });
}

void Workspace::_run_layer(Layer& layer, std::vector<BattleUnit>& units, FieldPoint bounds,
                           int max_passes) const {
  const std::size_t count = layer.members.size();
  layer.radius.resize(count);
  layer.cell.resize(count);
  layer.dense = (count + 63) / 64 <= DENSE_WORDS;
  layer.marks.assign(layer.dense ? (count + 255) / 256 * 4 : (count + 63) / 64, 0);
  const std::size_t words = layer.marks.size();
  // Room for the other form too, so that a layer crossing the threshold in
  // a later tick (deaths, arrivals) grows nothing.
  const auto cells = static_cast<std::size_t>(columns_ * rows_);
  if (layer.dense) {
    layer.cell_bits.assign(cells * words, 0);
    layer.head.reserve(cells);
  } else {
    layer.next.resize(count);
    layer.previous.resize(count);
    layer.head.assign(cells, -1);
    layer.cell_bits.reserve(cells * DENSE_WORDS);
  }
  layer.counters = {};
  layer.counters.layer_runs = 1;
  for (std::size_t m = 0; m < count; ++m) {
    const FieldPoint own = layer.spot[m].footprint;
    layer.radius[m] = {own.x + layer.largest.x + GAP.x, own.y + layer.largest.y + GAP.y};
    const int cell = _cell_of(layer.spot[m].x, layer.spot[m].y);
    layer.cell[m] = cell;
    if (layer.dense) {
      layer.cell_bits[static_cast<std::size_t>(cell) * words + (m >> 6)] |= std::uint64_t{1} << (m & 63);
      continue;
    }
    std::int32_t& first = layer.head[static_cast<std::size_t>(cell)];
    layer.previous[m] = -1;
    layer.next[m] = first;
    if (first >= 0) layer.previous[static_cast<std::size_t>(first)] = static_cast<std::int32_t>(m);
    first = static_cast<std::int32_t>(m);
  }
  // A pass is a function of the working positions alone (its cells follow
  // from them, and candidates are taken in index order whatever the cells
  // hold). So when a pass ends where it began, every pass left would repeat
  // it; when it ends where the pass before began, the rest alternate between
  // the last two states. Either way the outcome of all passes is known.
  const std::size_t bytes = count * sizeof(Spot);
  layer.passes = 0;
  while (layer.passes < max_passes) {
    ++layer.passes;
    ++layer.counters.passes;
    std::swap(layer.older, layer.recent);
    std::copy(layer.spot.begin(), layer.spot.end(), layer.recent);
    if (!_pass(layer, bounds)) break;
    if (std::memcmp(layer.spot.data(), layer.recent, bytes) == 0) {
      layer.passes = max_passes;
    } else if (layer.passes >= 2 && std::memcmp(layer.spot.data(), layer.older, bytes) == 0) {
      if ((max_passes - layer.passes) % 2 == 1) std::copy(layer.recent, layer.recent + count, layer.spot.begin());
      layer.passes = max_passes;
    }
  }
  for (std::size_t m = 0; m < count; ++m) {
    BattleUnit& unit = units[static_cast<std::size_t>(layer.members[m])];
    unit.x = layer.spot[m].x;
    unit.y = layer.spot[m].y;
  }
}

bool Workspace::_pass(Layer& layer, FieldPoint bounds) const {
  const int max_x = bounds.x - MARGIN;
  const int max_y = bounds.y - MARGIN;
  const int count = static_cast<int>(layer.members.size());
  const std::int32_t* const members = layer.members.data();
  Spot* const spot = layer.spot.data();
  std::int32_t* const cell = layer.cell.data();
  std::int32_t* const head = layer.head.data();
  std::int32_t* const next = layer.next.data();
  std::int32_t* const previous = layer.previous.data();
  std::uint64_t* const marks = layer.marks.data();
  const std::size_t words = layer.marks.size();
  std::int64_t pair_checks = 0;
  std::int64_t pushes = 0;
  const bool dense = layer.dense;
  std::uint64_t* const cell_bits = layer.cell_bits.data();
  const auto move = [&](int m, int to) {
    const int from = cell[m];
    if (from == to) return;
    if (dense) {
      const std::size_t word = static_cast<std::size_t>(m) >> 6;
      const std::uint64_t bit = std::uint64_t{1} << (m & 63);
      cell_bits[static_cast<std::size_t>(from) * words + word] &= ~bit;
      cell_bits[static_cast<std::size_t>(to) * words + word] |= bit;
      cell[m] = to;
      return;
    }
    // Order inside a cell does not matter: the candidates are walked in
    // index order.
    const int before = previous[m];
    const int after = next[m];
    if (before >= 0) {
      next[before] = after;
    } else {
      head[from] = after;
    }
    if (after >= 0) previous[after] = before;
    previous[m] = -1;
    next[m] = head[to];
    if (head[to] >= 0) previous[head[to]] = m;
    head[to] = m;
    cell[m] = to;
  };
  bool changed = false;
  for (int li = 0; li < count; ++li) {
    const int i = members[li];
    const FieldPoint own_footprint = spot[li].footprint;
    const FieldPoint radius = layer.radius[static_cast<std::size_t>(li)];
    int ax = spot[li].x;
    int ay = spot[li].y;
    // The candidates are a set of bits over the layer's members, walked
    // upward from li. Cells are added as li's window reaches them and never
    // taken out: any superset of the units that can overlap li, taken in
    // ascending order, gives the same pushes, since only overlapping
    // candidates act.
    CellWindow held = _window(ax, ay, radius);
    std::size_t low_word = words;
    std::size_t high_word = 0;
    if (dense) {
      low_word = 0;
      high_word = words - 1;
    }
    const auto add = [&](const CellWindow& window, const CellWindow& skip) {
      if (dense) {
        _for_each_cell(
            window, columns_, rows_,
            [&](int hash_cell) {
              _or_words(marks, cell_bits + static_cast<std::size_t>(hash_cell) * words, words);
            },
            skip);
        return;
      }
      _for_each_cell(
          window, columns_, rows_,
          [&](int hash_cell) {
            // Members up to li are marked too and simply never visited: the
            // walk starts above li, and no branch is spent on them here.
            for (int m = head[hash_cell]; m >= 0; m = next[m]) {
              const auto word = static_cast<std::size_t>(m) >> 6;
              marks[word] |= std::uint64_t{1} << (m & 63);
              low_word = std::min(low_word, word);
              high_word = std::max(high_word, word);
            }
          },
          skip);
    };
    add(held, {0, 0, -1, -1});
    // The walk keeps the unvisited bits of its current word; an added cell
    // may mark members of that word too, so it is read again after adds.
    const auto above = [](int member) {
      return (member & 63) == 63 ? std::uint64_t{0} : ~std::uint64_t{0} << ((member & 63) + 1);
    };
    std::size_t walk = static_cast<std::size_t>(li) >> 6;
    std::uint64_t bits = marks[walk] & above(li);
    for (;;) {
      while (bits == 0) {
        if (++walk > high_word) break;
        bits = marks[walk];
      }
      if (bits == 0) break;
      const int lj = static_cast<int>(walk << 6) + std::countr_zero(bits);
      bits &= bits - 1;
      ++pair_checks;
      Spot& other = spot[lj];
      const int extent_x = own_footprint.x + other.footprint.x + GAP.x;
      const int extent_y = own_footprint.y + other.footprint.y + GAP.y;
      const int dx = ax - other.x;
      const int dy = ay - other.y;
      const int ox = extent_x - std::abs(dx);
      const int oy = extent_y - std::abs(dy);
      if (ox <= 0 || oy <= 0) continue;

      // Push along the axis where the overlap is relatively smaller (x on a
      // tie); units on one point split by the parity of their unit indices.
      const bool horizontal =
          (dx == 0 && dy == 0) ? ((i + members[lj]) & 1) != 0 : ox * extent_y <= oy * extent_x;
      if (horizontal) {
        const int direction = dx > 0 ? 1 : -1;
        const auto [a, b] = _push(ax, other.x, ox, direction, max_x);
        ax = a;
        other.x = b;
      } else {
        const int direction = dy > 0 ? 1 : dy < 0 ? -1 : (layer.down_first ? 1 : -1);
        const auto [a, b] = _push(ay, other.y, oy, direction, max_y);
        ay = a;
        other.y = b;
      }
      changed = true;
      ++pushes;
      move(lj, _cell_of(other.x, other.y));
      move(li, _cell_of(ax, ay));

      if (const CellWindow moved = _window(ax, ay, radius); !_covers(held, moved)) {
        // The cells of the old window are in the set already, and none of
        // their occupants above lj has moved since.
        add(moved, held);
        held = moved;
        bits = marks[walk] & above(lj);
      }
    }
    for (std::size_t word = low_word; word <= high_word && word < words; ++word) marks[word] = 0;
    spot[li].x = ax;
    spot[li].y = ay;
  }
  layer.counters.pair_checks += pair_checks;
  layer.counters.pushes += pushes;
  return changed;
}

int Workspace::resolve(std::vector<BattleUnit>& units, FieldPoint bounds, int max_passes, worker_pool* pool) {
  _prepare(units, bounds);
  const auto run = [&](int k) {
    _run_layer(layers_[static_cast<std::size_t>(order_[static_cast<std::size_t>(k)])], units, bounds, max_passes);
  };
  if (pool != nullptr && participants_ >= PARALLEL_PARTICIPANTS) {
    pool->run(layer_count_, run);
  } else {
    for (int k = 0; k < layer_count_; ++k) run(k);
  }
  // Passes over all units together stop at the first pass where no layer
  // moves, and run at least once.
  int passes = max_passes > 0 ? 1 : 0;
  for (int slot = 0; slot < layer_count_; ++slot) {
    const Layer& layer = layers_[static_cast<std::size_t>(slot)];
    passes = std::max(passes, layer.passes);
    totals_.layer_runs += layer.counters.layer_runs;
    totals_.passes += layer.counters.passes;
    totals_.pair_checks += layer.counters.pair_checks;
    totals_.pushes += layer.counters.pushes;
  }
  return passes;
}

void resolve(std::vector<BattleUnit>& units, FieldPoint bounds) {
  Workspace workspace;
  workspace.resolve(units, bounds);
}

}  // namespace brevanox::battle_spacing
