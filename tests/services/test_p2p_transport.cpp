// The room's packet pipe over the in-memory service's P2P sockets.
#include "services/p2p_transport.h"

#include <gtest/gtest.h>

#include <memory>

#include "services/binding/memory/memory_binding.h"
#include "support_binding_calls.h"

namespace brevanox::testing_support {
namespace {

constexpr std::string_view SOCKET = "QVABCDEF012345";

// A host device and up to three client devices, each signed in, each with its
// transport; one frame ticks every binding, then polls every transport.
struct room_over_p2p {
  explicit room_over_p2p(int clients) {
    // The bound is inclusive because device 0 is the host: room(3) makes four devices, with
    // clients 1 to 3 at the same index in devices, ids and transports. The device is added before
    // sign_in, whose frames must tick it; its transport comes only after.
    for (int i = 0; i <= clients; ++i) {
      devices.push_back(std::make_unique<memory_binding>(world, "device-" + std::to_string(i)));
      ids.push_back(sign_in(*devices.back(), [this] { frame(); }));
      transports.push_back(std::make_unique<p2p_transport>(*devices.back()));
    }
  }
  void frame(int count = 1) {
    for (int n = 0; n < count; ++n) {
      for (auto& device : devices) device->tick();
      for (auto& transport : transports) {
        if (transport) transport->poll();
      }
    }
  }
  p2p_transport& host() { return *transports[0]; }
  p2p_transport& client(int i) { return *transports.at(static_cast<std::size_t>(i)); }
  bool until(const std::function<bool()>& done) { return tick_until([this] { frame(); }, done, 100); }
  // The host with auto-accept off and client i asking it.
  void ask(int i) {
    // A failed ASSERT_EQ returns from ask() alone, not from the test that called it.
    ASSERT_EQ(client(i).create_client(SOCKET, ids[0]), transport_error::ok);
    EXPECT_EQ(client(i).status(), transport_status::connecting);
  }

  // Members are destroyed in reverse order, and this order depends on it: transports go before the
  // devices they were built on, and the devices before the world they share.
  memory_world world;
  std::vector<std::unique_ptr<memory_binding>> devices;
  std::vector<std::string> ids;
  std::vector<std::unique_ptr<p2p_transport>> transports;
};

// Client 1 asks first but is accepted second, so its number tells accept order from ask order:
// client 2 becomes peer 2 and client 1 becomes peer 3.
TEST(P2PTransport, ClientsAreNumberedInAcceptOrderAndNumbersAreNeverReused) {
  room_over_p2p room(3);
  room.host().set_auto_accept(false);
  ASSERT_EQ(room.host().create_server(SOCKET), transport_error::ok);
  EXPECT_EQ(room.host().status(), transport_status::connected);
  EXPECT_EQ(room.host().own_id(), packet_transport::HOST_ID);
  EXPECT_EQ(room.host().local_user_id(), room.ids[0]);
  room.ask(1);
  room.ask(2);
  ASSERT_TRUE(room.until([&] { return room.host().pending_requests().size() == 2; }));
  // Waiting requests are listed in the order they were asked, which the accepts below then
  // reverse.
  EXPECT_EQ(room.host().pending_requests(), (std::vector<std::string>{room.ids[1], room.ids[2]}));
  room.frame(5);
  EXPECT_EQ(room.client(1).status(), transport_status::connecting) << "connecting until accepted";

  // Accepted the other way round: numbers follow the accepts.
  ASSERT_TRUE(room.host().accept(room.ids[2]));
  ASSERT_TRUE(room.host().accept(room.ids[1]));
  // The first accept took the request off the waiting list, so repeating it returns false and must
  // not hand out another number.
  EXPECT_FALSE(room.host().accept(room.ids[1])) << "nothing waits any more";
  EXPECT_EQ(room.host().peer_of(room.ids[2]), 2);
  EXPECT_EQ(room.host().peer_of(room.ids[1]), 3);
  EXPECT_EQ(room.host().peer_user_id(3), room.ids[1]);
  // A number that was never given out reads as an empty id.
  EXPECT_EQ(room.host().peer_user_id(9), "");
  ASSERT_TRUE(room.until([&] { return room.client(1).status() == transport_status::connected; }));
  EXPECT_EQ(room.client(1).connected_peers(), std::vector<int>{packet_transport::HOST_ID});
  EXPECT_EQ(room.client(1).peer_user_id(1), room.ids[0]);
  EXPECT_EQ(room.host().connected_peers(), (std::vector<int>{2, 3}));

  // Peer 2 leaves; the next client gets 4.
  room.client(2).close();
  // departed() holds a departure for a single frame, so the condition has to look at it after each
  // frame; one more frame empties it.
  ASSERT_TRUE(room.until([&] { return room.host().departed() == std::vector<int>{2}; }));
  room.frame();
  EXPECT_TRUE(room.host().departed().empty()) << "reported once";
  room.ask(3);
  ASSERT_TRUE(room.until([&] { return !room.host().pending_requests().empty(); }));
  ASSERT_TRUE(room.host().accept(room.ids[3]));
  // Number 2 is free again by now, yet the new client gets 4, so whatever still refers to peer 2
  // can't be taken to mean client 3.
  EXPECT_EQ(room.host().peer_of(room.ids[3]), 4);
}

// Size and content both follow from index and way, so a lost, swapped or misdirected packet shows
// up as a mismatch. For index 2, way 0: 1 + 1226 % 1170 = 57 bytes, starting 2, 15, 28. Way 1
// gives 88 bytes starting at 3.
std::vector<std::uint8_t> numbered(int index, int way) {
  const auto size = index == 0 ? 1u
                    : index == 1 ? service_binding::P2P_MAX_PACKET
                                 : static_cast<std::size_t>(1 + (index * 613 + way * 31) % 1170);
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 13u + static_cast<std::size_t>(index + way)) & 0xffu);
  return bytes;
}

