// What every binding promises its callers, whatever service is behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "support_binding_calls.h"
#include "support_binding_world.h"

namespace brevanox::testing_support {
namespace {

constexpr std::string_view SOCKET = "QVABCDEF012345";

// toupper is undefined for negative values, hence the unsigned char. Digits stay as they are:
// "0a1f" becomes "0A1F".
std::string capitals(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Exactly 32 characters, digits or a to f; a single capital fails the id.
bool lower_hex_id(const std::string& id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

// Each test runs on a fresh world from its parameter. start() signs the devices in, and device,
// log and id share an index from then on. A call is tagged with its client data, the world is
// ticked, and the log is asked for the completion carrying that tag, so a tag must not be used
// twice on one device within a test.
class BindingContract : public ::testing::TestWithParam<binding_world_factory> {
 protected:
  void start(int devices) {
    world = GetParam().make({devices});
    for (int i = 0; i < devices; ++i) {
      // Signing in ticks the whole world, so devices already signed in keep running while the next
      // one waits for its answer.
      logs.push_back(std::make_unique<completion_log>(world->device(i)));
      ids.push_back(sign_in(world->device(i), [this] { world->tick(); }));
      ASSERT_FALSE(ids.back().empty()) << "device " << i << " could not sign in";
    }
  }
  void TearDown() override {
    // Each log was built on one of the world's devices, so the logs must go before the world does.
    logs.clear();
    world.reset();
  }
  service_binding& dev(int i) { return world->device(i); }
  completion_log& log(int i) { return *logs.at(static_cast<std::size_t>(i)); }
  // The index is checked: asking for a device that start() hasn't signed in throws instead of
  // making a call with a stray id.
  call_options as(int i, std::string client_data) { return {std::move(client_data), ids.at(static_cast<std::size_t>(i))}; }
  // Ticks until the call of that client data has its final answer; its result.
  binding_result await(int i, const std::string& client_data) {
    // EXPECT rather than ASSERT, as ASSERT can't be used in a function that returns a value. A
    // call without an answer yields TimedOut, which also satisfies an EXPECT_NE against Success,
    // but the failure recorded here still fails the test.
    EXPECT_TRUE(tick_until([this] { world->tick(); }, [&] { return log(i).final_for(client_data) != nullptr; }))
        << client_data << " never answered";
    const Completion* done = log(i).final_for(client_data);
    return done == nullptr ? binding_result::TimedOut : done->result;
  }
  // Waits through await and then looks the completion up again. The static stand-by keeps the
  // returned reference valid when no answer came, and callers then read a default Completion.
  const Completion& answer(int i, const std::string& client_data) {
    await(i, client_data);
    static const Completion none;
    const Completion* done = log(i).final_for(client_data);
    return done == nullptr ? none : *done;
  }
  // Ten ticks for effects that no tag can be awaited for: a second completion that shouldn't come,
  // or a connection request on its way to the other device.
  void settle() {
    for (int i = 0; i < 10; ++i) world->tick();
  }
  // A lobby is created without attributes, and a second call sets them, so a search can find it by
  // them only after the update has succeeded. Both calls must succeed for the returned id to be of
  // use.
  std::string host_lobby(int i, int capacity, const LobbyAttributes& attributes) {
    CreateLobbyOptions options;
    options.bucket_id = "Brevanox10";
    options.max_members = capacity;
    // The counter is raised once and shared by both tags, so the first lobby uses "create:1" and
    // "update:1". Without it a second lobby on the same device would be answered with the first
    // one's completion.
    const std::string tag = "create:" + std::to_string(++calls);
    dev(i).create_lobby(as(i, tag), options);
    const Completion& made = answer(i, tag);
    EXPECT_EQ(made.result, binding_result::Success);
    const std::string update = "update:" + std::to_string(calls);
    dev(i).update_lobby(as(i, update), made.payload.lobby_id, attributes);
    EXPECT_EQ(await(i, update), binding_result::Success);
    return made.payload.lobby_id;
  }
  // Draws its tag from the same counter as host_lobby: after one lobby the first search is
  // "search:2". At most 10 lobbies are asked for.
  std::vector<LobbyDetails> search(int i, const LobbyAttributes& filters) {
    const std::string tag = "search:" + std::to_string(++calls);
    dev(i).search_lobbies(as(i, tag), filters, 10);
    const Completion& found = answer(i, tag);
    EXPECT_EQ(found.result, binding_result::Success);
    return found.payload.lobbies;
  }

  std::unique_ptr<binding_world> world;
  std::vector<std::unique_ptr<completion_log>> logs;
  std::vector<std::string> ids;
  int calls = 0;
};

TEST_P(BindingContract, EveryCallHasOneFinalCompletionWithItsCallersDataAndUser) {
  start(3);
  // Ids are handed in upper case: they compare without case and come back canonical.
  const auto shout = [&](int i, std::string data) { return call_options{std::move(data), capitals(ids[static_cast<std::size_t>(i)])}; };
  // Empty while the table is built. The steps capture both by reference and read them only when
  // run, after create_lobby and query_invites have filled them in the loop below.
  std::string lobby;
  std::string invite;
  struct Step {
    const char* name;
    int device;
    std::function<void(const call_options&)> call;
  };
  // The order is a script, and each step relies on those before it. Device 0 owns the lobby,
  // device 1 joins and is kicked, and device 2 is invited, queries and rejects. Moving
  // reject_invite ahead of query_invites would pass an empty invite id, and destroy_lobby must
  // stay last.
  const std::vector<Step> steps = {
      {"create_device_id", 0, [&](const call_options& o) { dev(0).create_device_id(o, "Brevanox Linux"); }},
      {"create_lobby", 0,
       [&](const call_options& o) {
         CreateLobbyOptions options;
         options.bucket_id = "Brevanox10";
         options.max_members = 3;
         dev(0).create_lobby(o, options);
       }},
      {"update_lobby", 0, [&](const call_options& o) { dev(0).update_lobby(o, capitals(lobby), {{"code", "ABCDEF012345"}}); }},
      {"search_lobbies", 1, [&](const call_options& o) { dev(1).search_lobbies(o, {{"code", "ABCDEF012345"}}, 10); }},
      {"join_lobby", 1,
       [&](const call_options& o) {
         // Only the id is filled in, so joining must work without the rest of what a search would
         // have returned.
         LobbyDetails details;
         details.id = capitals(lobby);
         dev(1).join_lobby(o, details);
       }},
      {"send_invite", 0, [&](const call_options& o) { dev(0).send_invite(o, lobby, capitals(ids[2])); }},
      {"query_invites", 2, [&](const call_options& o) { dev(2).query_invites(o); }},
      {"reject_invite", 2, [&](const call_options& o) { dev(2).reject_invite(o, capitals(invite)); }},
      {"kick_member", 0, [&](const call_options& o) { dev(0).kick_member(o, lobby, capitals(ids[1])); }},
      {"leave_lobby", 1, [&](const call_options& o) { dev(1).leave_lobby(o, lobby); }},
      {"destroy_lobby", 0, [&](const call_options& o) { dev(0).destroy_lobby(o, capitals(lobby)); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::string tag = std::string(step.name) + ":caller";
    step.call(shout(step.device, tag));
    await(step.device, tag);
    // The first final completion has arrived by now. The extra ticks give a wrongly repeated one
    // time to show up before the count.
    settle();
    const auto mine = log(step.device).for_caller(tag);
    const auto finals = std::count_if(mine.begin(), mine.end(), [](const Completion& c) { return c.is_final; });
    ASSERT_EQ(finals, 1);
    const Completion& done = *log(step.device).final_for(tag);
    // The call was made with the id in capitals, yet the completion must name the user in
    // canonical form.
    EXPECT_EQ(done.local_user_id, ids[static_cast<std::size_t>(step.device)]);
    EXPECT_TRUE(operation_complete(done.result));
    // start() has already signed this device in, so a second device id is refused. That is the
    // right answer here, and the check for Success below must not see it.
    if (step.name == std::string("create_device_id")) {
      EXPECT_EQ(done.result, binding_result::DuplicateNotAllowed);
      continue;
    }
    // The second leave was the kicked member's: nothing left to leave.
    const bool ok = step.name == std::string("leave_lobby") ? done.result == binding_result::NotFound
                                                            : done.result == binding_result::Success;
    EXPECT_TRUE(ok) << result_name(done.result);
    // The ids are kept only after the step's result was checked, and the following steps take them
    // from here.
    if (step.name == std::string("create_lobby")) lobby = done.payload.lobby_id;
    if (step.name == std::string("query_invites")) invite = dev(2).invite_id_by_index(ids[2], 0);
  }
  // An empty id would mean that reject_invite never named a real invitation.
  EXPECT_FALSE(invite.empty());
}

TEST_P(BindingContract, OneCanonicalIdPerDeviceThenDuplicateNotAllowed) {
  start(2);
  for (const auto& id : ids) EXPECT_TRUE(lower_hex_id(id)) << id;
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(dev(0).current_product_user_id(), ids[0]);
  // Creating the id again is refused, but logging in again works and returns the same user, so a
  // device keeps its identity across logins.
  dev(0).create_device_id(as(0, "again"), "Brevanox Linux");
  EXPECT_EQ(await(0, "again"), binding_result::DuplicateNotAllowed);
  dev(0).login(as(0, "relogin"), {external_credential::DeviceidAccessToken, "", "Commander"});
  const Completion& relogin = answer(0, "relogin");
  EXPECT_EQ(relogin.result, binding_result::Success);
  EXPECT_EQ(relogin.payload.user_id, ids[0]);
  // Setting the current user in capitals must read back as the canonical id from sign-in.
  dev(0).set_current(capitals(ids[0]), "");
  EXPECT_EQ(dev(0).current_product_user_id(), ids[0]);
  dev(0).set_current(std::string(32, '0'), "");
  EXPECT_EQ(dev(0).current_product_user_id(), "") << "an all-zero id is none";
}

TEST_P(BindingContract, AttributesAreFoundByEqualityAndReadBackUnderLowerCaseKeys) {
  start(2);
  const LobbyAttributes attributes = {{"code", "ABCDEF012345"}, {"protocol", "Brevanox/0.12-round43"},
                                      {"qv_players", 2}, {"qv_open", true}};
  const std::string mine = host_lobby(0, 2, attributes);
  // This lobby shares the protocol with the first but not the code, so a filter on protocol alone
  // finds two and a filter on both finds one.
  host_lobby(1, 2, {{"code", "0123456789AB"}, {"protocol", "Brevanox/0.12-round43"}});

  const auto found = search(1, {{"code", "ABCDEF012345"}, {"protocol", "Brevanox/0.12-round43"}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].lobby_id(), mine);
  EXPECT_EQ(found[0].bucket_id(), "Brevanox10");
  EXPECT_EQ(found[0].owner_id(), ids[0]);
  // The text, number and flag values must each come back equal to what was set.
  for (const auto& [key, value] : attributes) EXPECT_EQ(found[0].attribute(key), value) << key;
  // canonical_id leaves a lower-case key unchanged, so equality shows that the key came back
  // without capitals.
  for (const auto& [key, value] : found[0].attributes) EXPECT_EQ(key, canonical_id(key)) << "key in capitals";

  EXPECT_EQ(search(1, {{"CODE", "ABCDEF012345"}}).size(), 1u) << "keys compare without case";
  // Number and flag filters must match as text filters do, and a lobby has to meet both.
  EXPECT_EQ(search(1, {{"qv_players", 2}, {"qv_open", true}}).size(), 1u);
  EXPECT_TRUE(search(1, {{"code", "abcdef012345"}}).empty()) << "values compare exactly";
  // Device 0 owns one of the two lobbies, so a search also returns the searcher's own.
  EXPECT_EQ(search(0, {{"protocol", "Brevanox/0.12-round43"}}).size(), 2u);
  EXPECT_TRUE(search(0, {{"protocol", "Brevanox/0.11"}}).empty());
}

TEST_P(BindingContract, MembersSlotsJoinLeaveKickAndDestroy) {
  start(3);
  const std::string lobby = host_lobby(0, 3, {{"code", "ABCDEF012345"}});
  const auto found = search(1, {{"code", "ABCDEF012345"}});
  ASSERT_EQ(found.size(), 1u);
  // The owner takes a slot: 3 - 1 = 2.
  EXPECT_EQ(found[0].available_slots(), 2);
  dev(1).join_lobby(as(1, "join1"), found[0]);
  EXPECT_EQ(await(1, "join1"), binding_result::Success);
  // The details still describe the lobby before device 1 joined. A search result may be out of
  // date in its members and still serve for joining.
  dev(2).join_lobby(as(2, "join2"), found[0]);
  EXPECT_EQ(await(2, "join2"), binding_result::Success);
  dev(1).join_lobby(as(1, "join1b"), found[0]);
  // Only Success is ruled out, here and for the other refusals in this test, so each service may
  // choose its own error.
  EXPECT_NE(await(1, "join1b"), binding_result::Success) << "a member joins once";

  const auto owner_view = dev(0).lobby_details(ids[0], lobby);
  ASSERT_TRUE(owner_view.has_value());
  EXPECT_TRUE(owner_view->is_owner(ids[0]));
  EXPECT_EQ(owner_view->members.size(), 3u);
  // With all three in, 3 - 3 = 0 slots are left, while max_members stays at 3.
  EXPECT_EQ(owner_view->available_slots(), 0);
  EXPECT_EQ(owner_view->max_members(), 3);
  // Membership is asked for in capitals, so has_member must compare without case; the member's
  // lookup below does the same with the lobby id.
  for (const auto& id : ids) EXPECT_TRUE(owner_view->has_member(capitals(id)));
  const auto member_view = dev(1).lobby_details(ids[1], capitals(lobby));
  ASSERT_TRUE(member_view.has_value());
  EXPECT_FALSE(member_view->is_owner(ids[1]));
  EXPECT_EQ(member_view->owner_id(), ids[0]);

  dev(1).kick_member(as(1, "kick-not-owner"), lobby, ids[2]);
  EXPECT_NE(await(1, "kick-not-owner"), binding_result::Success) << "only the owner kicks";
  dev(0).kick_member(as(0, "kick"), lobby, ids[2]);
  EXPECT_EQ(await(0, "kick"), binding_result::Success);
  // The kicked device made no call of its own, yet it must no longer see the lobby as valid.
  EXPECT_FALSE(dev(2).lobby_valid(ids[2], lobby));
  dev(1).leave_lobby(as(1, "leave"), lobby);
  EXPECT_EQ(await(1, "leave"), binding_result::Success);
  EXPECT_FALSE(dev(1).lobby_valid(ids[1], lobby));
  // Device 2 was kicked and device 1 left, so only the owner remains and 3 - 1 = 2 slots are open
  // again.
  EXPECT_EQ(dev(0).lobby_details(ids[0], lobby)->members, std::vector<std::string>{ids[0]});
  EXPECT_EQ(dev(0).lobby_details(ids[0], lobby)->available_slots(), 2);

  dev(1).destroy_lobby(as(1, "destroy-not-owner"), lobby);
  EXPECT_NE(await(1, "destroy-not-owner"), binding_result::Success);
  dev(0).destroy_lobby(as(0, "destroy"), lobby);
  EXPECT_EQ(await(0, "destroy"), binding_result::Success);
  // Once destroyed, the lobby is gone both from its owner's view and from searches by others.
  EXPECT_FALSE(dev(0).lobby_valid(ids[0], lobby));
  EXPECT_TRUE(search(1, {{"code", "ABCDEF012345"}}).empty());
}

TEST_P(BindingContract, AnInvitationGoesRoundTrip) {
  start(3);
  const std::string lobby = host_lobby(0, 3, {{"code", "ABCDEF012345"}});
  EXPECT_TRUE(dev(0).can_invite(ids[0], lobby));
  EXPECT_FALSE(dev(1).can_invite(ids[1], lobby)) << "not a member";
  dev(0).send_invite(as(0, "invite"), lobby, ids[1]);
  EXPECT_EQ(await(0, "invite"), binding_result::Success);
  // The sender's completion says nothing of when the other device hears of the invitation, so its
  // notice is awaited separately.
  ASSERT_TRUE(tick_until([this] { world->tick(); },
                         [&] { return !log(1).of(binding_kind::LobbyInviteReceived).empty(); }));
  // Copied rather than referenced, so it stays valid whatever of() returns and however the log
  // grows during the ticks below.
  const Completion received = log(1).of(binding_kind::LobbyInviteReceived).front();
  // The two users must not be mixed up: local_user_id is the invited one, payload.user_id the one
  // who sent it.
  EXPECT_EQ(received.local_user_id, ids[1]);
  EXPECT_EQ(received.payload.user_id, ids[0]);
  EXPECT_EQ(received.payload.lobby_id, lobby);
  ASSERT_FALSE(received.payload.invite_id.empty());

  dev(1).query_invites(as(1, "query"));
  EXPECT_EQ(await(1, "query"), binding_result::Success);
  ASSERT_EQ(dev(1).invite_count(ids[1]), 1u);
  // The id from the notice and the id from the query must name the same invitation. An index past
  // the end gives an empty id.
  EXPECT_EQ(dev(1).invite_id_by_index(ids[1], 0), received.payload.invite_id);
  EXPECT_EQ(dev(1).invite_id_by_index(ids[1], 1), "");
  const auto details = dev(1).copy_lobby_details_by_invite_id(capitals(received.payload.invite_id));
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->lobby_id(), lobby);
  // The details copied from the invitation are enough to join, without a search.
  dev(1).join_lobby(as(1, "join"), *details);
  EXPECT_EQ(await(1, "join"), binding_result::Success);
  EXPECT_TRUE(dev(0).lobby_details(ids[0], lobby)->has_member(ids[1]));

  // A second invitation, to device 2, follows the refusal path. Rejecting it must take it off the
  // count and leave its id without details.
  dev(0).send_invite(as(0, "invite2"), lobby, ids[2]);
  EXPECT_EQ(await(0, "invite2"), binding_result::Success);
  dev(2).query_invites(as(2, "query2"));
  EXPECT_EQ(await(2, "query2"), binding_result::Success);
  ASSERT_EQ(dev(2).invite_count(ids[2]), 1u);
  const std::string refused = dev(2).invite_id_by_index(ids[2], 0);
  dev(2).reject_invite(as(2, "reject"), refused);
  EXPECT_EQ(await(2, "reject"), binding_result::Success);
  EXPECT_EQ(dev(2).invite_count(ids[2]), 0u);
  EXPECT_FALSE(dev(2).copy_lobby_details_by_invite_id(refused).has_value());
}

// Packet 0 is the smallest, packet 1 the largest a socket carries.
std::vector<std::uint8_t> numbered_packet(int index, int way) {
  // Later sizes range from 1 to 1170. For index 2, way 1: 1 + 875 % 1170 = 876 bytes, starting 3,
  // 10, 17; way 0 gives 779 bytes starting at 2. A packet out of place or from the wrong direction
  // therefore doesn't match.
  const auto size = index == 0 ? 1u
                    : index == 1 ? service_binding::P2P_MAX_PACKET
                                 : static_cast<std::size_t>(1 + (index * 389 + way * 97) % 1170);
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((static_cast<std::size_t>(index) + i * 7u + static_cast<std::size_t>(way)) & 0xffu);
  return bytes;
}

TEST_P(BindingContract, PeerToPeerCarriesOrderedPacketsBothWaysAndNoticesTheClose) {
  start(2);
  EXPECT_TRUE(dev(0).p2p_available());
  EXPECT_EQ(dev(0).p2p_local_user_id(), "") << "unbound before its first use";
  ASSERT_EQ(dev(0).p2p_set_relay_control(relay_control::AllowRelays), binding_result::Success);
  ASSERT_EQ(dev(0).p2p_open_socket(SOCKET), binding_result::Success);
  EXPECT_EQ(dev(0).p2p_local_user_id(), ids[0]);
  ASSERT_EQ(dev(1).p2p_open_socket(SOCKET), binding_result::Success);
  // Connecting only asks. Device 0 hears of it as a request and must accept before either side
  // counts as connected.
  ASSERT_EQ(dev(1).p2p_connect(capitals(ids[0]), SOCKET), binding_result::Success);

  ASSERT_TRUE(tick_until([this] { world->tick(); },
                         [&] { return !log(0).of(binding_kind::P2PConnectionRequest).empty(); }));
  const Completion request = log(0).of(binding_kind::P2PConnectionRequest).front();
  EXPECT_EQ(request.payload.user_id, ids[1]);
  EXPECT_EQ(request.payload.socket_name, SOCKET);
  // An open socket and a waiting request aren't enough: until the accept, sending to that peer
  // finds no connection.
  EXPECT_EQ(dev(0).p2p_send(ids[1], SOCKET, numbered_packet(0, 0)), binding_result::NotFound) << "not accepted yet";
  ASSERT_EQ(dev(0).p2p_accept(request.payload.user_id, SOCKET), binding_result::Success);
  // Both ends get their own notice, possibly in different ticks, so the wait covers the two of
  // them.
  ASSERT_TRUE(tick_until([this] { world->tick(); }, [&] {
    return !log(0).of(binding_kind::P2PConnectionEstablished).empty() &&
           !log(1).of(binding_kind::P2PConnectionEstablished).empty();
  }));
  EXPECT_EQ(log(1).of(binding_kind::P2PConnectionEstablished).front().payload.user_id, ids[0]);

  EXPECT_EQ(dev(0).p2p_send(ids[1], SOCKET, {}), binding_result::InvalidParameters);
  // Neither an empty packet nor one of 1171 bytes is sent. As the first packet received must equal
  // packet 0, the comparison below also shows that neither was delivered.
  EXPECT_EQ(dev(0).p2p_send(ids[1], SOCKET, std::vector<std::uint8_t>(1171, 1)), binding_result::InvalidParameters);
  constexpr int PACKETS = 1000;
  // Indexed by the receiving end: got[1] holds what device 0 sent, got[0] what device 1 sent.
  std::vector<std::vector<std::vector<std::uint8_t>>> got(2);
  for (int i = 0; i < PACKETS; ++i) {
    ASSERT_EQ(dev(0).p2p_send(ids[1], SOCKET, numbered_packet(i, 0)), binding_result::Success);
    ASSERT_EQ(dev(1).p2p_send(capitals(ids[0]), SOCKET, numbered_packet(i, 1)), binding_result::Success);
    // Ticking once in 50 packets leaves a queue each way, so order is tested within a batch and
    // between batches.
    if (i % 50 == 49) world->tick();
  }
  ASSERT_TRUE(tick_until([this] { world->tick(); }, [&] {
    for (int end = 0; end < 2; ++end) {
      while (auto packet = dev(end).p2p_receive()) {
        // Each end must see the other as the sender, hence 1 - end, and in canonical form although
        // device 1 addresses its peer in capitals.
        EXPECT_EQ(packet->remote_id, ids[static_cast<std::size_t>(1 - end)]);
        EXPECT_EQ(packet->socket_name, SOCKET);
        got[static_cast<std::size_t>(end)].push_back(std::move(packet->bytes));
      }
    }
    return got[0].size() == PACKETS && got[1].size() == PACKETS;
  }));
  for (int i = 0; i < PACKETS; ++i) {
    ASSERT_EQ(got[1][static_cast<std::size_t>(i)], numbered_packet(i, 0)) << "host to client, packet " << i;
    ASSERT_EQ(got[0][static_cast<std::size_t>(i)], numbered_packet(i, 1)) << "client to host, packet " << i;
  }

  // One close is reported at both ends, and each notice names the other user with its own reason:
  // closed by the local user at device 0, by the peer at device 1.
  ASSERT_EQ(dev(0).p2p_close(ids[1], SOCKET), binding_result::Success);
  ASSERT_TRUE(tick_until([this] { world->tick(); }, [&] {
    return !log(0).of(binding_kind::P2PConnectionClosed).empty() && !log(1).of(binding_kind::P2PConnectionClosed).empty();
  }));
  EXPECT_EQ(log(0).of(binding_kind::P2PConnectionClosed).front().payload.user_id, ids[1]);
  EXPECT_EQ(log(0).of(binding_kind::P2PConnectionClosed).front().payload.close_reason, p2p_close_reason::ClosedByLocalUser);
  EXPECT_EQ(log(1).of(binding_kind::P2PConnectionClosed).front().payload.user_id, ids[0]);
  EXPECT_EQ(log(1).of(binding_kind::P2PConnectionClosed).front().payload.close_reason, p2p_close_reason::ClosedByPeer);
  // The end that didn't close has lost the connection too, so its send fails just as it did before
  // the accept.
  EXPECT_EQ(dev(1).p2p_send(ids[0], SOCKET, numbered_packet(1, 1)), binding_result::NotFound);
}

TEST_P(BindingContract, NothingInCapitalsLeavesTheBinding) {
  // Every log checks each id it is handed; here the reads without a completion.
  start(2);
  const std::string lobby = host_lobby(0, 2, {{"code", "ABCDEF012345"}});
  dev(0).send_invite(as(0, "invite"), lobby, ids[1]);
  await(0, "invite");
  dev(1).query_invites(as(1, "query"));
  await(1, "query");
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(canonical_text(dev(i).current_product_user_id()));
    EXPECT_TRUE(canonical_text(dev(i).current_account_id()));
  }
  // The details are dereferenced unchecked, which relies on host_lobby having made the lobby and
  // on device 0 being its owner.
  expect_canonical(*dev(0).lobby_details(ids[0], lobby));
  ASSERT_EQ(dev(1).invite_count(ids[1]), 1u);
  const std::string invite = dev(1).invite_id_by_index(ids[1], 0);
  EXPECT_TRUE(canonical_text(invite));
  expect_canonical(*dev(1).copy_lobby_details_by_invite_id(invite));
  for (const auto& found : search(1, {{"code", "ABCDEF012345"}})) expect_canonical(found);
  ASSERT_EQ(dev(0).p2p_open_socket(SOCKET), binding_result::Success);
  // Unlike in the packet test, device 1 doesn't open the socket first; connecting alone must do
  // for the exchange below.
  ASSERT_EQ(dev(1).p2p_connect(ids[0], SOCKET), binding_result::Success);
  EXPECT_TRUE(canonical_text(dev(1).p2p_local_user_id()));
  // The request needs ticks to reach device 0 before it can be accepted, and so do the accept and
  // then the packet. No notice is awaited here, so fixed ticks stand in for it.
  settle();
  ASSERT_EQ(dev(0).p2p_accept(ids[1], SOCKET), binding_result::Success);
  settle();
  ASSERT_EQ(dev(1).p2p_send(ids[0], SOCKET, std::vector<std::uint8_t>{1, 2, 3}), binding_result::Success);
  settle();
  const auto packet = dev(0).p2p_receive();
  ASSERT_TRUE(packet.has_value());
  EXPECT_TRUE(canonical_text(packet->remote_id));
}

// Each test runs once per factory, with the factory's name as its suffix, as in
// AnInvitationGoesRoundTrip/memory_capital_ids. Names must therefore be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Services, BindingContract, ::testing::ValuesIn(binding_world_factories()),
                         [](const auto& factory) { return factory.param.name; });

}  // namespace
}  // namespace brevanox::testing_support
