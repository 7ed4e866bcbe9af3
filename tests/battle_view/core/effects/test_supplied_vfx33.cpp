// The shader-effects companion on the recording scene: fireball sizes, caps
// and lives; heal rings that last while their healer heals, the station's
// cross, recipient crosses, refusals, reduced motion; and a companion that
// outlives its stage.
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/core/effects/supplied_vfx33.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/package.h"
#include "rules/battle/battle_sim.h"

namespace brevanox {
namespace {

constexpr double FRAME = 1.0 / 60.0;

class ShaderEffects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { package::set_root(BREVANOX_ASSET_ROOT); }

  // A set-up stage whose units stand at their field points; unit i has uid i.
  void make(const std::vector<std::string_view>& kinds, bool compatibility = false) {
    stage = battle_stage::create();
    auto host = std::make_unique<recording_scene>();
    rec = host.get();
    display_settings profile;
    profile.compatibility = compatibility;
    stage->setup(std::move(host), &profile, {704, 1050});
    std::vector<BattleUnit> made;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      BattleUnit u = battle_sim::make_unit(kinds[i]);
      u.uid = static_cast<int>(i);
      u.x = 200 + static_cast<int>(i % 8) * 70;
      u.y = 300 + static_cast<int>(i / 8) * 60;
      made.push_back(u);
    }
    stage->populate(made);
    units = made;
  }

  BattleEvent heal_event(int healer, int target, int radius = 120) const {
    BattleEvent e;
    e.effect = BattleEffect::heal;
    e.area_heal = true;
    e.source_uid = healer;
    e.target_uid = target;
    e.heal_radius = radius;
    if (healer >= 0 && static_cast<std::size_t>(healer) < units.size()) {
      e.from = {static_cast<float>(units[static_cast<std::size_t>(healer)].x),
                static_cast<float>(units[static_cast<std::size_t>(healer)].y)};
    }
    return e;
  }

  std::vector<brevanox::scene::node> named(const std::string& prefix) const {
    std::vector<brevanox::scene::node> out;
    for (const brevanox::scene::node n : rec->descendants(stage->effects_root)) {
      if (rec->get(n)->name.rfind(prefix, 0) == 0) out.push_back(n);
    }
    return out;
  }

  // A freed node reads as a look of side 0 at a point far away.
  EffectLook look(brevanox::scene::node n) const {
    const recording_scene::Node* got = rec->get(n);
    return got != nullptr ? got->look : EffectLook{effect_shader::fireball, 0.0};
  }
  Vec3 at(brevanox::scene::node n) const {
    const recording_scene::Node* got = rec->get(n);
    return got != nullptr ? got->transform.position : Vec3{1e9, 1e9, 1e9};
  }

  void run(double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += FRAME) stage->animate(FRAME);
  }

  std::shared_ptr<battle_stage> stage;
  recording_scene* rec = nullptr;
  std::vector<BattleUnit> units;
};

TEST_F(ShaderEffects, FireballsAreSizedByStrengthAndPlacedAboveTheirPoint) {
  make({});
  struct Row {
    double strength;
    double side;
  };
  for (const Row row : {Row{0.65, 1.95}, Row{1.1, 3.3}, Row{1.4, 4.2}, Row{0.16, 0.75}, Row{2.5, 5.0}}) {
    stage->vfx().clear();
    stage->vfx().explosion({-10.0, 1.0, 3.0}, row.strength);
    ASSERT_EQ(named("NativeExplosion").size(), 1u) << row.strength;
    const brevanox::scene::node n = named("NativeExplosion")[0];
    EXPECT_EQ(rec->get(n)->parent, stage->effects_root);
    EXPECT_EQ(rec->get(n)->type, recording_scene::kind::effect);
    EXPECT_NEAR(look(n).side, row.side, 1e-9) << row.strength;
    EXPECT_EQ(at(n), (Vec3{-10.0, 1.3, 3.0}));
    EXPECT_EQ(look(n).shader, effect_shader::fireball);
    EXPECT_EQ(look(n).phase, 0.0);
    EXPECT_EQ(look(n).opacity, 0.88);
    EXPECT_TRUE(look(n).detailed);
    EXPECT_FALSE(look(n).reduced);
    // (0.73 × -10 + 0.37 × 3) mod 17, taken non-negative.
    EXPECT_NEAR(look(n).variation, 10.81, 1e-9);
  }
  stage->vfx().clear();
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  stage->vfx().explosion({inf, 0.0, 0.0}, 1.0);
  stage->vfx().explosion({0.0, nan, 0.0}, 1.0);
  stage->vfx().explosion({0.0, 0.0, 0.0}, nan);
  EXPECT_TRUE(named("NativeExplosion").empty()) << "a non-finite point or strength makes no fireball";
}

