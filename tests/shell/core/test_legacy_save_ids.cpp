// The old unit and faction ids: every old unit becomes a unit of the faction
// its old faction became, and current ids pass unchanged.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rules/catalogue/roster.h"
#include "shell/core/legacy_save_ids.h"

namespace brevanox {
namespace {

TEST(LegacySaveIds, OldUnitsBecomeUnitsOfTheMatchingFaction) {
  std::set<std::string_view> current;
  for (const auto& [old_id, new_id] : legacy_save_ids::UNITS) {
    const std::string_view prefix = old_id.substr(0, old_id.find('_'));
    const std::string_view old_faction = prefix == "usa" ? "USA" : prefix == "china" ? "China" : "GLA";
    const std::string_view faction = legacy_save_ids::faction(old_faction);
    EXPECT_EQ(legacy_save_ids::unit(old_id), new_id);
    EXPECT_TRUE(roster::allowed(new_id, faction, false)) << old_id << " -> " << new_id << " of " << faction;
    EXPECT_TRUE(current.insert(new_id).second) << new_id << " twice";
  }
  EXPECT_EQ(legacy_save_ids::faction("USA"), "Aegis");
  EXPECT_EQ(legacy_save_ids::faction("China"), "Forge");
  EXPECT_EQ(legacy_save_ids::faction("GLA"), "Dune");
}

TEST(LegacySaveIds, OtherIdsPassUnchanged) {
  for (const std::string_view id : roster::IDS) EXPECT_EQ(legacy_save_ids::unit(id), id);
  for (const std::string_view faction : roster::FACTIONS) EXPECT_EQ(legacy_save_ids::faction(faction), faction);
  for (const std::string_view text : {"", "usa", "USA ", "usa_ranger2", "gla"}) {
    EXPECT_EQ(legacy_save_ids::unit(text), text);
    EXPECT_EQ(legacy_save_ids::faction(text), text);
  }
}

}  // namespace
}  // namespace brevanox
