#pragma once
// Small scenes for the battle tests: units placed by hand, armies of groups,
// and runs that record the state hash of every tick.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "rules/catalogue/army_group.h"
#include "rules/battle/battle_setup.h"
#include "rules/battle/battle_sim.h"

namespace brevanox::testing_support {

// A unit of `owner` at (x, y) that neither fights nor moves, with hit points
// to spare: a target or an ally to heal.
BattleUnit inert_unit(std::string_view id, int owner, int x, int y, int hp = 100000);

// A rectangle obstacle of a map: centre, half extents, and its index in the
// map's list (which gives its uid).
FieldObstacle box(int x, int y, int half_x, int half_y, int index = 0);

// A catalogue unit of `owner` at (x, y), first of its own group unless told.
BattleUnit unit_at(std::string_view id, int owner, int x, int y, int group = -1, int member = 0);

ArmyGroup group_of(std::string_view id, int cell, int count);

// Hashes after every tick until the battle finishes or `limit` ticks ran.
std::vector<std::uint64_t> run_hashes(battle_sim& battle, int limit = 1 << 30);

// The headless battle runner's hashes of every tick for the set-up, fought in
// a process of its own (a fresh exec, so with its own address layout); the
// set-up goes through the file at scratch.
std::vector<std::uint64_t> runner_hashes(const BattleSetup& setup, const std::filesystem::path& scratch);

// A seeded random set-up: format, map, teams and one army per seat.
struct RandomSetup {
  std::string format;
  std::string map;
  std::vector<int> teams;
  std::vector<std::vector<ArmyGroup>> armies;
};
RandomSetup random_setup(std::uint32_t seed, int max_groups = 8, int max_count = 20);

}  // namespace brevanox::testing_support
