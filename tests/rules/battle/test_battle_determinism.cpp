// The same set-up always gives the same battle: twice in one process, in a
// forked process, with the target index or a search over every unit, and
// through any slicing of the fast-forward.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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

TEST_F(BattleDeterminism, ForkedProcessGivesTheSameHashes) {
  const RandomSetup s = random_setup(7, 12, 40);
  auto here = fight(s);
  const std::vector<std::uint64_t> expected = run_hashes(*here);

  int pipe_fd[2];
  ASSERT_EQ(pipe(pipe_fd), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fd[0]);
    auto there = battle_sim::create(testing_support::packaged_maps(), s.armies, s.format, s.map, 45, s.teams);
    const std::vector<std::uint64_t> hashes = run_hashes(*there);
    const std::size_t bytes = hashes.size() * sizeof(std::uint64_t);
    const bool ok = write(pipe_fd[1], hashes.data(), bytes) == static_cast<ssize_t>(bytes);
    close(pipe_fd[1]);
    _exit(ok ? 0 : 1);
  }
  close(pipe_fd[1]);
  std::vector<std::uint64_t> received;
  std::uint64_t value = 0;
  while (read(pipe_fd[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) received.push_back(value);
  close(pipe_fd[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(received, expected);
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
