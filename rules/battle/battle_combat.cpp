// What one unit does in its turn of a tick: modules, targets, fire, damage,
// splash and healing. Every turn reads the state at the start of the tick and
// only adds to the tick's hit-point changes and planned moves.
#include <algorithm>
#include <limits>

#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_sim.h"
#include "rules/battle/battle_sim_scratch.h"
#include "rules/catalogue/unit_progression.h"

namespace brevanox {

namespace {

// Far above a squared distance on the field, yet a quarter of the type's range, so doubling it or
// adding to it cannot overflow.
constexpr std::int64_t UNBOUNDED = std::numeric_limits<std::int64_t>::max() / 4;
constexpr std::uint8_t ALL_CATEGORIES = 0b111;
// Percentages indexed by the target's category; 100 leaves the damage as it is.
constexpr CategoryBonus MISSILE_BONUS = {100, unit_progression::MISSILE_VEHICLE_BONUS, 100};

// The cast comes before the product, so the multiplication runs in 64 bits.
std::int64_t _squared(int r) { return static_cast<std::int64_t>(r) * r; }

// The battle's distance from a unit to an indexed one; `edges` when ground
// units measure to the edge of structure bodies.
std::int64_t _entry_distance(const BattleUnit& from, const TargetEntry& e, bool edges) {
  std::int64_t dx = from.x - e.x;
  std::int64_t dy = from.y - e.y;
  // The obstacle fields are half sizes. With dx = -130 and a half width of 45 the gap is 85, and a
  // point over the body counts as 0 on that axis instead of going negative.
  if (edges && e.obstacle_x > 0) {
    dx = std::max<std::int64_t>(0, (dx < 0 ? -dx : dx) - e.obstacle_x);
    dy = std::max<std::int64_t>(0, (dy < 0 ? -dy : dy) - e.obstacle_y);
  }
  // Squared, with vertical distance counted double: 30 down is as far as 60 across. Whatever is
  // compared with it must be squared too.
  return dx * dx + 4 * dy * dy;
}

// The sign test comes before the shift, because shifting by a negative slot is undefined.
bool _in_slots(const BattleUnit& u, std::uint16_t slots) {
  const int s = target_index::slot(u.team, u.category);
  return s >= 0 && s < target_index::SLOTS && (slots & (1u << s)) != 0;
}

}  // namespace

// Gives the uid of the nearest unit in the slots that passes both tests, or -1. The bound is
// inclusive and equal distances go to the lowest uid, so the answer does not depend on the order
// of the walk. Put the cheap test in filter and the costly one, such as sight, in confirm, which
// runs only for a unit that would become the new best.
template <class Filter, class Confirm>
int battle_sim::_search(const BattleUnit& from, std::uint16_t slots, std::int64_t bound, Filter&& filter,
                        Confirm&& confirm, std::uint8_t traits) const {
  int best = -1;
  std::int64_t best_d = bound;
  // Cheapest test first: a unit farther than the best so far (or as far with
  // a higher uid) is never looked at more closely.
  auto better = [&](std::int64_t d, int uid) { return d < best_d || (d == best_d && (best < 0 || uid < best)); };
  // The plain scan ignores traits, so a filter must itself demand whatever the traits stand for;
  // otherwise the two paths could choose different units.
  if (brute_force_) {
    for (const BattleUnit& v : units_) {
      if (!target_index::indexed(v) || !_in_slots(v, slots)) continue;
      const std::int64_t d = distance(from, v);
      if (better(d, v.uid) && filter(v) && confirm(v)) {
        best = v.uid;
        best_d = d;
      }
    }
    return best;
  }
  const std::vector<TargetEntry>& entries = work_->index.entries();
  const bool edges = has_foundations_ && !from.is_air();
  work_->index.walk(from.x, from.y, slots, best_d, [&](const TargetCell& b) {
    // Traits rule out a whole cell at once. A cell that passes may still hold unsuitable units,
    // which the filter then rejects one by one.
    if ((b.traits & traits) != traits) return;
    for (int i = b.begin; i < b.end; ++i) {
      const TargetEntry& e = entries[static_cast<std::size_t>(i)];
      const std::int64_t d = _entry_distance(from, e, edges);
      if (!better(d, e.uid)) continue;
      const BattleUnit& v = units_[static_cast<std::size_t>(e.uid)];
      if (filter(v) && confirm(v)) {
        best = e.uid;
        best_d = d;
      }
    }
  });
  return best;
}

// Fills out with the uids within the bound, inclusive, in ascending order. Callers pass the shared
// scratch list, so they must finish with one result before collecting again.
template <class Filter>
void battle_sim::_collect(const BattleUnit& from, std::uint16_t slots, std::int64_t bound, Filter&& filter,
                          std::vector<int>& out, std::uint8_t traits) const {
  out.clear();
  if (brute_force_) {
    for (const BattleUnit& v : units_) {
      if (target_index::indexed(v) && _in_slots(v, slots) && distance(from, v) <= bound && filter(v)) {
        out.push_back(v.uid);
      }
    }
    return;
  }
  const std::vector<TargetEntry>& entries = work_->index.entries();
  const bool edges = has_foundations_ && !from.is_air();
  work_->index.walk(from.x, from.y, slots, bound, [&](const TargetCell& b) {
    if ((b.traits & traits) != traits) return;
    for (int i = b.begin; i < b.end; ++i) {
      const TargetEntry& e = entries[static_cast<std::size_t>(i)];
      if (_entry_distance(from, e, edges) <= bound && filter(units_[static_cast<std::size_t>(e.uid)])) {
        out.push_back(e.uid);
      }
    }
  });
  // The walk goes cell by cell, while hits and heals are queued in list order. Sorting by uid
  // gives the same order as the plain scan over units_.
  std::sort(out.begin(), out.end());
}

// Modules act first and apart from the main weapon, so a unit can fire a missile and still shoot
// or move. After that a unit with a target either plans a move or uses its weapon, never both; an
// area healer may do both.
void battle_sim::_take_turn(BattleUnit& unit) {
  if (unit.modules != 0) _field_equipment(unit);
  // Counting down before the fire test makes a cooldown of 10 set on tick 100 reach 0 on tick 110,
  // when the unit may fire again.
  if (unit.cooldown > 0) --unit.cooldown;

  if (unit.area_heal_ground) {
    _heal_ground_area(unit);
    if (!unit.stationary) {
      const int wounded = _wounded_ally(unit);
      if (wounded >= 0) {
        _support_move(unit, wounded, unit.reach);
      } else {
        _support_move(unit, _escort_ally(unit), ESCORT_FOLLOW);
      }
    }
    return;
  }

  int target = -1;
  if (unit.heal > 0) {
    target = _wounded_ally(unit);
  } else {
    target = _combat_target(unit);
    // A target hidden by terrain gives way to a visible one within reach. If there is none, the
    // hidden target stays and the unit moves towards it below.
    if (target >= 0 && !terrain_sight(unit, units_[static_cast<std::size_t>(target)])) {
      const int visible = _visible_firing_target(unit);
      if (visible >= 0) target = visible;
    }
  }
  // Kept between ticks: _nearest takes its distance as the search bound and _retaliation_target
  // favours it on equal terms.
  unit.visual_target = target;
  if (target < 0) {
    if (unit.heal > 0) _support_move(unit, _escort_ally(unit), ESCORT_FOLLOW);
    return;
  }

  const BattleUnit& t = units_[static_cast<std::size_t>(target)];
  if (distance(unit, t) > _squared(unit.reach) || !terrain_sight(unit, t)) {
    if (!unit.stationary) _plan(unit, t);
    return;
  }
  // No move is planned here, so a unit with its target in reach and in sight holds its ground
  // while it reloads.
  if (unit.cooldown != 0) return;
  // The reload starts before the heal is tried, so a single-target healer spends it even when
  // others have already queued all the healing its ally can take.
  unit.cooldown = _reload_ticks(unit);
  if (unit.heal > 0) {
    _queue_heal(unit, t, BattleEffect::heal);
    return;
  }
  const BattleEffect effect = unit.splash > 0 ? BattleEffect::blast : unit.weapon_effect;
  _hit(unit, t, effect, unit.damage, unit.bonus, 100);
  if (unit.splash > 0) _splash(unit, t);
  // Only a mark: the unit's own hit points stay untouched during the turn.
  if (unit.suicide) work_->consumed[static_cast<std::size_t>(unit.uid)] = 1;
}

void battle_sim::_field_equipment(BattleUnit& unit) {
  // Tied to the battle's tick and not to a cooldown of the unit, so wounded drone carriers repair
  // on the same ticks.
  if (unit.has_module(upgrade_module::drone) && tick_ % unit_progression::DRONE_PERIOD == 0 && unit.hp < unit.max_hp) {
    _queue_heal(unit, unit, BattleEffect::repair);
  }
  if (unit.has_module(upgrade_module::missiles)) {
    if (unit.missile_cooldown > 0) --unit.missile_cooldown;
    // At 0 the launcher stays ready until a target is in reach and in sight; only a launch starts
    // the period again.
    if (unit.missile_cooldown == 0) {
      const int target = _visible_firing_target(unit);
      if (target >= 0) {
        _hit(unit, units_[static_cast<std::size_t>(target)], BattleEffect::missile, unit_progression::MISSILE_DAMAGE,
             MISSILE_BONUS, 100);
        unit.missile_cooldown = unit_progression::MISSILE_PERIOD;
      }
    }
  }
  if (unit.has_module(upgrade_module::sentry)) {
    if (unit.sentry_cooldown > 0) --unit.sentry_cooldown;
    // Leaving early is fine only while the sentry is the last module here; a block added below
    // would be skipped as the sentry reloads.
    if (unit.sentry_cooldown > 0) return;
    // The sentry has its own reach and looks for infantry only, whatever the unit's main weapon
    // may target.
    const int target = _search(
        unit, target_index::enemy_slots(unit.team, category_bit(unit_category::infantry)),
        _squared(unit_progression::SENTRY_REACH), [](const BattleUnit&) { return true; },
        [&](const BattleUnit& v) { return terrain_sight(unit, v); });
    if (target >= 0) {
      unit.sentry_target = target;
      unit.sentry_cooldown = unit_progression::SENTRY_PERIOD;
      _hit(unit, units_[static_cast<std::size_t>(target)], BattleEffect::sentry, unit_progression::SENTRY_DAMAGE, NO_BONUS,
           100);
    }
  }
}

// Priority artillery comes first, then a recent attacker within reach, then the nearest enemy. The
// first two return -1 when nothing qualifies, which passes the choice on.
int battle_sim::_combat_target(BattleUnit& unit) {
  if (unit.artillery_priority) {
    const int prey = _priority_artillery(unit);
    if (prey >= 0) return prey;
  }
  const int avenger = _retaliation_target(unit);
  if (avenger >= 0) return avenger;
  return _nearest(unit);
}

int battle_sim::_priority_artillery(const BattleUnit& unit) {
  return _search(
      unit, target_index::enemy_slots(unit.team, unit.targets.bits()), _squared(unit.reach),
      [&](const BattleUnit& v) { return v.artillery && can_target(unit, v); },
      [&](const BattleUnit& v) {
        // Sight alone is not enough here: the straight line to the artillery must also be clear,
        // tested with zero width.
        return terrain_sight(unit, v) &&
               navigation_->segment_clear(FieldPoint{unit.x, unit.y}, FieldPoint{v.x, v.y}, FieldPoint{0, 0});
      });
}

// Picks among remembered attackers and compacts the list in the same pass. Entries that are too
// old or cannot be targeted are dropped by writing the kept ones to the front.
int battle_sim::_retaliation_target(BattleUnit& unit) {
  auto& memory = unit.recent_attackers;
  int best = -1, best_priority = -1;
  std::int64_t best_d = 0;
  const std::int64_t reach = _squared(unit.reach);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < memory.size(); ++i) {
    const auto [attacker, at] = memory[i];
    const BattleUnit& a = units_[static_cast<std::size_t>(attacker)];
    if (tick_ - at > RETALIATION_TICKS || !can_target(unit, a)) continue;
    // Kept before the reach and sight tests, so an attacker out of reach now can still be answered
    // on a later tick.
    memory[kept++] = memory[i];
    const std::int64_t d = distance(unit, a);
    if (d > reach || !terrain_sight(unit, a)) continue;
    // Ranges from 0 to 3. For an anti-air unit, a new aircraft (2) outranks the current ground
    // target (1); equal priorities go to the nearer attacker.
    const int priority = (a.is_air() && unit.anti_air_priority ? 2 : 0) + (attacker == unit.visual_target ? 1 : 0);
    if (best < 0 || priority > best_priority || (priority == best_priority && d < best_d)) {
      best = attacker;
      best_priority = priority;
      best_d = d;
    }
  }
  memory.resize(kept);
  return best;
}

