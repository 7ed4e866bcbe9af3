// Battles in which routes, crowd recovery and settling do real work (walls,
// towers, map obstacles, jams at the gaps) give the same hash at every tick
// when fought again, and when fought by the headless runner in another
// process.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/battle/battle_routes.h"
#include "rules/battle/battle_setup.h"
#include "rules/battle/battle_sim.h"
#include "support_battle.h"
#include "support_maps.h"

namespace brevanox {
namespace {

// A group as a stored match holds it, bought in the first round.
ArmyGroup group_of(std::string_view id, int cell, int count) {
  ArmyGroup group = testing_support::group_of(id, cell, count);
  group.bought_round = 1;
  group.purchased = count;
  return group;
}

struct Fortified {
  std::string_view name;
  BattleSetup setup;
};

// A front row of walls with towers, and infantry and vehicles behind it.
std::vector<ArmyGroup> fortified_army(std::string_view rifle, std::string_view tank, std::string_view tower,
                                      int groups) {
  std::vector<ArmyGroup> army;
  for (int cell = 0; cell < 5; ++cell) army.push_back(group_of(cell == 2 ? tower : "field_wall", cell, 1));
  for (int i = 0; i < groups; ++i) army.push_back(group_of(i % 3 == 2 ? tank : rifle, 8 + i, 12));
  return army;
}

std::vector<Fortified> setups() {
  std::vector<Fortified> out;
  BattleSetup older;
  older.format = "duel";
  older.map = "military_base";
  older.armies = {fortified_army("aegis_rifle", "aegis_guardian", "aegis_bastion", 4),
                  fortified_army("forge_line", "forge_anvil", "forge_watchtower", 4)};
  out.push_back({"older map with walls", older});

  BattleSetup plain = older;
  plain.map = "";
  out.push_back({"plain field with walls", plain});

  BattleSetup four;
  four.format = "ffa4";
  four.map = "swamp";
  four.armies = {fortified_army("aegis_rifle", "aegis_guardian", "aegis_bastion", 3),
                 fortified_army("forge_line", "forge_anvil", "forge_watchtower", 3),
                 fortified_army("dune_skirmisher", "dune_rover", "dune_outpost", 3),
                 fortified_army("aegis_rifle", "aegis_guardian", "aegis_bastion", 3)};
  out.push_back({"four seats on an older map", four});
  return out;
}

struct Fought {
  std::vector<std::uint64_t> hashes;  // at tick 0 and after every step
  int routed_ticks = 0;               // ticks that ended with some route stored
  int marked_ticks = 0;               // ticks that ended with some unit in crowd recovery
};

Fought fight(const BattleSetup& setup) {
  Fought run;
  std::unique_ptr<battle_sim> battle =
      battle_sim::create(testing_support::packaged_maps(), setup.armies, setup.format, setup.map, setup.seconds, setup.teams);
  EXPECT_NE(battle, nullptr);
  if (!battle) return run;
  run.hashes.push_back(battle->state_hash());
  while (!battle->finished()) {
    battle->step();
    run.hashes.push_back(battle->state_hash());
    bool routed = false, marked = false;
    for (const BattleUnit& u : battle->units()) {
      routed = routed || battle->routes().route(u.uid) != nullptr;
      marked = marked || battle->routes().crowd_recovery(u.uid);
    }
    run.routed_ticks += routed ? 1 : 0;
    run.marked_ticks += marked ? 1 : 0;
  }
  return run;
}

class BattleRoutesDeterminism : public ::testing::Test {};

TEST_F(BattleRoutesDeterminism, FortifiedBattlesRepeatTickForTick) {
  for (const Fortified& f : setups()) {
    const Fought first = fight(f.setup);
    const Fought again = fight(f.setup);
    ASSERT_GT(first.hashes.size(), 20u) << f.name;
    EXPECT_EQ(first.hashes, again.hashes) << f.name;
    // The set-ups exercise what they are meant to.
    EXPECT_GT(first.routed_ticks, 20) << f.name;
    EXPECT_GT(first.marked_ticks, 20) << f.name;
  }
}

TEST_F(BattleRoutesDeterminism, AnotherProcessGivesTheSameHashes) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("brevanox_routes_setup_" + std::to_string(::getpid()) + ".json");
  for (const Fortified& f : setups()) {
    EXPECT_EQ(testing_support::runner_hashes(f.setup, scratch), fight(f.setup).hashes) << f.name;
  }
  std::filesystem::remove(scratch);
}

}  // namespace
}  // namespace brevanox
