// What every binding shares: canonical ids, delivery to subscribers, and the
// binding of a build without a service.
#include <gtest/gtest.h>

#include "services/binding/binding_events.h"
#include "services/binding/null_binding.h"
#include "support_binding_calls.h"

namespace brevanox::testing_support {
namespace {

// Runs canonical_id, binding_events and null_binding directly, with no in-memory service behind
// them. The event tests subscribe callbacks that append to a vector of strings, so a single
// comparison checks who heard what and in which order. Completions reach those callbacks in two
// ways: deliver hands one over at once, while schedule holds it until a later tick. The null
// binding is watched through completion_log, which also checks that the ids it delivers are
// canonical.
TEST(CanonicalId, OneSpellingAndZeroIsNone) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"0123456789ABCDEFabcdef0123456789", "0123456789abcdefabcdef0123456789"},
      {"00000000000000000000000000000000", ""},
      {"0", ""},
      {"", ""},
      {"00000000000000000000000000000001", "00000000000000000000000000000001"},
      {"Lobby-Ünïcode-X", "lobby-Ünïcode-x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonical_id(c.in), c.out) << c.in;
    // Canonicalising must be idempotent, because canonical_text in the support header recognises a
    // canonical id by comparing it with its own canonical form.
    EXPECT_EQ(canonical_id(canonical_id(c.in)), c.out) << "canonical twice: " << c.in;
  }
  EXPECT_TRUE(same_id("ABCdef", "abcDEF"));
  // An empty id and a run of zeros both canonicalise to the empty string, so they count as the
  // same id whatever their length.
  EXPECT_TRUE(same_id("", "0000"));
  EXPECT_FALSE(same_id("abc", "abd"));
}

Completion event(std::string data) {
  Completion c;
  c.kind = binding_kind::CreateLobby;
  c.client_data = std::move(data);
  return c;
}

TEST(BindingEvents, SubscribingAndUnsubscribingAreSafeDuringDelivery) {
  binding_events events;
  std::vector<std::string> heard;
  service_binding::subscription second = 0;
  service_binding::subscription late = 0;
  // The callback captures second and late by reference, so it sees the handle assigned to second
  // after this subscription was made.
  const auto first = events.subscribe(binding_kind::CreateLobby, [&](const Completion& c) {
    heard.push_back("first:" + c.client_data);
    if (c.client_data == "1") {
      // Drops the next subscriber mid-delivery and adds one that starts later.
      events.unsubscribe(second);
      late = events.subscribe(binding_kind::CreateLobby, [&](const Completion& l) { heard.push_back("late:" + l.client_data); });
    }
  });
  second = events.subscribe(binding_kind::CreateLobby, [&](const Completion& c) { heard.push_back("second:" + c.client_data); });
  events.subscribe(binding_kind::JoinLobby, [&](const Completion&) { heard.push_back("other kind"); });
  events.deliver(event("1"));
  events.deliver(event("2"));
  // During "1" the first callback removes second before its turn, and late joins too late to hear
  // it. During "2" both first and late are called, giving three entries.
  EXPECT_EQ(heard, (std::vector<std::string>{"first:1", "first:2", "late:2"}));
  events.unsubscribe(first);
  events.unsubscribe(late);
  events.deliver(event("3"));
  EXPECT_EQ(heard.size(), 3u);
}

TEST(BindingEvents, DueCompletionsGoOutByTickThenOrderAndNotBefore) {
  binding_events events;
  std::vector<std::string> heard;
  events.subscribe(binding_kind::CreateLobby, [&](const Completion& c) {
    heard.push_back(c.client_data);
    // Scheduled from a callback: never in the same tick.
    if (c.client_data == "b") events.schedule(event("from-callback"), 1, -100);
  });
  int effects = 0;
  events.schedule(event("c"), 2, 0);
  events.schedule(event("b"), 1, 5, [&] { ++effects; });
  events.schedule(event("a"), 1, 3);
  EXPECT_TRUE(heard.empty()) << "nothing inside the call";
  events.tick();
  // The third argument orders completions due in the same tick, lowest first: a with 3 precedes b
  // with 5, although b was scheduled earlier.
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(effects, 1);
  events.tick();
  // Scheduled during tick 1 with a delay of 1, from-callback falls due in tick 2 together with c,
  // and its order of -100 puts it before c's 0.
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "from-callback", "c"}));
  EXPECT_TRUE(events.idle());
}

TEST(NullBinding, AnswersEveryCallOnceFromTheNextTickAndHasNoPeerToPeer) {
  null_binding binding;
  completion_log log(binding);
  EXPECT_FALSE(binding.p2p_available());
  EXPECT_NE(binding.create(test_platform()), binding_result::Success);
  const call_options options{"c", "ABCDEF0123456789ABCDEF0123456789"};
  binding.create_device_id(options, "Brevanox Linux");
  binding.login(options, {});
  binding.create_lobby(options, {});
  binding.update_lobby(options, "l", {});
  binding.search_lobbies(options, {}, 10);
  binding.join_lobby(options, {});
  binding.leave_lobby(options, "l");
  binding.destroy_lobby(options, "l");
  binding.kick_member(options, "l", "u");
  binding.query_invites(options);
  binding.send_invite(options, "l", "u");
  binding.reject_invite(options, "i");
  EXPECT_TRUE(log.all.empty());
  binding.tick();
  // One completion for each of the twelve calls above. They share the client data "c", so the
  // count is what shows that none is missing or doubled.
  ASSERT_EQ(log.all.size(), 12u);
  for (const auto& c : log.all) {
    EXPECT_EQ(c.client_data, "c");
    EXPECT_EQ(c.local_user_id, "abcdef0123456789abcdef0123456789");
    EXPECT_TRUE(c.is_final);
    EXPECT_EQ(c.result, binding_result::UnexpectedError);
  }
  EXPECT_EQ(binding.p2p_open_socket("QVABCDEF012345"), binding_result::UnexpectedError);
  binding.set_current("ABCDEF0123456789ABCDEF0123456789", "0000");
  EXPECT_EQ(binding.current_product_user_id(), "abcdef0123456789abcdef0123456789");
  EXPECT_EQ(binding.current_account_id(), "");
}

}  // namespace
}  // namespace brevanox::testing_support
