#pragma once
// What a room sees of its network: a pipe of whole packets between numbered
// peers. The host is peer 1; clients talk only to the host. Everything runs on
// the caller's thread: nothing arrives or leaves between two calls to poll,
// except that a send goes out at once.
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brevanox {

// Error numbers of the transports; 0 is success. The values are kept stable:
// rooms report them as numbers.
enum class transport_error : int {
  ok = 0,
  no_enet = 1,                 // the network library could not start
  address_not_numeric = 2,     // not a numeric IPv4 address (names and IPv6 are refused)
  port_not_bound = 3,          // the host's port is taken or cannot be bound
  connection_not_started = 4,  // the client's connection attempt could not be made
  not_connected = 5,           // send while not connected, or after close
  unknown_peer = 6,            // the target is not a connected peer
  send_refused = 7,            // the transport could not take the packet
  service_refused = 8,         // the online service refused the socket or the connection request
};

enum class transport_status { connecting, connected, disconnected };

struct TransportPacket {
  int sender = 0;
  std::vector<std::uint8_t> bytes;
};

// The oldest packet of a queue, taken out of it.
inline std::optional<TransportPacket> take_first(std::deque<TransportPacket>& queue) {
  if (queue.empty()) return std::nullopt;
  TransportPacket packet = std::move(queue.front());
  queue.pop_front();
  return packet;
}

class packet_transport {
 public:
  static constexpr int HOST_ID = 1;

  virtual ~packet_transport() = default;

  // 1 on the host; a client's own id once connected, 0 before.
  virtual int own_id() const = 0;

  // The peer that send addresses.
  virtual void set_target_peer(int peer) = 0;
  virtual int target_peer() const = 0;

  // Sends one packet to the target peer; an empty one is refused.
  virtual transport_error send(std::span<const std::uint8_t> bytes) = 0;

  // Packets received and not yet taken, in arrival order.
  virtual std::size_t waiting_count() const = 0;
  virtual std::optional<TransportPacket> take_packet() = 0;

  // Exchanges with the network without blocking.
  virtual void poll() = 0;

  // A host is connected while open; a client once the host has admitted it.
  virtual transport_status status() const = 0;

  // The connected peers that went away during the last poll, each reported
  // once, including those this end dropped with disconnect.
  virtual const std::vector<int>& departed() const = 0;

  // Ascending; a client lists only the host.
  virtual std::vector<int> connected_peers() const = 0;

  // Reliable ordered delivery (the default) or packets that may be lost.
  virtual void set_reliable(bool reliable) = 0;
  virtual bool reliable() const = 0;

  // Drops one peer at once (it is reported in departed after the next poll);
  // what was sent to it before still reaches it.
  virtual void disconnect(int peer) = 0;

  // Tells every peer and ends the transport; what was sent before still
  // arrives. Nothing is reported afterwards.
  virtual void close() = 0;

 protected:
  packet_transport() = default;
  packet_transport(const packet_transport&) = default;
  packet_transport& operator=(const packet_transport&) = default;
};

}  // namespace brevanox
