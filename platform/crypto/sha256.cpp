#include "platform/crypto/sha256.h"

#include <openssl/evp.h>

#include "platform/crypto/hex_text.h"

namespace brevanox {

std::string sha256_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Fetched once: the implicit fetch of EVP_sha256() costs more than hashing
  // a short text.
  static EVP_MD* const DIGEST = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (!DIGEST || EVP_Digest(text.data(), text.size(), digest, &length, DIGEST, nullptr) != 1 || length != 32) {
    return {};
  }
  return lower_hex(std::span<const std::uint8_t>(digest, length));
}

}  // namespace brevanox
