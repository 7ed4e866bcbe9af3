#pragma once
// One connection of this device to an online room: it owns the transport,
// cuts messages into packets and joins them again, dispatches every message,
// sends heartbeats and enforces the time limits. On the host it also holds
// the referee and steps the battle that counts. The host's own actions,
// emotes and states never cross the network: they go straight to the
// handlers that remote messages reach.
//
// Everything runs on the caller's thread, once a frame through process()
// (run_on registers it on a frame_loop). A room fails once: it closes, then
// emits failed with the text.
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle_view/battle_room.h"
// Qt's "slots" keyword macro would eat the directory row's field of that name.
#pragma push_macro("slots")
#undef slots
#include "online/core/public_directory32.h"
#pragma pop_macro("slots")
#include "online/core/room_framing.h"
#include "online/core/room_social.h"
#include "platform/net/packet_transport.h"
#include "platform/qt/frame_loop.h"

namespace brevanox {

class MapData;
class battle_sim;
class enet_transport;
class room_authority;
class room_gateway;

// The texts a room fails with, and those it sends.
namespace room_texts {
inline constexpr std::string_view SIZE_INVALID = "حجم بيانات الغرفة غير صالح";
inline constexpr std::string_view SEND_FAILED = "تعذّر إرسال بيانات الغرفة";
inline constexpr std::string_view NOT_CONNECTED = "تعذّر الاتصال. تأكد من الشبكة ورمز الغرفة";
inline constexpr std::string_view HOST_TIMEOUT = "انتهت مهلة انتظار صاحب الغرفة.";
inline constexpr std::string_view WRONG_VERSION = "الغرفة ممتلئة أو إصدار اللعبة مختلف";
inline constexpr std::string_view ROOM_FULL = "الغرفة ممتلئة أو بدأت المباراة";
inline constexpr std::string_view PLAYER_LEFT = "غادر أحد اللاعبين؛ انتهت الغرفة";
inline constexpr std::string_view HOST_LOST = "انقطع الاتصال بصاحب الغرفة";
inline constexpr std::string_view REJECTED = "لم يقبل صاحب الغرفة الطلب.";
inline constexpr std::string_view EXPIRED = "انتهت مهلة طلب الانضمام.";
inline constexpr std::string_view CLOSED = "الغرفة مغلقة أو بدأت المباراة.";
inline constexpr std::string_view INCOMPATIBLE = "هذه الغرفة تحتاج نسخة متوافقة من اللعبة.";
}  // namespace room_texts

// A public-room request waiting for the host's decision.
struct RoomApplicant {
  int peer = 0;
  std::string puid;        // the product user id behind the peer
  nlohmann::json profile;  // the card of the hello
  std::string request_id;
  std::int64_t expires = 0;  // admission-clock ms; 0 once refused or rejected
};

class online_room final : public battle_room {
  Q_OBJECT

 public:
  static constexpr std::string_view PROTOCOL = room_framing::PROTOCOL;
  static constexpr std::uint16_t PORT = 17777;
  static constexpr std::size_t CHUNK = room_framing::CHUNK;
  static constexpr std::int64_t FRAME_SIMULATION_USEC = 8000;
  static constexpr int MAX_FRAME_TICKS = 4;
  static constexpr int CLIENTS = 3;

  static constexpr double TICK_SECONDS = 0.05;
  static constexpr double FRAME_CAP_SECONDS = 0.2;
  static constexpr double HEARTBEAT_SECONDS = 3.0;
  // A peer silent for longer counts as gone.
  static constexpr std::int64_t SILENCE_MS = 25000;
  // A client may stay unconnected this long.
  static constexpr std::int64_t CONNECT_MS = 20000;
  // A public room's client must have its first state within this.
  static constexpr std::int64_t FIRST_STATE_MS = 40000;
  // A public request runs out after this.
  static constexpr std::int64_t REQUEST_MS = 30000;
  // A peer or lobby member without a seat or a request is dropped after this.
  static constexpr std::int64_t UNBOUND_MS = 10000;
  // The longest error text a client takes from the host, in code points.
  static constexpr std::size_t ERROR_CHARS = 160;
  // A sender waits this long between emotes: the host's cooldown plus room
  // for the jitter between the two clocks.
  static constexpr std::int64_t EMOTE_WAIT_MS = room_social::COOLDOWN_MS + 250;

  // A millisecond or microsecond clock.
  using clock = std::function<std::int64_t()>;

