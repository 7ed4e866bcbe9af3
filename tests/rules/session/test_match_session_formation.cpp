// Formation: walls, placement with merge and swap, reinforcement, upgrades,
// automatic placement and confirmation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/session/match_session.h"
#include "rules/maps/triangular_maps42.h"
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

match_session formation(std::string_view rules = "open", std::string_view format = "duel",
                        std::string_view map = "") {
  match_session session = drafting(rules, format, map);
  change(session, [&](MatchState& m) {
    m.phase = "formation";
    if (m.rules == "ranked") m.picks[0] = 3;
  });
  return session;
}

// Round 2 with its round income paid to every seat.
match_session second_round(std::string_view rules = "open") {
  match_session session = formation(rules);
  change(session, [&](MatchState& m) {
    m.round_number = 2;
    for (auto& money : m.cash) money += session.round_income();
  });
  return session;
}

TEST(MatchSessionWalls, ExactlyTwoHundredBuildsAWall) {
  match_session session = formation();
  give(session, 0, {bought("aegis_marksman", 0, 8, 1, 8)});
  ASSERT_EQ(session.state().cash[0], 200);
  ASSERT_TRUE(session.build_wall(5));
  EXPECT_EQ(session.state().cash[0], 0);
  EXPECT_EQ(session.state().armies[0].back().id, "field_wall");
  EXPECT_EQ(session.state().armies[0].back().cell, 5);
  EXPECT_TRUE(session.money_conserved());
  ASSERT_TRUE(session.cancel_wall(5));
  EXPECT_EQ(session.state().cash[0], 200);
  EXPECT_EQ(session.state().armies[0].size(), 1u);

  // Less than 200 left (175 after these groups) builds nothing.
  give(session, 0, {bought("aegis_marksman", 0, 5, 1, 5), bought("aegis_rifle", 1, 5, 1, 5),
                    bought("aegis_scout", 2, 1, 1, 1)});
  ASSERT_EQ(session.state().cash[0], 175);
  const auto before = session;
  EXPECT_FALSE(session.build_wall(5));
  EXPECT_EQ(session, before);
}

TEST(MatchSessionWalls, RefusalsLeaveTheSessionAlone) {
  match_session session = formation();
  give(session, 0, {bought("aegis_rifle", 3, 2, 1, 2)});
  const auto before = session;
  EXPECT_FALSE(session.build_wall(3));   // occupied
  EXPECT_FALSE(session.build_wall(25));  // outside the plain field
  EXPECT_FALSE(session.build_wall(-1));
  EXPECT_FALSE(session.build_wall(json(4.5)));
  EXPECT_FALSE(session.cancel_wall(3));  // not a wall
  EXPECT_FALSE(session.cancel_wall(4));  // nothing there
  EXPECT_EQ(session, before);

  match_session no_walls(testing_support::packaged_maps(), 1, "open", "duel", true, false);
  no_walls.select_faction("Aegis");
  no_walls.select_faction("Aegis");
  change(no_walls, [&](MatchState& m) { m.phase = "formation"; });
  EXPECT_FALSE(no_walls.build_wall(4));
}

TEST(MatchSessionWalls, AnOlderWallMovesButCannotBeCancelled) {
  match_session session = second_round();
  give(session, 0, {bought("field_wall", 0, 1, 1, 0), bought("field_wall", 1, 1, 1, 0),
                    bought("aegis_rifle", 2, 3, 1, 0)});
  const auto before = session;
  EXPECT_FALSE(session.cancel_wall(0));
  EXPECT_FALSE(session.place_unit(0, 1));  // two walls never swap
  EXPECT_EQ(session, before);
  EXPECT_TRUE(session.place_unit(0, 7));
  EXPECT_TRUE(session.place_unit(0, 2));  // swaps with the rifles
  EXPECT_EQ(session.state().armies[0][0].cell, 2);
  EXPECT_EQ(session.state().armies[0][2].cell, 7);
}

