#pragma once
// The rules state of one match: seats, phase, money, armies, draft picks,
// options and round wins, and every player decision under the match rules.
//
// Every operation acts for the acting seat (`seat`) and either applies whole
// or changes nothing: each one checks everything first and only then writes.
// Values that arrive from outside (screens, saved matches, peers) are taken
// as JSON. A whole number may arrive as a float without a fraction (a seat,
// a cell or opening cash of 12500.0); only a purchase or reinforcement count
// and a battle's rewards and building income must be held as integers, so
// 2.0 there is refused, never rounded. The state is read through state();
// the saved-match loader, the online state mirror and the room referee put a
// whole state in place only through restore(), which refuses any state the
// rules could not have made.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/catalogue/army_group.h"
#include "rules/battle/battle_unit.h"
#include "rules/catalogue/roster.h"

namespace brevanox {

class MapData;

// The whole rules state of one match, field by field as a saved match or a
// room snapshot carries it. One list entry per seat in every per-seat list.
struct MatchState {
  int round_number = 1;
  std::vector<int> wins;
  std::vector<std::vector<ArmyGroup>> armies;
  std::vector<std::string> factions;
  std::vector<int> picks;
  int seat = 0;
  std::string phase = "faction";
  std::int64_t match_seed = 1;
  std::string rules = "ranked";
  std::vector<std::int64_t> cash;
  std::string format = "duel";
  std::string battlefield;
  int player_count = 2;
  std::vector<int> teams;
  bool kill_rewards_enabled = true;
  bool walls_enabled = true;
  std::int64_t starting_cash = 5000;
  int round_seconds = 45;
  int legacy_income_rounds = 0;
  std::vector<std::int64_t> legacy_sapper_credit;
  std::vector<std::int64_t> legacy_sapper_refundable;
  std::vector<std::int64_t> reward_total;
  std::vector<std::int64_t> last_rewards;
  std::vector<std::int64_t> income_total;
  std::vector<std::int64_t> last_income;
  friend bool operator==(const MatchState&, const MatchState&) = default;
};

// The state is a private base, so the rules read and write its fields by
// name while everyone else sees them only through state() and restore().
class match_session : private MatchState {
 public:
  // Group limit of every unit that is not stationary.
  static constexpr int MAX_GROUP_UNITS = roster::MAX_GROUP;
  // The most units one army can hold: 48 groups of 73.
  static constexpr int MAX_ARMY_UNITS = 48 * MAX_GROUP_UNITS;
  // A field wall costs its catalogue price.
  static constexpr int WALL_COST = 200;
  // Ranked drafts deal this many cards and allow three picks.
  static constexpr int OFFER_CARDS = 4;
  static constexpr int RANKED_PICKS = 3;
  static constexpr int WINS_TO_END = 3;
  static constexpr int LAST_ROUND = 7;
  // Older stored matches paid this fixed round income.
  static constexpr int LEGACY_ROUND_INCOME = 1000;
  static constexpr int LEGACY_SAPPER_DISCOUNT = 150;
  // Stored and received seeds lie in 0 .. MAX_SEED.
  static constexpr std::int64_t MAX_SEED = 2147483647;
  static constexpr std::int64_t DEMO_SEED = 31;

  // The seed of a new match from the clock in microseconds, and of the
  // rematch that follows a match.
  static std::int64_t new_match_seed(std::int64_t clock_usec);
  static std::int64_t rematch_seed(std::int64_t previous_seed);
  // The seed itself when it lies in 0 .. MAX_SEED, else its remainder modulo
  // MAX_SEED + 1, so every seed the session keeps is one a peer accepts and
  // the seed arithmetic of the draft and the computer seats cannot overflow.
  static std::int64_t reduced_seed(std::int64_t seed);

  // A session on the map data `maps` (nullptr: no data, which serves the
  // plain field only). Options that do not fit fall back: an unknown
  // battlefield to the plain field, rules other than "open" to "ranked", an
  // unknown format to "duel", opening cash failing valid_starting_cash to
  // 5000, a round length that is no preset to 45. A seed outside
  // 0 .. MAX_SEED is brought into it (reduced_seed); the switches are kept
  // as given. A battlefield whose data is missing or broken is kept
  // and shows in map_error(); `open` refuses it, and so does every battle.
  explicit match_session(std::shared_ptr<const MapData> maps, std::int64_t seed = 1,
                         std::string_view shop_rules = "ranked", std::string_view format_id = "duel",
                         bool kill_rewards = true, bool walls = true, const nlohmann::json& opening_cash = 5000,
                         std::string_view battlefield_id = "", const nlohmann::json& seconds = 45);
  // The plain-field session with every default, no map data: the start of a
  // saved or received match, whose loader then restore()s its state.
  match_session() : match_session(nullptr) {}

