#pragma once
// One round of battle: every unit of every seat on one battlefield, advanced in
// whole ticks of 1/20 second until one team is left or the time runs out.
// Deterministic: whole numbers, uid order everywhere, no randomness and no clock
// (the fast-forward's budget clock is handed in by the caller).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/battle/battle_spacing.h"
#include "rules/battle/battle_unit.h"
#include "rules/maps/field_obstacle.h"

namespace brevanox {

struct ArmyGroup;
class MapData;
class battle_navigation;
class battle_routes;

class battle_sim {
 public:
  static constexpr int TICKS_PER_SECOND = 20;
  static constexpr int MAX_TICKS = 900;
  static constexpr int INCOME_INTERVAL_TICKS = 60;
  static constexpr int RETALIATION_TICKS = 100;
  static constexpr int AMBUSH_TICK = 60;
  static constexpr int BUILDING_INCOME = 200;
  static constexpr int DEFAULT_SECONDS = 45;
  static constexpr int ESCORT_FOLLOW = 80;
  // Room kept in every fighter's retaliation memory, so that a crowd's
  // attackers rarely make it grow inside a tick.
  static constexpr std::size_t RETALIATION_RESERVE = 64;

  // A battle of the given armies (one ArmyGroup list per seat of the format)
  // on the map data `maps`, or nullptr when it cannot be fought: a format the
  // match rules do not know, a number of army lists other than the format's
  // seat count, a team list that is not empty and fails the format's team
  // check, or a map whose data is missing or broken (then *why holds the
  // manifest's fault, MapData::manifest_error). An unknown map id becomes the
  // plain field, a round length that is no preset becomes 45 s. No map data
  // (nullptr) serves the plain field only. `threads` is the number of
  // threads that share a tick's separable work, the caller's own included;
  // 0 takes the hardware's threads, at most 8. It never changes the battle.
  static std::unique_ptr<battle_sim> create(std::shared_ptr<const MapData> maps,
                                            const std::vector<std::vector<ArmyGroup>>& armies,
                                            std::string_view format = "duel",
                                            std::string_view map_id = "",
                                            int seconds = DEFAULT_SECONDS,
                                            const std::vector<int>& selected_teams = {},
                                            std::string* why = nullptr, int threads = 0);

  // A battle over units the caller placed itself (tools, tests, benchmarks):
  // no deployment, no settling. Each unit's `uid` becomes its index and its
  // `team` the team of its `owner`; inactive ambushers wait for tick 60. The
  // same refusals as `create`, and also owners outside the seats.
  static std::unique_ptr<battle_sim> create_from_units(std::shared_ptr<const MapData> maps,
                                                       std::vector<BattleUnit> units,
                                                       std::string_view format = "duel",
                                                       std::string_view map_id = "",
                                                       int seconds = DEFAULT_SECONDS,
                                                       const std::vector<int>& selected_teams = {},
                                                       std::string* why = nullptr, int threads = 0);

  // One member of a group of `id` as it starts a battle: the catalogue row
  // scaled by experience and modules, with the battle's first values. Owner,
  // team, uid, group, member and position are left to the caller.
  static BattleUnit make_unit(std::string_view id, int xp = 0, const ModuleRounds& modules = {},
                              std::string_view format = "duel");

  battle_sim(const battle_sim&) = delete;
  battle_sim& operator=(const battle_sim&) = delete;
  ~battle_sim();

  // Plays one tick; does nothing once finished (the last events stay).
  void step();

  // Fast-forward of a resolving battle: up to `max_ticks` steps, stopping when
  // the battle finishes or when `clock_usec()` shows `max_usec` microseconds
  // passed since the call began (read after each step). Leaves `events` empty.
  // Does nothing unless resolving and not finished. The clock only bounds the
  // work of one call; it never changes the battle's result.
  void advance_resolution(const std::function<std::int64_t()>& clock_usec, int max_ticks = 64,
                          std::int64_t max_usec = 4000);

  std::vector<RoundStatsRow> report() const;
  std::vector<std::vector<GroupExperience>> experience() const { return earned_experience_; }
  std::vector<std::int64_t> income() const { return accrued_income_; }
  const std::vector<std::int64_t>& kill_rewards() const { return kill_rewards_; }

  // A 64-bit digest of everything that decides later ticks.
  std::uint64_t state_hash() const;

