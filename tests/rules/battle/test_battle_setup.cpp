// Battle set-ups are read strictly and refused whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "rules/battle/battle_setup.h"
#include "support_maps.h"

namespace brevanox {
namespace {

nlohmann::json duel() {
  return nlohmann::json::parse(R"({"format":"duel","armies":[
      [{"id":"aegis_rifle","cell":0,"count":10,"bought_round":1}],
      [{"id":"forge_line","cell":24,"count":1,"bought_round":1}]]})");
}

TEST(BattleSetup, ReadsAndWritesBack) {
  std::string why;
  const auto setup = battle_setup::from_json(*testing_support::packaged_maps(), duel(), &why);
  ASSERT_TRUE(setup) << why;
  EXPECT_EQ(setup->format, "duel");
  EXPECT_EQ(setup->map, "");
  EXPECT_EQ(setup->seconds, 45);
  EXPECT_TRUE(setup->teams.empty());
  ASSERT_EQ(setup->armies.size(), 2u);
  EXPECT_EQ(setup->armies[0][0].count, 10);
  EXPECT_EQ(battle_setup::from_json(*testing_support::packaged_maps(), battle_setup::to_json(*setup)), setup);

  nlohmann::json ffa4 = duel();
  ffa4["format"] = "ffa4";
  ffa4["teams"] = {0, 1, 1, 0};
  ffa4["seconds"] = 120.0;
  ffa4["armies"].push_back(nlohmann::json::array());
  ffa4["armies"].push_back(nlohmann::json::array());
  const auto four = battle_setup::from_json(*testing_support::packaged_maps(), ffa4, &why);
  ASSERT_TRUE(four) << why;
  EXPECT_EQ(four->teams, (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(four->seconds, 120);
}

TEST(BattleSetup, RefusesWhole) {
  const std::vector<std::pair<const char*, nlohmann::json>> changes = {
      {"/extra", 1},
      {"/format", "chess"},
      {"/format", 2},
      {"/map", "no_such_map"},
      {"/seconds", 50},
      {"/seconds", "45"},
      {"/teams", {1, 0}},
      {"/teams", "0,1"},
      {"/round", 8},
      {"/round", 0},
      {"/armies/2", nlohmann::json::array()},
      {"/armies/0/0/count", 74},
      {"/armies/0/0/cell", 25},
      {"/armies/0/0/id", "no_such_unit"},
      {"/armies/0/0/bought_round", 2},
      {"/armies/1", "army"},
  };
  for (const auto& [pointer, value] : changes) {
    nlohmann::json bad = duel();
    bad[nlohmann::json::json_pointer(pointer)] = value;
    EXPECT_FALSE(battle_setup::from_json(*testing_support::packaged_maps(), bad)) << pointer;
  }
  nlohmann::json no_armies = duel();
  no_armies.erase("armies");
  EXPECT_FALSE(battle_setup::from_json(*testing_support::packaged_maps(), no_armies));
  EXPECT_FALSE(battle_setup::parse(*testing_support::packaged_maps(), R"({"format":"duel","format":"duel","armies":[[],[]]})"));
  EXPECT_FALSE(battle_setup::parse(*testing_support::packaged_maps(), "[]"));
  EXPECT_TRUE(battle_setup::parse(*testing_support::packaged_maps(), R"({"format":"duel","armies":[[],[]]})"));
}

}  // namespace
}  // namespace brevanox
