// Army groups from saved matches and room states: any bytes either give a
// group that stores and reads back unchanged, or nothing; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/strict_json.h"
#include "rules/catalogue/unit_progression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brevanox;
  const auto value =
      strict_json::parse(std::string_view(reinterpret_cast<const char*>(data), size), 1 << 16);
  if (!value) return 0;
  for (int round_id = 1; round_id <= 7; ++round_id) {
    const bool xp_and_modules_ok = unit_progression::valid(*value, round_id);
    const auto group = unit_progression::restore(*value, round_id);
    if (!group) continue;
    if (!xp_and_modules_ok) std::abort();
    if (static_cast<int>(group->xp.size()) != (group->has_veterancy() ? group->count : 0)) std::abort();
    if (unit_progression::restore(unit_progression::to_json(*group), round_id) != group) std::abort();
    (void)unit_progression::member_cost(*group);
    for (int m = 0; m < group->count; ++m) {
      (void)unit_progression::effective(group->id, group->member_xp(m), group->modules);
    }
  }
  return 0;
}
