#pragma once
// The battle's target index: every living, active unit that is not a mine, in
// buckets of one team and one category per square of 128 × 128 field units.
// Each bucket keeps a box (y doubled) that no unit's battle distance can
// undercut, so a search may skip every bucket whose box lies farther than its
// best candidate so far. The index only makes searches fast; callers still
// judge every unit by the rule itself and break ties by uid.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "rules/battle_unit.h"

namespace brevanox {

struct TargetCell {
  int team = 0;
  unit_category category = unit_category::infantry;
  int begin = 0;  // range of this bucket's uids in `target_index::uids()`, ascending
  int end = 0;
  int left = 0, right = 0, top = 0, bottom = 0;  // box, top and bottom in doubled y
};

class target_index {
 public:
  static constexpr int CELL = 128;
  static constexpr int SHIFT = 7;
  static constexpr int MAX_TEAMS = 4;
  static constexpr int SLOTS = MAX_TEAMS * CATEGORY_COUNT;

  static constexpr int slot(int team, unit_category c) {
    return team * CATEGORY_COUNT + static_cast<int>(c);
  }
  // Slots of every team except `team` whose category is in `categories`.
  static std::uint16_t enemy_slots(int team, std::uint8_t categories);
  // Slots of `team` itself whose category is in `categories`.
  static std::uint16_t own_slots(int team, std::uint8_t categories);

  static bool indexed(const BattleUnit& u) { return u.hp > 0 && u.active && !u.mine; }

  // Rebuilds the buckets from the units as they stand; reuses its storage.
  void build(const std::vector<BattleUnit>& units);

  const std::vector<int>& uids() const { return uids_; }
  const std::vector<TargetCell>& cells() const { return buckets_; }

  // Box distance from (x, y) to a bucket: never above the battle distance from
  // that point to any of its units.
  static std::int64_t box_distance(const TargetCell& b, int x, int y) {
    const std::int64_t dx = x < b.left ? b.left - x : (x > b.right ? x - b.right : 0);
    const std::int64_t y2 = 2LL * y;
    const std::int64_t dy = y2 < b.top ? b.top - y2 : (y2 > b.bottom ? y2 - b.bottom : 0);
    return dx * dx + dy * dy;
  }

  // Visits the buckets of the given slots in rings around (x, y), nearest ring
  // first, calling `visit(bucket)` for every bucket whose box distance is at
  // most `bound`. `bound` is read again before each bucket, so a visitor that
  // lowers it prunes the rest of the walk.
  template <class Visit>
  void walk(int x, int y, std::uint16_t slots, const std::int64_t& bound, Visit&& visit) const {
    if (buckets_.empty() || (slots & present_all_) == 0) return;
    const int cx = std::clamp(_col(x), 0, cols_ - 1);
    const int cy = std::clamp(_row(y), 0, rows_ - 1);
    const int max_r = std::max(std::max(cx, cols_ - 1 - cx), std::max(cy, rows_ - 1 - cy));
    for (int r = 0; r <= max_r; ++r) {
      if (r > 0 && _ring_floor(r, x, y, cx, cy) > bound) return;
      const int x0 = cx - r, x1 = cx + r, y0 = cy - r, y1 = cy + r;
      for (int row = std::max(y0, 0); row <= std::min(y1, rows_ - 1); ++row) {
        const bool edge_row = row == y0 || row == y1;
        for (int col = x0; col <= x1; col += edge_row ? 1 : x1 - x0) {
          if (col < 0 || col >= cols_) continue;
          const Cell& cell = grid_[static_cast<std::size_t>(row * cols_ + col)];
          std::uint16_t m = cell.present & slots;
          while (m != 0) {
            const auto s = static_cast<std::size_t>(__builtin_ctz(m));
            m = static_cast<std::uint16_t>(m & (m - 1));
            const TargetCell& b = buckets_[static_cast<std::size_t>(cell.bucket[s])];
            if (box_distance(b, x, y) <= bound) visit(b);
          }
        }
      }
    }
  }

 private:
  struct Cell {
    std::uint16_t present = 0;
    std::array<int, SLOTS> bucket{};
  };
  int _col(int x) const { return (x >> SHIFT) - origin_col_; }
  int _row(int y) const { return (y >> SHIFT) - origin_row_; }
  // No bucket of ring r around the point's cell lies nearer than this.
  std::int64_t _ring_floor(int r, int x, int y, int cx, int cy) const;

  std::vector<TargetCell> buckets_;
  std::vector<int> uids_;
  std::vector<Cell> grid_;
  std::vector<int> unit_bucket_;
  std::vector<int> fill_;
  std::uint16_t present_all_ = 0;
  int origin_col_ = 0, origin_row_ = 0, cols_ = 0, rows_ = 0;
  int reach_x_ = 0, reach_y_ = 0;  // largest body half extents among indexed units
};

}  // namespace brevanox
