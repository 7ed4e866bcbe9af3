// The saved-match reader over arbitrary file contents. Properties: no crash
// and no undefined behaviour; whatever it accepts is written again, reads
// back as the same match, and writes the same bytes a second time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/core/save_game.h"
#include "support_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brevanox;
  const std::shared_ptr<const MapData>& maps = fuzzing::build_maps();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto saved = save_game::decode(bytes, maps);
  if (!saved) return 0;
  const auto written = save_game::encode(saved->session, saved->mode);
  if (!written) {
    std::fputs("an accepted match could not be written\n", stderr);
    std::abort();
  }
  const auto again = save_game::decode(*written, maps);
  if (!again || !(*again == *saved)) {
    std::fputs("a written match did not read back equal\n", stderr);
    std::abort();
  }
  if (save_game::encode(again->session, again->mode) != written) {
    std::fputs("a match read back wrote other bytes\n", stderr);
    std::abort();
  }
  return 0;
}
