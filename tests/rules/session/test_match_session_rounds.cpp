// Round results, wins, the end of the match and the money bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "rules/session/match_session.h"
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

// A "ready" session whose seats each own two rifles (seat 0 also an income
// building, seat 1 a group without experience data).
match_session ready(std::string_view format = "duel") {
  match_session session = drafting("open", format);
  for (int s = 0; s < session.state().player_count; ++s) {
    std::vector<ArmyGroup> army = {bought("aegis_rifle", 0, 2, 1, 2, {0, 100})};
    if (s == 0) army.push_back(bought("aegis_income", 1, 1, 1, 1));
    give(session, s, army);
  }
  change(session, [&](MatchState& m) {
    m.phase = "ready";
    m.seat = m.player_count - 1;
  });
  return session;
}

std::vector<std::vector<GroupExperience>> experience_of(const match_session& session) {
  std::vector<std::vector<GroupExperience>> out;
  for (const auto& army : session.state().armies) {
    auto& seat = out.emplace_back();
    for (const ArmyGroup& group : army) {
      seat.push_back({group.id, group.xp.empty() ? std::vector<int>(static_cast<std::size_t>(group.count), 0)
                                                 : group.xp});
    }
  }
  return out;
}

TEST(MatchSessionRounds, AppliedRoundPaysAndStartsTheNextDraft) {
  match_session session = ready();
  auto xp = experience_of(session);
  xp[0][0].xp = {600, 3600};
  ASSERT_TRUE(session.next_round(0, {300, 50}, xp, {400, 0}));
  EXPECT_EQ(session.state().round_number, 2);
  EXPECT_EQ(session.state().phase, "draft");
  EXPECT_EQ(session.state().seat, 0);
  EXPECT_EQ(session.state().wins, (std::vector<int>{1, 0}));
  EXPECT_EQ(session.state().last_rewards, (std::vector<std::int64_t>{300, 50}));
  EXPECT_EQ(session.state().last_income, (std::vector<std::int64_t>{400, 0}));
  EXPECT_EQ(session.state().armies[0][0].xp, (std::vector<int>{600, 3600}));
  EXPECT_EQ(session.state().armies[0][0].purchased, 0);
  EXPECT_EQ(session.state().picks, (std::vector<int>{0, 0}));
  EXPECT_TRUE(session.money_conserved());
  EXPECT_EQ(session.state_fault(session.state()), "");
}

TEST(MatchSessionRounds, RefusedResultsChangeNothing) {
  const match_session base = ready();
  const auto xp = experience_of(base);
  auto falling = xp;
  falling[0][0].xp = {0, 99};
  auto renamed = xp;
  renamed[1][0].id = "aegis_at";
  auto short_list = xp;
  short_list[0][0].xp = {0};
  auto extra_group = xp;
  extra_group[1].push_back({"aegis_rifle", {0}});
  auto too_much = xp;
  too_much[0][0].xp = {0, 3601};
  const std::int64_t reward_cap = match_session::max_budget("duel", 2, true);

  struct Case {
    const char* name;
    int winner;
    std::vector<std::int64_t> rewards;
    std::vector<std::vector<GroupExperience>> experience;
    std::vector<std::int64_t> income;
  };
  const std::vector<Case> cases = {
      {"unknown winner", 2, {}, {}, {}},
      {"rewards too short", 0, {100}, {}, {}},
      {"negative reward", 0, {-1, 0}, {}, {}},
      {"reward above the budget", 0, {reward_cap + 1, 0}, {}, {}},
      {"income without a building", 0, {}, {}, {0, 200}},
      {"income not a multiple of 200", 0, {}, {}, {300, 0}},
      {"income above the round's most", 0, {}, {}, {3200, 0}},
      {"income list too long", 0, {}, {}, {0, 0, 0}},
      {"experience falls", 0, {}, falling, {}},
      {"experience names another group", 0, {}, renamed, {}},
      {"experience of too few members", 0, {}, short_list, {}},
      {"experience of an extra group", 0, {}, extra_group, {}},
      {"experience above 3600", 0, {}, too_much, {}},
      {"experience of one seat", 0, {}, {xp[0]}, {}},
  };
  for (const Case& c : cases) {
    match_session session = base;
    EXPECT_FALSE(session.next_round(c.winner, c.rewards, c.experience, c.income)) << c.name;
    EXPECT_EQ(session, base) << c.name;
  }
  match_session session = base;
  EXPECT_TRUE(session.next_round(0, {reward_cap, 0}, xp, {3000, 0}));

  match_session drafting_session = base;
  change(drafting_session, [&](MatchState& m) { m.phase = "formation"; });
  const auto before = drafting_session;
  EXPECT_FALSE(drafting_session.next_round(0));
  EXPECT_EQ(drafting_session, before);
}

