#include "online/core/room_state_check.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "online/core/room_numbers.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/map_data.h"
#include "rules/maps/triangular_maps42.h"
#include "rules/session/match_session.h"
#include "shell/core/player_profile.h"
#include "shell/core/profile_photo.h"

namespace brevanox::room_state_check {

using nlohmann::json;

namespace {

constexpr std::int64_t MAX_COUNTER = 1000000;
constexpr std::int64_t MAX_STAT = 1000000000;
// Bound of the lists read before their own checks; far above any money.
constexpr std::int64_t WIDE = std::int64_t{1} << 52;
constexpr std::size_t TAG_LENGTH = 32;

using Ints = std::vector<std::int64_t>;

const json* _key(const json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::int64_t> _whole(const json& object, std::string_view key, std::int64_t low, std::int64_t high) {
  const json* value = _key(object, key);
  if (value == nullptr) return std::nullopt;
  return room_numbers::whole(*value, low, high);
}

const std::string* _text(const json& object, std::string_view key) {
  const json* value = _key(object, key);
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::optional<bool> _flag(const json& object, std::string_view key) {
  const json* value = _key(object, key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

const json* _list(const json& object, std::string_view key, std::size_t n) {
  const json* value = _key(object, key);
  return value != nullptr && value->is_array() && value->size() == n ? value : nullptr;
}

std::optional<Ints> _wholes(const json& object, std::string_view key, std::size_t n, std::int64_t low = -WIDE,
                            std::int64_t high = WIDE) {
  const json* list = _list(object, key, n);
  if (list == nullptr) return std::nullopt;
  Ints out;
  out.reserve(n);
  for (const json& entry : *list) {
    const auto value = room_numbers::whole(entry, low, high);
    if (!value) return std::nullopt;
    out.push_back(*value);
  }
  return out;
}

std::optional<std::vector<std::string>> _texts(const json& object, std::string_view key, std::size_t n) {
  const json* list = _list(object, key, n);
  if (list == nullptr) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(n);
  for (const json& entry : *list) {
    if (!entry.is_string()) return std::nullopt;
    out.push_back(entry.get<std::string>());
  }
  return out;
}

bool _flags(const json& object, std::string_view key, std::size_t n) {
  const json* list = _list(object, key, n);
  return list != nullptr && std::all_of(list->begin(), list->end(), [](const json& v) { return v.is_boolean(); });
}

template <class List, class Value>
bool _in(const List& list, const Value& value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

bool _valid_tag(const std::string& tag) {
  return tag.size() == TAG_LENGTH &&
         std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Photos last as long as their players stay, and checking one decodes a
// JPEG: the last few that passed are kept, compared by their whole text.
bool _valid_photo(const std::string& photo) {
  constexpr std::size_t KEPT = 8;
  static std::mutex lock;
  static std::deque<std::string> passed;
  if (photo.empty()) return true;
  {
    const std::lock_guard<std::mutex> hold(lock);
    if (std::find(passed.begin(), passed.end(), photo) != passed.end()) return true;
  }
  if (!ProfilePhoto::valid(photo)) return false;
  const std::lock_guard<std::mutex> hold(lock);
  passed.push_back(photo);
  if (passed.size() > KEPT) passed.pop_front();
  return true;
}

// PlayerProfile::validate_card, with the photo through the kept ones.
bool _valid_card(const json& card) {
  if (!card.is_object()) return false;
  const std::string* photo = _text(card, "photo");
  if (photo == nullptr) return false;
  json bare = card;
  bare["photo"] = "";
  return PlayerProfile::validate_card(bare) && _valid_photo(*photo);
}

bool _open_phase(std::string_view phase) { return phase == "lobby" || phase == "closed"; }

// Everything of the state the per-seat checks read, already bounded.
struct Frame {
  std::string format;
  std::string battlefield;
  std::string rules;
  std::string phase;
  std::size_t n = 0;
  int seat = 0;
  int round = 1;
  std::int64_t round_seconds = 0;
  bool complete = false;
  bool rewards = false;
  bool walls = false;
  std::int64_t starting_cash = 0;
  Ints teams;
  std::vector<std::string> factions;
  Ints wins, cash, picks, last_rewards, reward_total, income_total, last_income;
};

// The seat's army read whole, with its value, units and the round its income
// building was bought in (0 for none); nothing when a group is refused.
struct ArmyFacts {
  std::int64_t value = 0;
  std::int64_t units = 0;
  std::int64_t building_round = 0;
};

std::optional<ArmyFacts> _army(const json& army, int s, const Frame& f, const MapData& maps) {
  if (!army.is_array() || army.size() > static_cast<std::size_t>(battlefields::cells(f.battlefield))) {
    return std::nullopt;
  }
  const int placements = battlefields::placement_cells(maps, f.battlefield, f.format, s);
  const std::string& faction = f.factions[static_cast<std::size_t>(s)];
  ArmyFacts facts;
  std::set<int> taken;
  std::int64_t buildings = 0;
  for (const json& raw : army) {
    const auto group = unit_progression::restore(raw, f.round);
    if (!group || group->count > match_session::MAX_GROUP_UNITS) return std::nullopt;
    if (group->cell >= placements || !roster::allowed(group->id, faction, f.walls)) return std::nullopt;
    if (group->id == "field_wall" && group->cell < 0) return std::nullopt;
    if (group->cell >= 0) {
      if (!taken.insert(group->cell).second) return std::nullopt;
      if (!battlefields::placement_clear(maps, f.battlefield, f.format, s, group->cell)) return std::nullopt;
    }
    if (roster::get_unit(group->id).income > 0) {
      buildings += group->count;
      facts.building_round = group->bought_round;
    }
    facts.units += group->count;
    facts.value += std::int64_t{group->count} * unit_progression::member_cost(*group);
  }
  if (buildings > 1 || facts.units > match_session::MAX_ARMY_UNITS) return std::nullopt;
  return facts;
}

bool _money_and_armies(const json& m, const Frame& f, const MapData& maps) {
  const std::int64_t paid = f.round - 1 + (f.complete ? 1 : 0);
  const std::int64_t budget = match_session::max_budget(f.format, paid + 1, f.rewards, f.starting_cash, 0,
                                                        f.round_seconds);
  const std::int64_t building_most = match_session::max_building_income(f.round_seconds);
  const std::int64_t base = f.starting_cash + paid * f.starting_cash / 2;
  const std::int64_t most_rewards = budget - base - paid * building_most;
  const json& armies = m.at("armies");
  const bool revealed = f.phase == "battle" || f.phase == "result";
  for (std::size_t i = 0; i < f.n; ++i) {
    const int s = static_cast<int>(i);
    if (f.cash[i] < 0 || f.cash[i] > budget) return false;
    if (f.wins[i] < 0 || f.wins[i] > match_session::WINS_TO_END) return false;
    // The session's own bound: ranked rules allow three picks a round.
    const std::int64_t pick_limit = f.rules == "ranked" ? match_session::RANKED_PICKS : match_session::MAX_ARMY_UNITS;
    if (f.picks[i] < 0 || f.picks[i] > pick_limit) return false;
    if (f.reward_total[i] < 0 || f.reward_total[i] > most_rewards) return false;
    if (f.last_rewards[i] < 0 || f.last_rewards[i] > f.reward_total[i]) return false;
    for (std::size_t j = 0; j < f.n; ++j) {
      if (f.teams[j] == f.teams[i] && f.wins[j] != f.wins[i]) return false;
    }
    const json total(f.income_total[i]);
    const json last(f.last_income[i]);
    if (!match_session::valid_income(total, last, paid, 1, f.round_seconds)) return false;
    const auto army = _army(armies[i], s, f, maps);
    if (!army) return false;
    if ((s == f.seat || revealed) &&
        !match_session::valid_income(total, last, paid, army->building_round, f.round_seconds)) {
      return false;
    }
    const std::int64_t owned = base + f.reward_total[i] + f.income_total[i];
    const std::int64_t held = f.cash[i] + army->value;
    if (s == f.seat ? held != owned : held > owned) return false;
  }
  return true;
}

bool _report(const json& m, const Frame& f) {
  const json* report = _key(m, "report");
  if (report == nullptr || !report->is_array()) return false;
  if (f.phase != "result") return report->empty();
  if (report->size() != f.n) return false;
  static constexpr std::string_view STATS[] = {"alive", "total", "hp", "max_hp", "damage", "healing", "kills",
                                               "kill_reward"};
  const std::int64_t building_most = match_session::max_building_income(f.round_seconds);
  for (std::size_t i = 0; i < f.n; ++i) {
    const json& row = (*report)[i];
    if (!row.is_object()) return false;
    std::int64_t stat[std::size(STATS)];
    for (std::size_t k = 0; k < std::size(STATS); ++k) {
      const auto value = _whole(row, STATS[k], 0, MAX_STAT);
      if (!value) return false;
      stat[k] = *value;
    }
    const auto income = _whole(row, "building_income", 0, building_most);
    if (!income || *income != f.last_income[i]) return false;
    const std::int64_t alive = stat[0], total = stat[1], hp = stat[2], max_hp = stat[3];
    if (total > match_session::MAX_ARMY_UNITS || alive > total || hp > max_hp) return false;
  }
  return true;
}

}  // namespace

bool valid_snapshot(const json& m, const json& held, const MapData& maps) {
  if (!m.is_object()) return false;
  const bool holding = held.is_object() && !held.empty();
  Frame f;
  // 1. The round length, fixed for the room.
  const auto seconds = _whole(m, "round_seconds", 0, 300);
  if (!seconds || !round_duration::valid(json(*seconds))) return false;
  if (holding && _whole(held, "round_seconds", 0, 300) != seconds) return false;
  f.round_seconds = *seconds;
  // 2.
  if (!_whole(m, "match_id", 1, MAX_COUNTER)) return false;
  // 3. Format, rules and battlefield.
  const std::string* format = _text(m, "format");
  const std::string* rules = _text(m, "rules");
  const std::string* battlefield = _text(m, "battlefield");
  if (!format || !_in(match_format::IDS, *format) || !rules || (*rules != "open" && *rules != "ranked")) return false;
  if (!battlefield || !battlefields::valid(*battlefield)) return false;
  if (triangular_maps42::valid(*battlefield) && *format != "ffa3") return false;
  f.format = *format;
  f.rules = *rules;
  f.battlefield = *battlefield;
  f.n = static_cast<std::size_t>(match_format::count(f.format));
  const std::int64_t n = static_cast<std::int64_t>(f.n);
  const std::string* phase = _text(m, "phase");
  if (!phase) return false;
  f.phase = *phase;
  // 4. Teams; opponents are required once the lobby is over.
  const auto teams = _wholes(m, "teams", f.n, 0, n - 1);
  if (!teams || !match_format::valid_teams(f.format, json(*teams), !_open_phase(f.phase))) return false;
  f.teams = *teams;
  // 6 first reads the seat types that 5 compares.
  const auto types = _texts(m, "seat_types", f.n);
  if (!types) return false;
  // 5. What the room fixed.
  if (holding) {
    const std::string* held_format = _text(held, "format");
    const std::string* held_field = _text(held, "battlefield");
    if (!held_format || *held_format != f.format || !held_field || *held_field != f.battlefield) return false;
    const std::string* held_phase = _text(held, "phase");
    if (!held_phase || *held_phase != "lobby") {
      if (_wholes(held, "teams", f.n) != teams || _texts(held, "seat_types", f.n) != types) return false;
    }
  }
  // 6. Seats.
  std::int64_t humans = 0, computers = 0;
  for (const std::string& type : *types) {
    if (type == "human") ++humans;
    else if (type == "ai") ++computers;
    else if (type != "open" || !_open_phase(f.phase)) return false;
  }
  if ((*types)[0] != "human" || computers > n - 2) return false;
  if (_flag(m, "competitive_eligible") != std::optional<bool>(computers == 0)) return false;
  if (_whole(m, "connected", 1, n) != std::optional<std::int64_t>(humans)) return false;
  const auto seat = _whole(m, "seat", 0, n - 1);
  if (!seat || (*types)[static_cast<std::size_t>(*seat)] != "human") return false;
  f.seat = static_cast<int>(*seat);
  // 7. Cards and tag: the host always writes both.
  const json* profiles = _list(m, "profiles", f.n);
  if (!profiles || !std::all_of(profiles->begin(), profiles->end(), _valid_card)) return false;
  const std::string* tag = _text(m, "room_tag");
  if (!tag || !_valid_tag(*tag)) return false;
  if (const std::string* held_tag = holding ? _text(held, "room_tag") : nullptr; held_tag && !held_tag->empty()) {
    if (*held_tag != *tag) return false;
  }
  // 8.
  if (!_flags(m, "rematch_ready", f.n) || !_flags(m, "ready", f.n)) return false;
  // 9.
  if (!_whole(m, "battle_round", 0, match_session::LAST_ROUND)) return false;
  const auto winner = _whole(m, "winner", -1, n - 1);
  if (!winner || (*winner != -1 && !_in(f.teams, *winner))) return false;
  const auto complete = _flag(m, "complete");
  const auto rewards = _flag(m, "kill_rewards_enabled");
  const auto walls = _flag(m, "walls_enabled");
  if (!complete || !rewards || !walls) return false;
  f.complete = *complete;
  f.rewards = *rewards;
  f.walls = *walls;
  const auto round = _whole(m, "round", 1, match_session::LAST_ROUND);
  if (!round || !_whole(m, "seed", 0, match_session::MAX_SEED)) return false;
  f.round = static_cast<int>(*round);
  const auto cash = _whole(m, "starting_cash", 0, 50000);
  if (!cash || !match_session::valid_starting_cash(json(*cash))) return false;
  f.starting_cash = *cash;
  // 10. Phase, stage and the per-seat lists.
  static constexpr std::string_view PHASES[] = {"lobby", "prepare", "battle", "result", "closed"};
  static constexpr std::string_view STAGES[] = {"faction", "draft", "formation", "waiting", "result"};
  const std::string* stage = _text(m, "stage");
  if (!_in(PHASES, f.phase) || !stage || !_in(STAGES, *stage)) return false;
  const auto factions = _texts(m, "factions", f.n);
  if (!factions) return false;
  for (const std::string& faction : *factions) {
    if (!faction.empty() && !_in(roster::FACTIONS, faction)) return false;
  }
  f.factions = *factions;
  auto wins = _wholes(m, "wins", f.n);
  auto cash_list = _wholes(m, "cash", f.n);
  auto picks = _wholes(m, "picks", f.n);
  auto last_rewards = _wholes(m, "last_rewards", f.n);
  auto reward_total = _wholes(m, "reward_total", f.n);
  auto income_total = _wholes(m, "income_total", f.n);
  auto last_income = _wholes(m, "last_income", f.n);
  if (!wins || !cash_list || !picks || !last_rewards || !reward_total || !income_total || !last_income) return false;
  if (!_list(m, "armies", f.n)) return false;
  f.wins = std::move(*wins);
  f.cash = std::move(*cash_list);
  f.picks = std::move(*picks);
  f.last_rewards = std::move(*last_rewards);
  f.reward_total = std::move(*reward_total);
  f.income_total = std::move(*income_total);
  f.last_income = std::move(*last_income);
  // 11, 12.
  return _money_and_armies(m, f, maps) && _report(m, f);
}

json normalised(const json& value) {
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15) return json(static_cast<std::int64_t>(d));
    return value;
  }
  if (value.is_array()) {
    json out = json::array();
    for (const json& entry : value) out.push_back(normalised(entry));
    return out;
  }
  if (value.is_object()) {
    json out = json::object();
    for (const auto& [key, entry] : value.items()) out[key] = normalised(entry);
    return out;
  }
  return value;
}

std::optional<Accepted> accept(const json& message, const json& held, bool awaiting, std::int64_t sequence,
                               const MapData& maps) {
  if (!valid_snapshot(message, held, maps) || _text(message, "type") == nullptr ||
      *_text(message, "type") != "state") {
    return std::nullopt;
  }
  const auto ack = _whole(message, "ack", 0, MAX_COUNTER);
  const auto revision = _whole(message, "revision", 0, MAX_COUNTER);
  if (!ack || !revision) return std::nullopt;
  if (held.is_object() && !held.empty()) {
    const auto held_revision = _whole(held, "revision", 0, MAX_COUNTER);
    const auto held_match = _whole(held, "match_id", 1, MAX_COUNTER);
    const auto match = _whole(message, "match_id", 1, MAX_COUNTER);
    if (held_revision && *revision < *held_revision) return std::nullopt;
    if (held_match && *match < *held_match) return std::nullopt;
  }
  if (awaiting && *ack < sequence) return std::nullopt;
  return Accepted{normalised(message), *ack};
}

}  // namespace brevanox::room_state_check