TEST(MatchSessionPlacement, MergeOrdersKeptMembersFirst) {
  struct Case {
    ArmyGroup resident;
    ArmyGroup moved;
    std::vector<int> xp;
    int purchased;
  };
  const std::vector<Case> cases = {
      {bought("aegis_rifle", 0, 3, 1, 0, {700, 0, 1800}), bought("aegis_rifle", -1, 2, 2, 2), {700, 0, 1800, 0, 0}, 2},
      {bought("aegis_rifle", 0, 3, 1, 1, {1, 2, 0}), bought("aegis_rifle", 6, 3, 1, 2, {4, 0, 0}),
       {1, 2, 4, 0, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    match_session session = second_round();
    give(session, 0, {c.resident, c.moved});
    ASSERT_TRUE(session.place_unit(1, 0));
    ASSERT_EQ(session.state().armies[0].size(), 1u);
    const ArmyGroup& merged = session.state().armies[0][0];
    EXPECT_EQ(merged.xp, c.xp);
    EXPECT_EQ(merged.count, static_cast<int>(c.xp.size()));
    EXPECT_EQ(merged.purchased, c.purchased);
    EXPECT_EQ(merged.bought_round, 1);
    EXPECT_EQ(merged.cell, 0);
    EXPECT_TRUE(session.money_conserved());
  }
}

TEST(MatchSessionPlacement, MergeOverTheLimitOrUnplacedOntoAnotherIdIsRefused) {
  match_session session = testing_support::drafting("open", "duel", "", 1, "Aegis", 50000);
  change(session, [&](MatchState& m) { m.phase = "formation"; });
  give(session, 0, {bought("aegis_rifle", 0, 40, 1, 40), bought("aegis_rifle", 1, 40, 1, 40),
                    bought("aegis_at", -1, 1, 1, 1), bought("aegis_medic", 2, 1, 1, 1)});
  const auto before = session;
  EXPECT_FALSE(session.place_unit(1, 0));  // 40 + 40 > 73
  EXPECT_FALSE(session.place_unit(2, 2));  // unplaced onto another id
  EXPECT_FALSE(session.place_unit(json(1), json(2.5)));
  EXPECT_FALSE(session.place_unit(4, 3));
  EXPECT_EQ(session, before);
  EXPECT_TRUE(session.place_unit(0, 0));  // its own cell
  EXPECT_EQ(session, before);
  EXPECT_TRUE(session.place_unit(3, 0));  // placed onto another id: swap
  EXPECT_EQ(session.state().armies[0][3].cell, 0);
  EXPECT_EQ(session.state().armies[0][0].cell, 2);
}

// Indices and cells from outside are whole numbers, 1.0 included; the
// quantity of a reinforcement must be held as an integer.
TEST(MatchSessionFormation, OutsideIndicesAndCellsAreWholeNumbersAndQuantitiesIntegers) {
  match_session base = formation();
  give(base, 0, {bought("aegis_rifle", 0, 2, 1, 2), bought("aegis_at", 1, 2, 1, 2)});
  const auto probes = [](std::int64_t inside, std::int64_t lo, std::int64_t hi, bool floats = true) {
    return testing_support::number_probes(inside, lo, hi, 1, floats);
  };
  const auto check = [&](const char* what, const auto& probe, const auto& op) {
    match_session session = base;
    EXPECT_EQ(op(session), probe.whole.has_value()) << what << " " << probe.value.dump();
    if (!probe.whole) {
      EXPECT_EQ(session, base) << what << " " << probe.value.dump();
    }
  };
  // Cells 0 and 1 are taken, so a wall stands on 2 to 24.
  for (const auto& p : probes(12, 2, 24)) check("wall", p, [&](match_session& s) { return s.build_wall(p.value); });
  for (const auto& p : probes(1, 0, 1)) {
    check("place", p, [&](match_session& s) { return s.place_unit(p.value, json(12)); });
    check("upgrade", p, [&](match_session& s) { return s.upgrade(p.value, "armor"); });
    check("reinforce", p, [&](match_session& s) { return s.reinforce(p.value, json(1)); });
  }
  for (const auto& p : probes(2, 1, base.max_reinforcement(1), false)) {
    check("quantity", p, [&](match_session& s) { return s.reinforce(json(1.0), p.value); });
  }
}

TEST(MatchSessionReinforcement, RankedGrowsOnlyThisRoundsGroups) {
  for (const char* rules : {"ranked", "open"}) {
    match_session session = second_round(rules);
    give(session, 0, {bought("aegis_rifle", 0, 3, 1, 0), bought("aegis_at", 1, 2, 2, 2),
                      bought("aegis_medic", -1, 2, 2, 2)});
    const bool ranked = std::string_view(rules) == "ranked";
    EXPECT_EQ(session.max_reinforcement(0), ranked ? 0 : static_cast<int>(session.state().cash[0] / 225)) << rules;
    EXPECT_EQ(session.max_reinforcement(2), 0);  // unplaced
    const auto before = session;
    EXPECT_FALSE(session.reinforce(1, 2.0));
    EXPECT_FALSE(session.reinforce(1, 0));
    EXPECT_FALSE(session.reinforce(1, 72));
    EXPECT_EQ(session, before);
    ASSERT_TRUE(session.reinforce(1, 3));
    EXPECT_EQ(session.state().armies[0][1].count, 5);
    EXPECT_EQ(session.state().armies[0][1].purchased, 5);
    EXPECT_EQ(session.state().armies[0][1].xp, (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(session.state().cash[0], before.state().cash[0] - 3 * 300);
    EXPECT_TRUE(session.money_conserved());
  }
}

TEST(MatchSessionUpgrades, CostReinforcementAndRefund) {
  match_session session = formation();
  give(session, 0, {bought("aegis_rifle", 0, 10, 1, 10)});
  const auto start = session.state().cash[0];
  ASSERT_TRUE(session.upgrade(0, "training"));
  EXPECT_EQ(session.state().cash[0], start - 1500);
  ASSERT_TRUE(session.reinforce(0, 2));
  EXPECT_EQ(session.state().cash[0], start - 1500 - 2 * (225 + 150));
  ASSERT_TRUE(session.cancel_upgrade(0, "training"));
  EXPECT_EQ(session.state().cash[0], start - 1500 - 750 + 12 * 150);
  EXPECT_TRUE(session.money_conserved());

  const auto before = session;
  EXPECT_FALSE(session.cancel_upgrade(0, "training"));
  EXPECT_FALSE(session.upgrade(0, "missiles"));  // not eligible
  EXPECT_FALSE(session.upgrade(0, "shield"));
  EXPECT_FALSE(session.upgrade(json(0.5), "armor"));
  EXPECT_FALSE(session.upgrade(1, "armor"));
  // Two marksmen more leave 1100, short of 12 x 125 for the armour.
  give(session, 0, {session.state().armies[0][0], bought("aegis_marksman", 1, 2, 1, 2)});
  ASSERT_LT(session.state().cash[0], 12 * 125);
  const auto poor = session;
  EXPECT_FALSE(session.upgrade(0, "armor"));
  EXPECT_EQ(session, poor);
  session = before;
  ASSERT_TRUE(session.upgrade(0, "armor"));
  EXPECT_FALSE(session.upgrade(0, "armor"));
}

TEST(MatchSessionUpgrades, ModulesOfEarlierRoundsStay) {
  match_session session = second_round();
  ArmyGroup old = bought("aegis_rifle", 0, 4, 1, 0);
  old.modules.set(upgrade_module::armor, 1);
  give(session, 0, {old});
  const auto before = session;
  EXPECT_FALSE(session.cancel_upgrade(0, "armor"));
  EXPECT_EQ(session, before);
}

TEST(MatchSessionAutoDeploy, PlainFieldCellsByRole) {
  struct Case {
    std::vector<std::string> ids;
    std::vector<int> cells;
  };
  const std::vector<Case> cases = {
      {{"aegis_guardian"}, {2}},
      {{"aegis_horizon"}, {22}},
      {{"aegis_medic"}, {22}},
      {{"aegis_rifle"}, {12}},
      {{"aegis_guardian", "aegis_guardian", "aegis_guardian"}, {2, 1, 3}},
      {{"aegis_mine", "aegis_rifle", "aegis_horizon", "aegis_rifle"}, {2, 12, 22, 11}},
  };
  for (const Case& c : cases) {
    match_session session = formation();
    std::vector<ArmyGroup> army;
    for (const auto& id : c.ids) army.push_back(bought(id, -1, 1, 1, 1));
    give(session, 0, army);
    session.auto_deploy();
    std::vector<int> cells;
    for (const ArmyGroup& group : session.state().armies[0]) cells.push_back(group.cell);
    EXPECT_EQ(cells, c.cells) << c.ids.front();
  }
}

TEST(MatchSessionAutoDeploy, FreeCellsOnlyAndNothingOutsideFormation) {
  match_session session = formation();
  give(session, 0, {bought("aegis_rifle", 12, 1, 1, 1), bought("aegis_rifle", -1, 1, 1, 1)});
  change(session, [&](MatchState& m) { m.phase = "draft"; });
  const auto before = session;
  session.auto_deploy();
  EXPECT_EQ(session, before);
  change(session, [&](MatchState& m) { m.phase = "formation"; });
  session.auto_deploy();
  EXPECT_EQ(session.state().armies[0][1].cell, 11);
  EXPECT_EQ(session.state().armies[0].size(), 2u);
}

class CurrentThreePlayerMaps : public ::testing::Test {};

// On the current three-player maps cell 0 lies at the seat's corner; the
// front row is the one nearest the middle of the field.
TEST_F(CurrentThreePlayerMaps, AutoDeployTakesRowsByTheSeatsFacing) {
  for (const auto map : triangular_maps42::CURRENT_IDS) {
    for (int seat = 0; seat < 3; ++seat) {
      match_session session = formation("open", "ffa3", map);
      change(session, [&](MatchState& m) { m.seat = seat; });
      give(session, seat, {bought("aegis_guardian", -1, 1, 1, 1), bought("aegis_horizon", -1, 1, 1, 1)});
      session.auto_deploy();
      const auto& army = session.state().armies[static_cast<std::size_t>(seat)];
      const int front = army[0].cell;
      const int rear = army[1].cell;
      ASSERT_GE(front, 0) << map << " seat " << seat;
      ASSERT_GE(rear, 0) << map << " seat " << seat;
      EXPECT_EQ(triangular_maps42::formation_slot(front, seat, map).row, 0) << map << " seat " << seat;
      EXPECT_EQ(triangular_maps42::formation_slot(rear, seat, map).row, 5) << map << " seat " << seat;
      const auto anchors = triangular_maps42::anchors(seat, map);
      const auto centre_distance = [&](int cell) {
        const auto& p = anchors[static_cast<std::size_t>(cell)];
        const double dx = static_cast<double>(p.x) - static_cast<double>(triangular_maps42::CENTRE.x);
        const double dy = static_cast<double>(p.y) - static_cast<double>(triangular_maps42::CENTRE.y);
        return dx * dx + 4 * dy * dy;
      };
      EXPECT_LT(centre_distance(front), centre_distance(rear)) << map << " seat " << seat;
    }
  }
}

TEST_F(CurrentThreePlayerMaps, OtherMapsKeepTheWrittenRows) {
  match_session session = formation("open", "duel", "supplied32_desert_arena");
  give(session, 0, {bought("aegis_guardian", -1, 1, 1, 1), bought("aegis_horizon", -1, 1, 1, 1)});
  session.auto_deploy();
  EXPECT_EQ(session.state().armies[0][0].cell / 8, 0);
  EXPECT_EQ(session.state().armies[0][1].cell / 8, 5);
}

TEST(MatchSessionConfirm, ConditionsAndHandOver) {
  match_session ranked = formation("ranked", "ffa3");
  give(ranked, 0, {bought("aegis_rifle", 0, 2, 1, 2)});
  change(ranked, [&](MatchState& m) { m.picks[0] = 2; });
  EXPECT_FALSE(ranked.can_confirm());
  change(ranked, [&](MatchState& m) { m.picks[0] = 3; });
  EXPECT_TRUE(ranked.can_confirm());

  // An army the rules could not have made never gets in: restore() refuses it
  // with its reason, so confirming never meets it.
  const struct {
    std::vector<ArmyGroup> army;
    bool ok;
    const char* refused;
  } cases[] = {
      {{bought("aegis_rifle", 0, 2, 1, 2)}, true, ""},
      {{bought("aegis_income", 0, 1, 1, 1)}, false, ""},  // no fighting army
      {{bought("aegis_rifle", 0, 2, 1, 2), bought("aegis_rifle", -1, 1, 1, 1)}, false, ""},
      {{bought("aegis_rifle", 0, 2, 1, 2), bought("aegis_at", 0, 1, 1, 1)}, false,
       "seat 0: two groups on cell 0: at most one group per cell"},
      {{bought("aegis_rifle", 0, 2, 1, 2), bought("aegis_income", 1, 1, 1, 1), bought("aegis_income", 2, 1, 1, 1)},
       false, "seat 0: two income buildings"},
      {{bought("aegis_rifle", 25, 2, 1, 2)}, false, "seat 0: a group stands outside the seat's cells"},
  };
  for (const auto& c : cases) {
    match_session session = formation("open", "ffa3");
    const match_session fresh = session;
    ASSERT_EQ(testing_support::try_give(session, 0, c.army), c.refused);
    if (*c.refused != '\0') {
      EXPECT_EQ(session, fresh);
      continue;
    }
    EXPECT_EQ(session.can_confirm(), c.ok) << c.army.size();
    const auto before = session;
    EXPECT_EQ(session.confirm_formation(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(session, before);
    }
  }

  ASSERT_TRUE(ranked.confirm_formation());
  EXPECT_EQ(ranked.state().phase, "handoff");
  ranked.begin_second_draft();
  EXPECT_EQ(ranked.state().seat, 1);
  EXPECT_EQ(ranked.state().phase, "draft");
  ranked.begin_second_draft();  // outside "handoff": nothing
  EXPECT_EQ(ranked.state().seat, 1);
  change(ranked, [&](MatchState& m) {
    m.seat = 2;
    m.phase = "formation";
    m.picks[2] = 3;
  });
  give(ranked, 2, {bought("aegis_rifle", 0, 2, 1, 2)});
  ASSERT_TRUE(ranked.confirm_formation());
  EXPECT_EQ(ranked.state().phase, "ready");
}

}  // namespace
}  // namespace brevanox
