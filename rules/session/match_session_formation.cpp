#include "rules/session/match_session.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/triangular_maps42.h"

#include "rules/session/match_session_parts.h"

namespace brevanox {

using nlohmann::json;
using namespace match_session_parts;

namespace {

constexpr std::string_view FIELD_WALL = "field_wall";

}  // namespace

// --- formation -------------------------------------------------------------------

bool match_session::build_wall(int cell) {
  if (!walls_enabled || phase != "formation" || !_seat_ok(seat)) return false;
  if (cell < 0 || cell >= placement_count() || !cell_clear(cell) || unit_at(cell) >= 0) return false;
  auto& army = _army();
  if (static_cast<int>(army.size()) >= cell_count() || cash[_index(seat)] < WALL_COST) return false;
  ArmyGroup wall;
  wall.id = std::string(FIELD_WALL);
  wall.cell = cell;
  wall.count = 1;
  wall.bought_round = round_number;
  wall.purchased = 1;
  army.push_back(std::move(wall));
  cash[_index(seat)] -= WALL_COST;
  return true;
}

bool match_session::build_wall(const json& cell) {
  const auto c = _int(cell);
  return c && build_wall(*c);
}

bool match_session::cancel_wall(int cell) {
  if (!walls_enabled || phase != "formation" || !_seat_ok(seat)) return false;
  const int index = unit_at(cell);
  if (index < 0) return false;
  auto& army = _army();
  const ArmyGroup& wall = army[_index(index)];
  if (wall.id != FIELD_WALL || wall.bought_round != round_number) return false;
  army.erase(army.begin() + index);
  cash[_index(seat)] += WALL_COST;
  return true;
}

bool match_session::cancel_wall(const json& cell) {
  const auto c = _int(cell);
  return c && cancel_wall(*c);
}

bool match_session::place_unit(int index, int cell) {
  if (phase != "formation" || !_group_ok(index)) return false;
  if (cell < 0 || cell >= placement_count() || !cell_clear(cell)) return false;
  auto& army = _army();
  const int other = unit_at(cell);
  if (other == index) return true;
  ArmyGroup& moved = army[_index(index)];
  if (other < 0) {
    moved.cell = cell;
    return true;
  }
  ArmyGroup& resident = army[_index(other)];
  if (resident.id == moved.id && unit_progression::compatible(resident, moved, round_number)) {
    auto merged = unit_progression::merge(resident, moved, round_number);
    if (!merged) return false;
    resident = std::move(*merged);
    army.erase(army.begin() + index);
    return true;
  }
  if (moved.cell < 0) return false;
  resident.cell = moved.cell;
  moved.cell = cell;
  return true;
}

bool match_session::place_unit(const json& index, const json& cell) {
  const auto i = _int(index);
  const auto c = _int(cell);
  return i && c && place_unit(*i, *c);
}

int match_session::max_reinforcement(int index) const {
  if (phase != "formation" || !_group_ok(index)) return 0;
  const ArmyGroup& group = armies[_index(seat)][_index(index)];
  const int cost = unit_progression::member_cost(group);
  if (cost <= 0 || group.cell < 0) return 0;
  if (_ranked() && group.purchased <= 0) return 0;
  const std::int64_t room = roster::group_limit(group.id) - group.count;
  return static_cast<int>(std::max<std::int64_t>(0, std::min(room, cash[_index(seat)] / cost)));
}

bool match_session::reinforce(int index, int quantity) {
  if (quantity < 1 || quantity > max_reinforcement(index)) return false;
  ArmyGroup& group = _army()[_index(index)];
  cash[_index(seat)] -= std::int64_t{unit_progression::member_cost(group)} * quantity;
  unit_progression::append_recruits(group, quantity);
  group.purchased += quantity;
  group.count += quantity;
  return true;
}

bool match_session::reinforce(const json& index, const json& quantity) {
  const auto i = _int(index);
  const auto q = _integer(quantity, 1, MAX_GROUP_UNITS);
  return i && q && reinforce(*i, static_cast<int>(*q));
}

bool match_session::upgrade(int index, std::string_view key) {
  if (phase != "formation" || !_group_ok(index)) return false;
  const auto module = module_from_key(key);
  if (!module) return false;
  ArmyGroup& group = _army()[_index(index)];
  const int price = unit_progression::price(group.id, *module);
  // The stored group allows four modules; refuse a fifth rather than make a
  // state that saves and rooms would reject.
  if (price <= 0 || group.modules.contains(*module) || group.modules.size() >= unit_progression::MAX_MODULES) {
    return false;
  }
  const std::int64_t cost = std::int64_t{price} * group.count;
  if (cash[_index(seat)] < cost) return false;
  group.modules.set(*module, round_number);
  cash[_index(seat)] -= cost;
  return true;
}

bool match_session::upgrade(const json& index, std::string_view key) {
  const auto i = _int(index);
  return i && upgrade(*i, key);
}

bool match_session::cancel_upgrade(int index, std::string_view key) {
  if (phase != "formation" || !_group_ok(index)) return false;
  const auto module = module_from_key(key);
  if (!module) return false;
  ArmyGroup& group = _army()[_index(index)];
  if (group.modules.round(*module) != round_number) return false;
  cash[_index(seat)] += std::int64_t{unit_progression::price(group.id, *module)} * group.count;
  group.modules.erase(*module);
  return true;
}

bool match_session::cancel_upgrade(const json& index, std::string_view key) {
  const auto i = _int(index);
  return i && cancel_upgrade(*i, key);
}

void match_session::auto_deploy() {
  if (phase != "formation" || !_seat_ok(seat)) return;
  const int cells = cell_count();
  const int columns = battlefields::columns(battlefield);
  const int last_row = cells / columns - 1;
  // On the current three-player maps the cell numbers run from the seat's
  // corner toward the middle, so rows and columns come from the seat's own
  // facing there; every other map keeps the written order.
  const bool faced = triangular_maps42::modern(battlefield);
  const auto slot_of = [&](int cell) -> FormationSlot {
    if (faced) return triangular_maps42::formation_slot(cell, seat, battlefield);
    return {cell / columns, cell % columns};
  };
  for (const int index : unplaced()) {
    const UnitSpec& spec = roster::get_unit(armies[_index(seat)][_index(index)].id);
    int preferred = 2;
    if (spec.hp >= 450 || spec.suicide) {
      preferred = 0;
    } else if (spec.reach >= 400 || spec.heal > 0) {
      preferred = last_row;
    }
    int best = -1;
    int best_score = 10000;
    for (int cell = 0; cell < cells; ++cell) {
      if (unit_at(cell) != -1 || !cell_clear(cell)) continue;
      const FormationSlot slot = slot_of(cell);
      if (slot.row < 0) continue;
      const int score = 10 * std::abs(slot.row - preferred) + std::abs(slot.column - columns / 2);
      if (score < best_score) {
        best_score = score;
        best = cell;
      }
    }
    if (best >= 0) place_unit(index, best);
  }
}

bool match_session::can_confirm() const {
  if (phase != "formation" || !_seat_ok(seat)) return false;
  if (_ranked() && picks[_index(seat)] < RANKED_PICKS) return false;
  if (!has_army() || income_buildings() > 1 || !unplaced().empty()) return false;
  const auto& army = armies[_index(seat)];
  const int limit = placement_count();
  std::vector<bool> taken(_index(std::max(limit, 0)), false);
  for (const ArmyGroup& group : army) {
    if (group.cell < 0 || group.cell >= limit || !cell_clear(group.cell)) return false;
    if (taken[_index(group.cell)]) return false;
    taken[_index(group.cell)] = true;
  }
  return true;
}

bool match_session::confirm_formation() {
  if (!can_confirm()) return false;
  phase = seat + 1 < player_count ? "handoff" : "ready";
  return true;
}

void match_session::begin_second_draft() {
  if (phase != "handoff" || seat + 1 >= player_count) return;
  ++seat;
  phase = "draft";
}


}  // namespace brevanox
