#include "shell/core/save_game.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/atomic_file.h"
#include "platform/core/compact_json.h"
#include "platform/core/strict_json.h"
#include "platform/core/whole_number.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/triangular_maps42.h"
#include "shell/core/legacy_save_ids.h"
#include "shell/core/save_game_record.h"

namespace brevanox::save_game {

using nlohmann::json;

namespace {

constexpr std::string_view SAPPER = "dune_sapper";
constexpr std::string_view FIELD_WALL = "field_wall";
constexpr std::int64_t SAPPER_DISCOUNT = match_session::LEGACY_SAPPER_DISCOUNT;
constexpr std::int64_t MAX_ARMY = match_session::MAX_ARMY_UNITS;
constexpr std::int64_t MAX_CREDIT = MAX_ARMY * SAPPER_DISCOUNT;
// Bound of the stored cash of a complete match of the fixed-income versions,
// before its last round income is added.
constexpr std::int64_t MAX_OLD_CASH = 1000000000;
// Income intervals in seconds: files older than version 12 capped building
// income at 200 per 30 seconds of a round.
constexpr std::int64_t INCOME_INTERVAL = 3;
constexpr std::int64_t OLD_INCOME_INTERVAL = 30;

constexpr std::array<std::string_view, 6> PHASES = {"faction", "draft", "formation", "handoff", "ready", "complete"};

const json& _null() {
  static const json NONE;
  return NONE;
}

// The member of the record, or null when it is absent.
const json& _at(const json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? _null() : *it;
}

// The whole-number test of every stored number: an integer, or a float with
// a whole value (files of every version may hold 3.0), within the bounds;
// texts and booleans never pass. The rules' checks the reader calls take
// whole numbers the same way.
std::optional<std::int64_t> _integer(const json& value, std::int64_t lo, std::int64_t hi) {
  return whole_number(value, lo, hi);
}

bool _one_of(const json& value, std::initializer_list<std::string_view> texts) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

json _zeros(int n) { return json(std::vector<int>(static_cast<std::size_t>(n), 0)); }

void _current_ids(json& record) {
  const auto factions = record.find("factions");
  if (factions != record.end() && factions->is_array()) {
    for (json& entry : *factions) {
      if (!entry.is_string()) continue;
      auto& name = entry.get_ref<std::string&>();
      name = std::string(legacy_save_ids::faction(name));
    }
  }
  const auto armies = record.find("armies");
  if (armies == record.end() || !armies->is_array()) return;
  for (json& army : *armies) {
    if (!army.is_array()) continue;
    for (json& group : army) {
      if (!group.is_object()) continue;
      const auto id = group.find("id");
      if (id == group.end() || !id->is_string()) continue;
      auto& unit = id->get_ref<std::string&>();
      unit = std::string(legacy_save_ids::unit(unit));
    }
  }
}

bool _fighting(const ArmyGroup& group) {
  const UnitSpec& spec = roster::get_unit(group.id);
  return spec.income <= 0 && !spec.support_only;
}

// What the whole record fixes before the seats are read.
struct Match {
  const MapData* maps = nullptr;  // the package's map data the match is played on
  int version = VERSION;
  int n = 2;
  bool old_prices = false;
  bool complete = false;
  std::int64_t interval = INCOME_INTERVAL;
  std::int64_t paid = 0;
  std::int64_t credit_ceiling = 0;
  std::int64_t limit = 0;  // building income of one round
};

// One seat's army, group by group, into save.armies[s]; false on the
// first fault. `spending` and the seat's sapper credit and refundable
// members are updated as the groups are read.
bool _read_army(const Match& match, MatchSave& save, int s, json& army, std::int64_t& spending) {
  const auto i = static_cast<std::size_t>(s);
  const bool ranked = save.rules == "ranked";
  const int placement = battlefields::placement_cells(*match.maps, save.battlefield, save.format, s);
  std::set<int> cells;
  int new_groups = 0;
  int walls = 0;
  int funding_round = 0;
  bool funded = false;
  std::int64_t sappers_now = 0;
  for (json& group : army) {
    if (!group.is_object()) return false;
    const json& id = _at(group, "id");
    if (!id.is_string() || !roster::known(id.get_ref<const std::string&>())) return false;
    const std::string unit = id.get<std::string>();
    if (!_integer(_at(group, "cell"), -1, placement - 1) ||
        !_integer(_at(group, "count"), 1, roster::group_limit(unit)) ||
        !_integer(_at(group, "bought_round"), 1, save.round)) {
      return false;
    }
    if (match.version <= 7) {
      group.erase("xp");
      group.erase("modules");
    }
    // Key set, `purchased`, veterancy and the whole-number form.
    auto restored = unit_progression::restore(group, save.round);
    if (!restored) return false;
    ArmyGroup& g = *restored;
    const bool bought_now = g.bought_round == save.round;

    if (roster::get_unit(unit).income > 0) {
      if (funded) return false;
      funded = true;
      funding_round = g.bought_round;
    }
    spending += std::int64_t{unit_progression::member_cost(g)} * g.count;
    if (unit == SAPPER) {
      sappers_now += g.purchased;
      if (match.old_prices) {
        spending -= SAPPER_DISCOUNT * g.count;
        save.legacy_sapper_credit[i] += SAPPER_DISCOUNT * g.count;
        if (!match.complete) save.legacy_sapper_refundable[i] += g.purchased;
      }
    }
    if (unit == FIELD_WALL) {
      ++walls;
      if (g.cell < 0) return false;
      if (bought_now && (s > save.seat || (s == save.seat && (save.phase == "faction" || save.phase == "draft")))) {
        return false;
      }
    } else if (bought_now) {
      ++new_groups;
    }
    if (!roster::allowed(unit, save.factions[i], save.walls_enabled)) return false;
    const bool must_stand = !bought_now || (s < save.seat && save.phase != "faction");
    if (must_stand && g.cell < 0) return false;
    if (g.cell >= 0) {
      if (!battlefields::placement_clear(*match.maps, save.battlefield, save.format, s, g.cell)) return false;
      if (!cells.insert(g.cell).second) return false;
    }
    save.armies[i].push_back(std::move(g));
  }

  const std::int64_t refundable = save.legacy_sapper_refundable[i];
  if (refundable > sappers_now || SAPPER_DISCOUNT * refundable > save.legacy_sapper_credit[i]) return false;
  if (match.complete && refundable != 0) return false;
  if (!match_session::valid_income(save.income_total[i], save.last_income[i], match.paid, funding_round,
                                   save.round_seconds, match.interval)) {
    return false;
  }
  const int groups = static_cast<int>(save.armies[i].size());
  if (new_groups > save.picks[i]) return false;
  if (ranked && groups - walls > (save.round - 1) * match_session::RANKED_PICKS + save.picks[i]) return false;
  return true;
}

// One seat: its money against the budget its rounds allow (every coin spent
// or in hand must come from the start, the round income, bounties, building
// income or the sapper credit), its picks, wins, faction and army.
bool _read_seat(const Match& match, json& record, MatchSave& save, int s) {
  const auto i = static_cast<std::size_t>(s);
  const bool ranked = save.rules == "ranked";
  const std::int64_t legacy_rounds = save.legacy_income_rounds;
  std::int64_t budget = save.starting_cash + legacy_rounds * match_session::LEGACY_ROUND_INCOME +
                        (match.paid - legacy_rounds) * (save.starting_cash / 2);

  const std::int64_t ceiling =
      match_session::max_budget(save.format, match.paid + 1, save.kill_rewards_enabled, save.starting_cash,
                                legacy_rounds, save.round_seconds, match.interval, match.credit_ceiling) -
      match.credit_ceiling - budget - match.paid * match.limit;
  const auto reward_total = _integer(record["reward_total"][i], 0, ceiling);
  if (!reward_total) return false;
  const auto last_rewards = _integer(record["last_rewards"][i], 0, *reward_total);
  if (!last_rewards) return false;
  save.reward_total[i] = *reward_total;
  save.last_rewards[i] = *last_rewards;

  const json& income_total = record["income_total"][i];
  const json& last_income = record["last_income"][i];
  if (!match_session::valid_income(income_total, last_income, match.paid, 1, save.round_seconds, match.interval)) {
    return false;
  }
  save.income_total[i] = *_integer(income_total, 0, std::numeric_limits<std::int64_t>::max());
  save.last_income[i] = *_integer(last_income, 0, std::numeric_limits<std::int64_t>::max());
  budget += save.reward_total[i] + save.income_total[i];

  const auto refundable = _integer(record["legacy_sapper_refundable"][i], 0, MAX_ARMY);
  if (!refundable) return false;
  save.legacy_sapper_credit[i] = *_integer(record["legacy_sapper_credit"][i], 0, MAX_CREDIT);
  save.legacy_sapper_refundable[i] = *refundable;
  budget += save.legacy_sapper_credit[i];

  const auto picks = _integer(record["picks"][i], 0, ranked ? match_session::RANKED_PICKS : MAX_ARMY);
  const auto wins = _integer(record["wins"][i], 0, match_session::WINS_TO_END);
  const auto cash = _integer(record["cash"][i], 0, budget);
  if (!picks || !wins || !cash) return false;

  const json& faction = record["factions"][i];
  if (!faction.is_string()) return false;
  const auto& faction_id = faction.get_ref<const std::string&>();
  const bool known = std::find(roster::FACTIONS.begin(), roster::FACTIONS.end(), faction_id) != roster::FACTIONS.end();
  if (!known && !(faction_id.empty() && save.phase == "faction")) return false;
  save.picks[i] = static_cast<int>(*picks);
  save.wins[i] = static_cast<int>(*wins);
  save.factions[i] = faction_id;
  save.cash[i] = *cash;

  // The reader's own copy of the record: the groups are read in place.
  json& army = record["armies"][i];
  if (!army.is_array() || army.size() > static_cast<std::size_t>(battlefields::cells(save.battlefield))) return false;
  std::int64_t spending = 0;
  if (!_read_army(match, save, s, army, spending)) return false;
  return spending + save.cash[i] == budget;
}

// Wins per team, and what every seat must have done by the current seat and phase.
bool _wins_and_phases(const Match& match, const MatchSave& save) {
  const auto n = static_cast<std::size_t>(match.n);
  const bool ranked = save.rules == "ranked";
  std::vector<int> team_wins(n, -1);
  for (std::size_t s = 0; s < n; ++s) {
    int& wins = team_wins[static_cast<std::size_t>(save.teams[s])];
    if (wins >= 0 && wins != save.wins[s]) return false;
    wins = save.wins[s];
    if (!match.complete && save.wins[s] >= match_session::WINS_TO_END) return false;
  }
  int total = 0;
  for (const int wins : team_wins) total += std::max(wins, 0);
  if (total > save.round - 1 + (match.complete ? 1 : 0)) return false;

  const auto placed = [&](std::size_t s) {
    return std::all_of(save.armies[s].begin(), save.armies[s].end(), [](const ArmyGroup& g) { return g.cell >= 0; });
  };
  const auto has_army = [&](std::size_t s) {
    return std::any_of(save.armies[s].begin(), save.armies[s].end(), _fighting);
  };
  const auto full_picks = [&](std::size_t s) { return !ranked || save.picks[s] == match_session::RANKED_PICKS; };
  const auto current = static_cast<std::size_t>(save.seat);
  const std::string& phase = save.phase;

  for (std::size_t s = 0; s < n; ++s) {
    if (phase == "faction") {
      if (save.round != 1 || save.picks[s] != 0 || !save.armies[s].empty()) return false;
      if (save.factions[s].empty() != (s >= current)) return false;
    } else if (phase == "draft" || phase == "formation" || phase == "handoff") {
      if (s > current && save.picks[s] != 0) return false;
      if (s < current && (!has_army(s) || !full_picks(s))) return false;
    }
  }
  if (phase == "draft") return !ranked || save.picks[current] < match_session::RANKED_PICKS;
  if (phase == "formation" || phase == "handoff") {
    if (!has_army(current) || !full_picks(current)) return false;
    return phase == "formation" || (current + 1 < n && placed(current));
  }
  if (phase == "ready" || phase == "complete") {
    if (current + 1 != n) return false;
    for (std::size_t s = 0; s < n; ++s) {
      if (!has_army(s) || !full_picks(s) || !placed(s)) return false;
    }
    if (match.complete) {
      return save.round == match_session::LAST_ROUND ||
             std::any_of(save.wins.begin(), save.wins.end(), [](int w) { return w >= match_session::WINS_TO_END; });
    }
  }
  return true;
}

// The checks in their fixed order on the reader's own copy of the parsed
// record. Each migration of an older version stands right before the check
// of the keys it fills in, so a migrated value is checked like a stored one.
std::optional<SavedMatch> _restore(json record, const std::shared_ptr<const MapData>& maps) {
  if (!record.is_object() || !maps) return std::nullopt;
  Match match;
  match.maps = maps.get();
  const auto version = _integer(_at(record, "version"), OLDEST_VERSION, VERSION);
  if (!version) return std::nullopt;
  match.version = static_cast<int>(*version);
  const int v = match.version;
  MatchSave save;

  if (v <= 9) record["round_seconds"] = round_duration::OFFLINE;
  if (!round_duration::valid(record["round_seconds"])) return std::nullopt;
  save.round_seconds = static_cast<int>(*_integer(record["round_seconds"], 0, 300));

  if (v == 2) record["format"] = "duel";
  _current_ids(record);
  const json& format = _at(record, "format");
  if (!format.is_string()) return std::nullopt;
  save.format = format.get<std::string>();
  if (std::find(match_format::IDS.begin(), match_format::IDS.end(), save.format) == match_format::IDS.end()) {
    return std::nullopt;
  }
  match.n = match_format::count(save.format);
  const int n = match.n;

  if (v <= 8) record["battlefield"] = "";
  const json& battlefield = _at(record, "battlefield");
  if (!battlefield.is_string() || !battlefields::valid(battlefield.get_ref<const std::string&>())) return std::nullopt;
  save.battlefield = battlefield.get<std::string>();
  if (triangular_maps42::valid(save.battlefield) && save.format != "ffa3") return std::nullopt;
  // A match on a map whose packaged data is broken cannot be played on.
  if (!maps->manifest_error(save.battlefield).empty()) return std::nullopt;

  if (v <= 13) record["teams"] = match_format::teams(save.format);
  if (!match_format::valid_teams(save.format, _at(record, "teams"), true)) return std::nullopt;
  for (const json& team : record["teams"]) save.teams.push_back(static_cast<int>(*_integer(team, 0, n - 1)));

  match.old_prices = v <= 11;
  if (match.old_prices) {
    record["legacy_sapper_credit"] = _zeros(n);
    record["legacy_sapper_refundable"] = _zeros(n);
    match.interval = OLD_INCOME_INTERVAL;
  }
  if (v <= 10) {
    record["income_total"] = _zeros(n);
    record["last_income"] = _zeros(n);
  }
  if (v <= 4) {
    record["walls_enabled"] = false;
    record["starting_cash"] = 5000;
  }
  if (!match_session::valid_starting_cash(_at(record, "starting_cash"))) return std::nullopt;
  save.starting_cash = *_integer(record["starting_cash"], 0, 50000);
  if (!_at(record, "walls_enabled").is_boolean()) return std::nullopt;
  save.walls_enabled = record["walls_enabled"].get<bool>();

  if (v <= 3) {
    record["kill_rewards_enabled"] = false;
    record["reward_total"] = _zeros(n);
    record["last_rewards"] = _zeros(n);
  }
  if (!_at(record, "kill_rewards_enabled").is_boolean()) return std::nullopt;
  save.kill_rewards_enabled = record["kill_rewards_enabled"].get<bool>();

  if (!_one_of(_at(record, "mode"), {"training", "local"}) || !_one_of(_at(record, "rules"), {"ranked", "open"}) ||
      !_at(record, "phase").is_string() ||
      std::find(PHASES.begin(), PHASES.end(), record["phase"].get_ref<const std::string&>()) == PHASES.end()) {
    return std::nullopt;
  }
  save.mode = record["mode"].get<std::string>();
  save.rules = record["rules"].get<std::string>();
  save.phase = record["phase"].get<std::string>();

  const auto seed = _integer(_at(record, "seed"), 0, match_session::MAX_SEED);
  const auto round = _integer(_at(record, "round"), 1, match_session::LAST_ROUND);
  const auto seat = _integer(_at(record, "seat"), 0, n - 1);
  if (!seed || !round || !seat) return std::nullopt;
  save.seed = *seed;
  save.round = static_cast<int>(*round);
  save.seat = static_cast<int>(*seat);

  for (std::string_view key : {"armies", "factions", "picks", "wins", "cash", "reward_total", "last_rewards",
                               "income_total", "last_income", "legacy_sapper_credit", "legacy_sapper_refundable"}) {
    const json& list = _at(record, key);
    if (!list.is_array() || list.size() != static_cast<std::size_t>(n)) return std::nullopt;
  }
  const auto seats = static_cast<std::size_t>(n);
  save.armies.assign(seats, {});
  save.factions.assign(seats, {});
  save.picks.assign(seats, 0);
  save.wins.assign(seats, 0);
  save.cash.assign(seats, 0);
  save.reward_total.assign(seats, 0);
  save.last_rewards.assign(seats, 0);
  save.income_total.assign(seats, 0);
  save.last_income.assign(seats, 0);
  save.legacy_sapper_credit.assign(seats, 0);
  save.legacy_sapper_refundable.assign(seats, 0);

  match.complete = save.phase == "complete";
  if (v <= 6) {
    save.legacy_income_rounds = save.round - 1;
    if (match.complete) {
      for (json& cash : record["cash"]) {
        const auto value = _integer(cash, 0, MAX_OLD_CASH);
        if (!value) return std::nullopt;
        cash = *value + save.starting_cash / 2;
      }
    }
  } else {
    const auto rounds = _integer(_at(record, "legacy_income_rounds"), 0, save.round - 1);
    if (!rounds) return std::nullopt;
    save.legacy_income_rounds = static_cast<int>(*rounds);
  }
  match.paid = save.round - 1 + (match.complete ? 1 : 0);
  match.limit = match_session::max_building_income(save.round_seconds, match.interval);

  for (const json& credit : record["legacy_sapper_credit"]) {
    const auto value = _integer(credit, 0, MAX_CREDIT);
    if (!value || *value % SAPPER_DISCOUNT != 0) return std::nullopt;
    match.credit_ceiling = std::max(match.credit_ceiling, *value);
  }

  for (int s = 0; s < n; ++s) {
    if (!_read_seat(match, record, save, s)) return std::nullopt;
  }
  if (!_wins_and_phases(match, save)) return std::nullopt;
  auto session = session_from_save(save, maps);
  if (!session) return std::nullopt;
  return SavedMatch{save.mode, std::move(*session)};
}

}  // namespace

std::optional<std::string> encode(const match_session& session, std::string_view mode) {
  if (mode != "training" && mode != "local") return std::nullopt;
  const MatchSave save = session_to_save(session, mode);
  if (!round_duration::valid(save.round_seconds) || !match_format::valid_teams(save.format, save.teams, true)) {
    return std::nullopt;
  }
  std::string bytes = compact_dump(to_json(save));
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

bool write(const match_session& session, std::string_view mode, const std::filesystem::path& path) {
  if (path.empty()) return false;
  const auto bytes = encode(session, mode);
  return bytes && write_file_atomic(path, *bytes);
}

std::optional<SavedMatch> decode(std::string_view bytes, const std::shared_ptr<const MapData>& maps) {
  auto parsed = strict_json::parse(bytes, MAX_BYTES, MAX_DEPTH);
  if (!parsed) return std::nullopt;
  return _restore(std::move(*parsed), maps);
}

std::optional<SavedMatch> read(const std::filesystem::path& path, const std::shared_ptr<const MapData>& maps) {
  if (path.empty()) return std::nullopt;
  const auto bytes = read_file(path, MAX_BYTES);
  if (!bytes) return std::nullopt;
  return decode(*bytes, maps);
}

bool migrate_legacy(const std::filesystem::path& destination, const std::filesystem::path& legacy,
                    const std::shared_ptr<const MapData>& maps) {
  std::error_code error;
  if (destination.empty() || std::filesystem::exists(std::filesystem::symlink_status(destination, error))) {
    return false;
  }
  if (error && error != std::errc::no_such_file_or_directory) return false;
  const auto saved = read(legacy, maps);
  return saved && write(saved->session, saved->mode, destination);
}

}  // namespace brevanox::save_game