// Rewards and building income must be held as integers; the winner and the
// experience are whole numbers, so 0.0 and 100.0 count there.
TEST(MatchSessionRounds, OutsideRewardsAndIncomeAreIntegersWinnerAndExperienceWholeNumbers) {
  const match_session base = ready();
  const json xp = json::array({json::array({{{"id", "aegis_rifle"}, {"xp", {0, 100}}},
                                            {{"id", "aegis_income"}, {"xp", {0}}}}),
                               json::array({{{"id", "aegis_rifle"}, {"xp", {0, 100}}}})});
  struct Case {
    const char* name;
    json winner, rewards, experience, income;
  };
  const std::vector<Case> cases = {
      {"reward 100.0", 0, {100.0, 0}, json::array(), json::array()},
      {"income 200.0", 0, json::array(), json::array(), {200.0, 0}},
      {"winner 0.5", 0.5, json::array(), json::array(), json::array()},
      {"income as text", 0, json::array(), json::array(), {"200", 0}},
      {"xp with a fraction", 0, json::array(),
       json::array({json::array({{{"id", "aegis_rifle"}, {"xp", {0, 100.5}}}, {{"id", "aegis_income"}, {"xp", {0}}}}),
                    json::array({{{"id", "aegis_rifle"}, {"xp", {0, 100}}}})}),
       json::array()},
      {"record with an extra key", 0, json::array(),
       json::array({json::array({{{"id", "aegis_rifle"}, {"xp", {0, 100}}, {"bonus", 1}},
                                 {{"id", "aegis_income"}, {"xp", {0}}}}),
                    json::array({{{"id", "aegis_rifle"}, {"xp", {0, 100}}}})}),
       json::array()},
      {"rewards as object", 0, json::object(), json::array(), json::array()},
  };
  for (const Case& c : cases) {
    match_session session = base;
    EXPECT_FALSE(session.next_round(c.winner, c.rewards, c.experience, c.income)) << c.name;
    EXPECT_EQ(session, base) << c.name;
  }
  match_session session = base;
  EXPECT_TRUE(session.next_round(json(1), json({100, 0}), xp, json({200, 0})));
  EXPECT_EQ(session.state().cash[0], base.state().cash[0] + 2500 + 100 + 200);

  const json no_results = json::array();
  for (const auto& probe : testing_support::number_probes(1, -1, 1)) {
    match_session s = base;
    EXPECT_EQ(s.next_round(probe.value, no_results, no_results, no_results), probe.whole.has_value())
        << probe.value.dump();
    if (probe.whole && *probe.whole >= 0) {
      EXPECT_EQ(s.state().wins[static_cast<std::size_t>(*probe.whole)], 1);
    }
  }
  const auto seat_xp = [](const json& value) {
    return json::array(
        {json::array({{{"id", "aegis_rifle"}, {"xp", {0, value}}}, {{"id", "aegis_income"}, {"xp", {0}}}}),
         json::array({{{"id", "aegis_rifle"}, {"xp", {0, 100}}}})});
  };
  for (const auto& probe : testing_support::number_probes(600, 100, 3600)) {
    match_session s = base;
    EXPECT_EQ(s.next_round(json(0), no_results, seat_xp(probe.value), no_results), probe.whole.has_value())
        << probe.value.dump();
    if (probe.whole) {
      EXPECT_EQ(s.state().armies[0][0].xp[1], *probe.whole);
    }
  }
  const std::int64_t reward_cap = match_session::max_budget("duel", 2, true);
  for (const auto& probe : testing_support::number_probes(500, 0, reward_cap, 1, false)) {
    match_session s = base;
    EXPECT_EQ(s.next_round(json(0), json::array({probe.value, 0}), no_results, no_results), probe.whole.has_value())
        << probe.value.dump();
  }
  for (const auto& probe : testing_support::number_probes(1000, 0, 3000, 200, false)) {
    match_session s = base;
    EXPECT_EQ(s.next_round(json(0), no_results, no_results, json::array({probe.value, 0})), probe.whole.has_value())
        << probe.value.dump();
  }
}

