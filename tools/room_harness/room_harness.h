#pragma once
// One player of a local-network room, run headless: a room node (host or
// client) on its own frame loop, stepped with fixed frame times, a scripted
// player that plays through the room's actions, and on a client its own
// replay of every battle. Everything it sees goes out as one JSON object per
// event. The attacker modes play a hostile peer: seated, it plays its turns
// through the room and floods the host between them; unseated, it holds a
// raw link to a full room and floods it until the host drops it.
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "online/online_room.h"
#include "platform/qt/frame_loop.h"
#include "tools/room_harness/battle_replay.h"
#include "tools/room_harness/room_flood.h"
#include "tools/room_harness/scripted_player.h"

namespace brevanox {

class MapData;
class enet_transport;

enum class attacker_mode { none, seated, unseated };

struct HarnessOptions {
  bool host = true;
  std::string address = "127.0.0.1";  // numeric IPv4, for joining
  std::uint16_t port = online_room::PORT;  // 0 on a host: any free port
  std::string format = "duel";
  std::string rules = "ranked";
  int seconds = 45;
  int rematches = 0;
  attacker_mode attacker = attacker_mode::none;
  double frame_time = 1.0 / 60.0;  // the frame time every frame hands the loop
  std::string name;                 // the player's card name; the seat's default when empty
  // The frames a player waits before each move, as a person would.
  int think_frames = 2;
  // A host that has played its matches waits this long for its clients to
  // leave before it closes the room.
  std::int64_t linger_ms = 5000;
  // The room's clocks (the harness's own times read them too); without them
  // the room keeps its defaults, the program's running time.
  online_room::clock ms_clock;
  online_room::clock usec_clock;
  // A frame loop of the caller's (players and services of one process on one
  // loop): the caller advances it before each frame(); else the harness
  // runs its own.
  frame_loop* loop = nullptr;
};

class room_harness : public QObject {
  Q_OBJECT

 public:
  using event_sink = std::function<void(const nlohmann::json&)>;

  room_harness(std::shared_ptr<const MapData> maps, HarnessOptions options, event_sink sink,
               QObject* parent = nullptr);
  ~room_harness() override;

  // Opens the room (or the attacker's raw link); false when that failed,
  // after a "failed" event.
  bool start();
  // Starts the room on a ready transport, such as the online service's, with
  // its gateway (not owned; may be null).
  void start_on(std::unique_ptr<packet_transport> transport, room_gateway* gateway);
  // One frame of the room and the player.
  void frame();
  // Ends the room now, as a player leaving it would.
  void quit();

  bool finished() const { return finished_; }
  // 0 once every match was played; 1 for a room that failed before.
  int exit_code() const { return exit_code_; }
  const online_room* room() const { return room_.get(); }

 private:
  void _on_updated(const nlohmann::json& state);
  void _on_failed(const QString& message);
  void _on_emote(const nlohmann::json& event);
  void _play();
  void _emote(const nlohmann::json& state);
  void _flood();
  void _unseated_frame();
  void _finish(int code);
  void _make_room();
  frame_loop& _loop() { return options_.loop != nullptr ? *options_.loop : loop_; }
  std::int64_t _now_ms() const { return options_.ms_clock(); }

  bool clocks_given_;  // else the room keeps its own clocks
  std::shared_ptr<const MapData> maps_;
  HarnessOptions options_;
  event_sink sink_;
  frame_loop loop_;
  std::unique_ptr<online_room> room_;
  scripted_player player_;
  battle_replay replay_;
  room_flood flood_;
  std::unique_ptr<enet_transport> raw_;  // the unseated attacker's link
  room_framing::room_reassembler raw_joined_;

  std::optional<PlayerMove> pending_;  // sent, not yet answered
  int think_ = 0;
  std::int64_t last_flood_frame_ = -1000;
  std::int64_t frames_ = 0;
  std::int64_t seen_match_ = 0;
  std::int64_t reported_match_ = 0;
  std::int64_t host_reported_round_ = 0;
  std::int64_t host_reported_match_ = 0;
  std::pair<std::int64_t, std::int64_t> emoted_{0, 0};  // (match id, round)
  bool seated_ = false;
  bool done_ = false;
  std::optional<std::int64_t> done_at_;
  std::optional<std::int64_t> connected_at_;
  std::int64_t first_frame_ = -1;  // the unseated attacker's first connected frame
  bool finished_ = false;
  int exit_code_ = 1;
};

}  // namespace brevanox
