// Rooms over the gateway: hosting, the four ways in, what each failure leaves
// in the service, leaving, clean-up, searches, acceptance and ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "online/core/room_framing.h"
#include "support_binding_calls.h"
#include "support_gateway.h"

namespace brevanox::testing_support {
namespace {

// Opens rooms on a host and a client gateway that share one in-memory service, then compares what
// the gateways report with what the service really holds. An open goes through login, then create
// and update for a host, or search and join for a client, and ends in a transport or an error
// text. Delays, failures and missing answers are set on the binding's knobs before the call they
// should hit. Nothing is answered until frames run, so the tests drive time with frame(), until()
// and open_now(). A room that was left counts as gone only when the service has confirmed it,
// which closing(), unreleased_lobbies() and cleanup_complete() make visible.
constexpr std::string_view PROTOCOL = room_framing::PROTOCOL;

// Accepts exactly 12 characters from 0-9 and A-F; a lower-case letter fails. The cast is needed
// because isdigit is undefined for a negative char.
bool upper_hex(std::string_view code) {
  return code.size() == 12 && std::all_of(code.begin(), code.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c)) != 0 || (c >= 'A' && c <= 'F');
         });
}

// A host and a client device; the host's room open.
class room_test : public gateway_test {
 public:
  // Both devices are made before any test body runs. The references are kept for the whole test,
  // so the fixture must not move a device when it adds another.
  room_test() : host(device("host")), client(device("client")) {}
  // Returns void because ASSERT_TRUE leaves by a plain return. A failed assertion ends this
  // helper, not the test that called it.
  void host_room(int capacity = 2) {
    hosted = open_now(*host.gateway, hosting(capacity));
    ASSERT_TRUE(hosted->transport) << host.gateway->error();
  }
  // Needs an open room on the host, since the lobby is dereferenced without a check.
  std::string lobby_id() const { return host.gateway->lobby()->id; }
  // Counts in the service and not in a gateway, so a member that a gateway forgot but did not
  // release still shows. A lobby that is gone counts as 0.
  std::size_t members() const {
    const auto lobby = world.lobby(lobby_id());
    return lobby ? lobby->members.size() : 0;
  }
  gateway_device& host;
  gateway_device& client;
  std::shared_ptr<OpenOutcome> hosted;
};

TEST_F(room_test, AHostedRoomIsALobbyOfTheRoomsBucketWithTheCodeAndAnOpenServer) {
  host_room(3);
  const auto lobby = world.lobby(lobby_id());
  ASSERT_TRUE(lobby);
  EXPECT_TRUE(upper_hex(host.gateway->code())) << host.gateway->code();
  EXPECT_EQ(lobby->bucket, "Brevanox10");
  EXPECT_EQ(lobby->members_max, 3);
  EXPECT_EQ(lobby->attributes.at("code"), host.gateway->code());
  EXPECT_EQ(lobby->attributes.at("protocol"), PROTOCOL);
  // The socket name is derived from the code, so a client that knows the code can reach the same
  // socket.
  EXPECT_EQ(host.gateway->transport()->socket_name(), "QV" + host.gateway->code());
  EXPECT_EQ(hosted->transport->status(), transport_status::connected);
  EXPECT_TRUE(host.gateway->is_owner());
  // The request carried no public settings, so the room must not be listed with any.
  EXPECT_FALSE(host.gateway->public_meta());
  EXPECT_FALSE(host.gateway->busy());
  EXPECT_EQ(host.gateway->error(), "");
}

