// What a unit does in its turn: distance, targets, healing, modules, memory
// and line of sight.
#include <gtest/gtest.h>

#include <vector>

#include "rules/battle/battle_navigation.h"
#include "rules/battle/battle_sim.h"
#include "support_battle.h"
#include "support_maps.h"

namespace brevanox {
namespace {

using testing_support::group_of;
using testing_support::inert_unit;
using testing_support::unit_at;

// Builds a battle straight from hand-placed units. In the tests below a unit's place in the list
// is also its uid, so the order of the initialiser decides what indexes and target numbers mean.
// The null check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value; a failed creation is reported here, but the caller still gets the null pointer.
std::unique_ptr<battle_sim> scene(std::vector<BattleUnit> units, std::string_view map = "") {
  auto battle = battle_sim::create_from_units(testing_support::packaged_maps(), std::move(units), "duel", map);
  EXPECT_NE(battle, nullptr);
  return battle;
}

// Counts one unit's events of one kind. events() holds the latest tick only, so the count has to
// be taken after each step() and does not add up over a battle.
int shots_from(const battle_sim& battle, int uid, BattleEffect effect) {
  int n = 0;
  for (const BattleEvent& e : battle.events()) n += e.source_uid == uid && e.effect == effect ? 1 : 0;
  return n;
}

// distance() returns a squared length, dx² + (2·dy)². The line below is 100 away in depth and the
// line across is 200 away in width, so both give 200² = 40000. Against the wall, 130 to the centre
// becomes 30 for the ground unit, and 30² = 900, while the aircraft keeps 130² = 16900.
TEST(BattleCombat, DistanceWeighsDepthDoubleAndMeetsStructureEdges) {
  const BattleUnit rifle = unit_at("aegis_rifle", 0, 200, 600);
  const BattleUnit swift = unit_at("aegis_swift", 0, 200, 600);
  const BattleUnit wall = unit_at("field_wall", 1, 330, 600);
  const BattleUnit below = unit_at("forge_line", 1, 200, 700);
  const BattleUnit across = unit_at("forge_line", 1, 400, 600);
  auto battle = scene({rifle, swift, wall, below, across});
  const auto& u = battle->units();
  EXPECT_EQ(battle->distance(u[0], u[2]), 900);    // 30 to the wall's edge
  EXPECT_EQ(battle->distance(u[1], u[2]), 16900);  // air measures to the centre
  EXPECT_EQ(battle->distance(u[0], u[3]), 40000);
  EXPECT_EQ(battle->distance(u[0], u[4]), 40000);
}

TEST(BattleCombat, HealsNeverPassWhatWasMissing) {
  // Two mechanics on one vehicle missing 30: the first heals 24, the second
  // 6; a third finds nothing left but still spends its reload.
  BattleUnit patient = inert_unit("aegis_guardian", 0, 500, 600, 1000);
  patient.hp = 970;
  std::vector<BattleUnit> units = {patient, unit_at("dune_mechanic", 0, 460, 640), unit_at("dune_mechanic", 0, 540, 640),
                                   unit_at("dune_mechanic", 0, 500, 650), inert_unit("forge_anvil", 1, 500, 100)};
  // The mechanics get uids 1, 2 and 3 from their place in the list, and they act in that order
  // within the tick. The assertions on shots 1 and 3 depend on it.
  auto battle = scene(units);
  battle->step();
  EXPECT_EQ(battle->units()[0].hp, 1000);
  // The report is credited with health really restored, 24 + 6, and not with the full strength of
  // each heal.
  EXPECT_EQ(battle->report()[0].healing, 30);
  EXPECT_EQ(shots_from(*battle, 1, BattleEffect::heal), 1);
  EXPECT_EQ(shots_from(*battle, 3, BattleEffect::heal), 0);
  EXPECT_GT(battle->units()[3].cooldown, 0);
}

// The counterpart of the single-target case above: a mechanic that has chosen a patient spends its
// reload even when nothing is left to heal, whereas an area healer that finds nobody hurt keeps
// cooldown 0 and shows no target.
TEST(BattleCombat, AreaHealerWithNothingToHealStaysReady) {
  BattleUnit medic = unit_at("aegis_medic", 0, 500, 600);
  BattleUnit scout = inert_unit("aegis_scout", 0, 560, 600, 1000);
  auto battle = scene({medic, scout, inert_unit("forge_anvil", 1, 500, 100)});
  battle->step();
  EXPECT_EQ(battle->units()[0].cooldown, 0);
  EXPECT_EQ(battle->units()[0].visual_target, -1);
}

TEST(BattleCombat, DroneRepairsEveryTwentyTicksUpToFullHealth) {
  BattleUnit tank = battle_sim::make_unit("aegis_guardian", 0, [] {
    ModuleRounds m;
    m.set(upgrade_module::drone, 1);
    return m;
  }());
  // make_unit leaves seat and place to the caller. The tank then loses its damage, targets and
  // speed, so that the drone is the one thing that acts for it during the 80 ticks.
  tank.owner = 0;
  tank.x = 500;
  tank.y = 600;
  tank.damage = 0;
  tank.targets = {};
  tank.speed = 0;
  // Missing 5 takes two repairs, since the first does not fill the gap. The chances at ticks 60
  // and 80 then come at full health and must produce no event, which is why the expected list ends
  // at 40.
  tank.hp = tank.max_hp - 5;
  auto battle = scene({tank, inert_unit("forge_anvil", 1, 500, 100)});
  std::vector<int> repairs;
  for (int t = 0; t < 80; ++t) {
    battle->step();
    if (shots_from(*battle, 0, BattleEffect::repair) > 0) repairs.push_back(battle->tick());
  }
  EXPECT_EQ(repairs, (std::vector<int>{20, 40}));
  EXPECT_EQ(battle->units()[0].hp, battle->units()[0].max_hp);
}

TEST(BattleCombat, SentryFiresOnlyAtInfantryWithinItsReach) {
  ModuleRounds sentry;
  sentry.set(upgrade_module::sentry, 1);
  BattleUnit medic = battle_sim::make_unit("aegis_medic", 0, sentry);  // targets nothing itself
  medic.owner = 0;
  medic.x = 500;
  medic.y = 600;
  medic.speed = 0;
  // The tank is the nearest enemy, 40 in depth and so 80 away, yet the sentry must pass over it
  // for the infantry at 100. The medic has no target of its own, so the sentry's shot cannot come
  // from its main weapon.
  std::vector<BattleUnit> units = {medic, inert_unit("forge_anvil", 1, 500, 560), inert_unit("forge_line", 1, 600, 600),
                                   inert_unit("forge_line", 1, 500, 480)};
  auto battle = scene(units);
  battle->step();
  ASSERT_EQ(shots_from(*battle, 0, BattleEffect::sentry), 1);
  EXPECT_EQ(battle->units()[0].sentry_target, 2);  // 100 away; the one at dy 120 is 240 away
  EXPECT_EQ(battle->units()[0].sentry_cooldown, 18);
  // A cooldown of 18 set on tick 1 means silence on ticks 2 to 18, which are these 17 steps, and
  // the next shot on tick 19.
  for (int t = 0; t < 17; ++t) {
    battle->step();
    EXPECT_EQ(shots_from(*battle, 0, BattleEffect::sentry), 0);
  }
  battle->step();
  EXPECT_EQ(shots_from(*battle, 0, BattleEffect::sentry), 1);
}

// Both weapons fire in the same tick at the same target, and armour is taken off each hit
// separately. Summing the damage first would subtract the 9 only once and give 121 instead of 112.
TEST(BattleCombat, MissilesHitBesideTheMainGun) {
  ModuleRounds missiles;
  missiles.set(upgrade_module::missiles, 1);
  BattleUnit kestrel = battle_sim::make_unit("aegis_kestrel", 0, missiles);
  kestrel.owner = 0;
  kestrel.x = 500;
  kestrel.y = 600;
  BattleUnit tank = inert_unit("forge_anvil", 1, 500, 540, 10000);  // armour 9
  auto battle = scene({kestrel, tank});
  battle->step();
  EXPECT_EQ(shots_from(*battle, 0, BattleEffect::missile), 1);
  EXPECT_EQ(shots_from(*battle, 0, BattleEffect::machine_gun), 1);
  // Missile 60 × 150 % = 90 − 9 = 81; gun 40 − 9 = 31.
  EXPECT_EQ(battle->units()[1].hp, 10000 - 81 - 31);
  EXPECT_EQ(battle->units()[0].missile_cooldown, 20);
}

TEST(BattleCombat, RetaliationMemoryForgetsAfterAHundredTicks) {
  BattleUnit rifle = unit_at("aegis_rifle", 0, 500, 600);
  rifle.speed = 0;
  BattleUnit sniper = unit_at("aegis_marksman", 1, 500, 420);  // reach 386, hits from 360
  sniper.speed = 0;
  // Health far above any damage dealt here, so that the sniper cannot drop out of the test by
  // dying.
  sniper.hp = sniper.max_hp = 100000;
  auto battle = scene({rifle, sniper});
  battle->step();
  ASSERT_EQ(battle->units()[0].recent_attackers.size(), 1u);
  EXPECT_EQ(battle->units()[0].recent_attackers[0], (std::pair<int, int>{1, 1}));
  // The rifle cannot reach the sniper, yet remembers it while it keeps firing.
  BattleUnit quiet = unit_at("aegis_rifle", 0, 500, 600);
  quiet.speed = 0;
  BattleUnit once = sniper;
  once.period = 1000;  // fires on tick 1 only
  auto memory = scene({quiet, once});
  // The single hit falls on tick 1. At tick 101 it is exactly 100 ticks old and still counts; one
  // step later its age is 101 and the entry is dropped, so the limit is inclusive.
  for (int t = 0; t < 101; ++t) memory->step();
  EXPECT_EQ(memory->units()[0].recent_attackers.size(), 1u);  // tick 101: 100 ticks old
  memory->step();
  EXPECT_TRUE(memory->units()[0].recent_attackers.empty());
}

TEST(BattleCombat, MinesIgnoreStructuresAndNothingTargetsMines) {
  std::vector<BattleUnit> units = {unit_at("aegis_mine", 0, 500, 500), unit_at("forge_watchtower", 1, 500, 470),
                                   unit_at("aegis_rifle", 0, 500, 600), inert_unit("field_wall", 1, 900, 100)};
  // The mine is the tower's nearest enemy, 30 in depth and so 60 away, against 260 for the rifle.
  // A choice by distance alone would therefore pick unit 0.
  auto battle = scene(units);
  battle->step();
  EXPECT_EQ(battle->units()[0].hp, battle->units()[0].max_hp);  // the tower shoots the rifle, not the mine
  EXPECT_EQ(battle->units()[0].visual_target, -1);
  EXPECT_NE(battle->units()[1].visual_target, 0);
}

// An empty fixture that groups the line-of-sight and image map tests under one suite name.
class BattleSight : public ::testing::Test {};

TEST_F(BattleSight, ObstaclesBlockGroundFireButNotArtilleryOrAir) {
  // desert_arena in a duel: centre props at (370, 600) and (1030, 600).
  auto probe = scene({inert_unit("field_wall", 0, 100, 1100), inert_unit("field_wall", 1, 1300, 100)}, "desert_arena");
  // The probe battle exists only to read the map's obstacles. Its two walls stand in far corners,
  // and the units under test are then placed relative to the prop, so the test does not depend on
  // the prop's packaged size.
  ASSERT_FALSE(probe->navigation().terrain().empty());
  const FieldObstacle prop = probe->navigation().terrain()[0];
  const int left = prop.x - prop.obstacle_x - 60;
  const int right = prop.x + prop.obstacle_x + 60;

  std::vector<BattleUnit> units = {unit_at("aegis_rifle", 0, left, prop.y), unit_at("aegis_horizon", 0, left, prop.y + 10),
                                   unit_at("aegis_kestrel", 0, left, prop.y - 10), inert_unit("forge_line", 1, right, prop.y)};
  auto battle = scene(units, "desert_arena");
  const auto& u = battle->units();
  EXPECT_FALSE(battle->terrain_sight(u[0], u[3]));
  EXPECT_TRUE(battle->terrain_sight(u[1], u[3]));
  EXPECT_TRUE(battle->terrain_sight(u[2], u[3]));
  // Touching the rectangle's edge blocks.
  BattleUnit above = unit_at("forge_line", 1, right, prop.y - prop.obstacle_y);
  BattleUnit shooter = unit_at("aegis_rifle", 0, left, prop.y - prop.obstacle_y);
  auto edge = scene({shooter, above}, "desert_arena");
  EXPECT_FALSE(edge->terrain_sight(edge->units()[0], edge->units()[1]));
  // One unit further out, the horizontal line of fire no longer touches the rectangle. With the
  // case above this pins the border to the exact coordinate.
  shooter.y = above.y = prop.y - prop.obstacle_y - 1;
  auto clear = scene({shooter, above}, "desert_arena");
  EXPECT_TRUE(clear->terrain_sight(clear->units()[0], clear->units()[1]));
}

TEST_F(BattleSight, AHiddenTargetGivesWayToAVisibleOne) {
  auto probe = scene({inert_unit("field_wall", 0, 100, 1100), inert_unit("field_wall", 1, 1300, 100)}, "desert_arena");
  const FieldObstacle prop = probe->navigation().terrain()[0];
  // With w for the prop's half width, the hidden enemy is 2w + 40 away across. The visible one is
  // w + 30 away in depth, which counts double as 2w + 60, so it is farther by 20.
  const int x = prop.x - prop.obstacle_x - 20;
  // The nearest enemy stands behind the prop; another one in reach is seen.
  std::vector<BattleUnit> units = {unit_at("aegis_marksman", 0, x, prop.y),
                                   inert_unit("forge_line", 1, prop.x + prop.obstacle_x + 20, prop.y),
                                   inert_unit("forge_line", 1, x, prop.y - prop.obstacle_x - 30)};
  auto battle = scene(units, "desert_arena");
  const auto& u = battle->units();
  // These three checks guard the set-up: the hidden enemy must be nearer, the other within the
  // marksman's reach of 386 (squared, like distance()), and the prop must really block. Without
  // them the final result could come about for the wrong reason.
  ASSERT_LT(battle->distance(u[0], u[1]), battle->distance(u[0], u[2]));
  ASSERT_LE(battle->distance(u[0], u[2]), 386 * 386);
  ASSERT_FALSE(battle->terrain_sight(u[0], u[1]));
  battle->step();
  EXPECT_EQ(battle->units()[0].visual_target, 2);
  EXPECT_EQ(shots_from(*battle, 0, BattleEffect::shot), 1);
}

TEST_F(BattleSight, ImageMapBlocksUseTheFootprintPitch) {
  // On an image map a vehicle stands 106 × 74 from its neighbours, infantry 50 × 30.
  struct Case {
    const char* id;
    int across;
    int depth;
  };
  for (const Case& c : {Case{"aegis_scout", 106, 74}, Case{"aegis_rifle", 50, 30}}) {
    auto battle = battle_sim::create(testing_support::packaged_maps(), {{group_of(c.id, 3, 4)}, {group_of("forge_line", 3, 1)}}, "duel",
                                     "supplied32_desert_arena");
    ASSERT_NE(battle, nullptr);
    const auto& u = battle->units();
    // Four units in two rows of two, plus one enemy. Units 0 and 1 form the first row and 2 and 3
    // the second, which is what the index pairs below rely on.
    ASSERT_EQ(u.size(), 5u);
    EXPECT_EQ(u[1].x - u[0].x, c.across) << c.id;
    EXPECT_EQ(u[3].x - u[2].x, c.across) << c.id;
    EXPECT_EQ(u[2].y - u[0].y, c.depth) << c.id;  // seat 0: later rows lie farther from the middle
    EXPECT_EQ(u[0].x, u[2].x) << c.id;
  }
}

}  // namespace
}  // namespace brevanox
