// Battle set-ups for tools and golden tests: any bytes either give a set-up
// that writes and reads back unchanged and can be fought, or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "rules/battle/battle_setup.h"
#include "rules/battle/battle_sim.h"
#include "support_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brevanox;
  const auto& maps = fuzzing::build_maps();
  const auto setup = battle_setup::parse(*maps, std::string_view(reinterpret_cast<const char*>(data), size));
  if (!setup) return 0;
  if (battle_setup::from_json(*maps, battle_setup::to_json(*setup)) != setup) std::abort();
  auto battle = battle_sim::create(maps, setup->armies, setup->format, setup->map, setup->seconds, setup->teams);
  if (!battle) std::abort();
  for (int i = 0; i < 3 && !battle->finished(); ++i) battle->step();
  return 0;
}