  const std::vector<BattleUnit>& units() const { return units_; }
  const std::vector<BattleEvent>& events() const { return events_; }
  int tick() const { return tick_; }
  bool finished() const { return finished_; }
  int winner() const { return winner_; }
  bool resolving() const { return resolving_; }
  // The online client marks its replica for fast-forward; it never goes back.
  void set_resolving() { resolving_ = true; }
  const std::vector<int>& team_ids() const { return team_ids_; }
  int round_seconds() const { return round_seconds_; }
  int max_ticks() const { return max_ticks_; }
  const std::string& format() const { return format_; }
  const std::string& battlefield() const { return battlefield_; }
  FieldPoint bounds() const { return bounds_; }
  int player_count() const { return player_count_; }
  int last_activity_tick() const { return last_activity_tick_; }
  bool has_foundations() const { return has_foundations_; }
  const battle_navigation& navigation() const { return *navigation_; }
  const battle_routes& routes() const { return *routes_; }
  // The threads that share a tick's work, the caller's included.
  int threads() const;
  // For benchmarks: the most threads that took part in one shared step so
  // far, and what the separation has done since the battle was created.
  int threads_used() const;
  const battle_spacing::Counters& spacing_counters() const;

  // The battle's distance: dx² + 4·dy², a ground unit measuring to the edge of
  // a structure's body when the battle has structures.
  std::int64_t distance(const BattleUnit& a, const BattleUnit& b) const {
    std::int64_t dx = a.x - b.x;
    std::int64_t dy = a.y - b.y;
    if (has_foundations_ && b.obstacle_x > 0 && !a.is_air()) {
      dx = std::max<std::int64_t>(0, (dx < 0 ? -dx : dx) - b.obstacle_x);
      dy = std::max<std::int64_t>(0, (dy < 0 ? -dy : dy) - b.obstacle_y);
    }
    return dx * dx + 4 * dy * dy;
  }
  bool can_target(const BattleUnit& unit, const BattleUnit& target) const {
    return target.team != unit.team && target.hp > 0 && target.active && !target.mine &&
           unit.targets_category(target.category) && !(unit.mine && target.stationary);
  }
  bool terrain_sight(const BattleUnit& unit, const BattleUnit& target) const;

  // The parts of a tick, in the order a profiler sees them begin. Routing
  // runs inside the units' turns, so `turns` and `routes` alternate.
  enum class tick_phase : std::uint8_t {
    target_index,  // the index of possible targets
    turns,         // target choice and fire
    routes,        // straight moves, navigation and grid routes
    damage,        // hits, heals, moves and deaths applied together
    spacing,       // allies pushed apart
    settling,      // pushes kept on clear ground, motion noted for routes
    rest,          // arrivals, income, the end check
    done,          // the tick is over
  };
  static constexpr int TICK_PHASES = static_cast<int>(tick_phase::done);
  // Called as each phase begins; for benchmarks. It never changes the battle,
  // and costs nothing while unset.
  void set_phase_observer(std::function<void(tick_phase)> observer) { phase_observer_ = std::move(observer); }

  // Target searches walk the target index by default; the brute-force mode
  // walks every unit and exists so tests can prove both give the same battle.
  void use_brute_force_search(bool on) { brute_force_ = on; }

 private:
  battle_sim() = default;

  // --- deployment (battle_deployment.cpp) ---
  static std::unique_ptr<battle_sim> _prepare(std::shared_ptr<const MapData> maps, std::string_view format,
                                              std::string_view map_id, int seconds,
                                              const std::vector<int>& selected_teams, std::size_t seats,
                                              std::string* why, int threads);
  void _configure(const std::vector<std::vector<ArmyGroup>>& armies);
  void _adopt(BattleUnit& unit);
  void _finish_setup(bool crowded, bool settle);
  void _add_group(int seat, int group_index, const ArmyGroup& group);
  void _activate_reserves();
  template <class Free>
  FieldPoint _arrival_point(FieldPoint rear, Free&& free) const;

  // --- movement ---
  // The move of one unit toward a target unit for this tick: the straight way,
  // or a grid route around obstacles and crowds.
  FieldPoint plan_move(BattleUnit& unit, const BattleUnit& target);
  // Moves units that start inside an obstacle or outside their area.
  void settle_start_positions();
  // After the spacing pass: back to the start-of-tick position when the new
  // one leaves the field's boundary or the way there crosses an obstacle.
  void _keep_on_clear_ground(BattleUnit& unit);

