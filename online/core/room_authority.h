#pragma once
// The host's referee of an online room: the one authoritative match session,
// the seats and their stages, the room phase, the round's battle and the
// counters that order the states. Every seat action, the host's own
// included, comes through command(); the room node feeds it actions and
// battle ticks and sends each seat its snapshot(). No timers, no signals.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/core/room_snapshot.h"
#include "rules/battle/battle_sim.h"
#include "rules/session/match_session.h"

namespace brevanox {

class MapData;

// Computer seats of a room.
namespace lobby_bots33 {

// Plays one computer seat's faction, buying and placement on the session,
// from generators seeded by the match seed, so every device computes the
// same army. True when the seat can then confirm its formation. The
// session's acting seat and phase are put back.
bool prepare(match_session& session, int seat);

}  // namespace lobby_bots33

class room_authority {
 public:
  // Sequence numbers, match ids and lobby revisions a peer may send.
  static constexpr std::int64_t MAX_COUNTER = 1000000;
  static constexpr int MAX_ARGUMENTS = 2;
  static constexpr int MAX_COUNT = 73;

  // A room in the lobby with every seat open. Seconds that are no round
  // length become 120; an "ffa3" room plays the matching three-player
  // battlefield. `maps` is the package's map data every battle reads.
  room_authority(std::shared_ptr<const MapData> maps, std::int64_t seed, std::string_view rules,
                 std::string_view format, bool rewards = true, bool walls = true,
                 const nlohmann::json& opening_cash = 5000, std::string_view map_id = "",
                 const nlohmann::json& seconds = 120);

  // Seats a human on the lowest open seat: the seat, or -1 outside the lobby,
  // for a peer id below 1, a seated peer or a full room. A duel or ffa3 room
  // goes to "prepare" when its last seat is filled by a human.
  int add_peer(std::int64_t peer);
  // The seat of a seated human; it stays seated once the room has closed,
  // so the closing state still reaches it.
  int seat_for_peer(std::int64_t peer) const;
  // Seats that are not open: humans and computer seats.
  int occupied_count() const;
  bool can_start() const;
  // A seated player left: the room closes.
  void remove_peer(std::int64_t peer);

  // An integer or an integral finite float from low to high; nothing else.
  static bool integer(const nlohmann::json& value, std::int64_t low, std::int64_t high);

  // Checks one action and applies it whole, or refuses it changing nothing
  // but the peer's used sequence number (once the sequence itself is right).
  bool command(std::int64_t peer, const nlohmann::json& sequence, const nlohmann::json& round,
               const nlohmann::json& action, const nlohmann::json& args, const nlohmann::json& match_id = 1,
               const nlohmann::json& lobby_revision = -1);

  // One tick of the battle; nothing outside the "battle" phase.
  void step();

  // What `seat` may see, without the seat cards and the room tag.
  RoomSnapshot snapshot(int seat) const;

  // --- the referee's fields, read by the room and its screens ----------------

  int round_seconds() const { return round_seconds_; }
  const match_session& session() const { return session_; }
  const std::vector<std::int64_t>& peers() const { return peers_; }
  const std::vector<std::int64_t>& seat_peers() const { return seat_peers_; }
  const std::vector<std::string>& seat_types() const { return seat_types_; }
  const std::map<std::int64_t, std::int64_t>& sequences() const { return sequences_; }
  const std::vector<std::string>& stages() const { return stages_; }
  const std::string& phase() const { return phase_; }
  const std::shared_ptr<battle_sim>& battle() const { return battle_; }
  int battle_round() const { return battle_round_; }
  int winner() const { return winner_; }
  std::int64_t revision() const { return revision_; }
  std::int64_t match_id() const { return match_id_; }
  const std::vector<bool>& rematch_ready() const { return rematch_ready_; }
  const std::vector<std::vector<ArmyGroup>>& result_armies() const { return result_armies_; }
  int seat_count() const { return session_.state().player_count; }

 private:
  bool _lobby_action(int seat, std::int64_t peer, std::string_view name, const nlohmann::json& args,
                     const nlohmann::json& lobby_revision);
  bool _seat_action(int seat, std::string_view name, const nlohmann::json& args);
  bool _rematch(int seat, const nlohmann::json& args);
  void _prepare_computers();
  void _start_battle_when_ready();
  void _begin_rematch();
  bool _is_host(std::int64_t peer) const { return !peers_.empty() && peers_.front() == peer; }
  int _humans() const;
  int _computers() const;

  std::shared_ptr<const MapData> maps_;
  int round_seconds_;
  match_session session_;
  std::vector<std::int64_t> peers_;
  std::vector<std::int64_t> seat_peers_;
  std::vector<std::string> seat_types_;
  std::map<std::int64_t, std::int64_t> sequences_;
  std::vector<std::string> stages_;
  std::string phase_ = "lobby";
  std::shared_ptr<battle_sim> battle_;
  int battle_round_ = 0;
  int winner_ = -1;
  std::int64_t revision_ = 0;
  std::int64_t match_id_ = 1;
  std::vector<bool> rematch_ready_;
  std::vector<std::vector<ArmyGroup>> result_armies_;
};

}  // namespace brevanox
