#include "online/core/room_authority.h"

#include <algorithm>
#include <utility>

#include "online/core/room_numbers.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/maps/map_data.h"
#include "rules/maps/triangular_maps42.h"
#include "rules/session/match_autoplay.h"

namespace brevanox {

using nlohmann::json;

namespace {

constexpr std::string_view OPEN = "open";
constexpr std::string_view HUMAN = "human";
constexpr std::string_view COMPUTER = "ai";

std::size_t _at(int i) { return static_cast<std::size_t>(i); }

bool _no_args(const json& args) { return args.empty(); }

// The argument at `i` as a whole number from low to high.
std::optional<int> _whole_arg(const json& args, std::size_t i, std::int64_t low, std::int64_t high) {
  if (i >= args.size()) return std::nullopt;
  const auto value = room_numbers::whole(args[i], low, high);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

const std::string* _text_arg(const json& args, std::size_t i) {
  if (i >= args.size() || !args[i].is_string()) return nullptr;
  return &args[i].get_ref<const std::string&>();
}

}  // namespace

namespace lobby_bots33 {

bool prepare(match_session& session, int seat) {
  const int old_seat = session.state().seat;
  const std::string old_phase = session.state().phase;
  bool ready = false;
  if (session.act_as(seat, "faction")) {
    if (session.state().factions[_at(seat)].empty()) {
      // select_faction moves the session on to the next seat.
      session.select_faction(match_autoplay::computer_faction(session.state().match_seed, seat));
    }
    session.act_as(seat, "draft");
    session.auto_buy();
    if (session.state().phase == "formation") session.auto_deploy();
    ready = session.can_confirm();
  }
  session.act_as(old_seat, old_phase);
  return ready;
}

}  // namespace lobby_bots33

room_authority::room_authority(std::shared_ptr<const MapData> maps, std::int64_t seed, std::string_view rules,
                               std::string_view format, bool rewards, bool walls, const json& opening_cash,
                               std::string_view map_id, const json& seconds)
    : maps_(std::move(maps)),
      round_seconds_(round_duration::normalize(seconds, round_duration::DEFAULT)),
      session_(maps_, seed, rules, format, rewards, walls, opening_cash,
               format == "ffa3" ? triangular_maps42::resolve(map_id, format) : std::string(map_id),
               round_seconds_) {
  const auto seats = _at(seat_count());
  seat_peers_.assign(seats, 0);
  seat_types_.assign(seats, std::string(OPEN));
  stages_.assign(seats, "faction");
  rematch_ready_.assign(seats, false);
}

int room_authority::add_peer(std::int64_t peer) {
  if (phase_ != "lobby" || peer < 1 || seat_for_peer(peer) >= 0) return -1;
  const auto open = std::find(seat_types_.begin(), seat_types_.end(), OPEN);
  if (open == seat_types_.end()) return -1;
  const int seat = static_cast<int>(open - seat_types_.begin());
  peers_.push_back(peer);
  seat_peers_[_at(seat)] = peer;
  *open = HUMAN;
  sequences_[peer] = 0;
  if (_humans() == seat_count() && session_.state().format != "ffa4") phase_ = "prepare";
  ++revision_;
  return seat;
}

int room_authority::seat_for_peer(std::int64_t peer) const {
  if (peer < 1) return -1;
  for (std::size_t s = 0; s < seat_peers_.size(); ++s) {
    if (seat_peers_[s] == peer && seat_types_[s] == HUMAN) return static_cast<int>(s);
  }
  return -1;
}

int room_authority::_humans() const {
  return static_cast<int>(std::count(seat_types_.begin(), seat_types_.end(), HUMAN));
}

int room_authority::_computers() const {
  return static_cast<int>(std::count(seat_types_.begin(), seat_types_.end(), COMPUTER));
}

int room_authority::occupied_count() const {
  return seat_count() - static_cast<int>(std::count(seat_types_.begin(), seat_types_.end(), OPEN));
}

bool room_authority::can_start() const {
  if (phase_ != "lobby" || _humans() < 2 || occupied_count() != seat_count()) return false;
  const std::vector<int>& teams = session_.state().teams;
  const bool opponents = std::any_of(teams.begin(), teams.end(), [&](int t) { return t != teams.front(); });
  return opponents && match_format::valid_teams(session_.state().format, json(teams), true);
}

void room_authority::remove_peer(std::int64_t peer) {
  if (phase_ == "closed" || seat_for_peer(peer) < 0) return;
  phase_ = "closed";
  ++revision_;
}

bool room_authority::integer(const json& value, std::int64_t low, std::int64_t high) {
  return room_numbers::whole(value, low, high).has_value();
}

bool room_authority::command(std::int64_t peer, const json& sequence, const json& round, const json& action,
                             const json& args, const json& match_id, const json& lobby_revision) {
  const int seat = seat_for_peer(peer);
  if (seat < 0) return false;
  const auto seq = room_numbers::whole(sequence, 1, MAX_COUNTER);
  if (!seq || *seq != sequences_[peer] + 1) return false;
  sequences_[peer] = *seq;  // taken from here on, accepted or not
  const auto id = room_numbers::whole(match_id, 1, MAX_COUNTER);
  if (!id || *id != match_id_) return false;
  const auto round_id = room_numbers::whole(round, 1, match_session::LAST_ROUND);
  if (!round_id || *round_id != session_.state().round_number) return false;
  if (!action.is_string() || !args.is_array() || args.size() > MAX_ARGUMENTS) return false;
  const std::string& name = action.get_ref<const std::string&>();
  if (name == "team" || name == "bot" || name == "start") {
    if (!_lobby_action(seat, peer, name, args, lobby_revision)) return false;
    ++revision_;
    return true;
  }
  if (phase_ != "prepare" && phase_ != "result") return false;
  if (phase_ == "result" && session_.state().phase == "complete") {
    if (name != "rematch" || !_rematch(seat, args)) return false;
    ++revision_;
    return true;
  }
  if (stages_[_at(seat)] == "result") {
    if (name != "next" || !_no_args(args)) return false;
    stages_[_at(seat)] = "draft";
    phase_ = "prepare";
    ++revision_;
    return true;
  }
  if (!_seat_action(seat, name, args)) return false;
  _start_battle_when_ready();
  ++revision_;
  return true;
}

bool room_authority::_lobby_action(int seat, std::int64_t peer, std::string_view name, const json& args,
                                   const json& lobby_revision) {
  if (phase_ != "lobby") return false;
  const auto seen = room_numbers::whole(lobby_revision, 0, MAX_COUNTER);
  if (!seen || *seen != revision_) return false;
  const int seats = seat_count();
  if (name == "team") {
    const auto target = _whole_arg(args, 0, 0, 3);
    const auto team = _whole_arg(args, 1, 0, 3);
    if (args.size() != 2 || !target || !team || session_.state().format != "ffa4" || *target >= seats) return false;
    const bool own = *target == seat;
    const bool host_for_computer = _is_host(peer) && seat_types_[_at(*target)] == COMPUTER;
    return (own || host_for_computer) && session_.set_team(*target, *team);
  }
  if (name == "bot") {
    const auto target = _whole_arg(args, 0, 0, seats - 1);
    if (args.size() != 2 || !target || !args[1].is_boolean() || !_is_host(peer) || seats < 3) return false;
    std::string& type = seat_types_[_at(*target)];
    if (args[1].get<bool>()) {
      if (type != OPEN || _computers() >= seats - 2) return false;
      type = COMPUTER;
    } else {
      if (type != COMPUTER) return false;
      type = OPEN;
    }
    return true;
  }
  // "start"
  if (!_no_args(args) || !_is_host(peer) || !can_start()) return false;
  phase_ = "prepare";
  _prepare_computers();
  return true;
}

bool room_authority::_rematch(int seat, const json& args) {
  if (!_no_args(args) || rematch_ready_[_at(seat)]) return false;
  rematch_ready_[_at(seat)] = true;
  if (std::all_of(rematch_ready_.begin(), rematch_ready_.end(), [](bool ready) { return ready; })) {
    _begin_rematch();
  }
  return true;
}

bool room_authority::_seat_action(int seat, std::string_view name, const json& args) {
  const std::string stage = stages_[_at(seat)];
  const MatchState& before = session_.state();
  const int old_seat = before.seat;
  const std::string old_phase = before.phase;
  if (!session_.act_as(seat, stage)) return false;
  const int cells = session_.cell_count();
  const int placements = session_.placement_count(seat);
  const bool formation = stage == "formation";
  const auto group = [&] { return _whole_arg(args, 0, 0, cells - 1); };
  const auto placement = [&](std::size_t i) { return _whole_arg(args, i, 0, placements - 1); };
  bool accepted = false;
  std::string next_stage;
  if (name == "faction") {
    const std::string* faction = _text_arg(args, 0);
    accepted = args.size() == 1 && faction && stage == "faction" && session_.select_faction(*faction);
    next_stage = "draft";
  } else if (name == "buy") {
    const std::string* id = _text_arg(args, 0);
    const auto count = _whole_arg(args, 1, 1, MAX_COUNT);
    accepted = args.size() == 2 && id && count && session_.choose(*id, *count);
  } else if (name == "reinforce") {
    const auto index = group();
    const auto count = _whole_arg(args, 1, 1, MAX_COUNT);
    accepted = args.size() == 2 && formation && index && count && session_.reinforce(*index, *count);
  } else if (name == "upgrade" || name == "cancel_upgrade") {
    const auto index = group();
    const std::string* key = _text_arg(args, 1);
    accepted = args.size() == 2 && formation && index && key &&
               (name == "upgrade" ? session_.upgrade(*index, *key) : session_.cancel_upgrade(*index, *key));
  } else if (name == "skip") {
    accepted = _no_args(args) && session_.skip();
  } else if (name == "finish") {
    accepted = _no_args(args) && session_.finish_buying();
  } else if (name == "auto") {
    accepted = _no_args(args) && formation;
    if (accepted) session_.auto_deploy();
  } else if (name == "place") {
    const auto index = group();
    const auto cell = placement(1);
    accepted = args.size() == 2 && index && cell && session_.place_unit(*index, *cell);
  } else if (name == "wall" || name == "cancel_wall") {
    const auto cell = placement(0);
    accepted = args.size() == 1 && cell &&
               (name == "wall" ? session_.build_wall(*cell) : session_.cancel_wall(*cell));
  } else if (name == "revise") {
    accepted = _no_args(args) && session_.revise_purchases();
  } else if (name == "ready") {
    accepted = _no_args(args) && session_.can_confirm();
    next_stage = "waiting";
  }
  if (!accepted) {
    session_.act_as(old_seat, old_phase);
    return false;
  }
  stages_[_at(seat)] = next_stage.empty() ? session_.state().phase : next_stage;
  return true;
}

void room_authority::_prepare_computers() {
  for (int s = 0; s < seat_count(); ++s) {
    if (seat_types_[_at(s)] == COMPUTER && lobby_bots33::prepare(session_, s)) stages_[_at(s)] = "waiting";
  }
}

void room_authority::_start_battle_when_ready() {
  if (!std::all_of(stages_.begin(), stages_.end(), [](const std::string& stage) { return stage == "waiting"; })) {
    return;
  }
  phase_ = "battle";
  session_.act_as(seat_count() - 1, "ready");
  const MatchState& state = session_.state();
  battle_round_ = state.round_number;
  battle_ = battle_sim::create(maps_, state.armies, state.format, state.battlefield, round_seconds_, state.teams);
  result_armies_.clear();
}

void room_authority::step() {
  if (phase_ != "battle" || !battle_) return;
  battle_->step();
  if (!battle_->finished()) return;
  winner_ = battle_->winner();
  session_.next_round(winner_, battle_->kill_rewards(), battle_->experience(), battle_->income());
  result_armies_ = session_.state().armies;
  std::fill(stages_.begin(), stages_.end(), "result");
  phase_ = "result";
  if (session_.state().phase == "complete") {
    for (std::size_t s = 0; s < seat_types_.size(); ++s) rematch_ready_[s] = seat_types_[s] == COMPUTER;
  } else {
    _prepare_computers();
  }
  ++revision_;
}

void room_authority::_begin_rematch() {
  ++match_id_;
  const MatchState& old = session_.state();
  const std::vector<int> teams = old.teams;
  match_session fresh(maps_, match_session::rematch_seed(old.match_seed), old.rules, old.format,
                      old.kill_rewards_enabled, old.walls_enabled, old.starting_cash, old.battlefield,
                      round_seconds_);
  // Only ffa4 lets teams be chosen; every other format's are fixed.
  for (int s = 0; s < static_cast<int>(teams.size()); ++s) fresh.set_team(s, teams[_at(s)]);
  session_ = std::move(fresh);
  std::fill(stages_.begin(), stages_.end(), "faction");
  std::fill(rematch_ready_.begin(), rematch_ready_.end(), false);
  result_armies_.clear();
  battle_.reset();
  battle_round_ = 0;
  winner_ = -1;
  phase_ = "prepare";
  _prepare_computers();
}

RoomSnapshot room_authority::snapshot(int seat) const {
  const MatchState& state = session_.state();
  const int seats = seat_count();
  RoomSnapshot out;
  if (seat < 0 || seat >= seats) seat = 0;
  const auto viewer = _at(seat);
  const bool views_result = stages_[viewer] == "result" && (phase_ == "prepare" || phase_ == "result");
  const bool revealed = phase_ == "battle";
  out.revision = revision_;
  out.match_id = match_id_;
  out.rematch_ready = rematch_ready_;
  const std::int64_t peer = seat_peers_[viewer];
  const auto sequence = sequences_.find(peer);
  out.ack = peer > 0 && sequence != sequences_.end() ? sequence->second : 0;
  out.battlefield = state.battlefield;
  out.format = state.format;
  out.rules = state.rules;
  out.seed = state.match_seed;
  out.teams = state.teams;
  out.seat_types = seat_types_;
  out.competitive_eligible = _computers() == 0;
  out.seat = seat;
  out.round = state.round_number;
  out.phase = views_result ? "result" : phase_;
  out.stage = stages_[viewer];
  out.connected = _humans();
  out.factions = state.factions;
  out.wins = state.wins;
  out.cash.assign(_at(seats), 0);
  out.cash[viewer] = state.cash[viewer];
  out.picks.assign(_at(seats), 0);
  out.picks[viewer] = state.picks[viewer];
  out.armies.resize(_at(seats));
  for (std::size_t s = 0; s < _at(seats); ++s) {
    if (views_result) {
      if (s < result_armies_.size()) out.armies[s] = result_armies_[s];
    } else if (revealed || s == viewer) {
      out.armies[s] = state.armies[s];
    }
  }
  out.round_seconds = round_seconds_;
  out.battle_round = battle_round_;
  out.winner = winner_;
  out.complete = state.phase == "complete";
  out.kill_rewards_enabled = state.kill_rewards_enabled;
  out.last_rewards = state.last_rewards;
  out.reward_total = state.reward_total;
  out.income_total = state.income_total;
  out.last_income = state.last_income;
  out.walls_enabled = state.walls_enabled;
  out.starting_cash = state.starting_cash;
  if (views_result && battle_) out.report = battle_->report();
  out.ready.resize(_at(seats));
  for (std::size_t s = 0; s < _at(seats); ++s) out.ready[s] = stages_[s] == "waiting";
  return out;
}

}  // namespace brevanox