TEST_F(ShaderEffects, FireballsStopAtTheirCapAndLiveExactlyTheirLife) {
  for (const bool compatibility : {false, true}) {
    make({}, compatibility);
    const int cap = compatibility ? 8 : 18;
    for (int i = 0; i <= cap; ++i) stage->vfx().explosion({0.1 * i, 0.0, 0.0}, 1.1);
    EXPECT_EQ(static_cast<int>(named("NativeExplosion").size()), cap) << compatibility;
    const brevanox::scene::node first = named("NativeExplosion")[0];
    EXPECT_EQ(look(first).detailed, !compatibility);
    stage->animate(0.32);
    EXPECT_NEAR(look(first).phase, 0.5, 1e-9);
    stage->animate(0.31);
    EXPECT_EQ(static_cast<int>(named("NativeExplosion").size()), cap);
    stage->animate(0.01);
    EXPECT_TRUE(named("NativeExplosion").empty()) << "gone at 0.64 s";
    EXPECT_TRUE(stage->vfx().blasts.empty());
  }
  // Terrain detail 0 draws the plain noise too.
  make({});
  stage->terrain_detail = 0;
  stage->vfx().explosion({}, 1.0);
  EXPECT_FALSE(look(named("NativeExplosion")[0]).detailed);
}

TEST_F(ShaderEffects, AHealersRingLastsWhileItHealsAndFadesAfter) {
  make({"aegis_medic", "aegis_rifle"});
  const BattleEvent e = heal_event(0, 1, 120);
  stage->vfx().heal(e);
  ASSERT_EQ(named("AreaHealing").size(), 1u);
  const brevanox::scene::node ring = named("AreaHealing")[0];
  EXPECT_EQ(look(ring).shader, effect_shader::heal_ring);
  EXPECT_NEAR(look(ring).side, 120 * 0.044, 1e-12);
  const Vec3 centre = stage->world_point({static_cast<double>(e.from.x), static_cast<double>(e.from.y)});
  EXPECT_NEAR(at(ring).y, supplied_vfx33::HEAL_HEIGHT, 1e-12);
  // The rim, half a side from the centre, is the healer's reach both across
  // and in depth, where the battle counts distances double.
  const double rim = look(ring).side / 2.0;
  EXPECT_NEAR(stage->world_point({static_cast<double>(e.from.x) + 120.0, static_cast<double>(e.from.y)}).x - centre.x, rim, 1e-9);
  EXPECT_NEAR(stage->world_point({static_cast<double>(e.from.x), static_cast<double>(e.from.y) + 60.0}).z - centre.z, rim, 1e-9);
  EXPECT_EQ(look(ring).phase, 0.0);
  EXPECT_EQ(look(ring).opacity, 0.85);
  EXPECT_TRUE(named("HealingBeacon").empty()) << "only the station has a cross";

  // Events 0.9 s apart keep the one ring, whose wave runs on.
  for (int i = 0; i < 3; ++i) {
    run(0.9);
    stage->vfx().heal(e);
  }
  ASSERT_EQ(named("AreaHealing").size(), 1u);
  EXPECT_EQ(named("AreaHealing")[0], ring);
  EXPECT_NEAR(look(ring).phase, 2.7, 0.02);
  const vec3 p = stage->actor(0)->position();
  EXPECT_NEAR(at(ring).x, static_cast<double>(p.x), 1e-6) << "the ring follows its healer";

  // Then it fades over its last 0.25 s and is gone 1.1 s after the event.
  run(0.85);
  EXPECT_NEAR(look(ring).opacity, 0.85, 0.06);
  run(0.15);
  EXPECT_NEAR(look(ring).opacity, 0.85 * 0.1 / 0.25, 0.06);
  run(0.12);
  EXPECT_TRUE(named("AreaHealing").empty());
  EXPECT_FALSE(rec->exists(ring));

  stage->vfx().heal(e);
  ASSERT_EQ(named("AreaHealing").size(), 1u);
  EXPECT_NE(named("AreaHealing")[0], ring);
  EXPECT_EQ(look(named("AreaHealing")[0]).phase, 0.0) << "a new ring's wave starts at the centre";
}