TEST_F(room_test, AClientJoinsByATypedCodeAndOnlyTheHostIsAccepted) {
  host_room();
  std::string typed = host.gateway->code();
  // Lower case here, and the next line adds outer blanks and a gap in the middle: "0123AB4567CD"
  // would be typed as "  0123ab 4567cd" plus a tab. The gateway has to bring all of that back to
  // the stored form.
  std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto joined = open_now(*client.gateway, by_code("  " + typed.substr(0, 6) + " " + typed.substr(6) + "\t"));
  ASSERT_TRUE(joined->transport) << client.gateway->error();
  EXPECT_EQ(client.gateway->code(), host.gateway->code());
  EXPECT_FALSE(client.gateway->is_owner());
  // Both ends must agree, because the client can be connected before the host has counted its
  // peer.
  ASSERT_TRUE(until([&] {
    return joined->transport->status() == transport_status::connected &&
           hosted->transport->connected_peers().size() == 1;
  }));
  const std::string host_id = host.binding->current_product_user_id();
  const std::string client_id = client.binding->current_product_user_id();
  // The host is peer 1 and the first client is peer 2; the two lookups must be each other's
  // inverse.
  EXPECT_EQ(host.gateway->peer_puid(2), client_id);
  EXPECT_EQ(host.gateway->member_peer_id(client_id), 2);
  EXPECT_EQ(client.gateway->peer_puid(1), host_id);
  EXPECT_EQ(client.gateway->owner_product_user_id(), host_id);
  EXPECT_EQ(host.gateway->native_member_ids(), (std::vector<std::string>{host_id, client_id}));
  EXPECT_TRUE(host.gateway->member_authenticated(2, false));
  // With true as the second argument only the lobby's owner passes: the host as peer 1 does, the
  // client as peer 2 does not. Peer 7 is unknown and fails in any case.
  EXPECT_FALSE(host.gateway->member_authenticated(2, true));
  EXPECT_TRUE(client.gateway->member_authenticated(1, true));
  EXPECT_FALSE(host.gateway->member_authenticated(7, false));

  // A non-member asking the host, and a member that is not the owner asking
  // the client, both stay pending.
  const std::string stranger = world.made_up_user();
  // Uses the right socket name, so membership is the one thing that tells this request from a good
  // one.
  world.request_connection(stranger, host_id, "QV" + host.gateway->code());
  const std::string member = world.add_member(lobby_id());
  world.request_connection(member, client_id, "QV" + host.gateway->code());
  // Gives a wrong acceptance enough frames to happen before the lists are read.
  frame(30);
  EXPECT_EQ(host.gateway->transport()->pending_requests(), (std::vector<std::string>{stranger}));
  EXPECT_EQ(client.gateway->transport()->pending_requests(), (std::vector<std::string>{member}));
  EXPECT_EQ(hosted->transport->connected_peers(), (std::vector<int>{2}));

  // A member that leaves the lobby no longer passes the membership test.
  ASSERT_TRUE(world.drop_member(lobby_id(), client_id));
  EXPECT_FALSE(host.gateway->member_authenticated(2, false));
}

TEST_F(room_test, IdsInCapitalsFromTheServiceComeOutLowerCase) {
  // Set before any login, so the ids are in capitals from the first answer on.
  world.set_ids_upper_case(true);
  host_room();
  const auto joined = open_now(*client.gateway, by_code(host.gateway->code()));
  ASSERT_TRUE(joined->transport) << client.gateway->error();
  ASSERT_TRUE(until([&] { return joined->transport->status() == transport_status::connected; }));
  const std::string host_id = host.binding->current_product_user_id();
  const std::string client_id = client.binding->current_product_user_id();
  for (const auto& id : {host_id, client_id, client.gateway->owner_product_user_id(), host.gateway->peer_puid(2),
                         client.gateway->peer_puid(1)}) {
    EXPECT_TRUE(canonical_text(id)) << id;
    // Asked separately, so that a missing id cannot pass for one in the right form.
    EXPECT_FALSE(id.empty());
  }
  for (const auto& id : host.gateway->native_member_ids()) EXPECT_TRUE(canonical_text(id)) << id;
  // Two ids from different calls compare equal only if both were brought to the same case.
  EXPECT_EQ(client.gateway->owner_product_user_id(), host_id);
  EXPECT_TRUE(host.gateway->member_authenticated(2, false));
  EXPECT_TRUE(client.gateway->member_authenticated(1, true));
  EXPECT_EQ(host.gateway->member_peer_id(client_id), 2);
}

