// Shots, projectiles and particles on the recording scene: the style, flight
// and landing of every weapon, deduplication, the budgets that drop new
// effects, the impacts' particle groups, dust and movement dust, and a whole
// battle shown frame by frame within every cap.
#include "support_battle.h"
#include "support_maps.h"
#include "battle_view/core/battle_stage.h"
#include "battle_view/core/field_equipment.h"
#include "battle_view/core/recording_scene.h"
#include "battle_view/core/scene_math.h"
#include "battle_view/core/weapon_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/core/package.h"
#include "rules/battle/battle_setup.h"
#include "rules/battle/battle_sim.h"

namespace brevanox {
namespace {

using namespace scene_math;
constexpr double FRAME = 1.0 / 60.0;

struct Placed {
  const char* kind;
  int owner;
  int x;
  int y;
};

class StageShots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { package::set_root(BREVANOX_ASSET_ROOT); }

  void make(bool safe = false, bool reduced = false, const std::string& map = "") {
    stage = battle_stage::create();
    auto host = std::make_unique<recording_scene>();
    scene = host.get();
    stage->setup(std::move(host), nullptr, {704, 1050});
    stage->configure("duel", map, testing_support::packaged_maps());
    stage->mobile_safe = safe;
    stage->reduced_motion = reduced || safe;
    stage->terrain_detail = safe ? 0 : 1;
  }
  void show(const std::vector<Placed>& placed) {
    units.clear();
    for (const Placed& p : placed) {
      BattleUnit u = testing_support::unit_at(p.kind, p.owner, p.x, p.y);
      u.uid = static_cast<int>(units.size());
      u.team = static_cast<std::int16_t>(p.owner);
      units.push_back(u);
    }
    stage->populate(units);
  }
  BattleEvent event(BattleEffect effect, int source, int target) const {
    BattleEvent e;
    e.effect = effect;
    e.source_uid = source;
    e.target_uid = target;
    const auto at = [&](int uid) {
      const BattleUnit& u = units[static_cast<std::size_t>(std::max(0, uid))];
      return FieldPointF{static_cast<float>(u.x), static_cast<float>(u.y)};
    };
    e.from = at(source);
    e.to = at(target);
    return e;
  }
  void run(double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += FRAME) stage->animate(FRAME);
  }
  int particles(std::string_view kind) const {
    return static_cast<int>(std::count_if(stage->explosions.begin(), stage->explosions.end(),
                                          [&](const ParticleRecord& r) { return r.kind == kind; }));
  }
  Vec3 node_at(const effect_node& n) const { return scene->world_position(n.id); }

  std::shared_ptr<battle_stage> stage;
  recording_scene* scene = nullptr;
  std::vector<BattleUnit> units;
};

// --- shots ---

