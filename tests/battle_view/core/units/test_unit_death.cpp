// Deaths by kind on a recorded scene: durations, the fall and settle
// motions, charring, the sag of structures, wreck expiry and release.
#include "battle_view/core/units/destruction_presentation.h"
#include "support_actor_stage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brevanox {
namespace {

using test::FRAME;

std::size_t overlays(const recording_scene& scene) {
  std::size_t n = 0;
  for (scene::node h = 1; h <= scene.made_count(); ++h) {
    const auto* node = scene.get(h);
    n += node != nullptr && node->part.name == "WreckOverlay" ? 1u : 0u;
  }
  return n;
}

void run(unit_model& actor, float seconds, float frame = FRAME) {
  for (float t = 0.0f; t < seconds - 1e-5f; t += frame) actor.update_pose(actor.position(), {0.0f, 0.0f, -5.0f}, 0.0f, frame);
}

TEST(Death, DurationsByKind) {
  test::actor_stage s;
  struct row {
    const char* id;
    float seconds;
  };
  for (const row& r : {row{"aegis_kestrel", 0.68f}, row{"aegis_swift", 0.68f}, row{"forge_anvil", 0.42f},
                       row{"aegis_bastion", 0.42f}, row{"aegis_mine", 0.42f}, row{"aegis_rifle", 0.6f}}) {
    EXPECT_FLOAT_EQ(s.make(r.id)->death_duration(), r.seconds) << r.id;
  }
  auto clipped = s.make("aegis_rifle");
  clipped->use_leg_clips({{"Idle", 1.0f}, {"Death", 1.2f}});
  EXPECT_FLOAT_EQ(clipped->death_duration(), 1.2f);
}

TEST(Death, AnAircraftFallsToTheGroundWithItsRotorStoppingAndIsCharredThere) {
  test::actor_stage s;
  auto heli = s.make("aegis_kestrel");
  heli->update_pose({}, {0.0f, 0.0f, -5.0f}, 1.0f, FRAME, {});
  heli->die();
  EXPECT_TRUE(heli->dead);
  EXPECT_FALSE(s.scene.get(heli->handle(heli->figure().health_root))->visible);
  EXPECT_FALSE(s.scene.get(heli->handle(heli->figure().ring))->visible);
  EXPECT_FALSE(heli->charred);
  float last_rotor = heli->rotor_angle();
  int frames = 0;
  while (!heli->death_grounded && frames < 100) {
    EXPECT_EQ(overlays(s.scene), 0u);
    run(*heli, 1.0f / 100.0f, 1.0f / 100.0f);
    ++frames;
    if (!heli->death_grounded) {
      EXPECT_GT(heli->body_height(), 0.0f);
      EXPECT_NE(heli->rotor_angle(), last_rotor);
    }
    last_rotor = heli->rotor_angle();
  }
  EXPECT_NEAR(frames, 68, 1);
  EXPECT_NEAR(heli->body_height(), 0.0f, 1e-5f);
  EXPECT_TRUE(heli->charred);
  EXPECT_GT(overlays(s.scene), 0u);
  EXPECT_NEAR(heli->body_pitch(), 0.38f, 1e-4f);
  EXPECT_NEAR(heli->body_roll(), 0.65f, 1e-4f);
  run(*heli, 0.1f);
  EXPECT_EQ(heli->rotor_angle(), last_rotor);  // wound down
}

TEST(Death, ATankIsCharredAtOnceSettlesBelowTheGroundLineAndExpiresAtFiveSeconds) {
  test::actor_stage s;
  auto tank = s.make("forge_anvil");
  tank->configure_progress(ModuleRounds{}, 0);
  ModuleRounds armored;
  armored.set(upgrade_module::armor, 1);
  auto plated = s.make("forge_anvil");
  plated->configure_progress(armored, 0);
  const std::size_t before = overlays(s.scene);
  tank->die();
  EXPECT_TRUE(tank->charred);
  const std::size_t tank_overlays = overlays(s.scene) - before;
  EXPECT_GE(tank_overlays, 2u);  // merged body and turret at least
  plated->die();
  // The armour on the body is charred too.
  EXPECT_EQ(overlays(s.scene) - before - tank_overlays, tank_overlays + 1u);
  EXPECT_EQ(s.scene.get(s.scene.find("WreckOverlay"))->part.material, unit_model::wreck_material());
  const plain_material& overlay = *unit_model::wreck_material();
  EXPECT_FLOAT_EQ(overlay.color.a, 0.62f);
  EXPECT_FLOAT_EQ(overlay.roughness, 1.0f);

  run(*tank, 0.42f);
  EXPECT_NEAR(tank->body_height(), -0.06f, 1e-4f);
  EXPECT_NEAR(tank->body_roll(), 0.22f, 1e-4f);
  EXPECT_FALSE(tank->wreck_expired());
  run(*tank, 4.5f);
  EXPECT_FALSE(tank->wreck_expired());
  EXPECT_TRUE(s.scene.get(tank->node())->visible);
  run(*tank, 0.1f);
  EXPECT_TRUE(tank->wreck_expired());
  EXPECT_FALSE(s.scene.get(tank->node())->visible);
  tank->release_visuals();
  EXPECT_TRUE(s.scene.children(tank->node()).empty());
  tank->die();
  tank->update_pose({}, {}, 0.0f, FRAME);
  EXPECT_TRUE(tank->visuals_released());
}

TEST(Death, StructuresSagToSeventyEightPercentExceptTheWallAndNeverExpire) {
  test::actor_stage s;
  for (const auto& [id, sag] : {std::pair{"aegis_bastion", 0.78f}, std::pair{"aegis_mine", 0.78f},
                                std::pair{"field_wall", 1.0f}}) {
    auto structure = s.make(id);
    const float height = structure->figure().tree.at(structure->figure().body).scale.y;
    structure->die();
    EXPECT_TRUE(structure->charred) << id;
    run(*structure, 0.5f);
    EXPECT_NEAR(structure->figure().tree.at(structure->figure().body).scale.y, height * sag, 1e-4f) << id;
    EXPECT_NEAR(structure->body_roll(), 0.06f, 1e-4f) << id;
    run(*structure, 6.0f);
    EXPECT_FALSE(structure->wreck_expired()) << id;
  }
}

TEST(Death, ASoldierFallsOnItsSideOrPlaysItsClipAndIsNeverCharred) {
  test::actor_stage s;
  auto soldier = s.make("aegis_rifle");
  soldier->die();
  EXPECT_FALSE(soldier->charred);
  run(*soldier, 0.3f);
  EXPECT_NEAR(soldier->body_roll(), 1.48f * 0.5f, 1e-3f);
  run(*soldier, 0.3f);
  EXPECT_NEAR(soldier->body_roll(), 1.48f, 1e-4f);
  run(*soldier, 6.0f);
  EXPECT_FALSE(soldier->wreck_expired());
  EXPECT_FALSE(soldier->charred);

  auto clipped = s.make("aegis_rifle");
  leg_clip_player* player = clipped->use_leg_clips({{"Idle", 1.0f}, {"Death", 1.2f}});
  clipped->die();
  EXPECT_EQ(player->current(), "Death");
  EXPECT_FLOAT_EQ(player->last_fade(), 0.1f);
  run(*clipped, 0.5f);
  EXPECT_NEAR(player->position(), 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(clipped->body_roll(), 0.0f);
}

TEST(Death, ReducedDeathMotionUsesTheMilderFactors) {
  test::actor_stage s;
  auto tank = s.make("forge_anvil");
  auto heli = s.make("aegis_kestrel");
  for (unit_model* a : {tank.get(), heli.get()}) {
    a->reduced_death_motion = true;
    a->die();
    run(*a, 0.7f);
  }
  EXPECT_NEAR(tank->body_roll(), 0.08f, 1e-4f);
  EXPECT_NEAR(heli->body_pitch(), 0.18f, 1e-4f);
  EXPECT_NEAR(heli->body_roll(), 0.2f, 1e-4f);
}

TEST(Death, ASecondDieDoesNothingFrameTimeZeroHoldsAndOneLongUpdateShowsTheEnd) {
  test::actor_stage s;
  auto tank = s.make("forge_anvil");
  tank->die();
  run(*tank, 0.2f);
  const float time = tank->death_time;
  const float roll = tank->body_roll();
  const std::size_t made = s.scene.made_count();
  tank->die();
  EXPECT_EQ(tank->death_time, time);
  EXPECT_EQ(s.scene.made_count(), made);  // not charred twice
  tank->update_pose({}, {}, 0.0f, 0.0f);
  EXPECT_EQ(tank->death_time, time);
  EXPECT_EQ(tank->body_roll(), roll);

  // Population of a unit already dead: die, then one frame of the duration.
  for (const char* id : {"aegis_kestrel", "forge_anvil", "aegis_rifle"}) {
    auto actor = s.make(id);
    actor->die();
    actor->update_pose({}, {}, 0.0f, actor->death_duration() + 0.01f);
    auto twin = s.make(id);
    twin->die();
    run(*twin, 1.0f);
    EXPECT_NEAR(actor->body_height(), twin->body_height(), 1e-4f) << id;
    EXPECT_NEAR(actor->body_roll(), twin->body_roll(), 1e-4f) << id;
    EXPECT_EQ(actor->charred, twin->charred) << id;
    EXPECT_EQ(actor->death_grounded, twin->death_grounded) << id;
  }
}

}  // namespace
}  // namespace brevanox