int battle_sim::_nearest(const BattleUnit& unit) {
  if (unit.anti_air_priority) {
    const int air = _search(
        unit, target_index::enemy_slots(unit.team, category_bit(unit_category::air)), _squared(unit.reach),
        [](const BattleUnit&) { return true; }, [](const BattleUnit&) { return true; });
    if (air >= 0) return air;
  }
  // Without a current target the whole field is searched, so units advance on distant enemies.
  // With one, nothing farther can win, and the inclusive bound still lets the search find the
  // current target itself.
  std::int64_t bound = UNBOUNDED;
  if (unit.visual_target >= 0) {
    const BattleUnit& current = units_[static_cast<std::size_t>(unit.visual_target)];
    if (can_target(unit, current)) bound = distance(unit, current);
  }
  return _search(
      unit, target_index::enemy_slots(unit.team, unit.targets.bits()), bound,
      [&](const BattleUnit& v) { return can_target(unit, v); }, [](const BattleUnit&) { return true; });
}

int battle_sim::_visible_firing_target(const BattleUnit& unit) {
  return _search(
      unit, target_index::enemy_slots(unit.team, unit.targets.bits()), _squared(unit.reach),
      [&](const BattleUnit& v) { return can_target(unit, v); },
      [&](const BattleUnit& v) { return terrain_sight(unit, v); });
}