TEST_F(StageShots, EveryWeaponFliesItsStyleForItsTimeAndLandsWithItsCue) {
  struct Row {
    const char* source;
    BattleEffect effect;
    const char* target;
    const char* style;
    double life;
    double arc;  // < 0: not checked
    double strength;
    const char* cue;  // "" for none
  };
  const Row rows[] = {
      {"aegis_rifle", BattleEffect::shot, "forge_line", "tracer", 0.17, 0.0, 0.32, ""},
      {"aegis_at", BattleEffect::machine_gun, "forge_line", "tracer", 0.13, 0.0, 0.32, ""},
      {"aegis_at", BattleEffect::missile, "forge_line", "rocket", 0.48, 0.25, 0.32, "rocket_impact"},
      {"aegis_at", BattleEffect::shot, "forge_anvil", "rocket", 0.48, 0.25, 0.32, "rocket_impact"},
      {"aegis_horizon", BattleEffect::shot, "forge_line", "rocket", 0.48, 3.2, 0.32, "rocket_impact"},
      {"aegis_swift", BattleEffect::shot, "forge_line", "bomb", 0.52, 0.0, 0.75, "rocket_impact"},
      {"aegis_swift", BattleEffect::shot, "forge_jet", "rocket", 0.52, 0.25, 0.23, "rocket_impact"},
      {"forge_jet", BattleEffect::blast, "aegis_rifle", "bomb", 0.52, 0.0, 0.75, "rocket_impact"},
      {"forge_mortar", BattleEffect::blast, "aegis_rifle", "shell", 0.52, -1.0, 0.65, "impact"},
      {"dune_siege", BattleEffect::shot, "aegis_rifle", "shell", 0.52, -1.0, 0.32, "impact"},
      {"forge_ember", BattleEffect::shot, "aegis_rifle", "flame", 0.36, 0.0, 0.32, ""},
      {"dune_haze", BattleEffect::shot, "aegis_rifle", "flame", 0.36, 0.0, 0.32, ""},
      {"aegis_laser", BattleEffect::shot, "forge_line", "laser", 0.12, 0.0, 0.32, ""},
      {"aegis_guardian", BattleEffect::shot, "forge_line", "tracer", 0.17, 0.0, 0.32, "impact"},
      {"dune_flak", BattleEffect::shot, "aegis_kestrel", "tracer", 0.17, 0.0, 0.23, "impact"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.source) + " " + std::string(effect_name(row.effect)) + " " + row.target);
    make();
    show({{row.source, 0, 400, 600}, {row.target, 1, 450, 300}});
    stage->shot(event(row.effect, 0, 1), 5);
    ASSERT_EQ(stage->projectiles.size(), 1u);
    const ProjectileRecord p = stage->projectiles.front();
    EXPECT_EQ(p.style, row.style);
    EXPECT_NEAR(p.life, row.life, 1e-6);
    if (row.arc >= 0.0) {
      EXPECT_NEAR(p.arc, row.arc, 1e-9);
    }
    EXPECT_EQ(stage->projectile_meshes, weapon_effects::mesh_cost(row.style, false, false));
    EXPECT_EQ(scene->get(p.node.id)->name, std::string(1, static_cast<char>(std::toupper(row.style[0]))) + (row.style + 1));
    (void)stage->take_audio_events();
    // It lands in the frame its flight time runs out, and not before.
    const int frames = static_cast<int>(std::ceil(row.life / FRAME - 1e-9));
    for (int i = 0; i + 1 < frames; ++i) stage->animate(FRAME);
    EXPECT_EQ(stage->projectiles.size(), 1u);
    EXPECT_EQ(particles("glow"), 0);
    stage->animate(FRAME);
    EXPECT_TRUE(stage->projectiles.empty());
    EXPECT_EQ(stage->projectile_meshes, 0);
    EXPECT_FALSE(scene->exists(p.node.id));
    ASSERT_EQ(particles("glow"), 1);
    const auto flash = std::find_if(stage->explosions.begin(), stage->explosions.end(),
                                    [](const ParticleRecord& r) { return r.kind == "glow"; });
    EXPECT_NEAR(flash->size, row.strength * 1.7, 1e-9);
    const std::vector<std::string> cues = stage->take_audio_events();
    if (*row.cue) {
      EXPECT_EQ(cues, std::vector<std::string>{row.cue});
    } else {
      EXPECT_TRUE(cues.empty());
    }
  }
}

TEST_F(StageShots, ColoursFollowTheShooter) {
  const std::pair<const char*, std::uint32_t> rows[] = {
      {"aegis_rifle", 0xffce73}, {"dune_haze", 0xb4dc4a}, {"forge_ember", 0xff7324}, {"aegis_laser", 0x80efff}};
  for (const auto& [kind, color] : rows) {
    make();
    show({{kind, 0, 400, 600}, {"forge_line", 1, 450, 300}});
    stage->shot(event(BattleEffect::shot, 0, 1), 1);
    ASSERT_EQ(stage->projectiles.size(), 1u) << kind;
    EXPECT_EQ(stage->projectiles.front().color, Rgba::hex(color)) << kind;
  }
}

