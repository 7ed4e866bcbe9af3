/*
 * Checks one seat's whole army, first its size and then group by group, and returns the first
 * fault as text or an empty string.
 */
#include "rules/battle/army_record.h"

#include <set>

#include <nlohmann/json.hpp>

#include "rules/catalogue/unit_progression.h"
#include "rules/maps/battlefields.h"

namespace brevanox::army_record {

std::string fault(const MapData& maps, const std::vector<ArmyGroup>& army, std::string_view map,
                  std::string_view format, int seat, int round_id) {
  if (army.size() > static_cast<std::size_t>(battlefields::cells(map))) return "more groups than cells";
  const int cells = battlefields::placement_cells(maps, map, format, seat);
  std::set<int> taken;
  for (const ArmyGroup& group : army) {
    // Writing the group out and reading it back puts it through the reader's own checks.
    if (!unit_progression::restore(unit_progression::to_json(group), round_id)) return "a group is refused";
    if (group.cell >= cells) return "a group stands outside the seat's cells";
    // A negative cell counts as not placed, so several groups may have -1.
    if (group.cell >= 0 && !taken.insert(group.cell).second) {
      return "two groups on cell " + std::to_string(group.cell) + ": at most one group per cell";
    }
  }
  return {};
}

}  // namespace brevanox::army_record
