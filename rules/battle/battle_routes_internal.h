#pragma once
// The crowd steps of battle_routes, for the tests that check them one by one
// against reference searches. Not for the rest of the game.
#include <vector>

#include "rules/battle/battle_routes.h"

namespace brevanox {

struct battle_routes_internal {
  static CrowdList crowd_obstacles(const battle_routes& routes, const BattleUnit& unit) {
    return routes._crowd_obstacles(unit);
  }
  static int crowd_escape_mask(FieldPoint point, FieldPoint padding, const CrowdList& crowd) {
    return battle_routes::_crowd_escape_mask(point, padding, crowd);
  }
  static bool crowd_segment_clear(const battle_routes& routes, FieldPoint from, FieldPoint to, FieldPoint padding,
                                  const CrowdList& crowd) {
    return routes._crowd_segment_clear(from, to, padding, crowd);
  }
  static std::vector<GridCell> crowd_path(battle_routes& routes, grid_astar& grid, GridCell start, GridCell finish,
                                          FieldPoint padding, const CrowdList& crowd, const BattleUnit& unit,
                                          const BattleUnit& target, const SightTest& sight) {
    std::vector<GridCell> path;
    routes._crowd_path(grid, start, finish, padding, crowd, unit, target, sight, path);
    return path;
  }
};

}  // namespace brevanox
