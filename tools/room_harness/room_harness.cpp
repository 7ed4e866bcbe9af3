#include "tools/room_harness/room_harness.h"

#include <chrono>

#include "online/core/emote_catalog.h"
#include "online/core/room_authority.h"
#include "online/core/room_social.h"
#include "platform/net/enet_transport.h"

namespace brevanox {

using nlohmann::json;

namespace {

std::int64_t _steady_usec() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

std::int64_t _int(const json& state, const char* key, std::int64_t fallback = 0) {
  const auto it = state.find(key);
  return it != state.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

std::string _hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

HarnessOptions _with_clocks(HarnessOptions options) {
  if (!options.usec_clock) options.usec_clock = _steady_usec;
  if (!options.ms_clock) options.ms_clock = [] { return _steady_usec() / 1000; };
  return options;
}

// The team that leads in wins alone, or -1.
int _match_winner(const json& state) {
  const json wins = state.value("wins", json::array());
  const json teams = state.value("teams", json::array());
  int best = -1;
  int leader = -1;
  bool shared = false;
  for (std::size_t seat = 0; seat < wins.size() && seat < teams.size(); ++seat) {
    const int w = wins[seat].get<int>();
    const int team = teams[seat].get<int>();
    if (w > best) {
      best = w;
      leader = team;
      shared = false;
    } else if (w == best && team != leader) {
      shared = true;
    }
  }
  return shared ? -1 : leader;
}

void _send_all(packet_transport& transport, const std::vector<room_framing::Packet>& packets) {
  transport.set_target_peer(packet_transport::HOST_ID);
  for (const auto& packet : packets) {
    if (transport.send(packet) != transport_error::ok) return;
  }
}

}  // namespace

room_harness::room_harness(std::shared_ptr<const MapData> maps, HarnessOptions options, event_sink sink,
                           QObject* parent)
    : QObject(parent),
      clocks_given_(options.ms_clock || options.usec_clock),
      maps_(std::move(maps)),
      options_(_with_clocks(std::move(options))),
      sink_(std::move(sink)),
      player_(maps_, options_.rematches + 1),
      replay_(maps_, options_.usec_clock) {}

room_harness::~room_harness() = default;

bool room_harness::start() {
  if (options_.attacker == attacker_mode::unseated) {
    TransportOpening opening = enet_transport::join(options_.address, options_.port);
    if (!opening.transport) {
      sink_({{"event", "failed"}, {"message", "transport"}, {"error", static_cast<int>(opening.error)}});
      _finish(1);
      return false;
    }
    raw_ = std::move(opening.transport);
    return true;
  }
  _make_room();
  const transport_error error =
      options_.host ? room_->host_lan(options_.rules, options_.format, options_.port, true, true, 5000, "",
                                      options_.seconds)
                    : room_->join_lan(options_.address, options_.port);
  if (error != transport_error::ok) {
    sink_({{"event", "failed"}, {"message", "transport"}, {"error", static_cast<int>(error)}});
    _finish(1);
    return false;
  }
  if (options_.host) sink_({{"event", "listening"}, {"port", room_->port()}});
  return true;
}

void room_harness::_make_room() {
  room_ = std::make_unique<online_room>(maps_);
  if (clocks_given_) {
    room_->set_ms_clock(options_.ms_clock);
    room_->set_usec_clock(options_.usec_clock);
  }
  json card = room_social::default_card(0);
  if (!options_.name.empty()) card["name"] = options_.name;
  room_->set_local_card(card);
  connect(room_.get(), &online_room::updated, this, &room_harness::_on_updated);
  connect(room_.get(), &online_room::failed, this, &room_harness::_on_failed);
  connect(room_.get(), &online_room::emote_received, this, &room_harness::_on_emote);
  room_->run_on(_loop());
}

void room_harness::start_on(std::unique_ptr<packet_transport> transport, room_gateway* gateway) {
  _make_room();
  room_->set_gateway(gateway);
  room_->attach(std::move(transport), options_.host, options_.rules, options_.format, true, true, 5000, "",
                options_.seconds);
}

void room_harness::frame() {
  if (finished_) return;
  ++frames_;
  if (raw_) {
    _unseated_frame();
    return;
  }
  if (options_.loop == nullptr) loop_.advance(options_.frame_time);
  if (finished_) return;
  if (auto outcome = replay_.frame(options_.frame_time)) {
    json line = {{"event", "round"},
                 {"match_id", outcome->match_id},
                 {"round", outcome->round},
                 {"host_winner", outcome->host_winner},
                 {"host_report", _hex(outcome->host_report)}};
    if (outcome->replay_winner) {
      line["replay_winner"] = *outcome->replay_winner;
      line["replay_report"] = _hex(*outcome->replay_report);
      line["replay_ticks"] = outcome->replay_ticks;
    }
    sink_(line);
  }
  if (done_) {
    // A client leaves once its last replay is in; a host waits a little for
    // its clients to go first, so none of them misses the last state.
    const bool replaying = !options_.host && replay_.battle() && !replay_.battle()->finished();
    if (!replaying && (!options_.host || !room_->has_peer() || _now_ms() - *done_at_ >= options_.linger_ms)) {
      json line = {{"event", "done"}, {"matches", player_.matches_done()}};
      // Honest seats never send a second action within one host frame.
      if (options_.host) line["dropped_actions"] = room_->dropped_actions();
      sink_(line);
      room_->close();
      _finish(0);
    }
    return;
  }
  if (!room_->has_peer()) return;
  _play();
}

void room_harness::quit() {
  if (finished_) return;
  sink_({{"event", "quit"}});
  if (room_) room_->close();
  if (raw_) raw_->close();
  _finish(done_ ? 0 : 1);
}

void room_harness::_play() {
  const json& state = room_->state();
  if (state.empty() || pending_ || room_->awaiting()) {
    if (options_.attacker == attacker_mode::seated && !pending_) _flood();
    return;
  }
  std::optional<PlayerMove> move = player_.next(state, options_.host);
  if (!move) {
    think_ = 0;
    if (options_.attacker == attacker_mode::seated) _flood();
    return;
  }
  // The seated attacker lets its flood drain first: its own action must not
  // share a host frame with a flooded one, which the host would drop.
  if (++think_ <= options_.think_frames ||
      (options_.attacker == attacker_mode::seated && frames_ - last_flood_frame_ < room_flood::LARGE_EVERY / 3)) {
    return;
  }
  think_ = 0;
  pending_ = move;
  room_->command(move->action, move->args);
  // A command the room ignored gets no answer: try again later.
  if (pending_ && !room_->awaiting()) pending_.reset();
}

void room_harness::_flood() {
  if (room_->peer() == nullptr || room_->peer()->status() != transport_status::connected) return;
  _send_all(*room_->peer(), flood_.frame(room_->state(), frames_));
  last_flood_frame_ = frames_;
}

void room_harness::_on_updated(const json& state) {
  if (pending_ && !room_->awaiting()) {
    player_.answered(*pending_, state);
    pending_.reset();
  }
  player_.next(state, options_.host);  // notes a finished match
  if (!seated_) {
    seated_ = true;
    sink_({{"event", "seated"}, {"seat", _int(state, "seat")}, {"host", options_.host}});
  }
  const std::int64_t match_id = _int(state, "match_id");
  const std::string phase = state.value("phase", "");
  if (match_id != seen_match_ && phase != "lobby") {
    seen_match_ = match_id;
    sink_({{"event", "match_start"}, {"match_id", match_id}, {"seed", _int(state, "seed")}});
  }
  if (options_.host) {
    // The host's battle is the one that counts: its replay is the battle.
    const std::int64_t round = _int(state, "battle_round");
    const auto battle = room_->authority_battle();
    if (phase == "result" && battle && battle->finished() &&
        (match_id != host_reported_match_ || round != host_reported_round_)) {
      host_reported_match_ = match_id;
      host_reported_round_ = round;
      const std::string digest = _hex(report_digest(state.value("report", json::array())));
      sink_({{"event", "round"},
             {"match_id", match_id},
             {"round", round},
             {"host_winner", _int(state, "winner", -1)},
             {"host_report", digest},
             {"replay_winner", battle->winner()},
             {"replay_report", _hex(report_digest(*battle))},
             {"replay_ticks", battle->tick()}});
    }
  } else {
    replay_.on_state(state);
  }
  if (state.value("complete", false) && phase == "result" && match_id != reported_match_) {
    reported_match_ = match_id;
    sink_({{"event", "match"},
           {"match_id", match_id},
           {"seed", _int(state, "seed")},
           {"wins", state.value("wins", json::array())},
           {"winner", _match_winner(state)}});
  }
  _emote(state);
  if (player_.done() && !done_) {
    done_ = true;
    done_at_ = _now_ms();
  }
}

void room_harness::_emote(const json& state) {
  if (state.value("stage", "") != "draft" || state.value("phase", "") != "prepare") return;
  const std::pair<std::int64_t, std::int64_t> key{_int(state, "match_id"), _int(state, "round")};
  if (key == emoted_) return;
  emoted_ = key;
  const auto index = static_cast<std::size_t>(_int(state, "seat") * 7 + key.second) % emote_catalog::IDS.size();
  const std::string_view id = emote_catalog::IDS[index];
  if (room_->send_emote(id)) {
    sink_({{"event", "emote_sent"}, {"id", id}, {"match_id", key.first}, {"seat", _int(state, "seat")}});
  }
}

void room_harness::_on_emote(const json& event) {
  sink_({{"event", "emote"},
         {"id", event.value("id", "")},
         {"seat", event.value("seat", -1)},
         {"number", event.value("event", 0)},
         {"match_id", event.value("match_id", 0)}});
}

void room_harness::_on_failed(const QString& message) {
  json line = {{"event", "failed"}, {"message", message.toStdString()}};
  if (done_) line["after_done"] = true;
  if (options_.attacker == attacker_mode::seated) line["flood"] = flood_.counts();
  sink_(line);
  if (!done_) _finish(1);
}

void room_harness::_unseated_frame() {
  raw_->poll();
  const std::int64_t now = _now_ms();
  if (raw_->status() == transport_status::connected && !connected_at_) {
    connected_at_ = now;
    first_frame_ = frames_;
    sink_({{"event", "connected"}, {"peer", raw_->own_id()}});
  }
  while (auto packet = raw_->take_packet()) {
    if (auto message = raw_joined_.receive(packet->sender, packet->bytes, now)) {
      if (message->value("type", "") == "error") {
        sink_({{"event", "refused"}, {"message", message->value("message", "")}});
      }
    }
  }
  if (raw_->status() == transport_status::disconnected) {
    sink_({{"event", "dropped"},
           {"after_ms", connected_at_ ? now - *connected_at_ : -1},
           {"flood", flood_.counts()}});
    raw_->close();
    _finish(connected_at_ ? 0 : 1);
    return;
  }
  if (raw_->status() != transport_status::connected) return;
  if (frames_ == first_frame_ || frames_ % room_flood::LARGE_EVERY == 1) {
    // A private-room hello with a card, as an honest client's first words;
    // the flood's hellos follow.
    json hello = {{"type", "hello"}, {"protocol", std::string(room_framing::PROTOCOL)},
                  {"profile", room_social::default_card(0)}};
    if (auto packets = room_framing::split(static_cast<std::uint32_t>(frames_), hello.dump())) _send_all(*raw_, *packets);
  }
  _send_all(*raw_, flood_.frame(json::object(), frames_));
}

void room_harness::_finish(int code) {
  finished_ = true;
  exit_code_ = code;
}

}  // namespace brevanox
