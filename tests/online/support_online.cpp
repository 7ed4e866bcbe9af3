#include "support_online.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "online/core/room_authority.h"
#include "platform/net/enet_transport.h"
#include "support_maps.h"

namespace brevanox::online_test {

DirectoryRow fake_gateway::row(std::string_view flow, std::string_view lobby_id) {
  DirectoryRow row;
  row.id = std::string(lobby_id);
  row.owner = "owner";
  row.flow = std::string(flow);
  row.state = "open";
  row.queue = flow == "quick" ? "quick-duel" : "";
  return row;
}

void fake_gateway::add_member(int peer, const std::string& puid) {
  puids[peer] = puid;
  members.push_back(puid);
}

std::string fake_gateway::peer_puid(int peer) const {
  if (peer == 1) return owner_id;
  const auto found = puids.find(peer);
  return found == puids.end() ? std::string() : found->second;
}

int fake_gateway::member_peer_id(std::string_view puid) const {
  for (const auto& [peer, id] : puids) {
    if (id == puid) return peer;
  }
  return 0;
}

bool fake_gateway::member_authenticated(int peer, bool owner_only) const {
  if (owner_only) return peer == 1;
  const std::string puid = peer_puid(peer);
  return !puid.empty() && !removed.contains(puid) &&
         std::find(members.begin(), members.end(), puid) != members.end();
}

void fake_gateway::set_public_state(bool is_open, int players) {
  published.emplace_back(is_open, players);
  if (room != nullptr && room->authority() != nullptr) occupied_at_publish.push_back(room->authority()->occupied_count());
}

void fake_gateway::remove_applicant(int peer, std::string_view puid) {
  removals.emplace_back(peer, std::string(puid));
  removed.insert(std::string(puid));
  std::erase(members, std::string(puid));
  if (transport != nullptr && peer > 1) transport->disconnect(peer);
}

bool Node::failed_with(std::string_view text) const {
  return failures.size() == 1 && failures.front() == QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

World::World() = default;
World::~World() = default;

Node& World::node(const json& profile) {
  auto node = std::make_unique<Node>();
  node->room = std::make_unique<online_room>(testing_support::packaged_maps());
  online_room& room = *node->room;
  room.set_ms_clock([this] { return now_ms; });
  room.set_usec_clock([this] { return now_ms * 1000; });
  room.set_admission_clock([this] { return admission_follows ? now_ms : admission_ms; });
  if (!profile.is_null()) room.set_local_card(profile);
  Node* n = node.get();
  QObject::connect(&room, &online_room::updated, [n](const json& state) { n->states.push_back(state); });
  QObject::connect(&room, &online_room::emote_received, [n](const json& event) { n->emotes.push_back(event); });
  QObject::connect(&room, &online_room::failed, [n](const QString& text) { n->failures.push_back(text); });
  QObject::connect(&room, &online_room::admission_status, [n](const QString& status) { n->statuses.push_back(status); });
  QObject::connect(&room, &online_room::join_requests_changed, [n] { ++n->request_changes; });
  nodes.push_back(std::move(node));
  return *nodes.back();
}

Node& World::host(std::string_view format, std::string_view rules, std::unique_ptr<fake_gateway> gateway) {
  Node& n = node(card("المضيف"));
  auto transport = memory_transport::host(3);
  network = transport.get();
  if (gateway) {
    gateway->transport = transport.get();
    n.room->set_gateway(gateway.get());
    n.gateway = std::move(gateway);
  }
  n.room->attach(std::move(transport), true, rules, format, true, true, 5000, "", 45);
  return n;
}

Node& World::faulty_host(std::string_view format) {
  Node& n = node(card("المضيف"));
  auto inner = memory_transport::host(3);
  network = inner.get();
  auto wrapped = std::make_unique<fault_transport>(std::move(inner), FaultPlan{}, 7);
  faults = wrapped.get();
  n.room->attach(std::move(wrapped), true, "ranked", format, true, true, 5000, "", 45);
  return n;
}

Node& World::client(std::unique_ptr<fake_gateway> gateway, const json& profile) {
  Node& n = node(profile.is_null() ? card("لاعب " + std::to_string(nodes.size())) : profile);
  if (gateway) {
    n.room->set_gateway(gateway.get());
    n.gateway = std::move(gateway);
  }
  n.room->attach(network->join(), false);
  return n;
}

Raw& World::raw() {
  auto r = std::make_unique<Raw>();
  r->transport = network->join();
  raws.push_back(std::move(r));
  return *raws.back();
}

void World::silent_host() {
  silent = memory_transport::host(3);
  network = silent.get();
}

Node& World::enet_host(std::string_view format, std::unique_ptr<fake_gateway> gateway) {
  Node& n = node(card("المضيف"));
  TransportOpening opening = enet_transport::host(0, 3, "127.0.0.1");
  EXPECT_TRUE(opening.transport);
  port = opening.transport->port();
  paced = true;
  if (gateway) {
    gateway->transport = opening.transport.get();
    gateway->room = n.room.get();
    n.room->set_gateway(gateway.get());
    n.gateway = std::move(gateway);
  }
  n.room->attach(std::move(opening.transport), true, "ranked", format, true, true, 5000, "", 45);
  return n;
}

Node& World::enet_client(std::unique_ptr<fake_gateway> gateway) {
  Node& n = node(card("لاعب " + std::to_string(nodes.size())));
  if (gateway) {
    n.room->set_gateway(gateway.get());
    n.gateway = std::move(gateway);
  }
  TransportOpening opening = enet_transport::join("127.0.0.1", port);
  EXPECT_TRUE(opening.transport);
  n.room->attach(std::move(opening.transport), false);
  run_until([&] { return n.room->peer() == nullptr || n.room->peer()->own_id() != 0; }, 3000, 0.016);
  return n;
}

Raw& World::enet_raw() {
  auto r = std::make_unique<Raw>();
  r->transport = std::move(enet_transport::join("127.0.0.1", port).transport);
  raws.push_back(std::move(r));
  Raw& raw = *raws.back();
  run_until([&] { return raw.transport->own_id() != 0; }, 3000, 0.016);
  return raw;
}

void World::frame(double dt) {
  if (paced) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  now_ms += static_cast<std::int64_t>(dt * 1000.0 + 0.5);
  for (auto& n : nodes) {
    if (!n->paused) n->room->process(dt);
  }
  for (auto& r : raws) {
    r->transport->poll();
    while (auto packet = r->transport->take_packet()) {
      if (auto message = r->joiner.receive(packet->sender, packet->bytes, now_ms)) r->received.push_back(*message);
    }
  }
}

std::int64_t World::run_until(const std::function<bool()>& done, std::int64_t most_ms, double dt) {
  const std::int64_t end = now_ms + most_ms;
  while (now_ms < end) {
    if (done()) return now_ms;
    frame(dt);
  }
  return done() ? now_ms : -1;
}

void World::send(Raw& raw, const json& message, std::uint32_t message_id) {
  raw.transport->set_target_peer(1);
  const auto packets = room_framing::split(message_id, message.dump());
  for (const auto& packet : *packets) raw.transport->send(packet);
}

std::unique_ptr<fake_gateway> joined(std::string_view flow, std::string_view lobby_id) {
  auto gateway = std::make_unique<fake_gateway>();
  gateway->meta = fake_gateway::row(flow, lobby_id);
  gateway->owner = false;
  return gateway;
}

json public_hello(const json& profile, std::string_view request_id, std::string_view lobby_id, std::string_view queue) {
  json out = hello(profile);
  out["public_schema"] = "QV32/1";
  out["lobby_id"] = std::string(lobby_id);
  out["queue"] = std::string(queue);
  out["request_id"] = std::string(request_id);
  return out;
}

json card(std::string_view name) {
  return {{"name", std::string(name)}, {"avatar", "aegis_rifle"}, {"photo", ""}, {"level", 3}};
}

json hello(const json& profile) {
  return {{"type", "hello"}, {"protocol", std::string(online_room::PROTOCOL)}, {"profile", profile}};
}

}  // namespace brevanox::online_test
