// The size manifest is read once per run, so each broken fixture is checked
// in a child process of its own.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/package.h"
#include "rules/maps/battlefields.h"

namespace brevanox {
namespace {

namespace fs = std::filesystem;

const char* const GOOD_ENTRY = R"({"id": "arena_block", "dimensions": [4.0, 1.6, 4.0]})";

// A package root holding only the given manifest, or no manifest at all.
fs::path fixture_root(const std::string& name, const std::optional<std::string>& manifest) {
  const fs::path root =
      fs::temp_directory_path() / ("brevanox_models_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(root);
  fs::create_directories(root / "assets" / "battlefields");
  if (manifest)
    std::ofstream(root / "assets" / "battlefields" / "models.json", std::ios::binary) << *manifest;
  return root;
}

// Runs in the child: the packaging error must name the file (and the model
// when one is at fault), and the older maps must refuse to compute.
[[noreturn]] void check_refused(const fs::path& root, const std::string& model) {
  package::set_root(root);
  const std::string error = battlefields::manifest_error();
  bool ok = error.find("assets/battlefields/models.json") != std::string::npos;
  ok = ok && (model.empty() || error.find("\"" + model + "\"") != std::string::npos);
  for (const auto id : battlefields::LEGACY_IDS) {
    ok = ok && battlefields::placements(id, "duel").empty();
    ok = ok && battlefields::obstacles(id, "duel").empty();
    ok = ok && !battlefields::placement_clear(id, "duel", 0, 0);
  }
  ok = ok && battlefields::dimensions("arena_block") == battlefields::ModelDimensions{};
  // The plain field needs no props.
  ok = ok && battlefields::placement_clear("", "duel", 0, 0);
  std::exit(ok ? 0 : 1);
}

struct BrokenCase {
  const char* name;
  std::optional<std::string> manifest;
  const char* model;  // the model the error must name, or ""
};

TEST(BattlefieldsManifest, BrokenManifestIsAPackagingError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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
    const fs::path root = fixture_root(c.name, c.manifest);
    EXPECT_EXIT(check_refused(root, c.model), ::testing::ExitedWithCode(0), "") << c.name;
    fs::remove_all(root);
  }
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
