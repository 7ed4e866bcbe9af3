// Public-room admission at both ends over ENet on 127.0.0.1 (a free port),
// with a fake gateway: transport peers mapped to product user ids, a member
// list, removed ids refused for the lobby's life. And the local-network
// room's own openings.
#include <gtest/gtest.h>

#include "online/core/room_authority.h"
#include "support_online.h"

namespace brevanox::online_test {
namespace {

namespace texts = room_texts;

// The 32 hexadecimal digits of a valid request id. Raw peers use it, as they have no room to make
// their own.
const std::string REQUEST = "0123456789abcdef0123456789abcdef";

// A public host of the flow; peers 2, 3, 4 (in the order they connect) are
// lobby members "puid-2", "puid-3", "puid-4" unless a test maps them.
struct Lobby {
  // Owns the nodes and, through them, the gateways; host and gateway below are plain pointers into
  // it and are valid for as long as it lives.
  World world;
  Node* host = nullptr;
  fake_gateway* gateway = nullptr;

  // Sets up the flow, the owner and three members before the host starts, so that a peer is known
  // as soon as it connects. The gateway's address is taken before the move, which hands over
  // ownership but leaves the object where it is.
  explicit Lobby(std::string_view flow, std::string_view format = "duel") {
    auto g = std::make_unique<fake_gateway>();
    g->meta = fake_gateway::row(flow);
    g->members = {"owner"};
    for (int peer = 2; peer <= 4; ++peer) g->add_member(peer, "puid-" + std::to_string(peer));
    gateway = g.get();
    host = &world.enet_host(format, std::move(g));
  }
  Node& join(std::string_view flow) { return world.enet_client(joined(flow)); }
  // Steps 16 ms frames for up to 3,000 ms of fake time; false means the condition never held.
  bool wait(const std::function<bool()>& done) { return world.run_until(done, 3000, 0.016) >= 0; }
  // The admission answers in the order they arrived; other messages are left out.
  std::vector<std::string> statuses(const Raw& raw) const {
    std::vector<std::string> out;
    for (const json& m : raw.received) {
      if (m["type"] == "admission") out.push_back(m["status"]);
    }
    return out;
  }
};

TEST(RoomAdmission, AQuickRoomSeatsAtOnceAndNeverSaysPending) {
  Lobby lobby("quick");
  Node& client = lobby.world.enet_client(joined("quick"));
  // The quick room's hello carries the queue key.
  ASSERT_TRUE(lobby.wait([&] { return client.room->established(); }));
  EXPECT_TRUE(client.statuses.empty());
  EXPECT_EQ(lobby.host->room->authority()->occupied_count(), 2);

  // A room over the service ends through the gateway's leave, once.
  lobby.host->room->close();
  // The second close must do nothing, so the gateway is left once and not twice.
  lobby.host->room->close();
  EXPECT_EQ(lobby.gateway->left, 1);
  EXPECT_FALSE(lobby.host->room->has_peer());
  EXPECT_TRUE(lobby.host->failures.empty());
}

TEST(RoomAdmission, ARequestIsPendingOnceRecordedAndOnceForTheSameHelloAgain) {
  Lobby lobby("request", "ffa3");
  Node& client = lobby.join("request");
  ASSERT_TRUE(lobby.wait([&] { return !client.statuses.empty(); }));
  EXPECT_EQ(client.statuses, std::vector<QString>{"pending"});
  EXPECT_TRUE(client.room->request_pending());
  ASSERT_EQ(lobby.host->room->applicants().size(), 1u);
  EXPECT_EQ(lobby.host->room->applicants()[0].puid, "puid-2");
  EXPECT_GE(lobby.host->request_changes, 1);

  // The second peer to join, with the same hello under two message numbers. Each hello is answered
  // with "pending", but the list grows by one: 2 applicants in all, the client and this peer.
  Raw& twice = lobby.world.enet_raw();
  World::send(twice, public_hello(card("مرتين"), REQUEST), 1);
  World::send(twice, public_hello(card("مرتين"), REQUEST), 2);
  ASSERT_TRUE(lobby.wait([&] { return lobby.statuses(twice).size() == 2; }));
  EXPECT_EQ(lobby.statuses(twice), (std::vector<std::string>{"pending", "pending"}));
  EXPECT_EQ(lobby.host->room->applicants().size(), 2u);
}

TEST(RoomAdmission, TheSameProductIdTwiceIsIgnoredWithoutAReply) {
  Lobby lobby("request", "ffa4");
  // Peer 3 now has the same product user id as peer 2. It must be mapped before the second client
  // joins, since the hello is judged by that id.
  lobby.gateway->puids[3] = "puid-2";
  Node& first = lobby.join("request");
  ASSERT_TRUE(lobby.wait([&] { return !first.statuses.empty(); }));
  Node& second = lobby.join("request");
  // The missing reply means something only once the host has heard from peer 3; the 200 ms after
  // it give a wrong reply time to show.
  ASSERT_TRUE(lobby.wait([&] { return lobby.host->room->last_seen(3).has_value(); }));
  lobby.world.run_until([] { return false; }, 200, 0.016);
  EXPECT_TRUE(second.statuses.empty());
  EXPECT_TRUE(second.failures.empty());
  EXPECT_EQ(lobby.host->room->applicants().size(), 1u);
}

TEST(RoomAdmission, ApprovalAtThirtySecondsFailsAndThatFrameSendsExpired) {
  Lobby lobby("request");
  Node& client = lobby.join("request");
  ASSERT_TRUE(lobby.wait([&] { return !client.statuses.empty(); }));
  const RoomApplicant applicant = lobby.host->room->applicants().at(0);
  // Stops the admission clock from following the frames, so it can be put exactly on the expiry
  // time. At that very millisecond the request no longer counts as open.
  lobby.world.admission_follows = false;
  lobby.world.admission_ms = applicant.expires;
  EXPECT_FALSE(lobby.host->room->approve_applicant(applicant.peer, applicant.request_id));
  // Nothing but the passing of frames is needed here: the host itself sends the expiry and removes
  // the member.
  ASSERT_TRUE(lobby.wait([&] { return !client.failures.empty(); }));
  EXPECT_TRUE(client.failed_with(texts::EXPIRED));
  const auto& removals = lobby.gateway->removals;
  EXPECT_NE(std::find(removals.begin(), removals.end(), std::pair<int, std::string>{2, "puid-2"}), removals.end());
  EXPECT_TRUE(lobby.host->failures.empty());
}

TEST(RoomAdmission, ARejectedRequestCannotBeApprovedInTheSameFrame) {
  Lobby lobby("request");
  Node& client = lobby.join("request");
  ASSERT_TRUE(lobby.wait([&] { return !client.statuses.empty(); }));
  const RoomApplicant applicant = lobby.host->room->applicants().at(0);
  // A request id that does not match leaves the applicant as it was; the rejection on the next
  // line still finds it.
  EXPECT_FALSE(lobby.host->room->approve_applicant(applicant.peer, "ffffffffffffffffffffffffffffffff"));
  EXPECT_TRUE(lobby.host->room->reject_applicant(applicant.peer, applicant.request_id));
  // No frame has passed since the rejection, so the refusal must take effect inside
  // reject_applicant and not when the answer is sent.
  EXPECT_FALSE(lobby.host->room->approve_applicant(applicant.peer, applicant.request_id));
  ASSERT_TRUE(lobby.wait([&] { return !client.failures.empty(); }));
  EXPECT_TRUE(client.failed_with(texts::REJECTED));
  EXPECT_TRUE(lobby.gateway->removed.contains("puid-2"));
  EXPECT_EQ(lobby.host->room->authority()->occupied_count(), 1);
}

TEST(RoomAdmission, TheLastSeatPublishesClosedBeforeItIsTakenAndTheNextHelloIsClosed) {
  Lobby lobby("request");
  Node& client = lobby.join("request");
  ASSERT_TRUE(lobby.wait([&] { return !client.statuses.empty(); }));
  const RoomApplicant applicant = lobby.host->room->applicants().at(0);
  ASSERT_TRUE(lobby.host->room->approve_applicant(applicant.peer, applicant.request_id));
  ASSERT_FALSE(lobby.gateway->published.empty());
  // The first publication already says closed with 2 players, while the fake gateway saw 1
  // occupied seat at that moment. In the other order the room would be listed as open for a time
  // with no seat left.
  EXPECT_EQ(lobby.gateway->published.front(), (std::pair<bool, int>{false, 2}));
  EXPECT_EQ(lobby.gateway->occupied_at_publish.front(), 1);  // before the seat was taken
  ASSERT_TRUE(lobby.wait([&] { return client.room->established(); }));
  EXPECT_FALSE(client.room->request_pending());

  Node& late = lobby.join("request");
  ASSERT_TRUE(lobby.wait([&] { return !late.failures.empty(); }));
  EXPECT_TRUE(late.failed_with(texts::CLOSED));
  // Waited for and not checked at once, because the removal may come in a later frame than the
  // answer the client saw.
  ASSERT_TRUE(lobby.wait([&] { return lobby.gateway->removed.contains("puid-3"); }));
}

TEST(RoomAdmission, AnInvalidPublicHelloGetsTheErrorAndIsRemoved) {
  struct Row {
    const char* name;
    json hello;
  };
  // Each hello is valid but for one value: the id has 31 digits instead of 32, or the lobby or the
  // schema is another.
  const std::vector<Row> rows = {
      {"a 31-character request id", public_hello(card("أ"), REQUEST.substr(1))},
      {"another lobby", public_hello(card("ب"), REQUEST, "lobby-2")},
      {"another schema", [] {
         json h = public_hello(card("ج"), REQUEST);
         h["public_schema"] = "QV31/1";
         return h;
       }()},
  };
  Lobby lobby("request", "ffa4");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    Raw& raw = lobby.world.enet_raw();
    // The rows share one lobby, so row i is the peer numbered 2 + i and its member id follows from
    // that.
    const std::string puid = "puid-" + std::to_string(2 + i);
    World::send(raw, rows[i].hello, 1);
    ASSERT_TRUE(lobby.wait([&] { return lobby.gateway->removed.contains(puid); }));
    ASSERT_EQ(raw.received.size(), 1u);
    EXPECT_EQ(raw.received[0], json({{"type", "error"}, {"message", std::string(texts::INCOMPATIBLE)}}));
  }
  EXPECT_TRUE(lobby.host->room->applicants().empty());
  EXPECT_TRUE(lobby.host->failures.empty());
}

TEST(RoomAdmission, AComputerSeatMayNotTakeThePlaceOfAWaitingApplicant) {
  Lobby lobby("request", "ffa4");
  Node& seated = lobby.join("request");
  ASSERT_TRUE(lobby.wait([&] { return !seated.statuses.empty(); }));
  // The first client is peer 2. Once approved it holds a seat, which leaves two of the four for
  // the two clients that join next.
  ASSERT_TRUE(lobby.host->room->approve_applicant(2, lobby.host->room->applicants().at(0).request_id));
  Node& waiting = lobby.join("request");
  Node& also = lobby.join("request");
  ASSERT_TRUE(lobby.wait([&] { return !waiting.statuses.empty() && !also.statuses.empty(); }));
  online_room& room = *lobby.host->room;
  const auto seat_type = [&](int seat) { return room.state()["seat_types"][static_cast<std::size_t>(seat)]; };

  room.command("bot", json::array({2, true}));  // two humans and two requests fill four seats
  EXPECT_EQ(seat_type(2), "open");
  // Peer 4 joined last and its request is the last in the list. The list shrinks in a later frame,
  // hence the wait before the computer seat is tried again.
  ASSERT_TRUE(room.reject_applicant(4, room.applicants().back().request_id));
  ASSERT_TRUE(lobby.wait([&] { return room.applicants().size() == 1; }));
  room.command("bot", json::array({2, true}));
  EXPECT_EQ(seat_type(2), "ai");
  // Three players are the host, the approved client and the computer seat. The room stays open
  // because the fourth seat is still free for the remaining applicant.
  EXPECT_EQ(lobby.gateway->published.back(), (std::pair<bool, int>{true, 3}));
}

TEST(LanRoom, HostsOnAFreePortAndRefusesWhatItCannotReach) {
  World world;
  world.paced = true;
  Node& host = world.node(card("المضيف"));
  // Port 0 lets the system choose a free port, which port() then reports; the clients have to use
  // that one.
  ASSERT_EQ(host.room->host_lan("ranked", "duel", 0), transport_error::ok);
  ASSERT_NE(host.room->port(), 0);
  Node& client = world.node(card("ضيف"));
  ASSERT_EQ(client.room->join_lan("127.0.0.1", host.room->port()), transport_error::ok);
  ASSERT_GE(world.run_until([&] { return client.room->established(); }, 3000, 0.016), 0);
  EXPECT_EQ(host.room->authority()->phase(), "prepare");

  Node& spare = world.node(card("ثالث"));
  // A host name and an IPv6 address are both refused at the call, before a connection is started,
  // so the node has no peer afterwards.
  EXPECT_EQ(spare.room->join_lan("localhost", host.room->port()), transport_error::address_not_numeric);
  EXPECT_EQ(spare.room->join_lan("::1", host.room->port()), transport_error::address_not_numeric);
  EXPECT_FALSE(spare.room->has_peer());

  // A port nobody listens on: the room gives up at 20 s of its clock.
  Node& lost = world.node(card("تائه"));
  // ENet runs over UDP, so starting a connection succeeds even if nobody answers; the failure can
  // come only later, from the room's own time limit.
  ASSERT_EQ(lost.room->join_lan("127.0.0.1", static_cast<std::uint16_t>(host.room->port() + 1)), transport_error::ok);
  const std::int64_t start = world.now_ms;
  // Half-second steps keep the wait to 42 frames at most. A result of -1 would also fail the
  // comparison below, so a room that never gives up is caught.
  const std::int64_t at = world.run_until([&] { return !lost.failures.empty(); }, 21000, 0.5);
  EXPECT_GE(at - start, online_room::CONNECT_MS);
  EXPECT_TRUE(lost.failed_with(texts::NOT_CONNECTED));
  EXPECT_TRUE(host.failures.empty());
}

}  // namespace
}  // namespace brevanox::online_test
