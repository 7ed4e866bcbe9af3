#include "rules/battle/battle_settling.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "rules/battle/battle_spacing.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/map_data.h"
#include "rules/format/match_format.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox::battle_settling {
namespace {

// Plain-field duel zones: seat 0 holds the lower half, seat 1 the upper.
constexpr FieldRect DUEL_ZONES[2] = {{{50, 500}, {901, 351}}, {{50, 50}, {901, 351}}};

struct Reserved {
  FieldPoint point;
  FieldPoint footprint;
};

FieldPoint _position(const BattleUnit& unit) { return {unit.x, unit.y}; }

bool _deployment_body_clear(FieldPoint point, FieldPoint padding, const std::vector<Reserved>& reserved) {
  for (const Reserved& other : reserved) {
    const int separation_x = padding.x + other.footprint.x + battle_spacing::GAP.x;
    const int separation_y = padding.y + other.footprint.y + battle_spacing::GAP.y;
    if (std::abs(point.x - other.point.x) < separation_x && std::abs(point.y - other.point.y) < separation_y) {
      return false;
    }
  }
  return true;
}

bool _deployment_boundary_clear(const battle_navigation& navigation, FieldPoint point, FieldPoint padding,
                                int owner) {
  const std::string& map = navigation.battlefield();
  return !triangular_maps42::modern(map) || triangular_maps42::deployment_contains(point, owner, padding, map);
}

// The box point ± padding lies in the rectangle; its far edge may touch the
// rectangle's end.
bool _box_inside(FieldPoint point, FieldPoint padding, const FieldRect& area) {
  return point.x - padding.x >= area.position.x && point.y - padding.y >= area.position.y &&
         point.x + padding.x <= area.position.x + area.size.x && point.y + padding.y <= area.position.y + area.size.y;
}

// Clear points of a lattice over `area` whose neighbours just do not overlap:
// the first of 16 phases that offers `needed` points, else the phase that
// offers the most (the earliest on ties).
std::vector<FieldPoint> _deployment_points(const battle_navigation& navigation, const FieldRect& area,
                                           FieldPoint padding, const std::vector<Reserved>& reserved, int needed,
                                           int owner) {
  const FieldPoint pitch{2 * padding.x + battle_spacing::GAP.x, 2 * padding.y + battle_spacing::GAP.y};
  const int end_x = area.position.x + area.size.x - padding.x;
  const int end_y = area.position.y + area.size.y - padding.y;
  std::vector<FieldPoint> best;
  std::vector<FieldPoint> points;
  for (int phase_x = 0; phase_x < 4; ++phase_x) {
    for (int phase_y = 0; phase_y < 4; ++phase_y) {
      points.clear();
      for (int x = area.position.x + padding.x + 1 + phase_x * pitch.x / 4; x < end_x; x += pitch.x) {
        for (int y = area.position.y + padding.y + 1 + phase_y * pitch.y / 4; y < end_y; y += pitch.y) {
          const FieldPoint point{x, y};
          if (_deployment_boundary_clear(navigation, point, padding, owner) &&
              navigation.point_clear(point, padding) && _deployment_body_clear(point, padding, reserved)) {
            points.push_back(point);
          }
        }
      }
      if (needed > 0 && static_cast<int>(points.size()) >= needed) return points;
      if (points.size() > best.size()) best = points;
    }
  }
  return best;
}

void _settle_supplied(const MapData& maps, const battle_navigation& navigation, std::vector<BattleUnit>& units, std::string_view format,
                      bool air_only) {
  const std::string& map = navigation.battlefield();
  const int seats = match_format::count(format);
  for (int seat = 0; seat < seats; ++seat) {
    // The seat's units of the layer, by group, groups in order of first
    // appearance.
    std::vector<std::vector<int>> groups;
    std::map<int, std::size_t> slot_of_group;
    for (const BattleUnit& unit : units) {
      if (unit.owner != seat || unit.is_air() != air_only || unit.stationary || !unit.active) continue;
      const auto [it, made] = slot_of_group.try_emplace(unit.group, groups.size());
      if (made) groups.emplace_back();
      groups[it->second].push_back(unit.uid);
    }
    if (groups.empty()) continue;

    const FieldRect zone = supplied_maps32::zone(maps, map, format, seat);
    std::vector<Reserved> reserved;
    std::vector<int> pending;
    for (const std::vector<int>& group : groups) {
      const bool fits = std::all_of(group.begin(), group.end(), [&](int uid) {
        const BattleUnit& unit = units[static_cast<std::size_t>(uid)];
        const FieldPoint point = _position(unit);
        const FieldPoint f = battle_spacing::footprint(unit);
        return _box_inside(point, f, zone) && _deployment_boundary_clear(navigation, point, f, seat) &&
               navigation.point_clear(point, f) && _deployment_body_clear(point, f, reserved);
      });
      for (const int uid : group) {
        const BattleUnit& unit = units[static_cast<std::size_t>(uid)];
        if (fits) {
          reserved.push_back({_position(unit), battle_spacing::footprint(unit)});
        } else {
          pending.push_back(uid);
        }
      }
    }
    if (pending.empty()) continue;

    FieldPoint padding{0, 0};
    for (const int uid : pending) {
      const FieldPoint f = battle_spacing::footprint(units[static_cast<std::size_t>(uid)]);
      padding = {std::max(padding.x, f.x), std::max(padding.y, f.y)};
    }
    const int needed = static_cast<int>(pending.size());
    std::vector<FieldPoint> candidates = _deployment_points(navigation, zone, padding, reserved, needed, seat);
    if (static_cast<int>(candidates.size()) < needed) {
      candidates = _deployment_points(navigation, supplied_maps32::staging_area(maps, map, format, seat), padding,
                                      reserved, needed, seat);
    }
    if (candidates.empty()) continue;  // nothing clear: everyone keeps its place

    // Pending units do not reserve their points: the lattice keeps them
    // apart, and only points used a second time overlap, which the first
    // tick's spacing separates.
    std::vector<FieldPoint> available = candidates;
    for (const int uid : pending) {
      if (available.empty()) available = candidates;
      BattleUnit& unit = units[static_cast<std::size_t>(uid)];
      auto nearest = available.begin();
      std::int64_t nearest_distance = -1;
      for (auto it = available.begin(); it != available.end(); ++it) {
        const std::int64_t dx = it->x - unit.x;
        const std::int64_t dy = it->y - unit.y;
        const std::int64_t distance = dx * dx + dy * dy;
        if (nearest_distance < 0 || distance < nearest_distance) {
          nearest = it;
          nearest_distance = distance;
        }
      }
      unit.x = nearest->x;
      unit.y = nearest->y;
      available.erase(nearest);
    }
  }
}

}  // namespace

