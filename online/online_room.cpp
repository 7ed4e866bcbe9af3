/*
 * Runs an online battle room over a packet transport, for the host and for a joining client alike.
 * The host holds the authority: messages come in through process(), pass _dispatch to a handler,
 * and the authority's new state goes back out seat by seat. A client keeps a checked copy of that
 * state and sends actions and emotes, which the host's own player feeds into the same _dispatch
 * without the transport. process() has to be called once a frame, because polling, timeouts,
 * battle steps and heartbeats run there. Removing peers waits for the end of the frame. A failure
 * closes the room before it is reported, so code here tests _closed() after calls that can fail.
 */
#include "online/online_room.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "battle_view/core/board/board_clock.h"
#include "online/core/emote_catalog.h"
#include "online/core/room_authority.h"
#include "online/core/room_numbers.h"
#include "online/core/room_state_check.h"
#include "online/room_gateway.h"
#include "platform/crypto/secure_random.h"
#include "platform/net/enet_transport.h"
#include "shell/core/player_profile.h"

namespace brevanox {
namespace {

using nlohmann::json;

// Taken when the program starts: the default clocks count from here.
const auto _program_start = std::chrono::steady_clock::now();

std::int64_t _program_usec() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - _program_start)
      .count();
}

std::int64_t _program_ms() { return _program_usec() / 1000; }

// The actions after which every seat hears of the change.
constexpr std::array<std::string_view, 8> _BROADCAST_ACTIONS = {"faction", "ready", "next", "revise",
                                                                 "rematch", "bot",   "start", "team"};
// These actions can change how many seats are taken or whether the room is still in its lobby, so
// after them _action also tells the gateway whether the room takes new players.
constexpr std::array<std::string_view, 3> _LOBBY_ACTIONS = {"bot", "start", "team"};

template <std::size_t N>
bool _one_of(std::string_view value, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), value) != names.end();
}

// A missing key gives a shared null value instead of an exception, so untrusted messages can be
// read without a test at each step. The reference points into the message and lasts as long as it
// does.
const json& _field(const json& message, const char* key) {
  static const json missing;
  const auto found = message.find(key);
  return found == message.end() ? missing : *found;
}

// A missing key, a value of another type and an empty string all read as empty text. Where that
// difference matters, the caller tests _field(...).is_string() as well. The view points into the
// message.
std::string_view _text(const json& message, const char* key) {
  const json& value = _field(message, key);
  return value.is_string() ? std::string_view(value.get_ref<const std::string&>()) : std::string_view();
}