TEST(MatchSessionRounds, TeamCreditDrawsAndDisabledRewards) {
  match_session ffa4 = ready("ffa4");
  change(ffa4, [&](MatchState& m) { m.teams = {0, 1, 2, 1}; });
  ASSERT_TRUE(ffa4.next_round(1));
  EXPECT_EQ(ffa4.state().wins, (std::vector<int>{0, 1, 0, 1}));

  match_session draw = ready();
  ASSERT_TRUE(draw.next_round(-1, {700, 800}));
  EXPECT_EQ(draw.state().wins, (std::vector<int>{0, 0}));
  EXPECT_EQ(draw.state().last_rewards, (std::vector<std::int64_t>{700, 800}));
  EXPECT_TRUE(draw.money_conserved());

  match_session quiet(testing_support::packaged_maps(), 1, "open", "duel", false);
  quiet.select_faction("Aegis");
  quiet.select_faction("Aegis");
  change(quiet, [&](MatchState& m) { m.phase = "ready"; });
  const auto cash = quiet.state().cash;
  ASSERT_TRUE(quiet.next_round(0, {700, 800}));
  EXPECT_EQ(quiet.state().last_rewards, (std::vector<std::int64_t>{0, 0}));
  EXPECT_EQ(quiet.state().cash[0], cash[0] + 2500);
  EXPECT_TRUE(quiet.money_conserved());
}

TEST(MatchSessionRounds, MatchEndsAtThreeWinsOrAfterRoundSeven) {
  match_session three = ready();
  change(three, [&](MatchState& m) {
    m.wins = {2, 0};
    m.round_number = 3;
    for (auto& money : m.cash) money += 2 * three.round_income();
    for (auto& army : m.armies) {
      for (auto& group : army) group.purchased = 0;  // bought in an earlier round now
    }
  });
  ASSERT_TRUE(three.next_round(0));
  EXPECT_EQ(three.state().phase, "complete");
  EXPECT_EQ(three.state().round_number, 3);
  EXPECT_EQ(three.match_winner(), 0);
  EXPECT_TRUE(three.money_conserved());  // the last round's income is paid too
  const auto done = three;
  EXPECT_FALSE(three.next_round(0));
  EXPECT_FALSE(three.revise_purchases());
  EXPECT_EQ(three, done);

  match_session seventh = ready("ffa3");
  change(seventh, [&](MatchState& m) {
    m.round_number = 7;
    m.wins = {2, 2, 2};
    for (auto& money : m.cash) money += 6 * seventh.round_income();
    for (auto& army : m.armies) {
      for (auto& group : army) group.purchased = 0;
    }
  });
  ASSERT_TRUE(seventh.next_round(-1));
  EXPECT_EQ(seventh.state().phase, "complete");
  EXPECT_EQ(seventh.match_winner(), -1);
  EXPECT_EQ(seventh.base_income_total(), 7 * 2500);
  EXPECT_TRUE(seventh.money_conserved());
}

TEST(MatchSessionRounds, MatchWinnerNeedsOneLeadingTeam) {
  match_session session(testing_support::packaged_maps(), 1, "ranked", "teams");
  change(session, [&](MatchState& m) { m.wins = {2, 2, 1, 0}; });
  EXPECT_EQ(session.match_winner(), 0);  // seats 0 and 1 are one team
  change(session, [&](MatchState& m) { m.wins = {0, 2, 2, 0}; });
  EXPECT_EQ(session.match_winner(), -1);
  change(session, [&](MatchState& m) { m.wins = {0, 0, 0, 0}; });
  EXPECT_EQ(session.match_winner(), -1);
}