TEST_F(ShaderEffects, RecipientCrossesRiseRefreshAndEnd) {
  make({"aegis_medic", "aegis_rifle", "aegis_medic"});
  stage->vfx().heal(heal_event(0, 1));
  stage->vfx().heal(heal_event(2, 1));
  ASSERT_EQ(named("HealingRecipient").size(), 1u) << "two healers refresh one cross";
  const brevanox::scene::node cross = named("HealingRecipient1")[0];
  EXPECT_EQ(look(cross).shader, effect_shader::cross);
  EXPECT_EQ(look(cross).side, 0.55);
  EXPECT_EQ(named("AreaHealing").size(), 2u);
  const double base = at(cross).y;
  run(0.5);
  EXPECT_NEAR(at(cross).y - base, 0.25, 0.01) << "rises by half the age";
  stage->vfx().heal(heal_event(2, 1));
  run(0.7);
  EXPECT_TRUE(rec->exists(cross)) << "refreshed to 0.8 s";
  EXPECT_NEAR(at(cross).y - base, 0.4, 1e-9) << "at most 0.4";
  EXPECT_NEAR(look(cross).opacity, 0.9 * 0.1 / 0.25, 0.05);
  run(0.12);
  EXPECT_TRUE(named("HealingRecipient").empty());

  // A cross whose unit dies goes with it.
  stage->vfx().heal(heal_event(0, 1));
  ASSERT_EQ(named("HealingRecipient").size(), 1u);
  stage->actor(1)->die();
  stage->animate(FRAME);
  EXPECT_TRUE(named("HealingRecipient").empty());
}

TEST_F(ShaderEffects, HealEventsThatShowNothing) {
  make({"aegis_medic", "aegis_rifle", "aegis_medic"});
  stage->actor(2)->die();
  struct Row {
    const char* what;
    BattleEvent event;
  };
  BattleEvent no_uid = heal_event(0, 1);
  no_uid.source_uid = -1;
  const Row rows[] = {{"no healer uid", no_uid},
                      {"radius 0", heal_event(0, 1, 0)},
                      {"negative radius", heal_event(0, 1, -40)},
                      {"dead healer", heal_event(2, 1)},
                      {"healer without an actor", heal_event(9, 1)}};
  for (const Row& row : rows) {
    stage->vfx().heal(row.event);
    EXPECT_TRUE(named("AreaHealing").empty()) << row.what;
    EXPECT_TRUE(named("HealingRecipient").empty()) << row.what;
  }
  stage->vfx().heal(heal_event(0, 7));
  EXPECT_EQ(named("AreaHealing").size(), 1u);
  EXPECT_TRUE(named("HealingRecipient").empty()) << "a recipient without an actor has no cross";
}

TEST_F(ShaderEffects, RingAndCrossCapsAndARefusedRingStillMarks) {
  for (const bool compatibility : {false, true}) {
    std::vector<std::string_view> kinds(30, "aegis_medic");
    make(kinds, compatibility);
    const int rings = compatibility ? 6 : 12;
    const int crosses = compatibility ? 12 : 24;
    for (int i = 0; i < rings; ++i) stage->vfx().heal(heal_event(i, i + 1));
    EXPECT_EQ(static_cast<int>(named("AreaHealing").size()), rings);
    stage->vfx().heal(heal_event(rings, 29));
    EXPECT_EQ(static_cast<int>(named("AreaHealing").size()), rings) << "over the cap";
    EXPECT_EQ(named("HealingRecipient29").size(), 1u) << "the refused ring still marks its recipient";
    for (int i = 0; i < 29; ++i) stage->vfx().heal(heal_event(0, i));
    EXPECT_EQ(static_cast<int>(named("HealingRecipient").size()), crosses);
  }
}

TEST_F(ShaderEffects, TheStationsCrossBobsAndGoesWithItsRing) {
  make({"forge_healer", "aegis_rifle"});
  stage->vfx().heal(heal_event(0, 1));
  ASSERT_EQ(named("HealingBeacon").size(), 1u);
  const brevanox::scene::node ring = named("AreaHealing")[0];
  const brevanox::scene::node beacon = named("HealingBeacon")[0];
  EXPECT_EQ(rec->get(beacon)->parent, ring);
  EXPECT_EQ(look(beacon).side, 0.8);
  const double rest = at(beacon).y;
  const unit_figure& f = stage->actor(0)->figure();
  EXPECT_NEAR(rest, static_cast<double>(f.tree.at(f.health_root).position.y) + 0.4 - supplied_vfx33::HEAL_HEIGHT, 1e-6);
  stage->animate(0.25);
  EXPECT_NEAR(at(beacon).y - rest, 0.06, 1e-9);
  EXPECT_NEAR(look(beacon).opacity, 0.9, 1e-12);
  stage->actor(0)->die();
  stage->animate(FRAME);
  EXPECT_FALSE(rec->exists(ring));
  EXPECT_FALSE(rec->exists(beacon));
}

