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

#include "rules/battle/battle_unit.h"

namespace brevanox {

// What a search needs of an indexed unit, packed so the hot loop stays in
// cache: its position, body, uid and whether it is a structure or mine.
struct TargetEntry {
  int x = 0;
  int y = 0;
  int uid = 0;
  std::int16_t obstacle_x = 0;
  std::int16_t obstacle_y = 0;
  bool stationary = false;
};

// Traits a bucket holds at least one unit of, so that ally searches skip
// buckets that cannot hold what they look for.
enum TargetTrait : std::uint8_t {
  TRAIT_WOUNDED = 1u << 0,         // hp below max_hp
  TRAIT_WOUNDED_MOBILE = 1u << 1,  // wounded and not stationary
  TRAIT_ESCORT = 1u << 2,          // not stationary, damage above 0, not spent by its attack
};

struct TargetCell {
  int team = 0;
  unit_category category = unit_category::infantry;
  std::uint8_t traits = 0;
  int begin = 0;  // range of this bucket's entries in `target_index::entries()`, by uid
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
  static std::uint8_t traits(const BattleUnit& u) {
    std::uint8_t t = 0;
    if (u.hp < u.max_hp) t |= TRAIT_WOUNDED;
    if (u.hp < u.max_hp && !u.stationary) t |= TRAIT_WOUNDED_MOBILE;
    if (!u.stationary && u.damage > 0 && !u.suicide) t |= TRAIT_ESCORT;
    return t;
  }

  // Rebuilds the buckets from the units as they stand; reuses its storage.
  void build(const std::vector<BattleUnit>& units);
  // Room for `units` units: there are never more buckets than units.
  void reserve(std::size_t units) {
    buckets_.reserve(units);
    fill_.reserve(units);
    entries_.reserve(units);
  }

  const std::vector<TargetEntry>& entries() const { return entries_; }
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
      const int row_first = std::max(y0, 0), row_last = std::min(y1, rows_ - 1);
      const int col_first = std::max(x0, 0), col_last = std::min(x1, cols_ - 1);
      for (int row = row_first; row <= row_last; ++row) {
        // Rows and columns wholly beyond the bound hold nothing to visit.
        if (_row_floor(row, y) > bound) continue;
        const std::uint16_t* present = &present_[static_cast<std::size_t>(row * cols_)];
        auto visit_cell = [&](int col) {
          if (_col_floor(col, x) > bound) return;
          std::uint16_t m = present[col] & slots;
          while (m != 0) {
            const auto s = static_cast<std::size_t>(__builtin_ctz(m));
            m = static_cast<std::uint16_t>(m & (m - 1));
            const TargetCell& b = buckets_[static_cast<std::size_t>(bucket_[static_cast<std::size_t>(row * cols_ + col) * SLOTS + s])];
            if (box_distance(b, x, y) <= bound) visit(b);
          }
        };
        if (row == y0 || row == y1) {
          for (int col = col_first; col <= col_last; ++col) visit_cell(col);
        } else {
          if (x0 >= 0) visit_cell(x0);
          if (x1 < cols_ && x1 != x0) visit_cell(x1);
        }
      }
    }
  }

 private:
  int _col(int x) const { return (x >> SHIFT) - origin_col_; }
  int _row(int y) const { return (y >> SHIFT) - origin_row_; }
  // No bucket of that row (column) lies nearer to the point than this.
  std::int64_t _row_floor(int row, int y) const {
    const std::int64_t top = 2 * (static_cast<std::int64_t>(origin_row_ + row) * CELL - reach_y_);
    const std::int64_t bottom = 2 * (static_cast<std::int64_t>(origin_row_ + row) * CELL + CELL - 1 + reach_y_);
    const std::int64_t y2 = 2LL * y;
    const std::int64_t gap = y2 < top ? top - y2 : (y2 > bottom ? y2 - bottom : 0);
    return gap * gap;
  }
  std::int64_t _col_floor(int col, int x) const {
    const std::int64_t left = static_cast<std::int64_t>(origin_col_ + col) * CELL - reach_x_;
    const std::int64_t right = static_cast<std::int64_t>(origin_col_ + col) * CELL + CELL - 1 + reach_x_;
    const std::int64_t gap = x < left ? left - x : (x > right ? x - right : 0);
    return gap * gap;
  }
  // No bucket of ring r around the point's cell lies nearer than this.
  std::int64_t _ring_floor(int r, int x, int y, int cx, int cy) const;

  std::vector<TargetCell> buckets_;
  std::vector<TargetEntry> entries_;
  std::vector<std::uint16_t> present_;  // per cell: the slots that have a bucket there
  std::vector<int> bucket_;             // per cell and slot: the bucket, -1 for none
  std::vector<int> unit_bucket_;
  std::vector<int> fill_;
  std::uint16_t present_all_ = 0;
  int origin_col_ = 0, origin_row_ = 0, cols_ = 0, rows_ = 0;
  int reach_x_ = 0, reach_y_ = 0;  // largest body half extents among indexed units
};

}  // namespace brevanox
