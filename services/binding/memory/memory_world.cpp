/*
 * Keeps the lobbies, invitations and connections that all devices share, and turns changes of a
 * connection into notices queued on the binding of the user concerned. Ids from callers pass
 * through canonical_id before they are stored or compared, and _spell changes them again on the
 * way out. A user is reached in two steps, from user id to device name and from there to the
 * binding, so a user without a device gets no notices. A connection request runs through
 * request_connection, _hear_requests and _notice, a loss through drop_connection and _close.
 */
#include "services/binding/memory/memory_world.h"

#include <algorithm>

#include "services/binding/memory/memory_binding.h"

namespace brevanox {

namespace {

// Changes ASCII letters alone, so the result does not depend on the locale, as it would with
// std::toupper.
char _upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// One SplitMix64 step. The state advances by reference and has no random seed, so the same order
// of calls gives the same ids in every run.
std::uint64_t _split_mix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace

std::string memory_world::_spell(std::string_view id) const {
  std::string out(id);
  if (_upper) std::transform(out.begin(), out.end(), out.begin(), _upper_char);
  return out;
}

// Two 64-bit draws give 32 lower-case hex digits, lowest four bits first: a draw ending in 0x2f
// starts with "f2". Callers store the result without canonical_id, so it must already have the
// form canonical_id produces, or _find would miss it.
std::string memory_world::_next_id() {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  std::string id;
  for (int half = 0; half < 2; ++half) {
    std::uint64_t bits = _split_mix(_id_state);
    for (int digit = 0; digit < 16; ++digit, bits >>= 4) id.push_back(DIGITS[bits & 15u]);
  }
  return id;
}

std::string memory_world::made_up_user() { return _next_id(); }

namespace {

// The lobby of an id, for the world and for its const reads alike.
template <typename Lobbies>
auto _find_lobby(Lobbies& lobbies, std::string_view lobby_id) -> decltype(&lobbies.front()) {
  // The pointer returned leads into the lobby vector, so adding or removing a lobby can leave it
  // dangling.
  const std::string id = canonical_id(lobby_id);
  if (id.empty()) return nullptr;
  const auto found = std::find_if(lobbies.begin(), lobbies.end(), [&](const auto& l) { return l.id == id; });
  return found == lobbies.end() ? nullptr : &*found;
}

}  // namespace

memory_world::Lobby* memory_world::_find(std::string_view lobby_id) { return _find_lobby(_lobbies, lobby_id); }

const memory_world::Lobby* memory_world::_find(std::string_view lobby_id) const {
  return _find_lobby(_lobbies, lobby_id);
}

LobbyDetails memory_world::_details(const Lobby& lobby) const {
  LobbyDetails details;
  details.id = _spell(lobby.id);
  details.bucket = lobby.bucket;
  details.owner = _spell(lobby.owner);
  details.members_max = lobby.max_members;
  // The cast keeps the subtraction signed. add_member can overfill a lobby: three members with a
  // maximum of two give -1, which is reported as 0. A number from set_available_slots skips this
  // floor.
  const auto free_slots = lobby.max_members - static_cast<int>(lobby.members.size());
  details.slots = lobby.slots.value_or(std::max(free_slots, 0));
  for (const auto& member : lobby.members) details.members.push_back(_spell(member));
  details.attributes = lobby.attributes;
  return details;
}

// Compares ids exactly, so user must be canonical. The search ends at the first device with that
// user, in order of device name, even when that device has no binding.
memory_binding* memory_world::_binding_of(std::string_view user) const {
  if (user.empty()) return nullptr;
  for (const auto& [device, id] : _device_users) {
    if (id != user) continue;
    const auto found = _devices.find(device);
    return found == _devices.end() ? nullptr : found->second;
  }
  return nullptr;
}

void memory_world::_remove_lobby(std::string_view lobby_id) {
  // Copied first, because the view may point into the very lobby that is erased next. Its
  // invitations go too, so none is left leading to a lobby that is gone.
  const std::string id = canonical_id(lobby_id);
  std::erase_if(_lobbies, [&](const Lobby& l) { return l.id == id; });
  std::erase_if(_invites, [&](const Invite& i) { return i.lobby_id == id; });
}

// Does not look at max_members or the kicked list. Adding a present member changes nothing and
// still returns the id.
std::string memory_world::add_member(std::string_view lobby_id, std::string_view user_id) {
  Lobby* lobby = _find(lobby_id);
  if (lobby == nullptr) return {};
  const std::string user = user_id.empty() ? made_up_user() : canonical_id(user_id);
  if (std::find(lobby->members.begin(), lobby->members.end(), user) == lobby->members.end()) {
    lobby->members.push_back(user);
  }
  return user;
}

// Touches the member list alone: the owner stays on record after being dropped, and a lobby
// without members stays.
bool memory_world::drop_member(std::string_view lobby_id, std::string_view user_id) {
  Lobby* lobby = _find(lobby_id);
  if (lobby == nullptr) return false;
  return std::erase(lobby->members, canonical_id(user_id)) > 0;
}

bool memory_world::set_available_slots(std::string_view lobby_id, std::optional<int> slots) {
  Lobby* lobby = _find(lobby_id);
  if (lobby == nullptr) return false;
  lobby->slots = slots;
  return true;
}

std::string memory_world::plant_lobby(const PlantedLobby& planted) {
  Lobby lobby;
  lobby.id = _next_id();
  lobby.bucket = planted.bucket;
  lobby.owner = planted.owner.empty() ? made_up_user() : canonical_id(planted.owner);
  lobby.max_members = planted.max_members;
  // The owner counts as a member, so a lobby planted with the default maximum of two shows one
  // free slot.
  lobby.members.push_back(lobby.owner);
  lobby.attributes = planted.attributes;
  _lobbies.push_back(std::move(lobby));
  // Read back from the vector, since the local lobby has been moved from.
  return _lobbies.back().id;
}

std::vector<LobbyDetails> memory_world::lobbies() const {
  std::vector<LobbyDetails> out;
  // The loop variable hides the method of the same name, hence this->.
  for (const Lobby& lobby : _lobbies) out.push_back(*this->lobby(lobby.id));
  return out;
}

std::optional<LobbyDetails> memory_world::lobby(std::string_view lobby_id) const {
  const Lobby* found = _find(lobby_id);
  if (found == nullptr) return std::nullopt;
  LobbyDetails details = _details(*found);
  // _details may have spelled the ids in capitals; undoing that here lets tests compare ids
  // whatever the knob says.
  details.id = canonical_id(details.id);
  details.owner = canonical_id(details.owner);
  for (auto& member : details.members) member = canonical_id(member);
  return details;
}

std::size_t memory_world::open_connections() const {
  return static_cast<std::size_t>(
      std::count_if(_connections.begin(), _connections.end(), [](const Connection& c) { return c.open; }));
}

void memory_world::refuse_socket(std::string_view socket_name, binding_result with) {
  _refused_sockets.insert_or_assign(std::string(socket_name), with);
}

// Matches either direction, so a request from b to a finds the connection a asked for. Both ids
// must be canonical.
memory_world::Connection* memory_world::_connection(std::string_view a, std::string_view b, std::string_view socket) {
  const auto found = std::find_if(_connections.begin(), _connections.end(), [&](const Connection& c) {
    return c.socket == socket && ((c.from == a && c.to == b) || (c.from == b && c.to == a));
  });
  return found == _connections.end() ? nullptr : &*found;
}

void memory_world::_notice(std::string_view to_user, binding_kind kind, std::string_view remote,
                           std::string_view socket, p2p_close_reason reason, bool own) {
  memory_binding* binding = _binding_of(to_user);
  if (binding == nullptr) return;
  Completion notice;
  notice.kind = kind;
  notice.local_user_id = _spell(to_user);
  notice.result = binding_result::Success;
  notice.payload.user_id = _spell(remote);
  notice.payload.socket_name = std::string(socket);
  notice.payload.close_reason = reason;
  // What the device does itself it hears at its next tick; news from the
  // other end takes the network's time as well.
  binding->_queue_notice(std::move(notice), own ? 0 : _p2p_delay);
}

// A request waits with heard unset until the user's device has the socket open; a later call then
// delivers it. Setting heard makes sure it is announced once.
void memory_world::_hear_requests(std::string_view user, std::string_view socket) {
  memory_binding* binding = _binding_of(user);
  if (binding == nullptr || !binding->_sockets.contains(socket)) return;
  for (Connection& connection : _connections) {
    if (connection.to != user || connection.socket != socket || connection.heard || connection.open) continue;
    connection.heard = true;
    _notice(user, binding_kind::P2PConnectionRequest, connection.from, socket);
  }
}

void memory_world::_close(const Connection& connection, p2p_close_reason from_reason, p2p_close_reason to_reason) {
  _notice(connection.from, binding_kind::P2PConnectionClosed, connection.to, connection.socket, from_reason,
          from_reason == p2p_close_reason::ClosedByLocalUser);
  // An end that was never told of the request gets no word of its closing either.
  if (connection.heard || connection.open) {
    _notice(connection.to, binding_kind::P2PConnectionClosed, connection.from, connection.socket, to_reason,
            to_reason == p2p_close_reason::ClosedByLocalUser);
  }
}

bool memory_world::drop_connection(std::string_view a_user, std::string_view b_user, std::string_view socket_name) {
  const std::string a = canonical_id(a_user);
  const std::string b = canonical_id(b_user);
  Connection* found = _connection(a, b, socket_name);
  if (found == nullptr) return false;
  // Copied because the erase invalidates found, while _close still needs both ends.
  const Connection connection = *found;
  _connections.erase(_connections.begin() + (found - _connections.data()));
  // What was on its way is lost with the connection.
  for (const auto& way : {std::pair{a, b}, std::pair{b, a}}) {
    // Packets under way sit in the receiver's queue under the sender's id, so each direction is
    // cleared at its other end. Packets already in _received are left alone.
    if (memory_binding* binding = _binding_of(way.second)) {
      std::erase_if(binding->_in_flight, [&](const memory_binding::InFlight& f) {
        return f.packet.remote_id == way.first && f.packet.socket_name == socket_name;
      });
    }
  }
  _close(connection, p2p_close_reason::ConnectionLost, p2p_close_reason::ConnectionLost);
  return true;
}

void memory_world::request_connection(std::string_view from_user, std::string_view to_user,
                                      std::string_view socket_name) {
  const std::string from = canonical_id(from_user);
  const std::string to = canonical_id(to_user);
  if (from.empty() || to.empty() || _refused_sockets.contains(socket_name)) return;
  // One connection per pair and socket name: a repeated or crossing request is ignored.
  if (_connection(from, to, socket_name) != nullptr) return;
  _connections.push_back({from, to, std::string(socket_name), false, false});
  _hear_requests(to, socket_name);
}

}  // namespace brevanox
