// Each knob of the in-memory service, one call, and what the caller sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "services/binding/memory/memory_binding.h"
#include "support_binding_calls.h"

namespace brevanox::testing_support {
namespace {

// Turns on one misbehaviour of the in-memory service at a time and checks what a caller of the
// binding then observes. The rows of a table supply three functions, arrange, call and check,
// which the parameterised test runs in that order on a newly built stage. A stage holds one
// memory_world shared by two signed-in bindings, records the completions they deliver with the
// frame of arrival, and moves both forward through its tick. State therefore passes between a
// row's functions through the stage alone. A separate test at the end captures the output streams
// while a platform is created and released.
constexpr std::string_view SOCKET = "QVABCDEF012345";
constexpr std::string_view CODE = "ABCDEF012345";
constexpr std::string_view PROTOCOL = "Brevanox/0.12-round43";

// Pairs a completion with the stage clock at delivery. Since the clock rises before the bindings
// tick, the first frame stamps 1, and 0 means delivery before any tick.
struct Arrival {
  int clock = 0;  // the frame it came in; 0 before the first
  Completion completion;
};

// Two signed-in devices on one service; a owns a lobby carrying CODE.
struct stage {
  explicit stage(bool capital_ids) {
    // Has to come before the sign-ins, because they already obtain ids from the world.
    world.set_ids_upper_case(capital_ids);
    a_id = sign_in(a, [this] { tick(); });
    b_id = sign_in(b, [this] { tick(); });
    clock = 0;
    for (const auto kind : {binding_kind::CreateLobby, binding_kind::DestroyLobby, binding_kind::LeaveLobby,
                            binding_kind::JoinLobby, binding_kind::SearchLobbies, binding_kind::P2PConnectionRequest,
                            binding_kind::P2PConnectionEstablished, binding_kind::P2PConnectionClosed}) {
      // The callbacks capture this, so a stage must stay at one address while its bindings can
      // deliver; the rows take it by reference for that reason.
      a.subscribe(kind, [this](const Completion& c) { a_seen.push_back({clock, c}); });
      b.subscribe(kind, [this](const Completion& c) { b_seen.push_back({clock, c}); });
    }
    lobby = make_lobby(a, a_id, {{"code", std::string(CODE)}, {"protocol", std::string(PROTOCOL)}});
    // Drops the completions of the set-up lobby and restarts the clock, so a row's first call is
    // made at frame 0 with nothing of a's recorded.
    a_seen.clear();
    clock = 0;
  }

