#include "platform/core/strict_json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

// Lets one test make the allocator fail: the next allocation after the
// countdown reaches zero throws std::bad_alloc.
namespace {
thread_local long allocations_until_failure = -1;
}

// The replacement pair allocates with malloc and frees with free, which g++
// cannot see through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (allocations_until_failure >= 0 && allocations_until_failure-- == 0) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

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

using namespace std::string_literals;

// The texts of RFC 8259 (its examples and the grammar's corner cases) are
// read; the invalid ones are refused with the reason the reader gives.
TEST(StrictJson, ConformsToTheJsonGrammar) {
  const std::string valid[] = {
      R"({
        "Image": {
            "Width":  800,
            "Height": 600,
            "Title":  "View from 15th Floor",
            "Thumbnail": {
                "Url":    "http://www.example.com/image/481989943",
                "Height": 125,
                "Width":  100
            },
            "Animated" : false,
            "IDs": [116, 943, 234, 38793]
          }
      })",
      R"([
        {
           "precision": "zip",
           "Latitude":  37.7668,
           "Longitude": -122.3959,
           "Address":   "",
           "City":      "SAN FRANCISCO",
           "State":     "CA",
           "Zip":       "94107",
           "Country":   "US"
        },
        {
           "precision": "zip",
           "Latitude":  37.371991,
           "Longitude": -122.026020,
           "Address":   "",
           "City":      "SUNNYVALE",
           "State":     "CA",
           "Zip":       "94085",
           "Country":   "US"
        }
      ])",
      R"("Hello world!")", "42", "true", "false", "null", "-0", "0.5", "-1.25e-3", "1E+2", "[]", "{}",
      " \t\r\n[ 1 , {\"a\" : [ ] } ] \n",
      R"("\"\\\/\b\f\n\r\t\u00e9\uD834\uDD1E")",  // every escape, a surrogate pair
      "\"\xF0\x9D\x84\x9E \xD9\x85\"",              // raw UTF-8 of four and two bytes
      R"("\u0000")",                                      // an escaped NUL is a character
      "\"\x7f\"",                                         // DEL needs no escape
      "9223372036854775807", "-9223372036854775808", "18446744073709551615",
  };
  for (const auto& text : valid) {
    std::string why;
    EXPECT_TRUE(strict_json::parse(text, 4096, 32, &why)) << text << " -> " << why;
  }
  const struct {
    std::string text;
    const char* reason;
  } invalid[] = {
      {"", "syntax error"},
      {"\n\t ", "syntax error"},
      {R"("\ud800")", "syntax error"},           // lone high surrogate
      {R"("\udc00")", "syntax error"},           // lone low surrogate
      {R"("\ud800\u0041")", "syntax error"},    // high surrogate with no low one
      {R"("\uDD1E\uD834")", "syntax error"},    // the pair reversed
      {"01", "syntax error"},
      {"-01", "syntax error"},
      {"00.5", "syntax error"},
      {"[1,]", "syntax error"},
      {R"({"a":1,})", "syntax error"},
      {"[,1]", "syntax error"},
      {"\"a\tb\"", "syntax error"},           // raw control characters in a string
      {"\"a\nb\"", "syntax error"},
      {"\"\x1f\"", "syntax error"},
      {"1 2", "syntax error"},
      {R"({"a":1}{"b":2})", "syntax error"},
      {"[1]]", "syntax error"},
      {"123\0"s, "NUL byte at byte 3"},
      {"{\"a\":1}\0{\"b\":2}"s, "NUL byte at byte 7"},
      {"\0"s, "NUL byte at byte 0"},
      {"[1,\0 2]"s, "NUL byte at byte 3"},
      {"\"a\0b\""s, "NUL byte at byte 2"},
      {"\"\\u00\0\""s, "NUL byte at byte 5"},
      {".5", "syntax error"},
      {"1.", "syntax error"},
      {"1e", "syntax error"},
      {"+1", "syntax error"},
      {"0x10", "syntax error"},
      {"tru", "syntax error"},
      {"True", "syntax error"},
      {R"("\x41")", "syntax error"},
      {R"("\u12")", "syntax error"},
      {R"({"a" 1})", "syntax error"},
      {R"({1:2})", "syntax error"},
      {"[\"unterminated]", "syntax error"},
  };
  for (const auto& c : invalid) {
    std::string why;
    EXPECT_FALSE(strict_json::parse(c.text, 4096, 32, &why)) << c.text;
    EXPECT_EQ(why.substr(0, std::string(c.reason).size()), c.reason) << c.text << " -> " << why;
  }
}

TEST(StrictJson, RunningOutOfMemoryIsReportedAsSuch) {
  const std::string text = R"({"a":[1,2,3],"b":"a text long enough to need a block of its own"})";
  std::string why;
  allocations_until_failure = 3;
  const auto value = strict_json::parse(text, 4096, 32, &why);
  allocations_until_failure = -1;
  EXPECT_FALSE(value);
  EXPECT_EQ(why, "out of memory");
  EXPECT_TRUE(strict_json::parse(text, 4096, 32, &why)) << why;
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