// One way into the host's room. An empty arrange means nothing to prepare, and members_after is 1
// when the host is alone and 2 when the client got in.
struct OpenCase {
  const char* name;
  std::function<void(room_test&)> arrange;  // after the host's room is open
  std::function<OpenRoomRequest(room_test&)> request;
  std::string_view error;
  std::size_t members_after;  // in the host's lobby
};

// Reads the code when the request is built and not when the table is, because the room of each
// round gets its own code.
OpenRoomRequest code_of(room_test& t) { return gateway_test::by_code(t.host.gateway->code()); }

TEST_F(room_test, EveryWayInAndEveryFailurePoint) {
  // The failed search is armed four times, since a code search is tried four times before the open
  // gives up; fewer failures would let a later try succeed. In the refused transport row the
  // client has already joined, so a count of 1 shows that it left again.
  const std::vector<OpenCase> cases = {
      {"code", {}, code_of, "", 2},
      {"code, found shuffled, twice and with keys in capitals",
       [](room_test& t) {
         // These knobs stay on until they are reset, which the loop does after each row.
         auto& search = t.client.binding->search_knobs();
         search = {true, true, true};
       },
       code_of, "", 2},
      {"code, join failed", [](room_test& t) { t.client.binding->knobs(binding_kind::JoinLobby).fail_next = 1; },
       code_of, gateway_texts::OPEN_FAILED, 1},
      {"code, search failed", [](room_test& t) { t.client.binding->knobs(binding_kind::SearchLobbies).fail_next = 4; },
       code_of, gateway_texts::OPEN_FAILED, 1},
      {"code, two lobbies",
       [](room_test& t) {
         // A second lobby with the same code and protocol makes the code ambiguous, and the
         // gateway has to refuse instead of picking one.
         PlantedLobby twin;
         twin.attributes = {{"code", t.host.gateway->code()}, {"protocol", std::string(PROTOCOL)}};
         t.world.plant_lobby(twin);
       },
       code_of, gateway_texts::OPEN_FAILED, 1},
      {"code, transport refused",
       [](room_test& t) { t.world.refuse_socket("QV" + t.host.gateway->code()); }, code_of,
       gateway_texts::TRANSPORT_FAILED, 1},
      {"code of 11 characters", {}, [](room_test&) { return by_code("0123456789A"); }, gateway_texts::CODE_FORM, 1},
      {"code with a letter past F", {}, [](room_test&) { return by_code("0123456789AG"); }, gateway_texts::CODE_FORM, 1},
      {"invitation",
       [](room_test& t) {
         // Sent through the host's binding directly; the frames after it let the invitation reach
         // the client before the request looks it up.
         t.host.binding->send_invite({"invite", t.host.binding->current_product_user_id()}, t.lobby_id(),
                                     t.client.binding->current_product_user_id());
         t.frame(5);
       },
       [](room_test& t) {
         OpenRoomRequest r;
         const std::string me = t.client.binding->current_product_user_id();
         // The count is checked first, so an invitation that did not arrive ends as a refused open
         // and not as a read past the list.
         r.invite_id = t.client.binding->invite_count(me) > 0 ? t.client.binding->invite_id_by_index(me, 0) : "none";
         return r;
       },
       "", 2},
      {"invitation of 257 characters", {},
       [](room_test&) {
         OpenRoomRequest r;
         // One character past the accepted length, so it is refused for its form before the
         // service is asked.
         r.invite_id = std::string(257, 'a');
         return r;
       },
       gateway_texts::INVITE_GONE, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The client signs in first, so a case can aim at it.
    ASSERT_TRUE(login(*client.gateway));
    host_room();
    // Calling an empty std::function throws, so rows without preparation are skipped.
    if (c.arrange) c.arrange(*this);
    // Attached after the preparation, so the log holds only what the open itself caused.
    completion_log log(*client.binding);
    const auto joined = open_now(*client.gateway, c.request(*this));
    EXPECT_EQ(client.gateway->error(), c.error);
    EXPECT_EQ(joined->transport != nullptr, c.error.empty());
    EXPECT_FALSE(client.gateway->busy());
    // A failed open may still be leaving the lobby when it answers; a few frames let the service
    // catch up before the count.
    frame(5);
    EXPECT_EQ(members(), c.members_after);
    // A malformed code or invitation has to be refused locally, without a search or a join.
    if (c.error == gateway_texts::CODE_FORM || c.error == gateway_texts::INVITE_GONE) {
      EXPECT_TRUE(log.of(binding_kind::SearchLobbies).empty());
      EXPECT_TRUE(log.of(binding_kind::JoinLobby).empty());
    }
    client.binding->search_knobs() = {};
    if (c.error.empty()) {
      // While the client is in a room there is still something to release, so clean-up cannot be
      // complete yet.
      EXPECT_FALSE(client.gateway->cleanup_complete());
      client.gateway->leave();
      frame(5);
      EXPECT_EQ(members(), 1u);
    } else {
      EXPECT_TRUE(client.gateway->cleanup_complete());
    }
    // Ends this round's room, so the next row starts with a new lobby and the client finds no
    // leftover of this one.
    host.gateway->leave();
    frame(5);
    // Only the planted lobbies stay.
    for (const auto& lobby : world.lobbies()) EXPECT_FALSE(same_id(lobby.owner, host.binding->current_product_user_id()));
    EXPECT_TRUE(host.gateway->cleanup_complete());
  }
}

TEST_F(room_test, OpensWaitForEachOtherAndANewRoomEndsTheOldOne) {
  const auto first = open(*host.gateway, hosting());
  // Asked for before the first has run, so both wait in line on one gateway.
  const auto second = open(*host.gateway, hosting());
  ASSERT_TRUE(until([&] { return first->answered && second->answered; }));
  ASSERT_TRUE(first->transport);
  ASSERT_TRUE(second->transport) << host.gateway->error();
  // The first open does succeed, and the second then closes its transport. The caller still holds
  // that transport and learns of the end from its status.
  EXPECT_EQ(first->transport->status(), transport_status::disconnected);
  EXPECT_EQ(second->transport->status(), transport_status::connected);
  // The old lobby is destroyed in the background; counting before that is answered could find two.
  ASSERT_TRUE(until([&] { return host.gateway->closing() == 0; }));
  ASSERT_EQ(world.lobbies().size(), 1u);
  EXPECT_EQ(world.lobbies()[0].id, lobby_id());
}

TEST_F(room_test, HostFailuresLeaveNoLobby) {
  struct Case {
    binding_kind kind;
  };
  // The two kinds fail at different depths. Without CreateLobby there is nothing to undo; when
  // UpdateLobby fails the lobby already exists and has to be destroyed.
  for (const auto kind : {binding_kind::CreateLobby, binding_kind::UpdateLobby}) {
    SCOPED_TRACE(kind_name(kind));
    ASSERT_TRUE(login(*host.gateway));
    host.binding->knobs(kind).fail_next = 1;
    const auto outcome = open_now(*host.gateway, hosting());
    EXPECT_FALSE(outcome->transport);
    EXPECT_EQ(host.gateway->error(), gateway_texts::OPEN_FAILED);
    EXPECT_FALSE(host.gateway->busy());
    // The open answers before the undo is finished, so the lobby list is read only after clean-up.
    ASSERT_TRUE(until([&] { return host.gateway->cleanup_complete(); }));
    EXPECT_TRUE(world.lobbies().empty());
  }
}

TEST_F(room_test, APublicHostListsItsRoomAndARowIsJoinedWhileItStaysOpen) {
  RoomSettings settings;
  // Differs from the good request below only in its capacity of 3, so the capacity is what makes
  // the public room invalid. It is refused before a lobby is made.
  OpenRoomRequest bad = hosting(3);
  bad.public_settings = settings.to_json();
  bad.public_flow = "request";
  bad.nickname = "Host";
  EXPECT_FALSE(open_now(*host.gateway, bad)->transport);
  EXPECT_EQ(host.gateway->error(), gateway_texts::PUBLIC_INVALID);
  EXPECT_TRUE(world.lobbies().empty());

  OpenRoomRequest good = bad;
  good.capacity = 2;
  hosted = open_now(*host.gateway, good);
  ASSERT_TRUE(hosted->transport) << host.gateway->error();
  ASSERT_TRUE(host.gateway->public_meta());
  EXPECT_EQ(host.gateway->public_meta()->flow, "request");
  EXPECT_TRUE(host.gateway->admission_open());

  ASSERT_TRUE(login(*client.gateway));
  // Copies the lobby as it is now, the way a list shows it. Later changes in the service do not
  // reach the copy, which the stale row below depends on.
  const auto row_of = [&] {
    auto details = std::make_shared<LobbyDetails>(*world.lobby(lobby_id()));
    OpenRoomRequest r;
    r.selected = details;
    return r;
  };
  OpenRoomRequest closed = row_of();
  auto changed = std::make_shared<LobbyDetails>(*world.lobby(lobby_id()));
  // Changes the copy alone; the real lobby stays open. The row itself says closed, so it is turned
  // down with ROW_CHANGED.
  changed->attributes["qv_state"] = "closed";
  closed.selected = changed;
  EXPECT_FALSE(open_now(*client.gateway, closed)->transport);
  EXPECT_EQ(client.gateway->error(), gateway_texts::ROW_CHANGED);

  // A row that closed after it was listed: joined, found changed, left.
  OpenRoomRequest listed = row_of();
  // The row was copied while the room was open and the service changes afterwards. The gateway can
  // notice this only once it has joined, hence a different error and a lobby to leave.
  host.binding->update_lobby({"close", host.binding->current_product_user_id()}, lobby_id(), {{"qv_state", "closed"}});
  EXPECT_FALSE(open_now(*client.gateway, listed)->transport);
  EXPECT_EQ(client.gateway->error(), gateway_texts::OPEN_FAILED);
  ASSERT_TRUE(until([&] { return client.gateway->cleanup_complete(); }));
  EXPECT_EQ(members(), 1u);
  host.binding->update_lobby({"open", host.binding->current_product_user_id()}, lobby_id(), {{"qv_state", "open"}});
  // Lets the reopening take effect before a new row is copied and joined.
  frame(2);

  const auto joined = open_now(*client.gateway, row_of());
  ASSERT_TRUE(joined->transport) << client.gateway->error();
  ASSERT_TRUE(client.gateway->public_meta());
  EXPECT_EQ(client.gateway->public_meta()->id, lobby_id());
  EXPECT_EQ(members(), 2u);
}

TEST_F(room_test, ALobbyThatTurnsOutIncompatibleIsLeftAtOnce) {
  ASSERT_TRUE(login(*client.gateway));
  PlantedLobby other;
  // Code and protocol both fit; the bucket is the only thing that differs.
  other.bucket = "Other10";
  other.attributes = {{"code", "00112233AABB"}, {"protocol", std::string(PROTOCOL)}};
  // Found with its keys in capitals, as some services give them.
  client.binding->search_knobs().keys_upper_case = true;
  const std::string planted = world.plant_lobby(other);
  const auto joined = open_now(*client.gateway, by_code("00112233aabb"));
  EXPECT_FALSE(joined->transport);
  EXPECT_EQ(client.gateway->error(), gateway_texts::INCOMPATIBLE);
  ASSERT_TRUE(until([&] { return client.gateway->cleanup_complete(); }));
  // The planted lobby keeps its single member, so the client that joined to look is out again.
  EXPECT_EQ(world.lobby(planted)->members.size(), 1u);
}

TEST_F(room_test, AnotherIdentityThanTheTransportsRefusesWithTheRestartText) {
  // A room binds the P2P runtime to the guest for the run.
  host_room();
  host.gateway->leave();
  ASSERT_TRUE(until([&] { return host.gateway->cleanup_complete(); }));
  // Leaving the room does not undo the binding to the first user, so a different current user must
  // be refused even with no room open.
  host.binding->set_current(world.made_up_user(), "");
  EXPECT_FALSE(open_now(*host.gateway, hosting())->transport);
  EXPECT_EQ(host.gateway->error(), gateway_texts::IDENTITY_CHANGED);
  EXPECT_TRUE(world.lobbies().empty());
  EXPECT_FALSE(host.gateway->busy());
}

TEST_F(room_test, CodeSearchesStartThreeSecondsApartOnTheSearchClock) {
  ASSERT_TRUE(login(*client.gateway));
  std::vector<std::int64_t> starts;
  const auto outcome = open(*client.gateway, by_code("0123456789AB"));
  ASSERT_TRUE(until([&] {
    // Sampled every frame: a changed time means a new search has started. The value is negative
    // until the first search, and the empty check must come first because back() needs an element.
    if (starts.empty() || starts.back() != client.gateway->last_search_ms()) {
      if (client.gateway->last_search_ms() >= 0) starts.push_back(client.gateway->last_search_ms());
    }
    return outcome->answered;
  }));
  ASSERT_EQ(starts.size(), 4u);
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 3000) << i;
  // Four searches have three gaps. Each may run up to 100 ms over its 3000, which gives 9300 in
  // all.
  EXPECT_LT(starts.back() - starts.front(), 3 * 3000 + 3 * 100);
  EXPECT_EQ(client.gateway->error(), gateway_texts::OPEN_FAILED);

  // A later search waits for the spacing too, even on a slow clock.
  search_ms = client.gateway->last_search_ms() + 1000;
  const auto again = open(*client.gateway, by_code("0123456789AB"));
  frame(60);
  EXPECT_EQ(client.gateway->last_search_ms(), starts.back());
  // Leaving has to answer an open that is only waiting for its turn, and without sending the
  // search it was waiting for.
  client.gateway->leave();
  ASSERT_TRUE(until([&] { return again->answered; }));
  EXPECT_FALSE(again->transport);
  EXPECT_EQ(client.gateway->last_search_ms(), starts.back());
}

