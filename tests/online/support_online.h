#pragma once
// Rooms for the room node's tests: nodes on in-process or loopback
// transports, one fake clock for every node, frames stepped by hand, every
// signal recorded, and a fake services gateway (peers mapped to product
// user ids, a member list, removed ids refused for the lobby's life).
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/online_room.h"
#include "online/room_gateway.h"
#include "platform/net/fault_transport.h"
#include "platform/net/memory_transport.h"

namespace brevanox::online_test {

using nlohmann::json;

class fake_gateway final : public room_gateway {
 public:
  std::optional<DirectoryRow> meta;
  bool lobby = true;
  bool owner = true;
  bool open = true;
  std::string owner_id = "owner";
  std::map<int, std::string> puids;  // transport peer -> product user id
  std::vector<std::string> members;  // the lobby's members, the owner first
  std::set<std::string> removed;     // refused for the lobby's life
  std::vector<std::pair<bool, int>> published;
  std::vector<std::pair<int, std::string>> removals;
  packet_transport* transport = nullptr;  // the host's, for the removals
  const online_room* room = nullptr;       // the host's: its seats at each publication
  std::vector<int> occupied_at_publish;
  int left = 0;

  // A public room of the flow ("request" or "quick") with a lobby id.
  static DirectoryRow row(std::string_view flow, std::string_view lobby_id = "lobby-1");
  // A peer joins the lobby as product user id puid.
  void add_member(int peer, const std::string& puid);

  std::optional<DirectoryRow> public_meta() const override { return meta; }
  bool has_lobby() const override { return lobby; }
  bool is_owner() const override { return owner; }
  std::string owner_product_user_id() const override { return owner_id; }
  std::string peer_puid(int peer) const override;
  int member_peer_id(std::string_view puid) const override;
  std::vector<std::string> native_member_ids() const override { return members; }
  bool admission_open() const override { return open; }
  bool member_authenticated(int peer, bool owner_only) const override;
  void set_public_state(bool is_open, int players) override;
  void remove_applicant(int peer, std::string_view puid) override;
  void leave() override { ++left; }
};

// One node and what it said.
struct Node {
  std::unique_ptr<fake_gateway> gateway;  // outlives the room, which leaves it at its end
  std::unique_ptr<online_room> room;
  std::vector<json> states;
  std::vector<json> emotes;
  std::vector<QString> failures;
  std::vector<QString> statuses;
  int request_changes = 0;
  bool paused = false;  // a paused node gets no frames: it falls silent

  bool failed_with(std::string_view text) const;
};

// A peer without a room node: it polls and, when asked, sends raw packets.
struct Raw {
  std::unique_ptr<packet_transport> transport;
  std::vector<json> received;  // whole messages that reached it
  room_framing::room_reassembler joiner;
};

class World {
 public:
  std::int64_t now_ms = 0;
  std::int64_t admission_ms = 0;
  bool admission_follows = true;  // the admission clock runs with now_ms
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<std::unique_ptr<Raw>> raws;
  memory_transport* network = nullptr;  // the host's end, for joins
  std::unique_ptr<memory_transport> silent;  // a host end without a node

  World();
  ~World();

  // A node on no transport yet, with the world's clocks and its signals
  // recorded.
  Node& node(const json& card = json());
  // A host on an in-process network for 3 clients.
  // A host on an in-process network for 3 clients; with a gateway, its
  // room is public when the gateway says so.
  Node& host(std::string_view format = "duel", std::string_view rules = "ranked",
             std::unique_ptr<fake_gateway> gateway = nullptr);
  // A host whose received packets pass through `faults` first.
  Node& faulty_host(std::string_view format = "duel");
  fault_transport* faults = nullptr;
  // A client node joined to the host's network.
  Node& client(std::unique_ptr<fake_gateway> gateway = nullptr, const json& card = json());
  // A raw peer joined to the host's network.
  Raw& raw();
  // The host's end of the network without a node (a host that never speaks).
  void silent_host();

  // Over ENet on 127.0.0.1: a host on a free port (its room public when the
  // gateway says so), client nodes and raw peers that join it.
  Node& enet_host(std::string_view format, std::unique_ptr<fake_gateway> gateway = nullptr);
  Node& enet_client(std::unique_ptr<fake_gateway> gateway = nullptr);
  Raw& enet_raw();
  std::uint16_t port = 0;
  bool paced = false;  // ENet runs on real sockets: a frame also waits 1 ms

  // One frame of dt seconds for every node that is not paused, and a poll
  // of every raw peer.
  void frame(double dt = 0.1);
  // Frames of dt until done() holds or `most_ms` of fake time passed; the
  // time it held at, or -1.
  std::int64_t run_until(const std::function<bool()>& done, std::int64_t most_ms, double dt = 0.1);

  // Sends one message from a raw peer to the host, framed.
  static void send(Raw& raw, const json& message, std::uint32_t message_id);
};

// A public client's own gateway: the room row it joined.
std::unique_ptr<fake_gateway> joined(std::string_view flow, std::string_view lobby_id = "lobby-1");

// A valid card with this name.
json card(std::string_view name);
// The private hello an honest client sends, and a public one.
json hello(const json& profile);
json public_hello(const json& profile, std::string_view request_id, std::string_view lobby_id = "lobby-1",
                  std::string_view queue = "");

}  // namespace brevanox::online_test
