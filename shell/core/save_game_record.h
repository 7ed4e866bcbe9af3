#pragma once
// MatchSave: the saved local match as a typed record, and its one bridge to
// and from the live match session. Every read or write of the session's
// fields for saving happens in save_game_record.cpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/catalogue/army_group.h"
#include "rules/session/match_session.h"

namespace brevanox {

// One entry per seat in every vector; the keys of the stored object are the
// field names (`seed` and `round` hold the session's match seed and round).
struct MatchSave {
  std::vector<std::vector<ArmyGroup>> armies;
  std::string battlefield;
  std::vector<std::int64_t> cash;
  std::vector<std::string> factions;
  std::string format = "duel";
  std::vector<std::int64_t> income_total;
  bool kill_rewards_enabled = true;
  std::vector<std::int64_t> last_income;
  std::vector<std::int64_t> last_rewards;
  int legacy_income_rounds = 0;
  std::vector<std::int64_t> legacy_sapper_credit;
  std::vector<std::int64_t> legacy_sapper_refundable;
  std::string mode;
  std::string phase = "faction";
  std::vector<int> picks;
  std::vector<std::int64_t> reward_total;
  int round = 1;
  int round_seconds = 45;
  std::string rules = "ranked";
  int seat = 0;
  std::int64_t seed = 1;
  std::int64_t starting_cash = 5000;
  std::vector<int> teams;
  int version = 14;
  bool walls_enabled = true;
  std::vector<int> wins;

  friend bool operator==(const MatchSave&, const MatchSave&) = default;
};

// The record of the session as it stands, at the current version.
MatchSave session_to_save(const match_session& session, std::string_view mode);

// A new session holding the record's state. The record must have passed the
// reader's checks; nothing is checked here.
std::optional<match_session> session_from_save(const MatchSave& save, std::shared_ptr<const MapData> maps);

// The stored object: exactly the 26 keys, groups as unit_progression stores them.
nlohmann::json to_json(const MatchSave& save);

}  // namespace brevanox