TEST_F(StageShots, OneProjectilePerShooterEffectAndTick) {
  make();
  show({{"forge_mortar", 0, 400, 700},
        {"aegis_rifle", 1, 400, 300},
        {"aegis_rifle", 1, 410, 300},
        {"aegis_rifle", 1, 420, 300},
        {"aegis_rifle", 1, 430, 300},
        {"aegis_rifle", 1, 440, 300}});
  // A splash: the main target's event first, then one for every unit hit.
  for (int target = 1; target <= 5; ++target) stage->shot(event(BattleEffect::blast, 0, target), 7);
  ASSERT_EQ(stage->projectiles.size(), 1u);
  EXPECT_NEAR(stage->projectiles.front().to.x, stage->world_point({400.0, 300.0}).x, 1e-6);
  // The same tick delivered again shows nothing more; the next tick does.
  stage->shot(event(BattleEffect::blast, 0, 1), 7);
  EXPECT_EQ(stage->projectiles.size(), 1u);
  stage->shot(event(BattleEffect::blast, 0, 1), 8);
  EXPECT_EQ(stage->projectiles.size(), 2u);
  run(0.6);
  EXPECT_EQ(particles("glow"), 2);
  // Without a tick an event is shown every time.
  stage->shot(event(BattleEffect::blast, 0, 1));
  stage->shot(event(BattleEffect::blast, 0, 1));
  EXPECT_EQ(stage->projectiles.size(), 2u);
}

TEST_F(StageShots, SentryAndMainShotOfOneTickBothShow) {
  make();
  BattleUnit gunner = testing_support::unit_at("aegis_rifle", 0, 400, 600);
  gunner.modules = module_bit(upgrade_module::sentry);
  units = {gunner, testing_support::unit_at("forge_line", 1, 450, 300)};
  units[1].uid = 1;
  units[1].team = 1;
  stage->populate(units);
  const field_equipment* add_ons = stage->actor(0)->equipment();
  ASSERT_NE(add_ons, nullptr);
  ASSERT_NE(add_ons->sentry_muzzle, NO_NODE);
  stage->shot(event(BattleEffect::sentry, 0, 1), 3);
  stage->shot(event(BattleEffect::shot, 0, 1), 3);
  ASSERT_EQ(stage->projectiles.size(), 2u);
  const ProjectileRecord& sentry = stage->projectiles[0];
  EXPECT_EQ(sentry.style, "tracer");
  EXPECT_NEAR(sentry.life, 0.17, 1e-6);
  const vec3 muzzle = stage->actor(0)->world_point(add_ons->sentry_muzzle);
  EXPECT_NEAR(sentry.from.x, muzzle.x, 1e-5);
  EXPECT_NEAR(sentry.from.y, muzzle.y, 1e-5);
  EXPECT_NEAR(sentry.from.z, muzzle.z, 1e-5);
  EXPECT_GT(add_ons->flash_time, 0.0f);
  // A sentry event from a unit without the add-on leaves the main muzzle.
  make();
  show({{"aegis_rifle", 0, 400, 600}, {"forge_line", 1, 450, 300}});
  stage->shot(event(BattleEffect::sentry, 0, 1), 3);
  ASSERT_EQ(stage->projectiles.size(), 1u);
  const vec3 main = stage->actor(0)->world_point(stage->actor(0)->figure().muzzle);
  EXPECT_NEAR(stage->projectiles[0].from.x, main.x, 1e-5);
  EXPECT_TRUE(stage->actor(0)->flash_visible());
}

