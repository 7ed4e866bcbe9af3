#pragma once
// The whole-record check of one seat's army, as a battle set-up, a saved match
// or a room snapshot hands it over: every reader of such a record calls it
// before accepting the record, so a record that passes one reader passes all.
#include <string>
#include <string_view>
#include <vector>

#include "rules/catalogue/army_group.h"
#include "rules/maps/map_data.h"

namespace brevanox::army_record {

// Cells are those of `maps`' data for the map.
// "" when the seat's army holds at most one group per deployment cell of the
// map, each group is one its reader accepts in round `round_id` (a catalogue
// id, a count within the group limit, bought in a round so far,
// experience and modules in their bounds), and each placed group stands on
// one of the seat's cells, no two on the same cell; else the first fault.
std::string fault(const MapData& maps, const std::vector<ArmyGroup>& army, std::string_view map,
                  std::string_view format, int seat, int round_id);

}  // namespace brevanox::army_record
