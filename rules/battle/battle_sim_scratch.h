#pragma once
// The battle's per-tick scratch state: buffers sized once and reused every
// tick, and the target index. Internal to the battle's own files; the view
// and the shell see only battle_sim.h.
#include <cstdint>
#include <memory>
#include <vector>

#include "rules/battle/battle_sim.h"
#include "rules/battle/battle_spacing.h"
#include "rules/battle/battle_target_index.h"
#include "rules/battle/battle_workers.h"

namespace brevanox {

struct battle_sim::Scratch {
  struct TickHit {
    int target;
    int seat;
    int landed;
    int attacker;
    int next;  // next hit on the same target, -1 at the end
  };
  std::vector<TickHit> tick_hits;
  std::vector<int> hit_head;  // per uid: first hit of the tick, -1 for none
  std::vector<int> hit_tail;
  std::vector<int> hit_targets;  // uids hit this tick, in order of first hit
  std::vector<int> queued_healing;
  std::vector<int> healed_targets;
  std::vector<int> hp_change;
  std::vector<FieldPoint> planned_move;
  std::vector<std::uint8_t> moved;
  std::vector<std::uint8_t> consumed;
  std::vector<FieldPoint> old_position;
  bool positions_noted = false;
  target_index index;
  battle_spacing::Workspace spacing;  // the separation's reusable buffers
  std::unique_ptr<worker_pool> workers;  // shares the separation's layers out
  std::vector<int> income_units;  // uids of income buildings
  std::int64_t team_hp[target_index::MAX_TEAMS] = {};  // hit points that keep each team alive
  std::int64_t team_max_hp[target_index::MAX_TEAMS] = {};
  std::vector<int> occupancy_head;  // ambush arrivals: per ground bucket, first uid
  std::vector<int> occupancy_next;  // per uid, the next in its bucket
  std::vector<int> scratch;
  std::vector<std::uint8_t> scratch_seats;
};

}  // namespace brevanox