TEST_F(StageShots, BombDropsFromBelowTheBodyWithoutAFlash) {
  make();
  show({{"aegis_swift", 0, 400, 600}, {"forge_line", 1, 450, 300}, {"forge_jet", 1, 460, 300}});
  stage->shot(event(BattleEffect::shot, 0, 1), 2);
  ASSERT_EQ(stage->projectiles.size(), 1u);
  const ProjectileRecord bomb = stage->projectiles.front();
  EXPECT_EQ(bomb.style, "bomb");
  EXPECT_FALSE(bomb.rocket);
  EXPECT_NEAR(bomb.to.y, 0.18, 1e-9);
  const unit_model& swift = *stage->actor(0);
  EXPECT_LT(bomb.from.y, static_cast<double>(swift.world_point(swift.figure().body).y));
  EXPECT_FALSE(swift.flash_visible());
  EXPECT_EQ(swift.flash_time, 0.0f);
  // A bomb falls a quarter of its drop in the first half of its flight.
  const double drop = bomb.from.y - bomb.to.y;
  EXPECT_NEAR(weapon_effects::position_at(bomb, 0.5).y, bomb.from.y - drop / 4.0, 1e-9);
  // At an aircraft: a rocket aimed 3.5 above its ground point.
  stage->shot(event(BattleEffect::shot, 0, 2), 3);
  ASSERT_EQ(stage->projectiles.size(), 2u);
  const ProjectileRecord& rocket = stage->projectiles.back();
  EXPECT_EQ(rocket.style, "rocket");
  EXPECT_TRUE(rocket.air_target);
  EXPECT_NEAR(rocket.to.y, 3.5, 1e-5);
}

TEST_F(StageShots, ShellArcGrowsWithDistanceWithinItsBounds) {
  // 10 world units → 2, 40 → 5.5, 3 → 1.2 (0.022 world units per field unit across).
  const std::pair<double, double> rows[] = {{10.0, 2.0}, {40.0, 5.5}, {3.0, 1.2}, {20.0, 4.0}};
  for (const auto& [distance, arc] : rows) {
    make();
    const int dx = static_cast<int>(std::lround(distance / battle_stage::FIELD_X));
    show({{"forge_mortar", 0, 100, 450}, {"aegis_rifle", 1, 100 + dx, 450}});
    stage->shot(event(BattleEffect::shot, 0, 1), 1);
    ASSERT_EQ(stage->projectiles.size(), 1u);
    const ProjectileRecord& shell = stage->projectiles.front();
    const double horizontal = std::hypot(shell.to.x - shell.from.x, shell.to.z - shell.from.z);
    EXPECT_NEAR(shell.arc, std::clamp(horizontal * 0.2, 1.2, 5.5), 1e-9) << distance;
    EXPECT_NEAR(shell.arc, arc, 0.05) << distance;
  }
}

TEST_F(StageShots, ShellPassesTheArcAboveTheMidpointWhateverItsLaunch) {
  ProjectileRecord shell;
  shell.style = "shell";
  shell.from = {0.0, 1.0, 0.0};
  shell.to = {10.0, 1.0, 0.0};
  shell.arc = 2.0;
  for (const Vec3 launch : {Vec3{0.7071, 0.7071, 0.0}, Vec3{-1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}}) {
    shell.launch_direction = launch;
    const Vec3 mid = weapon_effects::position_at(shell, 0.5);
    EXPECT_NEAR(mid.x, 5.0, 1e-9);
    EXPECT_NEAR(mid.y, 3.0, 1e-9);
    EXPECT_NEAR(weapon_effects::position_at(shell, 0.0).x, 0.0, 1e-12);
    EXPECT_NEAR(weapon_effects::position_at(shell, 1.0).x, 10.0, 1e-12);
  }
  // Launched along the barrel, its first control point goes at most 80 % of
  // the chord toward the target: a steep launch keeps the full tangent.
  shell.launch_direction = {1.0, 0.0, 0.0};
  const Vec3 early = weapon_effects::position_at(shell, 0.01);
  EXPECT_GT(early.x, 0.0);
}