TEST(P2PTransport, AThousandPacketsInOrderBothWays) {
  room_over_p2p room(1);
  ASSERT_EQ(room.host().create_server(SOCKET), transport_error::ok);
  room.ask(1);
  ASSERT_TRUE(room.until([&] { return room.client(1).status() == transport_status::connected; }));
  // The only client was accepted first and so is peer 2. The client sets no target, as its one
  // peer is the host.
  room.host().set_target_peer(2);
  // Neither 1171 bytes nor an empty packet is accepted. The comparison below also shows that
  // nothing of them was delivered, since the client's first packet must be numbered(0, 0).
  EXPECT_EQ(room.host().send(std::vector<std::uint8_t>(1171, 0)), transport_error::send_refused);
  EXPECT_EQ(room.host().send({}), transport_error::send_refused);
  constexpr int PACKETS = 1000;
  std::vector<TransportPacket> at_host;
  std::vector<TransportPacket> at_client;
  for (int i = 0; i < PACKETS; ++i) {
    ASSERT_EQ(room.host().send(numbered(i, 0)), transport_error::ok);
    ASSERT_EQ(room.client(1).send(numbered(i, 1)), transport_error::ok);
    // Up to 100 packets pile up each way between frames, so order must hold within a queue as well
    // as across frames.
    if (i % 100 == 99) room.frame();
  }
  // Both ends are drained on each check and the packets kept, so the counts build up over as many
  // frames as delivery takes.
  ASSERT_TRUE(room.until([&] {
    while (auto p = room.host().take_packet()) at_host.push_back(std::move(*p));
    while (auto p = room.client(1).take_packet()) at_client.push_back(std::move(*p));
    return at_host.size() == PACKETS && at_client.size() == PACKETS;
  }));
  for (int i = 0; i < PACKETS; ++i) {
    const auto index = static_cast<std::size_t>(i);
    ASSERT_EQ(at_client[index].sender, packet_transport::HOST_ID);
    ASSERT_EQ(at_client[index].bytes, numbered(i, 0)) << "host to client " << i;
    // The host knows the sender by its peer number, the client knows the host as HOST_ID.
    ASSERT_EQ(at_host[index].sender, 2);
    ASSERT_EQ(at_host[index].bytes, numbered(i, 1)) << "client to host " << i;
  }
}

