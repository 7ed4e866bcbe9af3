#include "platform/core/seeded_random.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <pcg_random.hpp>  // the reference the generator must match

namespace brevanox {
namespace {

constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();

// Goldens computed with an independent PCG32 (XSH-RR 64/32, default stream)
// and the documented range mapping. A change here changes every draft deal.
TEST(SeededRandom, GoldenSequences) {
  const struct {
    std::int64_t seed;
    std::vector<std::uint32_t> raw;
    std::vector<std::int64_t> zero_to_three;
  } cases[] = {
      {1, {0x54352d7f, 0x6ac20236, 0x0768dd4c, 0x75560a43, 0x4065d452, 0x99b2e260}, {3, 2, 0, 3, 2, 0, 1, 2, 3, 0, 0, 2}},
      {0, {0xe823a24e, 0x7a7ecbd9, 0x89fd6c06, 0xae646aa8, 0xcd3cf945, 0x6204b303}, {2, 1, 2, 0, 1, 3, 1, 1, 2, 0, 3, 3}},
      {-5, {0x6990de62, 0xc5f1c8c2, 0xc7a0007e, 0x01126cce, 0xbdf10e51, 0x4032ff3b}, {2, 2, 2, 2, 1, 3, 2, 3, 3, 2, 0, 2}},
      {12345, {0x5421840f, 0xbca9019b, 0xc8519e77, 0x9105380b, 0x257c177c, 0xe139577e}, {3, 3, 3, 3, 0, 2, 1, 2, 1, 1, 3, 3}},
  };
  for (const auto& c : cases) {
    seeded_random raw(c.seed);
    for (const auto expected : c.raw) EXPECT_EQ(raw.next_u32(), expected) << c.seed;
    seeded_random ranged(c.seed);
    for (const auto expected : c.zero_to_three) EXPECT_EQ(ranged.range(0, 3), expected) << c.seed;
  }
}

TEST(SeededRandom, RangeCoversEverySpan) {
  const struct {
    std::int64_t seed, lo, hi;
    std::vector<std::int64_t> expected;
  } cases[] = {
      {42, -10, 10, {1, 7, -7, -1, -7, 6, 5, -2, 1, -4}},
      {7, -2147483648, 2147483647, {-874018601, 2053818844, -386952726}},  // exactly 2^32 values
      {7, 0, 3000000000, {1201302491, 1760530922, 811196711, 2353405979}},  // rejects ~30 % of draws
      {7, 0, 1000000000000, {733659935914, 737390362202, 76235547631}},     // two draws per candidate
      {7, MIN, MAX, {-3753881303189370404, -1661949299456852184, -6520991960616525797}},
      {7, 5, 5, {5, 5}},
      {7, 9, 2, {9}},  // lo > hi gives lo and draws nothing
  };
  for (const auto& c : cases) {
    seeded_random random(c.seed);
    for (const auto expected : c.expected) EXPECT_EQ(random.range(c.lo, c.hi), expected) << c.lo << ".." << c.hi;
  }
  seeded_random untouched(7);
  untouched.range(9, 2);
  EXPECT_EQ(untouched.next_u32(), seeded_random(7).next_u32());
}

TEST(SeededRandom, SmallRangesMatchPcgsOwnBoundedDraw) {
  for (const std::uint32_t n : {2u, 3u, 5u, 7u, 46u, 1000u, 2147483649u, 4294967295u}) {
    seeded_random ours(99);
    pcg32 reference(99);
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(ours.range(0, std::int64_t{n} - 1), std::int64_t{reference(n)}) << n;
    }
  }
}

TEST(SeededRandom, RealUsesOneDrawOverTwoToThe32) {
  seeded_random random(1);
  EXPECT_EQ(random.real(0.0, 1.0), 0x54352d7f / 4294967296.0);
  EXPECT_EQ(random.real(2.0, 4.0), 2.0 + 2.0 * (0x6ac20236 / 4294967296.0));
  EXPECT_EQ(random.real(-1.0, -1.0), -1.0);
}

TEST(SeededRandom, ACopyContinuesTheSameSequence) {
  seeded_random a(5);
  a.next_u32();
  seeded_random b = a;
  seeded_random c(1);
  c = a;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t next = a.next_u32();
    EXPECT_EQ(b.next_u32(), next);
    EXPECT_EQ(c.next_u32(), next);
  }
}

}  // namespace
}  // namespace brevanox