  // `maps` is the package's map data: the referee's battles and the
  // client's state checks read it. The object name is "NetworkRoom".
  explicit online_room(std::shared_ptr<const MapData> maps, QObject* parent = nullptr);
  ~online_room() override;
  online_room(const online_room&) = delete;
  online_room& operator=(const online_room&) = delete;

  // --- set before attach ---------------------------------------------------

  // The services gateway of a room over the online service (not owned; it
  // must outlive the room or be cleared first). Null on the local network.
  void set_gateway(room_gateway* gateway) { _gateway = gateway; }
  void set_local_card(nlohmann::json card) { _local_card = std::move(card); }
  void set_local_owner_id(std::string id) { _local_owner_id = std::move(id); }
  // The clocks: the room's milliseconds, the battle budget's microseconds,
  // the admission times. Each defaults to the program's running time.
  void set_ms_clock(clock ms);
  void set_usec_clock(clock usec);
  void set_admission_clock(clock ms);

  // --- starting and ending -------------------------------------------------

  // Hosts a local-network room on port (0: any free port, see port()) for
  // at most 3 clients; the transport's error, else ok and the room attached.
  transport_error host_lan(std::string_view rules, std::string_view format, std::uint16_t port = PORT,
                           bool rewards = true, bool walls = true, const nlohmann::json& cash = 5000,
                           std::string_view map = "", const nlohmann::json& seconds = 120);
  // Joins a local-network room at a numeric IPv4 address.
  transport_error join_lan(std::string_view address, std::uint16_t port = PORT);
  // Starts the room on a ready transport (the online service's, or one made
  // for a test).
  void attach(std::unique_ptr<packet_transport> transport, bool host, std::string_view rules = "ranked",
              std::string_view format = "duel", bool rewards = true, bool walls = true,
              const nlohmann::json& cash = 5000, std::string_view map = "",
              const nlohmann::json& seconds = 120);
  // Ends the room quietly: the gateway's leave, else the transport's close.
  // Also on destruction.
  void close();

  // --- the player's side ---------------------------------------------------

  // Sends one action to the host; ignored without a held state, once
  // closed, or while the last action awaits its answer.
  void command(std::string_view action, const nlohmann::json& args = nlohmann::json::array());
  // Sends one emote of the catalogue; false when it was not sent.
  bool send_emote(std::string_view id);
  // The host's decision on a public-room request; false, changing nothing,
  // when it cannot be taken.
  bool approve_applicant(int peer, std::string_view request_id);
  bool reject_applicant(int peer, std::string_view request_id);

  // --- the frame -----------------------------------------------------------

  // One frame: poll, read, admission upkeep, time limits, battle steps,
  // heartbeat. Disconnections and drops of the frame are handled at the
  // frame's end: the loop's end of frame after run_on, else the end of
  // this call.
  void process(double frame_time);
  // Registers process at frame_loop::ROOM and the frame's end on the loop.
  void run_on(frame_loop& loop);

  // --- what other parts read -----------------------------------------------

  bool has_peer() const override { return _peer != nullptr; }
  std::shared_ptr<battle_sim> authority_battle() const override;
  double elapsed() const override { return _elapsed; }

  packet_transport* peer() const { return _peer.get(); }
  // The bound UDP port of a local-network host; 0 otherwise.
  std::uint16_t port() const;
  bool is_host() const { return _is_host; }
  bool established() const { return _established; }
  bool is_public() const { return _public_policy.has_value(); }
  const std::optional<DirectoryRow>& public_policy() const { return _public_policy; }
  // The last accepted state; an empty object before the first.
  const nlohmann::json& state() const { return _state; }
  const room_authority* authority() const { return _authority.get(); }
  const room_social& social() const { return _social; }
  const std::vector<RoomApplicant>& applicants() const { return _applicants; }
  bool request_pending() const { return _request_pending; }
  const std::string& request_id() const { return _request_id; }
  const std::string& room_tag() const { return _room_tag; }
  const std::string& local_owner_id() const { return _local_owner_id; }
  const nlohmann::json& local_card() const { return _local_card; }
  bool awaiting() const { return _awaiting; }
  std::int64_t sequence() const { return _sequence; }
  std::int64_t message_id() const { return _message_id; }
  // When the last message from a peer arrived; nothing when not noted.
  std::optional<std::int64_t> last_seen(int peer) const;
  // Host: actions dropped for coming second in one frame from one seat (an
  // honest client never sends them).
  std::int64_t dropped_actions() const { return _dropped_actions; }
  const std::map<int, std::int64_t>& first_contact() const { return _first_contact; }
  const std::map<std::string, std::int64_t>& unbound_members() const { return _unbound_members; }

