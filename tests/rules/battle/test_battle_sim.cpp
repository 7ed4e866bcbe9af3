// The battle's worked numbers: damage, splash, reload, kill credit, rewards,
// the end of the round, creation refusals, ambush arrivals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/battle/battle_sim.h"
#include "rules/format/match_format.h"
#include "rules/maps/triangular_maps42.h"
#include "support_battle.h"
#include "support_maps.h"

namespace brevanox {
namespace {

using testing_support::group_of;
using testing_support::inert_unit;
using testing_support::unit_at;

std::unique_ptr<battle_sim> scene(std::vector<BattleUnit> units, std::string_view format = "duel",
                                  int seconds = 45) {
  auto battle = battle_sim::create_from_units(testing_support::packaged_maps(), std::move(units), format, "", seconds);
  EXPECT_NE(battle, nullptr);
  return battle;
}

// Steps to the end, never past the round's last tick: a battle that would not
// finish fails the test instead of hanging it.
void run_to_end(battle_sim& battle) {
  for (int t = 0; t <= battle.max_ticks() && !battle.finished(); ++t) battle.step();
  ASSERT_TRUE(battle.finished()) << "still running at tick " << battle.tick();
}

TEST(BattleDamage, LandedDamageFollowsBonusArmourAndFloor) {
  struct Case {
    const char* target;
    int damage;  // 0 keeps the rifle's own
    bool clear_bonus;
    int landed;
  };
  const Case cases[] = {
      {"forge_line", 0, false, 41},     // 26 × 160 % against unarmoured infantry
      {"aegis_guardian", 0, false, 18},  // 26 against armour 8, no vehicle bonus
      {"aegis_guardian", 10, true, 4},   // armour takes at most 60 %
      {"aegis_guardian", 1, true, 1},    // every hit lands at least 1
  };
  for (const Case& c : cases) {
    BattleUnit rifle = unit_at("aegis_rifle", 0, 500, 600);
    if (c.damage > 0) rifle.damage = c.damage;
    if (c.clear_bonus) rifle.bonus = NO_BONUS;
    BattleUnit target = inert_unit(c.target, 1, 500, 560);
    target.hp = target.max_hp = 1000;
    auto battle = scene({rifle, target});
    battle->step();
    EXPECT_EQ(battle->units()[1].hp, 1000 - c.landed) << c.target << " " << c.damage;
    ASSERT_EQ(battle->events().size(), 1u);
    EXPECT_EQ(battle->events()[0].effect, BattleEffect::shot);
    EXPECT_EQ(battle->report()[0].damage, c.landed);
  }
}

TEST(BattleDamage, SplashFallsFromTheCentreToItsEdge) {
  // forge_mortar: damage 56, splash 130. The struck target and a unit on the
  // same point take full strength; r = 65 gives 100 − 65·65/130 = 68 %,
  // r = 130 gives the floor of 35 %.
  std::vector<BattleUnit> units = {
      unit_at("forge_mortar", 0, 500, 700),
      inert_unit("dune_skirmisher", 1, 500, 400, 1000),
      inert_unit("dune_skirmisher", 1, 500, 400, 1000),
      inert_unit("dune_skirmisher", 1, 565, 400, 1000),
      inert_unit("dune_skirmisher", 1, 630, 400, 1000),
      inert_unit("dune_skirmisher", 1, 661, 400, 1000),  // outside the radius
  };
  auto battle = scene(units);
  battle->step();
  const int expected[] = {1000 - 56, 1000 - 56, 1000 - 38, 1000 - 19, 1000};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(battle->units()[static_cast<std::size_t>(i + 1)].hp, expected[i]) << i;
  ASSERT_EQ(battle->events().size(), 4u);
  for (const BattleEvent& e : battle->events()) EXPECT_EQ(e.effect, BattleEffect::blast);
  EXPECT_EQ(battle->events()[0].target_uid, 1);
  EXPECT_EQ(battle->events()[1].target_uid, 2);
  EXPECT_EQ(battle->events()[3].target_uid, 4);
}

TEST(BattleDamage, ReloadCarriesFractionalPeriods) {
  struct Case {
    const char* shooter;
    std::vector<int> gaps;
  };
  const Case cases[] = {
      {"aegis_kestrel", {10, 9, 10, 9, 10}},     // 19/2
      {"dune_ghost", {14, 13, 13, 14, 13, 13}},  // 40/3
      {"aegis_rifle", {16, 16, 16}},
  };
  for (const Case& c : cases) {
    auto battle = scene({unit_at(c.shooter, 0, 500, 600), inert_unit("forge_line", 1, 500, 520)});
    std::vector<int> shots;
    for (int t = 0; shots.size() <= c.gaps.size() && t <= battle->max_ticks(); ++t) {
      battle->step();
      for (const BattleEvent& e : battle->events()) {
        if (e.source_uid == 0) shots.push_back(battle->tick());
      }
    }
    ASSERT_GT(shots.size(), c.gaps.size()) << c.shooter << " stopped shooting";
    EXPECT_EQ(shots.front(), 1) << c.shooter;
    std::vector<int> gaps;
    for (std::size_t i = 1; i < shots.size(); ++i) gaps.push_back(shots[i] - shots[i - 1]);
    EXPECT_EQ(gaps, c.gaps) << c.shooter;
  }
}

TEST(BattleKills, CreditGoesToTheHitThatPassesHitPointsPlusHealing) {
  for (const bool healed : {true, false}) {
    BattleUnit victim = inert_unit("aegis_guardian", 0, 500, 500, 200);
    victim.hp = 100;
    victim.armor = 0;
    BattleUnit mechanic = unit_at("dune_mechanic", 0, 500, 540);
    mechanic.heal = 20;
    if (!healed) {
      mechanic.heal = 0;
      mechanic.reach = 0;
    }
    BattleUnit heavy = unit_at("forge_line", 1, 500, 450);
    heavy.damage = 110;
    heavy.bonus = NO_BONUS;
    BattleUnit light = unit_at("forge_line", 1, 520, 450);
    light.damage = 30;
    light.bonus = NO_BONUS;
    auto battle = scene({victim, mechanic, heavy, light});
    battle->step();
    EXPECT_EQ(battle->units()[0].hp, 0);
    // Healed: threshold 120, so 110 leaves 10 and the 30 is the killing hit.
    EXPECT_EQ(battle->units()[2].xp, healed ? 0 : 900) << healed;
    EXPECT_EQ(battle->units()[3].xp, healed ? 900 : 0) << healed;
    EXPECT_EQ(battle->report()[1].kills, 1);
    EXPECT_EQ(battle->kill_rewards()[1], 450);
  }
}

TEST(BattleKills, BountyAndExperienceByKillerAndVictim) {
  struct Case {
    const char* killer;
    int killer_xp;
    const char* victim;
    int bounty;
    int xp_after;
  };
  const Case cases[] = {
      {"forge_line", 3500, "dune_spear", 150, 3600},   // capped at 3600
      {"forge_line", 0, "field_wall", 100, 0},         // walls pay, teach nothing
      {"forge_line", 0, "aegis_income", 0, 0},         // income buildings pay nothing
      {"aegis_kestrel", 0, "forge_line", 150, 0},      // air units gain no experience
      {"forge_watchtower", 0, "dune_spear", 150, 0},   // nor do towers
  };
  for (const Case& c : cases) {
    BattleUnit killer = battle_sim::make_unit(c.killer, c.killer_xp);
    killer.owner = 0;
    killer.x = 500;
    killer.y = 620;
    BattleUnit victim = unit_at(c.victim, 1, 500, 560);
    victim.hp = 1;
    // Keeps the victim's team in the battle once the victim falls.
    BattleUnit keeper = inert_unit("dune_rover", 1, 900, 80);
    auto battle = scene({killer, victim, keeper});
    battle->step();
    ASSERT_EQ(battle->units()[1].hp, 0) << c.victim;
    EXPECT_EQ(battle->report()[0].kills, 1) << c.victim;
    EXPECT_EQ(battle->kill_rewards()[0], c.bounty) << c.victim;
    EXPECT_EQ(battle->units()[0].xp, c.xp_after) << c.killer << " " << c.victim;
    EXPECT_EQ(battle->experience()[0][0].xp[0], c.xp_after) << c.killer;
  }
}

TEST(BattleEnd, TimeLimitComparesExactRatios) {
  struct Case {
    const char* format;
    std::vector<int> hp;  // per seat, of a wall's 1000
    int winner;
  };
  const Case cases[] = {
      {"duel", {500, 500}, -1},
      {"duel", {501, 500}, 0},
      {"ffa3", {500, 500, 750}, 2},
      {"ffa3", {750, 500, 750}, -1},
  };
  for (const Case& c : cases) {
    std::vector<BattleUnit> units;
    for (std::size_t seat = 0; seat < c.hp.size(); ++seat) {
      BattleUnit wall = unit_at("field_wall", static_cast<int>(seat), 200 + 400 * static_cast<int>(seat), 600);
      wall.hp = c.hp[seat];
      units.push_back(wall);
    }
    auto battle = scene(units, c.format);
    run_to_end(*battle);
    EXPECT_EQ(battle->tick(), 900) << c.format;
    EXPECT_EQ(battle->winner(), c.winner) << c.format;
    battle->step();
    EXPECT_EQ(battle->tick(), 900);
  }
}

TEST(BattleEnd, RoundLengthSetsTheLastTick) {
  auto battle = battle_sim::create(testing_support::packaged_maps(), {{group_of("field_wall", 0, 1)}, {group_of("field_wall", 0, 1)}}, "duel", "", 60);
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(battle->max_ticks(), 1200);
  run_to_end(*battle);
  EXPECT_EQ(battle->tick(), 1200);
  EXPECT_EQ(battle->winner(), -1);
}

TEST(BattleEnd, AnArmyOfAMineAndAnIncomeBuildingLosesAtTickZero) {
  auto battle = battle_sim::create(testing_support::packaged_maps(), 
      {{group_of("aegis_rifle", 0, 1)}, {group_of("forge_mine", 3, 1), group_of("forge_income", 5, 1)}});
  ASSERT_NE(battle, nullptr);
  battle->step();
  EXPECT_TRUE(battle->finished());
  EXPECT_EQ(battle->tick(), 0);
  EXPECT_EQ(battle->winner(), 0);
  EXPECT_TRUE(battle->events().empty());

  auto nobody = battle_sim::create(testing_support::packaged_maps(), {{group_of("aegis_mine", 0, 1)}, {group_of("forge_income", 5, 1)}});
  nobody->step();
  EXPECT_TRUE(nobody->finished());
  EXPECT_EQ(nobody->winner(), -1);
}

TEST(BattleIncome, OnePaymentPerSeatAndInterval) {
  // Two income buildings of seat 0 earn 200 per interval together.
  std::vector<BattleUnit> units = {unit_at("aegis_income", 0, 200, 700), unit_at("aegis_income", 0, 400, 700),
                                   inert_unit("aegis_guardian", 0, 800, 700), inert_unit("forge_anvil", 1, 500, 100)};
  auto battle = scene(units);
  run_to_end(*battle);
  EXPECT_EQ(battle->income()[0], 15 * 200);
  EXPECT_EQ(battle->income()[1], 0);
  EXPECT_EQ(battle->report()[0].building_income, 3000);
}

TEST(BattleCreate, RefusesWhatItCannotFight) {
  const std::vector<ArmyGroup> army = {group_of("aegis_rifle", 0, 3)};
  EXPECT_EQ(battle_sim::create(testing_support::packaged_maps(), {army}, "duel"), nullptr);
  EXPECT_EQ(battle_sim::create(testing_support::packaged_maps(), {army, army, army}, "duel"), nullptr);
  EXPECT_EQ(battle_sim::create(testing_support::packaged_maps(), {army, army}, "chess"), nullptr);
  EXPECT_EQ(battle_sim::create(testing_support::packaged_maps(), {army, army, army, army}, "ffa4", "", 45, {0, 0, 0, 0}), nullptr);
  EXPECT_EQ(battle_sim::create(testing_support::packaged_maps(), {army, army}, "duel", "", 45, {1, 0}), nullptr);
  EXPECT_EQ(battle_sim::create(testing_support::packaged_maps(), {army, army, army, army}, "teams", "", 45, {0, 1, 0, 1}), nullptr);

  auto ffa4 = battle_sim::create(testing_support::packaged_maps(), {army, army, army, army}, "ffa4", "", 45, {0, 0, 1, 1});
  ASSERT_NE(ffa4, nullptr);
  EXPECT_EQ(ffa4->team_ids(), (std::vector<int>{0, 0, 1, 1}));

  auto odd = battle_sim::create(testing_support::packaged_maps(), {army, army}, "duel", "no_such_map", 50);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->battlefield(), "");
  EXPECT_EQ(odd->round_seconds(), 45);
  EXPECT_EQ(odd->max_ticks(), 900);
}

TEST(BattleCreate, EveryGroupKeepsItsExperienceEntry) {
  ArmyGroup veterans = group_of("aegis_rifle", 0, 3);
  veterans.xp = {700, 0, 1800};
  const std::vector<ArmyGroup> army0 = {group_of("aegis_at", -1, 4), veterans, group_of("no_such_unit", 2, 2),
                                        group_of("aegis_scout", 99, 1)};
  auto battle = battle_sim::create(testing_support::packaged_maps(), {army0, {group_of("forge_line", 0, 1)}});
  ASSERT_NE(battle, nullptr);
  const auto xp = battle->experience();
  ASSERT_EQ(xp[0].size(), 4u);
  EXPECT_EQ(xp[0][0].id, "aegis_at");
  EXPECT_EQ(xp[0][0].xp, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(xp[0][1].xp, (std::vector<int>{700, 0, 1800}));
  EXPECT_EQ(xp[0][2].xp.size(), 2u);
  EXPECT_EQ(xp[1].size(), 1u);
  // Only the veterans were placed: the others have no units.
  int seat0 = 0;
  for (const BattleUnit& u : battle->units()) seat0 += u.owner == 0 ? 1 : 0;
  EXPECT_EQ(seat0, 3);
  // Level 1 (700 xp): 180 × 110 % hit points, level 2: × 120 %.
  EXPECT_EQ(battle->units()[0].max_hp, 198);
  EXPECT_EQ(battle->units()[2].max_hp, 216);
}

TEST(BattleDeployment, BlocksAndBodies) {
  // Two infantry stand side by side around the spawn of their cell; a lone
  // unit stands on its spawn; structures get their bodies.
  auto battle = battle_sim::create(testing_support::packaged_maps(), {{group_of("aegis_rifle", 12, 2), group_of("field_wall", 20, 1)},
                                    {group_of("forge_watchtower", 2, 1)}});
  ASSERT_NE(battle, nullptr);
  const auto& u = battle->units();
  ASSERT_EQ(u.size(), 4u);
  // Cell 12 of seat 0 in a duel: (500, 670).
  EXPECT_EQ(u[0].x, 475);
  EXPECT_EQ(u[1].x, 525);
  EXPECT_EQ(u[0].y, 670);
  EXPECT_EQ(u[2].obstacle_x, 100);  // a wall in a duel
  EXPECT_EQ(u[2].obstacle_y, 12);
  EXPECT_EQ(u[3].obstacle_x, 45);
  EXPECT_EQ(u[3].obstacle_y, 25);
  EXPECT_EQ(u[3].x, 500);
  EXPECT_EQ(u[3].y, 390);
  EXPECT_TRUE(battle->has_foundations());

  auto ffa = battle_sim::create(testing_support::packaged_maps(), {{group_of("field_wall", 0, 1)}, {}, {}, {group_of("forge_line", 0, 1)}}, "ffa4");
  EXPECT_EQ(ffa->units()[0].obstacle_x, 50);
}

TEST(BattleAmbush, ArrivalsSpreadInLanesBehindTheEnemyRearRow) {
  // Seat 0 of ffa4 with teams 0, 0, 1, 1 takes seat 2 as its enemy. Its rear
  // cell in column 2 lies at (350, 160).
  auto battle = battle_sim::create(testing_support::packaged_maps(), {{group_of("aegis_infiltrator", 2, 5)}, {}, {group_of("field_wall", 0, 1)}, {}},
                                   "ffa4", "", 45, {0, 0, 1, 1});
  ASSERT_NE(battle, nullptr);
  for (int t = 1; t < 60; ++t) {
    battle->step();
    ASSERT_TRUE(battle->events().empty()) << t;
    ASSERT_FALSE(battle->units()[0].active);
  }
  battle->step();
  ASSERT_EQ(battle->tick(), 60);
  std::vector<FieldPointF> arrivals;
  for (const BattleEvent& e : battle->events()) {
    if (e.effect == BattleEffect::arrival) {
      EXPECT_EQ(e.source_uid, e.target_uid);
      EXPECT_EQ(e.from, e.to);
      arrivals.push_back(e.to);
    }
  }
  const std::vector<FieldPointF> expected = {{280, 160}, {315, 130}, {350, 160}, {385, 130}, {420, 160}};
  EXPECT_EQ(arrivals, expected);
  EXPECT_TRUE(battle->units()[0].active);
}

TEST(BattleResolution, StalemateMarksTheBattleForFastForward) {
  struct Case {
    const char* name;
    std::vector<BattleUnit> units;
    bool resolving_at_20;
  };
  const Case cases[] = {
      {"walls", {unit_at("field_wall", 0, 200, 700), unit_at("field_wall", 1, 800, 100)}, true},
      // Towers that can never reach each other: no team can hurt anyone.
      {"towers", {unit_at("forge_watchtower", 0, 100, 800), unit_at("dune_outpost", 1, 900, 100)}, true},
      {"rifles", {unit_at("aegis_rifle", 0, 100, 800), unit_at("forge_line", 1, 900, 100)}, false},
  };
  for (const Case& c : cases) {
    auto battle = scene(c.units);
    for (int t = 0; t < 19; ++t) battle->step();
    EXPECT_FALSE(battle->resolving()) << c.name;
    battle->step();
    EXPECT_EQ(battle->resolving(), c.resolving_at_20) << c.name;
  }
  // A waiting ambusher keeps the battle from being fast-forwarded.
  auto ambush = battle_sim::create(testing_support::packaged_maps(), {{group_of("aegis_infiltrator", 0, 1)}, {group_of("field_wall", 0, 1)}});
  for (int t = 0; t < 40; ++t) ambush->step();
  EXPECT_FALSE(ambush->resolving());
}

TEST(BattleResolution, FastForwardOnlyWhenResolving) {
  auto battle = battle_sim::create(testing_support::packaged_maps(), {{group_of("aegis_rifle", 0, 3)}, {group_of("forge_line", 0, 3)}});
  const std::uint64_t before = battle->state_hash();
  battle->advance_resolution([] { return std::int64_t{0}; });
  EXPECT_EQ(battle->state_hash(), before);
  battle->set_resolving();
  battle->advance_resolution([] { return std::int64_t{0}; });
  EXPECT_TRUE(battle->finished() || battle->tick() == 64);
  EXPECT_TRUE(battle->events().empty());
}

}  // namespace
TEST(BattleAmbush, ArrivalsOnTheCurrentThreePlayerMapsLandBehindTheEnemysOwnRearRow) {
  // There cells run from each seat's corner toward the middle, so the enemy's
  // rear row is the row farthest from the middle, whatever its cell numbers.
  const std::string map{triangular_maps42::CURRENT_IDS[0]};
  auto battle = battle_sim::create(testing_support::packaged_maps(), {{group_of("aegis_infiltrator", 2, 5)}, {group_of("field_wall", 0, 1)},
                                    {group_of("field_wall", 0, 1)}},
                                   "ffa3", map, 45, {0, 1, 2});
  ASSERT_NE(battle, nullptr);
  for (int t = 0; t < 60; ++t) battle->step();
  const auto centre_distance = [](FieldPoint p) {
    const double dx = p.x - static_cast<double>(triangular_maps42::CENTRE.x);
    const double dy = p.y - static_cast<double>(triangular_maps42::CENTRE.y);
    return dx * dx + dy * dy;
  };
  double rear_nearest = 1e18;
  for (int cell : triangular_maps42::rear_cells(1, map)) {
    rear_nearest = std::min(rear_nearest, centre_distance(match_format::spawn(*testing_support::packaged_maps(), "ffa3", cell, 1, map)));
  }
  double front_farthest = 0;
  for (int cell : triangular_maps42::front_cells(1, map)) {
    front_farthest = std::max(front_farthest, centre_distance(match_format::spawn(*testing_support::packaged_maps(), "ffa3", cell, 1, map)));
  }
  ASSERT_LT(front_farthest, rear_nearest);
  int arrivals = 0;
  for (const BattleEvent& e : battle->events()) {
    if (e.effect != BattleEffect::arrival) continue;
    ++arrivals;
    const FieldPoint at{static_cast<int>(e.to.x), static_cast<int>(e.to.y)};
    EXPECT_GT(centre_distance(at), front_farthest) << at.x << "," << at.y;
  }
  EXPECT_EQ(arrivals, 5);
}

}  // namespace brevanox
