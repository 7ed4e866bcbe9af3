// Hand-written files of every version the reader accepts, each in its own
// version's key set, and the session each must read as (written out as the
// current record in the ".expected.json" beside it). Each has a twin
// (".floats.json") holding every number as a float without a fraction.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/strict_json.h"
#include "shell/core/save_game.h"
#include "shell/core/save_game_record.h"
#include "support_save_game.h"

namespace brevanox {
namespace {

using nlohmann::json;
using testing_support::file_bytes;
using testing_support::fixture;
using testing_support::fixture_json;

struct Version {
  const char* name;
  const char* holds;
};

// What each file shows of its version's migration.
constexpr Version VERSIONS[] = {
    {"v02", "usa_ranger and USA read as aegis_rifle and Aegis, the format as duel"},
    {"v03", "stored kill rewards read as off and 0; round 1 paid the fixed 1000"},
    {"v04", "starting money 8000 reads as 5000 and walls as off"},
    {"v05", "two paid rounds at the fixed income, bounties within their bound, two teams"},
    {"v06", "a complete match gets its last round income added to every seat's cash"},
    {"v07", "experience and modules are dropped"},
    {"v08", "experience and modules are kept, an empty experience list filled in"},
    {"v09", "120-second rounds read as 45; a map and a wall"},
    {"v10", "a stored round length of 60 is kept"},
    {"v11", "4 sappers of earlier rounds give a credit of 600; income bound by 30-second steps"},
    {"v12", "the stored sapper credit is kept; income bound by 3-second steps"},
    {"v13", "ffa4 with stored teams [0, 0, 1, 1] reads [0, 1, 2, 3]"},
    {"v14", "the current record on a three-player map is taken as it is"},
};

class SaveGameVersions : public ::testing::TestWithParam<Version> {
 protected:
  static void SetUpTestSuite() { testing_support::use_source_package(); }
};

TEST_P(SaveGameVersions, ReadsAsItsExpectedSessionAndSavesAgainAtTheCurrentVersion) {
  const std::string name = GetParam().name;
  const std::string before = file_bytes(fixture(name + ".json"));
  const auto saved = save_game::read(fixture(name + ".json"), testing_support::packaged_maps());
  ASSERT_TRUE(saved) << GetParam().holds;
  EXPECT_EQ(to_json(session_to_save(saved->session, saved->mode)), fixture_json(name + ".expected.json"))
      << GetParam().holds;
  EXPECT_EQ(file_bytes(fixture(name + ".json")), before);

  testing_support::save_folder folder;
  const auto target = folder / "match-multiplayer-progress.json";
  ASSERT_TRUE(save_game::write(saved->session, saved->mode, target));
  const auto stored = strict_json::parse(file_bytes(target), save_game::MAX_BYTES);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->at("version"), 14);
  EXPECT_EQ(file_bytes(target).find("usa_"), std::string::npos);
  EXPECT_EQ(file_bytes(target).find("\"USA\""), std::string::npos);
  const auto again = save_game::read(target, testing_support::packaged_maps());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *saved);
}

TEST_P(SaveGameVersions, ReadsTheSameWithEveryNumberWrittenAsAFloat) {
  const std::string name = GetParam().name;
  const auto saved = save_game::read(fixture(name + ".json"), testing_support::packaged_maps());
  const auto floats = save_game::read(fixture(name + ".floats.json"), testing_support::packaged_maps());
  ASSERT_TRUE(saved);
  ASSERT_TRUE(floats) << GetParam().holds;
  EXPECT_EQ(*floats, *saved);
  // Written back with plain integers.
  EXPECT_EQ(save_game::encode(floats->session, floats->mode), save_game::encode(saved->session, saved->mode));
}

INSTANTIATE_TEST_SUITE_P(EveryVersion, SaveGameVersions, ::testing::ValuesIn(VERSIONS),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace brevanox
