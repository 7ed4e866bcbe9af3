/*
 * Answers whether a padded box may stand at a point or slide along a segment, and turns a unit's
 * speed into whole-number moves. Terrain and living structures are merged into one obstacle list,
 * indexed by cells when it is long enough; nearby reads that index and the clear tests run the
 * exact shape test on what it returns. The owner calls refresh after structures may have died or
 * moved, and a real change rebuilds everything. Queries are const but share scratch buffers, so
 * one result view replaces the previous one.
 */
#include "rules/battle/battle_navigation.h"

#include <algorithm>
#include <utility>

#include "platform/core/int_math.h"
#include "rules/maps/terrain_shape42.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox {
namespace {

// A dense index larger than this would only come from obstacles far outside
// any field; queries then look at every obstacle, which gives the same answers.
constexpr std::int64_t MAX_INDEX_CELLS = 1 << 16;

int _sign(std::int64_t value) { return (value > 0) - (value < 0); }

}  // namespace

// Structures are picked once, here, by list index; later calls to refresh only watch these for
// death or movement. modern_ can read battlefield_ because members initialise in declaration order
// and battlefield_ comes first.
battle_navigation::battle_navigation(std::vector<BattleUnit>& units, FieldPoint field,
                                     std::vector<FieldObstacle> fixed, std::string map_id)
    : bounds_(field),
      members_(&units),
      terrain_(std::move(fixed)),
      battlefield_(std::move(map_id)),
      modern_(triangular_maps42::modern(battlefield_)),
      travel_remainders_(units.size()) {
  for (std::size_t uid = 0; uid < units.size(); ++uid) {
    if (units[uid].structure()) structures_.push_back(static_cast<int>(uid));
  }
  refresh();
}

// The signature is the terrain count followed by uid, x and y of each living structure, so a
// structure's death or move changes it while mere damage does not. signature_ starts empty and the
// new one has at least one entry, so the constructor's call always rebuilds.
void battle_navigation::refresh() {
  next_signature_.clear();
  next_signature_.push_back(static_cast<std::int32_t>(terrain_.size()));
  for (const int uid : structures_) {
    const BattleUnit& unit = (*members_)[static_cast<std::size_t>(uid)];
    if (unit.hp <= 0) continue;
    next_signature_.push_back(unit.uid);
    next_signature_.push_back(unit.x);
    next_signature_.push_back(unit.y);
  }
  if (next_signature_ == signature_) return;
  std::swap(signature_, next_signature_);
  _rebuild();
}

void battle_navigation::_rebuild() {
  obstacles_.clear();
  for (const FieldObstacle& obstacle : terrain_) {
    if (obstacle.hp > 0) obstacles_.push_back(obstacle);
  }
  for (const int uid : structures_) {
    const BattleUnit& unit = (*members_)[static_cast<std::size_t>(uid)];
    if (unit.hp <= 0) continue;
    FieldObstacle box;
    box.uid = unit.uid;
    box.x = unit.x;
    box.y = unit.y;
    box.obstacle_x = unit.obstacle_x;
    box.obstacle_y = unit.obstacle_y;
    box.hp = unit.hp;
    box.terrain = false;
    obstacles_.push_back(std::move(box));
  }
  all_obstacles_.clear();
  // Pointers are taken only once obstacles_ has stopped growing; a later push_back could move its
  // elements and leave them dangling.
  for (const FieldObstacle& obstacle : obstacles_) all_obstacles_.push_back(&obstacle);
  seen_.assign(obstacles_.size(), 0);
  found_.reserve(obstacles_.size());  // queries never grow it afterwards
  query_ = 0;
  _build_index();
  ++revision_;
}