  // The session as the constructor makes it, or nullopt with the manifest's
  // fault in *why when the battlefield's data is missing or broken.
  static std::optional<match_session> open(std::shared_ptr<const MapData> maps, std::int64_t seed,
                                           std::string_view shop_rules, std::string_view format_id,
                                           bool kill_rewards, bool walls, const nlohmann::json& opening_cash,
                                           std::string_view battlefield_id, const nlohmann::json& seconds,
                                           std::string* why = nullptr);

  // The map data the session's queries and battles read.
  const std::shared_ptr<const MapData>& map_data() const { return maps_.data; }
  // Hands the session other map data (a loader that read the package).
  void set_map_data(std::shared_ptr<const MapData> maps);
  // The fault of the battlefield's data; "" when it can be played.
  std::string map_error() const;

  // --- static checks and money bounds (need no session) ---------------------

  // A whole number (12500.0 included) from 1000 to 50000 and a multiple of 500.
  static bool valid_starting_cash(const nlohmann::json& value);
  // (seconds / interval) x 200: the most building income of one round.
  static std::int64_t max_building_income(std::int64_t seconds = 45, std::int64_t interval_seconds = 3);
  // The most a seat can own, cash and army together, at the start of
  // round `round_id`.
  static std::int64_t max_budget(std::string_view format, std::int64_t round_id, bool rewards,
                                 std::int64_t opening_cash = 5000, std::int64_t legacy_rounds = 0,
                                 std::int64_t seconds = 45, std::int64_t interval_seconds = 3,
                                 std::int64_t inventory_credit = 0);
  // Whether a seat's building-income total and last value are possible after
  // `paid_rounds` paid rounds with the building bought in `bought_round`
  // (0: no building). Both values must be whole numbers (a float without a
  // fraction counts).
  static bool valid_income(const nlohmann::json& total, const nlohmann::json& last,
                           std::int64_t paid_rounds, std::int64_t bought_round = 1,
                           std::int64_t seconds = 45, std::int64_t interval_seconds = 3);

  // --- queries (a negative side means the acting seat) -----------------------

  int cell_count() const;
  int placement_count(int owner = -1) const;
  bool cell_clear(int cell) const;
  int total_units(int side = -1) const;
  bool has_army(int side = -1) const;
  int income_buildings(int side = -1) const;
  int unit_at(int cell) const;
  std::vector<int> unplaced() const;
  std::int64_t round_income() const;
  std::int64_t base_income_total() const;
  // Rounds whose round income has been paid: round - 1, plus 1 once complete.
  std::int64_t paid_rounds() const;
  // Sum over the seat's groups of count x member cost.
  std::int64_t army_value(int side = -1) const;
  // Cash + army value == opening cash + round income paid + rewards + building
  // income + legacy sapper credit, for the seat (every seat when side < 0).
  bool money_conserved(int side = -1) const;

  // --- set-up, factions, draft and purchases ---------------------------------

  // Lets the session play `side` in `phase_id` (a phase a state may hold),
  // changing nothing else: a referee plays every seat of a room through
  // this. Refused for a seat out of range or an unknown phase.
  bool act_as(int side, std::string_view phase_id);

  bool set_team(int owner, int team);
  bool set_team(const nlohmann::json& owner, const nlohmann::json& team);
  bool select_faction(std::string_view faction);
  std::vector<std::string> offers() const;
  int max_affordable(std::string_view id) const;
  int purchase_price(std::string_view id, int count = 1) const;
  bool choose(std::string_view id, int count = 1);
  // From outside: refused unless `count` is held as an integer.
  bool choose(std::string_view id, const nlohmann::json& count);
  // A count held as a float (2.0 included) is always refused.
  bool choose(std::string_view id, double count) { return choose(id, nlohmann::json(count)); }
  bool skip();
  bool finish_buying();
  bool revise_purchases();
  void auto_buy();

  // --- formation, walls, upgrades and rounds ---------------------------------

