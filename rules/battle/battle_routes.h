#pragma once
// Grid routes around obstacles and the recovery of units stuck in a crowd,
// on top of the battle's navigation.
//
// A ground unit that cannot go straight to its goal follows a route over a
// grid of 20-unit cells, preferably to a cell from which it reaches and sees
// its target. A unit that keeps trying to move without getting anywhere is
// marked for crowd recovery: its routes then treat nearby allies as obstacles.
//
// Everything is whole numbers and fixed orders, so every peer that replays a
// battle gets the same routes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/core/grid_astar.h"
#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_unit.h"
#include "rules/maps/field_obstacle.h"

namespace brevanox {

// (mover, target) -> true when the mover, standing where its record says,
// sees the target.
using SightTest = std::function<bool(const BattleUnit&, const BattleUnit&)>;

// An ally standing in the way of a unit in crowd recovery: a box at the
// ally's position with its footprint + the spacing gap as half extents.
// Field coordinates stay far below 32768, so 16 bits hold them; routes of a
// large army keep hundreds of these each.
struct CrowdObstacle {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t obstacle_x = 0;
  std::int16_t obstacle_y = 0;
  friend bool operator==(const CrowdObstacle&, const CrowdObstacle&) = default;
};

// A crowd's boxes, bucketed by x so that a query looks only at the boxes
// whose x range can meet it. Every rule over a crowd is a yes/no over all
// its boxes that no box order changes, so the order is free to choose.
class CrowdList {
 public:
  // Buckets are 32 field units wide (x >> 5).
  static constexpr int BUCKET_SHIFT = 5;

  CrowdList() = default;
  explicit CrowdList(const std::vector<CrowdObstacle>& boxes) { assign(boxes); }
  // Rebuilds the list from `boxes`, reusing its storage.
  void assign(const std::vector<CrowdObstacle>& boxes);
  void swap(CrowdList& other) noexcept;

  bool empty() const { return boxes_.empty(); }
  std::size_t size() const { return boxes_.size(); }
  // By bucket, and within a bucket in the order given.
  const std::vector<CrowdObstacle>& boxes() const { return boxes_; }
  void clear() { *this = CrowdList(); }

  // Calls visit(box) for every box whose x range, grown by padding_x, may
  // meet [low_x, high_x] (and perhaps a few more); stops and returns false
  // as soon as visit returns false.
  template <class Visit>
  bool each_near(int low_x, int high_x, int padding_x, Visit&& visit) const {
    if (boxes_.empty()) return true;
    const int reach = max_half_x_ + padding_x;
    const int first = std::max((low_x - reach) >> BUCKET_SHIFT, first_bucket_) - first_bucket_;
    const int last =
        std::min((high_x + reach) >> BUCKET_SHIFT, first_bucket_ + static_cast<int>(starts_.size()) - 2) -
        first_bucket_;
    if (first > last) return true;
    const auto end = static_cast<std::size_t>(starts_[static_cast<std::size_t>(last) + 1]);
    for (auto i = static_cast<std::size_t>(starts_[static_cast<std::size_t>(first)]); i < end; ++i) {
      if (!visit(boxes_[i])) return false;
    }
    return true;
  }

  friend bool operator==(const CrowdList& a, const CrowdList& b) { return a.boxes_ == b.boxes_; }