TEST_F(StageShots, SourceWithoutActorFliesStraightFromItsPoint) {
  make();
  show({{"aegis_rifle", 0, 400, 600}, {"forge_line", 1, 450, 300}});
  BattleEvent e = event(BattleEffect::shot, 0, 1);
  e.source_uid = 77;
  e.target_uid = 78;
  stage->shot(e, 1);
  e.effect = BattleEffect::missile;
  stage->shot(e, 1);
  ASSERT_EQ(stage->projectiles.size(), 2u);
  const Vec3 from = stage->world_point({400.0, 600.0});
  const Vec3 to = stage->world_point({450.0, 300.0});
  for (const ProjectileRecord& p : stage->projectiles) {
    EXPECT_NEAR(p.from.x, from.x, 1e-9);
    EXPECT_NEAR(p.from.y, 1.0, 1e-9);
    EXPECT_NEAR(p.to.z, to.z, 1e-9);
    EXPECT_NEAR(p.to.y, 1.0, 1e-9);
    EXPECT_NEAR(dot(p.launch_direction, normalized(p.to - p.from)), 1.0, 1e-9);
  }
  EXPECT_EQ(stage->projectiles[0].style, "tracer");
  EXPECT_EQ(stage->projectiles[1].style, "rocket");
  EXPECT_FALSE(stage->actor(0)->flash_visible());
  // Points that are not finite show nothing.
  e.from.x = std::nanf("");
  stage->shot(e);
  EXPECT_EQ(stage->projectiles.size(), 2u);
}

TEST_F(StageShots, BudgetsDropTheNewShotAndKeepTheLiveOnes) {
  for (const bool safe : {false, true}) {
    SCOPED_TRACE(safe ? "compatibility" : "full");
    make(safe);
    show({{"aegis_rifle", 0, 400, 600}, {"forge_line", 1, 450, 300}, {"aegis_mine", 1, 500, 500}});
    const std::size_t cap = safe ? 48 : 96;
    for (std::size_t i = 0; i < cap + 5; ++i) stage->shot(event(BattleEffect::shot, 0, 1));
    EXPECT_EQ(stage->projectiles.size(), cap);
    // A mine going off at the cap shows no blast, and may blow later.
    stage->shot(event(BattleEffect::blast, 2, 0));
    EXPECT_TRUE(stage->explosions.empty());
    EXPECT_TRUE(stage->mine_blasts.empty());
    run(0.2);
    EXPECT_TRUE(stage->projectiles.empty());
    (void)stage->take_audio_events();
    stage->shot(event(BattleEffect::blast, 2, 0));
    stage->shot(event(BattleEffect::blast, 2, 0));
    EXPECT_EQ(stage->mine_blasts.size(), 1u);
    EXPECT_EQ(stage->take_audio_events(), std::vector<std::string>{"explosion"});
  }
  // Mesh parts: 42 rockets (252 parts) fit, the 43rd shows only its muzzle fire.
  make();
  show({{"aegis_at", 0, 400, 600}, {"forge_line", 1, 450, 300}});
  for (int i = 0; i < 43; ++i) stage->shot(event(BattleEffect::missile, 0, 1));
  EXPECT_EQ(stage->projectiles.size(), 42u);
  EXPECT_EQ(stage->projectile_meshes, 252);
  stage->shot(event(BattleEffect::machine_gun, 0, 1));
  stage->shot(event(BattleEffect::machine_gun, 0, 1));
  stage->shot(event(BattleEffect::machine_gun, 0, 1));
  stage->shot(event(BattleEffect::machine_gun, 0, 1));
  stage->shot(event(BattleEffect::machine_gun, 0, 1));
  EXPECT_EQ(stage->projectile_meshes, 256);
  EXPECT_TRUE(stage->actor(0)->flash_visible());
}