// Neither reach nor sight limits the choice, so a healer will cross the field to its patient. A
// vehicle repairer passes over stationary units.
int battle_sim::_wounded_ally(const BattleUnit& unit) {
  const std::uint8_t categories =
      unit.repair_mobile_vehicles ? category_bit(unit_category::vehicle) : ALL_CATEGORIES;
  return _search(
      unit, target_index::own_slots(unit.team, categories), UNBOUNDED,
      [&](const BattleUnit& v) {
        return v.uid != unit.uid && v.hp < v.max_hp && !(unit.repair_mobile_vehicles && v.stationary);
      },
      [](const BattleUnit&) { return true; }, unit.repair_mobile_vehicles ? TRAIT_WOUNDED_MOBILE : TRAIT_WOUNDED);
}

// A vehicle is preferred at any distance; infantry is considered only when no vehicle qualifies.
int battle_sim::_escort_ally(const BattleUnit& unit) {
  auto escort = [&](const BattleUnit& v) {
    return v.uid != unit.uid && !v.stationary && v.damage > 0 && !v.suicide;
  };
  auto any = [](const BattleUnit&) { return true; };
  const int vehicle = _search(unit, target_index::own_slots(unit.team, category_bit(unit_category::vehicle)),
                              UNBOUNDED, escort, any, TRAIT_ESCORT);
  if (vehicle >= 0) return vehicle;
  return _search(unit, target_index::own_slots(unit.team, category_bit(unit_category::infantry)), UNBOUNDED,
                 escort, any, TRAIT_ESCORT);
}

