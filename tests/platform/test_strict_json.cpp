#include "platform/core/strict_json.h"

#include <gtest/gtest.h>

#include <string>

namespace brevanox {
namespace {

using nlohmann::json;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(StrictJson, RefusesWithAReason) {
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "syntax error"},
      {"   ", "syntax error"},
      {R"({"a":1,"a":2})", "duplicate key \"a\""},
      {R"({"x":{"a":1,"b":{},"a":2}})", "duplicate key \"a\""},
      {R"([{"k":1},{"k":1,"k":1}])", "duplicate key \"k\""},
      {"NaN", "syntax error"},
      {"[Infinity]", "syntax error"},
      {"-Infinity", "syntax error"},
      {"[1e400]", "number out of range"},
      {"18446744073709551616", "integer out of range"},
      {"-9223372036854775809", "integer out of range"},
      {"{} x", "syntax error"},
      {"[1] [2]", "syntax error"},
      {"[1,]", "syntax error"},
      {"{'a':1}", "syntax error"},
      {"[1] // note", "syntax error"},
      {"/* c */ 1", "syntax error"},
      {"01", "syntax error"},
      {"\"a\xff\"", "invalid UTF-8 at byte 2"},
      {"\"\xc0\xaf\"", "invalid UTF-8 at byte 1"},          // overlong '/'
      {"\"\xed\xa0\x80\"", "invalid UTF-8 at byte 1"},      // encoded surrogate
      {"\"\xf4\x90\x80\x80\"", "invalid UTF-8 at byte 1"},  // above U+10FFFF
      {"\"\xe2\x82\"", "invalid UTF-8 at byte 1"},          // cut short
      {"\"\\ud800\"", "syntax error"},                      // lone surrogate escape
      {"\xEF\xBB\xBF{}", "byte-order mark"},
      {"\"\x01\"", "syntax error"},
      {nested(33), "nesting deeper than 32"},
      {"{\"a\":" + nested(32) + "}", "nesting deeper than 32"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(strict_json::parse(c.text, 1024, 32, &why)) << c.text;
    EXPECT_EQ(why.substr(0, std::string(c.reason).size()), c.reason) << c.text << " -> " << why;
  }
}

TEST(StrictJson, EnforcesSizeAndDepthLimitsExactly) {
  std::string why;
  EXPECT_TRUE(strict_json::parse("[1,2]", 5));
  EXPECT_FALSE(strict_json::parse("[1,2]", 4, 32, &why));
  EXPECT_EQ(why, "larger than 4 bytes");
  EXPECT_TRUE(strict_json::parse(nested(32), 1024));
  EXPECT_TRUE(strict_json::parse("{\"a\":" + nested(31) + "}", 1024));
  EXPECT_TRUE(strict_json::parse(R"({"a":[{"b":1}]})", 64, 3));
  EXPECT_FALSE(strict_json::parse(R"({"a":[{"b":1}]})", 64, 2));
  EXPECT_TRUE(strict_json::parse("7", 64, 0));
  EXPECT_FALSE(strict_json::parse("[]", 64, 0));
}

TEST(StrictJson, KeepsIntegersApartFromFloats) {
  std::string why = "stale";
  const auto value = strict_json::parse(
      R"( {"i":-3,"u":18446744073709551615,"f":2.0,"e":1E2,"z":-0,"t":"\u0645\u00e9","n":null,"b":[true,false]} )",
      1024, 32, &why);
  ASSERT_TRUE(value) << why;
  EXPECT_TRUE(why.empty());
  EXPECT_EQ((*value)["i"].type(), json::value_t::number_integer);
  EXPECT_EQ((*value)["u"].type(), json::value_t::number_unsigned);
  EXPECT_EQ((*value)["u"].get<std::uint64_t>(), 18446744073709551615ULL);
  EXPECT_EQ((*value)["f"].type(), json::value_t::number_float);
  EXPECT_EQ((*value)["e"].type(), json::value_t::number_float);
  EXPECT_EQ((*value)["z"].type(), json::value_t::number_integer);
  EXPECT_EQ((*value)["t"].get<std::string>(), "\xd9\x85\xc3\xa9");
  EXPECT_EQ(*value, json::parse(R"({"b":[true,false],"e":100.0,"f":2.0,"i":-3,"n":null,"t":"مé","u":18446744073709551615,"z":0})"));
  // The same key in different objects is no duplicate.
  EXPECT_TRUE(strict_json::parse(R"({"a":{"a":{"a":1}},"b":[{"a":1},{"a":2}]})", 1024));
}

TEST(StrictJson, ExactKeySets) {
  const json emote = {{"type", "emote"}, {"emote", 3}, {"seq", 1}, {"match", 9}};
  EXPECT_TRUE(strict_json::has_exact_keys(emote, {"type", "emote", "seq", "match"}));
  EXPECT_TRUE(strict_json::has_exact_keys(emote, {"seq", "match", "type", "emote"}));
  EXPECT_FALSE(strict_json::has_exact_keys(emote, {"type", "emote", "seq"}));
  EXPECT_FALSE(strict_json::has_exact_keys(emote, {"type", "emote", "seq", "match", "extra"}));
  EXPECT_FALSE(strict_json::has_exact_keys(emote, {"type", "emote", "seq", "seq"}));
  EXPECT_TRUE(strict_json::has_exact_keys(json::object(), {}));
  EXPECT_FALSE(strict_json::has_exact_keys(json::array({"type"}), {"type"}));
  EXPECT_FALSE(strict_json::has_exact_keys(json(nullptr), {}));
}

}  // namespace
}  // namespace brevanox
