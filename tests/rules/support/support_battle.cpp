/*
 * Builds hand-placed units, groups and random armies for battle tests, and records a battle's
 * state hash after each tick either in this process or through the battle_runner tool. Both
 * recorders give a vector in tick order, so two runs can be compared entry by entry. The unit
 * helpers stack: inert_unit() takes what unit_at() makes and zeroes its damage, targets and speed.
 * unit_at() shares one group counter across all its callers, while random_setup() draws each
 * choice from a single seeded generator.
 */
#include "support_battle.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "platform/core/compact_json.h"
#include "rules/maps/battlefields.h"
#include "rules/format/match_format.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "support_maps.h"

namespace brevanox::testing_support {

BattleUnit inert_unit(std::string_view id, int owner, int x, int y, int hp) {
  BattleUnit u = unit_at(id, owner, x, y);
  u.damage = 0;
  u.targets = {};
  u.speed = 0;
  // Both values are raised together, so the unit starts at full health.
  u.hp = u.max_hp = hp;
  return u;
}

FieldObstacle box(int x, int y, int half_x, int half_y, int index) {
  FieldObstacle obstacle;
  // The uid falls as the index rises, index 0 giving -1000 and index 3 giving -1003, so boxes of
  // one scene need different indexes to be told apart.
  obstacle.uid = -1000 - index;
  obstacle.x = x;
  obstacle.y = y;
  obstacle.obstacle_x = half_x;
  obstacle.obstacle_y = half_y;
  return obstacle;
}

BattleUnit unit_at(std::string_view id, int owner, int x, int y, int group, int member) {
  static int next_group = 0;
  BattleUnit u = battle_sim::make_unit(id);
  u.owner = static_cast<std::int16_t>(owner);
  u.x = x;
  u.y = y;
  // The counter lasts as long as the process and moves only when no group is given. It wraps at
  // 40, so the 41st such unit gets group 0 again; pass a group where a test depends on which units
  // share one.
  u.group = group >= 0 ? group : next_group++ % 40;
  u.member = member;
  return u;
}

ArmyGroup group_of(std::string_view id, int cell, int count) {
  ArmyGroup g;
  g.id = std::string(id);
  g.cell = cell;
  g.count = count;
  return g;
}

std::vector<std::uint64_t> run_hashes(battle_sim& battle, int limit) {
  std::vector<std::uint64_t> hashes;
  // The first entry is the hash after the first step, not of the starting state; a battle already
  // finished gives an empty vector.
  while (!battle.finished() && static_cast<int>(hashes.size()) < limit) {
    battle.step();
    hashes.push_back(battle.state_hash());
  }
  return hashes;
}

std::vector<std::uint64_t> runner_hashes(const BattleSetup& setup, const std::filesystem::path& scratch) {
  const std::filesystem::path runner = std::filesystem::path(BREVANOX_ASSET_ROOT).parent_path() / "tools" / "battle_runner";
  EXPECT_TRUE(std::filesystem::exists(runner)) << runner;
  {
    // The inner block closes the stream, which flushes the set-up to disk before the runner opens
    // it.
    std::ofstream file(scratch);
    file << compact_dump(battle_setup::to_json(setup));
  }
  const std::string command =
      runner.string() + " --hash-every 1 --package " + std::string(BREVANOX_ASSET_ROOT) + " " + scratch.string();
  std::vector<std::uint64_t> hashes;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return hashes;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    int tick = 0;
    std::uint64_t hash = 0;
    // Both fields must parse, so other output of the runner is skipped.
    if (std::sscanf(line, "hash %d %" SCNx64, &tick, &hash) == 2) hashes.push_back(hash);
  }
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return hashes;
}

RandomSetup random_setup(std::uint32_t seed, int max_groups, int max_count) {
  std::mt19937 rng(seed);
  // Gives 0 to n - 1, so n must be above zero. Each call advances the generator: adding, removing
  // or moving a pick changes the later choices of every seed.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
  RandomSetup s;
  static constexpr std::string_view FORMATS[] = {"duel", "ffa3", "ffa4", "teams"};
  s.format = std::string(FORMATS[pick(4)]);
  // Any kind of battlefield; the three-player maps only in their format.
  switch (pick(4)) {
    case 0: break;
    case 1: s.map = std::string(battlefields::LEGACY_IDS[static_cast<std::size_t>(pick(7))]); break;
    case 2: s.map = std::string(battlefields::SELECTABLE_IDS[static_cast<std::size_t>(pick(6))]); break;
    default:
      s.format = "ffa3";
      // Indexes run from 13 to 24. The format drawn above is overwritten here, so the seats can
      // only be counted after the switch.
      s.map = std::string(battlefields::IDS[static_cast<std::size_t>(13 + pick(12))]);
      break;
  }
  const int seats = match_format::count(s.format);
  if (s.format == "ffa4" && pick(2) == 1) s.teams = {0, 0, 1, 1};
  for (int seat = 0; seat < seats; ++seat) {
    const int cells = battlefields::placement_cells(*testing_support::packaged_maps(), s.map, s.format, seat);
    std::vector<ArmyGroup> army;
    const int groups = 1 + pick(max_groups);
    for (int g = 0; g < groups; ++g) {
      const std::string_view id = roster::IDS[static_cast<std::size_t>(pick(static_cast<int>(roster::IDS.size())))];
      const int limit = std::min(roster::group_limit(id), max_count);
      // The cell runs from -1 to cells - 1 and the count from 1 to limit; with 10 cells, pick(11)
      // - 1 gives -1 to 9.
      ArmyGroup group = group_of(id, pick(cells + 1) - 1, 1 + pick(limit));
      // The draw comes first in the condition, so it is used up even when the unit is not
      // eligible.
      if (pick(4) == 0 && unit_progression::eligible(id, upgrade_module::armor)) {
        group.modules.set(upgrade_module::armor, 1);
        if (roster::get_unit(id).category == unit_category::vehicle) {
          group.modules.set(pick(2) == 0 ? upgrade_module::sentry : upgrade_module::drone, 1);
        }
      }
      if (id == "aegis_kestrel" || id == "forge_hauler") group.modules.set(upgrade_module::missiles, 1);
      army.push_back(group);
    }
    s.armies.push_back(std::move(army));
  }
  return s;
}

}  // namespace brevanox::testing_support
