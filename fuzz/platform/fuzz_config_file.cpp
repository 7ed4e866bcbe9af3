// Outside bytes through the settings-file parser; whatever it accepts must be
// written and read back to the same text, sections, keys and values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using brevanox::config_file;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  config_file first;
  if (first.parse(text) != config_file::status::ok) {
    if (!first.sections().empty()) std::abort();  // a refused text leaves nothing behind
    return 0;
  }
  const auto printed = first.to_text();
  config_file second;
  if (second.parse(printed) != config_file::status::ok || second.to_text() != printed) std::abort();
  if (second.sections() != first.sections()) std::abort();
  for (const auto& section : first.sections()) {
    if (second.keys(section) != first.keys(section)) std::abort();
    for (const auto& key : first.keys(section)) {
      if (second.get(section, key) != first.get(section, key)) std::abort();
    }
  }
  return 0;
}
