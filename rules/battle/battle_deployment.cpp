// How armies become battle units, and how ambushers arrive at tick 60.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include <nlohmann/json.hpp>

#include "rules/catalogue/army_group.h"
#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_routes.h"
#include "rules/battle/battle_sim.h"
#include "rules/battle/battle_sim_scratch.h"
#include "rules/battle/battle_spacing.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/map_data.h"
#include "rules/format/match_format.h"
#include "rules/catalogue/roster.h"
#include "rules/format/round_duration.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"
#include "rules/catalogue/unit_progression.h"

namespace brevanox {

namespace {

// low when v < low, else high when v > high, else v: well defined even when
// low exceeds high, which a block wider than its area produces.
int _clamp(int v, int low, int high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

// The enemy's rear-row cell in the column of the ambusher's own cell. On the
// current three-player maps cells run from the seat's corner toward the
// middle, so the rear row is taken by each seat's own facing there; every
// other map has its rear row in the last cells.
int _rear_cell(std::string_view map, int own_cell, int owner, int enemy, int cells, int columns) {
  if (triangular_maps42::modern(map)) {
    const int column = triangular_maps42::formation_column(own_cell, owner, map);
    const int cell = triangular_maps42::formation_cell(5, column, enemy, map);
    if (cell >= 0) return cell;
  }
  // With 30 cells in 6 columns, own cell 8 is in column 2, so the result is 24 + 2 = 26.
  return cells - columns + (own_cell % columns);
}

// Half extents: an arrival point is taken when a unit's centre is nearer than 22 plus its
// footprint across and nearer than 13 plus its footprint down.
constexpr FieldPoint ARRIVAL_CLEARANCE{22, 13};
// The bucket size sets how far the free test sees: a point's bucket and its eight neighbours hold
// each listed unit less than 100 across and 60 down from it.
constexpr int OCCUPANCY_X = 100;
constexpr int OCCUPANCY_Y = 60;

// Any name but machine_gun falls back to a plain shot, so an unknown name raises no error.
BattleEffect _weapon_effect(std::string_view name) {
  return name == "machine_gun" ? BattleEffect::machine_gun : BattleEffect::shot;
}

}  // namespace

// Builds a battle without units, or returns null for an unknown format, a wrong number of seats,
// invalid teams or a faulty map manifest. Only the manifest fault is described in why.
std::unique_ptr<battle_sim> battle_sim::_prepare(std::shared_ptr<const MapData> maps, std::string_view format,
                                                 std::string_view map_id, int seconds,
                                                 const std::vector<int>& selected_teams, std::size_t seats,
                                                 std::string* why, int threads) {
  // The format is checked first because the seat count and the teams below are looked up by it.
  if (std::find(match_format::IDS.begin(), match_format::IDS.end(), format) == match_format::IDS.end()) {
    return nullptr;
  }
  if (seats != static_cast<std::size_t>(match_format::count(format))) return nullptr;
  std::vector<int> teams = match_format::teams(format);
  if (!selected_teams.empty()) {
    if (!match_format::valid_teams(format, nlohmann::json(selected_teams))) return nullptr;
    teams = selected_teams;
  }
  if (!maps) maps = std::make_shared<const MapData>();
  if (std::string fault = maps->manifest_error(map_id); !fault.empty()) {
    if (why) *why = std::move(fault);
    return nullptr;
  }
  std::unique_ptr<battle_sim> battle(new battle_sim());
  battle_sim& b = *battle;
  b.maps_ = std::move(maps);
  b.work_ = std::make_unique<Scratch>();
  // A thread count of zero or less selects the pool's default.
  b.work_->workers = std::make_unique<worker_pool>(threads > 0 ? threads : worker_pool::default_threads());
  b.format_ = std::string(format);
  // An id that is not a valid battlefield leaves the name empty, and the battle runs on the plain
  // field instead of failing.
  b.battlefield_ = battlefields::valid(map_id) ? std::string(map_id) : std::string();
  b.plain_field_ = b.battlefield_.empty();
  b.round_seconds_ = round_duration::normalize(seconds, round_duration::OFFLINE);
  b.max_ticks_ = b.round_seconds_ * TICKS_PER_SECOND;
  b.player_count_ = static_cast<int>(seats);
  b.team_ids_ = std::move(teams);
  b.bounds_ = match_format::bounds(*b.maps_, b.format_, b.battlefield_);
  // The tallies from here on have one entry per seat and are indexed by a unit's owner, not by its
  // team.
  b.kill_rewards_.assign(seats, 0);
  b.damage_dealt_.assign(seats, 0);
  b.healing_sent_.assign(seats, 0);
  b.kills_.assign(seats, 0);
  b.accrued_income_.assign(seats, 0);
  b.earned_experience_.resize(seats);
  return battle;
}

std::unique_ptr<battle_sim> battle_sim::create(std::shared_ptr<const MapData> maps,
                                               const std::vector<std::vector<ArmyGroup>>& armies,
                                               std::string_view format, std::string_view map_id, int seconds,
                                               const std::vector<int>& selected_teams, std::string* why,
                                               int threads) {
  std::unique_ptr<battle_sim> battle =
      _prepare(std::move(maps), format, map_id, seconds, selected_teams, armies.size(), why, threads);
  if (battle) battle->_configure(armies);
  return battle;
}

// Takes finished units instead of armies. It keeps their owner, group, member and state but
// replaces their uid and team.
std::unique_ptr<battle_sim> battle_sim::create_from_units(std::shared_ptr<const MapData> maps,
                                                          std::vector<BattleUnit> units, std::string_view format,
                                                          std::string_view map_id, int seconds,
                                                          const std::vector<int>& selected_teams, std::string* why,
                                                          int threads) {
  const int seats = match_format::count(format);
  for (const BattleUnit& u : units) {
    // These numbers index vectors further down, so a negative one, or an owner without a seat,
    // must be turned away here.
    if (u.owner < 0 || u.owner >= seats || u.group < 0 || u.member < 0) return nullptr;
  }
  std::unique_ptr<battle_sim> battle =
      _prepare(std::move(maps), format, map_id, seconds, selected_teams, static_cast<std::size_t>(seats), why,
               threads);
  if (!battle) return nullptr;
  battle->units_ = std::move(units);
  for (std::size_t i = 0; i < battle->units_.size(); ++i) {
    BattleUnit& u = battle->units_[i];
    // A unit's uid is its index in units_, which the combat code relies on at every lookup. It is
    // set before _adopt, which stores it in lists.
    u.uid = static_cast<int>(i);
    battle->_adopt(u);
    // Experience entries for the groups these units claim to belong to.
    auto& groups = battle->earned_experience_[static_cast<std::size_t>(u.owner)];
    // Units may come in any order, so the lists grow to the highest group and member seen; gaps
    // stay as empty groups and zero experience.
    if (groups.size() <= static_cast<std::size_t>(u.group)) groups.resize(static_cast<std::size_t>(u.group) + 1);
    GroupExperience& g = groups[static_cast<std::size_t>(u.group)];
    if (g.id.empty()) g.id = std::string(u.kind);
    if (g.xp.size() <= static_cast<std::size_t>(u.member)) g.xp.resize(static_cast<std::size_t>(u.member) + 1, 0);
    g.xp[static_cast<std::size_t>(u.member)] = u.xp;
  }
  // Neither the spreading nor the settling step runs, unlike for a battle made from armies.
  battle->_finish_setup(false, false);
  return battle;
}

// Hit points, damage, armour, experience and rank come from the progression result; the other
// figures come straight from the catalogue row. Owner, uid, position and group are left for the
// caller to set, and the team for _adopt.
BattleUnit battle_sim::make_unit(std::string_view id, int xp, const ModuleRounds& modules, std::string_view format) {
  const UnitSpec& row = roster::get_unit(id);
  const MemberSpec spec = unit_progression::effective(id, xp, modules);
  BattleUnit u;
  // The unit keeps a pointer to the catalogue row, so the row must outlive it.
  u.spec = &row;
  u.kind = row.id;
  u.hp = u.max_hp = spec.hp;
  u.category = row.category;
  u.targets = row.targets;
  // An ambush unit starts inactive, which makes _adopt put it among the reserves.
  u.active = !row.ambush;
  u.stationary = row.stationary;
  u.mine = row.mine;
  u.wall = row.wall;
  u.suicide = row.suicide;
  u.support_only = row.support_only;
  u.artillery = row.artillery;
  u.artillery_priority = row.artillery_priority;
  u.anti_air_priority = row.anti_air_priority;
  u.ambush = row.ambush;
  u.area_heal_ground = row.area_heal_ground;
  u.repair_mobile_vehicles = row.repair_mobile_vehicles;
  for (upgrade_module m : UPGRADE_MODULES) {
    if (modules.contains(m)) u.modules = static_cast<std::uint8_t>(u.modules | module_bit(m));
  }
  u.weapon_effect = _weapon_effect(row.weapon_effect);
  u.gains_experience = unit_progression::eligible(id, upgrade_module::armor);
  // The highest remainder rounds a first fractional reload up: 7/2 gives (1 + 7) / 2 = 4, where a
  // start of 0 would give 3. Whole periods are unchanged, as 6/2 still gives 3.
  u.reload_remainder = row.period_denominator > 0 ? row.period_denominator - 1 : 0;
  u.damage = spec.damage;
  u.armor = spec.armor;
  u.reach = row.reach;
  u.speed = row.speed;
  u.splash = row.splash;
  u.heal = row.heal;
  u.income = row.income;
  u.period = static_cast<int>(row.period);
  u.period_numerator = row.period_numerator;
  u.period_denominator = row.period_denominator;
  u.price = roster::price(id);
  u.bonus = row.bonus;
  // Half sizes of the body that ground units measure to. A mine gets none, although it may be
  // stationary.
  if (row.wall) {
    u.obstacle_x = static_cast<std::int16_t>(format == "duel" ? 100 : 50);
    u.obstacle_y = 12;
  } else if (row.stationary && !row.mine) {
    u.obstacle_x = 45;
    u.obstacle_y = 25;
  }
  u.xp = spec.xp;
  u.rank = spec.rank;
  return u;
}

// Needs the owner and uid already set, since the team comes from the owner and the lists store the
// uid.
void battle_sim::_adopt(BattleUnit& u) {
  u.team = static_cast<std::int16_t>(team_ids_[static_cast<std::size_t>(u.owner)]);
  // Room for a few attackers up front keeps the ticks of a long fight from
  // allocating; only fighters remember who hit them.
  if (u.damage > 0 && u.heal == 0 && !u.mine) u.recent_attackers.reserve(RETALIATION_RESERVE);
  // One such structure is enough to make ground units measure to the edges of bodies in target
  // searches.
  if (u.stationary && !u.mine) has_foundations_ = true;
  if (!u.active) reserves_.push_back(u.uid);
  if (u.income > 0) work_->income_units.push_back(u.uid);
}

void battle_sim::_configure(const std::vector<std::vector<ArmyGroup>>& armies) {
  bool crowded = false;
  for (std::size_t seat = 0; seat < armies.size(); ++seat) {
    const std::vector<ArmyGroup>& army = armies[seat];
    for (std::size_t g = 0; g < army.size(); ++g) {
      const ArmyGroup& group = army[g];
      GroupExperience entry;
      entry.id = group.id;
      entry.xp = group.xp.empty() ? std::vector<int>(static_cast<std::size_t>(std::max(0, group.count)), 0)
                                  : group.xp;
      // The entry is added before the group can be skipped, so a group's index in the army and in
      // the experience list stay equal even when an earlier group was not placed.
      earned_experience_[seat].push_back(std::move(entry));
      if (!roster::known(group.id) || group.cell < 0 ||
          group.cell >= battlefields::placement_cells(*maps_, battlefield_, format_, static_cast<int>(seat))) {
        continue;
      }
      // Only groups that were placed count, and a single one with more than one member is enough.
      crowded = crowded || group.count > 1;
      _add_group(static_cast<int>(seat), static_cast<int>(g), group);
    }
  }
  // Supplied maps go without the spreading pass; _add_group already spaces their members by
  // footprint.
  _finish_setup(crowded && !supplied_maps32::is_supplied(battlefield_), true);
}

// Runs once all units are in place, because the per-unit arrays are sized here and indexed by uid.
// A unit added later would have no entry in them.
void battle_sim::_finish_setup(bool crowded, bool settle) {
  for (const BattleUnit& u : units_) {
    if (!_counts_for_survival(u)) continue;
    // Only units that count for survival enter the team totals. Negative hit points count as 0, so
    // they cannot eat into the rest of the team's sum.
    work_->team_hp[static_cast<std::size_t>(u.team)] += std::max(0, u.hp);
    work_->team_max_hp[static_cast<std::size_t>(u.team)] += u.max_hp;
  }
  const std::size_t count = units_.size();
  work_->hp_change.assign(count, 0);
  work_->planned_move.assign(count, FieldPoint{});
  work_->moved.assign(count, 0);
  work_->consumed.assign(count, 0);
  work_->old_position.assign(count, FieldPoint{});
  // -1 marks a unit without hits, which _hit tests before it starts a chain.
  work_->hit_head.assign(count, -1);
  work_->hit_tail.assign(count, -1);
  work_->queued_healing.assign(count, 0);
  // Lists that a tick fills and empties, sized for a busy tick so that ticks
  // after the first few allocate nothing: a unit is hit or healed at most
  // once per list, and splash makes a few hits per shot.
  work_->hit_targets.reserve(count);
  work_->healed_targets.reserve(count);
  work_->scratch.reserve(count);
  work_->tick_hits.reserve(2 * count);
  events_.reserve(2 * count);
  work_->index.reserve(count);
  work_->occupancy_next.reserve(count);
  work_->scratch_seats.reserve(static_cast<std::size_t>(player_count_));
  // Matches the grid in _activate_reserves when all units are inside the bounds: a width of 1000
  // gives 10 + 3 = 13 columns. Units outside make that grid larger.
  work_->occupancy_head.reserve(static_cast<std::size_t>((bounds_.x / OCCUPANCY_X + 3) * (bounds_.y / OCCUPANCY_Y + 3)));

  // A battle big enough to share its separation starts its threads here,
  // outside any tick.
  if (count >= battle_spacing::PARALLEL_PARTICIPANTS) work_->workers->start();
  // Spreading moves units, so it comes before the navigation is built from them.
  if (crowded) work_->spacing.resolve(units_, bounds_, battle_spacing::MAX_PASSES, work_->workers.get());
  navigation_ = std::make_unique<battle_navigation>(units_, bounds_,
                                                    battlefields::obstacles(*maps_, battlefield_, format_), battlefield_);
  // The routes are built on the navigation object, so that has to exist first.
  routes_ = std::make_unique<battle_routes>(*navigation_);
  // The callback holds this battle's address, so it is valid only while the object stays where it
  // is.
  sight_ = [this](const BattleUnit& unit, const BattleUnit& target) { return terrain_sight(unit, target); };
  if (settle) settle_start_positions();
  routes_->prepare_grids();
}

// Lays a group out as a near-square block around its cell's spawn point, shifts the block into the
// allowed area, then creates the members row by row. The cell must already have been checked, as
// _configure does.
void battle_sim::_add_group(int seat, int group_index, const ArmyGroup& group) {
  const UnitSpec& row = roster::get_unit(group.id);
  // A count of zero or less still places one member, and a count above the group's limit is cut
  // down to it.
  const int n = std::clamp(group.count, 1, roster::group_limit(group.id));
  // The smallest square that holds the group sets the columns, and the rows are rounded up: 5
  // members give 3 columns and 2 rows, 7 give 3 and 3.
  int columns = 1;
  while (columns * columns < n) ++columns;
  int rows = (n + columns - 1) / columns;
  int pitch_x = 50, pitch_y = 28;
  // Half the distance between the outer members' centres, so 25 and 14 are half of each pitch.
  // Three columns give 50, with members at -50, 0 and 50.
  int half_w = (columns - 1) * 25, half_d = (rows - 1) * 14;
  FieldPoint margin{0, 0};
  const bool supplied = supplied_maps32::is_supplied(battlefield_);
  if (supplied) {
    // The footprint is a half size, so neighbours keep at least 6 across and 4 down between them:
    // a margin of 30 makes the pitch 66, while a small unit keeps 50.
    margin = battle_spacing::footprint(row);
    pitch_x = std::max(2 * margin.x + 6, 50);
    pitch_y = std::max(2 * margin.y + 4, 28);
    half_w = (columns - 1) * pitch_x / 2;
    half_d = (rows - 1) * pitch_y / 2;
  }
  FieldPoint centre = match_format::spawn(*maps_, format_, group.cell, seat, battlefield_);
  // +1 lays the rows downward from row 0, -1 upward. Row 0 holds the group's
  // first members (its veterans) and faces the field's middle, so the side of
  // the middle the seat's zone lies on decides; a zone across the middle, and
  // the plain field, keep the seat's own rule: the near seats lie below.
  const bool near_seat = format_ == "duel" ? seat == 0 : seat <= 1;
  int side = near_seat ? 1 : -1;
  // Keeps the whole block, not just its centre, 50 away from the field's border. A block too large
  // for that gets the low limit.
  centre.x = _clamp(centre.x, 50 + half_w, bounds_.x - 50 - half_w);
  centre.y = _clamp(centre.y, 50 + half_d, bounds_.y - 50 - half_d);
  if (!plain_field_) {
    FieldRect zone = battlefields::zone(*maps_, format_, seat, battlefield_);
    // A block that does not fit its zone moves to the staging area and is folded to the width
    // there.
    if (supplied && (2 * half_w + 2 * margin.x > zone.size.x || 2 * half_d + 2 * margin.y > zone.size.y)) {
      zone = supplied_maps32::staging_area(*maps_, battlefield_, format_, seat);
      // As many columns as fit, but at least 1 and no more than before. A width of 300 with margin
      // 25 and pitch 56 gives 250 / 56 + 1 = 5, which take up 4 * 56 + 50 = 274.
      columns = std::min(columns, std::max(1, (zone.size.x - 2 * margin.x) / pitch_x + 1));
      // Fewer columns mean more rows, so the rows and both half sizes must be worked out again
      // before the centre is clamped.
      rows = (n + columns - 1) / columns;
      half_w = (columns - 1) * pitch_x / 2;
      half_d = (rows - 1) * pitch_y / 2;
    }
    centre.x = _clamp(centre.x, zone.position.x + half_w + margin.x,
                      zone.position.x + zone.size.x - half_w - margin.x);
    centre.y = _clamp(centre.y, zone.position.y + half_d + margin.y,
                      zone.position.y + zone.size.y - half_d - margin.y);
    // Twice the zone's middle is compared with the full field height, which avoids halving odd
    // numbers. A zone from 500 to 800 on a field 900 high gives 1300, so it lies below the middle.
    const int doubled_middle = 2 * zone.position.y + zone.size.y;
    if (doubled_middle != bounds_.y) side = doubled_middle > bounds_.y ? 1 : -1;
  } else if (format_ == "duel") {
    // The plain duel field has no zones, so fixed bands keep the armies apart: 500 to 850 for seat
    // 0 and 50 to 400 for the other.
    centre.y = seat == 0 ? _clamp(centre.y, 500 + half_d, 850 - half_d) : _clamp(centre.y, 50 + half_d, 400 - half_d);
  }

  for (int m = 0; m < n; ++m) {
    BattleUnit u = make_unit(group.id, group.member_xp(m), group.modules, format_);
    u.x = centre.x + (m % columns) * pitch_x - half_w;
    // With 3 rows at pitch 28, half_d is 28. A side of 1 puts row 0 at 28 above the centre and row
    // 2 at 28 below; a side of -1 swaps them.
    u.y = centre.y + side * ((m / columns) * pitch_y - half_d);
    // Read before the push, so the uid equals the index the unit is about to get.
    u.uid = static_cast<int>(units_.size());
    u.owner = static_cast<std::int16_t>(seat);
    u.group = group_index;
    u.member = m;
    // Kept for ambushers: _activate_reserves derives their arrival column from it.
    u.deployment_cell = group.cell;
    _adopt(u);
    units_.push_back(std::move(u));
  }
}

// Brings the waiting ambushers in behind an enemy seat. It records which ground is taken, then
// places them one after another, each avoiding those placed before it.
void battle_sim::_activate_reserves() {
  if (tick_ < AMBUSH_TICK) return;
  // Occupancy of the ground in buckets of 100 × 60, keyed by the truncated
  // quotients, for free arrival points. A flat grid with a border of one
  // bucket holds every key a unit or a clear point can have.
  int min_kx = 0, min_ky = 0, max_kx = bounds_.x / OCCUPANCY_X, max_ky = bounds_.y / OCCUPANCY_Y;
  // Units may stand outside the bounds, so the key range is widened to cover them; otherwise
  // bucket_of could index outside the grid.
  for (const BattleUnit& u : units_) {
    min_kx = std::min(min_kx, u.x / OCCUPANCY_X);
    max_kx = std::max(max_kx, u.x / OCCUPANCY_X);
    min_ky = std::min(min_ky, u.y / OCCUPANCY_Y);
    max_ky = std::max(max_ky, u.y / OCCUPANCY_Y);
  }
  // One for the inclusive range and two for the border: keys 0 to 10 are 11 buckets, 13 with the
  // border.
  const int grid_w = max_kx - min_kx + 3, grid_h = max_ky - min_ky + 3;
  // Each bucket is a list through `next` (by uid): arrivals join it without
  // allocating, and a free test only asks whether any occupant is too close.
  std::vector<int>& head = work_->occupancy_head;
  std::vector<int>& next = work_->occupancy_next;
  head.assign(static_cast<std::size_t>(grid_w * grid_h), -1);
  next.assign(units_.size(), -1);
  auto bucket_of = [&](int kx, int ky) -> int& {
    return head[static_cast<std::size_t>((ky - min_ky + 1) * grid_w + (kx - min_kx + 1))];
  };
  auto occupy = [&](const BattleUnit& u) {
    int& first = bucket_of(u.x / OCCUPANCY_X, u.y / OCCUPANCY_Y);
    next[static_cast<std::size_t>(u.uid)] = first;
    first = u.uid;
  };
  auto inside = [&](int kx, int ky) {
    return kx >= min_kx - 1 && kx <= max_kx + 1 && ky >= min_ky - 1 && ky <= max_ky + 1;
  };
  for (const BattleUnit& u : units_) {
    // Aircraft, the dead and ambushers still waiting block no ground.
    if (u.active && u.hp > 0 && !u.is_air()) occupy(u);
  }
  auto free = [&](FieldPoint p) {
    const int bx = p.x / OCCUPANCY_X, by = p.y / OCCUPANCY_Y;
    for (int ix = bx - 1; ix <= bx + 1; ++ix) {
      for (int iy = by - 1; iy <= by + 1; ++iy) {
        if (!inside(ix, iy)) continue;  // off the field: the point is not clear anyway
        for (int uid = bucket_of(ix, iy); uid >= 0; uid = next[static_cast<std::size_t>(uid)]) {
          const BattleUnit& o = units_[static_cast<std::size_t>(uid)];
          const FieldPoint fp = battle_spacing::footprint(o);
          if (std::abs(o.x - p.x) < ARRIVAL_CLEARANCE.x + fp.x && std::abs(o.y - p.y) < ARRIVAL_CLEARANCE.y + fp.y) {
            return false;
          }
        }
      }
    }
    return true;
  };
  const int cells = battlefields::cells(battlefield_);
  const int columns = battlefields::columns(battlefield_);
  for (int uid : reserves_) {
    BattleUnit& u = units_[static_cast<std::size_t>(uid)];
    // A reserve without hit points never arrives, and the clear below drops it from the list.
    if (u.hp <= 0) continue;
    int enemy = u.owner;
    // Takes the first seat after the owner's, wrapping round, that belongs to another team. With
    // teams 0, 0, 1, 1 and owner 3 that is seat 0. If there is none, the owner's own seat remains.
    for (int k = 1; k <= player_count_; ++k) {
      const int seat = (u.owner + k) % player_count_;
      if (team_ids_[static_cast<std::size_t>(seat)] != u.team) {
        enemy = seat;
        break;
      }
    }
    FieldPoint rear = match_format::spawn(*maps_, format_, _rear_cell(battlefield_, u.deployment_cell, u.owner, enemy, cells, columns), enemy,
                                          battlefield_);
    // Members fan out across five columns, from -70 to 70 in steps of 35, so member 6 lands at -35
    // like member 1. The free test then separates those who share a column.
    rear.x = _clamp(rear.x + ((u.member % 5) - 2) * 35, 50, bounds_.x - 50);
    const FieldPoint at = _arrival_point(rear, free);
    u.x = at.x;
    u.y = at.y;
    u.active = true;
    // Entered at once, so the next ambusher in this loop sees the spot as taken.
    occupy(u);
    if (recording_events_) events_.push_back(_event(u, u, BattleEffect::arrival));
  }
  reserves_.clear();
  last_activity_tick_ = tick_;
}

// Searches outward from the rear point in steps of 40, right before left, trying five rows 30
// apart at each step. The first point that is both clear of obstacles and free of units wins.
template <class Free>
FieldPoint battle_sim::_arrival_point(FieldPoint rear, Free&& free) const {
  static constexpr int ROWS[] = {0, -1, 1, -2, 2};
  bool have_fallback = false;
  FieldPoint fallback{};
  for (int radius = 0; radius <= 14; ++radius) {
    for (int direction : {1, -1}) {
      // At radius 0 both directions give the same points, so the second is skipped.
      if (radius == 0 && direction < 0) continue;
      for (int row : ROWS) {
        const FieldPoint p{rear.x + radius * 40 * direction, rear.y + row * 30};
        if (have_fallback) {
          // Only a free point can still be taken: test the cheap condition first.
          if (free(p) && navigation_->point_clear(p, ARRIVAL_CLEARANCE)) return p;
          continue;
        }
        if (!navigation_->point_clear(p, ARRIVAL_CLEARANCE)) continue;
        // The first clear point is remembered even when units stand on it. It is used only if no
        // point in the search is also free, so crowding alone cannot stop an arrival.
        have_fallback = true;
        fallback = p;
        if (free(p)) return p;
      }
    }
  }
  if (have_fallback) return fallback;
  // Reached only when no point near the rear was clear. The field is scanned from its top left
  // corner without asking about units, and if that fails too the rear point is returned as it is.
  for (int y = 50; y <= bounds_.y - 50; y += 40) {
    for (int x = 50; x <= bounds_.x - 50; x += 40) {
      if (navigation_->point_clear(FieldPoint{x, y}, ARRIVAL_CLEARANCE)) return FieldPoint{x, y};
    }
  }
  return rear;
}

}  // namespace brevanox
