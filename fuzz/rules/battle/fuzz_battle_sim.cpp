// Battles of arbitrary valid armies: any formats, maps, teams, ids, cells,
// counts, experience and modules the army-group reader accepts, fought for up
// to 300 ticks. Properties: no crash and no undefined behaviour; hit points
// stay within 0 .. max_hp and active units stay on the field; a finished
// battle stays finished; two battles from the same armies give the same hash
// at every tick; the report stays within its bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/catalogue/army_group.h"
#include "rules/battle/battle_sim.h"
#include "rules/maps/battlefields.h"
#include "rules/format/match_format.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "support_bytes.h"

namespace {

using namespace brevanox;
using nlohmann::json;
using fuzzing::Bytes;

constexpr int ROUND = 7;

void _require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

// A group as a saved match would store it; the army-group reader decides
// whether it is valid, so the battle only ever sees groups it may assume.
json _raw_group(Bytes& in, int cells) {
  const std::string id(roster::IDS[in.below(roster::IDS.size())]);
  const int count = std::min(roster::group_limit(id), 1 + static_cast<int>(in.below(24)));
  json group = {{"id", id}, {"cell", static_cast<int>(in.below(static_cast<std::size_t>(cells) + 1)) - 1},
                {"count", count}, {"bought_round", 1 + static_cast<int>(in.below(ROUND))}};
  if (in.below(2) == 0) {
    json xp = json::array();
    for (int m = 0; m < count; ++m) xp.push_back(in.below(3) == 0 ? in.between(0, 3600) : 0);
    json modules = json::object();
    for (upgrade_module module : UPGRADE_MODULES) {
      if (in.below(3) == 0 && unit_progression::eligible(id, module)) {
        modules[std::string(module_key(module))] = 1 + static_cast<int>(in.below(ROUND));
      }
    }
    group["xp"] = std::move(xp);
    group["modules"] = std::move(modules);
  }
  return group;
}

void _check(const battle_sim& battle, int ticks_before, bool finished_before) {
  _require(battle.tick() >= ticks_before && battle.tick() <= battle.max_ticks(), "tick grows within max_ticks");
  _require(!finished_before || battle.finished(), "a finished battle stays finished");
  const FieldPoint bounds = battle.bounds();
  for (const BattleUnit& u : battle.units()) {
    _require(u.hp >= 0 && u.hp <= u.max_hp, "hit points within 0 .. max_hp");
    if (u.active && u.hp > 0) {
      _require(u.x >= 0 && u.y >= 0 && u.x <= bounds.x && u.y <= bounds.y, "units stay on the field");
    }
  }
  for (const RoundStatsRow& row : battle.report()) {
    _require(row.alive <= row.total && row.hp <= row.max_hp && row.hp >= 0, "report rows within their bounds");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& maps = fuzzing::build_maps();
  Bytes in(data, size);

  const std::string format(match_format::IDS[in.below(match_format::IDS.size())]);
  const std::size_t map_pick = in.below(battlefields::IDS.size() + 1);
  const std::string map = map_pick < battlefields::IDS.size() ? std::string(battlefields::IDS[map_pick]) : "";
  const int seconds = in.below(4) == 0 ? 60 : 45;
  const int seats = match_format::count(format);
  std::vector<int> teams;
  if (in.below(3) == 0) {
    for (int s = 0; s < seats; ++s) teams.push_back(static_cast<int>(in.below(static_cast<std::size_t>(seats))));
  }

  std::vector<std::vector<ArmyGroup>> armies(static_cast<std::size_t>(seats));
  for (int s = 0; s < seats; ++s) {
    const int cells = battlefields::placement_cells(*maps, map, format, s);
    for (std::size_t n = 1 + in.below(6); n > 0; --n) {
      if (auto group = unit_progression::restore(_raw_group(in, cells), ROUND)) {
        armies[static_cast<std::size_t>(s)].push_back(std::move(*group));
      }
    }
  }

  auto battle = battle_sim::create(maps, armies, format, map, seconds, teams);
  auto twin = battle_sim::create(maps, armies, format, map, seconds, teams);
  _require((battle == nullptr) == (twin == nullptr), "creation is repeatable");
  // Only a team list the format refuses may stop a battle.
  if (!battle) {
    _require(!teams.empty() && !match_format::valid_teams(format, json(teams)), "valid armies can be fought");
    return 0;
  }
  _require(battle->state_hash() == twin->state_hash(), "the same armies start the same");
  _check(*battle, 0, false);
  for (int t = 0; t < 300 && !battle->finished(); ++t) {
    const int before = battle->tick();
    const bool finished = battle->finished();
    battle->step();
    twin->step();
    _check(*battle, before, finished);
    _require(battle->state_hash() == twin->state_hash(), "the same armies give the same hash at every tick");
  }
  return 0;
}
