#include "rules/session/match_session.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "platform/core/seeded_random.h"
#include "platform/core/whole_number.h"
#include "rules/maps/battlefields.h"
#include "rules/format/match_format.h"
#include "rules/catalogue/roster.h"
#include "rules/format/round_duration.h"
#include "rules/maps/triangular_maps42.h"
#include "rules/catalogue/unit_progression.h"

namespace brevanox {

using nlohmann::json;

namespace {

constexpr std::string_view FIELD_WALL = "field_wall";
constexpr std::int64_t DEFAULT_CASH = 5000;
constexpr int DEFAULT_SECONDS = 45;
// Bound of the money arithmetic, far above anything a match can reach, so
// that absurd arguments saturate instead of overflowing.
constexpr std::int64_t MONEY_CEILING = std::numeric_limits<std::int64_t>::max() / 8;

// A value taken from outside as a count, index, cell or money amount: it must
// be held as an integer (a float, even 2.0, is refused) within [lo, hi].
std::optional<std::int64_t> _integer(const json& value, std::int64_t lo, std::int64_t hi) {
  if (!value.is_number_integer()) return std::nullopt;
  return whole_number(value, lo, hi);
}

std::optional<int> _int(const json& value) {
  const auto v = _integer(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<std::vector<std::int64_t>> _integer_list(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::int64_t> out;
  out.reserve(value.size());
  for (const json& entry : value) {
    const auto v = _integer(entry, std::numeric_limits<std::int64_t>::min(),
                            std::numeric_limits<std::int64_t>::max());
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

std::int64_t _saturated(std::int64_t value) { return std::clamp(value, -MONEY_CEILING, MONEY_CEILING); }

// a x b for non-negative factors, saturating at MONEY_CEILING.
std::int64_t _product(std::int64_t a, std::int64_t b) {
  if (a <= 0 || b <= 0) return 0;
  return a > MONEY_CEILING / b ? MONEY_CEILING : a * b;
}

// a + b and a x b of any signs, saturating at +-MONEY_CEILING.
std::int64_t _sum(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return a > 0 ? MONEY_CEILING : -MONEY_CEILING;
  return _saturated(out);
}

std::int64_t _times(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return (a > 0) == (b > 0) ? MONEY_CEILING : -MONEY_CEILING;
  return _saturated(out);
}

bool _is_income_building(std::string_view id) { return roster::get_unit(id).income > 0; }

std::size_t _index(int i) { return static_cast<std::size_t>(i); }

// FNV-1a over a canonical stream of the fields: every number as 8
// little-endian bytes, every text and list prefixed by its length, so no two
// different states give the same stream.
struct _state_hasher {
  std::uint64_t value = 14695981039346656037ull;
  void byte(unsigned char b) {
    value ^= b;
    value *= 1099511628211ull;
  }
  void number(std::int64_t n) {
    const auto bits = static_cast<std::uint64_t>(n);
    for (int shift = 0; shift < 64; shift += 8) byte(static_cast<unsigned char>(bits >> shift));
  }
  void text(std::string_view t) {
    number(static_cast<std::int64_t>(t.size()));
    for (const char c : t) byte(static_cast<unsigned char>(c));
  }
  template <class T>
  void list(const std::vector<T>& values) {
    number(static_cast<std::int64_t>(values.size()));
    for (const T v : values) number(v);
  }
};

}  // namespace

// --- construction ------------------------------------------------------------

match_session::match_session(std::int64_t seed, std::string_view shop_rules, std::string_view format_id,
                             bool kill_rewards, bool walls, const json& opening_cash,
                             std::string_view battlefield_id, const json& seconds)
    : match_seed(seed), kill_rewards_enabled(kill_rewards), walls_enabled(walls) {
  battlefield = battlefields::valid(battlefield_id) ? std::string(battlefield_id) : std::string();
  round_seconds = round_duration::normalize(seconds, DEFAULT_SECONDS);
  rules = shop_rules == "open" ? "open" : "ranked";
  const bool known_format =
      std::find(match_format::IDS.begin(), match_format::IDS.end(), format_id) != match_format::IDS.end();
  format = known_format ? std::string(format_id) : std::string("duel");
  starting_cash = valid_starting_cash(opening_cash) ? *whole_number(opening_cash, 1000, 50000) : DEFAULT_CASH;

  player_count = match_format::count(format);
  teams = match_format::teams(format);
  const auto seats = _index(player_count);
  wins.assign(seats, 0);
  armies.assign(seats, {});
  factions.assign(seats, std::string());
  picks.assign(seats, 0);
  cash.assign(seats, starting_cash);
  legacy_sapper_credit.assign(seats, 0);
  legacy_sapper_refundable.assign(seats, 0);
  reward_total.assign(seats, 0);
  last_rewards.assign(seats, 0);
  income_total.assign(seats, 0);
  last_income.assign(seats, 0);
}

// --- static checks -------------------------------------------------------------

std::int64_t match_session::new_match_seed(std::int64_t clock_usec) {
  constexpr std::int64_t SPAN = 100000000;
  return (clock_usec % SPAN + SPAN) % SPAN;
}

std::int64_t match_session::rematch_seed(std::int64_t previous_seed) {
  constexpr std::int64_t STEP = 104729;
  return ((previous_seed % MAX_SEED + MAX_SEED) % MAX_SEED + STEP) % MAX_SEED;
}

bool match_session::valid_starting_cash(const json& value) {
  const auto cash_value = whole_number(value, 1000, 50000);
  return cash_value && *cash_value % 500 == 0;
}

std::int64_t match_session::max_building_income(std::int64_t seconds, std::int64_t interval_seconds) {
  if (interval_seconds <= 0 || seconds <= 0) return 0;
  return _product(seconds / interval_seconds, 200);
}

std::int64_t match_session::max_budget(std::string_view format_id, std::int64_t round_id, bool rewards,
                                       std::int64_t opening_cash, std::int64_t legacy_rounds,
                                       std::int64_t seconds, std::int64_t interval_seconds,
                                       std::int64_t inventory_credit) {
  std::int64_t budget = _sum(opening_cash, inventory_credit);
  const std::int64_t enemies = format_id == "teams" ? 2 : match_format::count(format_id) - 1;
  const std::int64_t building = max_building_income(seconds, interval_seconds);
  if (round_id <= 1) return budget;
  if (!rewards || enemies <= 0) {
    // Without bounties every round adds a fixed amount: no walk over absurd
    // round numbers.
    const std::int64_t past = round_id - 1;
    const std::int64_t legacy = std::clamp<std::int64_t>(legacy_rounds, 0, past);
    budget = _sum(budget, _times(legacy, LEGACY_ROUND_INCOME));
    budget = _sum(budget, _times(past - legacy, opening_cash / 2));
    return _sum(budget, _times(past, building));
  }
  for (std::int64_t i = 1; i < round_id && budget < MONEY_CEILING;) {
    const std::int64_t bounty = _product(budget, enemies) / 2;
    const std::int64_t income = i <= legacy_rounds ? LEGACY_ROUND_INCOME : opening_cash / 2;
    const std::int64_t step = _sum(income, building);
    if (bounty == 0 && i > legacy_rounds && (step <= 0 || budget <= 0)) {
      // No bounty yet and a fixed step each round: skip to the round where a
      // bounty starts, or to the end when the budget cannot grow.
      const std::int64_t left = round_id - i;
      const std::int64_t rounds = step <= 0 ? left : std::min(left, (step - budget) / step);
      budget = _sum(budget, _times(rounds, step));
      i += rounds;
      continue;
    }
    budget = _sum(_sum(budget, bounty), step);
    ++i;
  }
  return budget;
}

bool match_session::valid_income(const json& total, const json& last, std::int64_t paid_rounds,
                                 std::int64_t bought_round, std::int64_t seconds,
                                 std::int64_t interval_seconds) {
  // No count of paid rounds is negative: nothing fits it.
  if (paid_rounds < 0) return false;
  const std::int64_t limit = max_building_income(seconds, interval_seconds);
  const auto total_value = whole_number(total, 0, _product(paid_rounds, limit));
  const auto last_value = whole_number(last, 0, limit);
  if (!total_value || !last_value || *total_value % 200 != 0 || *last_value % 200 != 0) return false;
  const std::int64_t eligible = bought_round > 0 ? std::max<std::int64_t>(0, paid_rounds - bought_round + 1) : 0;
  if (eligible == 0) return *total_value == 0 && *last_value == 0;
  return *total_value >= *last_value && *total_value <= _sum(_product(eligible - 1, limit), *last_value);
}

// --- queries -------------------------------------------------------------------

const std::vector<ArmyGroup>* match_session::_army_of(int side) const {
  const int s = _side(side);
  return _seat_ok(s) ? &armies[_index(s)] : nullptr;
}

bool match_session::_group_ok(int index) const {
  const auto* army = _army_of(seat);
  return army != nullptr && index >= 0 && _index(index) < army->size();
}

int match_session::cell_count() const { return battlefields::cells(battlefield); }

int match_session::placement_count(int owner) const {
  return battlefields::placement_cells(battlefield, format, _side(owner));
}

bool match_session::cell_clear(int cell) const {
  return battlefields::placement_clear(battlefield, format, seat, cell);
}

int match_session::total_units(int side) const {
  const auto* army = _army_of(side);
  if (army == nullptr) return 0;
  int total = 0;
  for (const ArmyGroup& group : *army) total += group.count;
  return total;
}

bool match_session::has_army(int side) const {
  const auto* army = _army_of(side);
  if (army == nullptr) return false;
  return std::any_of(army->begin(), army->end(), [](const ArmyGroup& group) {
    const UnitSpec& spec = roster::get_unit(group.id);
    return spec.income <= 0 && !spec.support_only;
  });
}

int match_session::income_buildings(int side) const {
  const auto* army = _army_of(side);
  if (army == nullptr) return 0;
  int total = 0;
  for (const ArmyGroup& group : *army) {
    if (_is_income_building(group.id)) total += group.count;
  }
  return total;
}

int match_session::unit_at(int cell) const {
  const auto* army = _army_of(seat);
  if (army == nullptr) return -1;
  for (std::size_t i = 0; i < army->size(); ++i) {
    if ((*army)[i].cell == cell) return static_cast<int>(i);
  }
  return -1;
}

std::vector<int> match_session::unplaced() const {
  std::vector<int> out;
  const auto* army = _army_of(seat);
  if (army == nullptr) return out;
  for (std::size_t i = 0; i < army->size(); ++i) {
    if ((*army)[i].cell < 0) out.push_back(static_cast<int>(i));
  }
  return out;
}

std::int64_t match_session::round_income() const { return starting_cash / 2; }

std::int64_t match_session::paid_rounds() const { return round_number - 1 + (phase == "complete" ? 1 : 0); }

std::int64_t match_session::base_income_total() const {
  return LEGACY_ROUND_INCOME * std::int64_t{legacy_income_rounds} +
         round_income() * (paid_rounds() - legacy_income_rounds);
}

std::int64_t match_session::army_value(int side) const {
  const auto* army = _army_of(side);
  if (army == nullptr) return 0;
  std::int64_t total = 0;
  for (const ArmyGroup& group : *army) total += std::int64_t{group.count} * unit_progression::member_cost(group);
  return total;
}

bool match_session::money_conserved(int side) const {
  const auto balanced = [this](int s) {
    const auto i = _index(s);
    return cash[i] + army_value(s) ==
           starting_cash + base_income_total() + reward_total[i] + income_total[i] + legacy_sapper_credit[i];
  };
  const auto lists_ok = [this] {
    const auto n = _index(player_count);
    return armies.size() == n && cash.size() == n && reward_total.size() == n && income_total.size() == n &&
           legacy_sapper_credit.size() == n;
  };
  if (!lists_ok()) return false;
  if (side >= 0) return side < player_count && balanced(side);
  for (int s = 0; s < player_count; ++s) {
    if (!balanced(s)) return false;
  }
  return true;
}

// --- set-up and factions ----------------------------------------------------------

bool match_session::set_team(int owner, int team) {
  if (format != "ffa4" || round_number != 1 || phase != "faction") return false;
  if (owner < 0 || owner >= player_count || team < 0 || team >= player_count) return false;
  if (_index(owner) >= teams.size()) return false;
  const bool chosen = std::any_of(factions.begin(), factions.end(), [](const std::string& f) { return !f.empty(); });
  const bool bought = std::any_of(armies.begin(), armies.end(), [](const auto& army) { return !army.empty(); });
  if (chosen || bought) return false;
  teams[_index(owner)] = team;
  return true;
}

bool match_session::set_team(const json& owner, const json& team) {
  const auto o = _int(owner);
  const auto t = _int(team);
  return o && t && set_team(*o, *t);
}

bool match_session::select_faction(std::string_view faction) {
  if (phase != "faction" || !_seat_ok(seat)) return false;
  if (std::find(roster::FACTIONS.begin(), roster::FACTIONS.end(), faction) == roster::FACTIONS.end()) return false;
  factions[_index(seat)] = std::string(faction);
  if (seat + 1 < player_count) {
    ++seat;
  } else {
    seat = 0;
    phase = "draft";
  }
  return true;
}

// --- draft and purchases -----------------------------------------------------------

std::vector<std::string> match_session::offers() const {
  std::vector<std::string> out;
  if (phase != "draft" || !_seat_ok(seat)) return out;
  std::vector<std::string_view> candidates = roster::for_faction(factions[_index(seat)]);
  if (!_ranked()) {
    out.assign(candidates.begin(), candidates.end());
    return out;
  }
  // A fresh generator per deal, independent of the seat, so every peer deals
  // the same cards for the same round and pick count.
  seeded_random deal(match_seed + 101 * std::int64_t{round_number} + 13 * std::int64_t{picks[_index(seat)]});
  for (int card = 0; card < OFFER_CARDS && !candidates.empty(); ++card) {
    const auto at = deal.range(0, static_cast<std::int64_t>(candidates.size()) - 1);
    out.emplace_back(candidates[static_cast<std::size_t>(at)]);
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return out;
}

int match_session::_joinable_group(std::string_view id, int count) const {
  const auto* army = _army_of(seat);
  if (army == nullptr || count < 1) return -1;
  const std::int64_t money = cash[_index(seat)];
  for (std::size_t i = 0; i < army->size(); ++i) {
    const ArmyGroup& group = (*army)[i];
    if (group.id != id) continue;
    if (count > roster::group_limit(id) - group.count) continue;
    if (money < std::int64_t{unit_progression::member_cost(group)} * count) continue;
    return static_cast<int>(i);
  }
  return -1;
}

int match_session::max_affordable(std::string_view id) const {
  if (phase != "draft" || !_seat_ok(seat)) return 0;
  const int price = roster::price(id);
  if (price <= 0) return 0;
  const auto offered = offers();
  if (std::find(offered.begin(), offered.end(), id) == offered.end()) return 0;

  const UnitSpec& spec = roster::get_unit(id);
  const bool bare_third_pick = _ranked() && picks[_index(seat)] == 2 && !has_army();
  if (spec.income > 0 && (income_buildings() > 0 || bare_third_pick)) return 0;
  if (spec.support_only && bare_third_pick) return 0;

  const std::int64_t money = cash[_index(seat)];
  const auto& army = armies[_index(seat)];
  std::int64_t capacity = roster::group_limit(id);
  if (static_cast<int>(army.size()) >= cell_count()) {
    capacity = 0;
    for (const ArmyGroup& group : army) {
      if (group.id != id) continue;
      const std::int64_t room = roster::group_limit(id) - group.count;
      capacity = std::max(capacity, std::min(room, money / unit_progression::member_cost(group)));
    }
  }
  return static_cast<int>(std::max<std::int64_t>(0, std::min(capacity, money / price)));
}

int match_session::purchase_price(std::string_view id, int count) const {
  const auto* army = _army_of(seat);
  if (army != nullptr && static_cast<int>(army->size()) >= cell_count()) {
    const int group = _joinable_group(id, count);
    if (group >= 0) return unit_progression::member_cost((*army)[_index(group)]);
  }
  return roster::price(id);
}

bool match_session::choose(std::string_view id, int count) {
  if (phase != "draft" || !_seat_ok(seat)) return false;
  if (_ranked() && picks[_index(seat)] >= RANKED_PICKS) return false;
  if (count < 1 || count > max_affordable(id)) return false;

  auto& army = _army();
  std::int64_t cost = 0;
  if (static_cast<int>(army.size()) < cell_count()) {
    cost = std::int64_t{roster::price(id)} * count;
    ArmyGroup group;
    group.id = std::string(id);
    group.cell = -1;
    group.count = count;
    group.bought_round = round_number;
    group.purchased = count;
    army.push_back(std::move(group));
  } else {
    const int target = _joinable_group(id, count);
    if (target < 0) return false;
    ArmyGroup& group = army[_index(target)];
    cost = std::int64_t{unit_progression::member_cost(group)} * count;
    unit_progression::append_recruits(group, count);
    group.purchased += count;
    group.count += count;
  }
  cash[_index(seat)] -= cost;
  if (++picks[_index(seat)] >= RANKED_PICKS && _ranked()) phase = "formation";
  return true;
}

bool match_session::choose(std::string_view id, const json& count) {
  const auto n = _integer(count, 1, MAX_GROUP_UNITS);
  return n && choose(id, static_cast<int>(*n));
}

bool match_session::skip() {
  if (phase != "draft" || !_ranked() || !_seat_ok(seat)) return false;
  int& made = picks[_index(seat)];
  if (made >= RANKED_PICKS || (made == 2 && !has_army())) return false;
  if (++made >= RANKED_PICKS) phase = "formation";
  return true;
}

bool match_session::finish_buying() {
  if (phase != "draft" || _ranked() || !has_army()) return false;
  phase = "formation";
  return true;
}

bool match_session::revise_purchases() {
  if (phase != "draft" && phase != "formation" && phase != "handoff" && phase != "waiting") return false;
  if (!_seat_ok(seat)) return false;
  const auto s = _index(seat);
  auto& army = armies[s];
  std::int64_t refund = 0;
  for (std::size_t back = army.size(); back-- > 0;) {
    ArmyGroup& group = army[back];
    const int q = std::clamp(group.purchased, 0, group.count);
    unit_progression::ensure(group);
    refund += std::int64_t{q} * unit_progression::member_cost(group);
    // Modules bought this round were paid by the kept members too.
    for (const auto& [module, round] : group.modules.entries()) {
      if (round != round_number) continue;
      refund += std::int64_t{unit_progression::price(group.id, module)} * (group.count - q);
      group.modules.erase(module);
    }
    if (q == group.count) {
      army.erase(army.begin() + static_cast<std::ptrdiff_t>(back));
    } else {
      group.count -= q;
      group.purchased = 0;
      group.xp.resize(_index(group.count));
    }
  }
  const std::int64_t sapper = LEGACY_SAPPER_DISCOUNT * legacy_sapper_refundable[s];
  cash[s] += refund - sapper;
  legacy_sapper_credit[s] -= sapper;
  legacy_sapper_refundable[s] = 0;
  picks[s] = 0;
  phase = "draft";
  return true;
}

void match_session::auto_buy() {
  if (phase != "draft" || !_seat_ok(seat)) return;
  // Its own generator, apart from the deals, and the same for every seat.
  seeded_random pick(match_seed + 421 * std::int64_t{round_number});
  const int turns = _ranked() ? RANKED_PICKS - picks[_index(seat)] : 4;
  for (int turn = 0; turn < turns; ++turn) {
    std::vector<std::string> candidates;
    for (std::string& id : offers()) {
      if (max_affordable(id) > 0) candidates.push_back(std::move(id));
    }
    if (candidates.empty()) {
      if (_ranked()) skip();
      continue;
    }
    const std::int64_t budget = cash[_index(seat)] / std::max(1, turns - turn);
    std::vector<std::string> within;
    for (const std::string& id : candidates) {
      if (roster::price(id) <= budget) within.push_back(id);
    }
    if (!within.empty()) candidates = std::move(within);
    const auto at = pick.range(0, static_cast<std::int64_t>(candidates.size()) - 1);
    const std::string id = candidates[static_cast<std::size_t>(at)];
    const std::int64_t wanted = budget / roster::price(id);
    const int quantity = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(wanted, 1), max_affordable(id)));
    choose(id, quantity);
  }
  if (!_ranked()) finish_buying();
}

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
  // A group with modules carries veterancy data, one experience per member,
  // as it is stored and read back.
  unit_progression::ensure(group);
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

// --- rounds ------------------------------------------------------------------------

bool match_session::_next_round_valid(int winner, const std::vector<std::int64_t>& rewards,
                                      const std::vector<std::vector<GroupExperience>>& experience,
                                      const std::vector<std::int64_t>& building_income) const {
  if (phase != "ready") return false;
  if (winner != -1 && std::find(teams.begin(), teams.end(), winner) == teams.end()) return false;
  const auto seats = _index(player_count);
  if (armies.size() != seats) return false;

  if (!building_income.empty()) {
    if (building_income.size() != seats) return false;
    const std::int64_t limit = max_building_income(round_seconds);
    for (int s = 0; s < player_count; ++s) {
      const std::int64_t value = building_income[_index(s)];
      if (value < 0 || value > limit || value % 200 != 0) return false;
      if (value > 0 && income_buildings(s) != 1) return false;
    }
  }
  if (!rewards.empty()) {
    if (rewards.size() != seats) return false;
    const std::int64_t limit =
        max_budget(format, round_number + 1, true, starting_cash, legacy_income_rounds, round_seconds);
    for (const std::int64_t value : rewards) {
      if (value < 0 || value > limit) return false;
    }
  }
  if (!experience.empty()) {
    if (experience.size() != seats) return false;
    for (std::size_t s = 0; s < seats; ++s) {
      const auto& army = armies[s];
      const auto& records = experience[s];
      if (records.size() != army.size()) return false;
      for (std::size_t g = 0; g < army.size(); ++g) {
        const ArmyGroup& group = army[g];
        const GroupExperience& record = records[g];
        if (record.id != group.id || record.xp.size() != _index(group.count)) return false;
        for (std::size_t m = 0; m < record.xp.size(); ++m) {
          const int value = record.xp[m];
          if (value < group.member_xp(static_cast<int>(m)) || value > unit_progression::MAX_XP) return false;
        }
      }
    }
  }
  return true;
}

bool match_session::next_round(int winner, const std::vector<std::int64_t>& rewards,
                               const std::vector<std::vector<GroupExperience>>& experience,
                               const std::vector<std::int64_t>& building_income) {
  if (!_next_round_valid(winner, rewards, experience, building_income)) return false;
  const auto seats = _index(player_count);
  for (std::size_t s = 0; s < seats && !experience.empty(); ++s) {
    for (std::size_t g = 0; g < armies[s].size(); ++g) armies[s][g].xp = experience[s][g].xp;
  }
  for (std::size_t s = 0; s < seats; ++s) {
    last_rewards[s] = 0;
    last_income[s] = 0;
    legacy_sapper_refundable[s] = 0;
    if (winner >= 0 && teams[s] == winner) ++wins[s];
  }
  for (std::size_t s = 0; s < seats; ++s) {
    const std::int64_t bounty = kill_rewards_enabled && !rewards.empty() ? rewards[s] : 0;
    const std::int64_t earned = building_income.empty() ? 0 : building_income[s];
    last_rewards[s] = bounty;
    reward_total[s] += bounty;
    last_income[s] = earned;
    income_total[s] += earned;
    cash[s] += round_income() + bounty + earned;
  }
  const bool decided = std::any_of(wins.begin(), wins.end(), [](int w) { return w >= WINS_TO_END; });
  if (decided || round_number >= LAST_ROUND) {
    phase = "complete";
    return true;
  }
  ++round_number;
  for (auto& army : armies) {
    for (ArmyGroup& group : army) group.purchased = 0;
  }
  std::fill(picks.begin(), picks.end(), 0);
  seat = 0;
  phase = "draft";
  return true;
}

bool match_session::next_round(const json& winner, const json& rewards, const json& experience,
                               const json& building_income) {
  const auto team = _int(winner);
  const auto reward_list = _integer_list(rewards);
  const auto income_list = _integer_list(building_income);
  if (!team || !reward_list || !income_list || !experience.is_array()) return false;
  std::vector<std::vector<GroupExperience>> records;
  records.reserve(experience.size());
  for (const json& seat_list : experience) {
    if (!seat_list.is_array()) return false;
    auto& out = records.emplace_back();
    for (const json& record : seat_list) {
      if (!record.is_object() || record.size() != 2 || !record.contains("id") || !record.contains("xp")) return false;
      const json& id = record.at("id");
      const json& xp = record.at("xp");
      if (!id.is_string() || !xp.is_array()) return false;
      GroupExperience entry{id.get<std::string>(), {}};
      for (const json& value : xp) {
        const auto v = _integer(value, 0, unit_progression::MAX_XP);
        if (!v) return false;
        entry.xp.push_back(static_cast<int>(*v));
      }
      out.push_back(std::move(entry));
    }
  }
  return next_round(*team, *reward_list, records, *income_list);
}

int match_session::match_winner() const {
  int most = -1;
  std::vector<int> leaders;
  for (std::size_t s = 0; s < wins.size() && s < teams.size(); ++s) {
    if (wins[s] > most) {
      most = wins[s];
      leaders.assign(1, teams[s]);
    } else if (wins[s] == most && std::find(leaders.begin(), leaders.end(), teams[s]) == leaders.end()) {
      leaders.push_back(teams[s]);
    }
  }
  return leaders.size() == 1 ? leaders.front() : -1;
}

// --- identity ------------------------------------------------------------------------

std::uint64_t match_session::state_hash() const {
  _state_hasher h;
  h.number(round_number);
  h.list(wins);
  h.number(static_cast<std::int64_t>(armies.size()));
  for (const auto& army : armies) {
    h.number(static_cast<std::int64_t>(army.size()));
    for (const ArmyGroup& group : army) {
      h.text(group.id);
      h.number(group.cell);
      h.number(group.count);
      h.number(group.bought_round);
      h.number(group.purchased);
      h.list(group.xp);
      for (const upgrade_module module : UPGRADE_MODULES) h.number(group.modules.round(module));
    }
  }
  h.number(static_cast<std::int64_t>(factions.size()));
  for (const std::string& faction : factions) h.text(faction);
  h.list(picks);
  h.number(seat);
  h.text(phase);
  h.number(match_seed);
  h.text(rules);
  h.list(cash);
  h.text(format);
  h.text(battlefield);
  h.number(player_count);
  h.list(teams);
  h.number(kill_rewards_enabled ? 1 : 0);
  h.number(walls_enabled ? 1 : 0);
  h.number(starting_cash);
  h.number(round_seconds);
  h.number(legacy_income_rounds);
  h.list(legacy_sapper_credit);
  h.list(legacy_sapper_refundable);
  h.list(reward_total);
  h.list(last_rewards);
  h.list(income_total);
  h.list(last_income);
  return h.value;
}

}  // namespace brevanox
