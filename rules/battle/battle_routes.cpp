/*
 * Moves ground units toward their targets around obstacles and, when stuck, around their own team.
 * move_delta goes straight where it can; otherwise it plans a path on a grid cached per footprint,
 * stores it by uid and follows it tick after tick. observe_motion samples progress and marks a
 * unit that barely moves, which makes the next plan treat nearby allies as boxes. Those allies
 * come from one picture per epoch, and observe_motion starts a new epoch when the tick changes.
 * Grids and routes are dropped by _sync once the navigation's revision differs.
 */
#include "rules/battle/battle_routes.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <limits>

#include "platform/core/int_math.h"
#include "platform/core/state_digest.h"
#include "rules/battle/battle_spacing.h"
#include "rules/maps/terrain_shape42.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox {
namespace {

int _sign(int value) { return (value > 0) - (value < 0); }

// The path finder's moves: the four side neighbours.
constexpr GridCell SIDE_STEPS[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// visit(index) for every free side neighbour of the cell at `index`.
template <class Visit>
void _each_free_neighbour(const grid_astar& grid, std::int32_t index, Visit&& visit) {
  // Cells are numbered row by row: with 10 columns, index 23 is column 3, row 2. No bounds test is
  // made here, so the loop relies on is_solid answering true beyond the grid; otherwise column -1
  // would become the last cell of the row before.
  const int columns = grid.columns();
  const int cx = index % columns;
  const int cy = index / columns;
  for (const GridCell step : SIDE_STEPS) {
    const int nx = cx + step.x;
    const int ny = cy + step.y;
    if (!grid.is_solid(nx, ny)) visit(static_cast<std::size_t>(ny * columns + nx));
  }
}

std::int64_t _squared_length(FieldPoint from, FieldPoint to) {
  const std::int64_t dx = std::int64_t{to.x} - from.x;
  const std::int64_t dy = std::int64_t{to.y} - from.y;
  return dx * dx + dy * dy;
}

FieldPoint _add(FieldPoint a, FieldPoint b) { return {a.x + b.x, a.y + b.y}; }

FieldPoint _position(const BattleUnit& unit) { return {unit.x, unit.y}; }

FieldPoint _cell_point(const grid_astar& grid, GridCell cell) {
  const GridPoint p = grid.cell_position(cell);
  return {p.x, p.y};
}

bool _in_zone(FieldPoint point, const FieldRect& zone) {
  if (zone.size.x <= 0 || zone.size.y <= 0) return true;  // no area: no restriction
  return point.x >= zone.position.x && point.x < zone.position.x + zone.size.x && point.y >= zone.position.y &&
         point.y < zone.position.y + zone.size.y;
}

// The cells whose positions lie in the box grown by `padding`.
template <class Box>
GridSpan _grown_cells(const grid_astar& grid, const Box& obstacle, FieldPoint padding) {
  const std::int64_t half_x = std::int64_t{obstacle.obstacle_x} + padding.x;
  const std::int64_t half_y = std::int64_t{obstacle.obstacle_y} + padding.y;
  return grid.cells_within(obstacle.x - half_x, obstacle.y - half_y, obstacle.x + half_x, obstacle.y + half_y);
}

// Where `point` stands against a crowd box grown by `padding`: inside it or
// not, and along which axis it lies (x unless the offset is relatively
// larger along y).
struct CrowdSide {
  bool inside;
  bool along_x;
  FieldPoint offset;
};

// Compares ox / extent_x with oy / extent_y by cross-multiplying, which avoids division. With
// extents 40 and 20 an offset of (30, 16) gives 600 against 640, so the point lies along y; a tie
// goes to x. Points on the edge count as inside.
CrowdSide _crowd_side(FieldPoint point, FieldPoint padding, const CrowdObstacle& box) {
  const std::int64_t extent_x = std::int64_t{box.obstacle_x} + padding.x;
  const std::int64_t extent_y = std::int64_t{box.obstacle_y} + padding.y;
  const FieldPoint offset{point.x - box.x, point.y - box.y};
  const std::int64_t ox = std::abs(offset.x);
  const std::int64_t oy = std::abs(offset.y);
  return {ox <= extent_x && oy <= extent_y, ox * extent_y >= oy * extent_x, offset};
}


}  // namespace

// Sorts the boxes into buckets by the x of their centres. As a box may reach into neighbouring
// buckets, the largest half width is kept along with them.
void CrowdList::assign(const std::vector<CrowdObstacle>& boxes) {
  boxes_.clear();
  starts_.clear();
  first_bucket_ = 0;
  max_half_x_ = 0;
  if (boxes.empty()) return;
  // A counting sort by bucket keeps the given order within each bucket.
  int first = boxes.front().x >> BUCKET_SHIFT;
  int last = first;
  for (const CrowdObstacle& box : boxes) {
    first = std::min(first, box.x >> BUCKET_SHIFT);
    last = std::max(last, box.x >> BUCKET_SHIFT);
    max_half_x_ = std::max<int>(max_half_x_, box.obstacle_x);
  }
  first_bucket_ = first;
  // One start per bucket and a closing end: buckets 2 to 4 need four entries. Counts go one slot
  // up, so the running sum leaves each bucket's start in its own slot.
  starts_.assign(static_cast<std::size_t>(last - first) + 2, 0);
  for (const CrowdObstacle& box : boxes) ++starts_[static_cast<std::size_t>((box.x >> BUCKET_SHIFT) - first) + 1];
  for (std::size_t b = 1; b < starts_.size(); ++b) starts_[b] += starts_[b - 1];
  boxes_.resize(boxes.size());
  // Each bucket's start moves up as it fills, to the next bucket's start;
  // shifting them back by one bucket restores them.
  for (const CrowdObstacle& box : boxes) {
    boxes_[static_cast<std::size_t>(starts_[static_cast<std::size_t>((box.x >> BUCKET_SHIFT) - first)]++)] = box;
  }
  for (std::size_t b = starts_.size() - 1; b > 0; --b) starts_[b] = starts_[b - 1];
  starts_[0] = 0;
}

void CrowdList::swap(CrowdList& other) noexcept {
  boxes_.swap(other.boxes_);
  starts_.swap(other.starts_);
  std::swap(first_bucket_, other.first_bucket_);
  std::swap(max_half_x_, other.max_half_x_);
}

battle_routes::battle_routes(battle_navigation& navigation)
    : navigation_(&navigation),
      modern_(triangular_maps42::modern(navigation.battlefield())),
      revision_(navigation.revision()) {
  const std::size_t count = navigation.members().size();
  routes_.resize(count);
  has_route_.assign(count, 0);
  progress_.resize(count);
  crowd_recovery_.assign(count, 0);
  // The searches' scratch at its largest (every unit, every grid cell), so
  // that the first crowd or route of a battle allocates no more than a later
  // one.
  const FieldPoint bounds = navigation.bounds();
  const auto count_of = [](int size) {
    return static_cast<std::size_t>(std::max<std::int64_t>(floor_div(std::int64_t{size} - 2 * ORIGIN, STEP) + 1, 1));
  };
  const std::size_t cells = count_of(bounds.x) * count_of(bounds.y);
  allies_.reserve(count);
  ally_starts_.reserve(static_cast<std::size_t>(std::max(0, bounds.x >> CrowdList::BUCKET_SHIFT)) + 2);
  box_scratch_.reserve(count);
  probe_cells_.reserve(FIRING_PROBES.size());
  crowd_cells_.reserve(cells);
  frontier_.reserve(cells);
  next_frontier_.reserve(cells);
  visit_stamp_.reserve(cells);
  end_of_cell_.reserve(cells);
  path_scratch_.reserve(cells);
}

// Brings derived data in line with the obstacles. Grids are only flagged, so that each footprint
// rebuilds when next asked for, while routes go at once because their cells may now lie in an
// obstacle.
void battle_routes::_sync() {
  if (navigation_->revision() == revision_) return;
  revision_ = navigation_->revision();
  for (auto& [padding, entry] : grids_) entry.built = false;
  for (std::size_t uid = 0; uid < has_route_.size(); ++uid) _drop_route(static_cast<int>(uid));
}

// Units with equal footprints share one grid. Callers must pass on this reference and not a copy,
// since _joined finds the region labels by the grid's address.
grid_astar& battle_routes::grid_for(FieldPoint padding) {
  _sync();
  auto [it, made] = grids_.try_emplace({padding.x, padding.y});
  GridEntry& entry = it->second;
  if (made) {
    const FieldPoint bounds = navigation_->bounds();
    const auto count = [](int size) { return static_cast<int>(floor_div(std::int64_t{size} - 2 * ORIGIN, STEP) + 1); };
    entry.grid = grid_astar(count(bounds.x), count(bounds.y), STEP, ORIGIN, ORIGIN);
  }
  if (!entry.built) {
    _build(entry.grid, padding);
    _label_regions(entry);
    entry.built = true;
  }
  return entry.grid;
}

void battle_routes::prepare_grids() {
  for (const BattleUnit& unit : navigation_->members()) {
    if (!unit.is_air() && !unit.stationary) grid_for(battle_spacing::footprint(unit));
  }
}

// Flood-fills the free cells so that two of them share a number exactly when side steps join them;
// solid cells keep -1. A wall across the whole grid gives regions 0 and 1. Must run after _build,
// whose solid marks it reads.
void battle_routes::_label_regions(GridEntry& entry) {
  const grid_astar& grid = entry.grid;
  const int columns = grid.columns();
  const auto cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(grid.rows());
  entry.region.assign(cells, -1);
  std::int32_t regions = 0;
  for (std::size_t seed = 0; seed < cells; ++seed) {
    const int sx = static_cast<int>(seed % static_cast<std::size_t>(columns));
    const int sy = static_cast<int>(seed / static_cast<std::size_t>(columns));
    if (entry.region[seed] >= 0 || grid.is_solid(sx, sy)) continue;
    entry.region[seed] = regions;
    frontier_.assign(1, static_cast<std::int32_t>(seed));
    while (!frontier_.empty()) {
      const std::int32_t index = frontier_.back();
      frontier_.pop_back();
      _each_free_neighbour(grid, index, [&](std::size_t next) {
        if (entry.region[next] >= 0) return;
        // Labelled when pushed, not when popped, so that no cell enters the stack twice.
        entry.region[next] = regions;
        frontier_.push_back(static_cast<std::int32_t>(next));
      });
    }
    ++regions;
  }
}

// Spares a search that must fail: false proves that no path exists, while true only says that the
// obstacles leave one open, as labels ignore the crowd that _crowd_path marks for a while. An
// unlabelled grid answers true and leaves the decision to the search.
bool battle_routes::_joined(const grid_astar& grid, GridCell a, GridCell b) const {
  for (const auto& item : grids_) {
    const GridEntry& entry = item.second;
    if (&entry.grid != &grid || !entry.built) continue;
    const auto at = [&](GridCell cell) {
      return entry.region[static_cast<std::size_t>(cell.y * grid.columns() + cell.x)];
    };
    return grid.in_bounds(a) && grid.in_bounds(b) && at(a) == at(b);
  }
  return true;
}

void battle_routes::_build(grid_astar& grid, FieldPoint padding) const {
  grid.clear_solid();
  const FieldPoint room = _add(padding, GRID_ROOM);
  if (modern_) {
    for (int cy = 0; cy < grid.rows(); ++cy) {
      for (int cx = 0; cx < grid.columns(); ++cx) {
        if (!navigation_->boundary_clear(_cell_point(grid, {cx, cy}), room)) grid.set_solid(cx, cy, true);
      }
    }
  }
  for (const FieldObstacle& obstacle : navigation_->obstacles()) {
    // The grown box picks the candidate cells cheaply; the shape test then decides, so a cell in a
    // corner the shape leaves open stays free.
    const GridSpan span = _grown_cells(grid, obstacle, room);
    for (int cx = span.first_x; cx <= span.last_x; ++cx) {
      for (int cy = span.first_y; cy <= span.last_y; ++cy) {
        if (terrain_shape42::point_hit(_cell_point(grid, {cx, cy}), room, obstacle)) grid.set_solid(cx, cy, true);
      }
    }
  }
}

// Looks at the closest cell, then at square rings around it, and returns the nearest candidate of
// the first ring that has one. This need not be the nearest overall: counted from the centre, a
// corner of ring 3 is about 4.2 steps away, a side cell of ring 4 only 4. With require_access the
// cell must also be reachable in a straight line, past terrain and crowd.
GridCell battle_routes::nearest_cell(FieldPoint point, const grid_astar& grid, FieldPoint padding, bool require_access,
                                     FieldRect zone, const CrowdList& crowd) const {
  int mask = 0;
  if (require_access) {
    for (const FieldObstacle* obstacle : navigation_->nearby(point, point, padding)) {
      if (terrain_shape42::point_hit(point, padding, *obstacle)) return NO_CELL;  // standing in an obstacle
    }
    mask = _crowd_escape_mask(point, padding, crowd);
  }
  const auto reachable = [&](FieldPoint to) {
    return !require_access ||
           (navigation_->segment_clear(point, to, padding) && _crowd_segment_clear(point, to, padding, crowd));
  };

  const GridCell centre = grid.nearest_cell(point.x, point.y);
  if (!grid.is_solid(centre)) {
    const FieldPoint at = _cell_point(grid, centre);
    if (_in_zone(at, zone) && reachable(at)) return centre;
  }

  // Without a crowd the rings cover the whole grid from whatever centre. With one the search stops
  // at CROWD_RING_LIMIT and may return NO_CELL although free cells lie farther out.
  const int limit = crowd.empty() ? std::max(grid.columns(), grid.rows()) : CROWD_RING_LIMIT;
  for (int radius = 1; radius < limit; ++radius) {
    GridCell best = NO_CELL;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    const auto consider = [&](int cx, int cy) {
      if (grid.is_solid(cx, cy)) return;
      const FieldPoint at = _cell_point(grid, {cx, cy});
      if (!_in_zone(at, zone)) return;
      const int dx = at.x - point.x;
      const int dy = at.y - point.y;
      // Each bit bars a direction that leads deeper into an ally's box: 1 bars moves to lower x, 2
      // to higher x, 4 to lower y and 8 to higher y.
      if (((mask & 1) != 0 && dx < 0) || ((mask & 2) != 0 && dx > 0) || ((mask & 4) != 0 && dy < 0) ||
          ((mask & 8) != 0 && dy > 0)) {
        return;
      }
      const std::int64_t distance = _squared_length(point, at);
      // Ties keep the cell met first, so a cell no nearer needs no access test.
      if (distance >= best_distance || !reachable(at)) return;
      best = {cx, cy};
      best_distance = distance;
    };
    const int first_column = std::max(0, centre.x - radius);
    const int last_column = std::min(grid.columns() - 1, centre.x + radius);
    for (int cx = first_column; cx <= last_column; ++cx) {
      // Only the outline of the ring is visited: the two outer columns in full, the others at
      // their first and last row.
      if (cx == centre.x - radius || cx == centre.x + radius) {
        const int first_row = std::max(0, centre.y - radius);
        const int last_row = std::min(grid.rows() - 1, centre.y + radius);
        for (int cy = first_row; cy <= last_row; ++cy) consider(cx, cy);
      } else {
        if (centre.y - radius >= 0) consider(cx, centre.y - radius);
        if (centre.y + radius < grid.rows()) consider(cx, centre.y + radius);
      }
    }
    if (best != NO_CELL) return best;
  }
  return NO_CELL;
}

FieldPoint battle_routes::move_delta(const BattleUnit& unit, const BattleUnit& target, const SightTest& sight) {
  if (unit.stationary) return {0, 0};
  _sync();
  const FieldPoint p = battle_spacing::footprint(unit);
  const FieldPoint position = _position(unit);
  FieldPoint goal = _position(target);
  const bool marked = crowd_recovery(unit.uid);
  if (unit.is_air() || (!marked && !navigation_->active())) return navigation_->travel_delta(unit, goal);

  if (target.stationary) {
    // Aim at the side of the structure that faces the unit, just beyond it.
    const std::int64_t extent_x = std::int64_t{target.obstacle_x} + p.x + STRUCTURE_APPROACH;
    const std::int64_t extent_y = std::int64_t{target.obstacle_y} + p.y + STRUCTURE_APPROACH;
    const int dx = unit.x - target.x;
    const int dy = unit.y - target.y;
    // The comparison is by relative offset, as in _crowd_side. For a target at (500, 300) with
    // extents 60 and 40 and a unit at (300, 250), 200 * 40 exceeds 50 * 60, so the goal becomes
    // (440, 300).
    if (std::int64_t{std::abs(dx)} * extent_y > std::int64_t{std::abs(dy)} * extent_x) {
      goal.x = static_cast<int>(target.x + _sign(dx) * extent_x);
    } else {
      goal.y = static_cast<int>(target.y + _sign(dy) * extent_y);
    }
  }

  GridRoute* stored = _stored(unit.uid);
  // A unit that already has a route stays on it even when the straight line opens up, and a marked
  // unit must plan, since this test knows nothing of allies.
  if (!marked && stored == nullptr && navigation_->segment_clear(position, goal, _add(p, STRAIGHT_ROOM))) {
    return navigation_->travel_delta(unit, goal);
  }

  grid_astar& grid = grid_for(p);
  const GridCell finish = nearest_cell(goal, grid, p);
  if (finish == NO_CELL) return {0, 0};

  // A route outlives a change of target as long as the new goal is close to the old goal cell; it
  // goes stale when the target it was made for has died or the goal has drifted beyond
  // STALE_DISTANCE.
  const auto stale = [&] {
    if (stored == nullptr) return true;
    const auto& members = navigation_->members();
    if (stored->target >= 0 && static_cast<std::size_t>(stored->target) < members.size() &&
        members[static_cast<std::size_t>(stored->target)].hp <= 0) {
      return true;
    }
    return _squared_length(_cell_point(grid, stored->goal), goal) >
           std::int64_t{STALE_DISTANCE} * STALE_DISTANCE;
  };
  if (stale()) {
    // The start must be reachable in a straight line, or the unit could be led to a cell behind a
    // wall.
    const GridCell start = nearest_cell(position, grid, p, true);
    if (start == NO_CELL) return {0, 0};  // a stale route stays until replaced
    CrowdList& crowd = crowd_scratch_;
    std::vector<GridCell>& path = path_scratch_;
    crowd.assign({});
    if (marked) _crowd_obstacles(unit, crowd);
    _crowd_path(grid, start, finish, p, crowd, unit, target, sight, path);
    // Allies may close every way for the moment, so the second try ignores them. The route then
    // stores an empty crowd, and its shortcuts ignore them too.
    if (path.empty() && !crowd.empty()) {
      crowd.assign({});
      _crowd_path(grid, start, finish, p, crowd, unit, target, sight, path);
    }
    const auto slot = static_cast<std::size_t>(unit.uid);
    GridRoute& route = routes_[slot];
    // Stored even when the path is empty: the unit then waits on it and does not search again
    // every tick. The swaps give the slot's old buffers back to the scratch.
    route.goal = finish;
    route.target = target.uid;
    route.path.swap(path);
    route.cursor = 0;
    route.crowd.swap(crowd);
    has_route_[slot] = 1;
    stored = &route;
  }

  GridRoute& route = *stored;
  if (route.path.empty()) return {0, 0};  // waits until stale or found stuck

  const int last = static_cast<int>(route.path.size()) - 1;
  // Cuts corners by jumping to the farthest cell with a clear line: from cursor 2 on a path of 10
  // cells it tries 9 down to 3. The cursor never goes back.
  for (int index = last; index > route.cursor; --index) {
    const FieldPoint at = _cell_point(grid, route.path[static_cast<std::size_t>(index)]);
    if (navigation_->segment_clear(position, at, _add(p, SHORTCUT_ROOM)) &&
        _crowd_segment_clear(position, at, p, route.crowd)) {
      route.cursor = index;
      break;
    }
  }

  while (route.cursor <= last) {
    const FieldPoint waypoint = _cell_point(grid, route.path[static_cast<std::size_t>(route.cursor)]);
    // WAYPOINT_REACHED is a squared distance. Several reached cells may be skipped in one call;
    // running off the end drops the route, and the next call starts over.
    if (_squared_length(position, waypoint) <= WAYPOINT_REACHED) {
      ++route.cursor;
      continue;
    }
    // Tested with the bare footprint, so a unit close to a wall keeps its route as long as it
    // fits. If the line is blocked, it loses the route and plans again on the next call.
    if (!navigation_->segment_clear(position, waypoint, p)) {
      _drop_route(unit.uid);
      return {0, 0};
    }
    return navigation_->travel_delta(unit, waypoint);
  }
  _drop_route(unit.uid);
  return {0, 0};
}

// Keeps one position sample per unit and compares it after PROGRESS_TICKS. A mark for crowd
// recovery survives later good samples: it goes only when the unit stops, dies or is in the air.
void battle_routes::observe_motion(const BattleUnit& unit, bool moving, int tick) {
  _sync();
  if (tick != last_tick_) {
    last_tick_ = tick;
    ++epoch_;  // positions have moved on: the next crowd takes a new picture
  }
  if (unit.uid < 0 || static_cast<std::size_t>(unit.uid) >= progress_.size()) return;
  const auto slot = static_cast<std::size_t>(unit.uid);
  const bool dead = unit.hp <= 0;
  if (dead || !moving) navigation_->forget_remainder(unit.uid);
  if (dead || !moving || unit.is_air()) {
    progress_[slot] = ProgressSample{};
    crowd_recovery_[slot] = 0;
    _drop_route(unit.uid);
    return;
  }
  ProgressSample& sample = progress_[slot];
  const FieldPoint position = _position(unit);
  if (sample.tick < 0) {
    sample = {position, tick};
    return;
  }
  if (tick - sample.tick < PROGRESS_TICKS) return;
  if (_squared_length(sample.point, position) < PROGRESS_DISTANCE_SQUARED) {
    crowd_recovery_[slot] = 1;
    _drop_route(unit.uid);
  }
  sample = {position, tick};
}

bool battle_routes::crowd_recovery(int uid) const {
  return uid >= 0 && static_cast<std::size_t>(uid) < crowd_recovery_.size() &&
         crowd_recovery_[static_cast<std::size_t>(uid)] != 0;
}

const GridRoute* battle_routes::route(int uid) const {
  if (uid < 0 || static_cast<std::size_t>(uid) >= has_route_.size()) return nullptr;
  // A route that the obstacles' last change made stale is gone already.
  if (navigation_->revision() != revision_) return nullptr;
  return has_route_[static_cast<std::size_t>(uid)] != 0 ? &routes_[static_cast<std::size_t>(uid)] : nullptr;
}

ProgressSample battle_routes::progress(int uid) const {
  if (uid < 0 || static_cast<std::size_t>(uid) >= progress_.size()) return {};
  return progress_[static_cast<std::size_t>(uid)];
}

// Skips the revision test that route makes, so callers must have run _sync first.
GridRoute* battle_routes::_stored(int uid) {
  if (uid < 0 || static_cast<std::size_t>(uid) >= has_route_.size()) return nullptr;
  return has_route_[static_cast<std::size_t>(uid)] != 0 ? &routes_[static_cast<std::size_t>(uid)] : nullptr;
}

void battle_routes::_drop_route(int uid) {
  if (uid < 0 || static_cast<std::size_t>(uid) >= has_route_.size()) return;
  const auto slot = static_cast<std::size_t>(uid);
  if (has_route_[slot] == 0) return;
  has_route_[slot] = 0;
  GridRoute& route = routes_[slot];
  route.path.clear();
  route.crowd.assign({});  // keeps its storage for the unit's next route
  route.cursor = 0;
}

// Pictures the eligible units of all teams, in buckets by x, so that many crowd queries in one
// epoch share one pass over the list. Positions beyond the field go into the edge buckets.
// Coordinates are narrowed to 16 bits and must lie between -32768 and 32767.
void battle_routes::_take_allies() const {
  const std::vector<BattleUnit>& members = navigation_->members();
  const int buckets = std::max(0, navigation_->bounds().x >> CrowdList::BUCKET_SHIFT) + 1;
  const auto bucket_of = [buckets](int x) { return std::clamp(x >> CrowdList::BUCKET_SHIFT, 0, buckets - 1); };
  ally_starts_.assign(static_cast<std::size_t>(buckets) + 1, 0);
  const auto eligible = [](const BattleUnit& u) { return u.hp > 0 && u.active && !u.is_air() && !u.stationary; };
  for (const BattleUnit& u : members) {
    if (eligible(u)) ++ally_starts_[static_cast<std::size_t>(bucket_of(u.x)) + 1];
  }
  for (std::size_t b = 1; b < ally_starts_.size(); ++b) ally_starts_[b] += ally_starts_[b - 1];
  allies_.resize(static_cast<std::size_t>(ally_starts_.back()));
  // Each bucket's start moves up as it fills; shifted back afterwards.
  for (const BattleUnit& u : members) {
    if (!eligible(u)) continue;
    const FieldPoint size = _add(battle_spacing::footprint(u), battle_spacing::GAP);
    allies_[static_cast<std::size_t>(ally_starts_[static_cast<std::size_t>(bucket_of(u.x))]++)] = {
        {static_cast<std::int16_t>(u.x), static_cast<std::int16_t>(u.y), static_cast<std::int16_t>(size.x),
         static_cast<std::int16_t>(size.y)},
        u.uid,
        u.team};
  }
  for (std::size_t b = ally_starts_.size() - 1; b > 0; --b) ally_starts_[b] = ally_starts_[b - 1];
  ally_starts_[0] = 0;
  allies_epoch_ = epoch_;
}

CrowdList battle_routes::_crowd_obstacles(const BattleUnit& unit) const {
  CrowdList out;
  _crowd_obstacles(unit, out);
  return out;
}

void battle_routes::_crowd_obstacles(const BattleUnit& unit, CrowdList& out) const {
  // The picture is only as fresh as the epoch: allies must hold still from the first crowd query
  // until observe_motion opens the next one, which the check below asserts.
  if (allies_epoch_ != epoch_) _take_allies();
  const int last = static_cast<int>(ally_starts_.size()) - 2;
  // Clamped in the same way as in _take_allies, so that allies filed in the edge buckets are
  // found.
  const int first_bucket = std::clamp((unit.x - CROWD_REACH.x) >> CrowdList::BUCKET_SHIFT, 0, last);
  const int last_bucket = std::clamp((unit.x + CROWD_REACH.x) >> CrowdList::BUCKET_SHIFT, 0, last);
  std::vector<CrowdObstacle>& boxes = box_scratch_;
  boxes.clear();
  const auto end = static_cast<std::size_t>(ally_starts_[static_cast<std::size_t>(last_bucket) + 1]);
  for (auto i = static_cast<std::size_t>(ally_starts_[static_cast<std::size_t>(first_bucket)]); i < end; ++i) {
    const Ally& ally = allies_[i];
    if (ally.team != unit.team || ally.uid == unit.uid || std::abs(ally.box.x - unit.x) > CROWD_REACH.x ||
        std::abs(ally.box.y - unit.y) > CROWD_REACH.y) {
      continue;
    }
    boxes.push_back(ally.box);
  }
#ifndef NDEBUG
  // Checked builds prove the picture still shows the allies as they stand.
  std::vector<CrowdObstacle> scanned;
  for (const BattleUnit& ally : navigation_->members()) {
    if (std::abs(ally.x - unit.x) > CROWD_REACH.x || std::abs(ally.y - unit.y) > CROWD_REACH.y ||
        ally.team != unit.team || ally.uid == unit.uid || ally.hp <= 0 || !ally.active || ally.is_air() ||
        ally.stationary) {
      continue;
    }
    const FieldPoint size = _add(battle_spacing::footprint(ally), battle_spacing::GAP);
    scanned.push_back({static_cast<std::int16_t>(ally.x), static_cast<std::int16_t>(ally.y),
                       static_cast<std::int16_t>(size.x), static_cast<std::int16_t>(size.y)});
  }
  // Both lists go through CrowdList because the scan meets units in list order and the picture in
  // bucket order; its stable sort makes them comparable.
  assert(CrowdList(scanned) == CrowdList(boxes));
#endif
  out.assign(boxes);
}

// Collects the directions barred by the boxes that hold the point. For a box at (100, 100) with
// extents 40 and 40 and the point (110, 105), the offset lies along x and is positive, so bit 1 is
// set. A point exactly at a box's centre sets nothing for it.
int battle_routes::_crowd_escape_mask(FieldPoint point, FieldPoint padding, const CrowdList& crowd) {
  int mask = 0;
  crowd.each_near(point.x, point.x, padding.x, [&](const CrowdObstacle& box) {
    const CrowdSide side = _crowd_side(point, padding, box);
    if (!side.inside) return true;
    const int offset = side.along_x ? side.offset.x : side.offset.y;
    if (offset > 0) mask |= side.along_x ? 1 : 4;
    if (offset < 0) mask |= side.along_x ? 2 : 8;
    return true;
  });
  return mask;
}

bool battle_routes::_crowd_segment_clear(FieldPoint from, FieldPoint to, FieldPoint padding,
                                         const CrowdList& crowd) const {
  if (crowd.empty()) return true;
  // The answer is a yes/no over every box, so only boxes near the move are
  // visited; the others stand apart from it, and their only part is that
  // the terrain is tested once some box does not hold `from`.
  std::size_t holding = 0;
  FieldObstacle shape;
  shape.terrain = false;
  const bool clear = crowd.each_near(std::min(from.x, to.x), std::max(from.x, to.x), padding.x,
                                     [&](const CrowdObstacle& box) {
    const CrowdSide side = _crowd_side(from, padding, box);
    if (side.inside) {
      // Standing in the ally's box: only moves that head into it are barred.
      ++holding;
      const std::int64_t offset = side.along_x ? side.offset.x : side.offset.y;
      const std::int64_t move = side.along_x ? to.x - from.x : to.y - from.y;
      // An offset of 10 with a move of -5 gives -50 and is barred; moving away or only along the
      // other axis gives 0 or more and passes.
      return offset * move >= 0;
    }
    // Apart on an axis: the box cannot touch the move.
    const int grown_x = box.obstacle_x + padding.x;
    const int grown_y = box.obstacle_y + padding.y;
    if (std::max(from.x, to.x) < box.x - grown_x || std::min(from.x, to.x) > box.x + grown_x ||
        std::max(from.y, to.y) < box.y - grown_y || std::min(from.y, to.y) > box.y + grown_y) {
      return true;
    }
    shape.x = box.x;
    shape.y = box.y;
    shape.obstacle_x = box.obstacle_x;
    shape.obstacle_y = box.obstacle_y;
    return !terrain_shape42::segment_hit(from, to, padding, shape);
  });
  if (!clear) return false;
  // When each box holds the start, terrain is left to the callers, which both run segment_clear
  // before they get here.
  return holding == crowd.size() || navigation_->segment_clear(from, to, padding);
}

// Fills path, or leaves it empty when no way is found. The cached grid is altered during the
// search and must be restored before each return that follows the marking.
void battle_routes::_crowd_path(grid_astar& grid, GridCell start, GridCell finish, FieldPoint padding,
                                const CrowdList& crowd, const BattleUnit& unit, const BattleUnit& target,
                                const SightTest& sight, std::vector<GridCell>& path) {
  path.clear();
  const FieldPoint position = _position(unit);
  if (!crowd.empty() && _crowd_escape_mask(position, padding, crowd) == BOXED_IN) return;

  // The crowd is marked in the cached grid and freed again below, cheaper
  // than a copy of the grid.
  crowd_cells_.clear();
  for (const CrowdObstacle& box : crowd.boxes()) {
    const GridSpan span = _grown_cells(grid, box, padding);
    for (int cx = span.first_x; cx <= span.last_x; ++cx) {
      for (int cy = span.first_y; cy <= span.last_y; ++cy) {
        // Cells that are already solid are not recorded; freeing them afterwards would open
        // terrain in the cached grid.
        if (grid.is_solid(cx, cy)) continue;
        grid.set_solid(cx, cy, true);
        crowd_cells_.push_back({cx, cy});
      }
    }
  }
  const auto free_crowd = [&] {
    for (const GridCell cell : crowd_cells_) grid.set_solid(cell, false);
    crowd_cells_.clear();
  };

  // The given start was chosen without the crowd and may now be covered, so it is picked again
  // from the marked grid.
  if (!crowd.empty()) start = nearest_cell(position, grid, padding, true, {}, crowd);
  if (start == NO_CELL) {
    free_crowd();
    return;
  }

  // Prefers a cell from which the unit could already hit the target over walking up to it. A copy
  // of the unit is moved to each candidate for the sight test, so the real one stays untouched.
  if (sight) {
    probe_cells_.clear();
    probe_unit_ = unit;
    const std::int64_t reach = unit.reach;
    for (const FieldPoint d : FIRING_PROBES) {
      // y is halved because reach weighs it double: at reach 200 a spot 200 to the side and one
      // 100 above are both exactly at the limit.
      const FieldPoint point{static_cast<int>(target.x + d.x * reach * PROBE_PERCENT / 10000),
                             static_cast<int>(target.y + d.y * reach * PROBE_PERCENT / 20000)};
      const GridCell cell = nearest_cell(point, grid, padding);
      if (cell == NO_CELL || !_joined(grid, start, cell)) continue;  // no path there: skipped as an empty one
      const FieldPoint at = _cell_point(grid, cell);
      const std::int64_t dx = at.x - target.x;
      const std::int64_t dy = at.y - target.y;
      // Snapping to a cell can push a probe out of reach, so the range is tested again at the cell
      // itself.
      if (dx * dx + 4 * dy * dy > reach * reach) continue;
      probe_unit_.x = at.x;
      probe_unit_.y = at.y;
      if (!sight(probe_unit_, target)) continue;
      probe_cells_.push_back(cell);
    }
    // The path finder's paths are shortest, so the probe with the fewest
    // cells is the one nearest by grid steps; one breadth-first sweep finds
    // it, and only its path is asked for.
    const int chosen = _nearest_end(grid, start, probe_cells_);
    if (chosen >= 0) grid.find_path(start, probe_cells_[static_cast<std::size_t>(chosen)], path);
  }
  // Falls back to the target's own cell when no probe gives a path. A crowd box may have covered
  // that cell, hence the solid test.
  if (path.empty() && !grid.is_solid(finish) && _joined(grid, start, finish)) grid.find_path(start, finish, path);
  free_crowd();
}

int battle_routes::_nearest_end(const grid_astar& grid, GridCell from, const std::vector<GridCell>& ends) {
  if (ends.empty() || grid.is_solid(from)) return -1;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (ends[i] == from) return static_cast<int>(i);
  }
  const int columns = grid.columns();
  const auto cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(grid.rows());
  if (visit_stamp_.size() != cells) {
    visit_stamp_.assign(cells, 0);
    end_of_cell_.assign(cells, -1);
    visit_ = 0;
  }
  if (++visit_ == 0) {
    std::fill(visit_stamp_.begin(), visit_stamp_.end(), 0u);
    visit_ = 1;
  }
  const auto index_of = [columns](GridCell cell) { return static_cast<std::size_t>(cell.y * columns + cell.x); };
  // Earliest end per cell; several probes may share a cell.
  for (std::size_t i = ends.size(); i-- > 0;) end_of_cell_[index_of(ends[i])] = static_cast<std::int32_t>(i);

