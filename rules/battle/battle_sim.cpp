#include "rules/battle/battle_sim.h"
#include "rules/battle/battle_sim_scratch.h"

#include <algorithm>

#include "platform/core/state_digest.h"
#include "rules/battle/battle_endings.h"
#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_routes.h"
#include "rules/battle/battle_settling.h"
#include "rules/maps/map_data.h"
#include "rules/battle/battle_spacing.h"
#include "rules/catalogue/unit_progression.h"

namespace brevanox {

battle_sim::~battle_sim() = default;

int battle_sim::threads() const { return work_->workers->threads(); }
int battle_sim::threads_used() const { return std::max(work_->workers->most_used(), 1); }
const battle_spacing::Counters& battle_sim::spacing_counters() const { return work_->spacing.counters(); }

namespace {

// Whether the segment from `a` to `b` touches the closed rectangle lo … hi.
bool _segment_touches(double ax, double ay, double bx, double by, double lo_x, double lo_y,
                      double hi_x, double hi_y) {
  double near = 0.0, far = 1.0;
  const double from[2] = {ax, ay};
  const double delta[2] = {bx - ax, by - ay};
  const double lo[2] = {lo_x, lo_y};
  const double hi[2] = {hi_x, hi_y};
  for (int axis = 0; axis < 2; ++axis) {
    if (delta[axis] == 0.0) {
      if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
      continue;
    }
    const double t1 = (lo[axis] - from[axis]) / delta[axis];
    const double t2 = (hi[axis] - from[axis]) / delta[axis];
    near = std::max(near, std::min(t1, t2));
    far = std::min(far, std::max(t1, t2));
    if (near > far) return false;
  }
  return true;
}

}  // namespace

bool battle_sim::terrain_sight(const BattleUnit& unit, const BattleUnit& target) const {
  if (plain_field_ || unit.is_air() || target.is_air() || unit.artillery) return true;
  const int min_x = std::min(unit.x, target.x), max_x = std::max(unit.x, target.x);
  const int min_y = std::min(unit.y, target.y), max_y = std::max(unit.y, target.y);
  for (const FieldObstacle& o : navigation_->terrain()) {
    if (max_x < o.x - o.obstacle_x || min_x > o.x + o.obstacle_x || max_y < o.y - o.obstacle_y ||
        min_y > o.y + o.obstacle_y) {
      continue;
    }
    const double left = static_cast<double>(o.x - o.obstacle_x);
    const double top = static_cast<double>(o.y - o.obstacle_y);
    if (_segment_touches(unit.x, unit.y, target.x, target.y, left, top,
                         left + 2.0 * o.obstacle_x, top + 2.0 * o.obstacle_y)) {
      return false;
    }
  }
  return true;
}

FieldPoint battle_sim::plan_move(BattleUnit& unit, const BattleUnit& target) {
  _phase(tick_phase::routes);
  const FieldPoint delta = navigation_->active() || routes_->crowd_recovery(unit.uid)
                               ? routes_->move_delta(unit, target, sight_)
                               : navigation_->travel_delta(unit, FieldPoint{target.x, target.y});
  _phase(tick_phase::turns);
  return delta;
}

void battle_sim::settle_start_positions() { battle_settling::settle_initial(*maps_, *routes_, units_, format_); }

void battle_sim::_keep_on_clear_ground(BattleUnit& u) {
  if (u.hp <= 0 || u.stationary) return;
  const FieldPoint old = work_->old_position[static_cast<std::size_t>(u.uid)];
  const FieldPoint now{u.x, u.y};
  if (now == old) return;  // going back would change nothing
  const FieldPoint pad = battle_spacing::footprint(u);
  if (!navigation_->boundary_clear(now, pad) || (!u.is_air() && !navigation_->segment_clear(old, now, pad))) {
    u.x = old.x;
    u.y = old.y;
  }
  if (u.x != old.x || u.y != old.y) last_activity_tick_ = tick_;
}

void battle_sim::step() {
  if (finished_) return;
  _phase(tick_phase::rest);
  events_.clear();
  for (int uid : work_->hit_targets) {
    work_->hit_head[static_cast<std::size_t>(uid)] = -1;
    work_->hit_tail[static_cast<std::size_t>(uid)] = -1;
  }
  work_->hit_targets.clear();
  work_->tick_hits.clear();
  for (int uid : work_->healed_targets) work_->queued_healing[static_cast<std::size_t>(uid)] = 0;
  work_->healed_targets.clear();

  _finish_if_needed();
  if (finished_) {
    _phase(tick_phase::done);
    return;
  }
  ++tick_;

  if (!reserves_.empty()) _activate_reserves();
  if (has_foundations_) navigation_->refresh();
  work_->positions_noted = navigation_->active();
  if (work_->positions_noted) {
    for (const BattleUnit& u : units_) work_->old_position[static_cast<std::size_t>(u.uid)] = FieldPoint{u.x, u.y};
  }
  _phase(tick_phase::target_index);
  work_->index.build(units_);

  _phase(tick_phase::turns);
  std::fill(work_->hp_change.begin(), work_->hp_change.end(), 0);
  std::fill(work_->moved.begin(), work_->moved.end(), std::uint8_t{0});
  std::fill(work_->consumed.begin(), work_->consumed.end(), std::uint8_t{0});
  for (BattleUnit& u : units_) {
    if (u.hp > 0 && u.active) _take_turn(u);
  }

  _phase(tick_phase::damage);
  _resolve_tick();
  _remember_attackers();
  if (has_foundations_) navigation_->refresh();
  _phase(tick_phase::spacing);
  work_->spacing.resolve(units_, bounds_, battle_spacing::MAX_PASSES, work_->workers.get());
  _phase(tick_phase::settling);

  // One pass: a push may not carry a unit where it may not stand, then the
  // navigation learns who moved.
  for (BattleUnit& u : units_) {
    if (work_->positions_noted) _keep_on_clear_ground(u);
    routes_->observe_motion(u, work_->moved[static_cast<std::size_t>(u.uid)] != 0, tick_);
  }

  _phase(tick_phase::rest);
  _pay_income();
  _finish_if_needed();
  _update_resolving();
  _phase(tick_phase::done);
}

void battle_sim::_resolve_tick() {
  for (BattleUnit& u : units_) {
    if (u.hp <= 0) continue;
    const std::size_t i = static_cast<std::size_t>(u.uid);
    const int remaining = u.hp + work_->hp_change[i];
    if (remaining <= 0 && work_->hit_head[i] >= 0) _credit_kill(u, remaining);
    const int hp = work_->consumed[i] != 0 ? 0 : std::clamp(remaining, 0, u.max_hp);
    if (hp != u.hp) {
      if (_counts_for_survival(u)) work_->team_hp[static_cast<std::size_t>(u.team)] += hp - std::max(0, u.hp);
      u.hp = hp;
      last_activity_tick_ = tick_;
    }
    if (work_->moved[i] != 0) {
      const FieldPoint m = work_->planned_move[i];
      u.x += m.x;
      u.y += m.y;
      if (!work_->positions_noted && (m.x != 0 || m.y != 0)) last_activity_tick_ = tick_;
    }
  }
}

void battle_sim::_credit_kill(BattleUnit& victim, int remaining) {
  const std::size_t v = static_cast<std::size_t>(victim.uid);
  std::int64_t threshold = remaining;
  for (int h = work_->hit_head[v]; h >= 0; h = work_->tick_hits[static_cast<std::size_t>(h)].next) {
    threshold += work_->tick_hits[static_cast<std::size_t>(h)].landed;
  }
  for (int h = work_->hit_head[v]; h >= 0; h = work_->tick_hits[static_cast<std::size_t>(h)].next) {
    const Scratch::TickHit& hit = work_->tick_hits[static_cast<std::size_t>(h)];
    threshold -= hit.landed;
    if (threshold > 0) continue;
    const std::size_t seat = static_cast<std::size_t>(hit.seat);
    ++kills_[seat];
    if (victim.income <= 0) kill_rewards_[seat] += victim.price / 2;
    BattleUnit& attacker = units_[static_cast<std::size_t>(hit.attacker)];
    if (!victim.wall && !victim.mine && victim.income <= 0 && attacker.gains_experience) {
      attacker.xp = std::min(unit_progression::MAX_XP, attacker.xp + victim.price);
      std::vector<int>& list = earned_experience_[seat][static_cast<std::size_t>(attacker.group)].xp;
      // A group that held more members than its list (not a valid group) keeps its list's length.
      if (static_cast<std::size_t>(attacker.member) < list.size()) list[static_cast<std::size_t>(attacker.member)] = attacker.xp;
    }
    return;
  }
}

void battle_sim::_remember_attackers() {
  for (int uid : work_->hit_targets) {
    BattleUnit& u = units_[static_cast<std::size_t>(uid)];
    if (u.hp <= 0 || u.heal != 0 || u.damage <= 0 || u.mine) continue;
    for (int h = work_->hit_head[static_cast<std::size_t>(uid)]; h >= 0;
         h = work_->tick_hits[static_cast<std::size_t>(h)].next) {
      const int attacker = work_->tick_hits[static_cast<std::size_t>(h)].attacker;
      if (!can_target(u, units_[static_cast<std::size_t>(attacker)])) continue;
      auto& memory = u.recent_attackers;
      auto it = std::lower_bound(memory.begin(), memory.end(), attacker,
                                 [](const std::pair<int, int>& e, int id) { return e.first < id; });
      if (it != memory.end() && it->first == attacker) {
        it->second = tick_;
      } else {
        memory.insert(it, {attacker, tick_});
      }
    }
  }
}

void battle_sim::_pay_income() {
  if (tick_ % INCOME_INTERVAL_TICKS != 0 || work_->income_units.empty()) return;
  std::vector<std::uint8_t>& paid = work_->scratch_seats;
  paid.assign(static_cast<std::size_t>(player_count_), 0);
  for (int uid : work_->income_units) {
    const BattleUnit& u = units_[static_cast<std::size_t>(uid)];
    const std::size_t seat = static_cast<std::size_t>(u.owner);
    if (u.hp > 0 && u.income > 0 && paid[seat] == 0) {
      paid[seat] = 1;
      accrued_income_[seat] += BUILDING_INCOME;
    }
  }
}

void battle_sim::_finish_if_needed() {
  if (finished_) return;
  // Teams are 0 to 3; the sums are kept up to date as hit points change.
  const std::int64_t* hp = work_->team_hp;
  const std::int64_t* max_hp = work_->team_max_hp;
  int order[target_index::MAX_TEAMS];
  int team_count = 0;
  for (int team : team_ids_) {
    if (std::find(order, order + team_count, team) == order + team_count) order[team_count++] = team;
  }
  int alive = 0, last_alive = -1;
  for (int i = 0; i < team_count; ++i) {
    if (hp[order[i]] > 0) {
      ++alive;
      last_alive = order[i];
    }
  }
  if (alive <= 1) {
    finished_ = true;
    winner_ = alive == 1 ? last_alive : -1;
    return;
  }
  if (tick_ < max_ticks_) return;
  finished_ = true;
  int best = -1;
  bool shared = false;
  for (int i = 0; i < team_count; ++i) {
    const int t = order[i];
    if (hp[t] <= 0) continue;
    if (best < 0) {
      best = t;
      continue;
    }
    const std::int64_t ahead = hp[t] * max_hp[best];
    const std::int64_t behind = hp[best] * max_hp[t];
    if (ahead > behind) {
      best = t;
      shared = false;
    } else if (ahead == behind) {
      shared = true;
    }
  }
  winner_ = shared ? -1 : best;
}

void battle_sim::_update_resolving() {
  if (finished_ || resolving_ || !reserves_.empty()) return;
  if (tick_ % TICKS_PER_SECOND != 0 || tick_ < TICKS_PER_SECOND) return;
  if (tick_ - last_activity_tick_ >= 60 ||
      battle_endings::can_resolve(units_, [this](const BattleUnit& a, const BattleUnit& b) {
        return distance(a, b);
      })) {
    resolving_ = true;
  }
}

void battle_sim::advance_resolution(const std::function<std::int64_t()>& clock_usec, int max_ticks,
                                    std::int64_t max_usec) {
  if (!resolving_ || finished_) return;
  const std::int64_t start = clock_usec ? clock_usec() : 0;
  // The fast-forward's events are dropped unseen, so they are not made.
  recording_events_ = false;
  for (int i = 0; i < max_ticks && !finished_; ++i) {
    step();
    if (clock_usec && clock_usec() - start >= max_usec) break;
  }
  recording_events_ = true;
  events_.clear();
}

std::vector<RoundStatsRow> battle_sim::report() const {
  std::vector<RoundStatsRow> rows(static_cast<std::size_t>(player_count_));
  for (const BattleUnit& u : units_) {
    RoundStatsRow& r = rows[static_cast<std::size_t>(u.owner)];
    ++r.total;
    if (u.hp > 0) ++r.alive;
    r.hp += std::max(0, u.hp);
    r.max_hp += u.max_hp;
  }
  for (std::size_t s = 0; s < rows.size(); ++s) {
    rows[s].damage = damage_dealt_[s];
    rows[s].healing = healing_sent_[s];
    rows[s].kills = kills_[s];
    rows[s].kill_reward = kill_rewards_[s];
    rows[s].building_income = accrued_income_[s];
  }
  return rows;
}

std::uint64_t battle_sim::state_hash() const {
  state_digest d;
  d.add(tick_);
  d.add(finished_);
  d.add(winner_);
  d.add(resolving_);
  d.add(last_activity_tick_);
  d.add(static_cast<std::int64_t>(units_.size()));
  for (const BattleUnit& u : units_) {
    d.add((static_cast<std::int64_t>(u.x) << 32) ^ static_cast<std::uint32_t>(u.y));
    d.add((static_cast<std::int64_t>(u.hp) << 32) ^ static_cast<std::uint32_t>(u.max_hp));
    d.add((static_cast<std::int64_t>(u.cooldown) << 32) ^ static_cast<std::uint32_t>(u.reload_remainder));
    d.add((static_cast<std::int64_t>(u.sentry_cooldown) << 32) ^ static_cast<std::uint32_t>(u.missile_cooldown));
    d.add((static_cast<std::int64_t>(u.visual_target) << 32) ^ static_cast<std::uint32_t>(u.sentry_target));
    d.add((static_cast<std::int64_t>(u.xp) << 32) ^ (static_cast<std::int64_t>(u.active) << 1) ^ u.team);
    d.add(static_cast<std::int64_t>(u.recent_attackers.size()));
    for (const auto& [attacker, at] : u.recent_attackers) {
      d.add((static_cast<std::int64_t>(attacker) << 32) ^ static_cast<std::uint32_t>(at));
    }
  }
  d.add(static_cast<std::int64_t>(reserves_.size()));
  for (int uid : reserves_) d.add(uid);
  d.add_all(damage_dealt_);
  d.add_all(healing_sent_);
  d.add_all(kills_);
  d.add_all(kill_rewards_);
  d.add_all(accrued_income_);
  d.add(static_cast<std::int64_t>(routes_->digest()));
  for (const BattleUnit& u : units_) {
    const FieldPoint carry = navigation_->travel_remainder(u.uid);
    d.add((static_cast<std::int64_t>(carry.x) << 32) ^ static_cast<std::uint32_t>(carry.y));
  }
  return d.value();
}

}  // namespace brevanox