void battle_sim::_heal_ground_area(BattleUnit& unit) {
  unit.visual_target = -1;
  const std::uint8_t categories = unit.repair_mobile_vehicles
                                      ? category_bit(unit_category::vehicle)
                                      : static_cast<std::uint8_t>(category_bit(unit_category::infantry) |
                                                                  category_bit(unit_category::vehicle));
  _collect(
      unit, target_index::own_slots(unit.team, categories), _squared(unit.reach),
      [&](const BattleUnit& v) { return v.uid != unit.uid && v.hp < v.max_hp && !v.stationary; }, work_->scratch,
      TRAIT_WOUNDED_MOBILE);
  bool queued = false;
  for (int uid : work_->scratch) {
    const BattleUnit& ally = units_[static_cast<std::size_t>(uid)];
    if (!terrain_sight(unit, ally)) continue;
    // The first visible ally by uid is shown as the target even while reloading; the break below
    // then ends the loop before anything is healed.
    if (unit.visual_target < 0) unit.visual_target = uid;
    if (unit.cooldown != 0) break;
    // The call stands left of the or, because the other way round the first success would stop the
    // remaining allies from being healed.
    queued = _queue_heal(unit, ally, BattleEffect::heal) || queued;
  }
  // An area healer that queued nothing stays ready for the next tick.
  if (queued) unit.cooldown = unit.period;
}

void battle_sim::_support_move(BattleUnit& unit, int ally, int follow) {
  if (ally < 0 || unit.stationary) return;
  const BattleUnit& a = units_[static_cast<std::size_t>(ally)];
  if (distance(unit, a) <= _squared(follow) && terrain_sight(unit, a)) return;
  _plan(unit, a);
}

// The move goes to scratch and the unit's position stays put, so units that act later in the tick
// still measure from where everyone began.
void battle_sim::_plan(BattleUnit& unit, const BattleUnit& target) {
  const std::size_t i = static_cast<std::size_t>(unit.uid);
  work_->planned_move[i] = plan_move(unit, target);
  work_->moved[i] = 1;
}

// Spreads a fractional period over whole ticks by carrying the remainder. With 7/2 and a remainder
// of 1, the reloads are 4, 3, 4, 3, which average 3.5.
int battle_sim::_reload_ticks(BattleUnit& unit) {
  if (unit.period_denominator <= 0) return unit.period;
  const int total = unit.reload_remainder + unit.period_numerator;
  unit.reload_remainder = total % unit.period_denominator;
  return total / unit.period_denominator;
}

