#include "platform/net/fault_transport.h"
#include "platform/net/memory_transport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brevanox {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Every waiting packet as "sender:text".
std::vector<std::string> drain(packet_transport& transport) {
  std::vector<std::string> out;
  while (auto packet = transport.take_packet()) {
    out.push_back(std::to_string(packet->sender) + ":" + std::string(packet->bytes.begin(), packet->bytes.end()));
  }
  return out;
}

transport_error send_text(packet_transport& from, int to, const std::string& text) {
  from.set_target_peer(to);
  const auto bytes = bytes_of(text);
  return from.send(bytes);
}

TEST(MemoryTransport, PacketsAndJoinsArriveAtTheReceiversNextPoll) {
  auto host = memory_transport::host();
  auto client = host->join();
  EXPECT_EQ(host->own_id(), 1);
  EXPECT_EQ(host->status(), transport_status::connected);
  EXPECT_EQ(client->status(), transport_status::connecting);
  EXPECT_EQ(client->own_id(), 0);
  EXPECT_EQ(send_text(*client, 1, "early"), transport_error::not_connected);

  client->poll();
  ASSERT_EQ(client->status(), transport_status::connected);
  EXPECT_EQ(client->own_id(), 2);
  EXPECT_EQ(client->connected_peers(), std::vector<int>{1});
  EXPECT_EQ(send_text(*client, 1, "a"), transport_error::ok);
  EXPECT_EQ(send_text(*client, 1, "b"), transport_error::ok);
  EXPECT_EQ(host->waiting_count(), 0u);
  EXPECT_TRUE(host->connected_peers().empty());

  host->poll();
  EXPECT_EQ(host->connected_peers(), std::vector<int>{2});
  EXPECT_EQ(host->waiting_count(), 2u);
  EXPECT_EQ(drain(*host), (std::vector<std::string>{"2:a", "2:b"}));
  EXPECT_EQ(send_text(*host, 2, "c"), transport_error::ok);
  client->poll();
  EXPECT_EQ(drain(*client), std::vector<std::string>{"1:c"});
}

TEST(MemoryTransport, SendErrors) {
  auto [host, client] = memory_transport::pair();
  client->poll();
  host->poll();
  auto unreachable = memory_transport::unreachable();
  unreachable->poll();
  const struct {
    const char* name;
    packet_transport* from;
    int to;
    std::string text;
    transport_error expected;
  } cases[] = {
      {"host to itself", host.get(), 1, "x", transport_error::unknown_peer},
      {"host to a stranger", host.get(), 3, "x", transport_error::unknown_peer},
      {"client to another client", client.get(), 3, "x", transport_error::unknown_peer},
      {"empty packet", client.get(), 1, "", transport_error::send_refused},
      {"unreachable client", unreachable.get(), 1, "x", transport_error::not_connected},
  };
  for (const auto& c : cases) EXPECT_EQ(send_text(*c.from, c.to, c.text), c.expected) << c.name;
  EXPECT_EQ(unreachable->status(), transport_status::connecting);
  client->close();
  EXPECT_EQ(send_text(*client, 1, "x"), transport_error::not_connected);
}

