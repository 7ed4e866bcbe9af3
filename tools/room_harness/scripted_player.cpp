#include "tools/room_harness/scripted_player.h"

#include <algorithm>
#include <limits>

#include "online/core/room_mirror.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_spec.h"
#include "rules/session/match_session.h"

namespace brevanox {

using nlohmann::json;

namespace {

std::int64_t _int(const json& state, const char* key, std::int64_t fallback = 0) {
  const auto it = state.find(key);
  return it != state.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

std::string _text(const json& state, const char* key) {
  const auto it = state.find(key);
  return it != state.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool _flag_at(const json& state, const char* key, std::int64_t index) {
  const json list = state.value(key, json::array());
  if (!list.is_array() || index < 0 || index >= static_cast<std::int64_t>(list.size())) return false;
  const json value = list.at(static_cast<std::size_t>(index));
  return value.is_boolean() && value.get<bool>();
}

}  // namespace

scripted_player::scripted_player(std::shared_ptr<const MapData> maps, int matches)
    : maps_(std::move(maps)), matches_(std::max(1, matches)) {}

std::optional<PlayerMove> scripted_player::next(const json& state, bool is_host) {
  if (!state.is_object()) return std::nullopt;
  if (state.value("complete", false) && _text(state, "phase") == "result") finished_.insert(_int(state, "match_id"));
  std::optional<PlayerMove> move = _choose(state, is_host);
  if (move) asked_revision_ = _int(state, "revision", -1);
  return move;
}

void scripted_player::answered(const PlayerMove& move, const json& state) {
  const std::int64_t revision = _int(state, "revision", -1);
  if (revision == asked_revision_) refused_.insert({revision, move.action});
  if (move.action == "buy" && revision != asked_revision_) {
    ++buys_[{_int(state, "match_id"), static_cast<int>(_int(state, "round", 1))}];
  }
}

std::optional<PlayerMove> scripted_player::_choose(const json& state, bool is_host) const {
  const std::int64_t revision = _int(state, "revision", -1);
  const auto fresh = [&](PlayerMove move) -> std::optional<PlayerMove> {
    if (refused_.contains({revision, move.action})) return std::nullopt;
    return move;
  };
  const std::string phase = _text(state, "phase");
  const std::string stage = _text(state, "stage");
  const std::int64_t seat = _int(state, "seat");
  if (phase == "lobby") {
    bool full = true;
    for (const json& type : state.value("seat_types", json::array())) full = full && type != "open";
    if (is_host && full) return fresh({"start"});
    return std::nullopt;
  }
  if (phase == "result" || stage == "result") {
    if (state.value("complete", false)) {
      if (matches_done() >= matches_ || _flag_at(state, "rematch_ready", seat)) return std::nullopt;
      return fresh({"rematch"});
    }
    return fresh({"next"});
  }
  if (phase != "prepare") return std::nullopt;
  if (stage == "faction") {
    const std::int64_t pick = (seat + _int(state, "match_id", 1)) % static_cast<std::int64_t>(roster::FACTIONS.size());
    return fresh({"faction", json::array({std::string(roster::FACTIONS[static_cast<std::size_t>(pick)])})});
  }
  if (stage == "draft") {
    if (auto buy = _draft(state); buy && !refused_.contains({revision, buy->action})) return buy;
    return fresh({_text(state, "rules") == "open" ? "finish" : "skip"});
  }
  if (stage == "formation") {
    match_session session(maps_, _int(state, "seed", 1), _text(state, "rules"), _text(state, "format"));
    const bool ready = session.restore_view(room_mirror::session_state(state), static_cast<int>(seat)) &&
                       session.can_confirm();
    if (ready) {
      if (auto move = fresh({"ready"})) return move;
    }
    return fresh({"auto"});
  }
  return std::nullopt;
}

std::optional<PlayerMove> scripted_player::_draft(const json& state) const {
  const bool open = _text(state, "rules") == "open";
  if (open) {
    const auto it = buys_.find({_int(state, "match_id"), static_cast<int>(_int(state, "round", 1))});
    if (it != buys_.end() && it->second >= OPEN_BUYS) return std::nullopt;
  }
  match_session session(maps_, _int(state, "seed", 1), _text(state, "rules"), _text(state, "format"));
  if (!session.restore_view(room_mirror::session_state(state), static_cast<int>(_int(state, "seat")))) {
    return std::nullopt;
  }
  std::string chosen;
  int price = std::numeric_limits<int>::max();
  for (const std::string& id : session.offers()) {
    if (session.max_affordable(id) < 1) continue;
    // Under the open rules the cheapest fighters: buildings, mines and
    // supports win no battle on their own.
    const UnitSpec& spec = roster::get_unit(id);
    if (open && (spec.income > 0 || spec.support_only || spec.stationary || spec.mine || spec.wall)) continue;
    if (!open) {
      chosen = id;  // the first affordable card of the deal
      break;
    }
    if (const int cost = session.purchase_price(id); cost < price) {
      chosen = id;
      price = cost;
    }
  }
  if (chosen.empty()) return std::nullopt;
  const int count = std::min(UNITS_PER_BUY, session.max_affordable(chosen));
  return PlayerMove{"buy", json::array({chosen, count})};
}

}  // namespace brevanox