TEST(MatchSessionMoney, BuildingIncomeAndBudgetBounds) {
  const std::vector<std::pair<int, std::int64_t>> building = {{45, 3000}, {60, 4000}, {120, 8000}, {180, 12000},
                                                              {300, 20000}};
  for (const auto& [seconds, most] : building) EXPECT_EQ(match_session::max_building_income(seconds), most);
  EXPECT_EQ(match_session::max_building_income(45, 30), 200);
  EXPECT_EQ(match_session::max_building_income(45, 0), 0);

  struct Budget {
    const char* format;
    int round;
    bool rewards;
    std::int64_t cash, legacy, seconds, credit, expected;
  };
  const Budget budgets[] = {
      {"duel", 1, true, 5000, 0, 45, 0, 5000},    {"duel", 2, true, 5000, 0, 45, 0, 13000},
      {"duel", 3, true, 5000, 0, 45, 0, 25000},   {"duel", 2, false, 5000, 0, 45, 0, 10500},
      {"ffa4", 2, true, 5000, 0, 45, 0, 18000},   {"teams", 2, true, 5000, 0, 45, 0, 15500},
      {"ffa3", 2, true, 5000, 0, 45, 0, 15500},   {"duel", 2, true, 5000, 1, 45, 0, 11500},
      {"duel", 1, true, 5000, 0, 45, 150, 5150},  {"duel", 2, false, 10000, 0, 120, 0, 23000},
  };
  for (const Budget& b : budgets) {
    EXPECT_EQ(match_session::max_budget(b.format, b.round, b.rewards, b.cash, b.legacy, b.seconds, 3, b.credit),
              b.expected)
        << b.format << " round " << b.round;
  }
  // Absurd arguments saturate instead of overflowing, and return at once.
  constexpr std::int64_t HUGE = std::numeric_limits<std::int64_t>::max();
  EXPECT_GT(match_session::max_budget("ffa4", 1000000, true), 0);
  const std::int64_t ceiling = match_session::max_budget("ffa4", 1000000, true);
  EXPECT_EQ(match_session::max_budget("duel", HUGE, false), ceiling);
  EXPECT_EQ(match_session::max_budget("duel", HUGE, false, 5000, HUGE), ceiling);
  EXPECT_EQ(match_session::max_budget("duel", 2, true, HUGE, 0, 45, 3, HUGE), ceiling);
  EXPECT_EQ(match_session::max_budget("duel", HUGE, true, 0, 0, 0), 0);
  EXPECT_EQ(match_session::max_budget("duel", HUGE, true, 1, 0, 0), 1);
  EXPECT_EQ(match_session::max_budget("duel", HUGE, true, -2000000000000, 0, 3000000000000), ceiling);
  // A budget that starts below zero climbs without bounties until it is
  // positive, then earns them.
  EXPECT_EQ(match_session::max_budget("duel", 4, true, 5000, 0, 45, 3, -12000), 11500);
}

TEST(MatchSessionMoney, IncomeHistories) {
  // Each value is a whole number: with 2 paid rounds and a last round of
  // 3000, the total lies from 3000 to 6000; with a total of 3000, the last
  // round from 0 to 3000.
  for (const auto& probe : testing_support::number_probes(4000, 3000, 6000, 200)) {
    EXPECT_EQ(match_session::valid_income(probe.value, 3000, 2), probe.whole.has_value()) << probe.value.dump();
  }
  for (const auto& probe : testing_support::number_probes(1000, 0, 3000, 200)) {
    EXPECT_EQ(match_session::valid_income(3000, probe.value, 2), probe.whole.has_value()) << probe.value.dump();
  }

  struct Case {
    json total, last;
    std::int64_t paid, bought;
    bool ok;
  };
  const Case cases[] = {
      {0, 0, 0, 1, true},         {0, 0, 3, 0, true},          {200, 200, 3, 0, false},
      {600, 200, 2, 1, true},     {3200, 200, 2, 1, true},     {3400, 200, 2, 1, false},
      {200, 400, 2, 1, false},    {300, 0, 2, 1, false},       {6000, 3000, 2, 1, true},
      {6200, 3000, 2, 1, false},  {200, 200, 2, 3, false},     {200, 200, 2, 2, true},
      {400.0, 200, 2, 1, true},   {"400", 200, 2, 1, false},   {400.5, 200, 2, 1, false},
      {3000, 3000, std::numeric_limits<std::int64_t>::max(), 1, true},
      {3000, 3000, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), true},
      {0, 0, -1, 0, false},
      {0, 0, std::numeric_limits<std::int64_t>::min(), 5, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(match_session::valid_income(c.total, c.last, c.paid, c.bought), c.ok)
        << c.total << "/" << c.last << " paid " << c.paid << " bought " << c.bought;
  }
}

}  // namespace
}  // namespace brevanox
