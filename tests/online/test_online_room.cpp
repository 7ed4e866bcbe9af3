// The room node's behaviour on the in-process network: the host's own seat,
// the one action in flight, the host's answers and its rate limit, emotes
// at both ends, errors from the host, oversized messages and malformed
// packets.
#include <gtest/gtest.h>

#include "online/core/room_authority.h"
#include "support_online.h"

namespace brevanox::online_test {
namespace {

// A raw peer seated through its hello, and the next message number it uses.
struct Seated {
  // Points into the world's list of raw peers, which owns it, so a Seated must not be used after
  // its World is gone.
  Raw* raw = nullptr;
  // Goes up with each message sent, so the host's reassembly sees separate messages and not chunks
  // of an earlier one.
  std::uint32_t next_id = 1;
  // Raised before use: the first action carries 1.
  std::int64_t seq = 0;

  void send(const json& message) { World::send(*raw, message, next_id++); }
  // Stamps the action with the match, round and revision of the given state, as a client that has
  // seen that state would. Building an action already uses up a sequence number, even if it is not
  // sent.
  json action(const json& state, std::string_view name, json args = json::array()) {
    return {{"type", "action"}, {"seq", ++seq},       {"match_id", state["match_id"]}, {"round", state["round"]},
            {"revision", state["revision"]}, {"action", std::string(name)}, {"args", std::move(args)}};
  }
  // Searches from the newest message back. With no state received it returns an empty object,
  // which action() cannot use: it reads the keys through a const reference, and there a missing
  // key is not allowed.
  json last_state() const {
    for (auto it = raw->received.rbegin(); it != raw->received.rend(); ++it) {
      if ((*it)["type"] == "state") return *it;
    }
    return json::object();
  }
  // Tests compare this count before and after a step to see whether the host answered this peer.
  std::size_t states() const {
    return static_cast<std::size_t>(std::count_if(raw->received.begin(), raw->received.end(),
                                                  [](const json& m) { return m["type"] == "state"; }));
  }
};

// Joins, gives the network one frame, then says hello and waits up to 1,000 ms of fake time for
// the first state, which is the sign of a seat. The transport peer number follows the order of
// joining, so call this before or after world.client() with care: the tests look peers up by
// number.
Seated seat_raw(World& world) {
  Seated s{&world.raw()};
  world.frame();
  s.send(hello(card("خام")));
  world.run_until([&] { return s.states() > 0; }, 1000);
  return s;
}

TEST(OnlineRoom, TheHostsOwnActionNeverTouchesTheTransport) {
  World world;
  Node& host = world.host("ffa3");
  ASSERT_EQ(host.states.size(), 1u);  // its first state, at attach
  // The number of the last message serves as a probe: if it is unchanged after the command,
  // nothing was sent.
  const auto sent = host.room->message_id();
  host.room->command("bot", json::array({2, true}));
  // No frame has been stepped since the command, so the second state can only come from the call
  // itself.
  ASSERT_EQ(host.states.size(), 2u);  // within the call
  EXPECT_EQ(host.states.back()["seat_types"][2], "ai");
  EXPECT_EQ(host.room->message_id(), sent);
  EXPECT_FALSE(host.room->awaiting());
}

TEST(OnlineRoom, ASecondCommandBeforeTheAnswerIsIgnored) {
  World world;
  Node& host = world.host("ffa3");
  Node& client = world.client();
  ASSERT_GE(world.run_until([&] { return client.room->established(); }, 1000), 0);
  // Both commands are given with no frame between them, so the first is still waiting for its
  // answer when the second arrives. The second must be dropped at the client and not queued: the
  // sequence stays 1 there, and the host also records 1 for peer 2.
  client.room->command("team", json::array({1, 1}));
  client.room->command("team", json::array({1, 2}));
  EXPECT_EQ(client.room->sequence(), 1);
  world.run_until([&] { return !client.room->awaiting(); }, 1000);
  EXPECT_EQ(host.room->authority()->sequences().at(2), 1);
  EXPECT_EQ(client.room->sequence(), 1);
}

TEST(OnlineRoom, AnErrorFromTheHostEndsTheClientWithItsFirst160CodePoints) {
  World world;
  // The host's end has no node, so the test plays the host and writes the error packets itself.
  world.silent_host();
  Node& client = world.client();
  world.frame();
  world.network->poll();
  std::string text;
  // Alternates a two-byte letter with a one-byte one: 300 code points in 450 bytes. The expected
  // first 160 code points take 240 bytes, so a cut counted in bytes would give a different text.
  for (int i = 0; i < 300; ++i) text += i % 2 == 0 ? "ع" : "a";
  // The client was the first to join, which makes it peer 2; the host is peer 1.
  world.network->set_target_peer(2);
  const auto packets = room_framing::split(1, json({{"type", "error"}, {"message", text}}).dump());
  for (const auto& packet : *packets) world.network->send(packet);
  world.frame();
  std::string first;
  for (int i = 0; i < 160; ++i) first += i % 2 == 0 ? "ع" : "a";
  ASSERT_EQ(client.failures.size(), 1u);
  EXPECT_EQ(client.failures[0], QString::fromStdString(first));
  EXPECT_FALSE(client.room->has_peer());
}

TEST(OnlineRoom, ARefusedHelloGetsOneErrorAndLaterHellosNothing) {
  struct Row {
    const char* name;
    json hello;
    std::string_view text;
  };
  // An otherwise valid hello with one key changed, so the refusal can only be about the protocol.
  json old = hello(card("قديم"));
  old["protocol"] = "Brevanox/0.11";
  json nameless = hello(card(""));
  const std::vector<Row> rows = {
      {"another protocol", old, room_texts::WRONG_VERSION},
      {"a card that fails its check", nameless, room_texts::WRONG_VERSION},
      {"no protocol at all", {{"type", "hello"}, {"profile", card("بلا")}}, room_texts::WRONG_VERSION},
      {"a full room", hello(card("متأخر")), room_texts::ROOM_FULL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    World world;
    Node& host = world.host("duel");
    // Fills the duel's second seat before the raw peer speaks, in every row. The first three rows
    // still expect the version text, so the protocol and card checks are answered before the
    // room's fullness.
    Node& seated = world.client();
    ASSERT_GE(world.run_until([&] { return seated.room->established(); }, 1000), 0);
    Raw& raw = world.raw();
    world.frame();
    World::send(raw, row.hello, 1);
    // The same hello under a new message number, sent before the host has answered the first. It
    // must not bring a second error.
    World::send(raw, row.hello, 2);
    world.frame();
    world.frame();
    // One message in all: the error, with no state beside it and no reply to the second hello.
    ASSERT_EQ(raw.received.size(), 1u);
    EXPECT_EQ(raw.received[0], json({{"type", "error"}, {"message", std::string(row.text)}}));
    EXPECT_EQ(host.room->authority()->occupied_count(), 2);
    EXPECT_TRUE(host.failures.empty());
  }
}

TEST(OnlineRoom, MessagesOfTheWrongDirectionOrWithoutTheirKeysOnlyCountAsSeen) {
  const std::vector<json> rows = {
      {{"type", "state"}, {"revision", 99}},
      {{"type", "admission"}, {"schema", "QV32/1"}, {"request_id", ""}, {"status", "closed"}},
      {{"type", "emote_event"}, {"id", "good_game"}},
      {{"type", "error"}, {"message", "خطأ"}},
      {{"type", "error"}},
      {{"type", "dance"}},
      {{"type", 7}},
  };
  // At the host, from a seated peer.
  World world;
  Node& host = world.host("ffa3");
  Seated peer = seat_raw(world);
  // For each row the message must count as a sign of life, which is what last_seen shows, and
  // change nothing else: no failure, no new state at the host and no reply to the sender.
  for (const json& message : rows) {
    SCOPED_TRACE(message.dump());
    const auto host_states = host.states.size();
    const auto received = peer.raw->received.size();
    peer.send(message);
    world.frame();
    EXPECT_EQ(host.room->last_seen(2), world.now_ms);
    EXPECT_TRUE(host.failures.empty());
    EXPECT_EQ(host.states.size(), host_states);
    EXPECT_EQ(peer.raw->received.size(), received);
  }

  // At a client, from its host: a text-less error and unknown types.
  World other;
  other.silent_host();
  Node& client = other.client();
  other.frame();
  other.network->poll();
  other.network->set_target_peer(2);
  std::uint32_t id = 1;
  // The numbers pick the error without a text, the unknown type and the type that is not a string;
  // the added one has a number where the text belongs. A well-formed error would end the client,
  // so these show that the text is checked first.
  for (const json& message : std::vector<json>{rows[4], rows[5], rows[6], {{"type", "error"}, {"message", 7}}}) {
    const auto packets = room_framing::split(id++, message.dump());
    for (const auto& packet : *packets) other.network->send(packet);
  }
  other.frame();
  EXPECT_TRUE(client.failures.empty());
  EXPECT_EQ(client.room->last_seen(1), other.now_ms);
}

TEST(OnlineRoom, EmotesAtOnceThenTheCooldownAtBothEnds) {
  World world;
  Node& host = world.host("ffa3");
  Node& client = world.client();
  // Joins after the client, so it is peer 3 and sits in seat 2, while the client is peer 2 in seat
  // 1.
  Seated forger = seat_raw(world);
  ASSERT_GE(world.run_until([&] { return client.room->established(); }, 1000), 0);

  const std::int64_t sent_at = world.now_ms;
  EXPECT_TRUE(client.room->send_emote("good_game"));
  world.run_until([&] { return client.emotes.size() == 1; }, 1000);
  ASSERT_EQ(host.emotes.size(), 1u);
  EXPECT_EQ(host.emotes[0]["seat"], 1);
  EXPECT_EQ(client.emotes.size(), 1u);
  // Sets the clock directly without stepping a frame, so the sender's wait is tested to the
  // millisecond: 2,999 and 3,249 are refused, while 3,250, the 3,000 ms cooldown plus a 250 ms
  // margin, is accepted.
  world.now_ms = sent_at + 2999;
  EXPECT_FALSE(client.room->send_emote("good_game"));  // the sender's own wait
  world.now_ms = sent_at + 3249;
  EXPECT_FALSE(client.room->send_emote("good_game"));  // and the margin over the host's cooldown
  world.now_ms = sent_at + 3250;
  EXPECT_TRUE(client.room->send_emote("good_game"));

  // The host's own emote reaches its own overlay without the network.
  const auto sent = host.room->message_id();
  EXPECT_TRUE(host.room->send_emote("wow"));
  EXPECT_EQ(host.emotes.size(), 2u);
  EXPECT_GT(host.room->message_id(), sent);  // relayed to the seats

  // A forger that ignores its wait is refused by the host.
  const json state = forger.last_state();
  const json emote = {{"type", "emote"}, {"id", "good_game"}, {"seq", 1}, {"match_id", state["match_id"]}};
  // Without this frame the client's emote would arrive after the count is taken and be mistaken
  // for the forger's.
  world.frame();  // the client's last emote arrives
  const auto events = host.emotes.size();
  forger.send(emote);
  world.frame();
  ASSERT_EQ(host.emotes.size(), events + 1);
  EXPECT_EQ(host.emotes.back()["seat"], 2);
  world.now_ms += 2999 - 100;  // the next frame takes it 2,999 ms after the first
  // Given a fresh sequence number, so that a repeated number cannot be the reason for the refusal;
  // the cooldown is what is left.
  json early = emote;
  early["seq"] = 2;
  forger.send(early);
  world.frame();
  // This frame passes the 3,000 ms mark. The emote must still be absent, so an early one is thrown
  // away and not kept until the cooldown ends.
  world.frame();
  EXPECT_EQ(host.emotes.size(), events + 1);
}

TEST(OnlineRoom, TheSecondActionInAFrameIsDroppedAndARefusedOneAnswersItsSenderOnly) {
  World world;
  Node& host = world.host("ffa3");
  Node& other = world.client();
  Seated flooder = seat_raw(world);
  ASSERT_GE(world.run_until([&] { return other.room->established(); }, 1000), 0);
  // The condition never holds, so this simply lets 300 ms pass. States still on their way after
  // the joins arrive now and do not disturb the counts taken below.
  world.run_until([] { return false; }, 300);
  const json state = flooder.last_state();
  const auto host_states = host.states.size();
  const auto other_states = other.states.size();
  const auto flooder_states = flooder.states();

  // Refused (a computer seat is the host's call): a state to the sender alone.
  flooder.send(flooder.action(state, "bot", json::array({1, true})));
  flooder.send(flooder.action(state, "team", json::array({2, 1})));  // same frame: dropped
  world.frame();
  world.frame();
  // A single new state at the flooder covers both actions: the refused one is answered and the
  // dropped one is not.
  EXPECT_EQ(flooder.states(), flooder_states + 1);
  EXPECT_EQ(host.states.size(), host_states);
  EXPECT_EQ(other.states.size(), other_states);
  // The host is peer 1, the client 2 and the flooder 3. Its recorded number is 1 because the
  // refused action was counted.
  EXPECT_EQ(host.room->authority()->sequences().at(3), 1);  // the dropped one used no number
  EXPECT_EQ(host.room->dropped_actions(), 1);
}

TEST(OnlineRoom, OutgoingMessagesUpToTheLimitTravelAndOneByteMoreFailsTheRoom) {
  // 256,000 bytes are 256 chunks of 1,000 bytes, the highest chunk count the framing takes; one
  // byte more would need a 257th.
  for (const std::size_t size : {std::size_t{256000}, std::size_t{256001}}) {
    SCOPED_TRACE(size);
    World world;
    Node& host = world.host("duel");
    Node& client = world.client();
    ASSERT_GE(world.run_until([&] { return client.room->established(); }, 1000), 0);
    const json& state = client.room->state();
    // Builds the same message that command() is about to send, with the sequence number it will
    // use, to learn how long everything but the filler is. The keys and values must match what the
    // client writes, or the size under test is off by the difference.
    json message = {{"type", "action"},         {"seq", client.room->sequence() + 1},
                    {"match_id", state["match_id"]}, {"round", state["round"]},
                    {"revision", state["revision"]}, {"action", "buy"},
                    {"args", json::array({""})}};
    // The draft already holds an empty string, so each added 'x' lengthens the dump by exactly one
    // byte.
    const std::size_t padding = size - message.dump().size();
    const std::string filler(padding, 'x');
    message["args"][0] = filler;
    ASSERT_EQ(message.dump().size(), size);
    const auto sent = client.room->message_id();
    // Gives 0 when the host has no entry for peer 2, which at() would answer with an exception.
    const auto taken = [&] {
      const auto& sequences = host.room->authority()->sequences();
      const auto found = sequences.find(2);
      return found == sequences.end() ? 0 : found->second;
    };
    client.room->command("buy", json::array({filler}));
    world.frame();
    world.frame();
    if (size == 256000) {
      EXPECT_TRUE(client.failures.empty());
      // One message number for the whole message, however many packets carry it.
      EXPECT_EQ(client.room->message_id(), sent + 1);
      EXPECT_EQ(taken(), 1);
    } else {
      EXPECT_TRUE(client.failed_with(room_texts::SIZE_INVALID));
      // The size is checked before a number is used or a packet leaves, so the host sees nothing.
      EXPECT_EQ(client.room->message_id(), sent);
      EXPECT_EQ(taken(), 0);
    }
  }
}

// Packets that break the framing: each is dropped without a word, and the
// room goes on answering its seats.
TEST(OnlineRoom, MalformedPacketsAreDroppedAndTheRoomGoesOn) {
  using Bytes = std::vector<std::uint8_t>;
  // Writes a packet by hand, since the normal splitter would not produce broken ones. The header
  // is 8 bytes, low byte first: 32 bits of message id, 16 of chunk index, 16 of chunk count. Id
  // 100, index 0 and count 1 give 64 00 00 00 00 00 01 00 in hex, and the body follows.
  const auto packet = [](std::uint32_t id, std::uint16_t index, std::uint16_t count, std::string_view body) {
    const std::uint64_t header = id | (std::uint64_t{index} << 32) | (std::uint64_t{count} << 48);
    Bytes out(8 + body.size());
    for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(header >> (8 * i));
    std::copy(body.begin(), body.end(), out.begin() + 8);
    return out;
  };
  const std::string ping = json({{"type", "ping"}}).dump();
  struct Row {
    const char* name;
    std::vector<Bytes> packets;
    std::int64_t wait_ms = 0;  // before the last packet
  };
  // The limits seen from just outside: a header without a body, a body of 1,001 bytes, a count of
  // 0 or 257, an index equal to the count. The split pings would be valid if joined, so they fail
  // by their order or their age alone. Ids differ between rows, so a leftover half message cannot
  // complete a later one.
  const std::vector<Row> rows = {
      {"8 bytes", {Bytes(8, 0)}},
      {"1009 bytes", {packet(100, 0, 1, std::string(1001, ' '))}},
      {"count 0", {packet(101, 0, 0, ping)}},
      {"count 257", {packet(102, 0, 257, ping)}},
      {"index equal to the count", {packet(103, 1, 1, ping)}},
      {"a new chunk 0 loses the half message",
       {packet(104, 0, 2, ping.substr(0, 5)), packet(105, 0, 2, ping.substr(0, 5)), packet(104, 1, 2, ping.substr(5))}},
      {"chunks 0 and 2, then 1", {packet(106, 0, 3, "{\"ty"), packet(106, 2, 3, "\"}"), packet(106, 1, 3, "pe\":\"ping")}},
      {"a chunk 5,001 ms after chunk 0", {packet(107, 0, 2, ping.substr(0, 5)), packet(107, 1, 2, ping.substr(5))}, 5001},
      {"a JSON list", {packet(108, 0, 1, "[1,2]")}},
      {"text that does not parse", {packet(109, 0, 1, "{\"type\":")}},
      {"10,000-deep nesting", {}},
  };
  World world;
  Node& host = world.faulty_host("duel");
  Node& client = world.client();
  ASSERT_GE(world.run_until([&] { return client.room->established(); }, 1000), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Bytes> packets = row.packets;
    // An empty list marks the nesting row, which is built here: 20,000 bytes give (20,000 + 999) /
    // 1,000 = 20 full chunks. It arrives as a correctly framed message, so it has to be stopped by
    // its content.
    if (packets.empty()) {
      const std::string deep = std::string(10000, '[') + std::string(10000, ']');
      std::uint16_t index = 0;
      const auto count = static_cast<std::uint16_t>((deep.size() + 999) / 1000);
      for (std::size_t at = 0; at < deep.size(); at += 1000) {
        packets.push_back(packet(110, index++, count, deep.substr(at, 1000)));
      }
    }
    world.frame();
    for (std::size_t i = 0; i < packets.size(); ++i) {
      // The jump comes before the last packet, after the earlier chunk has been taken in by a
      // frame, so the half message is already too old when its other part arrives.
      if (i + 1 == packets.size() && row.wait_ms > 0) {
        world.now_ms += row.wait_ms;
      }
      // Peer 9 never joined, so its last_seen can be set by nothing but an injected packet that
      // forms a whole message.
      world.faults->inject(9, packets[i]);
      world.frame();
    }
    world.frame();
    EXPECT_FALSE(host.room->last_seen(9).has_value());
  }
  // The same way in, a whole message does count.
  world.faults->inject(9, packet(111, 0, 1, ping));
  // The control for the rows above: the same peer and the same route with a sound packet do
  // register, so their silence was not caused by the injection itself.
  world.frame();
  EXPECT_EQ(host.room->last_seen(9), world.now_ms);
  EXPECT_TRUE(host.failures.empty());
  EXPECT_TRUE(client.failures.empty());
  const auto states = client.states.size();
  // A real command from the seated client must still be answered after all the bad packets. Its
  // seat is 1, hence factions[1].
  client.room->command("faction", json::array({"Aegis"}));
  ASSERT_GE(world.run_until([&] { return client.states.size() > states; }, 1000), 0);
  EXPECT_EQ(client.states.back()["factions"][1], "Aegis");
}

}  // namespace
}  // namespace brevanox::online_test

namespace brevanox::online_test {
namespace {

// A public client takes an "admission" from its host only with its own
// request id and the directory's schema, and a status it knows.
TEST(OnlineRoom, APublicClientTakesOnlyItsOwnAdmission) {
  World world;
  world.silent_host();
  Node& client = world.client(joined("request"));
  world.frame();
  world.network->poll();
  // The client's first packet, taken from the host's end directly, as no node reads it. The hello
  // fits in one chunk, so a single receive() gives the whole message.
  const auto first = world.network->take_packet();
  ASSERT_TRUE(first);
  room_framing::room_reassembler joiner;
  const auto sent = joiner.receive(first->sender, first->bytes, 0);
  ASSERT_TRUE(sent);
  // The client makes this id itself, so the test has to read it before it can write an admission
  // that fits.
  const std::string own = client.room->request_id();
  ASSERT_TRUE(room_social::valid_tag(own));
  EXPECT_EQ(*sent, public_hello(client.room->local_card(), own));  // lobby-1, the request flow's empty queue
  const auto admission = [&](std::string_view request_id, std::string_view schema, std::string_view status) {
    return json{{"type", "admission"}, {"schema", std::string(schema)}, {"request_id", std::string(request_id)},
                {"status", std::string(status)}};
  };
  // Each row breaks one thing: the request id, the schema, the status. The first two say "closed",
  // which would end the client if it were accepted.
  const std::vector<json> ignored = {
      admission("ffffffffffffffffffffffffffffffff", "QV32/1", "closed"),
      admission(own, "QV31/1", "closed"),
      admission(own, "QV32/1", "maybe"),
  };
  std::uint32_t id = 1;
  // Delivers one message as the host would and steps a frame, so each admission is handled before
  // the next is sent.
  const auto from_host = [&](const json& message) {
    world.network->set_target_peer(2);
    const auto packets = room_framing::split(id++, message.dump());
    for (const auto& packet : *packets) world.network->send(packet);
    world.frame();
  };
  for (const json& message : ignored) from_host(message);
  EXPECT_TRUE(client.failures.empty());
  EXPECT_TRUE(client.statuses.empty());

  // Pending keeps the client waiting and is reported as a status. The closed admission after it
  // ends the request, and the room leaves its gateway once.
  from_host(admission(own, "QV32/1", "pending"));
  EXPECT_EQ(client.statuses, std::vector<QString>{"pending"});
  EXPECT_TRUE(client.room->request_pending());
  from_host(admission(own, "QV32/1", "closed"));
  EXPECT_TRUE(client.failed_with(room_texts::CLOSED));
  EXPECT_FALSE(client.room->request_pending());
  EXPECT_EQ(client.gateway->left, 1);
}

}  // namespace
}  // namespace brevanox::online_test
