#include "platform/net/memory_transport.h"

#include <map>

namespace brevanox {

struct memory_transport::Network {
  int clients = 0;
  int next_id = 2;
  bool host_open = true;
  std::set<int> live;     // clients joined and not gone
  std::vector<int> joined;  // clients the host has not seen yet
  std::set<int> left;     // clients that went; the host learns at its poll
  std::set<int> dropped;  // clients the host dropped; each learns at its poll
  std::map<int, std::deque<TransportPacket>> mail;  // packets on their way to each end
};

memory_transport::memory_transport(std::shared_ptr<Network> network, int id, bool refused)
    : _network(std::move(network)), _id(id), _refused(refused) {
  if (_id == HOST_ID) _status = transport_status::connected;
}

memory_transport::~memory_transport() { close(); }

std::unique_ptr<memory_transport> memory_transport::host(int clients) {
  auto network = std::make_shared<Network>();
  network->clients = clients;
  return std::unique_ptr<memory_transport>(new memory_transport(std::move(network), HOST_ID, false));
}

std::pair<std::unique_ptr<memory_transport>, std::unique_ptr<memory_transport>> memory_transport::pair() {
  auto host_end = host();
  auto client_end = host_end->join();
  return {std::move(host_end), std::move(client_end)};
}

std::unique_ptr<memory_transport> memory_transport::unreachable() {
  return std::unique_ptr<memory_transport>(new memory_transport(nullptr, 0, false));
}

std::unique_ptr<memory_transport> memory_transport::join() {
  if (_id != HOST_ID || _network == nullptr) {
    return std::unique_ptr<memory_transport>(new memory_transport(std::make_shared<Network>(), 0, true));
  }
  Network& network = *_network;
  // As on the network, a refused client takes no id.
  if (static_cast<int>(network.live.size()) >= network.clients) {
    return std::unique_ptr<memory_transport>(new memory_transport(_network, 0, true));
  }
  const int id = network.next_id++;
  network.live.insert(id);
  network.joined.push_back(id);
  return std::unique_ptr<memory_transport>(new memory_transport(_network, id, false));
}

int memory_transport::own_id() const { return _status == transport_status::connected ? _id : 0; }

transport_error memory_transport::send(std::span<const std::uint8_t> bytes) {
  if (_network == nullptr || _status != transport_status::connected) return transport_error::not_connected;
  const bool known = _id == HOST_ID ? _peers.count(_target) > 0 : _target == HOST_ID;
  if (!known) return transport_error::unknown_peer;
  if (bytes.empty()) return transport_error::send_refused;
  Network& network = *_network;
  // A packet to an end that has gone is lost, as on a network.
  const bool gone = _target == HOST_ID ? !network.host_open : network.live.count(_target) == 0;
  if (!gone) network.mail[_target].push_back({_id, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
  return transport_error::ok;
}

std::optional<TransportPacket> memory_transport::take_packet() { return take_first(_waiting); }

void memory_transport::poll() {
  _departed = std::move(_departing);
  _departing.clear();
  if (_network == nullptr || _status == transport_status::disconnected) return;
  Network& network = *_network;
  if (_id == HOST_ID) {
    _peers.insert(network.joined.begin(), network.joined.end());
    network.joined.clear();
    for (const int id : network.left) {
      if (_peers.erase(id) > 0) _departed.push_back(id);
    }
    network.left.clear();
  } else if (_status == transport_status::connecting) {
    if (_refused || !network.host_open) {
      _status = transport_status::disconnected;
      return;
    }
    _status = transport_status::connected;
  }
  auto& mail = network.mail[_id];
  for (auto& packet : mail) _waiting.push_back(std::move(packet));
  mail.clear();
  if (_id != HOST_ID && (!network.host_open || network.dropped.count(_id) > 0)) {
    network.dropped.erase(_id);
    network.mail.erase(_id);
    _status = transport_status::disconnected;
    _departed.push_back(HOST_ID);
  }
}

std::vector<int> memory_transport::connected_peers() const {
  if (_id == HOST_ID) return {_peers.begin(), _peers.end()};
  if (_status == transport_status::connected) return {HOST_ID};
  return {};
}

void memory_transport::disconnect(int peer) {
  if (_network == nullptr || _status != transport_status::connected) return;
  Network& network = *_network;
  if (_id == HOST_ID) {
    if (_peers.erase(peer) == 0) return;
    network.live.erase(peer);
    network.dropped.insert(peer);
    _departing.push_back(peer);
    return;
  }
  if (peer != HOST_ID) return;
  network.live.erase(_id);
  network.left.insert(_id);
  network.mail.erase(_id);
  _status = transport_status::disconnected;
  _departing.push_back(HOST_ID);
}

void memory_transport::close() {
  if (_network != nullptr && _status != transport_status::disconnected) {
    Network& network = *_network;
    if (_id == HOST_ID) {
      network.host_open = false;
    } else if (!_refused) {
      network.dropped.erase(_id);
      network.live.erase(_id);
      network.left.insert(_id);
      network.mail.erase(_id);
    }
  }
  _network.reset();
  _status = transport_status::disconnected;
  _peers.clear();
  _waiting.clear();
  _departed.clear();
  _departing.clear();
}

}  // namespace brevanox
