#include "platform/net/enet_transport.h"

#include <enet/enet.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>

namespace brevanox {
namespace {

bool _enet_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    ready = enet_initialize() == 0;
    if (ready) std::atexit(enet_deinitialize);
  });
  return ready;
}

// Four dotted decimal parts of 1 to 3 digits; the value check is ENet's.
// Anything else (a name, IPv6, a stray byte) is refused before it could
// reach a resolver.
bool _numeric_ipv4(std::string_view text, ENetAddress& address) {
  int dots = 0;
  int digits = 0;
  for (const char c : text) {
    if (c == '.') {
      if (digits == 0) return false;
      ++dots;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 3) return false;
    } else {
      return false;
    }
  }
  if (dots != 3 || digits == 0) return false;
  const std::string copy(text);
  return enet_address_set_host_ip(&address, copy.c_str()) == 0;
}

// Larger socket buffers, so that a burst of a whole window is not lost in
// them; the window that the granted receive buffer carries.
std::uint32_t _size_buffers(ENetHost* host) {
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, enet_transport::SOCKET_BUFFER_BYTES);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, enet_transport::SOCKET_BUFFER_BYTES);
  int granted = 0;
  socklen_t length = sizeof granted;
  if (getsockopt(host->socket, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0 || granted < 0) granted = 0;
  // Linux reports twice the granted size, and a datagram of about a
  // kilobyte costs about two there: a quarter of the report fits, with
  // room left for the other peers' traffic.
  return std::clamp(static_cast<std::uint32_t>(granted) / 4, std::uint32_t{ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE},
                    enet_transport::WINDOW_BYTES);
}

// ENet doubles a packet's retransmission timeout on each loss without a
// bound, and starts from the round trip of the first exchange, which can be
// shorter than the peer's frame; bound it both ways.
void _bound_retransmission(ENetList& commands) {
  for (ENetListIterator it = enet_list_begin(&commands); it != enet_list_end(&commands); it = enet_list_next(it)) {
    auto& command = *reinterpret_cast<ENetOutgoingCommand*>(it);
    command.roundTripTimeout =
        std::clamp(command.roundTripTimeout, enet_transport::RETRANSMIT_MIN_MS, enet_transport::RETRANSMIT_MAX_MS);
  }
}

}  // namespace

TransportOpening enet_transport::host(std::uint16_t port, int clients, std::string_view bind_address) {
  if (!_enet_ready()) return {nullptr, transport_error::no_enet};
  ENetAddress address{};
  if (!_numeric_ipv4(bind_address, address)) return {nullptr, transport_error::address_not_numeric};
  address.port = port;
  clients = std::clamp(clients, 1, 255);
  // One slot beyond the clients, so a surplus client is refused at once
  // instead of waiting out its connection attempt.
  ENetHost* host = enet_host_create(&address, static_cast<std::size_t>(clients) + 1, 1, 0, 0);
  if (host == nullptr) return {nullptr, transport_error::port_not_bound};
  return {std::unique_ptr<enet_transport>(new enet_transport(host, true, clients)), transport_error::ok};
}

TransportOpening enet_transport::join(std::string_view address_text, std::uint16_t port) {
  if (!_enet_ready()) return {nullptr, transport_error::no_enet};
  ENetAddress address{};
  if (!_numeric_ipv4(address_text, address)) return {nullptr, transport_error::address_not_numeric};
  if (port == 0) return {nullptr, transport_error::connection_not_started};
  address.port = port;
  ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
  if (host == nullptr) return {nullptr, transport_error::connection_not_started};
  ENetPeer* server = enet_host_connect(host, &address, 1, LAYOUT);
  if (server == nullptr) {
    enet_host_destroy(host);
    return {nullptr, transport_error::connection_not_started};
  }
  enet_peer_timeout(server, 0, LINK_TIMEOUT_MS, LINK_TIMEOUT_MS);
  enet_host_flush(host);
  std::unique_ptr<enet_transport> transport(new enet_transport(host, false, 0));
  transport->_server = server;
  return {std::move(transport), transport_error::ok};
}

enet_transport::enet_transport(ENetHost* host, bool is_host, int clients)
    : _host(host), _is_host(is_host), _clients(clients), _window(_size_buffers(host)) {
  if (is_host) {
    _own_id = HOST_ID;
    _status = transport_status::connected;
  }
}