  void tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      // Raised before the bindings tick, so completions delivered in this frame carry its number.
      ++clock;
      a.tick();
      b.tick();
    }
  }
  std::vector<Arrival> of(const std::vector<Arrival>& seen, std::string_view client_data) const {
    std::vector<Arrival> out;
    for (const auto& arrival : seen) {
      if (arrival.completion.client_data == client_data) out.push_back(arrival);
    }
    return out;
  }
  // Finds completions that client data cannot identify, such as connection notices or an answer
  // that belongs to another caller.
  std::vector<Arrival> of_kind(const std::vector<Arrival>& seen, binding_kind kind) const {
    std::vector<Arrival> out;
    for (const auto& arrival : seen) {
      if (arrival.completion.kind == kind) out.push_back(arrival);
    }
    return out;
  }
  // Issues the call without ticking, so a row can put several calls in flight and decides itself
  // how many frames pass.
  void create(std::string client_data) {
    CreateLobbyOptions options;
    options.bucket_id = "Brevanox10";
    options.max_members = 3;
    a.create_lobby({std::move(client_data), a_id}, options);
  }
  // Takes two calls, because the attributes go in through update_lobby once the lobby has an id.
  // It needs an owner that answers both, which holds in the constructor since rows set their knobs
  // later.
  std::string make_lobby(memory_binding& owner, const std::string& id, const LobbyAttributes& attributes) {
    completion_log log(owner);
    CreateLobbyOptions options;
    options.bucket_id = "Brevanox10";
    options.max_members = 3;
    owner.create_lobby({"make", id}, options);
    tick_until([this] { tick(); }, [&] { return log.final_for("make") != nullptr; });
    const std::string made = log.final_for("make")->payload.lobby_id;
    owner.update_lobby({"attributes", id}, made, attributes);
    tick_until([this] { tick(); }, [&] { return log.final_for("attributes") != nullptr; });
    return made;
  }
  binding_result run(memory_binding& device, const std::function<void(const call_options&)>& call,
                     const std::string& client_data, const std::string& id) {
    // A new log for each call means that reusing the same client data cannot match the answer to
    // an earlier call.
    completion_log log(device);
    call({client_data, id});
    tick_until([this] { tick(); }, [&] { return log.final_for(client_data) != nullptr; });
    // TimedOut is this helper's own result for a call with no final completion after 200 rounds;
    // non-final completions do not end the wait.
    return log.final_for(client_data) == nullptr ? binding_result::TimedOut : log.final_for(client_data)->result;
  }
  void join_b() {
    LobbyDetails details;
    // The id is the one field filled in, and that is enough for the join to succeed.
    details.id = lobby;
    EXPECT_EQ(run(b, [&](const call_options& o) { b.join_lobby(o, details); }, "join", b_id), binding_result::Success);
  }
  std::vector<LobbyDetails> search_b(const LobbyAttributes& filters) {
    completion_log log(b);
    b.search_lobbies({"search", b_id}, filters, 50);
    tick_until([this] { tick(); }, [&] { return log.final_for("search") != nullptr; });
    // An unanswered search gives the same empty list as a search without matches, so rows check
    // for the lobbies they expect.
    return log.final_for("search") == nullptr ? std::vector<LobbyDetails>{} : log.final_for("search")->payload.lobbies;
  }
  // b asks a for a connection on SOCKET and a accepts it.
  void connect() {
    ASSERT_EQ(a.p2p_open_socket(SOCKET), binding_result::Success);
    ASSERT_EQ(b.p2p_open_socket(SOCKET), binding_result::Success);
    ASSERT_EQ(b.p2p_connect(a_id, SOCKET), binding_result::Success);
    // Lets b's request reach a before a accepts it.
    tick(2);
    ASSERT_EQ(a.p2p_accept(b_id, SOCKET), binding_result::Success);
    tick(2);
    // Clears the notices of the handshake, so a row that counts connection notices afterwards sees
    // just its own.
    a_seen.clear();
    b_seen.clear();
    clock = 0;
  }
  // Counts the stage's own lobby too: 1 means a row's call made nothing, 2 means it made one
  // lobby.
  std::size_t lobbies() const { return world.lobbies().size(); }

  // Declared before the bindings that are built on it, so it is constructed first and destroyed
  // last.
  memory_world world;
  memory_binding a{world, "a"};
  memory_binding b{world, "b"};
  std::string a_id;
  std::string b_id;
  std::string lobby;
  int clock = 0;
  std::vector<Arrival> a_seen;
  std::vector<Arrival> b_seen;
};

// capital_ids is a plain field rather than part of arrange because the stage's constructor needs
// it, before arrange can run. The knob text also becomes the test's name.
struct KnobCase {
  const char* knob;
  std::function<void(stage&)> arrange;
  std::function<void(stage&)> call;
  std::function<void(stage&)> check;
  bool capital_ids = false;
};

// Keeps order and duplicates, which the shuffled and duplicated search rows compare.
std::vector<std::string> ids_of(const std::vector<LobbyDetails>& found) {
  std::vector<std::string> out;
  for (const auto& details : found) out.push_back(details.id);
  return out;
}

