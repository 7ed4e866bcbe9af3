// The reader: every damaged or altered file reads as no saved match and is
// left as it was; the money and phase rules at their exact edges; the copy
// of the legacy file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/compact_json.h"
#include "shell/core/save_game.h"
#include "shell/core/save_game_record.h"
#include "support_numbers.h"
#include "support_save_game.h"

namespace brevanox {
namespace {

using nlohmann::json;
using testing_support::file_bytes;
using testing_support::fixture;
using testing_support::fixture_json;
using testing_support::put_file;
using testing_support::save_folder;

class SaveGameReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::use_source_package(); }

  // Reads the bytes from a file and checks the read left the file alone.
  std::optional<SavedMatch> read_back(const std::string& bytes) {
    put_file(target, bytes);
    auto saved = save_game::read(target, testing_support::packaged_maps());
    EXPECT_EQ(file_bytes(target), bytes) << "the reader never changes the file";
    return saved;
  }
  bool reads(const json& record) { return read_back(compact_dump(record)).has_value(); }

  save_folder folder;
  std::filesystem::path target = folder / "match-multiplayer-progress.json";
};

// A ranked duel of two Aegis seats at seat 0's draft in `round` on the plain
// field, nothing bought; cash holds the whole budget.
MatchSave duel_in_draft(int round) {
  MatchSave save;
  save.mode = "training";
  save.round = round;
  save.phase = "draft";
  save.armies = {{}, {}};
  save.factions = {"Aegis", "Aegis"};
  save.teams = {0, 1};
  const std::int64_t budget = 5000 + (round - 1) * 2500;
  save.cash = {budget, budget};
  for (auto* list : {&save.income_total, &save.last_income, &save.last_rewards, &save.reward_total,
                     &save.legacy_sapper_credit, &save.legacy_sapper_refundable}) {
    *list = {0, 0};
  }
  save.picks = {0, 0};
  save.wins = {0, 0};
  return save;
}

TEST_F(SaveGameReader, BrokenBytesReadAsNothing) {
  const std::string good = file_bytes(fixture("v14.json"));
  ASSERT_TRUE(read_back(good));
  std::string nan = good;
  nan.replace(nan.find("1414"), 4, "NaN");
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"one byte too many", good + std::string(save_game::MAX_BYTES + 1 - good.size(), ' ')},
      {"byte-order mark", "\xEF\xBB\xBF" + good},
      {"NaN", nan},
      {"duplicate key", "{\"round\": 2, " + good.substr(1)},
      {"invalid UTF-8", "{\"mode\": \"\xC3\x28\", " + good.substr(1)},
      {"empty", ""},
      {"not an object", "[]"},
  };
  for (const Case& c : cases) EXPECT_FALSE(read_back(c.bytes)) << c.what;
}

TEST_F(SaveGameReader, FileSizeLimitIsInclusive) {
  const std::string good = file_bytes(fixture("v14.json"));
  EXPECT_TRUE(read_back(good + std::string(save_game::MAX_BYTES - good.size(), ' ')));
  EXPECT_FALSE(read_back(good + std::string(save_game::MAX_BYTES + 1 - good.size(), ' ')));
  EXPECT_FALSE(save_game::read(folder / "missing.json", testing_support::packaged_maps()));
  EXPECT_FALSE(save_game::read(std::filesystem::path(), testing_support::packaged_maps()));
  EXPECT_FALSE(save_game::read(folder.root(), testing_support::packaged_maps()));
}

// One change to a good file: the first list must read, the second must not.
struct Edit {
  const char* what;
  const char* base;
  std::function<void(json&)> change;
};

void bought_in_round_two(json& group) {
  group["bought_round"] = 2;
  group["purchased"] = group["count"];
}

// Every stored number is a whole number: an integer or a float without a
// fraction, within its bounds.
TEST_F(SaveGameReader, TakesEveryNumberAsAWholeNumber) {
  for (const auto& probe : testing_support::number_probes(1414, 0, match_session::MAX_SEED)) {
    json record = fixture_json("v14.json");
    record["seed"] = probe.value;
    const auto saved = read_back(compact_dump(record));
    EXPECT_EQ(saved ? std::optional(saved->session.state().match_seed) : std::nullopt, probe.whole)
        << probe.value.dump();
  }
}

