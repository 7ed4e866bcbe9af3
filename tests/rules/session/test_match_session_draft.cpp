// Set-up, factions, the ranked deal, purchases, revision and computer buying.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rules/session/match_autoplay.h"
#include "rules/session/match_session.h"
#include "rules/catalogue/roster.h"
#include "support_match.h"
#include "support_maps.h"
#include "support_numbers.h"

namespace brevanox {
namespace {

using nlohmann::json;
using testing_support::change;
using testing_support::bought;
using testing_support::drafting;
using testing_support::give;

TEST(MatchSessionSetup, ConstructorFallsBackOnValuesThatDoNotFit) {
  const match_session fallback(testing_support::packaged_maps(), -5, "casual", "melee", false, false, 4999, "moon", 50);
  EXPECT_EQ(fallback.state().match_seed, match_session::MAX_SEED + 1 - 5);  // brought into 0 .. MAX_SEED
  EXPECT_EQ(fallback.state().rules, "ranked");
  EXPECT_EQ(fallback.state().format, "duel");
  EXPECT_EQ(fallback.state().starting_cash, 5000);
  EXPECT_EQ(fallback.state().battlefield, "");
  EXPECT_EQ(fallback.state().round_seconds, 45);
  EXPECT_FALSE(fallback.state().kill_rewards_enabled);
  EXPECT_FALSE(fallback.state().walls_enabled);

  const match_session kept(testing_support::packaged_maps(), 9, "open", "teams", true, true, 12500, "desert_arena", 180);
  EXPECT_EQ(kept.state().rules, "open");
  EXPECT_EQ(kept.state().player_count, 4);
  EXPECT_EQ(kept.state().teams, (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(kept.state().starting_cash, 12500);
  EXPECT_EQ(kept.state().battlefield, "desert_arena");
  EXPECT_EQ(kept.state().round_seconds, 180);
  EXPECT_EQ(kept.state().cash, (std::vector<std::int64_t>(4, 12500)));
  EXPECT_EQ(kept.state().phase, "faction");
  EXPECT_EQ(kept.state().armies.size(), 4u);
  EXPECT_TRUE(kept.money_conserved());
}

TEST(MatchSessionSetup, Seeds) {
  EXPECT_EQ(match_session::new_match_seed(1234567890123), 67890123);
  EXPECT_EQ(match_session::rematch_seed(1), 104730);
  EXPECT_EQ(match_session::rematch_seed(2147483640), 104722);
  EXPECT_EQ(match_session::rematch_seed(match_session::MAX_SEED), 104729);
  // Seeds outside 0 .. MAX_SEED are brought into it; those inside stay.
  const struct {
    std::int64_t given, kept;
  } seeds[] = {
      {0, 0},
      {match_session::MAX_SEED, match_session::MAX_SEED},
      {match_session::MAX_SEED + 1, 0},
      {-1, match_session::MAX_SEED},
      {std::numeric_limits<std::int64_t>::max(), match_session::MAX_SEED},  // 2^63 - 1 modulo 2^31
      {std::numeric_limits<std::int64_t>::min(), 0},
  };
  for (const auto& s : seeds) {
    EXPECT_EQ(match_session::reduced_seed(s.given), s.kept) << s.given;
    match_session session(testing_support::packaged_maps(), s.given, "ranked", "ffa4");
    EXPECT_EQ(session.state().match_seed, s.kept) << s.given;
    // The deal and the computer seats work from the seed without overflow.
    ASSERT_TRUE(match_autoplay::choose_factions(session)) << s.given;
    EXPECT_EQ(session.offers().size(), 4u) << s.given;
  }
  EXPECT_EQ(match_autoplay::computer_faction(std::numeric_limits<std::int64_t>::max(), 3),
            match_autoplay::computer_faction(std::numeric_limits<std::int64_t>::max() % 3, 0));
}

// Opening cash and the round length are whole numbers: 12500.0 and 180.0
// are kept, anything else falls back to 5000 and 45.
TEST(MatchSessionSetup, StartingCashAndRoundLengthAreWholeNumbers) {
  for (const auto& probe : testing_support::number_probes(12500, 1000, 50000, 500)) {
    EXPECT_EQ(match_session::valid_starting_cash(probe.value), probe.whole.has_value()) << probe.value.dump();
    const match_session session(nullptr, 1, "ranked", "duel", true, true, probe.value);
    EXPECT_EQ(session.state().starting_cash, probe.whole.value_or(5000)) << probe.value.dump();
    EXPECT_EQ(session.state().cash, std::vector<std::int64_t>(2, probe.whole.value_or(5000)));
  }
  for (const json& bad : {json(5250), json(5250.0), json(1500.5), json::array({5000})}) {
    EXPECT_FALSE(match_session::valid_starting_cash(bad)) << bad;
  }
  for (const auto& probe : testing_support::number_probes(180, 45, 300)) {
    const match_session session(nullptr, 1, "ranked", "duel", true, true, 5000, "", probe.value);
    EXPECT_EQ(session.state().round_seconds, probe.whole.value_or(45)) << probe.value.dump();
  }
}

TEST(MatchSessionSetup, TeamsChangeOnlyInFfa4BeforeAnyChoice) {
  match_session ffa4(testing_support::packaged_maps(), 1, "ranked", "ffa4");
  EXPECT_TRUE(ffa4.set_team(3, 0));
  EXPECT_EQ(ffa4.state().teams, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_FALSE(ffa4.set_team(4, 0));
  EXPECT_FALSE(ffa4.set_team(0, 4));
  for (const auto& probe : testing_support::number_probes(2, 0, 3)) {
    match_session copy = ffa4;
    EXPECT_EQ(copy.set_team(json(1.0), probe.value), probe.whole.has_value()) << probe.value.dump();
    if (probe.whole) {
      EXPECT_EQ(copy.state().teams[1], *probe.whole);
    }
  }
  EXPECT_TRUE(ffa4.select_faction("Dune"));
  EXPECT_FALSE(ffa4.set_team(1, 0));
  for (const char* format : {"duel", "ffa3", "teams"}) {
    match_session other(testing_support::packaged_maps(), 1, "ranked", format);
    EXPECT_FALSE(other.set_team(0, 1)) << format;
  }
}

TEST(MatchSessionSetup, FactionsInSeatOrderThenDraft) {
  match_session session(testing_support::packaged_maps(), 1, "ranked", "ffa3");
  EXPECT_FALSE(session.select_faction("Shared"));
  EXPECT_FALSE(session.select_faction("aegis"));
  EXPECT_TRUE(session.select_faction("Forge"));
  EXPECT_EQ(session.state().seat, 1);
  EXPECT_TRUE(session.select_faction("Dune"));
  EXPECT_TRUE(session.select_faction("Aegis"));
  EXPECT_EQ(session.state().seat, 0);
  EXPECT_EQ(session.state().phase, "draft");
  EXPECT_EQ(session.state().factions, (std::vector<std::string>{"Forge", "Dune", "Aegis"}));
  EXPECT_FALSE(session.select_faction("Forge"));
}

TEST(MatchSessionDraft, RankedDealIsFourDistinctCardsFromSeedRoundAndPicks) {
  for (const char* faction : {"Aegis", "Forge", "Dune"}) {
    const auto pool = roster::for_faction(faction);
    // Seeds whose neighbours below stay within 0 .. MAX_SEED.
    for (std::int64_t seed : {101, 131, 2147483634}) {
      match_session a = drafting("ranked", "ffa3", "", seed, faction);
      const auto cards = a.offers();
      ASSERT_EQ(cards.size(), 4u);
      EXPECT_EQ(std::set<std::string>(cards.begin(), cards.end()).size(), 4u);
      for (const auto& id : cards) EXPECT_NE(std::find(pool.begin(), pool.end(), id), pool.end()) << id;
      // Another seat of the faction, another session: the same deal.
      change(a, [&](MatchState& m) { m.seat = 2; });
      EXPECT_EQ(a.offers(), cards);
      EXPECT_EQ(drafting("ranked", "duel", "", seed, faction).offers(), cards);
      // The deal is seeded by seed + 101 x round + 13 x picks alone.
      change(a, [&](MatchState& m) { m.picks[2] = 1; });
      EXPECT_EQ(a.offers(), drafting("ranked", "duel", "", seed + 13, faction).offers());
      match_session later = drafting("ranked", "duel", "", seed - 101, faction);
      change(later, [&](MatchState& m) {
        m.round_number = 2;
        for (auto& money : m.cash) money += later.round_income();
      });
      EXPECT_EQ(later.offers(), cards);
    }
  }
}

// Pinned deals and computer purchases: peers and reloaded matches must
// reproduce them, so a change here is a deliberate protocol change.
TEST(MatchSessionDraft, GoldenDealsAndComputerPurchases) {
  struct Golden {
    const char* faction;
    std::vector<std::string> cards;
    std::vector<std::pair<std::string, int>> bought;
  };
  const Golden goldens[] = {
      {"Aegis",
       {"aegis_scout", "aegis_at", "aegis_guardian", "aegis_mine"},
       {{"aegis_guardian", 1}, {"aegis_mine", 1}, {"aegis_marksman", 6}}},
      {"Forge",
       {"forge_bulwark", "forge_ember", "forge_line", "forge_mortar"},
       {{"forge_ember", 2}, {"forge_healer", 1}, {"forge_mortar", 2}}},
      {"Dune",
       {"dune_ghost", "dune_outpost", "dune_flak", "dune_income"},
       {{"dune_ghost", 1}, {"dune_mechanic", 3}, {"dune_infiltrator", 3}}},
  };
  for (const Golden& golden : goldens) {
    match_session session = drafting("ranked", "duel", "", 12345, golden.faction);
    EXPECT_EQ(session.offers(), golden.cards) << golden.faction;
    session.auto_buy();
    std::vector<std::pair<std::string, int>> bought_groups;
    for (const ArmyGroup& group : session.state().armies[0]) bought_groups.emplace_back(group.id, group.count);
    EXPECT_EQ(bought_groups, golden.bought) << golden.faction;
  }
}

TEST(MatchSessionDraft, OpenRulesOfferTheWholeFactionList) {
  const match_session session = drafting("open", "duel", "", 4, "Forge");
  const auto pool = roster::for_faction("Forge");
  EXPECT_EQ(session.offers(), std::vector<std::string>(pool.begin(), pool.end()));
  EXPECT_EQ(session.offers().size(), 16u);
  EXPECT_TRUE(match_session(testing_support::packaged_maps(), 1).offers().empty());
}

TEST(MatchSessionDraft, RevisionRestoresCashAndDealsTheFirstCardsAgain) {
  match_session session = drafting("ranked", "duel", "", 77);
  const auto first = session.offers();
  const auto cash = session.state().cash[0];
  ASSERT_TRUE(session.choose(first[0], 1));
  const auto second = session.offers();
  EXPECT_NE(second, first);
  ASSERT_TRUE(session.choose(second[0], session.max_affordable(second[0]) / 2 + 1) ||
              session.choose(second[1], 1) || session.choose(second[2], 1));
  EXPECT_EQ(session.state().picks[0], 2);
  EXPECT_LT(session.state().cash[0], cash);
  ASSERT_TRUE(session.revise_purchases());
  EXPECT_EQ(session.state().cash[0], cash);
  EXPECT_EQ(session.state().picks[0], 0);
  EXPECT_TRUE(session.state().armies[0].empty());
  EXPECT_EQ(session.offers(), first);
  EXPECT_TRUE(session.money_conserved());
}

TEST(MatchSessionDraft, RevisionKeepsEarlierRoundsAndRefundsThisRoundsModules) {
  match_session session = drafting("open");
  change(session, [&](MatchState& m) {
    m.round_number = 2;
    for (auto& money : m.cash) money += session.round_income();
  });
  ArmyGroup kept = bought("aegis_rifle", 4, 5, 1, 2, {600, 0, 0, 0, 0});
  kept.modules.set(upgrade_module::armor, 1);
  kept.modules.set(upgrade_module::training, 2);
  give(session, 0, {kept, bought("aegis_medic", 7, 2, 2, 2)});
  ASSERT_TRUE(session.money_conserved());
  ASSERT_TRUE(session.revise_purchases());
  ASSERT_EQ(session.state().armies[0].size(), 1u);
  const ArmyGroup& left = session.state().armies[0][0];
  EXPECT_EQ(left.count, 3);
  EXPECT_EQ(left.purchased, 0);
  EXPECT_EQ(left.cell, 4);
  EXPECT_EQ(left.xp, (std::vector<int>{600, 0, 0}));
  EXPECT_TRUE(left.modules.contains(upgrade_module::armor));
  EXPECT_FALSE(left.modules.contains(upgrade_module::training));
  EXPECT_TRUE(session.money_conserved());
  EXPECT_EQ(session.state().phase, "draft");
}

TEST(MatchSessionDraft, LegacySapperCreditIsTakenBackOnRevision) {
  match_session session = drafting("open", "duel", "", 1, "Dune");
  give(session, 0, {bought("dune_sapper", -1, 4, 1, 4)});
  change(session, [&](MatchState& m) {
    m.legacy_sapper_credit[0] = 600;
    m.legacy_sapper_refundable[0] = 4;
    m.cash[0] += 600;
  });
  ASSERT_TRUE(session.money_conserved());
  ASSERT_TRUE(session.revise_purchases());
  EXPECT_EQ(session.state().cash[0], 5000);
  EXPECT_EQ(session.state().legacy_sapper_credit[0], 0);
  EXPECT_EQ(session.state().legacy_sapper_refundable[0], 0);
  EXPECT_TRUE(session.money_conserved());
}

TEST(MatchSessionDraft, FullArmyJoinsAnExistingGroupOrRefuses) {
  match_session session = drafting("open", "duel", "", 1, "Aegis", 50000);
  std::vector<ArmyGroup> army;
  for (int i = 0; i < 24; ++i) army.push_back(bought("aegis_marksman", i, 1, 1, 1));
  ArmyGroup rifles = bought("aegis_rifle", 24, 70, 1, 70);
  rifles.modules.set(upgrade_module::training, 1);
  army.push_back(rifles);
  give(session, 0, army);
  ASSERT_EQ(session.state().armies[0].size(), 25u);

  EXPECT_EQ(session.max_affordable("aegis_at"), 0);  // no group of that id
  EXPECT_FALSE(session.choose("aegis_at", 1));
  EXPECT_EQ(session.max_affordable("aegis_rifle"), 3);
  EXPECT_EQ(session.purchase_price("aegis_rifle", 3), 225 + 150);
  EXPECT_EQ(session.purchase_price("aegis_rifle", 4), 225);  // no group takes four
  EXPECT_EQ(session.purchase_price("aegis_rifle", std::numeric_limits<int>::max()), 225);
  EXPECT_FALSE(session.choose("aegis_rifle", 4));
  const auto cash = session.state().cash[0];
  ASSERT_TRUE(session.choose("aegis_rifle", 3));
  const ArmyGroup& joined = session.state().armies[0][24];
  EXPECT_EQ(joined.count, 73);
  EXPECT_EQ(joined.purchased, 73);
  EXPECT_EQ(joined.xp.size(), 73u);
  EXPECT_EQ(session.state().cash[0], cash - 3 * 375);
  EXPECT_EQ(session.state().armies[0].size(), 25u);
  EXPECT_TRUE(session.money_conserved());
}

TEST(MatchSessionDraft, CountsMustBeHeldAsIntegers) {
  match_session session = drafting("open");
  const auto before = session;
  EXPECT_FALSE(session.choose("aegis_rifle", 2.0));
  EXPECT_FALSE(session.choose("aegis_rifle", json(74)));
  EXPECT_EQ(session, before);
  // Whole floats are refused too: a count is held as an integer.
  const int most = session.max_affordable("aegis_rifle");
  for (const auto& probe : testing_support::number_probes(2, 1, most, 1, false)) {
    match_session copy = session;
    EXPECT_EQ(copy.choose("aegis_rifle", probe.value), probe.whole.has_value()) << probe.value.dump();
    if (!probe.whole) {
      EXPECT_EQ(copy, before) << probe.value.dump();
    }
  }
  EXPECT_TRUE(session.choose("aegis_rifle", json(2)));
  EXPECT_EQ(session.state().armies[0].back().count, 2);
}

TEST(MatchSessionDraft, SecondGroupOfAnIdWhileThereIsRoom) {
  match_session session = drafting("open");
  ASSERT_TRUE(session.choose("aegis_rifle", 2));
  ASSERT_TRUE(session.choose("aegis_rifle", 3));
  ASSERT_EQ(session.state().armies[0].size(), 2u);
  EXPECT_EQ(session.state().armies[0][1].count, 3);
  EXPECT_EQ(session.state().cash[0], 5000 - 5 * 225);
}

TEST(MatchSessionDraft, ThirdRankedPickNeedsAFightingArmy) {
  match_session session = drafting("ranked");
  give(session, 0, {bought("aegis_income", -1, 1, 1, 1)});
  change(session, [&](MatchState& m) { m.picks[0] = 2; });
  // Deal until the income building and a fighting unit are both offered.
  std::vector<std::string> cards;
  for (std::int64_t seed = 1; seed < 500; ++seed) {
    change(session, [&](MatchState& m) { m.match_seed = seed; });
    cards = session.offers();
    const bool has_rifle = std::find(cards.begin(), cards.end(), "aegis_rifle") != cards.end();
    const bool has_income = std::find(cards.begin(), cards.end(), "aegis_income") != cards.end();
    if (has_rifle && has_income) break;
  }
  ASSERT_NE(std::find(cards.begin(), cards.end(), "aegis_income"), cards.end());
  const auto before = session;
  EXPECT_FALSE(session.skip());
  EXPECT_EQ(session.max_affordable("aegis_income"), 0);
  EXPECT_FALSE(session.choose("aegis_income", 1));
  EXPECT_EQ(session, before);
  EXPECT_TRUE(session.choose("aegis_rifle", 1));
  EXPECT_EQ(session.state().phase, "formation");
}

TEST(MatchSessionDraft, SkipsAndFinishFollowTheRules) {
  match_session ranked = drafting("ranked");
  EXPECT_FALSE(ranked.finish_buying());
  EXPECT_TRUE(ranked.skip());
  EXPECT_TRUE(ranked.skip());
  EXPECT_FALSE(ranked.skip());  // third pick without an army
  EXPECT_EQ(ranked.state().cash[0], 5000);

  match_session open = drafting("open");
  EXPECT_FALSE(open.skip());
  EXPECT_FALSE(open.finish_buying());
  ASSERT_TRUE(open.choose("aegis_rifle", 1));
  EXPECT_TRUE(open.finish_buying());
  EXPECT_EQ(open.state().phase, "formation");
}

TEST(MatchSessionDraft, AutoBuyIsSeededAndEndsOpenBuying) {
  match_session open = drafting("open", "duel", "", 12);
  match_session again = open;
  open.auto_buy();
  again.auto_buy();
  EXPECT_EQ(open, again);
  EXPECT_LE(open.state().armies[0].size(), 4u);
  EXPECT_GE(open.state().armies[0].size(), 1u);
  EXPECT_EQ(open.state().phase, "formation");
  EXPECT_TRUE(open.money_conserved());

  match_session ranked = drafting("ranked", "duel", "", 12);
  ranked.auto_buy();
  EXPECT_EQ(ranked.state().phase, "formation");
  EXPECT_EQ(ranked.state().picks[0], 3);
  EXPECT_TRUE(ranked.money_conserved());
  const auto done = ranked;
  ranked.auto_buy();  // outside "draft": nothing
  EXPECT_EQ(ranked, done);
}

}  // namespace
}  // namespace brevanox