// Codes differ in their last digit, so for counts up to 10 they are distinct and twelve characters
// long, like CODE. The shared protocol lets one filter find them all.
void plant_many(stage& s, int count) {
  for (int i = 0; i < count; ++i) {
    s.world.plant_lobby({"Brevanox10", 2, {{"code", "00000000000" + std::to_string(i)}, {"protocol", std::string(PROTOCOL)}}, ""});
  }
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// Tests address rows by index.
const std::vector<KnobCase>& knob_cases() {
  static const std::vector<KnobCase> cases = {
      // Timing.
      {"answer 3 ticks late", [](stage& s) { s.a.knobs(binding_kind::CreateLobby).delay_ticks = 3; },
       [](stage& s) { s.create("c"); s.tick(5); },
       [](stage& s) {
         const auto seen = s.of(s.a_seen, "c");
         ASSERT_EQ(seen.size(), 1u);
         // The call is made at frame 0, so a delay of 3 lands in frame 3. Ticking 5 frames lets a
         // later answer show up with a wrong number instead of being absent.
         EXPECT_EQ(seen[0].clock, 3);
       }},
      {"answer inside the call", [](stage& s) { s.a.knobs(binding_kind::CreateLobby).inside_call = true; },
       [](stage& s) {
         s.create("c");
         // Checked before any tick; the three ticks that follow would reveal a second delivery.
         EXPECT_EQ(s.of(s.a_seen, "c").size(), 1u) << "before the call returned";
         s.tick(3);
       },
       [](stage& s) {
         const auto seen = s.of(s.a_seen, "c");
         ASSERT_EQ(seen.size(), 1u);
         EXPECT_EQ(seen[0].clock, 0);
         EXPECT_EQ(seen[0].completion.result, binding_result::Success);
       }},
      {"out of order among calls in flight", [](stage& s) { s.a.knobs(binding_kind::CreateLobby).out_of_order = true; },
       [](stage& s) { s.create("x"); s.create("y"); s.tick(2); },
       [](stage& s) {
         ASSERT_EQ(s.a_seen.size(), 2u);
         // x was created first, yet y is answered first. Callers must match answers by client data
         // and not by call order.
         EXPECT_EQ(s.a_seen[0].completion.client_data, "y");
         EXPECT_EQ(s.a_seen[1].completion.client_data, "x");
       }},
      {"after 2 non-final completions", [](stage& s) { s.a.knobs(binding_kind::CreateLobby).non_final_before = 2; },
       [](stage& s) { s.create("c"); s.tick(2); },
       [](stage& s) {
         const auto seen = s.of(s.a_seen, "c");
         // Two non-final completions plus the final one, all with the same client data. A caller
         // that stops at the first would take OperationWillRetry for the outcome.
         ASSERT_EQ(seen.size(), 3u);
         for (int i = 0; i < 2; ++i) {
           EXPECT_FALSE(seen[static_cast<std::size_t>(i)].completion.is_final);
           EXPECT_EQ(seen[static_cast<std::size_t>(i)].completion.result, binding_result::OperationWillRetry);
         }
         EXPECT_TRUE(seen[2].completion.is_final);
         EXPECT_EQ(seen[2].completion.result, binding_result::Success);
       }},
      {"twice", [](stage& s) { s.a.knobs(binding_kind::CreateLobby).twice = true; },
       [](stage& s) { s.create("c"); s.tick(2); },
       [](stage& s) {
         const auto seen = s.of(s.a_seen, "c");
         ASSERT_EQ(seen.size(), 2u);
         EXPECT_TRUE(seen[0].completion.is_final && seen[1].completion.is_final);
         // Both copies are final and name the same lobby, so is_final alone does not tell a caller
         // that an answer is new.
         EXPECT_EQ(seen[0].completion.payload.lobby_id, seen[1].completion.payload.lobby_id);
         EXPECT_EQ(s.lobbies(), 2u) << "one lobby made";
       }},
      {"never", [](stage& s) { s.a.knobs(binding_kind::CreateLobby).never = true; },
       [](stage& s) { s.create("c"); s.tick(100); },
       [](stage& s) {
         EXPECT_TRUE(s.of(s.a_seen, "c").empty());
         // Here the request itself has no effect, unlike in the next row, where the lobby exists
         // although its answer does not arrive. The caller sees the same silence in both.
         EXPECT_EQ(s.lobbies(), 1u) << "the request was lost";
       }},
      {"answer lost", [](stage& s) { s.a.knobs(binding_kind::CreateLobby).answer_lost = true; },
       [](stage& s) { s.create("c"); s.tick(100); },
       [](stage& s) {
         EXPECT_TRUE(s.of(s.a_seen, "c").empty());
         EXPECT_EQ(s.lobbies(), 2u) << "the lobby was made all the same";
       }},
      {"login answer lost", [](stage&) {},
       [](stage& s) {
         // a and b have already logged in by now, so the row needs a third binding whose login is
         // still to come.
         memory_binding fresh(s.world, "fresh");
         fresh.knobs(binding_kind::Login).answer_lost = true;
         // sign_in gives up when its rounds run out and returns an empty id, while the binding
         // itself already holds the logged-in user.
         EXPECT_EQ(sign_in(fresh, [&] { fresh.tick(); }), "");
         EXPECT_FALSE(fresh.current_product_user_id().empty()) << "logged in without a word";
       },
       [](stage&) {}},
      // Matching.
      {"a completion of another caller", [](stage& s) { s.a.knobs(binding_kind::CreateLobby).foreign_client_data = 1; },
       [](stage& s) { s.create("c"); s.tick(2); },
       [](stage& s) {
         // Selected by kind, because the foreign completion carries other client data and a lookup
         // for "c" would miss it.
         const auto all = s.of_kind(s.a_seen, binding_kind::CreateLobby);
         ASSERT_EQ(all.size(), 2u);
         EXPECT_NE(all[0].completion.client_data, "c");
         EXPECT_TRUE(all[0].completion.is_final);
         EXPECT_NE(all[0].completion.result, binding_result::Success);
         EXPECT_EQ(all[1].completion.client_data, "c");
         EXPECT_EQ(all[1].completion.result, binding_result::Success);
       }},
      {"a completion for another local user", [](stage& s) { s.a.knobs(binding_kind::CreateLobby).foreign_user = 1; },
       [](stage& s) { s.create("c"); s.tick(2); },
       [](stage& s) {
         const auto seen = s.of(s.a_seen, "c");
         ASSERT_EQ(seen.size(), 2u);
         // The client data matches in both completions, so the local user id is what tells the
         // foreign one apart.
         EXPECT_NE(seen[0].completion.local_user_id, s.a_id);
         EXPECT_FALSE(seen[0].completion.local_user_id.empty());
         EXPECT_EQ(seen[1].completion.local_user_id, s.a_id);
       }},
      // Failures.
      {"fail the next 2 calls",
       [](stage& s) {
         s.a.knobs(binding_kind::CreateLobby).fail_next = 2;
         s.a.knobs(binding_kind::CreateLobby).fail_with = binding_result::LimitExceeded;
       },
       [](stage& s) { s.create("c1"); s.create("c2"); s.create("c3"); s.tick(2); },
       [](stage& s) {
         EXPECT_EQ(s.of(s.a_seen, "c1").at(0).completion.result, binding_result::LimitExceeded);
         EXPECT_EQ(s.of(s.a_seen, "c2").at(0).completion.result, binding_result::LimitExceeded);
         // fail_next is used up one call at a time: with 2, c1 and c2 fail and c3 goes through.
         // The two lobbies are therefore the stage's and c3's.
         EXPECT_EQ(s.of(s.a_seen, "c3").at(0).completion.result, binding_result::Success);
         EXPECT_EQ(s.lobbies(), 2u) << "failed calls change nothing";
       }},
      {"destroy failing", [](stage& s) { s.a.knobs(binding_kind::DestroyLobby).fail_next = 1; },
       [](stage& s) { s.a.destroy_lobby({"d", s.a_id}, s.lobby); s.tick(2); },
       [](stage& s) {
         // The row sets no fail_with, so UnexpectedError is the default failure.
         EXPECT_EQ(s.of(s.a_seen, "d").at(0).completion.result, binding_result::UnexpectedError);
         EXPECT_TRUE(s.a.lobby_valid(s.a_id, s.lobby));
       }},
      {"leave failing", [](stage& s) { s.join_b(); s.b.knobs(binding_kind::LeaveLobby).fail_next = 1; },
       [](stage& s) { s.b.leave_lobby({"l", s.b_id}, s.lobby); s.tick(2); },
       [](stage& s) {
         EXPECT_EQ(s.of(s.b_seen, "l").at(0).completion.result, binding_result::UnexpectedError);
         // A failed leave keeps b in the lobby, so a caller may not treat its request as having
         // taken effect.
         EXPECT_TRUE(s.b.lobby_valid(s.b_id, s.lobby));
       }},
      {"platform start failing", [](stage&) {}, [](stage&) {},
       [](stage& s) {
         memory_binding fresh(s.world, "fresh");
         // Starting the platform reports through create's return value rather than a completion,
         // so the knob shows there directly.
         fresh.knobs(binding_kind::CreatePlatform).fail_next = 1;
         fresh.knobs(binding_kind::CreatePlatform).fail_with = binding_result::InvalidAuth;
         EXPECT_EQ(fresh.initialize("Brevanox", "0.7.0"), binding_result::Success);
         EXPECT_EQ(fresh.create(test_platform()), binding_result::InvalidAuth);
         EXPECT_FALSE(fresh.platform().created);
         // The single failure is used up, so the same binding can be created again without another
         // initialize.
         EXPECT_EQ(fresh.create(test_platform()), binding_result::Success);
         EXPECT_TRUE(fresh.platform().created);
       }},
      // Search.
      {"search shuffled", [](stage& s) { plant_many(s, 6); },
       [](stage& s) {
         const auto plain = ids_of(s.search_b({{"protocol", std::string(PROTOCOL)}}));
         // Set between the two searches, not in arrange, so the first one records the unshuffled
         // order to compare with.
         s.b.search_knobs().shuffled = true;
         auto shuffled = ids_of(s.search_b({{"protocol", std::string(PROTOCOL)}}));
         EXPECT_NE(plain, shuffled);
         std::sort(shuffled.begin(), shuffled.end());
         auto sorted = plain;
         std::sort(sorted.begin(), sorted.end());
         // Equal after sorting shows that shuffling neither loses nor repeats a lobby. The lists
         // hold seven ids: six planted and the stage's own.
         EXPECT_EQ(sorted, shuffled);
       },
       [](stage&) {}},
      {"search duplicated", [](stage& s) { s.b.search_knobs().duplicated = true; },
       [](stage&) {},
       [](stage& s) {
         const auto found = ids_of(s.search_b({{"code", std::string(CODE)}}));
         EXPECT_EQ(found, (std::vector<std::string>{s.lobby, s.lobby}));
       }},
      {"search keys in capitals", [](stage& s) { s.b.search_knobs().keys_upper_case = true; },
       [](stage&) {},
       [](stage& s) {
         const auto found = s.search_b({{"code", std::string(CODE)}});
         ASSERT_EQ(found.size(), 1u);
         // Attribute lookup is case-sensitive: the value is unchanged, but it is found under
         // "CODE" and no longer under "code".
         EXPECT_FALSE(found[0].attribute("code").has_value());
         EXPECT_EQ(found[0].attribute("CODE"), std::string(CODE));
       }},
      {"two lobbies for one code",
       [](stage& s) { s.world.plant_lobby({"Brevanox10", 2, {{"code", std::string(CODE)}, {"protocol", std::string(PROTOCOL)}}, ""}); },
       [](stage&) {},
       [](stage& s) { EXPECT_EQ(s.search_b({{"code", std::string(CODE)}, {"protocol", std::string(PROTOCOL)}}).size(), 2u); }},
      {"other bucket or protocol",
       [](stage& s) {
         s.world.plant_lobby({"Other10", 2, {{"code", "111111111111"}, {"protocol", std::string(PROTOCOL)}}, ""});
         s.world.plant_lobby({"Brevanox10", 2, {{"code", "111111111111"}, {"protocol", "Brevanox/0.11"}}, ""});
       },
       [](stage&) {},
       [](stage& s) {
         const auto found = s.search_b({{"code", "111111111111"}});
         // The filter names just the code, so lobbies of another bucket and another protocol both
         // match. A caller that cares has to compare those fields itself.
         ASSERT_EQ(found.size(), 2u);
         EXPECT_EQ(found[0].bucket_id(), "Other10");
         EXPECT_EQ(found[1].attribute("protocol"), "Brevanox/0.11");
       }},
      {"odd values",
       [](stage& s) { s.world.plant_lobby({"Brevanox10", 2, {{"code", 12345}, {"qv_players", "two"}}, ""}); },
       [](stage&) {},
       [](stage& s) {
         const auto found = s.search_b({{"code", 12345}});
         ASSERT_EQ(found.size(), 1u);
         // The number stays a number and is not turned into text, so a reader of the code must
         // check the type first.
         EXPECT_TRUE(found[0].attribute("code")->is_number());
         EXPECT_EQ(found[0].attribute("qv_players"), "two");
       }},
      // Membership.
      {"add a member", [](stage& s) { s.world.add_member(s.lobby, s.b_id); },
       [](stage&) {},
       [](stage& s) {
         const auto details = s.a.lobby_details(s.a_id, s.lobby);
         EXPECT_TRUE(details->has_member(s.b_id));
         // The lobby was made for 3 members; a and b fill two places and leave 1.
         EXPECT_EQ(details->available_slots(), 1);
         // b becomes a member in its own view too, without having made a join call.
         EXPECT_TRUE(s.b.lobby_valid(s.b_id, s.lobby));
       }},
      {"drop a member", [](stage& s) { s.join_b(); s.world.drop_member(s.lobby, s.b_id); },
       [](stage&) {},
       [](stage& s) {
         // b joined in arrange, so this shows the removal in the view of the dropped member as
         // well as in the owner's.
         EXPECT_FALSE(s.b.lobby_valid(s.b_id, s.lobby));
         EXPECT_FALSE(s.a.lobby_details(s.a_id, s.lobby)->has_member(s.b_id));
       }},
      {"change available slots", [](stage& s) { s.world.set_available_slots(s.lobby, 0); },
       [](stage& s) {
         LobbyDetails details;
         details.id = s.lobby;
         // Two of the three places are still unfilled, yet the join fails: the slot number that
         // was set decides, not the number of members.
         EXPECT_EQ(s.run(s.b, [&](const call_options& o) { s.b.join_lobby(o, details); }, "join", s.b_id),
                   binding_result::LimitExceeded);
       },
       [](stage& s) { EXPECT_EQ(s.a.lobby_details(s.a_id, s.lobby)->available_slots(), 0); }},
      {"a member that never connects",
       [](stage& s) { ASSERT_EQ(s.a.p2p_open_socket(SOCKET), binding_result::Success); },
       [](stage& s) {
         const std::string ghost = s.world.add_member(s.lobby);
         EXPECT_TRUE(s.a.lobby_details(s.a_id, s.lobby)->has_member(ghost));
         // Success means the request was taken, not that a connection exists; that would come as a
         // P2PConnectionEstablished notice, which 50 frames do not bring.
         EXPECT_EQ(s.a.p2p_connect(ghost, SOCKET), binding_result::Success);
         s.tick(50);
       },
       [](stage& s) { EXPECT_TRUE(s.of_kind(s.a_seen, binding_kind::P2PConnectionEstablished).empty()); }},
      {"a request from a non-member",
       [](stage& s) { ASSERT_EQ(s.a.p2p_open_socket(SOCKET), binding_result::Success); },
       [](stage& s) {
         s.world.request_connection(s.world.made_up_user(), s.a_id, SOCKET);
         s.tick(2);
       },
       [](stage& s) {
         const auto requests = s.of_kind(s.a_seen, binding_kind::P2PConnectionRequest);
         ASSERT_EQ(requests.size(), 1u);
         // The request is delivered although its sender is in no member list, so it is up to the
         // receiver to compare user_id with the lobby's members.
         EXPECT_FALSE(s.a.lobby_details(s.a_id, s.lobby)->has_member(requests[0].completion.payload.user_id));
       }},
      // P2P.
      {"P2P delay", [](stage& s) { s.connect(); s.world.set_p2p_delay(3); },
       [](stage& s) {
         ASSERT_EQ(s.a.p2p_send(s.b_id, SOCKET, std::vector<std::uint8_t>{7}), binding_result::Success);
         s.tick(3);
         // Sent at frame 0 with a delay of 3, the packet is still missing after the third tick and
         // arrives with the fourth. The delay is set after connect, so it does not affect the
         // handshake.
         EXPECT_FALSE(s.b.p2p_receive().has_value()) << "not before its time";
         s.tick(1);
       },
       [](stage& s) { EXPECT_TRUE(s.b.p2p_receive().has_value()); }},
      {"a dropped connection", [](stage& s) { s.connect(); },
       [](stage& s) {
         ASSERT_EQ(s.a.p2p_send(s.b_id, SOCKET, std::vector<std::uint8_t>{7}), binding_result::Success);
         // The packet sent just before is still on its way, so dropping the connection loses it
         // even though p2p_send returned Success.
         EXPECT_TRUE(s.world.drop_connection(s.a_id, s.b_id, SOCKET));
         s.tick(2);
       },
       [](stage& s) {
         for (const auto* seen : {&s.a_seen, &s.b_seen}) {
           const auto closed = s.of_kind(*seen, binding_kind::P2PConnectionClosed);
           // Both ends get exactly one notice, and neither of them asked for the close.
           ASSERT_EQ(closed.size(), 1u);
           EXPECT_EQ(closed[0].completion.payload.close_reason, p2p_close_reason::ConnectionLost);
         }
         EXPECT_FALSE(s.b.p2p_receive().has_value()) << "lost with the connection";
         EXPECT_EQ(s.a.p2p_send(s.b_id, SOCKET, std::vector<std::uint8_t>{7}), binding_result::NotFound);
       }},
      {"a refused socket", [](stage& s) { s.world.refuse_socket(SOCKET); },
       [](stage&) {},
       [](stage& s) {
         EXPECT_EQ(s.a.p2p_open_socket(SOCKET), binding_result::InvalidState);
         EXPECT_EQ(s.b.p2p_connect(s.a_id, SOCKET), binding_result::InvalidState);
         // The refusal is tied to the socket name: both devices are turned away on SOCKET, while
         // another name still opens.
         EXPECT_EQ(s.a.p2p_open_socket("QV000000000000"), binding_result::Success);
       }},
      // Ids.
      {"ids in capitals from the service", [](stage&) {},
       [](stage& s) { s.join_b(); },
       [](stage& s) {
         for (const auto& id : {s.a_id, s.b_id, s.lobby}) {
           // This stage is built with capital_ids set, so the lower-case ids show that the binding
           // canonicalises what the world hands out.
           EXPECT_EQ(id, canonical_id(id));
           EXPECT_EQ(id.size(), 32u);
         }
         const auto details = s.b.lobby_details(s.b_id, s.lobby);
         expect_canonical(*details);
         EXPECT_TRUE(details->is_owner(s.a_id));
         EXPECT_TRUE(details->has_member(s.b_id));
       },
       true},
  };
  return cases;
}

class MemoryKnobs : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MemoryKnobs, OneCallShowsWhatTheCallerSees) {
  // The parameter is an index into the table and not the row itself.
  const KnobCase& row = knob_cases()[GetParam()];
  SCOPED_TRACE(row.knob);
  // A new world and new bindings for each row keep one row's knobs from reaching another.
  stage s(row.capital_ids);
  // sign_in returns an empty id on failure; stopping here keeps the row from running on a stage
  // that is not signed in.
  ASSERT_FALSE(s.a_id.empty());
  ASSERT_FALSE(s.b_id.empty());
  // An ASSERT that fails inside one of these functions leaves that function alone, so the steps
  // after it still run.
  row.arrange(s);
  row.call(s);
  row.check(s);
}

