// Battles read their maps from the data they are handed: built in memory
// without any file, or refused when the data their map needs is broken.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_sim.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/map_data.h"
#include "support_battle.h"
#include "support_maps.h"

namespace brevanox {
namespace {

using testing_support::group_of;

std::vector<std::vector<ArmyGroup>> two_armies() {
  return {{group_of("aegis_rifle", 3, 6), group_of("aegis_guardian", 10, 2)},
          {group_of("forge_line", 4, 6), group_of("forge_bulwark", 12, 2)}};
}

// Every model the older maps need, at one size.
battlefields::SizeTable sizes_of(float x, float y, float z) {
  battlefields::SizeTable table;
  for (const auto model : battlefields::MODEL_IDS) table.emplace(std::string{model}, battlefields::ModelDimensions{x, y, z});
  return table;
}

TEST(BattleMapData, FightsOnDataBuiltInMemory) {
  const auto small = MapData::from_tables(sizes_of(2.0f, 1.0f, 2.0f), {}, {});
  const auto large = MapData::from_tables(sizes_of(6.0f, 1.0f, 6.0f), {}, {});
  ASSERT_EQ(small->manifest_error("desert_arena"), "");
  // The image maps were handed no layouts.
  EXPECT_NE(small->manifest_error("supplied32_swamp_huts"), "");

  auto battle = battle_sim::create(small, two_armies(), "duel", "desert_arena");
  auto twin = battle_sim::create(small, two_armies(), "duel", "desert_arena");
  auto wider = battle_sim::create(large, two_armies(), "duel", "desert_arena");
  ASSERT_TRUE(battle && twin && wider);
  // The two centre blocks, sized by the table handed in: ceil(2 / 0.044) = 46
  // across and ceil(2 / 0.088) = 23 in depth.
  ASSERT_EQ(battle->navigation().terrain().size(), 2u);
  for (const FieldObstacle& o : battle->navigation().terrain()) {
    EXPECT_EQ(o.obstacle_x, 46);
    EXPECT_EQ(o.obstacle_y, 23);
  }
  EXPECT_EQ(wider->navigation().terrain().front().obstacle_x, 137);
  EXPECT_EQ(battle->units().size(), 16u);
  const auto hashes = testing_support::run_hashes(*battle);
  EXPECT_EQ(hashes, testing_support::run_hashes(*twin));
  EXPECT_NE(hashes, testing_support::run_hashes(*wider));
  EXPECT_TRUE(battle->finished());
}

TEST(BattleMapData, RefusedWithTheManifestsFault) {
  const auto& packaged = testing_support::packaged_manifests();
  struct Case {
    const char* map;
    const char* format;
    MapData::ManifestBytes bytes;
  };
  const Case cases[] = {
      {"desert_arena", "duel", {std::nullopt, packaged.image_layouts, packaged.three_player_layouts}},
      {"supplied32_swamp_huts", "duel", {packaged.sizes, std::string{"{}"}, packaged.three_player_layouts}},
      {"triangular41_desert_arena", "ffa3", {packaged.sizes, std::nullopt, packaged.three_player_layouts}},
      {"triangular42_swamp_huts", "ffa3", {packaged.sizes, packaged.image_layouts, std::nullopt}},
  };
  for (const Case& c : cases) {
    const auto maps = MapData::from_bytes(c.bytes);
    const std::string fault = maps->manifest_error(c.map);
    ASSERT_NE(fault, "") << c.map;
    std::vector<std::vector<ArmyGroup>> armies(c.format == std::string{"duel"} ? 2 : 3,
                                               std::vector<ArmyGroup>{group_of("aegis_rifle", 0, 1)});
    std::string why;
    EXPECT_EQ(battle_sim::create(maps, armies, c.format, c.map, 45, {}, &why), nullptr) << c.map;
    EXPECT_EQ(why, fault) << c.map;
    why.clear();
    EXPECT_EQ(battle_sim::create_from_units(maps, {testing_support::unit_at("aegis_rifle", 0, 500, 500)}, c.format,
                                            c.map, 45, {}, &why),
              nullptr)
        << c.map;
    EXPECT_EQ(why, fault) << c.map;
    // The plain field needs no packaged data.
    EXPECT_NE(battle_sim::create(maps, armies, c.format, ""), nullptr) << c.map;
  }
  // No data at all serves the plain field only.
  EXPECT_NE(battle_sim::create(nullptr, two_armies()), nullptr);
  std::string why;
  EXPECT_EQ(battle_sim::create(nullptr, two_armies(), "duel", "military_base", 45, {}, &why), nullptr);
  EXPECT_NE(why.find(battlefields::MODELS_PATH), std::string::npos) << why;
}

}  // namespace
}  // namespace brevanox
