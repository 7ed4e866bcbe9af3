#include "platform/core/compact_json.h"

#include <gtest/gtest.h>

#include <limits>

namespace brevanox {
namespace {

using nlohmann::json;

TEST(CompactJson, PrintsExactBytes) {
  const struct {
    json value;
    const char* text;
  } cases[] = {
      {json::parse(R"({"b": [1, -2, 3], "a": {"z": null, "y": true}})"), R"({"a":{"y":true,"z":null},"b":[1,-2,3]})"},
      {json(0), "0"},
      {json(-9223372036854775807LL - 1), "-9223372036854775808"},
      {json(18446744073709551615ULL), "18446744073709551615"},
      {json(0.5), "0.5"},
      {json(1.0), "1.0"},
      {json(-0.0), "-0.0"},
      {json(0.65), "0.65"},
      {json(1.0e20), "1e+20"},
      {json(1.0e-7), "1e-07"},
      {json(123456789.125), "123456789.125"},
      {json(0.1 + 0.2), "0.30000000000000004"},
      {json(std::numeric_limits<double>::quiet_NaN()), "null"},
      {json("قائد \"x\"\n\t\u0001/"), "\"قائد \\\"x\\\"\\n\\t\\u0001/\""},
      {json::array(), "[]"},
      {json::object(), "{}"},
  };
  for (const auto& c : cases) EXPECT_EQ(compact_dump(c.value), c.text);
}

TEST(CompactJson, InvalidUtf8IsReplacedNotThrown) {
  EXPECT_EQ(compact_dump(json("a\xff" "b")), "\"a\xef\xbf\xbd" "b\"");
  EXPECT_EQ(compact_dump(json::object({{"\xc3", 1}})), "{\"\xef\xbf\xbd\":1}");
}

}  // namespace
}  // namespace brevanox