FieldRect seat_zone(const MapData& maps, std::string_view battlefield, std::string_view format, FieldPoint bounds,
                    int seat) {
  if (!battlefield.empty()) return battlefields::zone(maps, format, seat, battlefield);
  if (format == "duel" && (seat == 0 || seat == 1)) return DUEL_ZONES[seat];
  return {{50, 50}, {bounds.x - 99, bounds.y - 99}};
}

void settle_initial(const MapData& maps, battle_routes& routes, std::vector<BattleUnit>& units,
                    std::string_view format) {
  const battle_navigation& navigation = routes.navigation();
  if (!navigation.active()) return;
  const std::string& map = navigation.battlefield();
  if (supplied_maps32::is_supplied(map)) {
    _settle_supplied(maps, navigation, units, format, false);
    if (triangular_maps42::modern(map)) _settle_supplied(maps, navigation, units, format, true);
    return;
  }
  // Units are not tested against each other here; the first tick's spacing
  // separates them.
  for (BattleUnit& unit : units) {
    if (unit.is_air() || unit.stationary || !unit.active) continue;
    const FieldPoint padding = battle_spacing::footprint(unit);
    if (navigation.point_clear(_position(unit), padding)) continue;
    const FieldRect zone = seat_zone(maps, map, format, navigation.bounds(), unit.owner);
    const grid_astar& grid = routes.grid_for(padding);
    const GridCell cell = routes.nearest_cell(_position(unit), grid, padding, false, zone);
    if (cell == battle_routes::NO_CELL) continue;
    const GridPoint at = grid.cell_position(cell);
    unit.x = at.x;
    unit.y = at.y;
  }
}

}  // namespace brevanox::battle_settling