 signals:
  // Listeners may close the room from any signal, but must not delete it
  // there (deleteLater does).
  // A client accepted a state, or the host published its own.
  void updated(const nlohmann::json& state);
  // The room failed; it is already closed.
  void failed(const QString& message);
  // An emote event reached this player.
  void emote_received(const nlohmann::json& event);
  // The host's list of applicants changed.
  void join_requests_changed();
  // A client's join request was answered ("pending").
  void admission_status(const QString& status);

 private:
  std::int64_t _now() const;
  std::int64_t _admission_now() const;
  bool _closed() const { return _peer == nullptr; }
  void _fail(std::string_view message);
  void _run_frame_end();

  void _send(int target, const nlohmann::json& message);
  void _receive(int sender, std::span<const std::uint8_t> bytes);
  void _dispatch(int sender, const nlohmann::json& message);
  void _host_message(int sender, const nlohmann::json& message);
  void _client_message(const nlohmann::json& message);
  void _private_hello(int sender, const nlohmann::json& hello);
  void _action(int sender, const nlohmann::json& message);
  void _emote(int sender, const nlohmann::json& message);
  void _relay_emote(const EmoteEvent& event);
  void _client_state(const nlohmann::json& message);
  void _client_event(const nlohmann::json& message);
  void _client_admission(const nlohmann::json& message);
  void _send_hello();

  void _publish(int target);
  void _broadcast();
  void _step_battle(double frame_time);
  void _heartbeat(double frame_time);
  void _note_seen(int peer);
  void _forget_peer(int peer);
  void _mark_departed(int peer);
  void _handle_departed(int peer);
  bool _seated(int peer) const;
  std::vector<int> _seated_peers() const;

  void _public_hello(int sender, const nlohmann::json& hello);
  void _admission_reply(int target, std::string_view status, std::string_view request_id);
  void _remove_applicant(int peer);
  void _drop_at_frame_end(int peer);
  void _sync_admission();
  void _admission_tick();
  void _unseated_tick();
  RoomApplicant* _applicant(int peer);

  std::shared_ptr<const MapData> _maps;
  std::unique_ptr<packet_transport> _peer;
  enet_transport* _lan_host = nullptr;  // _peer, when it is a local-network host
  std::unique_ptr<room_authority> _authority;
  room_gateway* _gateway = nullptr;
  clock _ms_clock;
  clock _usec_clock;
  clock _admission_clock;
  std::function<void(std::function<void()>)> _end_of_frame;  // set by run_on

  nlohmann::json _state = nlohmann::json::object();
  std::int64_t _sequence = 0;
  std::int64_t _message_id = 0;
  room_framing::room_reassembler _assembling;
  std::vector<std::pair<int, std::int64_t>> _last_seen;  // in order of first arrival
  std::set<int> _departed;
  std::vector<int> _departing;  // marked this frame, handled at its end
  bool _established = false;
  std::int64_t _connected_at = 0;
  double _elapsed = 0.0;
  double _heartbeat_time = 0.0;
  bool _is_host = false;
  bool _hello_sent = false;
  bool _awaiting = false;
  nlohmann::json _local_card;
  std::string _local_owner_id;
  room_social _social;
  std::string _room_tag;
  std::int64_t _emote_sequence = 0;
  std::int64_t _last_emote_at = -EMOTE_WAIT_MS;
  std::int64_t _last_emote_event = 0;
  std::optional<DirectoryRow> _public_policy;
  std::vector<RoomApplicant> _applicants;  // in the order the requests arrived
  std::map<int, std::int64_t> _first_contact;
  std::map<std::string, std::int64_t> _unbound_members;
  std::string _request_id;
  bool _request_pending = false;

  // Host: peers refused with an "error" (they get nothing more), seated
  // peers that acted this frame (a second action is dropped), peers to drop
  // at the frame's end.
  std::set<int> _refused;
  std::set<int> _acted;
  std::int64_t _dropped_actions = 0;
  std::set<int> _drops;
  bool _frame_end_queued = false;
};

// Inline, so that the room's library needs no more of Qt than its core: the
// loop's own library comes with the program that drives the frames.
inline void online_room::run_on(frame_loop& loop) {
  QPointer<frame_loop> held(&loop);
  _end_of_frame = [this, held](std::function<void()> fn) {
    if (held) {
      held->call_end_of_frame(this, std::move(fn));
    } else {
      fn();
    }
  };
  loop.add(this, frame_loop::ROOM, [this](double frame_time) { process(frame_time); });
}

}  // namespace brevanox