TEST_F(room_test, LeaveDuringEachWaitReleasesWhatWasMade) {
  struct Case {
    const char* name;
    bool hosting;
    binding_kind slow;
  };
  for (const auto& c : {Case{"login", true, binding_kind::Login}, Case{"create", true, binding_kind::CreateLobby},
                        Case{"update", true, binding_kind::UpdateLobby},
                        Case{"search", false, binding_kind::SearchLobbies},
                        Case{"join", false, binding_kind::JoinLobby}}) {
    SCOPED_TRACE(c.name);
    // A world per case, so the lobby counts start from nothing.
    memory_world own;
    gateway_device h(own, loop, "h", clocks());
    gateway_device j(own, loop, "j", clocks());
    std::string code;
    if (!c.hosting) {
      auto made = open_now(*h.gateway, hosting());
      ASSERT_TRUE(made->transport);
      code = h.gateway->code();
    }
    gateway_device& d = c.hosting ? h : j;
    // Forty ticks of delay against the ten frames below leave the call unanswered when leave()
    // comes.
    d.binding->knobs(c.slow).delay_ticks = 40;
    // 0 when hosting, and 1 when joining, where the host's room is already there. The same number
    // must be found again after the leave.
    const std::size_t before = own.lobbies().size();
    const auto outcome = open(*d.gateway, c.hosting ? hosting() : by_code(code));
    frame(10);
    EXPECT_TRUE(d.gateway->busy());
    d.gateway->leave();
    // The answer to the caller and the release are separate events, and both have to arrive.
    ASSERT_TRUE(until([&] { return outcome->answered && d.gateway->cleanup_complete(); }));
    EXPECT_FALSE(outcome->transport);
    // An open that was given up by leave() is answered without a transport, but it is not an
    // error.
    EXPECT_EQ(d.gateway->error(), "");
    EXPECT_FALSE(d.gateway->busy());
    EXPECT_EQ(own.lobbies().size(), before);
    if (!c.hosting) {
      EXPECT_EQ(own.lobbies()[0].members.size(), 1u);
    }
    // The fixture's list outlasts this round's world and devices, so it is emptied before they are
    // destroyed.
    polled.clear();
  }
}