TEST(P2PTransport, ClosedNoticesBecomeDepartedPeersAndLastPacketsStillArrive) {
  room_over_p2p room(2);
  ASSERT_EQ(room.host().create_server(SOCKET), transport_error::ok);
  room.ask(1);
  room.ask(2);
  ASSERT_TRUE(room.until([&] {
    return room.client(1).status() == transport_status::connected && room.client(2).status() == transport_status::connected;
  }));
  // Client 1 says goodbye and closes at once.
  ASSERT_EQ(room.client(1).send(std::vector<std::uint8_t>{42}), transport_error::ok);
  // No frame runs between send and close, so the packet is still on its way when the connection
  // ends and must reach the host all the same.
  room.client(1).close();
  std::vector<int> gone;
  std::vector<TransportPacket> heard;
  ASSERT_TRUE(room.until([&] {
    // Departures are gathered on each check because the next frame clears them. The packets are
    // drained before the check returns, so the goodbye counts as heard if it comes no later than
    // the departure.
    gone.insert(gone.end(), room.host().departed().begin(), room.host().departed().end());
    while (auto p = room.host().take_packet()) heard.push_back(std::move(*p));
    return !gone.empty();
  }));
  EXPECT_EQ(gone, std::vector<int>{2});
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].sender, 2);

  // The host drops client 2 by force: both ends see it go.
  room.host().disconnect(3);
  // The peer's number is gone as soon as disconnect returns, while departed() names it only after
  // the next frame.
  EXPECT_EQ(room.host().peer_of(room.ids[2]), 0);
  room.frame();
  EXPECT_EQ(room.host().departed(), std::vector<int>{3});
  ASSERT_TRUE(room.until([&] { return room.client(2).status() == transport_status::disconnected; }));
  EXPECT_TRUE(room.host().connected_peers().empty());
  EXPECT_EQ(room.host().status(), transport_status::connected) << "a host is connected while open";
  room.host().close();
  EXPECT_EQ(room.host().status(), transport_status::disconnected);
}

TEST(P2PTransport, ARefusedSocketAndADroppedConnection) {
  room_over_p2p room(1);
  // The world refuses this socket name to both roles, and the refusal must leave the host
  // disconnected and free to open another socket.
  room.world.refuse_socket("QVREFUSED00000");
  EXPECT_EQ(room.host().create_server("QVREFUSED00000"), transport_error::service_refused);
  EXPECT_EQ(room.client(1).create_client("QVREFUSED00000", room.ids[0]), transport_error::service_refused);
  EXPECT_EQ(room.host().status(), transport_status::disconnected);

  ASSERT_EQ(room.host().create_server(SOCKET), transport_error::ok);
  room.ask(1);
  ASSERT_TRUE(room.until([&] { return room.client(1).status() == transport_status::connected; }));
  // Neither end asked for this close, so both must learn of it from the service: the host loses
  // peer 2 and the client loses HOST_ID.
  ASSERT_TRUE(room.world.drop_connection(room.ids[0], room.ids[1], SOCKET));
  std::vector<int> host_gone;
  std::vector<int> client_gone;
  ASSERT_TRUE(room.until([&] {
    // The two ends may hear of the drop in different frames, so each list is collected until both
    // have an entry.
    host_gone.insert(host_gone.end(), room.host().departed().begin(), room.host().departed().end());
    client_gone.insert(client_gone.end(), room.client(1).departed().begin(), room.client(1).departed().end());
    return !host_gone.empty() && !client_gone.empty();
  }));
  EXPECT_EQ(host_gone, std::vector<int>{2});
  EXPECT_EQ(client_gone, std::vector<int>{packet_transport::HOST_ID});
  EXPECT_EQ(room.client(1).status(), transport_status::disconnected);
  EXPECT_EQ(room.client(1).send(std::vector<std::uint8_t>{1}), transport_error::not_connected);
}

TEST(P2PTransport, AClientAcceptsOnlyItsHostAndNonMembersStayPending) {
  room_over_p2p room(1);
  room.host().set_auto_accept(false);
  ASSERT_EQ(room.host().create_server(SOCKET), transport_error::ok);
  // With auto-accept off here as well, the stranger's request stays in the client's list for the
  // test to accept by hand.
  room.client(1).set_auto_accept(false);
  room.ask(1);
  // The stranger is a user of the world without a device in this room. It asks both ends, so the
  // host has two requests waiting, client 1's and the stranger's, and the client has one.
  const std::string stranger = room.world.made_up_user();
  room.world.request_connection(stranger, room.ids[1], SOCKET);
  room.world.request_connection(stranger, room.ids[0], SOCKET);
  ASSERT_TRUE(room.until([&] { return room.client(1).pending_requests().size() == 1 && room.host().pending_requests().size() == 2; }));
  EXPECT_FALSE(room.client(1).accept(stranger)) << "a client's only peer is its host";
  // A refused accept leaves the request where it was instead of dropping it.
  EXPECT_EQ(room.client(1).pending_requests(), std::vector<std::string>{stranger});
  room.frame(10);
  EXPECT_EQ(room.host().pending_requests().size(), 2u) << "neither accepted nor refused";
  EXPECT_TRUE(room.host().connected_peers().empty());
}

}  // namespace
}  // namespace brevanox::testing_support
