#pragma once
// Crowded battles for the view's benchmarks: mixed armies of soldiers,
// tanks, trucks, helicopters, jets and artillery, either placed by hand in
// two blocks (any number of units) or as formation groups of whole seats.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "rules/battle/battle_sim.h"
#include "rules/catalogue/army_group.h"
#include "rules/format/match_format.h"

namespace brevanox::benchmarks {

inline constexpr std::array<std::string_view, 8> AEGIS_MIX = {"aegis_rifle",   "aegis_guardian", "aegis_scout",
                                                              "aegis_kestrel", "aegis_at",       "aegis_swift",
                                                              "aegis_marksman", "aegis_rifle"};
inline constexpr std::array<std::string_view, 8> FORGE_MIX = {"forge_line",   "forge_anvil", "forge_hauler",
                                                              "forge_mortar", "forge_jet",   "forge_lancer",
                                                              "forge_ember",  "forge_line"};

// `count` units of two seats facing each other on the plain duel field.
inline std::unique_ptr<battle_sim> placed_duel(int count) {
  std::vector<BattleUnit> units;
  for (int i = 0; i < count; ++i) {
    const int owner = i % 2;
    const auto& mix = owner == 0 ? AEGIS_MIX : FORGE_MIX;
    BattleUnit u = battle_sim::make_unit(mix[static_cast<std::size_t>(i / 2) % mix.size()]);
    u.owner = static_cast<std::int16_t>(owner);
    u.x = 20 + (i * 37) % 960;
    u.y = (owner == 0 ? 560 : 60) + (i * 13) % 280;
    units.push_back(u);
  }
  return battle_sim::create_from_units(nullptr, std::move(units), "duel", "", 180);
}

// Armies of about `total` units in `seats` seats (2: a duel, 4: the
// four-seat field), as full groups in the formation cells of the plain field.
inline std::vector<std::vector<ArmyGroup>> grouped_armies(int total, int seats) {
  constexpr int GROUP = 73;
  std::vector<std::vector<ArmyGroup>> armies(static_cast<std::size_t>(seats));
  const int per_seat = total / seats;
  for (int seat = 0; seat < seats; ++seat) {
    const auto& mix = seat % 2 == 0 ? AEGIS_MIX : FORGE_MIX;
    int left = per_seat;
    for (int cell = 0; cell < match_format::PLAIN_CELLS && left > 0; ++cell) {
      ArmyGroup g;
      g.id = std::string(mix[static_cast<std::size_t>(cell) % mix.size()]);
      g.cell = cell;
      g.count = left < GROUP ? left : GROUP;
      left -= g.count;
      armies[static_cast<std::size_t>(seat)].push_back(g);
    }
  }
  return armies;
}

}  // namespace brevanox::benchmarks
