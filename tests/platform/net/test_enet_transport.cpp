// ENet on 127.0.0.1 only. Every host binds a port the system picks, so runs in
// parallel never meet; every wait is a bounded poll loop on the event it needs.
#include "platform/net/enet_transport.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace brevanox {
namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

constexpr auto TIME_CAP = 10s;  // far below the link timeout, so "at once" is tested
constexpr int STEP_CAP = 5000;

// Polls every end until done() holds, at most STEP_CAP rounds and TIME_CAP.
// extra runs each round too (a raw ENet peer, a tally of departures).
bool pump(const std::vector<packet_transport*>& ends, const std::function<bool()>& done,
          const std::function<void()>& extra = [] {}) {
  const auto until = steady::now() + TIME_CAP;
  for (int step = 0; step < STEP_CAP && steady::now() < until; ++step) {
    for (auto* end : ends) end->poll();
    extra();
    if (done()) return true;
    std::this_thread::sleep_for(1ms);  // lets the other end's datagrams come in
  }
  return false;
}

std::unique_ptr<enet_transport> open_host(int clients = 3) {
  auto opened = enet_transport::host(0, clients, "127.0.0.1");
  EXPECT_EQ(opened.error, transport_error::ok);
  if (opened.transport) {
    EXPECT_NE(opened.transport->port(), 0);
  }
  return std::move(opened.transport);
}

std::unique_ptr<enet_transport> open_client(const enet_transport& host) {
  auto opened = enet_transport::join("127.0.0.1", host.port());
  EXPECT_EQ(opened.error, transport_error::ok);
  return std::move(opened.transport);
}

bool connected(const packet_transport& end) { return end.status() == transport_status::connected; }

// A raw ENet client starting to connect to host with the given connect data;
// null if it could not start.
ENetHost* raw_client(const enet_transport& host, std::uint32_t data) {
  ENetHost* raw = enet_host_create(nullptr, 1, 1, 0, 0);
  if (raw == nullptr) return nullptr;
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = host.port();
  if (enet_host_connect(raw, &address, 1, data) == nullptr) {
    enet_host_destroy(raw);
    return nullptr;
  }
  return raw;
}

TEST(EnetTransport, ClientIdsCountUpAreNeverReusedAndAFourthIsRefused) {
  auto host = open_host(3);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->own_id(), 1);
  EXPECT_TRUE(connected(*host));
  std::vector<int> departed;
  const auto tally = [&] { departed.insert(departed.end(), host->departed().begin(), host->departed().end()); };

  std::vector<std::unique_ptr<enet_transport>> clients;
  for (int expected_id = 2; expected_id <= 4; ++expected_id) {
    clients.push_back(open_client(*host));
    auto& client = *clients.back();
    EXPECT_EQ(client.own_id(), 0);
    EXPECT_EQ(client.status(), transport_status::connecting);
    ASSERT_TRUE(pump({host.get(), &client}, [&] { return connected(client); }, tally));
    EXPECT_EQ(client.own_id(), expected_id);
    EXPECT_EQ(client.connected_peers(), std::vector<int>{1});
  }
  EXPECT_EQ(host->connected_peers(), (std::vector<int>{2, 3, 4}));

  auto fourth = open_client(*host);
  bool ever_connected = false;
  ASSERT_TRUE(pump({host.get(), fourth.get()},
                   [&] {
                     ever_connected = ever_connected || connected(*fourth);
                     return fourth->status() == transport_status::disconnected;
                   },
                   tally));
  EXPECT_FALSE(ever_connected);
  EXPECT_EQ(host->connected_peers(), (std::vector<int>{2, 3, 4}));

  clients[1]->close();
  ASSERT_TRUE(pump({host.get()}, [&] { return !departed.empty(); }, tally));
  EXPECT_EQ(host->connected_peers(), (std::vector<int>{2, 4}));

  auto late = open_client(*host);
  ASSERT_TRUE(pump({host.get(), late.get()}, [&] { return connected(*late); }, tally));
  EXPECT_EQ(late->own_id(), 5);
  EXPECT_EQ(host->connected_peers(), (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(departed, std::vector<int>{3}) << "each departure is reported once";
}

TEST(EnetTransport, OtherConnectDataIsRefused) {
  auto host = open_host();
  ASSERT_TRUE(host);
  for (const std::uint32_t data : {0u, 2u, 0xFFFFFFFFu}) {
    ENetHost* raw = raw_client(*host, data);
    ASSERT_NE(raw, nullptr);
    bool refused = false;
    const auto service_raw = [&] {
      ENetEvent event;
      while (enet_host_service(raw, &event, 0) > 0) {
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) refused = true;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          ADD_FAILURE() << "a refused peer got a packet";
          enet_packet_destroy(event.packet);
        }
      }
    };
    EXPECT_TRUE(pump({host.get()}, [&] { return refused; }, service_raw)) << data;
    EXPECT_TRUE(host->connected_peers().empty()) << data;
    enet_host_destroy(raw);
  }
}

