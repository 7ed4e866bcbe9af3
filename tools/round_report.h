#pragma once
// The round report of a battle as the command-line tools print it: one line
// per seat.
#include <cstddef>
#include <cstdio>
#include <vector>

#include "rules/battle/battle_sim.h"

namespace brevanox::round_report {

inline void print(const battle_sim& battle, const char* indent = "") {
  const std::vector<RoundStatsRow> rows = battle.report();
  for (std::size_t s = 0; s < rows.size(); ++s) {
    const RoundStatsRow& r = rows[s];
    std::printf("%sseat %zu: alive %lld/%lld hp %lld/%lld damage %lld healing %lld kills %lld reward %lld income %lld\n",
                indent, s, static_cast<long long>(r.alive), static_cast<long long>(r.total),
                static_cast<long long>(r.hp), static_cast<long long>(r.max_hp), static_cast<long long>(r.damage),
                static_cast<long long>(r.healing), static_cast<long long>(r.kills),
                static_cast<long long>(r.kill_reward), static_cast<long long>(r.building_income));
  }
}

}  // namespace brevanox::round_report