 private:
  std::vector<CrowdObstacle> boxes_;
  std::vector<std::int32_t> starts_;  // per bucket from first_bucket_: first index; one extra end
  int first_bucket_ = 0;
  int max_half_x_ = 0;
};

// One unit's route. `goal` and `path` cells count from (0, 0) on the grid of
// the unit's footprint.
struct GridRoute {
  GridCell goal{-1, -1};
  int target = -1;  // uid of the target the route was made for
  std::vector<GridCell> path;  // start to end, both included; may be empty
  int cursor = 0;  // index in `path` of the cell the unit heads for
  CrowdList crowd;  // the allies it was made around, if any
  friend bool operator==(const GridRoute&, const GridRoute&) = default;
};

// Where a unit stood when its progress was last sampled.
struct ProgressSample {
  FieldPoint point;
  int tick = -1;  // -1: no sample
  friend bool operator==(const ProgressSample&, const ProgressSample&) = default;
};

class battle_routes {
 public:
  static constexpr int STEP = battle_navigation::STEP;
  // Cell (c, r) stands at (ORIGIN + STEP * c, ORIGIN + STEP * r).
  static constexpr int ORIGIN = battle_navigation::MARGIN;
  static constexpr GridCell NO_CELL{-1, -1};
  // Grids keep terrain this much further from a unit than its footprint.
  static constexpr FieldPoint GRID_ROOM{10, 10};
  // The straight way must be clear by this much more than the footprint.
  static constexpr FieldPoint STRAIGHT_ROOM{10, 10};
  // A shortcut must be clear by this much more than the footprint.
  static constexpr FieldPoint SHORTCUT_ROOM{2, 2};
  // Units attacking a structure aim this far beyond its grown body.
  static constexpr int STRUCTURE_APPROACH = 25;
  // A route is made afresh once its goal moved further than this.
  static constexpr int STALE_DISTANCE = 160;
  // Squared distance within which a waypoint counts as reached.
  static constexpr int WAYPOINT_REACHED = 4;
  static constexpr int PROGRESS_TICKS = 20;
  // Less than this squared distance in PROGRESS_TICKS ticks is being stuck.
  static constexpr int PROGRESS_DISTANCE_SQUARED = 100;
  // Allies within this many units across and along y form a crowd.
  static constexpr FieldPoint CROWD_REACH{500, 350};
  // Rings searched for a start cell amid a crowd (limit 12: rings 1 to 11).
  static constexpr int CROWD_RING_LIMIT = 12;
  static constexpr int BOXED_IN = 15;
  // Firing probes: sixteenths of a turn from +x toward +y, radius 100. Fixed
  // whole numbers so every peer probes the same points.
  static constexpr std::array<FieldPoint, 16> FIRING_PROBES = {{
      {100, 0}, {92, 38}, {71, 71}, {38, 92}, {0, 100}, {-38, 92}, {-71, 71}, {-92, 38},
      {-100, 0}, {-92, -38}, {-71, -71}, {-38, -92}, {0, -100}, {38, -92}, {71, -71}, {92, -38},
  }};
  // Probes stand at this percentage of the unit's reach.
  static constexpr int PROBE_PERCENT = 85;

  // The navigation (and the unit list it holds) must outlive this object.
  explicit battle_routes(battle_navigation& navigation);

  battle_navigation& navigation() { return *navigation_; }
  const battle_navigation& navigation() const { return *navigation_; }

  // The path grid for a clearance: built on first request and kept until the
  // navigation's obstacles change.
  grid_astar& grid_for(FieldPoint padding);
  // Builds the grid of every ground unit's footprint ahead of the first
  // tick, waiting ambushers included, so that no tick has to. A grid follows
  // from the obstacles alone, so when it is built changes nothing.
  void prepare_grids();

  // A free cell near `point`, or NO_CELL. With `require_access` the unit must
  // be able to step straight from the point to the cell, past terrain and
  // the crowd; a non-empty `zone` restricts the cell positions to it.
  GridCell nearest_cell(FieldPoint point, const grid_astar& grid, FieldPoint padding, bool require_access = false,
                        FieldRect zone = {}, const CrowdList& crowd = {}) const;

  // The unit's move (dx, dy) for this tick toward `target` (an enemy to
  // attack or an ally to follow). `sight` tells whether a target can be seen
  // from a point; without it routes end at the cell nearest the goal.
  FieldPoint move_delta(const BattleUnit& unit, const BattleUnit& target, const SightTest& sight = {});

  // Called for every unit at the end of every tick: `moving` tells whether a
  // move was asked of it in this tick.
  void observe_motion(const BattleUnit& unit, bool moving, int tick);

  bool crowd_recovery(int uid) const;
  // The unit's stored route, or nullptr.
  const GridRoute* route(int uid) const;
  ProgressSample progress(int uid) const;

