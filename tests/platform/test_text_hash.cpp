#include "platform/core/text_hash.h"

#include <gtest/gtest.h>

namespace brevanox {
namespace {

// FNV-1a reference values; a change here changes every seeded scenery.
TEST(TextHash, MatchesFnv1aReferenceValues) {
  static_assert(text_hash32("") == 0x811c9dc5u);
  EXPECT_EQ(text_hash32("a"), 0xe40c292cu);
  EXPECT_EQ(text_hash32("foobar"), 0xbf9cf968u);
  EXPECT_EQ(text_hash32("plain:duel:grass27"), 0xeccbbf8eu);
  // Bytes above 0x7f count as unsigned: the same on signed and unsigned char.
  EXPECT_EQ(text_hash32("\xd9\x85"), 0x76d48d43u);
}

}  // namespace
}  // namespace brevanox