TEST_F(ShaderEffects, ReducedMotionHoldsTheMotionButNotTheLife) {
  make({"forge_healer", "aegis_rifle"});
  stage->reduced_motion = true;
  stage->vfx().explosion({}, 1.1);
  stage->vfx().heal(heal_event(0, 1));
  const brevanox::scene::node blast = named("NativeExplosion")[0];
  const brevanox::scene::node ring = named("AreaHealing")[0];
  const brevanox::scene::node beacon = named("HealingBeacon")[0];
  const brevanox::scene::node cross = named("HealingRecipient1")[0];
  EXPECT_TRUE(look(blast).reduced);
  EXPECT_EQ(look(blast).opacity, 0.48);
  EXPECT_EQ(look(ring).phase, 0.8);
  EXPECT_EQ(look(ring).opacity, 0.72);
  const Vec3 blast_at = at(blast);
  const double beacon_y = at(beacon).y;
  const double cross_y = at(cross).y;
  stage->animate(0.25);
  stage->animate(0.25);
  EXPECT_NEAR(look(blast).phase, 0.5 / 0.64, 1e-9) << "still turns to smoke and fades";
  EXPECT_EQ(at(blast), blast_at);
  EXPECT_EQ(look(ring).phase, 0.8) << "the wave stands still";
  EXPECT_EQ(at(beacon).y, beacon_y) << "no bob";
  EXPECT_EQ(at(cross).y, cross_y) << "no rise";
}

TEST_F(ShaderEffects, ClearingTheUnitsOrDisposingEmptiesTheCompanion) {
  make({"forge_healer", "aegis_rifle"});
  stage->vfx().explosion({}, 1.1);
  stage->vfx().heal(heal_event(0, 1));
  const std::shared_ptr<supplied_vfx33> companion = stage->supplied_vfx;
  stage->clear_units();
  EXPECT_EQ(stage->supplied_vfx, companion) << "kept for the next population";
  EXPECT_TRUE(companion->blasts.empty() && companion->heals.empty() && companion->recipients.empty());
  stage->vfx().explosion({}, 1.1);
  const brevanox::scene::node blast = named("NativeExplosion")[0];
  stage->dispose();
  EXPECT_EQ(stage->supplied_vfx, nullptr);
  EXPECT_TRUE(companion->blasts.empty());
  EXPECT_FALSE(rec->exists(blast));
}

TEST_F(ShaderEffects, ACompanionThatOutlivesItsStageFreesEverythingAndNeverTouchesIt) {
  make({"forge_healer", "aegis_rifle"});
  stage->vfx().explosion({}, 1.1);
  stage->vfx().heal(heal_event(0, 1));
  const std::shared_ptr<supplied_vfx33> companion = stage->supplied_vfx;
  const std::shared_ptr<brevanox::scene> kept = stage->shared_host();
  const std::vector<brevanox::scene::node> made = rec->descendants(stage->effects_root);
  ASSERT_EQ(made.size(), 4u);
  const BattleEvent e = heal_event(0, 1);
  stage.reset();
  EXPECT_TRUE(companion->owner.expired());
  const std::size_t before = rec->made_count();
  companion->explosion({}, 1.1);
  companion->heal(e);
  EXPECT_EQ(rec->made_count(), before) << "nothing is made once the stage is gone";
  companion->update(FRAME);
  EXPECT_TRUE(companion->blasts.empty() && companion->heals.empty() && companion->recipients.empty());
  for (const brevanox::scene::node n : made) EXPECT_FALSE(rec->exists(n));
  companion->update(FRAME);
}

TEST_F(ShaderEffects, StrongOrDestructiveImpactsAndAreaHealsReachTheCompanion) {
  make({"aegis_medic", "aegis_rifle"});
  struct Row {
    double strength;
    bool destructive;
    bool fireball;
  };
  for (const Row row : {Row{0.65, false, true}, Row{0.5, false, false}, Row{0.4, true, true}, Row{0.16, false, false}}) {
    stage->clear_units();
    stage->impact_at({1.0, 0.0, 1.0}, Rgba::hex(0xffce73), row.strength, row.destructive);
    EXPECT_EQ(named("NativeExplosion").size(), row.fireball ? 1u : 0u) << row.strength;
  }
  // Particles past their cap drop the impact's flash, sparks and smoke, not
  // its fireball.
  stage->clear_units();
  for (int i = 0; i < 11; ++i) stage->impact_at({0.2 * i, 0.0, 0.0}, Rgba::hex(0xffce73), 0.65);
  stage->impact_at({}, Rgba::hex(0xffce73), 0.3);
  const std::size_t particles = stage->explosions.size();
  ASSERT_GT(particles, 110u);
  stage->impact_at({3.0, 0.0, 0.0}, Rgba::hex(0xffce73), 0.65);
  EXPECT_EQ(stage->explosions.size(), particles);
  EXPECT_EQ(named("NativeExplosion").size(), 12u);

  make({"aegis_medic", "aegis_rifle"});
  stage->shot(heal_event(0, 1), 7);
  EXPECT_EQ(named("AreaHealing").size(), 1u);
  EXPECT_EQ(named("HealingRecipient1").size(), 1u);
}

}  // namespace
}  // namespace brevanox