TEST_F(SaveGameReader, AlteredRecordsReadAsNothing) {
  const std::vector<Edit> accepted = {
      {"round as a whole float", "v14", [](json& r) { r["round"] = 2.0; }},
      {"cash as a whole float", "v14", [](json& r) { r["cash"][0] = 3500.0; }},
      {"experience at its ceiling", "v14", [](json& r) { r["armies"][0][1]["xp"][0] = 3600; }},
      {"equal wins within the teams", "v05", [](json& r) { r["wins"] = {0, 0, 1, 1}; }},
      {"a sapper credit of 300", "v12",
       [](json& r) {
         r["legacy_sapper_credit"][0] = 300;
         r["cash"][0] = 4500 - 150;
       }},
      {"an extra top-level key", "v14", [](json& r) { r["note"] = "kept"; }},
      {"a building of this round without income", "v14",
       [](json& r) {
         bought_in_round_two(r["armies"][0][0]);
         r["income_total"][0] = 0;
         r["last_income"][0] = 0;
         r["cash"][0] = 3500 - 1800;
       }},
  };
  for (const Edit& e : accepted) {
    json record = fixture_json(std::string(e.base) + ".json");
    e.change(record);
    EXPECT_TRUE(reads(record)) << e.what;
  }

  const std::vector<Edit> refused = {
      {"version 1", "v14", [](json& r) { r["version"] = 1; }},
      {"version 15", "v14", [](json& r) { r["version"] = 15; }},
      {"version 2.5", "v14", [](json& r) { r["version"] = 2.5; }},
      {"round as text", "v14", [](json& r) { r["round"] = "2"; }},
      {"round 2.5", "v14", [](json& r) { r["round"] = 2.5; }},
      {"no mode", "v14", [](json& r) { r.erase("mode"); }},
      {"demonstration mode", "v14", [](json& r) { r["mode"] = "demo"; }},
      {"online phase", "v14", [](json& r) { r["phase"] = "waiting"; }},
      {"seat past the last", "v14", [](json& r) { r["seat"] = 3; }},
      {"seed past the bound", "v14", [](json& r) { r["seed"] = 2147483648LL; }},
      {"a missing seat entry", "v14", [](json& r) { r["picks"].erase(2); }},
      {"two groups on one cell", "v14", [](json& r) { r["armies"][1][1]["cell"] = 0; }},
      {"a retained group unplaced", "v14", [](json& r) { r["armies"][2][0]["cell"] = -1; }},
      {"a cell past the seat's cells", "v14", [](json& r) { r["armies"][2][0]["cell"] = 55; }},
      {"a triangular map in a duel", "v09", [](json& r) { r["battlefield"] = "triangular42_desert_arena"; }},
      {"an unknown map", "v09", [](json& r) { r["battlefield"] = "moon_base"; }},
      {"unequal wins within a team", "v05", [](json& r) { r["wins"] = {1, 0, 0, 0}; }},
      {"more wins than rounds", "v14", [](json& r) { r["wins"] = {1, 1, 0}; }},
      {"cash one above the budget", "v14", [](json& r) { r["cash"][0] = 3501; }},
      {"cash one below the budget", "v14", [](json& r) { r["cash"][0] = 3499; }},
      {"4 picks under ranked rules", "v08", [](json& r) { r["picks"][0] = 4; }},
      {"49 groups on a 48-cell map", "v14",
       [](json& r) {
         json army = json::array();
         for (int cell = 0; cell < 49; ++cell) {
           army.push_back({{"bought_round", 1}, {"cell", cell}, {"count", 1}, {"id", "dune_spear"}, {"purchased", 0}});
         }
         r["armies"][2] = army;
       }},
      {"a sapper credit of 400", "v12",
       [](json& r) {
         r["legacy_sapper_credit"][0] = 400;
         r["cash"][0] = 4500 - 50;
       }},
      {"experience 3601", "v14", [](json& r) { r["armies"][0][1]["xp"][0] = 3601; }},
      {"experience on a building", "v14", [](json& r) { r["armies"][0][0]["xp"] = {100}; }},
      {"an unknown unit", "v14", [](json& r) { r["armies"][2][0]["id"] = "dune_tank"; }},
      {"an unknown group key", "v14", [](json& r) { r["armies"][2][0]["rank"] = 1; }},
      {"another faction's unit at the same price", "v14", [](json& r) { r["armies"][2][0]["id"] = "forge_lancer"; }},
      {"a wall with walls off", "v14", [](json& r) { r["walls_enabled"] = false; }},
      {"a second income building", "v14",
       [](json& r) {
         r["armies"][0].push_back({{"bought_round", 2}, {"cell", 3}, {"count", 1}, {"id", "aegis_income"}});
         r["cash"][0] = 3500 - 1800;
       }},
      {"income before the building stood", "v14", [](json& r) { bought_in_round_two(r["armies"][0][0]); }},
      {"more new groups than picks", "v14", [](json& r) { r["picks"][1] = 0; }},
      {"a round length of 100 in version 10", "v10", [](json& r) { r["round_seconds"] = 100; }},
      {"a faction missing after the faction phase", "v14", [](json& r) { r["factions"][2] = ""; }},
      {"handoff at the last seat", "v14", [](json& r) { r["seat"] = 2; }},
      {"ready before the last seat", "v08", [](json& r) { r["seat"] = 2; }},
      {"a complete match before its end", "v06", [](json& r) { r["wins"] = {2, 0}; }},
  };
  for (const Edit& e : refused) {
    json record = fixture_json(std::string(e.base) + ".json");
    e.change(record);
    EXPECT_FALSE(reads(record)) << e.what;
  }
}

