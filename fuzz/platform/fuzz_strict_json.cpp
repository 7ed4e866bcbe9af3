// Outside bytes through the strict reader; whatever it accepts must print
// compactly and read back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/compact_json.h"
#include "platform/core/strict_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto value = brevanox::strict_json::parse(bytes, 1u << 16, 32, &why);
  if (!value) {
    if (why.empty()) std::abort();  // every refusal names its reason
    return 0;
  }
  const std::string printed = brevanox::compact_dump(*value);
  // Printing can grow a number ("1E2" -> "100.0"), so the second read gets room.
  const auto again = brevanox::strict_json::parse(printed, printed.size(), 32, &why);
  if (!again || *again != *value || brevanox::compact_dump(*again) != printed) std::abort();
  return 0;
}