TEST(MemoryTransport, IdsCountUpAndAreNeverReused) {
  auto host = memory_transport::host(3);
  std::vector<std::unique_ptr<memory_transport>> clients;
  for (int i = 0; i < 4; ++i) clients.push_back(host->join());
  for (auto& client : clients) client->poll();
  host->poll();
  EXPECT_EQ(host->connected_peers(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(clients[3]->status(), transport_status::disconnected) << "a fourth client is refused";

  clients[1]->close();
  host->poll();
  EXPECT_EQ(host->departed(), std::vector<int>{3});
  auto late = host->join();
  late->poll();
  host->poll();
  EXPECT_TRUE(host->departed().empty()) << "reported once";
  EXPECT_EQ(late->own_id(), 5);
  EXPECT_EQ(host->connected_peers(), (std::vector<int>{2, 4, 5}));
}

// How each way of ending a link shows at both ends. What was sent before the
// end still arrives.
TEST(MemoryTransport, EndingALink) {
  enum class end_by { client_close, client_disconnect, host_close, host_disconnect };
  const struct {
    end_by how;
    std::vector<int> host_departed;  // after the host's next poll
    std::vector<int> client_departed;  // after the client's next poll
    std::vector<std::string> client_gets;
  } cases[] = {
      {end_by::client_close, {2}, {}, {}},
      {end_by::client_disconnect, {2}, {1}, {}},
      {end_by::host_close, {}, {1}, {"1:bye"}},
      {end_by::host_disconnect, {2}, {1}, {"1:bye"}},
  };
  for (const auto& c : cases) {
    const int index = static_cast<int>(c.how);
    auto [host, client] = memory_transport::pair();
    client->poll();
    host->poll();
    ASSERT_EQ(send_text(*host, 2, "bye"), transport_error::ok);
    switch (c.how) {
      case end_by::client_close: client->close(); break;
      case end_by::client_disconnect: client->disconnect(1); break;
      case end_by::host_close: host->close(); break;
      case end_by::host_disconnect: host->disconnect(2); break;
    }
    host->poll();
    client->poll();
    EXPECT_EQ(host->departed(), c.host_departed) << index;
    EXPECT_EQ(client->departed(), c.client_departed) << index;
    EXPECT_EQ(drain(*client), c.client_gets) << index;
    EXPECT_EQ(client->status(), transport_status::disconnected) << index;
    EXPECT_TRUE(host->connected_peers().empty()) << index;
    EXPECT_EQ(send_text(*host, 2, "more"), host->status() == transport_status::connected
                                               ? transport_error::unknown_peer
                                               : transport_error::not_connected)
        << index;
    host->poll();
    client->poll();
    EXPECT_TRUE(host->departed().empty()) << index;
    EXPECT_TRUE(client->departed().empty()) << index;
  }
}

// Ten packets "0".."9" from client 2 through a host wrapped in faults, polled
// three times; the table says what the host takes after each poll.
TEST(FaultTransport, SpoilsWhatArrives) {
  const struct {
    const char* name;
    FaultPlan plan;
    std::vector<std::vector<std::string>> polls;
  } cases[] = {
      {"no faults", {}, {{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, {}, {}}},
      {"drop all", {1000, 0, 0, 0, 1, false}, {{}, {}, {}}},
      {"duplicate all",
       {0, 1000, 0, 0, 1, false},
       {{"0", "0", "1", "1", "2", "2", "3", "3", "4", "4", "5", "5", "6", "6", "7", "7", "8", "8", "9", "9"},
        {},
        {}}},
      {"reorder all", {0, 0, 1000, 0, 1, false}, {{"1", "0", "3", "2", "5", "4", "7", "6", "9", "8"}, {}, {}}},
      {"delay all by two polls",
       {0, 0, 0, 1000, 2, false},
       {{}, {}, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}}},
  };
  for (const auto& c : cases) {
    auto [host_end, client] = memory_transport::pair();
    fault_transport host(std::move(host_end), c.plan, 7);
    client->poll();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(send_text(*client, 1, std::to_string(i)), transport_error::ok);
    for (std::size_t poll = 0; poll < c.polls.size(); ++poll) {
      host.poll();
      std::vector<std::string> expected;
      for (const auto& text : c.polls[poll]) expected.push_back("2:" + text);
      EXPECT_EQ(host.waiting_count(), expected.size()) << c.name << " poll " << poll;
      EXPECT_EQ(drain(host), expected) << c.name << " poll " << poll;
    }
  }
}

TEST(FaultTransport, SameSeedSameTrafficSameResult) {
  const FaultPlan plan{300, 300, 300, 300, 2, false};
  auto run = [&](std::int64_t seed) {
    auto [host_end, client] = memory_transport::pair();
    fault_transport host(std::move(host_end), plan, seed);
    client->poll();
    std::vector<std::string> got;
    for (int round = 0; round < 5; ++round) {
      for (int i = 0; i < 20; ++i) send_text(*client, 1, std::to_string(round * 20 + i));
      host.poll();
      for (auto& text : drain(host)) got.push_back(text);
    }
    return got;
  };
  EXPECT_EQ(run(11), run(11));
  EXPECT_NE(run(11), run(12));
}

TEST(FaultTransport, InjectsAndRefuses) {
  auto [host_end, client] = memory_transport::pair();
  fault_transport host(std::move(host_end), {}, 1);
  client->poll();
  send_text(*client, 1, "real");
  host.inject(3, bytes_of("forged"));
  EXPECT_EQ(host.waiting_count(), 0u) << "injected packets come with a poll";
  host.poll();
  EXPECT_EQ(drain(host), (std::vector<std::string>{"2:real", "3:forged"}));
  EXPECT_EQ(send_text(host, 2, "ok"), transport_error::ok);
  host.set_plan({0, 0, 0, 0, 1, true});
  EXPECT_EQ(send_text(host, 2, "no"), transport_error::send_refused);
  client->poll();
  EXPECT_EQ(drain(*client), std::vector<std::string>{"1:ok"});
}

}  // namespace
}  // namespace brevanox