  int found = -1;
  frontier_.clear();
  frontier_.push_back(static_cast<std::int32_t>(index_of(from)));
  visit_stamp_[index_of(from)] = visit_;
  // found is tested only between levels, so a level is always finished: if ends 3 and 1 are
  // equally far, 1 wins even when 3 is met first.
  while (!frontier_.empty() && found < 0) {
    next_frontier_.clear();
    for (const std::int32_t index : frontier_) {
      _each_free_neighbour(grid, index, [&](std::size_t next) {
        if (visit_stamp_[next] == visit_) return;
        visit_stamp_[next] = visit_;
        const std::int32_t end = end_of_cell_[next];
        if (end >= 0 && (found < 0 || end < found)) found = end;
        next_frontier_.push_back(static_cast<std::int32_t>(next));
      });
    }
    std::swap(frontier_, next_frontier_);
  }
  // Only the touched cells are reset to -1, which the next call expects throughout.
  for (const GridCell end : ends) end_of_cell_[index_of(end)] = -1;
  return found;
}

// Folds the per-unit state into one number. A route outdated by an obstacle change counts as none,
// as in route. Path and crowd sizes go in before their contents, so that a cell cannot pass for
// part of a box.
std::uint64_t battle_routes::digest() const {
  state_digest d;
  const bool current = navigation_->revision() == revision_;
  for (std::size_t uid = 0; uid < has_route_.size(); ++uid) {
    const ProgressSample& sample = progress_[uid];
    d.add(sample.point.x, sample.point.y);
    d.add(sample.tick, crowd_recovery_[uid]);
    if (!current || has_route_[uid] == 0) {
      d.add(-1);
      continue;
    }
    const GridRoute& route = routes_[uid];
    d.add(route.goal.x, route.goal.y);
    d.add(route.target, route.cursor);
    d.add(static_cast<std::int64_t>(route.path.size()));
    for (const GridCell cell : route.path) d.add(cell.x, cell.y);
    d.add(static_cast<std::int64_t>(route.crowd.size()));
    for (const CrowdObstacle& box : route.crowd.boxes()) {
      d.add(box.x, box.y);
      d.add(box.obstacle_x, box.obstacle_y);
    }
  }
  return d.value();
}

}  // namespace brevanox
