#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/core/room_framing.h"

namespace brevanox::room_framing {
namespace {

using nlohmann::json;

Packet packet(std::uint32_t id, std::uint16_t index, std::uint16_t count, std::size_t body_bytes, char fill = 'x') {
  Packet out = {static_cast<std::uint8_t>(id),       static_cast<std::uint8_t>(id >> 8),
                static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24),
                static_cast<std::uint8_t>(index),    static_cast<std::uint8_t>(index >> 8),
                static_cast<std::uint8_t>(count),    static_cast<std::uint8_t>(count >> 8)};
  out.insert(out.end(), body_bytes, static_cast<std::uint8_t>(fill));
  return out;
}

TEST(RoomFraming, SplitsIntoFullChunksWithALittleEndianHeader) {
  const struct {
    std::size_t bytes;
    std::size_t packets;
    std::size_t last_packet_bytes;
  } cases[] = {
      {1, 1, 9}, {1000, 1, 1008}, {1001, 2, 9}, {2000, 2, 1008}, {256000, 256, 1008},
  };
  for (const auto& c : cases) {
    const std::string message(c.bytes, 'm');
    const auto packets = split(0x04030201u, message);
    ASSERT_TRUE(packets) << c.bytes;
    ASSERT_EQ(packets->size(), c.packets) << c.bytes;
    EXPECT_EQ(packets->back().size(), c.last_packet_bytes) << c.bytes;
    for (std::size_t i = 0; i < packets->size(); ++i) {
      const Packet& p = (*packets)[i];
      const Packet head(p.begin(), p.begin() + 8);
      const Packet expected = {1,
                               2,
                               3,
                               4,
                               static_cast<std::uint8_t>(i),
                               static_cast<std::uint8_t>(i >> 8),
                               static_cast<std::uint8_t>(c.packets),
                               static_cast<std::uint8_t>(c.packets >> 8)};
      ASSERT_EQ(head, expected) << c.bytes << " chunk " << i;
      if (i + 1 < packets->size()) {
        ASSERT_EQ(p.size(), 1008u);
      }
    }
    room_reassembler joiner;
    std::optional<std::string> joined;
    for (const Packet& p : *packets) {
      ASSERT_FALSE(joined);
      joined = joiner.join(2, p, 0);
    }
    EXPECT_EQ(joined, message) << c.bytes;
    EXPECT_TRUE(joiner.assembling().empty());
  }
  EXPECT_FALSE(split(1, std::string(256001, 'm')));
  EXPECT_FALSE(split(1, ""));
}

struct Arrival {
  std::int64_t time;
  Packet bytes;
};

// Each row is what one sender's packets do: every packet but the listed
// completions delivers nothing, and what is left half joined.
TEST(RoomFraming, DropsMalformedAndOutOfOrderPacketsAndTheMessageTheyBreak) {
  const std::string three(2500, 'x');
  const struct {
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<std::size_t> delivered_at;  // indexes of the arrivals that complete a message
    bool record_left;
  } cases[] = {
      {"header only", {{0, packet(1, 0, 1, 0)}}, {}, false},
      {"1009 bytes", {{0, packet(1, 0, 1, 1001)}}, {}, false},
      {"smallest and largest", {{0, packet(1, 0, 1, 1)}, {0, packet(2, 0, 1, 1000)}}, {0, 1}, false},
      {"count 0", {{0, packet(1, 0, 0, 10)}}, {}, false},
      {"count 257", {{0, packet(1, 0, 257, 1000)}}, {}, false},
      {"index equal to count", {{0, packet(1, 3, 3, 500)}, {0, packet(1, 1, 1, 10)}}, {}, false},
      {"no chunk 0", {{0, packet(1, 1, 2, 10)}}, {}, false},
      {"wrong number", {{0, packet(1, 0, 2, 1000)}, {0, packet(2, 1, 2, 10)}, {0, packet(1, 1, 2, 10)}}, {}, false},
      {"wrong count", {{0, packet(1, 0, 2, 1000)}, {0, packet(1, 1, 3, 1000)}, {0, packet(1, 1, 2, 10)}}, {}, false},
      {"0, 2 then a late 1",
       {{0, packet(1, 0, 3, 1000)}, {0, packet(1, 2, 3, 500)}, {0, packet(1, 1, 3, 1000)}},
       {},
       false},
      {"a repeated chunk",
       {{0, packet(1, 0, 3, 1000)}, {0, packet(1, 0, 3, 1000)}, {0, packet(1, 1, 3, 1000)}},
       {},
       true},
      {"short chunk before the last", {{0, packet(1, 0, 2, 999)}, {0, packet(1, 1, 2, 10)}}, {}, false},
      {"5,000 ms after chunk 0", {{100, packet(1, 0, 2, 1000)}, {5100, packet(1, 1, 2, 10)}}, {1}, false},
      {"5,001 ms after chunk 0",
       {{100, packet(1, 0, 2, 1000)}, {5101, packet(1, 1, 2, 10)}, {5101, packet(1, 1, 2, 10)}},
       {},
       false},
      {"chunk 0 starts over",
       {{0, packet(1, 0, 2, 1000)}, {10, packet(2, 0, 2, 1000)}, {20, packet(2, 1, 2, 10)}, {30, packet(1, 1, 2, 10)}},
       {2},
       false},
      {"a one-chunk message cuts in",
       {{0, packet(1, 0, 2, 1000)}, {0, packet(2, 0, 1, 1)}, {0, packet(1, 1, 2, 10)}, {0, packet(3, 0, 1, 20)}},
       {1, 3},
       false},
  };
  for (const auto& c : cases) {
    room_reassembler joiner;
    for (std::size_t i = 0; i < c.arrivals.size(); ++i) {
      const bool delivered = joiner.join(7, c.arrivals[i].bytes, c.arrivals[i].time).has_value();
      const bool expected = std::find(c.delivered_at.begin(), c.delivered_at.end(), i) != c.delivered_at.end();
      EXPECT_EQ(delivered, expected) << c.name << ", arrival " << i;
    }
    EXPECT_EQ(joiner.assembling().contains(7), c.record_left) << c.name;
  }
}

TEST(RoomFraming, JoinsInterleavedSendersSeparately) {
  const json first = {{"type", "state"}, {"text", std::string(2100, 'a')}};
  const json second = {{"type", "action"}, {"text", std::string(1500, 'b')}};
  const auto a = split(9, first.dump());
  const auto b = split(9, second.dump());
  ASSERT_TRUE(a && b);
  room_reassembler joiner;
  std::vector<std::pair<int, json>> got;
  for (std::size_t i = 0; i < std::max(a->size(), b->size()); ++i) {
    if (i < a->size()) {
      if (auto m = joiner.receive(2, (*a)[i], 0)) got.emplace_back(2, *m);
    }
    if (i < b->size()) {
      if (auto m = joiner.receive(3, (*b)[i], 0)) got.emplace_back(3, *m);
    }
  }
  const std::vector<std::pair<int, json>> expected = {{3, second}, {2, first}};
  EXPECT_EQ(got, expected);
  joiner.receive(2, (*a)[0], 0);
  joiner.forget(2);
  EXPECT_FALSE(joiner.receive(2, (*a)[1], 0));
}

TEST(RoomFraming, DecodesOnlyStrictJsonObjects) {
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"a\":";
    text += "1";
    for (int i = 0; i < depth; ++i) text += "}";
    return text;
  };
  const struct {
    std::string bytes;
    bool taken;
  } cases[] = {
      {R"({"type":"ping"})", true},
      {R"({"seq":7.0})", true},
      {nested(8), true},
      {nested(9), false},
      {nested(10000), false},
      {R"([{"type":"ping"}])", false},
      {"7", false},
      {R"("text")", false},
      {R"({"type":"ping","type":"state"})", false},
      {R"({"value":NaN})", false},
      {"{\"name\":\"\xc3\x28\"}", false},
      {R"({"type":"ping"} x)", false},
      {"", false},
      {std::string("{\"a\":\"") + std::string(256000 - 8, 'x') + "\"}", true},
      {std::string("{\"a\":\"") + std::string(256000 - 7, 'x') + "\"}", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.bytes).has_value(), c.taken) << c.bytes.substr(0, 80);
    // The same bytes arriving as packets reach the same verdict.
    if (const auto packets = split(1, c.bytes)) {
      room_reassembler joiner;
      std::optional<json> message;
      for (const Packet& p : *packets) message = joiner.receive(4, p, 0);
      EXPECT_EQ(message.has_value(), c.taken) << c.bytes.substr(0, 80);
    }
  }
}

}  // namespace
}  // namespace brevanox::room_framing