// The first `most` code points of UTF-8 text (the text is valid UTF-8: it
// came through the strict decoder).
std::string _first_code_points(std::string_view text, std::size_t most) {
  // Bytes of the form 10xxxxxx continue a code point, and others start one. With most = 2, "aéb"
  // is the bytes 61 C3 A9 62: the leads at 0 and 1 raise points to 2, and the lead at 3 stops the
  // loop, so the result is bytes 0 to 2, "aé".
  std::size_t points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool lead = (static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U;
    if (lead && points++ == most) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

bool _hex32(std::string_view value) {
  return value.size() == 32 && std::all_of(value.begin(), value.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

json _error(std::string_view text) { return {{"type", "error"}, {"message", std::string(text)}}; }

QString _qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

online_room::online_room(std::shared_ptr<const MapData> maps, QObject* parent)
    : battle_room(parent), _maps(std::move(maps)), _ms_clock(_program_ms), _usec_clock(_program_usec),
      _admission_clock(_program_ms), _local_card(room_social::default_card(0)) {
  setObjectName(QStringLiteral("NetworkRoom"));
}

online_room::~online_room() { close(); }

// An empty clock puts the program's own back, so the readers can call the stored clock without a
// test.
void online_room::set_ms_clock(clock ms) { _ms_clock = ms ? std::move(ms) : clock(_program_ms); }
void online_room::set_usec_clock(clock usec) { _usec_clock = usec ? std::move(usec) : clock(_program_usec); }
void online_room::set_admission_clock(clock ms) { _admission_clock = ms ? std::move(ms) : clock(_program_ms); }

// This clock times connecting, silence, message assembly and emotes. Requests, first contacts and
// unbound members run on the admission clock; the two can be set apart, so a time from one must
// not be compared with a time from the other.
std::int64_t online_room::_now() const { return _ms_clock(); }
std::int64_t online_room::_admission_now() const { return _admission_clock(); }

// --- starting and ending -------------------------------------------------------

transport_error online_room::host_lan(std::string_view rules, std::string_view format, std::uint16_t port,
                                      bool rewards, bool walls, const json& cash, std::string_view map,
                                      const json& seconds) {
  TransportOpening opening = enet_transport::host(port, CLIENTS);
  if (!opening.transport) return opening.error;
  enet_transport* lan = opening.transport.get();
  attach(std::move(opening.transport), true, rules, format, rewards, walls, cash, map, seconds);
  // attach can close the room again, for instance when no random tag can be drawn, so the raw
  // pointer is kept only if _peer still holds this transport. The failed signal tells of such an
  // end; the return value covers the opening of the transport.
  _lan_host = _peer.get() == lan ? lan : nullptr;
  return transport_error::ok;
}

// A result of ok means that the transport opened, not that the host took the player in. The hello
// goes out from process() once the link is up, and the first accepted state is the sign of a seat.
transport_error online_room::join_lan(std::string_view address, std::uint16_t port) {
  TransportOpening opening = enet_transport::join(address, port);
  if (!opening.transport) return opening.error;
  attach(std::move(opening.transport), false);
  return transport_error::ok;
}

void online_room::attach(std::unique_ptr<packet_transport> transport, bool host, std::string_view rules,
                         std::string_view format, bool rewards, bool walls, const json& cash, std::string_view map,
                         const json& seconds) {
  // An earlier session ends first, and close() also lets go of its gateway. A gateway for the new
  // session therefore has to be set while no peer is open, since the policy is read from it
  // further down.
  close();
  if (!transport) return;
  _peer = std::move(transport);
  _is_host = host;
  _sequence = 0;
  _elapsed = 0.0;
  _heartbeat_time = 0.0;
  _message_id = 0;
  _hello_sent = false;
  _awaiting = false;
  _established = false;
  _state = json::object();
  _social = room_social();
  _emote_sequence = 0;
  _last_emote_event = 0;
  _last_emote_at = -EMOTE_WAIT_MS;  // the first emote may go at once
  _room_tag.clear();
  _request_id.clear();
  if (!PlayerProfile::validate_card(_local_card)) _local_card = room_social::default_card(0);
  // Half-received messages of the last session must not be joined with packets of this one.
  _assembling = room_framing::room_reassembler();
  _last_seen.clear();
  _departed.clear();
  _departing.clear();
  _drops.clear();
  _refused.clear();
  _acted.clear();
  _dropped_actions = 0;
  _applicants.clear();
  _first_contact.clear();
  _unbound_members.clear();
  _request_pending = false;
  _public_policy = _gateway != nullptr ? _gateway->public_meta() : std::nullopt;
  if (_is_host || _public_policy) {
    // An unguessable tag and request id, or no room: a made-up one would not be.
    const auto tag = random_hex(16);
    const auto request = random_hex(16);
    if (!tag || !request) {
      _fail(room_texts::NOT_CONNECTED);
      return;
    }
    if (_is_host) _room_tag = *tag;
    // Sent in the hello and repeated in the host's admission replies, so the client can tell an
    // answer to this request from one to another.
    if (_public_policy) _request_id = *request;
  }
  // Both waits of a client, for the link and for the first state of a public room, count from
  // here.
  _connected_at = _now();
  _peer->set_reliable(true);
  if (!_is_host) return;
  // Keeps the seed below 100000000: a clock at 1234567890 gives 34567890.
  const std::int64_t seed = _usec_clock() % 100000000;
  _authority = std::make_unique<room_authority>(_maps, seed, rules, format, rewards, walls, cash, map, seconds);
  // The host takes its seat and registers its card before the broadcast, which otherwise would
  // find nobody to publish to. The broadcast emits updated inside attach, so a listener must be
  // connected beforehand to get the first state.
  _authority->add_peer(packet_transport::HOST_ID);
  _social.register_card(packet_transport::HOST_ID, _local_card);
  _established = true;
  _broadcast();
}

// Ends the session without a signal; _fail is the way that reports. The state and the authority
// are left in place, so the last battle can still be read afterwards. A second call does nothing.
void online_room::close() {
  if (!_peer) return;
  // The peer leaves the member first, so a nested close() returns at once and _closed() is already
  // true for whatever leaving sets off. The local pointer keeps the transport alive until the
  // gateway has left.
  std::unique_ptr<packet_transport> transport = std::move(_peer);
  room_gateway* gateway = std::exchange(_gateway, nullptr);
  _lan_host = nullptr;
  _applicants.clear();
  _first_contact.clear();
  _unbound_members.clear();
  _request_pending = false;
  _departing.clear();
  _drops.clear();
  if (gateway != nullptr) {
    gateway->leave();
  } else {
    transport->close();
  }
}

// The room is closed before the signal goes out, so a listener finds it ended and can start
// another. Later failures of the same session stay silent. The listener may also delete the room,
// which is why process() holds a QPointer to itself.
void online_room::_fail(std::string_view message) {
  if (_closed()) return;
  close();
  emit failed(_qt(message));
}

std::shared_ptr<battle_sim> online_room::authority_battle() const {
  return _authority ? _authority->battle() : nullptr;
}

std::uint16_t online_room::port() const { return _lan_host != nullptr ? _lan_host->port() : 0; }

std::optional<std::int64_t> online_room::last_seen(int peer) const {
  for (const auto& [id, time] : _last_seen) {
    if (id == peer) return time;
  }
  return std::nullopt;
}

// --- sending and receiving -----------------------------------------------------

void online_room::_send(int target, const json& message) {
  // A message to a departed peer, or over a link that is not up, is dropped without an error;
  // process() deals with the lost link itself.
  if (_closed() || _departed.contains(target) || _peer->status() != transport_status::connected) return;
  // The replace handler puts a substitute character for invalid UTF-8, where the default one would
  // throw.
  const std::string bytes = message.dump(-1, ' ', false, json::error_handler_t::replace);
  if (bytes.size() > room_framing::MAX_MESSAGE_BYTES) {
    _fail(room_texts::SIZE_INVALID);
    return;
  }
  ++_message_id;
  const auto packets = room_framing::split(static_cast<std::uint32_t>(_message_id), bytes);
  if (!packets) return;
  _peer->set_target_peer(target);
  for (const auto& packet : *packets) {
    if (_peer->send(packet) == transport_error::ok) continue;
    // An applicant who cannot be reached must not end the room for the seated players, so it is
    // only let go. A failed send to a seated peer, or from a client to its host, ends the session.
    // The message's remaining packets are not sent in either case.
    if (_is_host && is_public() && !_seated(target)) {
      _drop_at_frame_end(target);
    } else {
      _fail(room_texts::SEND_FAILED);
    }
    return;
  }
}

void online_room::_receive(int sender, std::span<const std::uint8_t> bytes) {
  if (auto message = _assembling.receive(sender, bytes, _now())) _dispatch(sender, *message);
}

void online_room::_dispatch(int sender, const json& message) {
  // In a public room, a peer the gateway has not authenticated is ignored before it is noted as
  // seen, so its messages do not hold off the silence timeout.
  if (is_public() && sender != _peer->own_id() &&
      (_gateway == nullptr || !_gateway->member_authenticated(sender, !_is_host))) {
    return;
  }
  _note_seen(sender);
  if (_is_host) {
    _host_message(sender, message);
  } else if (sender == packet_transport::HOST_ID) {
    _client_message(message);
  }
}

// A "ping" matches no branch and needs none: _dispatch has already noted the sender as seen, and
// that is its whole effect. The same holds for a client.
void online_room::_host_message(int sender, const json& message) {
  const std::string_view type = _text(message, "type");
  if (type == "hello") {
    if (is_public()) {
      _public_hello(sender, message);
    } else {
      _private_hello(sender, message);
    }
  } else if (type == "emote") {
    _emote(sender, message);
  } else if (type == "action") {
    _action(sender, message);
  }
}

void online_room::_client_message(const json& message) {
  const std::string_view type = _text(message, "type");
  if (type == "admission") {
    _client_admission(message);
  } else if (type == "emote_event") {
    _client_event(message);
  } else if (type == "state") {
    _client_state(message);
  } else if (type == "error" && _field(message, "message").is_string()) {
    // The host's text ends the session and is shown to the player, so its length is limited in
    // code points, which cannot cut a character's bytes apart.
    _fail(_first_code_points(_text(message, "message"), ERROR_CHARS));
  }
}

// --- the host's handlers -------------------------------------------------------

void online_room::_private_hello(int sender, const json& hello) {
  // A seated peer's repeat, and anything from a peer already refused, get
  // nothing: one error per peer, and it leaves or is dropped.
  if (_seated(sender) || _refused.contains(sender)) return;
  if (_text(hello, "protocol") != PROTOCOL || !PlayerProfile::validate_card(_field(hello, "profile"))) {
    _refused.insert(sender);
    _send(sender, _error(room_texts::WRONG_VERSION));
    return;
  }
  // A negative result means that the authority gave no seat. The peer is then marked as refused,
  // and _unseated_tick disconnects it later if it stays.
  if (_authority->add_peer(sender) < 0) {
    _refused.insert(sender);
    _send(sender, _error(room_texts::ROOM_FULL));
    return;
  }
  _social.register_card(sender, _field(hello, "profile"));
  _first_contact.erase(sender);
  _broadcast();
}

// Handles an action from a seated peer, the host's own included, and answers it with a state even
// when the authority refuses it. The client needs that answer, because its command() stays locked
// until a state is accepted.
void online_room::_action(int sender, const json& message) {
  if (!_seated(sender)) return;
  // An honest client waits for the answer to each action: a second one in
  // the same frame is a flood, dropped before it can cost a state.
  if (sender != packet_transport::HOST_ID && !_acted.insert(sender).second) {
    ++_dropped_actions;
    return;
  }
  const json& args = _field(message, "args");
  const std::string name(_text(message, "action"));
  // An action without a revision counts as revision -1.
  json revision = message.contains("revision") ? message["revision"] : json(-1);
  if (name == "bot" && args.is_array() && args.size() == 2 && args[1] == true) {
    // Applicants with expires at 0 are already turned away and hold no place. With 4 seats, 2
    // taken and 2 waiting, 2 + 2 >= 4 and the revision becomes -1; with 1 waiting it passes
    // unchanged. The command still runs, so the sender gets its answer.
    const auto waiting = std::count_if(_applicants.begin(), _applicants.end(),
                                       [](const RoomApplicant& a) { return a.expires != 0; });
    // A computer seat may not take the place an applicant is waiting for.
    if (_authority->occupied_count() + waiting >= _authority->seat_count()) revision = -1;
  }
  const std::string phase_before = _authority->phase();
  const bool accepted = _authority->command(sender, _field(message, "seq"), _field(message, "round"),
                                            _field(message, "action"), args, _field(message, "match_id"), revision);
  if (accepted && _one_of(name, _LOBBY_ACTIONS)) _sync_admission();
  // Telling the gateway about the lobby can end the session, so this is tested before anything is
  // published.
  if (_closed()) return;
  // A refused action changed nobody's view but the sender's answer.
  if (accepted && (_authority->phase() != phase_before || _one_of(name, _BROADCAST_ACTIONS))) {
    _broadcast();
  } else {
    _publish(sender);
  }
}

// The social part decides whether the emote counts, given who sits where, the match and the time.
// A refused emote gets no answer, and the sender does not wait for one.
void online_room::_emote(int sender, const json& message) {
  std::vector<int> seats;
  for (const std::int64_t peer : _authority->seat_peers()) seats.push_back(static_cast<int>(peer));
  if (auto event = _social.accept(sender, message, seats, _authority->match_id(), _now())) _relay_emote(*event);
}

void online_room::_relay_emote(const EmoteEvent& event) {
  const json message = event.to_json();
  for (const int peer : _seated_peers()) {
    if (_closed()) return;
    if (peer == packet_transport::HOST_ID) {
      emit emote_received(message);
    } else {
      _send(peer, message);
    }
  }
}

// Each seat gets a snapshot made for it, so one player's view must not be sent to another. The
// host's goes out through the signal instead of the transport, and it clears _awaiting just as an
// accepted state does on a client. A peer without a seat gets nothing.
void online_room::_publish(int target) {
  if (_closed() || !_authority) return;
  const int seat = _authority->seat_for_peer(target);
  if (seat < 0) return;
  RoomSnapshot view = _authority->snapshot(seat);
  std::vector<int> seats;
  for (const std::int64_t peer : _authority->seat_peers()) seats.push_back(static_cast<int>(peer));
  view.profiles = _social.cards(seats, _authority->seat_count(), _authority->seat_types());
  view.room_tag = _room_tag;
  if (target == packet_transport::HOST_ID) {
    _awaiting = false;
    _state = view.to_json();
    emit updated(_state);
  } else {
    _send(target, view.to_json());
  }
}

void online_room::_broadcast() {
  // The loop runs over a copy of the peers, since publishing can fail and close the room halfway.
  for (const int peer : _seated_peers()) {
    if (_closed()) return;
    _publish(peer);
  }
}

bool online_room::_seated(int peer) const { return _authority && _authority->seat_for_peer(peer) >= 0; }

std::vector<int> online_room::_seated_peers() const {
  std::vector<int> out;
  if (!_authority) return out;
  for (const std::int64_t peer : _authority->peers()) {
    if (_authority->seat_for_peer(peer) >= 0) out.push_back(static_cast<int>(peer));
  }
  return out;
}

// --- the client's handlers -----------------------------------------------------

void online_room::_send_hello() {
  json hello = {{"type", "hello"}, {"protocol", std::string(PROTOCOL)}, {"profile", _local_card}};
  // The host's _public_hello compares these fields with its own policy, so the two must change
  // together.
  if (_public_policy) {
    hello["public_schema"] = std::string(public_directory32::SCHEMA);
    hello["lobby_id"] = _public_policy->id;
    hello["queue"] = _public_policy->queue;
    hello["request_id"] = _request_id;
  }
  _send(packet_transport::HOST_ID, hello);
}

void online_room::_client_state(const json& message) {
  // The check weighs the message against the current state, the sequence and whether an answer is
  // due. A refused state changes nothing here, so the client goes on waiting.
  auto accepted = room_state_check::accept(message, _state, _awaiting, _sequence, *_maps);
  if (!accepted) return;
  _awaiting = false;
  _sequence = accepted->sequence;
  // From now on a lost link fails the room at once, and the limit for the first state no longer
  // applies.
  _established = true;
  _request_pending = false;
  _state = std::move(accepted->state);
  _room_tag = _state.contains("room_tag") && _state["room_tag"].is_string()
                  ? _state["room_tag"].get<std::string>()
                  : std::string();
  emit updated(_state);
}

void online_room::_client_event(const json& message) {
  // Before the first state there are no cards or match to check an event against.
  if (_state.empty()) return;
  const json cards = _state.contains("profiles") ? _state["profiles"] : json::array();
  const auto match_id = room_numbers::whole(_field(_state, "match_id"), 1, room_social::MAX_NUMBER);
  if (!match_id || !room_social::valid_event(message, cards, *match_id, _last_emote_event)) return;
  // Storing the event's number lets the next check compare against it, so that repeats can be told
  // from new events.
  _last_emote_event = message["event"].get<std::int64_t>();
  emit emote_received(message);
}

// Answers with another request id or schema are ignored. "pending" keeps the room open, and the
// three refusals end it. There is no status for approval: the first state is the approval.
void online_room::_client_admission(const json& message) {
  if (!is_public() || _text(message, "request_id") != _request_id ||
      _text(message, "schema") != public_directory32::SCHEMA) {
    return;
  }
  const std::string_view status = _text(message, "status");
  if (status == "pending") {
    _request_pending = true;
    emit admission_status(QStringLiteral("pending"));
    return;
  }
  const std::string_view text = status == "rejected"  ? room_texts::REJECTED
                                : status == "expired" ? room_texts::EXPIRED
                                : status == "closed"  ? room_texts::CLOSED
                                                      : std::string_view();
  if (text.empty()) return;
  _request_pending = false;
  _fail(text);
}

// --- the player's side -----------------------------------------------------------

void online_room::command(std::string_view action, const json& args) {
  // One action is under way at a time. A call made before the answer is dropped, not queued.
  if (_state.empty() || _closed() || _awaiting) return;
  // This must come before the dispatch: on the host the answer arrives inside that call and clears
  // the flag, and setting it afterwards would lock out every later action.
  _awaiting = true;
  ++_sequence;
  // The match, round and revision are those of the state the player saw, so the authority can tell
  // an action that was meant for an older one.
  const json message = {{"type", "action"},        {"seq", _sequence},
                        {"match_id", _field(_state, "match_id")}, {"round", _field(_state, "round")},
                        {"revision", _field(_state, "revision")}, {"action", std::string(action)},
                        {"args", args}};
  if (_is_host) {
    _dispatch(packet_transport::HOST_ID, message);
  } else {
    _send(packet_transport::HOST_ID, message);
  }
}

// Returns true once the emote is handed on, not when it is shown; the host may still refuse it.
// The wait counts from this moment either way. Emotes have their own sequence and do not wait for
// an action's answer.
bool online_room::send_emote(std::string_view id) {
  const std::int64_t now = _now();
  if (_closed() || _state.empty() || !emote_catalog::contains(id) || now - _last_emote_at < EMOTE_WAIT_MS) {
    return false;
  }
  if (_peer->status() != transport_status::connected || _text(_state, "phase") == "closed") return false;
  ++_emote_sequence;
  _last_emote_at = now;
  const json message = {{"type", "emote"},
                        {"id", std::string(id)},
                        {"seq", _emote_sequence},
                        {"match_id", _field(_state, "match_id")}};
  if (_is_host) {
    _dispatch(packet_transport::HOST_ID, message);
  } else {
    _send(packet_transport::HOST_ID, message);
  }
  return true;
}

// --- the frame -------------------------------------------------------------------

void online_room::process(double frame_time) {
  if (_closed()) return;
  // Signals emitted below can delete the room. A member may be read only after this pointer has
  // been tested.
  const QPointer<online_room> alive(this);
  _acted.clear();
  _peer->poll();
  if (_closed()) return;
  // Departures are only queued here, so packets that the peer sent before it left are still read
  // below.
  for (const int gone : _peer->departed()) _mark_departed(gone);
  const bool connected = _peer->status() == transport_status::connected;
  if (connected && !_is_host && !_hello_sent) {
    // A host that never speaks is silent from here on, not awaited forever.
    _note_seen(packet_transport::HOST_ID);
    _hello_sent = true;
    _send_hello();
  }
  // What arrived before the link went is still read, so a host's parting
  // "error" is the text its clients show.
  for (int read = 0; read < room_framing::PACKETS_PER_FRAME && !_closed() && _peer->waiting_count() > 0; ++read) {
    auto packet = _peer->take_packet();
    if (!packet) break;
    _receive(packet->sender, packet->bytes);
    if (!alive) return;
  }
  if (_closed()) return;
  // An attempt that never connected gets CONNECT_MS from attach, while an established session has
  // no such grace.
  if (!connected && (_established || _now() - _connected_at >= CONNECT_MS)) {
    _fail(room_texts::NOT_CONNECTED);
    return;
  }
  if (!alive || _closed()) return;
  if (_is_host) {
    if (is_public()) {
      _admission_tick();
    } else {
      _unseated_tick();
    }
  } else if (is_public() && !_established && _now() - _connected_at >= FIRST_STATE_MS) {
    // The limit counts from attach and holds for a pending request too; an accepted state is what
    // lifts it.
    _fail(room_texts::HOST_TIMEOUT);
    return;
  }
  if (!alive || _closed()) return;
  if (_is_host && _authority->phase() == "battle") _step_battle(frame_time);
  if (!alive || _closed()) return;
  _heartbeat(frame_time);
  if (!alive) return;
  // With a hook set, the work is put off until the owner's end of frame, and the flag keeps a
  // second process() from queuing it twice. The queued call holds a plain this, so the room must
  // outlive it. Without a hook it runs at once.
  if (_end_of_frame) {
    if (!_frame_end_queued) {
      _frame_end_queued = true;
      _end_of_frame([this] { _run_frame_end(); });
    }
  } else {
    _run_frame_end();
  }
}

void online_room::_run_frame_end() {
  _frame_end_queued = false;
  const QPointer<online_room> alive(this);
  // The lists are taken out before the work, so peers added by the handlers wait for the next run
  // and do not disturb these loops.
  const std::vector<int> departing = std::exchange(_departing, {});
  for (const int peer : departing) {
    if (!alive || _closed()) return;
    _handle_departed(peer);
  }
  const std::set<int> drops = std::exchange(_drops, {});
  for (const int peer : drops) {
    if (!alive || _closed()) return;
    _remove_applicant(peer);
  }
}

void online_room::_step_battle(double frame_time) {
  const QPointer<online_room> alive(this);
  // The shared pointer keeps the battle alive through the signals, even if a handler ends the
  // room.
  const std::shared_ptr<battle_sim> battle = _authority->battle();
  board_clock::run(
      _elapsed, frame_time, 1.0, _usec_clock,
      [&] {
        emit before_battle_step(battle.get());
        // Returning false stops the ticks. It is tested between the signal and the step because a
        // handler may have closed or deleted the room.
        if (!alive || _closed()) return false;
        _authority->step();
        emit after_battle_step(battle.get());
        return alive && !_closed() && _authority->phase() == "battle";
      },
      {MAX_FRAME_TICKS, FRAME_SIMULATION_USEC});
  if (!alive || _closed()) return;
  if (_authority->phase() == "result") {
    // Time left over from this battle must not run into the next one.
    _elapsed = 0.0;
    _broadcast();
  }
}

void online_room::_heartbeat(double frame_time) {
  // A NaN sum would fail the comparison below and send a ping at once, so only finite, positive
  // times count.
  if (std::isfinite(frame_time) && frame_time > 0.0) _heartbeat_time += frame_time;
  if (_heartbeat_time < HEARTBEAT_SECONDS) return;
  _heartbeat_time = 0.0;
  const json ping = {{"type", "ping"}};
  if (_is_host) {
    for (const int peer : _seated_peers()) {
      if (peer != packet_transport::HOST_ID) _send(peer, ping);
    }
    // The ids are copied because a failed send can close the room, which clears _applicants.
    std::vector<int> waiting;
    for (const RoomApplicant& applicant : _applicants) waiting.push_back(applicant.peer);
    for (const int peer : waiting) _send(peer, ping);
  } else {
    _send(packet_transport::HOST_ID, ping);
  }
  if (_closed()) return;
  const std::int64_t now = _now();
  const int own = _peer->own_id();
  // One silent peer a heartbeat: it leaves last_seen, so the next one is
  // found by the next heartbeat.
  const auto silent = std::find_if(_last_seen.begin(), _last_seen.end(), [&](const auto& entry) {
    return entry.first != own && now - entry.second > SILENCE_MS;
  });
  if (silent == _last_seen.end()) return;
  // The id is copied before _forget_peer erases the entry that silent points to.
  const int peer = silent->first;
  _forget_peer(peer);
  _mark_departed(peer);
}

void online_room::_note_seen(int peer) {
  const std::int64_t now = _now();
  for (auto& [id, time] : _last_seen) {
    if (id == peer) {
      time = now;
      return;
    }
  }
  _last_seen.emplace_back(peer, now);
}

void online_room::_forget_peer(int peer) {
  std::erase_if(_last_seen, [peer](const auto& entry) { return entry.first == peer; });
  _assembling.forget(peer);
  _first_contact.erase(peer);
}

// An id is queued once and stays marked until the next attach, so a peer found silent and later
// reported gone by the transport is handled a single time, and _send skips it in between.
void online_room::_mark_departed(int peer) {
  if (!_departed.insert(peer).second) return;
  _departing.push_back(peer);
}

// A client has lost its host and fails. On the host, losing a seated player ends the room for
// everybody: the others are sent the reason first, since _fail closes the link that carries it. An
// unseated peer costs no more than its request.
void online_room::_handle_departed(int peer) {
  _forget_peer(peer);
  if (!_is_host) {
    _fail(room_texts::HOST_LOST);
    return;
  }
  if (_seated(peer)) {
    _authority->remove_peer(peer);
    for (const int other : _seated_peers()) {
      if (_closed()) return;
      if (other != packet_transport::HOST_ID && other != peer) _send(other, _error(room_texts::PLAYER_LEFT));
    }
    _fail(room_texts::PLAYER_LEFT);
    return;
  }
  if (is_public()) _remove_applicant(peer);
}

// --- admission -------------------------------------------------------------------

RoomApplicant* online_room::_applicant(int peer) {
  const auto found =
      std::find_if(_applicants.begin(), _applicants.end(), [peer](const RoomApplicant& a) { return a.peer == peer; });
  return found == _applicants.end() ? nullptr : &*found;
}

// Waiting for the frame's end gives a reply already sent to this peer time to go out, and keeps
// the lists whole for the loops that call this. Several calls for one peer count once.
void online_room::_drop_at_frame_end(int peer) { _drops.insert(peer); }

void online_room::_public_hello(int sender, const json& hello) {
  if (_seated(sender) || _refused.contains(sender)) return;
  const json& profile = _field(hello, "profile");
  // The is_string tests matter because a missing field reads as empty text, which would equal an
  // empty id or queue in the policy.
  const bool valid = _text(hello, "protocol") == PROTOCOL && PlayerProfile::validate_card(profile) &&
                     _text(hello, "public_schema") == public_directory32::SCHEMA &&
                     _field(hello, "lobby_id").is_string() && _text(hello, "lobby_id") == _public_policy->id &&
                     _field(hello, "queue").is_string() && _text(hello, "queue") == _public_policy->queue &&
                     _hex32(_text(hello, "request_id"));
  if (!valid) {
    // An expiry of 0 marks a request as turned away: it can no longer be approved and holds no
    // place against a computer seat.
    if (RoomApplicant* applicant = _applicant(sender)) applicant->expires = 0;
    _refused.insert(sender);
    _send(sender, _error(room_texts::INCOMPATIBLE));
    _drop_at_frame_end(sender);
    return;
  }
  const std::string request_id(_text(hello, "request_id"));
  // A repeat of the same hello gets "pending" again but no more time. One with a different request
  // id gets no answer.
  if (RoomApplicant* applicant = _applicant(sender)) {
    if (applicant->request_id == request_id && applicant->expires != 0) {
      _admission_reply(sender, "pending", request_id);
    }
    return;
  }
  // Requests still listed count as taken seats. In a room for 2 with the host seated and 1
  // waiting, 1 + 1 >= 2, so the next peer is told "closed".
  const auto waiting = static_cast<int>(_applicants.size());
  if (!_gateway->admission_open() || _authority->phase() != "lobby" ||
      _authority->occupied_count() + waiting >= _authority->seat_count()) {
    _admission_reply(sender, "closed", request_id);
    _drop_at_frame_end(sender);
    return;
  }
  const std::string puid = _gateway->peer_puid(sender);
  const bool taken = std::any_of(_applicants.begin(), _applicants.end(),
                                 [&](const RoomApplicant& a) { return a.puid == puid; });
  // One request per puid. The second peer gets no answer, and _admission_tick lets it go once
  // UNBOUND_MS has passed without a request of its own.
  if (taken) return;
  // The request is listed before the quick flow approves it, because approve_applicant looks it up
  // there. If that approval fails, the request stays listed until it expires.
  _applicants.push_back({sender, puid, profile, request_id, _admission_now() + REQUEST_MS});
  if (_public_policy->flow == "quick") {
    approve_applicant(sender, request_id);
    return;
  }
  _admission_reply(sender, "pending", request_id);
  emit join_requests_changed();
}

bool online_room::approve_applicant(int peer, std::string_view request_id) {
  if (_closed() || !_is_host || !is_public() || _gateway == nullptr || !_gateway->has_lobby() ||
      !_gateway->is_owner()) {
    return false;
  }
  // Time may have passed since the request was shown, so everything is tested again. The request
  // id keeps a late click from approving a newer request by the same peer.
  RoomApplicant* applicant = _applicant(peer);
  if (applicant == nullptr || applicant->request_id != request_id || applicant->expires <= _admission_now()) {
    return false;
  }
  if (!_gateway->admission_open() || _authority->phase() != "lobby") return false;
  // The peer must still stand for the puid that made the request.
  if (!_gateway->member_authenticated(peer, false) || _gateway->peer_puid(peer) != applicant->puid) return false;
  const int occupied = _authority->occupied_count();
  if (occupied >= _authority->seat_count()) return false;
  const bool last = occupied + 1 == _authority->seat_count();
  // The last seat closes the public listing before it is given away, so nobody is invited to a
  // full room. With 3 of 4 seats taken this sends (false, 4). Otherwise _sync_admission reports
  // the new count after the peer is seated.
  if (last) _gateway->set_public_state(false, occupied + 1);
  if (_authority->add_peer(peer) < 0) return false;
  // The card is read before the erase below, after which applicant no longer points to this
  // request.
  _social.register_card(peer, applicant->profile);
  std::erase_if(_applicants, [peer](const RoomApplicant& a) { return a.peer == peer; });
  _first_contact.erase(peer);
  if (!last) _sync_admission();
  emit join_requests_changed();
  _broadcast();
  return true;
}

bool online_room::reject_applicant(int peer, std::string_view request_id) {
  if (_closed() || !_is_host || !is_public() || _gateway == nullptr || !_gateway->has_lobby() ||
      !_gateway->is_owner()) {
    return false;
  }
  RoomApplicant* applicant = _applicant(peer);
  if (applicant == nullptr || applicant->request_id != request_id) return false;
  // The request stays listed until the frame's end, when _remove_applicant erases it and emits
  // join_requests_changed. The 0 keeps it from being approved in the meantime.
  applicant->expires = 0;
  _admission_reply(peer, "rejected", request_id);
  _drop_at_frame_end(peer);
  return true;
}

void online_room::_admission_reply(int target, std::string_view status, std::string_view request_id) {
  _send(target, {{"type", "admission"},
                 {"schema", std::string(public_directory32::SCHEMA)},
                 {"request_id", std::string(request_id)},
                 {"status", std::string(status)}});
}

void online_room::_remove_applicant(int peer) {
  // A peer seated since its drop was queued keeps its seat.
  if (_closed() || !_is_host || _seated(peer)) return;
  std::string puid;
  if (const RoomApplicant* applicant = _applicant(peer)) {
    // The puid is taken before the entry is erased, as the gateway needs it for the removal. For a
    // peer that made no request, the gateway is asked instead.
    puid = applicant->puid;
  } else if (_gateway != nullptr) {
    puid = _gateway->peer_puid(peer);
  }
  std::erase_if(_applicants, [peer](const RoomApplicant& a) { return a.peer == peer; });
  _forget_peer(peer);
  emit join_requests_changed();
  if (_closed()) return;
  if (_gateway != nullptr) {
    _gateway->remove_applicant(peer, puid);
  } else {
    _peer->disconnect(peer);
  }
}

void online_room::_sync_admission() {
  if (!is_public() || _gateway == nullptr || !_authority) return;
  const int occupied = _authority->occupied_count();
  _gateway->set_public_state(_authority->phase() == "lobby" && occupied < _authority->seat_count(), occupied);
}

// Lets go of three kinds of guests in a public room: lobby members with no connected peer,
// requests past their time, and connected peers that made no request. The time for each starts
// when this tick first sees it, or with the request.
void online_room::_admission_tick() {
  const std::int64_t now = _admission_now();
  const std::vector<std::string> members = _gateway->native_member_ids();
  // A member who left loses its start time, so coming back begins a new wait.
  std::erase_if(_unbound_members, [&](const auto& entry) {
    return std::find(members.begin(), members.end(), entry.first) == members.end();
  });
  const std::vector<int> connected = _peer->connected_peers();
  const auto is_connected = [&](int peer) {
    return std::find(connected.begin(), connected.end(), peer) != connected.end();
  };
  const std::string owner = _gateway->owner_product_user_id();
  for (const std::string& member : members) {
    if (member == owner) continue;
    const int peer = _gateway->member_peer_id(member);
    if (peer > packet_transport::HOST_ID && is_connected(peer)) {
      _unbound_members.erase(member);
      continue;
    }
    // try_emplace keeps the first time if there is one, so the wait runs from when the member was
    // first found unbound.
    const auto [entry, fresh] = _unbound_members.try_emplace(member, now);
    if (!fresh && now - entry->second >= UNBOUND_MS) {
      _unbound_members.erase(entry);
      _gateway->remove_applicant(peer, member);
      if (_closed()) return;
    }
  }
  for (const int peer : connected) {
    if (peer != packet_transport::HOST_ID && !_seated(peer)) _first_contact.try_emplace(peer, now);
  }
  std::vector<std::pair<int, std::string>> expired;
  for (const RoomApplicant& applicant : _applicants) {
    // A request rejected or refused earlier in the frame also has a past expiry, but it is already
    // in _drops and must not hear "expired" as well.
    if (applicant.expires <= now && !_drops.contains(applicant.peer)) {
      expired.emplace_back(applicant.peer, applicant.request_id);
    }
  }
  for (const auto& [peer, request_id] : expired) {
    _admission_reply(peer, "expired", request_id);
    _drop_at_frame_end(peer);
    if (_closed()) return;
  }
  // Only _drops changes in this loop; removing the peer here would erase from the map being
  // walked.
  for (const auto& [peer, first] : _first_contact) {
    if (_applicant(peer) == nullptr && now - first >= UNBOUND_MS) _drop_at_frame_end(peer);
  }
}

void online_room::_unseated_tick() {
  // Private rooms: a peer that holds no seat 10 s after it connected (it
  // never said hello, or stayed after its error) is let go, so squatters
  // cannot hold the transport's places.
  const std::int64_t now = _admission_now();
  for (const int peer : _peer->connected_peers()) {
    if (peer == packet_transport::HOST_ID || _seated(peer)) continue;
    const auto [entry, fresh] = _first_contact.try_emplace(peer, now);
    if (fresh || now - entry->second < UNBOUND_MS) continue;
    // Forgetting the peer also erases its first contact, so entry must not be used after this.
    _forget_peer(peer);
    _peer->disconnect(peer);
  }
}

}  // namespace brevanox