  bool build_wall(int cell);
  bool build_wall(const nlohmann::json& cell);
  bool cancel_wall(int cell);
  bool cancel_wall(const nlohmann::json& cell);
  bool place_unit(int index, int cell);
  bool place_unit(const nlohmann::json& index, const nlohmann::json& cell);
  int max_reinforcement(int index) const;
  bool reinforce(int index, int quantity);
  bool reinforce(const nlohmann::json& index, const nlohmann::json& quantity);
  // A quantity held as a float is always refused.
  bool reinforce(int index, double quantity) { return reinforce(nlohmann::json(index), nlohmann::json(quantity)); }
  bool upgrade(int index, std::string_view key);
  bool upgrade(const nlohmann::json& index, std::string_view key);
  bool cancel_upgrade(int index, std::string_view key);
  bool cancel_upgrade(const nlohmann::json& index, std::string_view key);
  void auto_deploy();
  bool can_confirm() const;
  bool confirm_formation();
  void begin_second_draft();

  // Accepts a battle's results and pays the round. Empty lists mean the
  // battle gave none. Returns whether the round was applied: on false nothing
  // changed, and the caller must not save or present the round.
  bool next_round(int winner, const std::vector<std::int64_t>& rewards = {},
                  const std::vector<std::vector<GroupExperience>>& experience = {},
                  const std::vector<std::int64_t>& building_income = {});
  // The same from outside values: `rewards` and `building_income` lists of
  // integers, where a float (100.0 included) refuses the whole call; the
  // winner and `experience`, a list per seat of {"id": text, "xp": [whole
  // numbers]}, take whole numbers, 600.0 included.
  bool next_round(const nlohmann::json& winner, const nlohmann::json& rewards,
                  const nlohmann::json& experience, const nlohmann::json& building_income);
  // The team leading in wins alone, or -1.
  int match_winner() const;

  // --- the whole state ----------------------------------------------------------

  const MatchState& state() const { return *this; }
  // "" when the state is one the rules could have made: every per-seat list
  // one entry per seat, options the session accepts, a known phase and an
  // acting seat, each army whole (army_record::fault), money conserved and
  // within max_budget, possible income and rewards; else the first fault.
  // Cells are counted on this session's map data.
  std::string state_fault(const MatchState& state) const;
  // Puts the whole state in place when state_fault finds nothing; otherwise
  // changes nothing and gives the fault in *why.
  bool restore(const MatchState& state, std::string* why = nullptr);
  // restore() for one seat's view of a match, which shows the other seats
  // with cash 0 and, outside the battle and the result, no army: money must
  // be conserved for `viewer` only; every other seat needs only cash plus
  // army value within its budget and income possible without a known
  // building round.
  std::string view_fault(const MatchState& state, int viewer) const;
  bool restore_view(const MatchState& state, int viewer, std::string* why = nullptr);

  // --- identity ----------------------------------------------------------------

  // 64-bit FNV-1a over a canonical serialization of every field, in
  // declaration order; equal sessions hash alike on every peer and build.
  std::uint64_t state_hash() const;
  friend bool operator==(const match_session&, const match_session&) = default;

 private:
  // The data the session reads, not part of its state: two sessions in the
  // same state compare equal whatever data they were handed.
  struct MapDataHandle {
    std::shared_ptr<const MapData> data;
    friend bool operator==(const MapDataHandle&, const MapDataHandle&) { return true; }
  };
  MapDataHandle maps_;

  bool _ranked() const { return rules == "ranked"; }
  bool _seat_ok(int side) const { return side >= 0 && side < player_count && side < static_cast<int>(armies.size()); }
  int _side(int side) const { return side < 0 ? seat : side; }
  std::vector<ArmyGroup>& _army() { return armies[static_cast<std::size_t>(seat)]; }
  const std::vector<ArmyGroup>* _army_of(int side) const;
  bool _group_ok(int index) const;
  // The first group of the id that can take `count` more members at its
  // member cost; -1 for none.
  int _joinable_group(std::string_view id, int count) const;
  // state_fault (viewer < 0) or view_fault.
  std::string _fault(const MatchState& state, int viewer) const;
  bool _next_round_valid(int winner, const std::vector<std::int64_t>& rewards,
                         const std::vector<std::vector<GroupExperience>>& experience,
                         const std::vector<std::int64_t>& building_income) const;
};

}  // namespace brevanox