// Lays a dense block of cells over the obstacles' range. Each early return leaves indexed_ false,
// which sends queries to the full list.
void battle_navigation::_build_index() {
  indexed_ = false;
  cell_start_.clear();
  cell_items_.clear();
  if (obstacles_.size() <= SMALL_OBSTACLE_COUNT) return;

  int first_column = 0;
  int first_row = 0;
  int last_column = 0;
  int last_row = 0;
  for (std::size_t i = 0; i < obstacles_.size(); ++i) {
    const FieldObstacle& o = obstacles_[i];
    // The shift rounds down for negative coordinates too. An obstacle at x = 300 with half width
    // 60 spans 240 to 360 and so takes columns 1 and 2.
    const int c0 = (o.x - o.obstacle_x) >> INDEX_SHIFT;
    const int c1 = (o.x + o.obstacle_x) >> INDEX_SHIFT;
    const int r0 = (o.y - o.obstacle_y) >> INDEX_SHIFT;
    const int r1 = (o.y + o.obstacle_y) >> INDEX_SHIFT;
    first_column = i == 0 ? c0 : std::min(first_column, c0);
    last_column = i == 0 ? c1 : std::max(last_column, c1);
    first_row = i == 0 ? r0 : std::min(first_row, r0);
    last_row = i == 0 ? r1 : std::max(last_row, r1);
  }
  const std::int64_t columns = std::int64_t{last_column} - first_column + 1;
  const std::int64_t rows = std::int64_t{last_row} - first_row + 1;
  if (columns * rows > MAX_INDEX_CELLS) return;

  first_column_ = first_column;
  first_row_ = first_row;
  index_columns_ = static_cast<int>(columns);
  index_rows_ = static_cast<int>(rows);
  const auto cell_count = static_cast<std::size_t>(columns * rows);
  // Two sweeps: count the entries of every cell, then place them, so that
  // each cell lists its obstacles in obstacle order.
  cell_start_.assign(cell_count + 1, 0);
  const auto for_each_cell = [&](const FieldObstacle& o, auto&& visit) {
    for (int c = (o.x - o.obstacle_x) >> INDEX_SHIFT; c <= (o.x + o.obstacle_x) >> INDEX_SHIFT; ++c) {
      for (int r = (o.y - o.obstacle_y) >> INDEX_SHIFT; r <= (o.y + o.obstacle_y) >> INDEX_SHIFT;
           ++r) {
        visit(static_cast<std::size_t>((r - first_row_) * index_columns_ + (c - first_column_)));
      }
    }
  };
  for (const FieldObstacle& o : obstacles_) {
    // Counting into the slot after the cell turns the running sum below into start offsets: counts
    // 2, 0, 3 give starts 0, 2, 2, 5, the last being the total.
    for_each_cell(o, [&](std::size_t cell) { ++cell_start_[cell + 1]; });
  }
  for (std::size_t cell = 0; cell < cell_count; ++cell) cell_start_[cell + 1] += cell_start_[cell];
  cell_items_.resize(static_cast<std::size_t>(cell_start_[cell_count]));
  // Write positions advance in a copy, because cell_start_ must keep the starts for nearby.
  std::vector<std::int32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (std::size_t i = 0; i < obstacles_.size(); ++i) {
    for_each_cell(obstacles_[i], [&](std::size_t cell) {
      cell_items_[static_cast<std::size_t>(fill[cell]++)] = static_cast<std::int32_t>(i);
    });
  }
  indexed_ = true;
}

std::int64_t battle_navigation::integer_sqrt(std::int64_t value) {
  return brevanox::integer_sqrt(value);
}

// Steps by budget over length along the line, computed in 1/1024 units. With speed 5 and an offset
// of (30, 10), length is 36 and budget 10: x gets 8533, a move of 8 with 341 carried, and y gets
// 2844, a move of 2 with 796 carried. From the new offset (22, 8) y gets 3034 + 796 = 3830 and
// moves 3.
FieldPoint battle_navigation::travel_delta(const BattleUnit& unit, FieldPoint to) {
  const std::int64_t dx = std::int64_t{to.x} - unit.x;
  const std::int64_t dy = std::int64_t{to.y} - unit.y;
  const std::int64_t budget = 2 * std::int64_t{unit.speed};
  if (budget <= 0) {
    forget_remainder(unit.uid);
    return {0, 0};
  }
  const std::int64_t length = integer_sqrt(dx * dx + 4 * dy * dy);
  // Within one tick's travel the unit lands exactly on the point, so no fraction is left to carry.
  // Past this test length exceeds a positive budget, so the divisions below never meet zero.
  if (length <= budget) {
    forget_remainder(unit.uid);
    return {static_cast<int>(dx), static_cast<int>(dy)};
  }
  FieldPoint carry = travel_remainder(unit.uid);
  // A turn or a stop on one axis drops that axis's carry only.
  if (_sign(carry.x) != _sign(dx)) carry.x = 0;
  if (_sign(carry.y) != _sign(dy)) carry.y = 0;
  const std::int64_t precise_x = dx * budget * REMAINDER_SCALE / length + carry.x;
  const std::int64_t precise_y = dy * budget * REMAINDER_SCALE / length + carry.y;
  const std::int64_t move_x = precise_x / REMAINDER_SCALE;
  const std::int64_t move_y = precise_y / REMAINDER_SCALE;
  if (unit.uid >= 0) {
    const auto slot = static_cast<std::size_t>(unit.uid);
    if (slot >= travel_remainders_.size()) travel_remainders_.resize(slot + 1);
    // Division truncates toward zero, so the remainder keeps the sign of the move and stays below
    // one field unit in size.
    travel_remainders_[slot] = {static_cast<int>(precise_x - REMAINDER_SCALE * move_x),
                                static_cast<int>(precise_y - REMAINDER_SCALE * move_y)};
  }
  return {static_cast<int>(move_x), static_cast<int>(move_y)};
}

FieldPoint battle_navigation::travel_remainder(int uid) const {
  if (uid < 0 || static_cast<std::size_t>(uid) >= travel_remainders_.size()) return {0, 0};
  return travel_remainders_[static_cast<std::size_t>(uid)];
}

