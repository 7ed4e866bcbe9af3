#include "platform/net/fault_transport.h"

#include <algorithm>
#include <utility>

namespace brevanox {

fault_transport::fault_transport(std::unique_ptr<packet_transport> inner, FaultPlan plan, std::int64_t seed)
    : _inner(std::move(inner)), _plan(plan), _random(seed) {}

fault_transport::~fault_transport() = default;

void fault_transport::inject(int sender, std::vector<std::uint8_t> bytes) {
  _injected.push_back({sender, std::move(bytes)});
}

transport_error fault_transport::send(std::span<const std::uint8_t> bytes) {
  if (_plan.refuse_sends) return transport_error::send_refused;
  return _inner->send(bytes);
}

std::optional<TransportPacket> fault_transport::take_packet() { return take_first(_waiting); }

void fault_transport::poll() {
  _inner->poll();
  ++_polls;
  std::deque<Delayed> later;
  for (auto& delayed : _delayed) {
    if (delayed.due <= _polls) {
      _deliver(std::move(delayed.packet));
    } else {
      later.push_back(std::move(delayed));
    }
  }
  _delayed = std::move(later);
  while (auto packet = _inner->take_packet()) _receive(std::move(*packet));
  for (auto& packet : _injected) _deliver(std::move(packet));
  _injected.clear();
  // A reordered packet that found no successor within a poll goes out anyway.
  if (_held && _held_at < _polls) {
    _waiting.push_back(std::move(*_held));
    _held.reset();
  }
}

void fault_transport::close() {
  _inner->close();
  _waiting.clear();
  _delayed.clear();
  _held.reset();
  _injected.clear();
}

// Every chance is drawn whatever the plan, so one plan's faults do not shift
// the draws of the others.
bool fault_transport::_chance(int per_mille) { return _random.range(0, 999) < per_mille; }

void fault_transport::_receive(TransportPacket packet) {
  const bool drop = _chance(_plan.drop_per_mille);
  const bool duplicate = _chance(_plan.duplicate_per_mille);
  const bool reorder = _chance(_plan.reorder_per_mille);
  const bool delay = _chance(_plan.delay_per_mille);
  if (drop) return;
  for (int copy = duplicate ? 2 : 1; copy > 0; --copy) {
    TransportPacket one = copy > 1 ? packet : std::move(packet);
    if (delay) {
      _delayed.push_back({_polls + static_cast<std::uint64_t>(std::max(_plan.delay_polls, 0)), std::move(one)});
    } else if (reorder && !_held) {
      _held = std::move(one);
      _held_at = _polls;
    } else {
      _deliver(std::move(one));
    }
  }
}

void fault_transport::_deliver(TransportPacket packet) {
  _waiting.push_back(std::move(packet));
  if (_held) {
    _waiting.push_back(std::move(*_held));
    _held.reset();
  }
}

}  // namespace brevanox
