// Row 0 of a deployed block, where the group's first members (its veterans)
// stand, faces the field's middle on every map, in every format, for every
// seat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "rules/battle/battle_sim.h"
#include "rules/format/match_format.h"
#include "rules/maps/battlefields.h"
#include "support_battle.h"
#include "support_maps.h"

namespace brevanox {
namespace {

// Mean distance in y from the field's middle of the block's row (3 columns).
double row_distance(const battle_sim& battle, int seat, int row) {
  const double middle = battle.bounds().y / 2.0;
  double sum = 0.0;
  int count = 0;
  for (const BattleUnit& u : battle.units()) {
    if (u.owner != seat || u.member / 3 != row) continue;
    sum += std::abs(u.y - middle);
    ++count;
  }
  return count == 3 ? sum / count : -1.0;
}

TEST(BattleRowDirection, RowZeroFacesTheMiddleEverywhere) {
  const MapData& maps = *testing_support::packaged_maps();
  std::vector<std::string> ids = {""};
  for (const auto id : battlefields::IDS) ids.emplace_back(id);
  int blocks = 0;
  for (const std::string& map : ids) {
    for (const auto format : match_format::IDS) {
      const int seats = match_format::count(format);
      for (int seat = 0; seat < seats; ++seat) {
        int cell = -1;
        for (int c = 0; c < battlefields::placement_cells(maps, map, format, seat) && cell < 0; ++c) {
          if (battlefields::placement_clear(maps, map, format, seat, c)) cell = c;
        }
        if (cell < 0) continue;  // the format has no cells for the seat on this map
        std::vector<std::vector<ArmyGroup>> armies(static_cast<std::size_t>(seats));
        armies[static_cast<std::size_t>(seat)] = {testing_support::group_of("aegis_rifle", cell, 9)};
        const auto battle = battle_sim::create(testing_support::packaged_maps(), armies, format, map);
        ASSERT_TRUE(battle) << map << " " << format;
        const double front = row_distance(*battle, seat, 0);
        const double rear = row_distance(*battle, seat, 2);
        ASSERT_GE(front, 0.0) << map << " " << format << " seat " << seat;
        EXPECT_LT(front, rear) << map << " " << format << " seat " << seat << " cell " << cell;
        ++blocks;
      }
    }
  }
  // 26 maps: the four formats on 20 of them, "ffa3" alone on the 12
  // three-player maps.
  EXPECT_EQ(blocks, 14 * (2 + 3 + 4 + 4) + 12 * 3);
}

TEST(BattleRowDirection, OlderThreePlayerSeatOneFacesDown) {
  // Seat 1 stands in the upper half there: its row 0 lies below its rear row.
  std::vector<std::vector<ArmyGroup>> armies(3);
  armies[1] = {testing_support::group_of("aegis_rifle", 30, 9)};
  const auto battle = battle_sim::create(testing_support::packaged_maps(), armies, "ffa3", "triangular41_desert_arena");
  ASSERT_TRUE(battle);
  int front_y = 0;
  int rear_y = 0;
  for (const BattleUnit& u : battle->units()) {
    if (u.member == 0) front_y = u.y;
    if (u.member == 6) rear_y = u.y;
  }
  EXPECT_LT(front_y, battle->bounds().y / 2);
  EXPECT_GT(front_y, rear_y);
}

}  // namespace
}  // namespace brevanox
