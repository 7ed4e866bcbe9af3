#pragma once
// Start-of-battle settling: before the first tick, units that the deployment
// placed inside an obstacle, outside the field triangle or on top of another
// group are moved to clear points. Only `x` and `y` of mobile, active units
// change; structures, mines and waiting ambushers stay where they are.
#include <string_view>
#include <vector>

#include "rules/battle/battle_routes.h"
#include "rules/battle/battle_unit.h"
#include "rules/maps/field_obstacle.h"

namespace brevanox {
class MapData;
}

namespace brevanox::battle_settling {

// Runs once, right after the battle made its navigation. On image maps and
// three-player maps groups that do not fit are placed again on a lattice of
// clear points in the seat's deployment rectangle; on the plain field and the
// older maps each unit that does not stand clear goes to the nearest free
// grid cell of its seat's zone. Nothing happens while the navigation is not
// active. `units` is the list the navigation holds.
void settle_initial(const MapData& maps, battle_routes& routes, std::vector<BattleUnit>& units,
                    std::string_view format);

// The zone that a seat's units are settled into on the plain field and the
// older maps (position and size; a point is inside when position <= point <
// position + size).
FieldRect seat_zone(const MapData& maps, std::string_view battlefield, std::string_view format, FieldPoint bounds, int seat);

}  // namespace brevanox::battle_settling
