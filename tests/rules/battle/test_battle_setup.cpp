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
  ffa4["seconds"] = 120;
  ffa4["armies"].push_back(nlohmann::json::array());
  ffa4["armies"].push_back(nlohmann::json::array());
  const auto four = battle_setup::from_json(*testing_support::packaged_maps(), ffa4, &why);
  ASSERT_TRUE(four) << why;
  EXPECT_EQ(four->teams, (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(four->seconds, 120);

  // Whole numbers written as floats read as the same set-up.
  nlohmann::json floats = ffa4;
  floats["seconds"] = 120.0;
  floats["round"] = 1.0;
  floats["teams"] = {0.0, 1.0, 1.0, 0.0};
  floats["armies"][0][0] = {{"id", "aegis_rifle"}, {"cell", 0.0}, {"count", 10.0}, {"bought_round", 1.0}};
  EXPECT_EQ(battle_setup::from_json(*testing_support::packaged_maps(), floats, &why), four) << why;
}

TEST(BattleSetup, RefusesWholeWithTheReason) {
  const struct {
    const char* pointer;
    nlohmann::json value;
    const char* reason;
  } changes[] = {
      {"/extra", 1, "unknown key"},
      {"/format", "chess", "unknown format"},
      {"/format", 2, "format is not a text"},
      {"/map", "no_such_map", "unknown map"},
      {"/seconds", 50, "seconds is no round length"},
      {"/seconds", "45", "seconds is no round length"},
      {"/teams", {1, 0}, "teams refused by the format"},
      {"/teams", "0,1", "teams is not a list"},
      {"/round", 8, "round out of range"},
      {"/round", 0, "round out of range"},
      {"/armies/2", nlohmann::json::array(), "armies is not one list per seat"},
      {"/armies/0/0/count", 74, "a group is refused"},
      {"/armies/0/0/cell", 25, "a group stands outside the seat's cells"},
      {"/armies/0/0/id", "no_such_unit", "a group is refused"},
      {"/armies/0/0/bought_round", 2, "a group is refused"},
      {"/armies/1", "army", "an army is not a list of at most one group per cell"},
      // 3 + 73 rifles on one cell would fight as 76 units.
      {"/armies/0/1", {{"id", "aegis_rifle"}, {"cell", 0}, {"count", 73}, {"bought_round", 1}},
       "two groups on cell 0: at most one group per cell"},
      // A number with a fraction is no whole number.
      {"/armies/0/0/count", 3.5, "a group is refused"},
      {"/armies/0/0/cell", 0.5, "a group is refused"},
      {"/round", 1.5, "round out of range"},
      {"/seconds", 45.5, "seconds is no round length"},
      {"/teams", {0.0, 1.5}, "teams refused by the format"},
  };
  for (const auto& c : changes) {
    nlohmann::json bad = duel();
    bad[nlohmann::json::json_pointer(c.pointer)] = c.value;
    std::string why;
    EXPECT_FALSE(battle_setup::from_json(*testing_support::packaged_maps(), bad, &why)) << c.pointer;
    EXPECT_EQ(why, c.reason) << c.pointer;
  }
  const struct {
    const char* text;
    const char* reason;
  } texts[] = {
      {R"({"format":"duel"})", "armies or format missing"},
      {R"({"format":"duel","format":"duel","armies":[[],[]]})", "duplicate key \"format\""},
      {"[]", "the set-up is not an object"},
  };
  for (const auto& c : texts) {
    std::string why;
    EXPECT_FALSE(battle_setup::parse(*testing_support::packaged_maps(), c.text, &why)) << c.text;
    EXPECT_EQ(why, c.reason) << c.text;
  }
  EXPECT_TRUE(battle_setup::parse(*testing_support::packaged_maps(), R"({"format":"duel","armies":[[],[]]})"));
}

}  // namespace
}  // namespace brevanox