TEST_F(room_test, AFailedDestroyBlocksOpensUntilALaterLeaveReleasesIt) {
  host_room();
  host.binding->knobs(binding_kind::DestroyLobby).fail_next = 1;
  host.gateway->leave();
  // closing() counts attempts still running. It falls to 0 on failure too, and the lobby then
  // moves to the unreleased ones.
  ASSERT_TRUE(until([&] { return host.gateway->closing() == 0; }));
  EXPECT_EQ(host.gateway->unreleased_lobbies(), 1u);
  EXPECT_EQ(world.lobbies().size(), 1u);
  EXPECT_FALSE(host.gateway->cleanup_complete());

  std::optional<bool> cleaned;
  // With no attempt running there is nothing to wait for, so the answer is false within a frame
  // and not after the full waiting time.
  host.gateway->wait_for_cleanup([&](bool ok) { cleaned = ok; });
  frame();
  // An optional without a value is not equal to false, so this also checks that the callback ran.
  EXPECT_EQ(cleaned, false);

  EXPECT_FALSE(open_now(*host.gateway, hosting())->transport);
  // An open must not make a second lobby while the first is still in the service.
  EXPECT_EQ(host.gateway->error(), gateway_texts::RELEASE_FAILED);
  EXPECT_EQ(world.lobbies().size(), 1u);

  // The armed failure is used up, so this leave tries the same lobby again and succeeds.
  host.gateway->leave();
  // Without the reset the earlier false would end the wait below at once.
  cleaned.reset();
  host.gateway->wait_for_cleanup([&](bool ok) { cleaned = ok; });
  ASSERT_TRUE(until([&] { return cleaned.has_value(); }));
  EXPECT_EQ(cleaned, true);
  EXPECT_TRUE(world.lobbies().empty());
  EXPECT_TRUE(open_now(*host.gateway, hosting())->transport);
}

