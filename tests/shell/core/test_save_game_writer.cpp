// The writer: the exact bytes of a saved match, what it refuses to write,
// and that the previous save survives a failed or interrupted write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/core/seeded_random.h"
#include "rules/session/match_session.h"
#include "shell/core/save_game.h"
#include "support_match.h"
#include "support_save_game.h"

namespace brevanox {
namespace {

using nlohmann::json;
using testing_support::bought;
using testing_support::file_bytes;
using testing_support::save_folder;

class SaveGameWriter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::use_source_package(); }
  save_folder folder;
  std::filesystem::path target = folder / "match-multiplayer-progress.json";
};

TEST_F(SaveGameWriter, FreshDuelHasTheExactBytesEveryTime) {
  const match_session session(testing_support::packaged_maps(), 1234, "ranked", "duel", true, true, 5000, "", 45);
  ASSERT_TRUE(save_game::write(session, "training", target));
  const std::string golden =
      R"({"armies":[[],[]],"battlefield":"","cash":[5000,5000],"factions":["",""],"format":"duel",)"
      R"("income_total":[0,0],"kill_rewards_enabled":true,"last_income":[0,0],"last_rewards":[0,0],)"
      R"("legacy_income_rounds":0,"legacy_sapper_credit":[0,0],"legacy_sapper_refundable":[0,0],)"
      R"("mode":"training","phase":"faction","picks":[0,0],"reward_total":[0,0],"round":1,)"
      R"("round_seconds":45,"rules":"ranked","seat":0,"seed":1234,"starting_cash":5000,"teams":[0,1],)"
      R"("version":14,"walls_enabled":true,"wins":[0,0]})";
  EXPECT_EQ(file_bytes(target), golden);
  ASSERT_TRUE(save_game::write(session, "training", target));
  EXPECT_EQ(file_bytes(target), golden);
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp"));
}

TEST_F(SaveGameWriter, VeterancyKeysOnlyOnGroupsThatCarryIt) {
  match_session session = testing_support::drafted_duel();
  testing_support::change(session, [](MatchState& m) {
    // Round 2 of a duel: the round's income is in both seats' cash.
    m.round_number = 2;
    for (auto& cash : m.cash) cash += 2500;
  });
  ArmyGroup veteran = bought("aegis_rifle", 0, 2, 1, 0, {600, 0});
  veteran.modules.set(upgrade_module::armor, 1);
  testing_support::give(session, 0, {veteran, bought("aegis_at", 1, 3, 1, 0)});
  const auto bytes = save_game::encode(session, "local");
  ASSERT_TRUE(bytes);
  const json army = json::parse(*bytes).at("armies").at(0);
  EXPECT_EQ(army.at(0), json::parse(R"({"bought_round":1,"cell":0,"count":2,"id":"aegis_rifle",)"
                                    R"("modules":{"armor":1},"purchased":0,"xp":[600,0]})"));
  EXPECT_EQ(army.at(1), json::parse(R"({"bought_round":1,"cell":1,"count":3,"id":"aegis_at","purchased":0})"));
  EXPECT_EQ(bytes->find(' '), std::string::npos);
  EXPECT_EQ(bytes->find('.'), std::string::npos) << "numbers are whole";
}

TEST_F(SaveGameWriter, RefusesWhatMayNotBeSavedWithoutTouchingAFile) {
  const match_session duel(testing_support::packaged_maps(), 7);
  match_session same_teams(testing_support::packaged_maps(), 7, "ranked", "ffa4");
  for (int s = 0; s < 4; ++s) same_teams.set_team(s, 1);
  // A round length that is no preset cannot reach a session: the rules refuse it.
  match_session odd_length(testing_support::packaged_maps(), 7);
  EXPECT_NE(testing_support::put(odd_length, [](MatchState& m) { m.round_seconds = 50; }), "");
  struct Case {
    const char* what;
    const match_session* session;
    const char* mode;
    std::filesystem::path path;
  };
  const Case cases[] = {
      {"demonstration", &duel, "demo", target},
      {"online", &duel, "online", target},
      {"empty mode", &duel, "", target},
      {"empty path", &duel, "training", std::filesystem::path()},
      {"ffa4 without opponents", &same_teams, "local", target},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(save_game::write(*c.session, c.mode, c.path)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(target)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp")) << c.what;
  }
  EXPECT_TRUE(save_game::write(duel, "local", target));
}

TEST_F(SaveGameWriter, FailedWriteKeepsThePreviousSave) {
  const match_session first(testing_support::packaged_maps(), 11);
  const match_session second(testing_support::packaged_maps(), 12);
  ASSERT_TRUE(save_game::write(first, "training", target));
  const std::string kept = file_bytes(target);

  // The target itself a folder: the rename fails and no temporary is left.
  const auto blocked = folder / "blocked.json";
  std::filesystem::create_directories(blocked / "inside");
  EXPECT_FALSE(save_game::write(second, "training", blocked));
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
    EXPECT_EQ(entry.path().filename().string().find("blocked.json.tmp"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(file_bytes(target), kept);

  const auto again = save_game::read(target, testing_support::packaged_maps());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->session, first);
}

TEST_F(SaveGameWriter, ReadOnlyFolderKeepsThePreviousSave) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  ASSERT_TRUE(save_game::write(match_session(testing_support::packaged_maps(), 11), "training", target));
  const std::string kept = file_bytes(target);
  std::filesystem::permissions(folder.root(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_FALSE(save_game::write(match_session(testing_support::packaged_maps(), 12), "training", target));
  EXPECT_EQ(file_bytes(target), kept);
}

// A child writes two saves in turn until it is killed at a random moment;
// the file then holds one of them whole.
TEST_F(SaveGameWriter, KilledWriterLeavesOneWholeSave) {
  match_session a(testing_support::packaged_maps(), 21, "open", "ffa3");
  match_session b(testing_support::packaged_maps(), 22, "ranked", "duel", false, false, 12000);
  b.select_faction("Forge");
  seeded_random delays(2027);
  int leftovers = 0;
  ASSERT_TRUE(save_game::write(a, "local", target));
  for (int trial = 0; trial < 200; ++trial) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        save_game::write(a, "local", target);
        save_game::write(b, "training", target);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delays.range(0, 4000)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const auto saved = save_game::read(target, testing_support::packaged_maps());
    ASSERT_TRUE(saved) << "trial " << trial;
    EXPECT_TRUE((saved->mode == "local" && saved->session == a) || (saved->mode == "training" && saved->session == b))
        << "trial " << trial;
    if (std::filesystem::exists(target.string() + ".tmp")) ++leftovers;
    ASSERT_TRUE(save_game::write(a, "local", target));
    ASSERT_FALSE(std::filesystem::exists(target.string() + ".tmp")) << "a leftover is replaced by the next write";
  }
  RecordProperty("interrupted_writes", leftovers);
}

}  // namespace
}  // namespace brevanox
