#pragma once
// A decorator for tests that spoils what a transport receives: it drops,
// doubles, reorders and delays packets by seeded chances, and injects
// packets of its own making. The same seed and the same traffic give the same
// result. Faults apply as this end receives; wrap the other end for the other
// direction.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/seeded_random.h"
#include "platform/net/packet_transport.h"

namespace brevanox {

struct FaultPlan {
  // Chances per thousand, drawn for every received packet in this order.
  int drop_per_mille = 0;
  int duplicate_per_mille = 0;
  int reorder_per_mille = 0;  // held back until after the next packet (or the next poll)
  int delay_per_mille = 0;    // held back for delay_polls polls
  int delay_polls = 1;
  bool refuse_sends = false;  // every send fails with send_refused
};

class fault_transport final : public packet_transport {
 public:
  fault_transport(std::unique_ptr<packet_transport> inner, FaultPlan plan, std::int64_t seed);
  ~fault_transport() override;
  fault_transport(const fault_transport&) = delete;
  fault_transport& operator=(const fault_transport&) = delete;

  void set_plan(const FaultPlan& plan) { _plan = plan; }
  // A packet as if from sender, delivered by the next poll after the real ones.
  void inject(int sender, std::vector<std::uint8_t> bytes);
  packet_transport& inner() { return *_inner; }

  int own_id() const override { return _inner->own_id(); }
  void set_target_peer(int peer) override { _inner->set_target_peer(peer); }
  int target_peer() const override { return _inner->target_peer(); }
  transport_error send(std::span<const std::uint8_t> bytes) override;
  std::size_t waiting_count() const override { return _waiting.size(); }
  std::optional<TransportPacket> take_packet() override;
  void poll() override;
  transport_status status() const override { return _inner->status(); }
  const std::vector<int>& departed() const override { return _inner->departed(); }
  std::vector<int> connected_peers() const override { return _inner->connected_peers(); }
  void set_reliable(bool reliable) override { _inner->set_reliable(reliable); }
  bool reliable() const override { return _inner->reliable(); }
  void disconnect(int peer) override { _inner->disconnect(peer); }
  void close() override;

 private:
  bool _chance(int per_mille);
  void _receive(TransportPacket packet);
  void _deliver(TransportPacket packet);

  std::unique_ptr<packet_transport> _inner;
  FaultPlan _plan;
  seeded_random _random;
  std::uint64_t _polls = 0;
  std::deque<TransportPacket> _waiting;
  struct Delayed {
    std::uint64_t due = 0;  // the poll that releases it
    TransportPacket packet;
  };
  std::deque<Delayed> _delayed;
  std::optional<TransportPacket> _held;
  std::uint64_t _held_at = 0;
  std::vector<TransportPacket> _injected;
};

}  // namespace brevanox
