#pragma once
// An in-process stand-in for the network, for tests: a host and its clients
// share one mailbox. It behaves as the network does seen from the room: a
// packet, a join or a leave reaches the other end at that end's next poll,
// ids count 2, 3, 4, ... and are never reused, and a client beyond the host's
// limit is refused. Delivery is always reliable and ordered.
#include <deque>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/net/packet_transport.h"

namespace brevanox {

class memory_transport final : public packet_transport {
 public:
  // A host (id 1) for at most clients clients.
  static std::unique_ptr<memory_transport> host(int clients = 3);
  // A host and one client that has joined it.
  static std::pair<std::unique_ptr<memory_transport>, std::unique_ptr<memory_transport>> pair();
  // A client whose host never answers: it stays connecting.
  static std::unique_ptr<memory_transport> unreachable();

  // On a host: a new client with the next id. It is connected from its first
  // poll (disconnected instead when the host is full or closed), and the host
  // lists it from the host's next poll.
  std::unique_ptr<memory_transport> join();

  ~memory_transport() override;
  memory_transport(const memory_transport&) = delete;
  memory_transport& operator=(const memory_transport&) = delete;

  int own_id() const override;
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
  struct Network;
  memory_transport(std::shared_ptr<Network> network, int id, bool refused);

  std::shared_ptr<Network> _network;  // null for an unreachable client
  int _id = 0;
  bool _refused = false;
  int _target = HOST_ID;
  bool _reliable = true;
  transport_status _status = transport_status::connecting;
  std::set<int> _peers;  // the host's clients
  std::deque<TransportPacket> _waiting;
  std::vector<int> _departed;
  std::vector<int> _departing;
};

}  // namespace brevanox
