#pragma once
// The local-network transport over ENet: one reliable ordered channel, the
// host on a UDP port for a few clients, addresses in numeric IPv4 only (a name
// lookup would block the frame; this ENet speaks IPv4 alone).
//
// Wire layout 1, on top of ENet: a client connects with the layout number as
// its connect data, and the host's first packet to an admitted client is its
// peer id, 4 bytes little-endian. Ids count 2, 3, 4, ... and are never reused
// by one host. The client is connected once that packet arrives.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/net/packet_transport.h"

struct _ENetHost;
struct _ENetPeer;

namespace brevanox {

class enet_transport;

struct TransportOpening {
  std::unique_ptr<enet_transport> transport;  // null on failure
  transport_error error = transport_error::ok;
};

class enet_transport final : public packet_transport {
 public:
  static constexpr std::uint16_t PORT = 17777;
  static constexpr int CLIENTS = 3;
  static constexpr std::uint32_t LAYOUT = 1;
  // Above every time limit of the room, so that the room decides when a
  // silent link is gone, alike on both ends.
  static constexpr std::uint32_t LINK_TIMEOUT_MS = 35000;
  // Bytes a peer may have waiting unread; a peer that floods past it is
  // dropped, so no peer can tie up unbounded memory.
  static constexpr std::size_t MAX_WAITING_BYTES = 4u << 20;
  // The longest close waits for its peers to acknowledge what was sent last.
  static constexpr int CLOSE_WAIT_MS = 200;
  // ENet events handled in one poll, so a flood cannot hold the frame.
  static constexpr int MAX_EVENTS_PER_POLL = 4096;
  // The longest wait between two retransmissions of one packet. ENet doubles
  // it on every loss without a bound, so after an outage of some seconds
  // the next try would come later than the room's silence limit.
  static constexpr std::uint32_t RETRANSMIT_MAX_MS = 1000;
  // The shortest: a peer polled once a 60 Hz frame acknowledges within about
  // two frames, and a retransmission sooner would only send the packet twice.
  static constexpr std::uint32_t RETRANSMIT_MIN_MS = 50;
  // Unacknowledged reliable bytes in flight to one peer: ENet's own bound
  // (64 KB) holds a loopback or LAN link far below its speed. Kept within
  // a part of the receive buffer the system granted, so that a burst is
  // not lost there.
  static constexpr std::uint32_t WINDOW_BYTES = 256u << 10;
  // The socket buffers asked for (the system may grant less).
  static constexpr int SOCKET_BUFFER_BYTES = 1 << 20;

  // Listens on port (0: any free port, see port()) at bind_address, for at
  // most clients clients (at least 1). Errors: no_enet, address_not_numeric,
  // port_not_bound.
  static TransportOpening host(std::uint16_t port = PORT, int clients = CLIENTS,
                               std::string_view bind_address = "0.0.0.0");

  // Starts connecting to a host; the transport is connecting until admitted.
  // Errors: no_enet, address_not_numeric, connection_not_started (also for
  // port 0).
  static TransportOpening join(std::string_view address, std::uint16_t port = PORT);

  ~enet_transport() override;
  enet_transport(const enet_transport&) = delete;
  enet_transport& operator=(const enet_transport&) = delete;

  // The bound UDP port of a host (the one chosen when asked for 0); 0 once closed.
  std::uint16_t port() const;

  int own_id() const override { return _own_id; }
  void set_target_peer(int peer) override { _target = peer; }
  int target_peer() const override { return _target; }
  transport_error send(std::span<const std::uint8_t> bytes) override;
  std::size_t waiting_count() const override { return _waiting.size(); }
  std::optional<TransportPacket> take_packet() override;
  void poll() override;
  transport_status status() const override { return _status; }
  const std::vector<int>& departed() const override { return _departed; }
  std::vector<int> connected_peers() const override;
  void set_reliable(bool reliable) override { _reliable = reliable; }
  bool reliable() const override { return _reliable; }
  void disconnect(int peer) override;
  void close() override;

 private:
  enet_transport(_ENetHost* host, bool is_host, int clients);

  void _on_connect(_ENetPeer* peer, std::uint32_t data);
  void _on_receive(_ENetPeer* peer, const std::uint8_t* data, std::size_t size);
  void _on_disconnect(_ENetPeer* peer);
  void _queue(int sender, const std::uint8_t* data, std::size_t size);
  void _drop(int peer, bool at_once);
  bool _settled() const;
  void _tune_links();
  _ENetPeer* _peer_of(int id) const;

  _ENetHost* _host = nullptr;
  bool _is_host = false;
  int _clients = 0;
  int _own_id = 0;
  int _target = HOST_ID;
  int _next_id = 2;
  std::uint32_t _window = 0;  // bytes in flight per peer, from the granted buffer
  bool _reliable = true;
  transport_status _status = transport_status::connecting;
  _ENetPeer* _server = nullptr;              // a client's link to the host
  std::map<int, _ENetPeer*> _peers;          // a host's admitted clients by id
  std::map<int, std::size_t> _waiting_bytes;  // unread bytes per sender
  std::deque<TransportPacket> _waiting;
  std::vector<int> _departed;
  std::vector<int> _departing;  // dropped here, reported by the next poll
};

}  // namespace brevanox
