#pragma once
// The room's packet pipe over the online service's P2P sockets. The host is
// peer 1 and numbers its clients 2, 3, ... in the order it accepts them,
// never reusing a number; a host is connected while open, a client is
// connecting until the host accepts it. A closed notice from the service is a
// departed peer. There is no envelope: the room's framed packets are the
// payload, so a client never learns the number the host gave it and reports
// its own id as 0. One transport per binding at a time: its poll takes every
// packet the binding has received, and drops those of other sockets.
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/packet_transport.h"
#include "services/binding/service_binding.h"

namespace brevanox {

class p2p_transport final : public packet_transport {
 public:
  // The binding must outlive the transport.
  explicit p2p_transport(service_binding& binding);
  ~p2p_transport() override;
  p2p_transport(const p2p_transport&) = delete;
  p2p_transport& operator=(const p2p_transport&) = delete;

  // Whether connection requests are accepted as they come (on by default);
  // when off they wait in pending_requests until accept.
  void set_auto_accept(bool on) { _auto_accept = on; }
  bool auto_accept() const { return _auto_accept; }
  transport_error create_server(std::string_view socket_name);
  transport_error create_client(std::string_view socket_name, std::string_view host_user_id);

  // Remote product user ids whose requests wait, in arrival order.
  const std::vector<std::string>& pending_requests() const { return _pending; }
  // Accepts a waiting request; a client accepts only its host.
  bool accept(std::string_view remote_user_id);
  // The product user id behind a peer, empty when none; the peer of a product
  // user id, 0 when none.
  std::string peer_user_id(int peer) const;
  int peer_of(std::string_view user_id) const;
  // The P2P runtime's user, empty while unbound.
  std::string local_user_id() const { return _binding.p2p_local_user_id(); }
  const std::string& socket_name() const { return _socket; }

  int own_id() const override { return _host ? HOST_ID : 0; }
  void set_target_peer(int peer) override { _target = peer; }
  int target_peer() const override { return _target; }
  transport_error send(std::span<const std::uint8_t> bytes) override;
  std::size_t waiting_count() const override { return _waiting.size(); }
  std::optional<TransportPacket> take_packet() override { return take_first(_waiting); }
  void poll() override;
  transport_status status() const override { return _status; }
  const std::vector<int>& departed() const override { return _departed; }
  std::vector<int> connected_peers() const override;
  void set_reliable(bool reliable) override { _reliable = reliable; }
  bool reliable() const override { return _reliable; }
  void disconnect(int peer) override;
  void close() override;

 private:
  void _on_request(const Completion& notice);
  void _on_established(const Completion& notice);
  void _on_closed(const Completion& notice);
  bool _ours(const Completion& notice) const;
  void _add_peer(int peer, const std::string& user);
  // Takes a peer out; it is reported after the next poll.
  void _lose_peer(int peer);

  service_binding& _binding;
  std::vector<service_binding::subscription> _subscriptions;
  bool _auto_accept = true;
  bool _host = false;
  std::string _socket;       // empty until created and after close
  std::string _host_user;    // a client's host
  transport_status _status = transport_status::disconnected;
  int _target = HOST_ID;
  bool _reliable = true;
  int _next_peer = 2;
  std::map<int, std::string> _peers;  // connected peer -> product user id
  std::map<int, std::string> _leaving;  // peers gone since the last poll, for their last packets
  std::vector<std::string> _pending;
  std::deque<TransportPacket> _waiting;
  std::vector<int> _departing;
  std::vector<int> _departed;
};

}  // namespace brevanox