// A client takes its id only from a well-formed first packet of its host.
TEST(EnetTransport, AClientChecksTheIdItIsGiven) {
  const struct {
    std::vector<std::uint8_t> first;
    int own_id;  // 0: the client gives up the link
  } cases[] = {
      {{7, 0, 0, 0}, 7},
      {{0, 1, 0, 0}, 256},
      {{1, 0, 0, 0}, 0},
      {{0, 0, 0, 0}, 0},
      {{0, 0, 0, 0x80}, 0},
      {{7, 0, 0}, 0},
      {{7, 0, 0, 0, 0}, 0},
  };
  ASSERT_EQ(enet_initialize(), 0);  // the raw host below comes before any transport
  for (const auto& c : cases) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* raw = enet_host_create(&address, 1, 1, 0, 0);
    ASSERT_NE(raw, nullptr);
    auto opened = enet_transport::join("127.0.0.1", raw->address.port);
    ASSERT_EQ(opened.error, transport_error::ok);
    auto& client = *opened.transport;
    bool left = false;
    const auto service_raw = [&] {
      ENetEvent event;
      while (enet_host_service(raw, &event, 0) > 0) {
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
          enet_peer_send(event.peer, 0, enet_packet_create(c.first.data(), c.first.size(), ENET_PACKET_FLAG_RELIABLE));
        }
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) left = true;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      }
    };
    const bool accepted = c.own_id != 0;
    EXPECT_TRUE(pump({&client}, [&] { return accepted ? connected(client) : left; }, service_raw)) << c.own_id;
    EXPECT_EQ(client.own_id(), c.own_id);
    EXPECT_EQ(client.status(), accepted ? transport_status::connected : transport_status::disconnected);
    client.close();
    enet_host_destroy(raw);
  }
  enet_deinitialize();
}

TEST(EnetTransport, BadAddressesAndPortsFailAtOnce) {
  auto holder = open_host();
  ASSERT_TRUE(holder);
  const std::uint16_t taken = holder->port();
  const struct {
    const char* name;
    std::function<TransportOpening()> open;
    transport_error expected;
  } cases[] = {
      {"name", [] { return enet_transport::join("localhost"); }, transport_error::address_not_numeric},
      {"ipv6 loopback", [] { return enet_transport::join("::1"); }, transport_error::address_not_numeric},
      {"ipv6 mapped", [] { return enet_transport::join("::ffff:127.0.0.1"); }, transport_error::address_not_numeric},
      {"empty", [] { return enet_transport::join(""); }, transport_error::address_not_numeric},
      {"three parts", [] { return enet_transport::join("127.0.1"); }, transport_error::address_not_numeric},
      {"five parts", [] { return enet_transport::join("127.0.0.1.1"); }, transport_error::address_not_numeric},
      {"part above 255", [] { return enet_transport::join("127.0.0.256"); }, transport_error::address_not_numeric},
      {"trailing space", [] { return enet_transport::join("127.0.0.1 "); }, transport_error::address_not_numeric},
      {"embedded zero byte",
       [] { return enet_transport::join(std::string_view("127.0.0.1\0x", 11)); },
       transport_error::address_not_numeric},
      {"join port 0", [] { return enet_transport::join("127.0.0.1", 0); }, transport_error::connection_not_started},
      {"host bind name", [] { return enet_transport::host(0, 3, "localhost"); }, transport_error::address_not_numeric},
      {"host port taken",
       [taken] { return enet_transport::host(taken, 3, "127.0.0.1"); },
       transport_error::port_not_bound},
  };
  for (const auto& c : cases) {
    const auto start = steady::now();
    const TransportOpening opened = c.open();
    EXPECT_LT(steady::now() - start, 1s) << c.name;
    EXPECT_EQ(opened.error, c.expected) << c.name;
    EXPECT_EQ(opened.transport, nullptr) << c.name;
  }
}