  // --- one tick (battle_sim.cpp) ---
  void _resolve_tick();
  void _credit_kill(BattleUnit& victim, int remaining);
  void _remember_attackers();
  void _pay_income();
  void _finish_if_needed();
  // Mines, income buildings and support-only units keep no team alive.
  static bool _counts_for_survival(const BattleUnit& u) { return !u.mine && u.income <= 0 && !u.support_only; }
  void _update_resolving();

  // --- a unit's turn (battle_combat.cpp) ---
  void _take_turn(BattleUnit& unit);
  void _field_equipment(BattleUnit& unit);
  int _combat_target(BattleUnit& unit);
  int _priority_artillery(const BattleUnit& unit);
  int _retaliation_target(BattleUnit& unit);
  int _nearest(const BattleUnit& unit);
  int _visible_firing_target(const BattleUnit& unit);
  int _wounded_ally(const BattleUnit& unit);
  int _escort_ally(const BattleUnit& unit);
  void _heal_ground_area(BattleUnit& unit);
  void _support_move(BattleUnit& unit, int ally, int follow);
  void _plan(BattleUnit& unit, const BattleUnit& target);
  void _hit(const BattleUnit& source, const BattleUnit& target, BattleEffect effect, int damage,
            const CategoryBonus& bonus, int strength);
  void _splash(const BattleUnit& source, const BattleUnit& target);
  // Whether anything was queued.
  bool _queue_heal(const BattleUnit& unit, const BattleUnit& target, BattleEffect effect);
  int _reload_ticks(BattleUnit& unit);
  BattleEvent _event(const BattleUnit& from, const BattleUnit& to, BattleEffect effect) const;
  // The nearest indexed unit of `slots` (ties to the lower uid) within
  // `bound` of `from` that passes `filter` and then `confirm`; -1 for none.
  template <class Filter, class Confirm>
  // Buckets lacking one of `traits` are skipped.
  int _search(const BattleUnit& from, std::uint16_t slots, std::int64_t bound, Filter&& filter,
              Confirm&& confirm, std::uint8_t traits = 0) const;
  // Every indexed unit of `slots` within `bound` of `from` that passes
  // `filter`, in uid order, into `out`.
  template <class Filter>
  void _collect(const BattleUnit& from, std::uint16_t slots, std::int64_t bound, Filter&& filter,
                std::vector<int>& out, std::uint8_t traits = 0) const;

  // --- fields read by the rest of the game ---
  int round_seconds_ = DEFAULT_SECONDS;
  int max_ticks_ = MAX_TICKS;
  std::vector<BattleUnit> units_;
  std::vector<BattleEvent> events_;
  int tick_ = 0;
  bool finished_ = false;
  int winner_ = -1;
  bool resolving_ = false;
  std::vector<std::int64_t> kill_rewards_;
  std::vector<int> team_ids_;
  std::string format_ = "duel";
  std::string battlefield_;
  FieldPoint bounds_{1000, 900};
  int player_count_ = 2;

  // --- internal state ---
  std::shared_ptr<const MapData> maps_;
  int last_activity_tick_ = 0;
  std::unique_ptr<battle_navigation> navigation_;
  std::unique_ptr<battle_routes> routes_;
  std::function<bool(const BattleUnit&, const BattleUnit&)> sight_;  // terrain_sight, for routes
  bool has_foundations_ = false;
  bool plain_field_ = true;
  std::vector<int> reserves_;  // uids of waiting ambushers
  std::vector<std::int64_t> damage_dealt_;
  std::vector<std::int64_t> healing_sent_;
  std::vector<std::int64_t> kills_;
  std::vector<std::int64_t> accrued_income_;
  std::vector<std::vector<GroupExperience>> earned_experience_;
  bool brute_force_ = false;
  bool recording_events_ = true;  // false inside the fast-forward
  std::function<void(tick_phase)> phase_observer_;
  void _phase(tick_phase phase) const {
    if (phase_observer_) phase_observer_(phase);
  }

  // --- per-tick scratch, sized once and reused (battle_sim_scratch.h) ---
  struct Scratch;
  std::unique_ptr<Scratch> work_;
};

}  // namespace brevanox