TEST_F(StageShots, OverTheMeshBudgetTheDeathStillWaitsTheFlight) {
  make();
  std::vector<BattleUnit> list = {testing_support::unit_at("aegis_at", 0, 400, 600),
                                  testing_support::unit_at("forge_line", 1, 450, 300)};
  list[1].uid = 1;
  list[1].team = 1;
  units = list;
  stage->populate(units);
  stage->projectile_meshes = 256;  // the budget already spent
  units[1].hp = 0;
  auto sim = battle_sim::create_from_units(testing_support::packaged_maps(), units);
  ASSERT_NE(sim, nullptr);
  const BattleEvent e = event(BattleEffect::missile, 0, 1);
  stage->queue_hits({e});
  stage->sync(*sim, 0.0, 1.0);
  stage->shot(e, 0);
  EXPECT_TRUE(stage->projectiles.empty());
  EXPECT_TRUE(stage->actor(0)->flash_visible());
  EXPECT_FALSE(stage->actor(1)->dead);
  for (int i = 0; i < 28; ++i) {
    stage->animate(FRAME);
    stage->sync(*sim, FRAME, 1.0);
  }
  EXPECT_FALSE(stage->actor(1)->dead);
  stage->animate(FRAME);
  stage->sync(*sim, FRAME, 1.0);
  EXPECT_TRUE(stage->actor(1)->dead);
}

TEST_F(StageShots, LaserKeepsItsBeamOnTheTurningMuzzle) {
  make();
  show({{"aegis_laser", 0, 400, 600}, {"forge_line", 1, 450, 300}, {"forge_line", 1, 300, 300}});
  stage->shot(event(BattleEffect::shot, 0, 1), 1);
  ASSERT_EQ(stage->projectiles.size(), 1u);
  unit_model& laser = *stage->actor(0);
  const node_id muzzle = laser.figure().muzzle;
  const vec3 aim = stage->actor(2)->position();
  for (int i = 0; i < 8; ++i) {
    laser.update_pose(laser.position(), aim, 1.0f, static_cast<float>(FRAME));
    stage->animate(FRAME);
    if (stage->projectiles.empty()) break;
    const ProjectileRecord& beam = stage->projectiles.front();
    const vec3 m = laser.world_point(muzzle);
    EXPECT_NEAR(node_at(beam.node).x, m.x, 1e-4);
    EXPECT_NEAR(node_at(beam.node).z, m.z, 1e-4);
    const Vec3 far = beam.to - Vec3{m.x, m.y, m.z};
    EXPECT_NEAR(static_cast<double>(beam.node.parts.front().scale.z), length(far), 1e-4);
  }
  EXPECT_TRUE(stage->projectiles.empty());
  EXPECT_EQ(particles("glow"), 1);
}

TEST_F(StageShots, HealRepairAndArrivalMarkers) {
  make();
  show({{"aegis_medic", 0, 400, 600}, {"forge_line", 0, 450, 300}});
  stage->shot(event(BattleEffect::heal, 0, 1), 1);
  ASSERT_EQ(particles("glow"), 1);
  EXPECT_NEAR(stage->explosions.front().node_position.y, 0.8, 1e-9);
  EXPECT_NEAR(stage->explosions.front().size, 0.16 * 1.7, 1e-9);
  EXPECT_EQ(stage->explosions.front().end_color, Rgba::hex(0x9de5bc));
  const std::size_t before = stage->explosions.size();
  stage->shot(event(BattleEffect::repair, 1, 1), 1);
  EXPECT_NEAR(stage->explosions[before].node_position.y, 1.6, 1e-9);
  stage->shot(event(BattleEffect::arrival, 1, 1), 1);
  EXPECT_EQ(particles("dust"), 1);
  EXPECT_NEAR(stage->explosions.back().node_position.y, 0.15, 1e-9);
  EXPECT_NEAR(stage->explosions.back().size, 1.2, 1e-9);
  EXPECT_TRUE(stage->projectiles.empty());
}

}  // namespace
}  // namespace brevanox
