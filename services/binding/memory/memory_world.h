#pragma once
// One in-memory online service shared by every memory_binding (device) of a
// process: lobbies, invitations, P2P connections and the ids it hands out.
// Its knobs make the service misbehave as a real one can: ids spelled in
// capitals, members that come and go, planted lobbies, slow, dropped or
// refused P2P. The world must outlive its bindings.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/binding/service_binding.h"

namespace brevanox {

class memory_binding;

// A lobby that no device made: another bucket or protocol, a second lobby
// under one code, odd attribute values.
struct PlantedLobby {
  std::string bucket = "Brevanox10";
  int max_members = 2;
  LobbyAttributes attributes;
  std::string owner;  // a made-up user when empty, which never connects
};

class memory_world {
 public:
  memory_world() = default;
  memory_world(const memory_world&) = delete;
  memory_world& operator=(const memory_world&) = delete;
  ~memory_world() = default;

  // Ids: the service spells every id in capitals (the bindings must not).
  void set_ids_upper_case(bool upper) { _upper = upper; }

  // Membership.
  // Adds a member, a made-up user that never connects when user is empty;
  // the member's id, empty when there is no such lobby.
  std::string add_member(std::string_view lobby_id, std::string_view user_id = {});
  bool drop_member(std::string_view lobby_id, std::string_view user_id);
  // Free slots the service reports instead of the count; nothing restores it.
  bool set_available_slots(std::string_view lobby_id, std::optional<int> slots);
  std::string plant_lobby(const PlantedLobby& planted);
  // A fresh user id of no device.
  std::string made_up_user();

  // P2P: packets and notices reach the other end this many ticks later than
  // the next; a socket name whose opening and requests fail; a connection
  // dropped by the network, reported to both ends as lost; a connection
  // request from anyone, a non-member or a made-up user included.
  void set_p2p_delay(int ticks) { _p2p_delay = ticks < 0 ? 0 : ticks; }
  void refuse_socket(std::string_view socket_name, binding_result with = binding_result::InvalidState);
  bool drop_connection(std::string_view a_user, std::string_view b_user, std::string_view socket_name);
  void request_connection(std::string_view from_user, std::string_view to_user, std::string_view socket_name);

  // What the service holds, ids canonical, for tests.
  std::vector<LobbyDetails> lobbies() const;
  std::optional<LobbyDetails> lobby(std::string_view lobby_id) const;
  std::size_t open_connections() const;

 private:
  friend class memory_binding;

  struct Lobby {
    std::string id;
    std::string bucket;
    std::string owner;
    int max_members = 2;
    std::optional<int> slots;
    std::vector<std::string> members;
    LobbyAttributes attributes;
    CreateLobbyOptions options;
    std::set<std::string> kicked;
  };
  struct Invite {
    std::string id;
    std::string lobby_id;
    std::string from;
    std::string to;
  };
  struct Connection {
    std::string from;  // who asked
    std::string to;
    std::string socket;
    bool open = false;
    bool heard = false;  // the request reached the other end
  };

  // Every id inside the world is canonical; spell() is how the service hands one out.
  std::string _spell(std::string_view id) const;
  std::string _next_id();
  Lobby* _find(std::string_view lobby_id);
  const Lobby* _find(std::string_view lobby_id) const;
  LobbyDetails _details(const Lobby& lobby) const;
  memory_binding* _binding_of(std::string_view user) const;
  void _remove_lobby(std::string_view lobby_id);
  Connection* _connection(std::string_view a, std::string_view b, std::string_view socket);
  void _hear_requests(std::string_view user, std::string_view socket);
  // Tells an end about its connection, when that end is a device; own: about
  // what that end did itself.
  void _notice(std::string_view to_user, binding_kind kind, std::string_view remote, std::string_view socket,
               p2p_close_reason reason = p2p_close_reason::None, bool own = false);
  void _close(const Connection& connection, p2p_close_reason from_reason, p2p_close_reason to_reason);

  bool _upper = false;
  int _p2p_delay = 0;
  std::uint64_t _id_state = 0x9e3779b97f4a7c15ull;
  std::vector<Lobby> _lobbies;  // in creation order
  std::vector<Invite> _invites;
  std::vector<Connection> _connections;
  std::map<std::string, binding_result, std::less<>> _refused_sockets;
  std::map<std::string, std::string, std::less<>> _device_users;  // device name -> user id
  std::map<std::string, memory_binding*, std::less<>> _devices;   // device name -> its binding
};

}  // namespace brevanox