TEST_F(room_test, WaitForCleanupGivesUpAfterItsTime) {
  host_room();
  // 1000 frames of 16 ms are about 16 s, far beyond the 2 s the wait is given.
  host.binding->knobs(binding_kind::DestroyLobby).delay_ticks = 1000;
  host.gateway->leave();
  std::optional<bool> cleaned;
  const std::int64_t started = now_ms;
  host.gateway->wait_for_cleanup([&](bool ok) { cleaned = ok; }, 2000);
  ASSERT_TRUE(until([&] { return cleaned.has_value(); }));
  EXPECT_EQ(cleaned, false);
  EXPECT_GE(now_ms - started, 2000);
  // The wait is checked once a frame, so it may end late by a few frames, but by less than 100 ms.
  EXPECT_LT(now_ms - started, 2100);
}

// Each awaited call with an answer that never comes: its flag clears once
// the request path's time-out has passed, and the next call works.
TEST_F(gateway_test, CallsThatAreNeverAnsweredEndAtTheTimeOut) {
  struct Case {
    const char* name;
    binding_kind kind;
    bool hosting;  // else joining a room by code
    // Only the search is repeated on its own, so it runs into the time-out four times; the other
    // kinds do so once.
    int calls = 1;  // calls that time out one after another
  };
  for (const auto& c : {Case{"device id", binding_kind::CreateDeviceId, true}, Case{"login", binding_kind::Login, true},
                        Case{"create", binding_kind::CreateLobby, true}, Case{"update", binding_kind::UpdateLobby, true},
                        Case{"search", binding_kind::SearchLobbies, false, 4}, Case{"join", binding_kind::JoinLobby, false},
                        Case{"destroy", binding_kind::DestroyLobby, true}}) {
    SCOPED_TRACE(c.name);
    memory_world own;
    gateway_device h(own, loop, "h", clocks());
    gateway_device j(own, loop, "j", clocks());
    std::string code;
    if (!c.hosting) {
      ASSERT_TRUE(open_now(*h.gateway, hosting())->transport);
      code = h.gateway->code();
    }
    gateway_device& d = c.hosting ? h : j;
    // Set after the host's room is open, so for the joining cases it affects the client alone.
    d.binding->knobs(c.kind).never = true;
    const std::int64_t started = now_ms;
    // Destroy is not part of an open, so its case needs a room first and is measured through
    // closing(). A destroy without an answer counts as unreleased.
    if (c.kind == binding_kind::DestroyLobby) {
      ASSERT_TRUE(open_now(*d.gateway, hosting())->transport);
      d.gateway->leave();
      ASSERT_TRUE(until([&] { return d.gateway->closing() == 0; }));
      EXPECT_EQ(d.gateway->unreleased_lobbies(), 1u);
    } else {
      const auto outcome = open(*d.gateway, c.hosting ? hosting() : by_code(code));
      // A higher frame limit, because four search time-outs follow each other.
      ASSERT_TRUE(until([&] { return outcome->answered; }, 10000));
      EXPECT_FALSE(outcome->transport);
      EXPECT_FALSE(d.gateway->error().empty());
    }
    const std::int64_t took = now_ms - started;
    EXPECT_GE(took, c.calls * service_request::REQUEST_TIMEOUT_MS);
    // Each call may add 1500 ms of delay and 100 ms of frame slack. With four calls the upper
    // bound is four time-outs plus 6400 ms.
    EXPECT_LE(took, c.calls * (service_request::REQUEST_TIMEOUT_MS + 1500 + 100));
    EXPECT_FALSE(d.gateway->busy());
    EXPECT_FALSE(d.gateway->login_busy());
    EXPECT_EQ(d.gateway->closing(), 0);
    d.binding->knobs(c.kind).never = false;
    // The lobby that was not released would block the next open, so it is released first, now that
    // destroy answers again.
    if (c.kind == binding_kind::DestroyLobby) d.gateway->leave();
    const auto next = open_now(*d.gateway, c.hosting ? hosting() : by_code(code));
    EXPECT_TRUE(next->transport) << d.gateway->error();
    polled.clear();
  }
}

