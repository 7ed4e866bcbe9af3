#include "tools/room_harness/battle_replay.h"

#include "battle_view/core/board/board_clock.h"
#include "online/core/room_mirror.h"
#include "online/core/room_snapshot.h"
#include "platform/core/compact_json.h"

namespace brevanox {

using nlohmann::json;

namespace {

std::uint64_t _fnv(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::int64_t _int(const json& state, const char* key) {
  const auto it = state.find(key);
  return it != state.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

}  // namespace

std::uint64_t report_digest(const json& report) { return _fnv(compact_dump(report)); }

std::uint64_t report_digest(const battle_sim& battle) {
  json rows = json::array();
  for (const RoundStatsRow& row : battle.report()) rows.push_back(report_row_json(row));
  return report_digest(rows);
}

battle_replay::battle_replay(std::shared_ptr<const MapData> maps, usec_clock now_usec)
    : maps_(std::move(maps)), now_usec_(std::move(now_usec)) {}

void battle_replay::on_state(const json& state) {
  if (!state.is_object()) return;
  const std::string phase = state.value("phase", "");
  const std::int64_t match_id = _int(state, "match_id");
  const int round = static_cast<int>(_int(state, "battle_round"));
  if (round < 1) return;
  if (phase == "battle" && (match_id != match_id_ || round != round_)) {
    const MatchState view = room_mirror::session_state(state);
    std::vector<int> teams;
    for (const json& team : state.value("teams", json::array())) teams.push_back(team.get<int>());
    battle_ = battle_sim::create(maps_, view.armies, state.value("format", "duel"), state.value("battlefield", ""),
                                 static_cast<int>(_int(state, "round_seconds")), teams);
    match_id_ = match_id;
    round_ = round;
    elapsed_ = 0.0;
    result_.reset();
    return;
  }
  if (phase != "result" || (match_id == reported_match_ && round == reported_round_) || result_) return;
  RoundOutcome outcome;
  outcome.match_id = match_id;
  outcome.round = round;
  outcome.host_winner = static_cast<int>(_int(state, "winner"));
  outcome.host_report = report_digest(state.value("report", json::array()));
  if (battle_ && match_id == match_id_ && round == round_) {
    battle_->set_resolving();
  } else {
    battle_.reset();  // no battle state of this round reached this end
  }
  result_ = outcome;
}

std::optional<RoundOutcome> battle_replay::frame(double frame_time) {
  if (battle_ && !battle_->finished() && !result_) {
    board_clock::run(elapsed_, frame_time, 1.0, now_usec_, [&] {
      battle_->step();
      return !battle_->finished();
    }, {FRAME_TICKS, FRAME_USEC});
  }
  if (!result_) return std::nullopt;
  if (battle_ && !battle_->finished()) {
    battle_->advance_resolution(now_usec_, FORWARD_TICKS, FORWARD_USEC);
    if (!battle_->finished()) return std::nullopt;
  }
  RoundOutcome outcome = *result_;
  if (battle_) {
    outcome.replay_winner = battle_->winner();
    outcome.replay_report = report_digest(*battle_);
    outcome.replay_ticks = battle_->tick();
  }
  result_.reset();
  reported_match_ = outcome.match_id;
  reported_round_ = outcome.round;
  return outcome;
}

}  // namespace brevanox