INSTANTIATE_TEST_SUITE_P(Knobs, MemoryKnobs, ::testing::Range<std::size_t>(0, knob_cases().size()),
                         [](const auto& index) {
                           std::string name = knob_cases()[index.param].knob;
                           // GoogleTest accepts just letters, digits and underscores in these
                           // names, so "answer 3 ticks late" becomes "answer_3_ticks_late". Rows
                           // must stay distinct after this replacement. The cast is needed because
                           // isalnum is undefined for negative char values.
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

TEST(MemoryWorld, NeverPrintsAnOptionRecord) {
  // The platform record keeps no secret; nothing reaches the output.
  memory_world world;
  memory_binding device(world, "d");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Capturing has already started, so anything printed by initialize, create or release would be
  // caught.
  PlatformOptions options = test_platform();
  options.client_secret = "canary-secret-7f3a";
  options.encryption_key = std::string(64, 'c');
  ASSERT_EQ(device.initialize("Brevanox", "0.7.0"), binding_result::Success);
  ASSERT_EQ(device.create(options), binding_result::Success);
  // Comes before the captured text is read, so output made while releasing counts too.
  device.release();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The record tells that a value was given, not what it was, and can still be read after release.
  EXPECT_TRUE(device.platform().client_secret_given);
  EXPECT_TRUE(device.platform().encryption_key_given);
  // The two overlay flags that test_platform combines.
  EXPECT_EQ(device.platform().flags, 3u);
  // Neither this test nor test_platform sets a timeout, so 15 is the default.
  EXPECT_EQ(device.platform().task_network_timeout_seconds, 15.0);
}

}  // namespace
}  // namespace brevanox::testing_support
