#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/crypto/secure_random.h"
#include "platform/crypto/sha256.h"

namespace brevanox {
namespace {

TEST(Sha256, MatchesTheStandardVectors) {
  const struct {
    std::string text;
    std::string digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Bytes, not characters: a NUL inside counts.
      {std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256_hex(c.text), c.digest) << c.text.substr(0, 60);
}

TEST(SecureRandom, DrawsFreshBytesOfTheAskedLength) {
  EXPECT_EQ(secure_random_bytes(0), std::vector<std::uint8_t>());
  EXPECT_EQ(random_hex(0), std::string());
  std::set<std::string> drawn;
  for (int i = 0; i < 32; ++i) {
    const auto hex = random_hex(16);
    ASSERT_TRUE(hex);
    ASSERT_EQ(hex->size(), 32u);
    EXPECT_EQ(hex->find_first_not_of("0123456789abcdef"), std::string::npos) << *hex;
    drawn.insert(*hex);
  }
  // 128 bits each: a repeat means the source is not random.
  EXPECT_EQ(drawn.size(), 32u);
}

}  // namespace
}  // namespace brevanox