TEST(EnetTransport, AClosedPortNeverConnects) {
  std::uint16_t closed_port = 0;
  {
    auto gone = open_host();
    ASSERT_TRUE(gone);
    closed_port = gone->port();
  }
  auto opened = enet_transport::join("127.0.0.1", closed_port);
  ASSERT_EQ(opened.error, transport_error::ok);
  auto& client = *opened.transport;
  for (int step = 0; step < 50; ++step) {
    client.poll();
    ASSERT_NE(client.status(), transport_status::connected);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(client.send(std::vector<std::uint8_t>{1}), transport_error::not_connected);
}

std::vector<std::uint8_t> numbered_packet(int index, int salt) {
  // Every size from 1 to 1008 once: 379 and 1008 share no factor.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(1 + index * 379 % 1008));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(index * 7 + salt + static_cast<int>(i));
  return bytes;
}

TEST(EnetTransport, ManyPacketsArriveWholeAndInOrderBothWays) {
  constexpr int COUNT = 1008;
  auto host = open_host();
  ASSERT_TRUE(host);
  auto client = open_client(*host);
  ASSERT_TRUE(pump({host.get(), client.get()}, [&] { return connected(*client); }));
  EXPECT_TRUE(host->reliable());
  host->set_target_peer(2);
  client->set_target_peer(1);
  for (int i = 0; i < COUNT; ++i) {
    ASSERT_EQ(host->send(numbered_packet(i, 1)), transport_error::ok);
    ASSERT_EQ(client->send(numbered_packet(i, 2)), transport_error::ok);
  }
  int at_client = 0;
  int at_host = 0;
  const auto take = [&] {
    while (auto packet = client->take_packet()) {
      EXPECT_EQ(packet->sender, 1);
      EXPECT_EQ(packet->bytes, numbered_packet(at_client, 1)) << at_client;
      ++at_client;
    }
    while (auto packet = host->take_packet()) {
      EXPECT_EQ(packet->sender, 2);
      EXPECT_EQ(packet->bytes, numbered_packet(at_host, 2)) << at_host;
      ++at_host;
    }
  };
  ASSERT_TRUE(pump({host.get(), client.get()}, [&] { return at_client >= COUNT && at_host >= COUNT; }, take));
  EXPECT_EQ(at_client, COUNT);
  EXPECT_EQ(at_host, COUNT);
}

// Each way of ending a link reaches the other end at once, and what was sent
// just before still arrives. The other end runs on a thread of its own, as a
// peer in another process would, so that it answers while this end closes.
TEST(EnetTransport, EndingALinkTellsTheOtherEndAtOnce) {
  enum class end_by { client_close, client_disconnect, host_close, host_disconnect };
  for (const auto how : {end_by::client_close, end_by::client_disconnect, end_by::host_close, end_by::host_disconnect}) {
    const int index = static_cast<int>(how);
    auto host = open_host();
    ASSERT_TRUE(host);
    auto client = open_client(*host);
    ASSERT_TRUE(pump({host.get(), client.get()}, [&] { return connected(*client); }));
    const bool host_ends = how == end_by::host_close || how == end_by::host_disconnect;
    packet_transport& ender = host_ends ? static_cast<packet_transport&>(*host) : *client;
    packet_transport& other = host_ends ? static_cast<packet_transport&>(*client) : *host;
    ender.set_target_peer(host_ends ? 2 : 1);
    ASSERT_EQ(ender.send(std::vector<std::uint8_t>{'b', 'y', 'e'}), transport_error::ok);

    std::vector<int> gone;
    std::vector<std::vector<std::uint8_t>> got;
    std::atomic<bool> learned{false};
    std::atomic<bool> finished{false};
    const auto start = steady::now();
    std::thread watcher([&] {
      learned = pump({&other}, [&] {
        gone.insert(gone.end(), other.departed().begin(), other.departed().end());
        while (auto packet = other.take_packet()) got.push_back(packet->bytes);
        return !gone.empty();
      });
      finished = true;
    });
    switch (how) {
      case end_by::client_close: client->close(); break;
      case end_by::client_disconnect: client->disconnect(1); break;
      case end_by::host_close: host->close(); break;
      case end_by::host_disconnect: host->disconnect(2); break;
    }
    // An end that stays open keeps polling, as a room does every frame.
    if (ender.status() == transport_status::connected || how == end_by::client_disconnect) {
      pump({&ender}, [&] { return finished.load(); });
    }
    watcher.join();
    ASSERT_TRUE(learned) << index;
    EXPECT_LT(steady::now() - start, 2s) << index;
    EXPECT_EQ(gone, std::vector<int>{host_ends ? 1 : 2}) << index;
    EXPECT_EQ(got, (std::vector<std::vector<std::uint8_t>>{{'b', 'y', 'e'}})) << index;
    EXPECT_EQ(client->status(), transport_status::disconnected) << index;
    EXPECT_TRUE(host->connected_peers().empty()) << index;
  }
}

// While every datagram to a peer is lost, its packet is sent again at least
// every RETRANSMIT_MAX_MS (ENet alone doubles the wait each time, so after
// an outage of 6 s it would try once in about 2 s at best), and it arrives
// soon after the link is back.
TEST(EnetTransport, RetransmissionsGoOnAtABoundedPaceThroughAnOutage) {
  constexpr auto OUTAGE = 6s;
  constexpr auto SLACK = 500ms;  // a loaded machine's polling
  constexpr auto BOUND = std::chrono::milliseconds(enet_transport::RETRANSMIT_MAX_MS) + SLACK;
  auto host = open_host();
  ASSERT_TRUE(host);
  // The other end is raw ENet, so that this test can lose all it receives.
  ENetHost* raw = raw_client(*host, enet_transport::LAYOUT);
  ASSERT_NE(raw, nullptr);
  std::vector<std::vector<std::uint8_t>> got;
  const auto service_raw = [&] {
    ENetEvent event;
    while (enet_host_service(raw, &event, 0) > 0) {
      if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
      got.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
      enet_packet_destroy(event.packet);
    }
  };
  ASSERT_TRUE(pump({host.get()}, [&] { return got.size() == 1; }, service_raw));  // the welcome

  // The outage: the raw end reads and discards every datagram and sends
  // nothing, not even an acknowledgement.
  host->set_target_peer(2);
  ASSERT_EQ(host->send(std::vector<std::uint8_t>{'s', 't', 'a', 't', 'e'}), transport_error::ok);
  const auto start = steady::now();
  auto last = start;
  auto longest = steady::duration::zero();
  const auto lose_all = [&] {
    std::uint8_t datagram[ENET_PROTOCOL_MAXIMUM_MTU];
    ENetBuffer buffer{};
    buffer.data = datagram;
    buffer.dataLength = sizeof datagram;
    ENetAddress from{};
    while (enet_socket_receive(raw->socket, &from, &buffer, 1) > 0) {
      longest = std::max(longest, steady::now() - last);
      last = steady::now();
    }
  };
  const auto over = [&] { return steady::now() - start >= OUTAGE; };
  while (!over()) pump({host.get()}, over, lose_all);
  longest = std::max(longest, steady::now() - last);
  EXPECT_LE(longest, BOUND);

  const auto back = steady::now();
  ASSERT_TRUE(pump({host.get()}, [&] { return got.size() == 2; }, service_raw));
  EXPECT_LE(steady::now() - back, BOUND);
  EXPECT_EQ(got.back(), (std::vector<std::uint8_t>{'s', 't', 'a', 't', 'e'}));
  EXPECT_EQ(host->connected_peers(), std::vector<int>{2});
  enet_host_destroy(raw);
}

// A burst right after connecting, polled once a 60 Hz frame, arrives within
// a few frames, each packet sent once. ENet's throttle took any later
// acknowledgement than on the first exchange for congestion and let one
// datagram through a frame, once the first round trip had taken 2 ms or
// more, as it does on a LAN; and its first retransmission timeout, from that
// round trip, came before the peer's next frame.
TEST(EnetTransport, ABurstPolledOnceAFrameArrivesInAFewFrames) {
  constexpr int BURST = 256;
  constexpr int FRAMES = 8;
  auto host = open_host();
  ASSERT_TRUE(host);
  ENetHost* raw = raw_client(*host, enet_transport::LAYOUT);
  ASSERT_NE(raw, nullptr);
  int got = 0;
  const auto service_raw = [&] {
    ENetEvent event;
    while (enet_host_service(raw, &event, 0) > 0) {
      if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
      ++got;
      enet_packet_destroy(event.packet);
    }
  };
  // The raw end answers every 5 ms while connecting: a first round trip of
  // some milliseconds.
  for (int step = 0; step < STEP_CAP && got == 0; ++step) {
    host->poll();
    if (step % 5 == 0) service_raw();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(got, 1);  // the welcome
  raw->totalReceivedPackets = 0;
  host->set_target_peer(2);
  const std::vector<std::uint8_t> packet(1008, 0x42);
  for (int i = 0; i < BURST; ++i) ASSERT_EQ(host->send(packet), transport_error::ok);
  int frames = 0;
  for (; frames < 40 * FRAMES && got < 1 + BURST; ++frames) {
    std::this_thread::sleep_for(16ms);
    host->poll();
    service_raw();
  }
  EXPECT_EQ(got, 1 + BURST);
  EXPECT_LE(frames, FRAMES);
  EXPECT_LE(raw->totalReceivedPackets, static_cast<std::uint32_t>(BURST + FRAMES));  // a datagram each, a few pings
  enet_host_destroy(raw);
}

TEST(EnetTransport, APeerThatFloodsPastTheUnreadLimitIsDropped) {
  auto host = open_host();
  ASSERT_TRUE(host);
  auto client = open_client(*host);
  ASSERT_TRUE(pump({host.get(), client.get()}, [&] { return connected(*client); }));
  const std::vector<std::uint8_t> block(1008, 0x5a);
  const std::size_t blocks = enet_transport::MAX_WAITING_BYTES / block.size() + 8;
  client->set_target_peer(1);
  for (std::size_t i = 0; i < blocks; ++i) ASSERT_EQ(client->send(block), transport_error::ok);
  std::vector<int> gone;
  ASSERT_TRUE(pump({host.get(), client.get()}, [&] {
    gone.insert(gone.end(), host->departed().begin(), host->departed().end());
    return !gone.empty();
  }));
  EXPECT_EQ(gone, std::vector<int>{2});
  EXPECT_LE(host->waiting_count() * block.size(), enet_transport::MAX_WAITING_BYTES);
  EXPECT_TRUE(pump({host.get(), client.get()}, [&] { return client->status() == transport_status::disconnected; }));
}

}  // namespace
}  // namespace brevanox
