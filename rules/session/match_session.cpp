#include "rules/session/match_session.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "platform/core/whole_number.h"
#include "rules/battle/army_record.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/map_data.h"
#include "rules/session/match_session_parts.h"

namespace brevanox {

using nlohmann::json;
using namespace match_session_parts;

namespace {

constexpr std::int64_t DEFAULT_CASH = 5000;
constexpr int DEFAULT_SECONDS = 45;
// Bound of the money arithmetic, far above anything a match can reach, so
// that absurd arguments saturate instead of overflowing.
constexpr std::int64_t MONEY_CEILING = std::numeric_limits<std::int64_t>::max() / 8;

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

match_session::match_session(std::shared_ptr<const MapData> maps, std::int64_t seed, std::string_view shop_rules,
                             std::string_view format_id, bool kill_rewards, bool walls, const json& opening_cash,
                             std::string_view battlefield_id, const json& seconds)
{
  set_map_data(std::move(maps));
  match_seed = reduced_seed(seed);
  kill_rewards_enabled = kill_rewards;
  walls_enabled = walls;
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

std::optional<match_session> match_session::open(std::shared_ptr<const MapData> maps, std::int64_t seed,
                                                 std::string_view shop_rules, std::string_view format_id,
                                                 bool kill_rewards, bool walls, const json& opening_cash,
                                                 std::string_view battlefield_id, const json& seconds,
                                                 std::string* why) {
  match_session session(std::move(maps), seed, shop_rules, format_id, kill_rewards, walls, opening_cash,
                        battlefield_id, seconds);
  if (std::string fault = session.map_error(); !fault.empty()) {
    if (why) *why = std::move(fault);
    return std::nullopt;
  }
  return session;
}

void match_session::set_map_data(std::shared_ptr<const MapData> maps) {
  maps_.data = maps ? std::move(maps) : std::make_shared<const MapData>();
}

std::string match_session::map_error() const { return maps_.data->manifest_error(battlefield); }

// --- static checks -------------------------------------------------------------

std::int64_t match_session::new_match_seed(std::int64_t clock_usec) {
  constexpr std::int64_t SPAN = 100000000;
  return (clock_usec % SPAN + SPAN) % SPAN;
}

std::int64_t match_session::rematch_seed(std::int64_t previous_seed) {
  constexpr std::int64_t STEP = 104729;
  return ((previous_seed % MAX_SEED + MAX_SEED) % MAX_SEED + STEP) % MAX_SEED;
}

std::int64_t match_session::reduced_seed(std::int64_t seed) {
  if (seed >= 0 && seed <= MAX_SEED) return seed;
  constexpr std::int64_t SPAN = MAX_SEED + 1;
  return (seed % SPAN + SPAN) % SPAN;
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
  return battlefields::placement_cells(*maps_.data, battlefield, format, _side(owner));
}

bool match_session::cell_clear(int cell) const {
  return battlefields::placement_clear(*maps_.data, battlefield, format, seat, cell);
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

// --- the whole state ---------------------------------------------------------------

namespace {

constexpr std::string_view PHASES[] = {"faction", "draft", "formation", "handoff", "waiting", "ready", "complete"};

bool _known_phase(std::string_view phase) {
  return std::find(std::begin(PHASES), std::end(PHASES), phase) != std::end(PHASES);
}

}  // namespace

bool match_session::act_as(int side, std::string_view phase_id) {
  if (side < 0 || side >= player_count || !_known_phase(phase_id)) return false;
  seat = side;
  phase = std::string(phase_id);
  return true;
}

std::string match_session::state_fault(const MatchState& state) const { return _fault(state, -1); }

std::string match_session::view_fault(const MatchState& state, int viewer) const {
  if (viewer < 0 || viewer >= state.player_count) return "viewer out of range";
  return _fault(state, viewer);
}

std::string match_session::_fault(const MatchState& state, int viewer) const {
  const bool known_format =
      std::find(match_format::IDS.begin(), match_format::IDS.end(), state.format) != match_format::IDS.end();
  if (!known_format) return "unknown format";
  if (state.player_count != match_format::count(state.format)) return "seats do not fit the format";
  if (state.rules != "ranked" && state.rules != "open") return "unknown rules";
  if (!battlefields::valid(state.battlefield)) return "unknown battlefield";
  if (!round_duration::valid(state.round_seconds)) return "round length is no preset";
  if (!valid_starting_cash(state.starting_cash)) return "opening cash out of range";
  if (state.match_seed < 0 || state.match_seed > MAX_SEED) return "seed out of range";
  if (state.round_number < 1 || state.round_number > LAST_ROUND) return "round out of range";
  if (!_known_phase(state.phase)) return "unknown phase";
  if (state.seat < 0 || state.seat >= state.player_count) return "acting seat out of range";
  const auto seats = _index(state.player_count);
  const bool lists_fit = state.wins.size() == seats && state.armies.size() == seats &&
                         state.factions.size() == seats && state.picks.size() == seats &&
                         state.cash.size() == seats && state.teams.size() == seats &&
                         state.legacy_sapper_credit.size() == seats && state.legacy_sapper_refundable.size() == seats &&
                         state.reward_total.size() == seats && state.last_rewards.size() == seats &&
                         state.income_total.size() == seats && state.last_income.size() == seats;
  if (!lists_fit) return "a per-seat list does not hold one entry per seat";
  if (!match_format::valid_teams(state.format, json(state.teams), false)) return "teams refused by the format";

  match_session probe(maps_.data);
  static_cast<MatchState&>(probe) = state;
  const bool complete = state.phase == "complete";
  const std::int64_t paid = probe.paid_rounds();
  if (state.legacy_income_rounds < 0 || state.legacy_income_rounds > paid) return "legacy rounds out of range";
  for (int s = 0; s < state.player_count; ++s) {
    const auto i = _index(s);
    const std::string where = "seat " + std::to_string(s) + ": ";
    const std::string& faction = state.factions[i];
    if (!faction.empty() && std::find(roster::FACTIONS.begin(), roster::FACTIONS.end(), faction) == roster::FACTIONS.end()) {
      return where + "unknown faction";
    }
    if (state.wins[i] < 0 || state.wins[i] > LAST_ROUND) return where + "wins out of range";
    if (state.picks[i] < 0 || (state.rules == "ranked" && state.picks[i] > RANKED_PICKS)) return where + "picks";
    const std::string army = army_record::fault(*maps_.data, state.armies[i], state.battlefield, state.format, s,
                                                state.round_number);
    if (!army.empty()) return where + army;
    for (const ArmyGroup& group : state.armies[i]) {
      if (!roster::allowed(group.id, faction, state.walls_enabled)) return where + "a unit outside the faction";
    }
    if (probe.total_units(s) > MAX_ARMY_UNITS) return where + "army too large";
    if (probe.income_buildings(s) > 1) return where + "two income buildings";
    if (state.cash[i] < 0) return where + "negative cash";
    if (state.legacy_sapper_credit[i] < 0 || state.legacy_sapper_refundable[i] < 0) return where + "legacy credit";
    const std::int64_t budget =
        max_budget(state.format, complete ? state.round_number + 1 : state.round_number, state.kill_rewards_enabled,
                   state.starting_cash, state.legacy_income_rounds, state.round_seconds, 3,
                   state.legacy_sapper_credit[i]);
    if (_sum(state.cash[i], probe.army_value(s)) > budget) return where + "more money than the match can give";
    int building_round = 0;
    for (const ArmyGroup& group : state.armies[i]) {
      if (_is_income_building(group.id)) building_round = group.bought_round;
    }
    // A seat seen from another seat may hide the building that earned its
    // income.
    const bool known_army = viewer < 0 || viewer == s;
    if (!valid_income(state.income_total[i], state.last_income[i], paid, 1, state.round_seconds) ||
        (known_army &&
         !valid_income(state.income_total[i], state.last_income[i], paid, building_round, state.round_seconds))) {
      return where + "impossible building income";
    }
    if (state.reward_total[i] < 0 || state.last_rewards[i] < 0 || state.last_rewards[i] > state.reward_total[i]) {
      return where + "rewards out of range";
    }
  }
  if (!probe.money_conserved(viewer)) return "money not conserved";
  return {};
}

bool match_session::restore(const MatchState& state, std::string* why) {
  std::string fault = state_fault(state);
  if (why != nullptr) *why = fault;
  if (!fault.empty()) return false;
  static_cast<MatchState&>(*this) = state;
  return true;
}

bool match_session::restore_view(const MatchState& state, int viewer, std::string* why) {
  std::string fault = view_fault(state, viewer);
  if (why != nullptr) *why = fault;
  if (!fault.empty()) return false;
  static_cast<MatchState&>(*this) = state;
  return true;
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