void battle_navigation::forget_remainder(int uid) {
  if (uid < 0 || static_cast<std::size_t>(uid) >= travel_remainders_.size()) return;
  travel_remainders_[static_cast<std::size_t>(uid)] = {0, 0};
}

FieldRectF battle_navigation::rect_for(const FieldObstacle& obstacle, FieldPoint padding) {
  const int half_x = obstacle.obstacle_x + padding.x;
  const int half_y = obstacle.obstacle_y + padding.y;
  return {static_cast<float>(obstacle.x - half_x), static_cast<float>(obstacle.y - half_y),
          static_cast<float>(2 * half_x), static_cast<float>(2 * half_y)};
}

// Both edges count as inside: on a field 1000 wide, x from 50 to 950 passes.
bool battle_navigation::_inside_margin(FieldPoint point) const {
  return point.x >= MARGIN && point.x <= bounds_.x - MARGIN && point.y >= MARGIN &&
         point.y <= bounds_.y - MARGIN;
}

bool battle_navigation::boundary_clear(FieldPoint point, FieldPoint padding) const {
  return !modern_ || triangular_maps42::contains(point, padding);
}

std::span<const FieldObstacle* const> battle_navigation::nearby(FieldPoint from, FieldPoint to,
                                                                FieldPoint padding) const {
  if (!indexed_) return all_obstacles_;
  const int first_column = (std::min(from.x, to.x) - padding.x) >> INDEX_SHIFT;
  const int last_column = (std::max(from.x, to.x) + padding.x) >> INDEX_SHIFT;
  const int first_row = (std::min(from.y, to.y) - padding.y) >> INDEX_SHIFT;
  const int last_row = (std::max(from.y, to.y) + padding.y) >> INDEX_SHIFT;
  const std::int64_t window_cells = (std::int64_t{last_column} - first_column + 1) *
                                    (std::int64_t{last_row} - first_row + 1);
  // A window with as many cells as there are obstacles saves nothing over walking the whole list,
  // which holds at least the same obstacles.
  if (window_cells >= static_cast<std::int64_t>(obstacles_.size())) return all_obstacles_;

  if (++query_ == 0) {  // the stamps wrapped: start them afresh
    std::fill(seen_.begin(), seen_.end(), 0u);
    query_ = 1;
  }
  found_.clear();
  // Cells outside the index's block hold nothing; the visiting order stays
  // column by column, then row by row.
  const int c0 = std::max(first_column, first_column_);
  // A window wholly beside the block ends up with last below first, and the loops run zero times.
  const int c1 = std::min(last_column, first_column_ + index_columns_ - 1);
  const int r0 = std::max(first_row, first_row_);
  const int r1 = std::min(last_row, first_row_ + index_rows_ - 1);
  for (int c = c0; c <= c1; ++c) {
    for (int r = r0; r <= r1; ++r) {
      const auto cell = static_cast<std::size_t>((r - first_row_) * index_columns_ + (c - first_column_));
      for (auto k = cell_start_[cell]; k < cell_start_[cell + 1]; ++k) {
        const auto item = static_cast<std::size_t>(cell_items_[static_cast<std::size_t>(k)]);
        // An obstacle spanning several cells is listed in each; the stamp lets it into the result
        // once.
        if (seen_[item] == query_) continue;
        seen_[item] = query_;
        found_.push_back(&obstacles_[item]);
      }
    }
  }
  return found_;
}

bool battle_navigation::point_clear(FieldPoint point, FieldPoint padding) const {
  if (!_inside_margin(point)) return false;
  if (!boundary_clear(point, padding)) return false;
  for (const FieldObstacle* obstacle : nearby(point, point, padding)) {
    if (terrain_shape42::point_hit(point, padding, *obstacle)) return false;
  }
  return true;
}

// Only the destination is held to the margin and the boundary, so a unit that stands outside them
// can still move back in.
bool battle_navigation::segment_clear(FieldPoint from, FieldPoint to, FieldPoint padding) const {
  if (!_inside_margin(to)) return false;
  if (!boundary_clear(to, padding)) return false;
  for (const FieldObstacle* obstacle : nearby(from, to, padding)) {
    if (_segment_hits_obstacle(from, to, padding, *obstacle)) return false;
  }
  return true;
}

bool battle_navigation::_segment_hits_obstacle(FieldPoint from, FieldPoint to, FieldPoint padding,
                                               const FieldObstacle& obstacle) {
  const int grown_x = obstacle.obstacle_x + padding.x;
  const int grown_y = obstacle.obstacle_y + padding.y;
  if (std::max(from.x, to.x) < obstacle.x - grown_x || std::min(from.x, to.x) > obstacle.x + grown_x ||
      std::max(from.y, to.y) < obstacle.y - grown_y || std::min(from.y, to.y) > obstacle.y + grown_y) {
    return false;
  }
  // Without a polygon the shape test is the clip against the grown box alone.
  return terrain_shape42::segment_hit(from, to, padding, obstacle);
}

}  // namespace brevanox