  // 64-bit digest of the routes, samples and marks: all of this object's
  // state that decides later ticks (the grids follow from the obstacles).
  std::uint64_t digest() const;

 private:
  // The crowd parts below are reached by tests through
  // battle_routes_internal.h.
  friend struct battle_routes_internal;

  // Allies around the unit as boxes of their footprint + the spacing gap.
  CrowdList _crowd_obstacles(const BattleUnit& unit) const;
  // The same into `out`, reusing its storage.
  void _crowd_obstacles(const BattleUnit& unit, CrowdList& out) const;
  // Bits 1, 2, 4, 8: moves left, right, up, down barred by the crowd.
  static int _crowd_escape_mask(FieldPoint point, FieldPoint padding, const CrowdList& crowd);
  bool _crowd_segment_clear(FieldPoint from, FieldPoint to, FieldPoint padding, const CrowdList& crowd) const;
  // The route's cells into `path` (emptied first; empty for none).
  void _crowd_path(grid_astar& grid, GridCell start, GridCell finish, FieldPoint padding, const CrowdList& crowd,
                   const BattleUnit& unit, const BattleUnit& target, const SightTest& sight,
                   std::vector<GridCell>& path);

  struct GridEntry {
    grid_astar grid;
    bool built = false;
    // Per cell the number of its connected region of free cells, -1 when
    // solid. Crowd marks only ever split regions, so cells in different
    // regions have no path between them, crowd or not.
    std::vector<std::int32_t> region;
  };

  // Drops grids and routes when the navigation rebuilt its obstacles.
  void _sync();
  void _build(grid_astar& grid, FieldPoint padding) const;
  void _label_regions(GridEntry& entry);
  // Whether the two free cells may be joined by a path: false only when they
  // lie in different regions of one of this object's grids.
  bool _joined(const grid_astar& grid, GridCell a, GridCell b) const;
  GridRoute* _stored(int uid);
  void _drop_route(int uid);
  // Index of the end fewest grid steps from `from` (the earliest on ties),
  // or -1 when none can be reached.
  int _nearest_end(const grid_astar& grid, GridCell from, const std::vector<GridCell>& ends);

  battle_navigation* navigation_;
  bool modern_;  // a current three-player map: its field triangle bounds the grids
  std::uint32_t revision_;
  std::map<std::pair<int, int>, GridEntry> grids_;  // by clearance
  std::vector<GridRoute> routes_;               // by uid
  std::vector<std::uint8_t> has_route_;
  std::vector<ProgressSample> progress_;
  std::vector<std::uint8_t> crowd_recovery_;

  // Scratch of the probe search, reused between calls.
  BattleUnit probe_unit_;
  std::vector<GridCell> probe_cells_;
  std::vector<std::uint32_t> visit_stamp_;
  std::vector<std::int32_t> frontier_;
  std::vector<std::int32_t> next_frontier_;
  std::vector<std::int32_t> end_of_cell_;
  std::uint32_t visit_ = 0;
  std::vector<GridCell> crowd_cells_;
  // A new route is made in these and then swapped with the unit's own, so a
  // route's storage passes from route to route instead of being allocated.
  std::vector<GridCell> path_scratch_;
  CrowdList crowd_scratch_;
  mutable std::vector<CrowdObstacle> box_scratch_;

  // The ground allies that can crowd a unit, as they stand in the current
  // tick: bucketed by x (uid order within a bucket) and made at the tick's
  // first crowd. The battle changes no position, hit points or arrival
  // between its units' turns, where routes are planned, and it calls
  // observe_motion for the new tick before the next turns, so one picture
  // serves every unit that plans in a tick.
  struct Ally {
    CrowdObstacle box;
    std::int32_t uid;
    std::int32_t team;
  };
  void _take_allies() const;
  mutable std::vector<Ally> allies_;
  mutable std::vector<std::int32_t> ally_starts_;  // per x bucket: first index; one extra end
  mutable std::uint64_t allies_epoch_ = 0;         // 0: not taken
  std::uint64_t epoch_ = 1;                        // grows with every new tick seen
  int last_tick_ = -1;
};

}  // namespace brevanox
