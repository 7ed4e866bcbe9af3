#include "platform/crypto/secure_random.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/crypto/hex_text.h"

namespace brevanox {

bool secure_random_fill(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> secure_random_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  if (!secure_random_fill(bytes)) return std::nullopt;
  return bytes;
}

std::optional<std::string> random_hex(std::size_t bytes) {
  const auto drawn = secure_random_bytes(bytes);
  if (!drawn) return std::nullopt;
  return lower_hex(*drawn);
}

}  // namespace brevanox
