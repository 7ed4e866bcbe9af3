#pragma once
// The battle's navigation: which boxes may stand at a point or slide straight
// between two points past the map's obstacles and the standing structures,
// and how far a unit travels toward a point in one tick.
//
// Positions and moves are whole numbers; only the yes/no tests against
// obstacle shapes use floating point.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rules/battle/battle_unit.h"
#include "rules/maps/field_obstacle.h"
#include "rules/maps/map_geometry.h"

namespace brevanox {

class battle_navigation {
 public:
  // Cell size of the path grids.
  static constexpr int STEP = 20;
  // Accepted points lie at least this far inside every edge of the field.
  static constexpr int MARGIN = 50;
  // The obstacle index uses cells of 128 × 128 field units (x >> 7, y >> 7).
  static constexpr int INDEX_SHIFT = 7;
  // Up to this many obstacles every query simply looks at all of them.
  static constexpr int SMALL_OBSTACLE_COUNT = 4;
  // Travel remainders are kept in 1/1024 field unit.
  static constexpr int REMAINDER_SCALE = 1024;

  // `units` is the battle's unit list (index = uid), held by reference: it
  // must outlive the navigation, or be handed over again with `bind`.
  battle_navigation(std::vector<BattleUnit>& units, FieldPoint field,
                    std::vector<FieldObstacle> fixed = {}, std::string map_id = "");

  // Not copyable: the query lists point into the object's own obstacles.
  // Moving keeps them valid.
  battle_navigation(const battle_navigation&) = delete;
  battle_navigation& operator=(const battle_navigation&) = delete;
  battle_navigation(battle_navigation&&) = default;
  battle_navigation& operator=(battle_navigation&&) = default;

  // Points the navigation at the battle's unit list again (after the battle
  // moved it); the list must hold the same units.
  void bind(std::vector<BattleUnit>& units) { members_ = &units; }

  // Rebuilds the obstacles and their index when the living structures
  // changed since the last call.
  void refresh();

  // A current three-player map, or at least one obstacle.
  bool active() const { return modern_ || !obstacles_.empty(); }

  // Floor of the square root; 0 below 0.
  static std::int64_t integer_sqrt(std::int64_t value);

  // The unit's straight move toward `to` for this tick: twice its speed in
  // weighted units (dx² + 4·dy²), whole numbers, with the fractions carried
  // per axis from tick to tick.
  FieldPoint travel_delta(const BattleUnit& unit, FieldPoint to);

  // The obstacle's box grown by `padding`: top-left corner and size.
  static FieldRectF rect_for(const FieldObstacle& obstacle, FieldPoint padding);

  // A box of half extents `padding` may stand at `point`.
  bool point_clear(FieldPoint point, FieldPoint padding) const;
  // False only when the box leaves the field triangle of a current
  // three-player map.
  bool boundary_clear(FieldPoint point, FieldPoint padding = {}) const;
  // Every obstacle whose grown box meets the bounding box of the two points
  // (and possibly more), in a fixed order. The view stays valid until the
  // next `nearby` or `refresh`.
  std::span<const FieldObstacle* const> nearby(FieldPoint from, FieldPoint to,
                                               FieldPoint padding) const;
  // A box of half extents `padding` may move straight from `from` to `to`.
  bool segment_clear(FieldPoint from, FieldPoint to, FieldPoint padding) const;

  FieldPoint bounds() const { return bounds_; }
  const std::vector<BattleUnit>& members() const { return *members_; }
  const std::vector<FieldObstacle>& terrain() const { return terrain_; }
  const std::string& battlefield() const { return battlefield_; }
  // uids of the structures: stationary units that are not mines.
  const std::vector<int>& structures() const { return structures_; }
  // Terrain obstacles, then the living structures as boxes (uid = the
  // structure's uid, terrain false).
  const std::vector<FieldObstacle>& obstacles() const { return obstacles_; }
  const std::vector<std::int32_t>& signature() const { return signature_; }
  // Grows by one whenever `refresh` rebuilt the obstacles; anything derived
  // from them (path grids, routes) is stale once it differs.
  std::uint32_t revision() const { return revision_; }

  // The carried part of the unit's straight move, in 1/1024 field unit.
  FieldPoint travel_remainder(int uid) const;
  void forget_remainder(int uid);

 private:
  static bool _segment_hits_obstacle(FieldPoint from, FieldPoint to, FieldPoint padding,
                                     const FieldObstacle& obstacle);
  bool _inside_margin(FieldPoint point) const;
  void _rebuild();
  void _build_index();

  FieldPoint bounds_;
  std::vector<BattleUnit>* members_;
  std::vector<FieldObstacle> terrain_;
  std::string battlefield_;
  bool modern_ = false;
  std::vector<int> structures_;
  std::vector<FieldObstacle> obstacles_;
  std::vector<std::int32_t> signature_;
  std::vector<std::int32_t> next_signature_;
  std::uint32_t revision_ = 0;

  // Obstacle index: a dense block of cells over the obstacles' own cell
  // range, each cell's obstacles (in obstacle order) packed in `cell_items_`
  // from `cell_start_[cell]` to `cell_start_[cell + 1]`.
  int first_column_ = 0;
  int first_row_ = 0;
  int index_columns_ = 0;
  int index_rows_ = 0;
  bool indexed_ = false;  // false: every query takes all obstacles
  std::vector<std::int32_t> cell_start_;
  std::vector<std::int32_t> cell_items_;
  std::vector<const FieldObstacle*> all_obstacles_;

  // Query scratch: `nearby` is called for every moving unit every tick.
  mutable std::vector<const FieldObstacle*> found_;
  mutable std::vector<std::uint32_t> seen_;
  mutable std::uint32_t query_ = 0;

  std::vector<FieldPoint> travel_remainders_;  // by uid; (0, 0) when none
};

}  // namespace brevanox
