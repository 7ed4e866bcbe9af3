// The same set-up always gives the same battle: twice in one process, in
// another process, with the target index or a search over every unit, and
// through any slicing of the fast-forward.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "rules/battle/battle_sim.h"
#include "support_battle.h"
#include "support_maps.h"

namespace brevanox {
namespace {

using testing_support::random_setup;
using testing_support::RandomSetup;
using testing_support::run_hashes;

// The older prop maps read their obstacles from the packaged model sizes.
class BattleDeterminism : public ::testing::Test {};

std::unique_ptr<battle_sim> fight(const RandomSetup& s, int seconds = 45) {
  auto battle = battle_sim::create(testing_support::packaged_maps(), s.armies, s.format, s.map, seconds, s.teams);
  EXPECT_NE(battle, nullptr) << s.format << " " << s.map;
  return battle;
}

TEST_F(BattleDeterminism, IndexedSearchEqualsSearchOverEveryUnit) {
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    const RandomSetup s = random_setup(seed);
    auto indexed = fight(s);
    auto brute = fight(s);
    ASSERT_TRUE(indexed && brute);
    brute->use_brute_force_search(true);
    ASSERT_EQ(indexed->state_hash(), brute->state_hash());
    while (!indexed->finished()) {
      indexed->step();
      brute->step();
      ASSERT_EQ(indexed->state_hash(), brute->state_hash())
          << "seed " << seed << " " << s.format << " '" << s.map << "' tick " << indexed->tick();
      ASSERT_EQ(indexed->events(), brute->events()) << "seed " << seed << " tick " << indexed->tick();
    }
    EXPECT_TRUE(brute->finished());
    EXPECT_EQ(indexed->winner(), brute->winner());
  }
}

TEST_F(BattleDeterminism, SameSetupTwiceGivesTheSameHashes) {
  for (std::uint32_t seed = 100; seed < 104; ++seed) {
    const RandomSetup s = random_setup(seed, 10, 30);
    auto a = fight(s);
    auto b = fight(s);
    EXPECT_EQ(run_hashes(*a), run_hashes(*b)) << seed;
    EXPECT_EQ(a->report(), b->report());
    EXPECT_EQ(a->experience(), b->experience());
  }
}

// Another process made by exec, not fork: it lays out its memory afresh, so
// anything that hangs on addresses (pointer order, hash seeds) shows.
TEST_F(BattleDeterminism, AnotherProcessGivesTheSameHashes) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("brevanox_random_setup_" + std::to_string(::getpid()) + ".json");
  for (const std::uint32_t seed : {7u, 8u, 9u}) {
    const RandomSetup s = random_setup(seed, 12, 40);
    // As a stored set-up: bought this round, at most one group per cell.
    BattleSetup setup{{}, s.format, s.map, 45, s.teams, 1};
    for (const auto& army : s.armies) {
      std::vector<ArmyGroup> kept;
      for (ArmyGroup group : army) {
        const bool taken = std::any_of(kept.begin(), kept.end(), [&](const ArmyGroup& k) { return k.cell == group.cell; });
        if (group.cell >= 0 && taken) continue;
        group.purchased = group.count;
        kept.push_back(group);
      }
      setup.armies.push_back(std::move(kept));
    }
    auto here = fight({s.format, s.map, s.teams, setup.armies});
    ASSERT_TRUE(here);
    // The runner prints the hash before the first tick too.
    std::vector<std::uint64_t> expected = {here->state_hash()};
    for (const std::uint64_t hash : run_hashes(*here)) expected.push_back(hash);
    ASSERT_GT(expected.size(), 10u);
    EXPECT_EQ(testing_support::runner_hashes(setup, scratch), expected) << "seed " << seed;
  }
  std::filesystem::remove(scratch);
}

TEST_F(BattleDeterminism, FastForwardInAnySlicingReachesTheSameEnd) {
  for (std::uint32_t seed = 200; seed < 206; ++seed) {
    const RandomSetup s = random_setup(seed);
    auto plain = fight(s);
    plain->set_resolving();  // the flag is part of the state
    run_hashes(*plain);

    for (const int slice : {1, 7, 64}) {
      auto sliced = fight(s);
      sliced->set_resolving();
      // A fake clock that advances 900 µs per reading: the budget cuts some
      // calls short, which must change nothing but the number of calls.
      std::int64_t now = 0;
      const auto clock = [&now] { return now += 900; };
      int calls = 0;
      while (!sliced->finished() && calls < 100000) {
        sliced->advance_resolution(clock, slice, 4000);
        EXPECT_TRUE(sliced->events().empty());
        ++calls;
      }
      EXPECT_EQ(sliced->state_hash(), plain->state_hash()) << seed << " slice " << slice;
      EXPECT_EQ(sliced->winner(), plain->winner());
      EXPECT_EQ(sliced->report(), plain->report());
    }
  }
}

}  // namespace
}  // namespace brevanox