BattleEvent battle_sim::_event(const BattleUnit& from, const BattleUnit& to, BattleEffect effect) const {
  BattleEvent e;
  e.from = FieldPointF{static_cast<float>(from.x), static_cast<float>(from.y)};
  e.to = FieldPointF{static_cast<float>(to.x), static_cast<float>(to.y)};
  e.team = from.team;
  e.effect = effect;
  e.source_uid = from.uid;
  e.target_uid = to.uid;
  return e;
}

void battle_sim::_hit(const BattleUnit& source, const BattleUnit& target, BattleEffect effect, int damage,
                      const CategoryBonus& bonus, int strength) {
  const std::int64_t multiplier = bonus[static_cast<std::size_t>(target.category)];
  const std::int64_t dealt = static_cast<std::int64_t>(damage) * multiplier * strength / 10000;
  // At least 1 point lands, and armour cannot take a hit below 40 percent, rounded up. Damage 20
  // at 150 percent deals 30: armour 5 lets 25 land, while armour 25 would leave 5, so 12 land.
  const std::int64_t landed64 = std::max({std::int64_t{1}, (dealt * 40 + 99) / 100, dealt - target.armor});
  const int landed = static_cast<int>(landed64);
  const std::size_t t = static_cast<std::size_t>(target.uid);
  work_->hp_change[t] -= landed;
  damage_dealt_[static_cast<std::size_t>(source.owner)] += landed;
  // The hits on one target form a chain in order of arrival, linked by index because the vector
  // may move its elements as it grows. A head of -1 means no hit yet, so each target enters
  // hit_targets once.
  const int h = static_cast<int>(work_->tick_hits.size());
  work_->tick_hits.push_back(Scratch::TickHit{target.uid, source.owner, landed, source.uid, -1});
  if (work_->hit_head[t] < 0) {
    work_->hit_head[t] = h;
    work_->hit_targets.push_back(target.uid);
  } else {
    work_->tick_hits[static_cast<std::size_t>(work_->hit_tail[t])].next = h;
  }
  work_->hit_tail[t] = h;
  if (recording_events_) events_.push_back(_event(source, target, effect));
}

// Distances are measured from the target, which is left out because it has already taken the full
// hit.
void battle_sim::_splash(const BattleUnit& source, const BattleUnit& target) {
  const std::int64_t radius = _squared(source.splash);
  _collect(
      target, target_index::enemy_slots(source.team, source.targets.bits()), radius,
      [&](const BattleUnit& v) { return v.uid != target.uid && can_target(source, v); }, work_->scratch);
  for (int uid : work_->scratch) {
    const BattleUnit& other = units_[static_cast<std::size_t>(uid)];
    const std::int64_t dx = target.x - other.x;
    const std::int64_t dy = 2LL * (target.y - other.y);
    const std::int64_t r = battle_navigation::integer_sqrt(dx * dx + dy * dy);
    // Strength falls from 100 at the centre to 35 at the rim: with a splash of 80, a unit at 40
    // takes 100 - 32 = 68 percent. The floor also covers a structure whose edge is inside the
    // radius but whose centre is not.
    const std::int64_t strength = std::max<std::int64_t>(35, 100 - 65 * r / std::max(1, source.splash));
    _hit(source, other, BattleEffect::blast, source.damage, source.bonus, static_cast<int>(strength));
  }
}

bool battle_sim::_queue_heal(const BattleUnit& unit, const BattleUnit& target, BattleEffect effect) {
  const std::size_t t = static_cast<std::size_t>(target.uid);
  const int amount_wanted = effect == BattleEffect::repair ? unit_progression::DRONE_REPAIR : unit.heal;
  // Healing already queued this tick counts as received, so healers together cannot overfill a
  // unit: 90 of 100 with 4 queued takes 6 of a heal of 10. Damage from the same tick is not
  // considered.
  const int amount = std::min(amount_wanted, std::max(0, target.max_hp - target.hp - work_->queued_healing[t]));
  if (amount <= 0) return false;
  // Amounts are positive here, so a total of 0 means first heal, and the target is listed once.
  if (work_->queued_healing[t] == 0) work_->healed_targets.push_back(target.uid);
  work_->queued_healing[t] += amount;
  work_->hp_change[t] += amount;
  healing_sent_[static_cast<std::size_t>(unit.owner)] += amount;
  if (recording_events_) {
    BattleEvent e = _event(unit, target, effect);
    e.area_heal = unit.area_heal_ground && effect == BattleEffect::heal;
    e.heal_radius = unit.reach;
    events_.push_back(e);
  }
  return true;
}

}  // namespace brevanox
