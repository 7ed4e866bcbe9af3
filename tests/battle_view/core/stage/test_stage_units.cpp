// The stage's units on the recording scene: population and per-frame sync
// over a real golden battle, death timing, mine visibility, the deployment
// view's labels and range disc, and the cells' screen rectangles.
#include "support_maps.h"
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/scene/recording_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "platform/core/package.h"
#include "rules/battle/battle_setup.h"
#include "rules/battle/battle_sim.h"
#include "rules/format/match_format.h"

namespace brevanox {
namespace {

// Seconds of one displayed frame; the same value drives both animate and sync, so the two clocks
// advance together.
constexpr double FRAME = 1.0 / 60.0;

// Loads a recorded battle setup by file name. A missing one is reported with EXPECT, since a
// function that returns a value cannot use ASSERT, and an empty setup is returned so that the
// caller can go on.
BattleSetup golden(const char* name) {
  auto setup = testing_support::golden_setup(name);
  EXPECT_TRUE(setup.has_value()) << name;
  return setup.value_or(BattleSetup{});
}

// Builds one deployment group. The cell is passed through unchecked, so tests can give -1 or a
// cell off the board.
ArmyGroup group_of(const char* id, int cell, int count = 1) {
  ArmyGroup g;
  g.id = id;
  g.cell = cell;
  g.count = count;
  return g;
}

// Compares a double position with a float one on the ground plane only. Height is ignored, and the
// tolerance of 1e-4 absorbs the loss of precision in the narrower type.
bool near(Vec3 a, vec3 b) {
  return std::abs(a.x - static_cast<double>(b.x)) < 1e-4 && std::abs(a.z - static_cast<double>(b.z)) < 1e-4;
}

// Fixture that holds one stage, the scene it draws on and the battle it shows. A test calls make()
// for a bare stage or start() for one populated from a golden battle, then drives it with frame()
// or by hand.
class StageUnits : public ::testing::Test {
 protected:
  // Runs once per suite, before any stage, map or unit is created from the packaged assets.
  static void SetUpTestSuite() { package::set_root(BREVANOX_ASSET_ROOT); }

  // Builds a new stage on a new recording scene and replaces those of an earlier call, so nodes
  // and actors taken from the old stage must not be used afterwards.
  void make(const std::string& format = "duel", const std::string& map = "") {
    stage = battle_stage::create();
    auto host = std::make_unique<recording_scene>();
    // The raw pointer is taken before the move, because the stage owns the scene from then on. It
    // stays valid only while that stage holds the scene.
    scene = host.get();
    stage->setup(std::move(host), nullptr, {704, 1050});
    stage->configure(format, map, testing_support::packaged_maps());
  }
  // Puts a golden battle on a fresh stage as seen by the given seat. Teams and viewer are set
  // before populate, so the first population already has the data that visibility depends on.
  void start(const char* name, int viewer = 0) {
    const BattleSetup setup = golden(name);
    make(setup.format, setup.map);
    sim = battle_sim::create(testing_support::packaged_maps(), setup.armies, setup.format, setup.map, setup.seconds,
                             setup.teams);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(sim, nullptr);
    stage->team_ids = sim->team_ids();
    stage->viewer_side = viewer;
    stage->populate(sim->units());
  }
  // One frame as the board plays it: a tick every third frame.
  void frame(bool tick) {
    std::vector<BattleEvent> hits;
    if (tick && !sim->finished()) {
      // The capture must come before the step: it keeps the positions that the units are about to
      // leave, which are the start points for interpolation.
      stage->capture_step(*sim);
      sim->step();
      hits = sim->events();
    }
    stage->animate(FRAME);
    // Hits are queued after animate, so the time of this frame is not taken off the flight of
    // shots fired in this very tick. On a frame without a tick the list is empty.
    stage->queue_hits(hits);
    stage->sync(*sim, FRAME, tick ? 1.0 / 3.0 : 2.0 / 3.0);
  }

