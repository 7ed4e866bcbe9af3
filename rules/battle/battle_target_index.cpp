#include "rules/battle/battle_target_index.h"

#include <limits>

namespace brevanox {

std::uint16_t target_index::enemy_slots(int team, std::uint8_t categories) {
  std::uint16_t m = 0;
  for (int t = 0; t < MAX_TEAMS; ++t) {
    if (t != team) m = static_cast<std::uint16_t>(m | own_slots(t, categories));
  }
  return m;
}

std::uint16_t target_index::own_slots(int team, std::uint8_t categories) {
  if (team < 0 || team >= MAX_TEAMS) return 0;
  std::uint16_t m = 0;
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    if ((categories & (1u << c)) != 0) m = static_cast<std::uint16_t>(m | (1u << (team * CATEGORY_COUNT + c)));
  }
  return m;
}

void target_index::build(const std::vector<BattleUnit>& units) {
  buckets_.clear();
  entries_.clear();
  present_all_ = 0;
  reach_x_ = 0;
  reach_y_ = 0;
  int min_x = std::numeric_limits<int>::max(), min_y = min_x;
  int max_x = std::numeric_limits<int>::min(), max_y = max_x;
  for (const BattleUnit& u : units) {
    if (!indexed(u)) continue;
    min_x = std::min(min_x, u.x);
    max_x = std::max(max_x, u.x);
    min_y = std::min(min_y, u.y);
    max_y = std::max(max_y, u.y);
  }
  if (min_x > max_x) {
    cols_ = rows_ = 0;
    return;
  }
  origin_col_ = min_x >> SHIFT;
  origin_row_ = min_y >> SHIFT;
  cols_ = (max_x >> SHIFT) - origin_col_ + 1;
  rows_ = (max_y >> SHIFT) - origin_row_ + 1;
  present_.assign(static_cast<std::size_t>(cols_ * rows_), 0);
  bucket_.assign(static_cast<std::size_t>(cols_ * rows_ * SLOTS), -1);
  unit_bucket_.assign(units.size(), -1);

  // First pass: make the buckets in the order their first unit appears and count.
  fill_.clear();
  for (const BattleUnit& u : units) {
    if (!indexed(u)) continue;
    const int s = slot(u.team, u.category);
    if (s < 0 || s >= SLOTS) continue;
    const std::size_t cell = static_cast<std::size_t>(_row(u.y) * cols_ + _col(u.x));
    int& slot_bucket = bucket_[cell * SLOTS + static_cast<std::size_t>(s)];
    int b = slot_bucket;
    const int ox = u.obstacle_x, oy = u.obstacle_y;
    if (b < 0) {
      b = static_cast<int>(buckets_.size());
      slot_bucket = b;
      present_[cell] = static_cast<std::uint16_t>(present_[cell] | (1u << s));
      present_all_ = static_cast<std::uint16_t>(present_all_ | (1u << s));
      TargetCell t;
      t.team = u.team;
      t.category = u.category;
      t.left = u.x - ox;
      t.right = u.x + ox;
      t.top = 2 * (u.y - oy);
      t.bottom = 2 * (u.y + oy);
      buckets_.push_back(t);
      fill_.push_back(0);
    } else {
      TargetCell& t = buckets_[static_cast<std::size_t>(b)];
      t.left = std::min(t.left, u.x - ox);
      t.right = std::max(t.right, u.x + ox);
      t.top = std::min(t.top, 2 * (u.y - oy));
      t.bottom = std::max(t.bottom, 2 * (u.y + oy));
    }
    buckets_[static_cast<std::size_t>(b)].traits |= traits(u);
    reach_x_ = std::max(reach_x_, ox);
    reach_y_ = std::max(reach_y_, oy);
    unit_bucket_[static_cast<std::size_t>(u.uid)] = b;
    ++fill_[static_cast<std::size_t>(b)];
  }
  // Second pass: lay the uids out bucket by bucket, each range ascending.
  int offset = 0;
  for (std::size_t b = 0; b < buckets_.size(); ++b) {
    buckets_[b].begin = buckets_[b].end = offset;
    offset += fill_[b];
  }
  entries_.resize(static_cast<std::size_t>(offset));
  for (std::size_t i = 0; i < units.size(); ++i) {
    const int b = unit_bucket_[i];
    if (b < 0) continue;
    const BattleUnit& u = units[i];
    entries_[static_cast<std::size_t>(buckets_[static_cast<std::size_t>(b)].end++)] =
        TargetEntry{u.x, u.y, static_cast<int>(i), u.obstacle_x, u.obstacle_y, u.stationary};
  }
}

std::int64_t target_index::_ring_floor(int r, int x, int y, int cx, int cy) const {
  const std::int64_t col_lo = static_cast<std::int64_t>(origin_col_ + cx - r) * CELL + CELL - 1 + reach_x_;
  const std::int64_t col_hi = static_cast<std::int64_t>(origin_col_ + cx + r) * CELL - reach_x_;
  const std::int64_t gx = std::max<std::int64_t>(0, std::min(x - col_lo, col_hi - x));
  const std::int64_t row_lo = 2 * (static_cast<std::int64_t>(origin_row_ + cy - r) * CELL + CELL - 1 + reach_y_);
  const std::int64_t row_hi = 2 * (static_cast<std::int64_t>(origin_row_ + cy + r) * CELL - reach_y_);
  const std::int64_t y2 = 2LL * y;
  const std::int64_t gy = std::max<std::int64_t>(0, std::min(y2 - row_lo, row_hi - y2));
  return std::min(gx * gx, gy * gy);
}

}  // namespace brevanox
