/*
 * Turns the binding's connection notices and received packets into numbered peers and a queue for
 * the room. The constructor subscribes to the notices, and one of the create calls opens a socket,
 * whose name then decides which notices and packets count. Accepting a request (host) or the
 * established notice (client) makes a peer; a closed notice or a disconnect takes it out. Packets
 * and departures become visible to the room only through poll, so it has to be called regularly.
 */
#include "services/p2p_transport.h"

#include <algorithm>

namespace brevanox {

p2p_transport::p2p_transport(service_binding& binding) : _binding(binding) {
  _subscriptions.push_back(
      _binding.subscribe(binding_kind::P2PConnectionRequest, [this](const Completion& c) { _on_request(c); }));
  _subscriptions.push_back(
      _binding.subscribe(binding_kind::P2PConnectionEstablished, [this](const Completion& c) { _on_established(c); }));
  _subscriptions.push_back(
      _binding.subscribe(binding_kind::P2PConnectionClosed, [this](const Completion& c) { _on_closed(c); }));
}

p2p_transport::~p2p_transport() {
  // Closing comes before unsubscribing; the subscriptions must go because their callbacks hold
  // this object's address.
  close();
  for (const auto handle : _subscriptions) _binding.unsubscribe(handle);
}

transport_error p2p_transport::create_server(std::string_view socket_name) {
  if (!_socket.empty()) return transport_error::service_refused;
  if (_binding.p2p_open_socket(socket_name) != binding_result::Success) return transport_error::service_refused;
  _socket = std::string(socket_name);
  _host = true;
  _status = transport_status::connected;
  return transport_error::ok;
}

transport_error p2p_transport::create_client(std::string_view socket_name, std::string_view host_user_id) {
  const std::string host = canonical_id(host_user_id);
  if (!_socket.empty() || host.empty()) return transport_error::service_refused;
  if (_binding.p2p_open_socket(socket_name) != binding_result::Success ||
      _binding.p2p_connect(host, socket_name) != binding_result::Success) {
    // Also undoes an open that worked when only the connect failed. No member has been set yet, so
    // another create call may follow.
    _binding.p2p_close_socket(socket_name);
    return transport_error::service_refused;
  }
  _socket = std::string(socket_name);
  _host = false;
  _host_user = host;
  _status = transport_status::connecting;
  return transport_error::ok;
}

bool p2p_transport::_ours(const Completion& notice) const {
  // The first test matters after close: without it, a notice with an empty socket name would match
  // the cleared one.
  return !_socket.empty() && notice.payload.socket_name == _socket && !notice.payload.user_id.empty();
}

void p2p_transport::_on_request(const Completion& notice) {
  if (!_ours(notice)) return;
  const std::string& remote = notice.payload.user_id;
  // A repeated request from a connected or waiting user is ignored, so one user never holds two
  // numbers at once.
  if (peer_of(remote) != 0 || std::find(_pending.begin(), _pending.end(), remote) != _pending.end()) return;
  _pending.push_back(remote);
  if (_auto_accept) accept(remote);
}

bool p2p_transport::accept(std::string_view remote_user_id) {
  const std::string remote = canonical_id(remote_user_id);
  const auto waiting = std::find(_pending.begin(), _pending.end(), remote);
  if (waiting == _pending.end()) return false;
  // A client's only peer is its host.
  if (!_host && remote != _host_user) return false;
  // A refusal by the service leaves the request waiting and uses up no number, so accept can be
  // tried again.
  if (_binding.p2p_accept(remote, _socket) != binding_result::Success) return false;
  _pending.erase(waiting);
  // The first client becomes 2 and the next 3; if 2 leaves and returns, it becomes 4. A client
  // adds no peer here, but waits for the established notice.
  if (_host) _add_peer(_next_peer++, remote);
  return true;
}

void p2p_transport::_on_established(const Completion& notice) {
  if (!_ours(notice) || _host || notice.payload.user_id != _host_user) return;
  // A repeated notice, or one arriving after the client was disconnected, changes nothing.
  if (_status != transport_status::connecting) return;
  _status = transport_status::connected;
  _add_peer(HOST_ID, _host_user);
}

void p2p_transport::_on_closed(const Completion& notice) {
  if (!_ours(notice)) return;
  const std::string& remote = notice.payload.user_id;
  std::erase(_pending, remote);
  if (const int peer = peer_of(remote); peer != 0) _lose_peer(peer);
  // Stands outside the peer test because a client still connecting has no peer yet, and its
  // attempt must end too.
  if (!_host && remote == _host_user) _status = transport_status::disconnected;
}

void p2p_transport::_add_peer(int peer, const std::string& user) { _peers.insert_or_assign(peer, user); }

// A closed notice for peer 3 stops sends to it at once, but the next poll still takes its last
// packets and then lists 3 in departed; the poll after that drops it from the list.
void p2p_transport::_lose_peer(int peer) {
  const auto found = _peers.find(peer);
  if (found == _peers.end()) return;
  _leaving.insert_or_assign(peer, found->second);
  _peers.erase(found);
  _departing.push_back(peer);
}

std::string p2p_transport::peer_user_id(int peer) const {
  const auto found = _peers.find(peer);
  return found == _peers.end() ? std::string() : found->second;
}

int p2p_transport::peer_of(std::string_view user_id) const {
  const std::string user = canonical_id(user_id);
  if (user.empty()) return 0;
  for (const auto& [peer, id] : _peers) {
    if (id == user) return peer;
  }
  return 0;
}

transport_error p2p_transport::send(std::span<const std::uint8_t> bytes) {
  if (_status != transport_status::connected) return transport_error::not_connected;
  const auto target = _peers.find(_target);
  if (target == _peers.end()) return transport_error::unknown_peer;
  if (bytes.empty() || bytes.size() > service_binding::P2P_MAX_PACKET) return transport_error::send_refused;
  return _binding.p2p_send(target->second, _socket, bytes) == binding_result::Success ? transport_error::ok
                                                                                       : transport_error::send_refused;
}

void p2p_transport::poll() {
  // Packets first: those a departed peer sent before it went still count.
  while (auto packet = _binding.p2p_receive()) {
    if (_socket.empty() || packet->socket_name != _socket) continue;
    int sender = peer_of(packet->remote_id);
    if (sender == 0) {
      for (const auto& [peer, user] : _leaving) {
        // The map runs upwards and the last match wins: a user who left as 2 and again as 4 is
        // taken as 4.
        if (user == packet->remote_id) sender = peer;
      }
    }
    if (sender == 0) continue;  // only connected peers speak
    _waiting.push_back({sender, std::move(packet->bytes)});
  }
  _leaving.clear();
  // Replaces the previous list, so departures must be read before the next poll.
  _departed = std::move(_departing);
  _departing.clear();
}

std::vector<int> p2p_transport::connected_peers() const {
  std::vector<int> out;
  for (const auto& [peer, user] : _peers) out.push_back(peer);
  return out;
}

void p2p_transport::disconnect(int peer) {
  const auto found = _peers.find(peer);
  if (found == _peers.end()) return;
  _binding.p2p_close(found->second, _socket);
  // Reported like a remote departure. The service's own closed notice then finds no peer, so the
  // loss isn't counted twice.
  _lose_peer(peer);
  if (!_host) _status = transport_status::disconnected;
}

// Repeating it is harmless. Departures not yet reported are discarded, while peer numbering
// carries on into the next socket.
void p2p_transport::close() {
  if (_socket.empty()) return;
  // Closing the socket ends every connection on it, those still asking too.
  _binding.p2p_close_socket(_socket);
  _socket.clear();
  _host_user.clear();
  _peers.clear();
  _leaving.clear();
  _pending.clear();
  _departing.clear();
  _departed.clear();
  _waiting.clear();
  _status = transport_status::disconnected;
}

}  // namespace brevanox