TEST_F(gateway_test, ALobbyMadeAfterItsCallTimedOutIsReleasedAtOnce) {
  auto& d = device("host");
  ASSERT_TRUE(login(*d.gateway));
  // Answered after 2,500 frames of 16 ms: 40 s, past the time-out.
  d.binding->knobs(binding_kind::CreateLobby).delay_ticks = 2500;
  // Comes back at the time-out, while the answer with the new lobby is still on its way.
  const auto outcome = open_now(*d.gateway, hosting());
  EXPECT_FALSE(outcome->transport);
  EXPECT_EQ(d.gateway->error(), gateway_texts::OPEN_FAILED);
  EXPECT_EQ(world.lobbies().size(), 1u);  // the service made it at the call
  // The extra frames let the late answer arrive. The gateway no longer wants that lobby, yet it
  // has to destroy it, or it would stay in the service without a host.
  ASSERT_TRUE(until([&] { return world.lobbies().empty() && d.gateway->cleanup_complete(); }, 1000));
}

TEST_F(gateway_test, AnswersOfOtherCallersAndInsideTheCallAreNotTaken) {
  auto& d = device("host");
  for (const auto kind : {binding_kind::CreateDeviceId, binding_kind::Login, binding_kind::CreateLobby,
                          binding_kind::UpdateLobby}) {
    auto& k = d.binding->knobs(kind);
    // Surrounds the real answer with ones carrying other client data, another user or a result
    // that is not final, and then sends it twice. Taking any of these would move the open on too
    // early or run a step again.
    k.foreign_client_data = 2;
    k.foreign_user = 1;
    k.non_final_before = 1;
    k.twice = true;
  }
  // The answer comes before the call has returned, so the gateway cannot count on having finished
  // its own bookkeeping first.
  d.binding->knobs(binding_kind::CreateLobby).inside_call = true;
  const auto outcome = open_now(*d.gateway, hosting());
  EXPECT_TRUE(outcome->transport) << d.gateway->error();
  // A repeated step would show here as a second lobby.
  EXPECT_EQ(world.lobbies().size(), 1u);
}

}  // namespace
}  // namespace brevanox::testing_support