TEST_F(SaveGameReader, RewardCeilingOfTheSecondRound) {
  // Rewards on, 45 s, 5000, one paid round: 13000 - 7500 - 3000 = 2500.
  for (const std::int64_t reward : {2500, 2501}) {
    MatchSave save = duel_in_draft(2);
    save.reward_total[0] = reward;
    save.cash[0] += reward;
    EXPECT_EQ(reads(to_json(save)), reward == 2500) << reward;
  }
  MatchSave save = duel_in_draft(2);
  save.last_rewards[0] = 1;
  EXPECT_FALSE(reads(to_json(save))) << "the last reward is part of the total";
}

TEST_F(SaveGameReader, FirstDraftNeedsTheWholeStartingCash) {
  for (const std::int64_t cash : {4999, 5000, 5001}) {
    MatchSave save = duel_in_draft(1);
    save.cash[1] = cash;
    EXPECT_EQ(reads(to_json(save)), cash == 5000) << cash;
  }
}

TEST_F(SaveGameReader, MatchOnAMapWithBrokenDataReadsAsNothing) {
  // v14 stands on a current three-player map, v13 on the plain field.
  const auto no_data = std::make_shared<const MapData>();
  put_file(target, file_bytes(fixture("v14.json")));
  EXPECT_TRUE(save_game::read(target, testing_support::packaged_maps()));
  EXPECT_FALSE(save_game::read(target, no_data));
  EXPECT_FALSE(save_game::read(target, nullptr));
  put_file(target, file_bytes(fixture("v13.json")));
  EXPECT_TRUE(save_game::read(target, no_data));
}

TEST_F(SaveGameReader, ReadGivesAnIndependentSessionEachTime) {
  put_file(target, file_bytes(fixture("v14.json")));
  auto first = save_game::read(target, testing_support::packaged_maps());
  const auto second = save_game::read(target, testing_support::packaged_maps());
  ASSERT_TRUE(first && second);
  first->session.begin_second_draft();
  EXPECT_NE(first->session, second->session);
  EXPECT_EQ(*second, *save_game::read(target, testing_support::packaged_maps()));
}

TEST_F(SaveGameReader, LegacyFileIsCopiedOnceAndKept) {
  const auto legacy = folder / "match-economy-progress.json";
  const std::string old_bytes = file_bytes(fixture("v02.json"));
  put_file(legacy, old_bytes);

  EXPECT_FALSE(save_game::migrate_legacy(std::filesystem::path(), legacy, testing_support::packaged_maps()));
  ASSERT_TRUE(save_game::migrate_legacy(target, legacy, testing_support::packaged_maps()));
  EXPECT_EQ(file_bytes(legacy), old_bytes);
  const auto copied = save_game::read(target, testing_support::packaged_maps());
  ASSERT_TRUE(copied);
  EXPECT_EQ(*copied, *save_game::read(legacy, testing_support::packaged_maps()));
  EXPECT_NE(file_bytes(target).find("\"version\":14"), std::string::npos);

  // Later starts leave both alone, even when the current file has changed.
  ASSERT_TRUE(save_game::write(match_session(testing_support::packaged_maps(), 5), "local", target));
  const std::string current = file_bytes(target);
  EXPECT_FALSE(save_game::migrate_legacy(target, legacy, testing_support::packaged_maps()));
  EXPECT_EQ(file_bytes(target), current);
  EXPECT_EQ(file_bytes(legacy), old_bytes);

  // A legacy file that reads as nothing is not copied.
  const auto fresh = folder / "fresh.json";
  put_file(legacy, old_bytes.substr(0, 40));
  EXPECT_FALSE(save_game::migrate_legacy(fresh, legacy, testing_support::packaged_maps()));
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_FALSE(save_game::migrate_legacy(fresh, folder / "none.json", testing_support::packaged_maps()));
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

}  // namespace
}  // namespace brevanox