enet_transport::~enet_transport() { close(); }

std::uint16_t enet_transport::port() const { return _host != nullptr ? _host->address.port : 0; }

transport_error enet_transport::send(std::span<const std::uint8_t> bytes) {
  if (_host == nullptr || _status != transport_status::connected) return transport_error::not_connected;
  ENetPeer* peer = _peer_of(_target);
  if (peer == nullptr) return transport_error::unknown_peer;
  if (bytes.empty()) return transport_error::send_refused;
  ENetPacket* packet =
      enet_packet_create(bytes.data(), bytes.size(), _reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (packet == nullptr) return transport_error::send_refused;
  if (enet_peer_send(peer, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return transport_error::send_refused;
  }
  enet_host_flush(_host);
  return transport_error::ok;
}

std::optional<TransportPacket> enet_transport::take_packet() {
  auto packet = take_first(_waiting);
  if (!packet) return packet;
  const auto it = _waiting_bytes.find(packet->sender);
  if (it != _waiting_bytes.end()) {
    it->second -= std::min(it->second, packet->bytes.size());
    if (it->second == 0) _waiting_bytes.erase(it);
  }
  return packet;
}

void enet_transport::poll() {
  _departed = std::move(_departing);
  _departing.clear();
  if (_host == nullptr) return;
  _tune_links();
  ENetEvent event;
  for (int handled = 0; handled < MAX_EVENTS_PER_POLL; ++handled) {
    if (enet_host_service(_host, &event, 0) <= 0) break;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        _on_connect(event.peer, event.data);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        _on_receive(event.peer, event.packet->data, event.packet->dataLength);
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        _on_disconnect(event.peer);
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
  _tune_links();
  enet_host_flush(_host);
}

// Before and after ENet's service, which may have reset what is set here.
void enet_transport::_tune_links() {
  for (std::size_t i = 0; i < _host->peerCount; ++i) {
    ENetPeer& peer = _host->peers[i];
    if (peer.state != ENET_PEER_STATE_CONNECTED && peer.state != ENET_PEER_STATE_DISCONNECT_LATER) continue;
    // The other end's bandwidth notice sets ENet's own window again.
    peer.windowSize = _window;
    // ENet's throttle shrinks the reliable window to one datagram per round
    // trip as soon as acknowledgements come later than on the first
    // exchange, which any burst polled once a frame does. The window bounds
    // what is in flight already.
    peer.packetThrottleDeceleration = 0;
    peer.packetThrottle = peer.packetThrottleLimit;
    _bound_retransmission(peer.sentReliableCommands);
    _bound_retransmission(peer.outgoingCommands);
    if (!enet_list_empty(&peer.sentReliableCommands)) {
      const auto& first = *static_cast<const ENetOutgoingCommand*>(enet_list_front(&peer.sentReliableCommands));
      peer.nextTimeout = first.sentTime + first.roundTripTimeout;
    }
  }
}

void enet_transport::_on_connect(ENetPeer* peer, std::uint32_t data) {
  if (!_is_host) return;  // a client is connected once its id arrives
  if (data != LAYOUT || _peers.size() >= static_cast<std::size_t>(_clients) || _next_id == INT_MAX) {
    enet_peer_disconnect_now(peer, 0);
    return;
  }
  const int id = _next_id++;
  const auto wire = static_cast<std::uint32_t>(id);
  const std::uint8_t welcome[4] = {static_cast<std::uint8_t>(wire), static_cast<std::uint8_t>(wire >> 8),
                                   static_cast<std::uint8_t>(wire >> 16), static_cast<std::uint8_t>(wire >> 24)};
  ENetPacket* packet = enet_packet_create(welcome, sizeof welcome, ENET_PACKET_FLAG_RELIABLE);
  if (packet == nullptr || enet_peer_send(peer, 0, packet) != 0) {
    if (packet != nullptr) enet_packet_destroy(packet);
    enet_peer_disconnect_now(peer, 0);
    return;
  }
  enet_peer_timeout(peer, 0, LINK_TIMEOUT_MS, LINK_TIMEOUT_MS);
  _peers[id] = peer;
}

void enet_transport::_on_receive(ENetPeer* peer, const std::uint8_t* data, std::size_t size) {
  if (_is_host) {
    for (const auto& [id, admitted] : _peers) {
      if (admitted == peer) {
        _queue(id, data, size);
        return;
      }
    }
    return;
  }
  if (peer != _server) return;
  if (_own_id != 0) {
    _queue(HOST_ID, data, size);
    return;
  }
  // The host's first packet is this client's id.
  std::uint32_t id = 0;
  if (size == 4) {
    id = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
         static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  }
  if (id < 2 || id > static_cast<std::uint32_t>(INT_MAX)) {
    _drop(HOST_ID, true);
    return;
  }
  _own_id = static_cast<int>(id);
  _status = transport_status::connected;
}

void enet_transport::_on_disconnect(ENetPeer* peer) {
  if (_is_host) {
    for (auto it = _peers.begin(); it != _peers.end(); ++it) {
      if (it->second == peer) {
        _departed.push_back(it->first);
        _peers.erase(it);
        return;
      }
    }
    return;
  }
  if (peer != _server) return;
  _server = nullptr;
  if (_status == transport_status::connected) _departed.push_back(HOST_ID);
  _status = transport_status::disconnected;
}

void enet_transport::_queue(int sender, const std::uint8_t* data, std::size_t size) {
  std::size_t& unread = _waiting_bytes[sender];
  if (unread + size > MAX_WAITING_BYTES) {
    _drop(sender, true);
    return;
  }
  unread += size;
  _waiting.push_back({sender, std::vector<std::uint8_t>(data, data + size)});
}

void enet_transport::_drop(int peer_id, bool at_once) {
  ENetPeer* peer = _peer_of(peer_id);
  if (peer == nullptr) return;
  if (at_once) {
    enet_peer_disconnect_now(peer, 0);
  } else {
    // After what is queued for it has been acknowledged: a disconnect that
    // overtook it would make the peer's ENet discard it unread.
    enet_peer_disconnect_later(peer, 0);
  }
  if (_is_host) {
    _peers.erase(peer_id);
    _departing.push_back(peer_id);
    return;
  }
  _server = nullptr;
  if (_status == transport_status::connected) _departing.push_back(HOST_ID);
  _status = transport_status::disconnected;
}

ENetPeer* enet_transport::_peer_of(int id) const {
  if (!_is_host) return id == HOST_ID ? _server : nullptr;
  const auto it = _peers.find(id);
  return it != _peers.end() ? it->second : nullptr;
}

std::vector<int> enet_transport::connected_peers() const {
  std::vector<int> ids;
  if (_is_host) {
    for (const auto& entry : _peers) ids.push_back(entry.first);
  } else if (_status == transport_status::connected) {
    ids.push_back(HOST_ID);
  }
  return ids;
}

void enet_transport::disconnect(int peer) {
  if (_host != nullptr) _drop(peer, false);
}

// Every live peer, lingering ones included, has acknowledged all sent to it.
bool enet_transport::_settled() const {
  for (std::size_t i = 0; i < _host->peerCount; ++i) {
    const ENetPeer& peer = _host->peers[i];
    const bool live = peer.state == ENET_PEER_STATE_CONNECTED || peer.state == ENET_PEER_STATE_DISCONNECT_LATER;
    if (live && !(enet_list_empty(&peer.outgoingCommands) && enet_list_empty(&peer.sentReliableCommands))) {
      return false;
    }
  }
  return true;
}

void enet_transport::close() {
  if (_host == nullptr) return;
  enet_host_flush(_host);
  // A disconnect sent at once would make each peer's ENet discard what is
  // still unacknowledged, such as a last message sent just before. Wait a
  // little for the acknowledgements; what arrives meanwhile is dropped.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(CLOSE_WAIT_MS);
  while (!_settled() && std::chrono::steady_clock::now() < until) {
    ENetEvent event;
    if (enet_host_service(_host, &event, 1) <= 0) continue;
    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
  }
  for (std::size_t i = 0; i < _host->peerCount; ++i) {
    if (_host->peers[i].state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_now(&_host->peers[i], 0);
  }
  enet_host_destroy(_host);
  _host = nullptr;
  _server = nullptr;
  _peers.clear();
  _waiting.clear();
  _waiting_bytes.clear();
  _departed.clear();
  _departing.clear();
  _status = transport_status::disconnected;
}

}  // namespace brevanox
