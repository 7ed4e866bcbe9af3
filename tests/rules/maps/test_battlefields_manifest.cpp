// The size manifest is read once per run, so each broken fixture is checked
// in a child process of its own.
// A broken size manifest is a packaging fault that names the file, and the
// older maps refuse to compute from it.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "rules/battle/battle_sim.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/map_data.h"
#include "support_maps.h"

namespace brevanox {
namespace {

const char* const GOOD_ENTRY = R"({"id": "arena_block", "dimensions": [4.0, 1.6, 4.0]})";

struct BrokenCase {
  const char* name;
  std::optional<std::string> manifest;
  const char* model;  // the model the error must name, or ""
};

TEST(BattlefieldsManifest, BrokenManifestIsAPackagingError) {
  const BrokenCase cases[] = {
      {"missing", std::nullopt, ""},
      {"empty", std::string{}, ""},
      {"not_json", std::string{"[{\"id\": "}, ""},
      {"object", std::string{R"({"arena_block": [1, 1, 1]})"}, ""},
      {"missing_model", std::string{"["} + GOOD_ENTRY + "]", "arena_crate"},
      {"two_numbers", std::string{R"([{"id": "arena_block", "dimensions": [4.0, 4.0]}])"}, "arena_block"},
      {"text_number", std::string{R"([{"id": "arena_block", "dimensions": [4.0, "1", 4.0]}])"},
       "arena_block"},
  };
  for (const auto& c : cases) {
    MapData::ManifestBytes bytes = testing_support::packaged_manifests();
    bytes.sizes = c.manifest;
    const auto maps = MapData::from_bytes(bytes);
    const std::string error = maps->sizes_error();
    EXPECT_NE(error.find("assets/battlefields/models.json"), std::string::npos) << c.name << ": " << error;
    if (*c.model) {
      EXPECT_NE(error.find(std::string{"\""} + c.model + "\""), std::string::npos) << c.name;
    }
    for (const auto id : battlefields::LEGACY_IDS) {
      EXPECT_TRUE(battlefields::placements(*maps, id, "duel").empty()) << c.name << " " << id;
      EXPECT_TRUE(battlefields::obstacles(*maps, id, "duel").empty()) << c.name << " " << id;
      EXPECT_FALSE(battlefields::placement_clear(*maps, id, "duel", 0, 0)) << c.name << " " << id;
      EXPECT_EQ(maps->manifest_error(id), error) << c.name << " " << id;
    }
    EXPECT_EQ(battlefields::dimensions(*maps, "arena_block"), battlefields::ModelDimensions{}) << c.name;
    // The plain field and the image maps need no props.
    EXPECT_TRUE(battlefields::placement_clear(*maps, "", "duel", 0, 0)) << c.name;
    EXPECT_EQ(maps->manifest_error("supplied32_swamp_huts"), "") << c.name;
  }
}

TEST(BattlefieldsManifest, TablesBuiltInMemoryAreCheckedLikeTheManifest) {
  const auto& packaged = *testing_support::packaged_maps();
  EXPECT_EQ(MapData::from_tables(packaged.sizes(), packaged.image_layouts(), packaged.three_player_layouts())
                ->sizes_error(),
            "");
  auto missing = packaged.sizes();
  missing.erase("arena_crate");
  EXPECT_NE(MapData::from_tables(missing, {}, {})->sizes_error().find("\"arena_crate\" is missing"),
            std::string::npos);
  auto flat = packaged.sizes();
  flat["arena_block"].y = 0.0f;
  const auto refused = MapData::from_tables(flat, {}, {});
  EXPECT_NE(refused->sizes_error().find("\"arena_block\""), std::string::npos);
  EXPECT_TRUE(refused->sizes().empty());
}

TEST(BattlefieldsManifest, ParseSizesRefusesWhole) {
  const char* const refused[] = {
      "",
      "{}",
      "[1]",
      R"([{"id": "a"}])",
      R"([{"id": "a", "dimensions": [1, 1, 1], "extra": 0}])",
      R"([{"id": 3, "dimensions": [1, 1, 1]}])",
      R"([{"id": "", "dimensions": [1, 1, 1]}])",
      R"([{"id": "a", "dimensions": [1, 1]}])",
      R"([{"id": "a", "dimensions": [1, 1, 1, 1]}])",
      R"([{"id": "a", "dimensions": [1, true, 1]}])",
      R"([{"id": "a", "dimensions": [1, null, 1]}])",
      R"([{"id": "a", "dimensions": [1, 0, 1]}])",
      R"([{"id": "a", "dimensions": [1, -2, 1]}])",
      R"([{"id": "a", "dimensions": [1, 1e300, 1]}])",
      R"([{"id": "a", "dimensions": [1, 1e-50, 1]}])",  // positive, but 0 as a float
      R"([{"id": "a", "dimensions": {"x": 1, "y": 1, "z": 1}}])",
      R"([{"id": "a", "dimensions": [1, 1, 1]}, {"id": "a", "dimensions": [2, 2, 2]}])",
      R"([{"id": "a", "dimensions": [1, 1, 1]}, 7])",
      R"([{"id": "a", "id": "b", "dimensions": [1, 1, 1]}])",
  };
  for (const char* bytes : refused) {
    std::string why;
    EXPECT_FALSE(battlefields::parse_sizes(bytes, &why).has_value()) << bytes;
    EXPECT_FALSE(why.empty()) << bytes;
  }
  const auto table = battlefields::parse_sizes(
      R"([{"id": "a", "dimensions": [1, 2.5, 3]}, {"id": "b", "dimensions": [0.5, 0.5, 0.5]}])");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->size(), 2u);
  EXPECT_EQ(table->at("a"), (battlefields::ModelDimensions{1.0f, 2.5f, 3.0f}));
}

}  // namespace
}  // namespace brevanox