  // Owns the scene that the pointer below refers to.
  std::shared_ptr<battle_stage> stage;
  recording_scene* scene = nullptr;
  std::unique_ptr<battle_sim> sim;
};

TEST_F(StageUnits, GoldenBattleDrawsEveryUnitWhereTheBattlePutsIt) {
  start("duel_plain_modules.json");
  ASSERT_EQ(stage->actors.size(), sim->units().size());
  // Before the first frame nothing is interpolated, so each actor must stand exactly at its unit's
  // battle position, under the common unit root.
  for (const BattleUnit& unit : sim->units()) {
    const unit_model* a = stage->actor(unit.uid);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(near(stage->world_point({double(unit.x), double(unit.y)}), a->position())) << unit.uid;
    EXPECT_EQ(scene->get(a->node())->parent, stage->unit_root);
  }
  // Counts the comparisons made, so the test cannot pass by skipping every unit.
  int checked = 0;
  // With a tick on every third frame, 3000 frames allow at most 1000 ticks for the battle to
  // finish.
  for (int f = 0; f < 3000 && !sim->finished(); ++f) {
    frame(f % 3 == 0);
    // Must repeat the fractions that frame() hands to sync, or the expected positions below would
    // be wrong.
    const double alpha = f % 3 == 0 ? 1.0 / 3.0 : 2.0 / 3.0;
    for (const BattleUnit& unit : sim->units()) {
      const unit_model* a = stage->actor(unit.uid);
      // Dead units and units drawn without interpolation, such as after a long step, do not follow
      // the blend checked here.
      if (!unit.alive() || !stage->interpolated(unit, sim->tick())) continue;
      const Vec3 before = stage->previous_positions.at(unit.uid);
      const Vec3 now = stage->world_point({double(unit.x), double(unit.y)});
      // Linear blend from the captured to the current point: from x = 3 to x = 6 at a fraction of
      // 1/3 gives x = 4.
      const Vec3 expected{before.x + (now.x - before.x) * alpha, 0.0, before.z + (now.z - before.z) * alpha};
      ASSERT_TRUE(near(expected, a->position())) << "unit " << unit.uid << " frame " << f;
      ++checked;
    }
  }
  EXPECT_TRUE(sim->finished());
  EXPECT_GT(checked, 1000);
  // Once every shot has landed, the standing actors are the living units.
  for (int f = 0; f < 120; ++f) frame(false);
  int standing = 0;
  int living = 0;
  for (const BattleUnit& unit : sim->units()) {
    living += unit.alive() ? 1 : 0;
    const unit_model* a = stage->actor(unit.uid);
    standing += !a->dead ? 1 : 0;
    EXPECT_EQ(a->dead, !unit.alive()) << unit.uid;
  }
  EXPECT_EQ(standing, living);
  EXPECT_EQ(stage->pending_death_seconds(*sim), 0.0);
}

TEST_F(StageUnits, ActorsAreNamedByUidAndIdleOutOfStep) {
  start("duel_plain_modules.json");
  int seeked = 0;
  for (const BattleUnit& unit : sim->units()) {
    const unit_model* a = stage->actor(unit.uid);
    EXPECT_EQ(scene->get(a->node())->name, "Unit" + std::to_string(unit.uid));
    // The clock offset comes from the uid alone, so it is the same in every run: uid 20 gives 20 %
    // 19 = 1 and a start at 0.37.
    EXPECT_NEAR(a->clock, (unit.uid % 19) * 0.37, 1e-5);
    const clip_player* player = a->player();
    // Figures without a clip player, or with no clip playing, have no position to compare.
    if (player == nullptr || player->current().empty()) continue;
    // Spreads the idle clips over 13 steps within 1.8 seconds: uid 6 starts at about 0.83, uid 13
    // at 0 again.
    const float offset = float(unit.uid % 13) / 13.0f * 1.8f;
    // An offset at or past the end of the clip is left out; only starts that fit inside the clip
    // are compared.
    if (offset >= player->length(player->current())) continue;
    EXPECT_NEAR(player->position(), offset, 1e-4) << unit.uid;
    ++seeked;
  }
  EXPECT_GT(seeked, 0);
  EXPECT_EQ(scene->find("Unit3"), stage->actor(3)->node());
}

// A four-seat battle of soldiers, mines and tanks, seen by seat 0.
class StageMarkers : public StageUnits {
 protected:
  // Runs before each test body. Units are added seat by seat in the order soldier, mine, tank, and
  // the tests use that index as the actor key: key 3 * seat + kind, so 0 to 2 belong to seat 0 and
  // 5 is seat 1's tank.
  void SetUp() override {
    make("ffa4");
    std::vector<BattleUnit> units;
    for (int seat = 0; seat < 4; ++seat) {
      for (const char* id : {"aegis_rifle", "aegis_mine", "aegis_guardian"}) {
        BattleUnit u = battle_sim::make_unit(id, 0, {}, "ffa4");
        u.owner = static_cast<std::int16_t>(seat);
        u.x = 150 + 200 * seat;
        // The size is read before the push, so it gives the kind within the seat: soldiers stand
        // at y 200, mines at 350 and tanks at 500.
        u.y = 200 + 150 * static_cast<int>(units.size() % 3);
        units.push_back(u);
      }
    }
    sim = battle_sim::create_from_units(testing_support::packaged_maps(), units, "ffa4");
    ASSERT_NE(sim, nullptr);
    stage->team_ids = sim->team_ids();
    stage->viewer_side = 0;
    stage->populate(sim->units());
  }
  // Looks up the scene node of a batch by its group key; an unknown key throws from at() and fails
  // the test.
  const recording_scene::Node& batch(const std::string& key) const {
    return *scene->get(stage->marker_batches.groups.at(key).node);
  }
  // Where a figure node of an actor stands under the marker node.
  static vec3 place(const unit_model& a, node_id part) {
    // transform_to gives the part relative to the figure's root, so the root's own local transform
    // has to be applied in front to include where the actor stands.
    const figure_tree& tree = a.figure().tree;
    return (tree.at(figure_tree::ROOT).local() * tree.transform_to(part, figure_tree::ROOT)).offset;
  }
};

TEST_F(StageMarkers, RingsAndBarsAreDrawnInAFewBatches) {
  const auto& groups = stage->marker_batches.groups;
  // Three ring sizes and a fill per seat, and one background.
  EXPECT_EQ(groups.size(), 4u * 4u + 1u);
  for (int seat = 0; seat < 4; ++seat) {
    // The radius is part of the key as text, so it must match to the digit.
    for (const char* radius : {"0.58", "0.64", "0.82"}) {
      EXPECT_EQ(groups.count("ring/" + std::to_string(seat) + "/" + radius), 1u) << seat << " " << radius;
    }
    EXPECT_EQ(groups.count("health_fill/" + std::to_string(seat)), 1u) << seat;
  }
  for (const auto& [key, group] : groups) {
    const recording_scene::Node& n = *scene->get(group.node);
    EXPECT_EQ(n.type, recording_scene::kind::batch);
    EXPECT_EQ(n.parent, stage->unit_markers);
    // Keys separate their parts with slashes while node names use underscores: "ring/0/0.58"
    // becomes "ring_0_0.58".
    std::string name = key;
    std::replace(name.begin(), name.end(), '/', '_');
    EXPECT_EQ(n.name, name);
    // The actors' own rings and bars draw nothing themselves.
    for (const auto& source : group.sources) EXPECT_FALSE(scene->get(source.handle)->drawn) << key;
    // A batch draws one mesh for all its instances, and that is the very mesh of its first source,
    // not a copy.
    EXPECT_EQ(n.part.mesh, scene->get(group.sources.front().handle)->part.mesh) << key;
  }
  // Seat 0 sees its own mine only: the others' mine rings draw nothing.
  EXPECT_EQ(batch("ring/0/0.64").instances.size(), 1u);
  EXPECT_EQ(batch("ring/2/0.64").instances.size(), 0u);
  // Twelve units have a bar, less the mines of the three other seats, which leaves 9.
  EXPECT_EQ(batch("health_background").instances.size(), 12u - 3u);
  // Each ring is drawn where its actor's ring stands.
  const unit_model& tank = *stage->actor(5);
  ASSERT_EQ(batch("ring/1/0.82").instances.size(), 1u);
  EXPECT_EQ(batch("ring/1/0.82").instances[0].offset, place(tank, tank.figure().ring));
  EXPECT_NEAR(batch("ring/1/0.82").instances[0].offset.y, 0.035f, 1e-6f);

  // The tank moves; its ring's instance follows, and a frame with nothing
  // changed rewrites nothing.
  std::vector<BattleUnit> units = sim->units();
  // Only this copy of the units changes; a second battle built from it is shown on the same stage,
  // whose actors are matched by uid.
  units[5].x += 60;
  auto moved = battle_sim::create_from_units(testing_support::packaged_maps(), units, "ffa4");
  ASSERT_NE(moved, nullptr);
  // Copied by value, because the tank is a reference to the live actor and its position changes in
  // the loop.
  const vec3 start = tank.position();
  for (int f = 0; f < 30; ++f) stage->sync(*moved, FRAME, 1.0);
  ASSERT_GT(tank.position().x, start.x + 1.0f);
  const recording_scene::Node& rings = batch("ring/1/0.82");
  ASSERT_EQ(rings.instances.size(), 1u);
  EXPECT_EQ(rings.instances[0].offset, place(tank, tank.figure().ring));
  std::map<std::string, int> writes;
  // Write counts are recorded per batch before a sync with zero elapsed time and the same battle.
  // Equal counts afterwards show that unchanged transforms are not sent to the scene again.
  for (const auto& [key, group] : groups) writes[key] = scene->get(group.node)->instance_writes;
  stage->sync(*moved, 0.0, 1.0);
  for (const auto& [key, group] : groups) EXPECT_EQ(scene->get(group.node)->instance_writes, writes[key]) << key;
}

TEST_F(StageMarkers, DeadUnitsLeaveTheirBatchesAndFreedWrecksTheirSources) {
  std::vector<BattleUnit> units = sim->units();
  units[5].hp = 0;  // seat 1's tank
  units[3].hp = 0;  // seat 1's soldier
  auto killed = battle_sim::create_from_units(testing_support::packaged_maps(), units, "ffa4");
  ASSERT_NE(killed, nullptr);
  // One sync is enough here: no hit is pending for these units, so their deaths are not held back.
  stage->sync(*killed, FRAME, 1.0);
  ASSERT_TRUE(stage->actor(5)->dead);
  EXPECT_EQ(batch("ring/1/0.82").instances.size(), 0u);
  EXPECT_EQ(batch("ring/1/0.58").instances.size(), 0u);
  EXPECT_EQ(batch("health_fill/1").instances.size(), 0u) << "the mine left is hidden";
  EXPECT_EQ(batch("health_fill/0").instances.size(), 3u);
  // Of twelve bars, three belong to hidden mines and two to the units just killed, which leaves 7.
  EXPECT_EQ(batch("health_background").instances.size(), 12u - 3u - 2u);
  // Death removes the instance but not the source; the source stays as long as the wreck still has
  // its nodes.
  EXPECT_EQ(stage->marker_batches.groups.at("ring/1/0.82").sources.size(), 1u);
  // The tank's wreck expires and frees its nodes; its sources go at the next sync.
  for (int f = 0; f < 400 && !stage->actor(5)->visuals_released(); ++f) stage->sync(*killed, FRAME, 1.0);
  ASSERT_TRUE(stage->actor(5)->visuals_released());
  stage->sync(*killed, FRAME, 1.0);
  EXPECT_TRUE(stage->marker_batches.groups.at("ring/1/0.82").sources.empty());
  // Only the tank's source is gone, so 11 of 12 remain; the dead soldier's bar is still a source.
  EXPECT_EQ(stage->marker_batches.groups.at("health_background").sources.size(), 11u);
  // A fill at no health is hidden and leaves its batch while the bar stays.
  stage->actor(0)->update_health_bar(0.0f);
  // The batches are synced directly, so no battle state takes part and the health just set by hand
  // is what they read.
  stage->marker_batches.sync();
  EXPECT_EQ(batch("health_fill/0").instances.size(), 2u);
  // The deployment view builds no batches: each actor draws its own ring.
  stage->show_deployment({group_of("aegis_rifle", 3)}, 0, 0);
  EXPECT_TRUE(stage->marker_batches.groups.empty());
  EXPECT_TRUE(scene->children(stage->unit_markers).empty());
  const unit_model* a = stage->actor(0);
  EXPECT_TRUE(scene->get(a->handle(a->figure().ring))->drawn);
}

TEST_F(StageMarkers, DisposeEmptiesAndForgetsTheBatchesButLeavesTheirNodes) {
  // The node handles are saved first, since dispose clears the groups that hold them.
  std::vector<scene::node> nodes;
  for (const auto& [key, group] : stage->marker_batches.groups) nodes.push_back(group.node);
  ASSERT_FALSE(nodes.empty());
  stage->dispose();
  EXPECT_TRUE(stage->marker_batches.groups.empty());
  for (const scene::node node : nodes) {
    ASSERT_TRUE(scene->exists(node)) << "nodes go with the board";
    EXPECT_TRUE(scene->get(node)->instances.empty());
  }
  // A late sync has nothing left to draw from the freed actors.
  stage->marker_batches.sync();
  for (const scene::node node : nodes) EXPECT_TRUE(scene->get(node)->instances.empty());
}

// A target alone is not enough: engaged also needs that target to be alive in the battle shown.
TEST_F(StageMarkers, ActorsAreEngagedOnlyWithALivingTarget) {
  struct Case {
    const char* why;
    int target;  // -1: none
    bool target_alive;
    bool engaged;
  };
  for (const Case& c : {Case{"a living target", 5, true, true}, Case{"a dead target", 5, false, false},
                        Case{"no target", -1, true, false}}) {
    SCOPED_TRACE(c.why);
    // Each case starts from a new copy of the units, but the stage is shared. The living target
    // comes first, before the second case has killed the tank's actor on that stage.
    std::vector<BattleUnit> units = sim->units();
    units[0].visual_target = c.target;
    if (!c.target_alive) units[5].hp = 0;
    auto battle = battle_sim::create_from_units(testing_support::packaged_maps(), units, "ffa4");
    ASSERT_NE(battle, nullptr);
    // Checks that building the battle kept the target, so that a failure below points at the
    // stage.
    ASSERT_EQ(battle->units()[0].visual_target, c.target);
    stage->sync(*battle, FRAME, 1.0);
    EXPECT_EQ(stage->actor(0)->engaged, c.engaged);
  }
}

TEST_F(StageUnits, DeathWaitsForTheKillingShot) {
  start("duel_plain_modules.json");
  // Play until a tick kills a unit whose killing shot is still in flight.
  for (int t = 0; t < 900; ++t) {
    stage->capture_step(*sim);
    sim->step();
    stage->queue_hits(sim->events());
    stage->sync(*sim, 0.0, 1.0);
    for (const BattleUnit& unit : sim->units()) {
      const auto pending = stage->pending_hits.find(unit.uid);
      const unit_model* a = stage->actor(unit.uid);
      // Wanted is a unit that is dead in the battle, still standing on the stage and with a hit on
      // its way.
      if (unit.alive() || a->dead || pending == stage->pending_hits.end()) continue;
      // Taken by value before the stage moves on, as the pending entry need not outlive the
      // landing.
      const double flight = pending->second;
      ASSERT_GT(flight, 0.0);
      // The wait is the rest of the flight plus the death animation; the wide tolerance leaves
      // room for other pending deaths.
      EXPECT_NEAR(stage->pending_death_seconds(*sim), flight + double(a->death_duration()), 0.5);
      // Half the flight at speed 2 is the whole flight in visual time.
      const double real = flight / 2.0;
      // Stops 0.01 short of the landing, and the next call goes 0.01 beyond it: a flight of 0.8 is
      // tested at 0.79 and at 0.81.
      stage->animate(real * 2.0 - 0.01);
      stage->sync(*sim, 0.0, 1.0);
      EXPECT_FALSE(a->dead);
      stage->animate(0.02);
      stage->sync(*sim, 0.02, 1.0);
      EXPECT_TRUE(a->dead);
      return;
    }
  }
  // The return above is the only way to pass; getting here means that 900 ticks gave no case to
  // test.
  FAIL() << "no kill with a shot in flight";
}

TEST_F(StageUnits, InterpolationOnlyAfterTheTickBeforeAndShortSteps) {
  make();
  std::vector<BattleUnit> units{battle_sim::make_unit("aegis_rifle")};
  units[0].x = 300;
  units[0].y = 700;
  units[0].owner = 0;
  auto battle = battle_sim::create_from_units(testing_support::packaged_maps(), units);
  ASSERT_NE(battle, nullptr);
  stage->populate(battle->units());
  // A copy that is moved by hand in place of stepping the battle, so the length of each step is
  // exact.
  BattleUnit u = battle->units()[0];
  // First frame after population: nothing captured.
  EXPECT_FALSE(stage->interpolated(u, battle->tick()));
  stage->capture_step(*battle);
  // Interpolation needs a capture from exactly one tick earlier, so the unit is treated as being
  // one tick past the capture.
  const int tick = battle->tick() + 1;
  u.y -= 10;  // 0.44 world units
  EXPECT_TRUE(stage->interpolated(u, tick));
  const Vec3 half = stage->rendered_position(u, tick, 0.5);
  // Halfway between the captured y of 700 and the current 690 is 695.
  EXPECT_NEAR(half.z, stage->world_point({300, 695}).z, 1e-9);
  EXPECT_FALSE(stage->interpolated(u, tick + 1)) << "a fast-forward skipped a capture";
  // The capture is still at y 700, so the step now measures 70 field units in all, down to 630.
  u.y -= 60;  // 3.08 world units: drawn at once
  EXPECT_FALSE(stage->interpolated(u, tick));
  // The fraction of 0.5 has no effect once a step is too long: the result is exactly the current
  // point.
  EXPECT_EQ(stage->rendered_position(u, tick, 0.5), stage->world_point({300, 630}));
}

TEST_F(StageUnits, UnitsDeadWhenShownLieStillAtOnce) {
  make();
  std::vector<BattleUnit> units{battle_sim::make_unit("aegis_rifle"), battle_sim::make_unit("forge_lancer")};
  units[0].hp = 0;
  units[1].hp = 0;
  stage->populate(units);
  for (const auto& [key, a] : stage->actors) {
    EXPECT_TRUE(a->dead) << key;
    // A death time at or past the duration puts the animation at its end, so the unit is not seen
    // falling.
    EXPECT_GE(a->death_time, a->death_duration());
  }
  // Deaths that were over before the units were shown make no sound.
  EXPECT_TRUE(stage->take_audio_events().empty());
}

TEST_F(StageUnits, VehicleDeathsCueDestructionUpToThirtyTwoAFrame) {
  make();
  std::vector<BattleUnit> units;
  for (int i = 0; i < 40; ++i) {
    BattleUnit u = battle_sim::make_unit("aegis_guardian");
    u.uid = i;
    // Lays the 40 vehicles out in four rows of ten, 80 field units apart.
    u.x = 100 + (i % 10) * 80;
    u.y = 100 + (i / 10) * 80;
    units.push_back(u);
  }
  auto battle = battle_sim::create_from_units(testing_support::packaged_maps(), units);
  ASSERT_NE(battle, nullptr);
  // The living battle is shown first, so that the deaths happen during sync; units already dead at
  // population give no cue.
  stage->populate(battle->units());
  // Every vehicle dies in one frame: the killed copy of the battle is shown.
  std::vector<BattleUnit> dead = battle->units();
  for (BattleUnit& u : dead) u.hp = 0;
  auto killed = battle_sim::create_from_units(testing_support::packaged_maps(), dead);
  ASSERT_NE(killed, nullptr);
  // These three checks secure the setup: the health of zero survived construction, the actor still
  // stands, and the unit counts as a vehicle.
  ASSERT_EQ(killed->units()[5].hp, 0);
  ASSERT_FALSE(stage->actor(5)->dead);
  ASSERT_EQ(stage->actor(5)->figure().category, unit_category::vehicle);
  // Events naming units outside the list leave no trace.
  BattleEvent stray;
  // The uids in play are 0 to 39, so 77 lies above the range and -4 below it.
  stray.source_uid = 77;
  stray.target_uid = -4;
  stage->queue_hits({stray});
  EXPECT_TRUE(stage->pending_hits.empty());
  stage->sync(*killed, FRAME, 1.0);
  const std::vector<std::string> cues = stage->take_audio_events();
  // Forty deaths in one frame give 32 cues. The other eight are dropped and not carried over, as
  // the second take below comes back empty.
  EXPECT_EQ(cues.size(), 32u);
  EXPECT_EQ(cues.front(), "destruction");
  EXPECT_TRUE(stage->take_audio_events().empty());
  // Wrecks expire and free their visuals; a freed wreck no longer waits.
  for (int f = 0; f < 400; ++f) stage->sync(*killed, FRAME, 1.0);
  EXPECT_TRUE(stage->actor(0)->visuals_released());
  EXPECT_EQ(stage->pending_death_seconds(*killed), 0.0);
}

// Visibility is asked for single units without populating the stage; the rule depends only on the
// unit, the viewer's seat and the team list.
TEST_F(StageUnits, MinesShowOnlyToTheirOwnTeam) {
  make("ffa4");
  BattleUnit mine = battle_sim::make_unit("aegis_mine", 0, {}, "ffa4");
  mine.team = 1;
  mine.owner = 1;
  BattleUnit rifle = battle_sim::make_unit("aegis_rifle", 0, {}, "ffa4");
  rifle.team = 2;
  BattleUnit dead_mine = mine;
  dead_mine.hp = 0;
  BattleUnit waiting = rifle;
  waiting.active = false;
  struct Case {
    const char* what;
    const BattleUnit* unit;
    int viewer;
    bool visible;
  };
  // No team list is set yet, so the viewer's seat number is compared with the unit's team. The
  // waiting unit has team 2 and viewer 2: while inactive it is hidden even from its own side.
  const Case cases[] = {
      {"no viewer sees a mine", &mine, -1, false}, {"its own team's seat", &mine, 1, true},
      {"another seat", &mine, 0, false},          {"a dead mine", &dead_mine, 1, false},
      {"any other unit", &rifle, -1, true},       {"a waiting ambusher", &waiting, 2, false},
  };
  for (const Case& c : cases) {
    stage->viewer_side = c.viewer;
    EXPECT_EQ(stage->visible_to_viewer(*c.unit), c.visible) << c.what;
  }
  // Teams from the battle when it has one per seat: seat 0 shares team 1.
  stage->team_ids = {1, 1, 2, 3};
  stage->viewer_side = 0;
  EXPECT_TRUE(stage->visible_to_viewer(mine));
  // The deployment view shows one's own mines.
  const ArmyGroup group = group_of("aegis_mine", 5);
  stage->show_deployment({group}, 0);
  ASSERT_NE(stage->actor(0), nullptr);
  EXPECT_TRUE(scene->get(stage->actor(0)->node())->visible);
}

TEST_F(StageUnits, DeploymentShowsGroupsLabelsAndTheRangeDisc) {
  make();
  const ArmyGroup one = group_of("aegis_rifle", 3, 1);
  const ArmyGroup twelve = group_of("aegis_rifle", 7, 12);
  const ArmyGroup wall = group_of("field_wall", 9, 1);
  const ArmyGroup unplaced = group_of("aegis_rifle", -1, 1);
  const ArmyGroup outside = group_of("aegis_rifle", 9999, 1);
  const ArmyGroup unknown = group_of("no_such_unit", 11, 0);
  // Actors are keyed by the index in this list, gaps included: the unplaced and outside groups
  // take keys 3 and 4 but get no actor, which leaves 0, 1, 2 and 5.
  const std::vector<ArmyGroup> army{one, twelve, wall, unplaced, outside, unknown};
  stage->show_deployment(army, 1, 1);
  EXPECT_TRUE(stage->deployment);
  EXPECT_EQ(stage->actors.size(), 4u);
  EXPECT_EQ(stage->actor(3), nullptr);
  EXPECT_EQ(stage->actor(4), nullptr);
  // An unknown unit id still gets an actor as long as its cell is valid.
  EXPECT_NE(stage->actor(5), nullptr);
  // A node handle of 0 means that there is none. Counts of 1 and 0 get no label, a count of 12
  // does.
  EXPECT_EQ(stage->count_label(0), 0u);
  EXPECT_EQ(stage->count_label(5), 0u);
  ASSERT_NE(stage->count_label(1), 0u);
  const auto* label = scene->get(stage->count_label(1));
  EXPECT_EQ(label->label.text, "\u00d712");
  EXPECT_EQ(label->label.color, Rgba::hex(0xf5e2b7));
  EXPECT_TRUE(near(stage->placement_point(7), stage->actor(1)->position()));
  // Only the selected group's ring shows.
  const auto ring_visible = [&](int key) {
    const unit_model* a = stage->actor(key);
    return scene->get(a->handle(a->figure().ring))->visible;
  };
  EXPECT_TRUE(ring_visible(1));
  EXPECT_FALSE(ring_visible(0));
  ASSERT_NE(stage->range_preview, 0u);
  const auto* disc = scene->get(stage->range_preview);
  EXPECT_EQ(disc->name, "RangePreview");
  EXPECT_EQ(disc->part.mesh->surfaces.size(), 2u);
  EXPECT_TRUE(disc->part.mesh->consistent());
  EXPECT_FALSE(disc->part.casts_shadows);
  // The wall has no reach: no disc; neither an unplaced or unknown selection.
  for (const int selected : {2, 3, 42, -1}) {
    stage->show_deployment(army, 1, selected);
    EXPECT_EQ(stage->range_preview, 0u) << selected;
    // Searching by name as well proves that the disc of the earlier selection has left the scene
    // and not just been forgotten by the stage.
    EXPECT_EQ(scene->find("RangePreview"), 0u) << selected;
  }
}

// A wall is as wide in the formation view as in the battle, in every format:
// the same body scale, and the same share of its cell on screen.
TEST_F(StageUnits, WallsKeepTheirWidthFromFormationToBattle) {
  for (const char* format : {"duel", "ffa3", "ffa4"}) {
    SCOPED_TRACE(format);
    make(format);
    const int cell = 4;
    stage->show_deployment({group_of("field_wall", cell)}, 0);
    ASSERT_NE(stage->actor(0), nullptr);
    const unit_model& planned = *stage->actor(0);
    // Scale and share are copied out now, because populate below replaces the actor that planned
    // refers to.
    const float planned_scale = planned.figure().tree.at(planned.figure().body).scale.x;
    const double planned_share = stage->unit_rect(0).width / stage->cell_rect(cell).width;

    BattleUnit wall = battle_sim::make_unit("field_wall", 0, {}, format);
    // The battle position is the spawn point of the same cell and seat, so both views show the
    // wall at the same place and the shares can be compared.
    const FieldPoint at = match_format::spawn(*testing_support::packaged_maps(), format, cell, 0, "");
    wall.uid = 0;
    wall.x = at.x;
    wall.y = at.y;
    // Leaves the deployment view before the battle units are populated.
    stage->deployment = false;
    stage->populate({wall});
    ASSERT_NE(stage->actor(0), nullptr);
    const unit_model& fought = *stage->actor(0);
    EXPECT_FLOAT_EQ(planned_scale, fought.figure().tree.at(fought.figure().body).scale.x);
    EXPECT_FLOAT_EQ(planned_scale, std::string_view(format) == "duel" ? 1.0f : 0.5f);
    // The tolerance is 5 percent of the planned share, so a share of 0.8 may differ by 0.04.
    EXPECT_NEAR(planned_share, stage->unit_rect(0).width / stage->cell_rect(cell).width, 0.05 * planned_share);
  }
}

TEST_F(StageUnits, CellRectangleIsTheCellsProjection) {
  make();
  stage->show_deployment({}, 0);
  ASSERT_GT(stage->cell_count(), 0);
  const ViewRect r = stage->cell_rect(0);
  const Vec3 p = stage->placement_point(0);
  // Opposite corners of the cell on the ground, half a width of 2.02 and half a depth of 1.62 from
  // its centre. The absolute differences below make the check independent of the screen axes'
  // direction.
  const Vec2 a = stage->project({p.x - 2.02, 0.0, p.z - 1.62});
  const Vec2 b = stage->project({p.x + 2.02, 0.0, p.z + 1.62});
  EXPECT_NEAR(r.width, std::abs(b.x - a.x), 1e-6);
  EXPECT_NEAR(r.height, std::abs(b.y - a.y), 1e-6);
  EXPECT_GT(r.width, 10.0);
  // Cells count from 0, so the count itself is the first invalid index and gives an empty
  // rectangle.
  EXPECT_EQ(stage->cell_rect(stage->cell_count()), ViewRect{});
  // A key without an actor gives a 6 by 6 rectangle centred on the origin, not an empty one.
  EXPECT_EQ(stage->unit_rect(77), (ViewRect{-3, -3, 6, 6}));
}

}  // namespace
}  // namespace brevanox
