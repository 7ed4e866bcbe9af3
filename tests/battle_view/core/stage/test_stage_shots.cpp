// Shots, projectiles and particles on the recording scene: the style, flight
// and landing of every weapon, deduplication, the budgets that drop new
// effects, the impacts' particle groups, dust and movement dust, and a whole
// battle shown frame by frame within every cap.
#include "support_battle.h"
#include "support_maps.h"
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/board/board_clock.h"
#include "battle_view/core/units/field_equipment.h"
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/core/scene/scene_math.h"
#include "battle_view/core/effects/weapon_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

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
  // It leaves along its barrel.
  shell.launch_direction = normalized(Vec3{1.0, 1.0, 0.0});
  const Vec3 early = weapon_effects::position_at(shell, 0.001) - shell.from;
  EXPECT_NEAR(dot(normalized(early), shell.launch_direction), 1.0, 1e-4);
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
    const Vec3 far = beam.to - wide(m);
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


// --- particles ---

TEST_F(StageShots, ImpactGroupsByStrengthAndProfile) {
  struct Row {
    double strength;
    bool destructive;
    bool safe;
    bool reduced;
    int sparks;
    int smoke;
  };
  const Row rows[] = {
      {0.65, false, false, false, 6, 3}, {0.5, false, false, false, 3, 0}, {0.4, true, false, false, 3, 0},
      {1.1, true, false, true, 0, 1},    {1.1, false, true, true, 0, 1},   {0.3, false, true, false, 2, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.strength << (row.destructive ? " destructive" : "")
                                      << (row.safe ? " compatibility" : "") << (row.reduced ? " reduced" : ""));
    make(false, row.reduced);
    stage->mobile_safe = row.safe;
    stage->impact_at({1.0, 0.5, 2.0}, Rgba::hex(0xffce73), row.strength, row.destructive);
    EXPECT_EQ(particles("glow"), 1);
    EXPECT_EQ(particles("spark"), row.sparks);
    EXPECT_EQ(particles("smoke"), row.smoke);
    const ParticleRecord& flash = stage->explosions.front();
    EXPECT_NEAR(flash.opacity, row.reduced ? 0.3 : 0.75, 1e-12);
    EXPECT_NEAR(flash.size, row.strength * (row.reduced ? 1.0 : 1.7), 1e-12);
    EXPECT_NEAR(flash.life, 0.12, 1e-12);
    EXPECT_TRUE(flash.mat->additive);
    EXPECT_EQ(flash.end_color, Rgba::hex(0xffce73));
    for (const ParticleRecord& r : stage->explosions) EXPECT_FALSE(scene->get(r.node)->part.casts_shadows);
  }
  // Reduced motion: the one smoke puff shows at once and rises at 0.32.
  make(false, true);
  stage->impact_at({}, Rgba::hex(0xffb757), 1.1, true);
  const ParticleRecord& puff = stage->explosions.back();
  EXPECT_EQ(puff.kind, "smoke");
  EXPECT_EQ(puff.age, 0.0);
  EXPECT_TRUE(scene->get(puff.node)->visible);
  EXPECT_NEAR(puff.drift.y, 0.32, 1e-12);
  EXPECT_NEAR(puff.opacity, 0.25, 1e-12);
}

TEST_F(StageShots, DestructiveSmokeWaitsHiddenThenRises) {
  make();
  stage->impact_at({0.0, 0.0, 0.0}, Rgba::hex(0xffb757), 1.1, true);
  std::vector<scene::node> smoke;
  for (const ParticleRecord& r : stage->explosions) {
    if (r.kind == "smoke") smoke.push_back(r.node);
  }
  ASSERT_EQ(smoke.size(), 3u);
  const auto record = [&](scene::node id) -> const ParticleRecord& {
    return *std::find_if(stage->explosions.begin(), stage->explosions.end(),
                         [&](const ParticleRecord& r) { return r.node == id; });
  };
  const Vec3 start = record(smoke[2]).node_position;
  std::vector<double> shown(3, -1.0);
  double clock = 0.0;
  for (int frame = 0; frame < 20; ++frame) {
    stage->animate(FRAME);
    clock += FRAME;
    for (std::size_t k = 0; k < 3; ++k) {
      if (shown[k] < 0.0 && scene->get(smoke[k])->visible) shown[k] = clock;
    }
    // Hidden, the last one does not move either.
    if (clock < 0.2) {
      EXPECT_EQ(record(smoke[2]).node_position, start);
    }
  }
  const double expected[] = {0.1, 0.16, 0.22};
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(shown[k], expected[k], FRAME + 1e-9) << k;
  EXPECT_LT(shown[0], shown[1]);
  EXPECT_LT(shown[1], shown[2]);
}

TEST_F(StageShots, ParticleCapsDropTheNewGroupWhole) {
  make();
  for (int i = 0; i < 23; ++i) stage->impact_at({}, Rgba::hex(0xffce73), 0.5);  // 4 each: 92
  stage->impact_at({}, Rgba::hex(0xffce73), 1.1);                              // 10: 102
  for (int i = 0; i < 13; ++i) stage->dust_at({}, 1.0);                         // refused at 48 and more
  EXPECT_EQ(stage->explosions.size(), 102u);
  stage->impact_at({}, Rgba::hex(0xffce73), 0.4);  // 4: 106
  stage->impact_at({}, Rgba::hex(0xffce73), 0.4);  // 4: 110
  stage->impact_at({}, Rgba::hex(0xffce73), 0.4);  // 4: 114
  stage->impact_at({}, Rgba::hex(0xffce73), 0.1);  // 4: 118 -> cap 120 leaves 2
  ASSERT_EQ(stage->explosions.size(), 118u);
  stage->impact_at({}, Rgba::hex(0xffce73), 0.65);
  EXPECT_EQ(stage->explosions.size(), 118u);
  // With 48 live: no dust, exhaust, heal or repair marker; impacts still.
  make();
  show({{"aegis_medic", 0, 400, 600}, {"forge_line", 0, 450, 300}});
  for (int i = 0; i < 12; ++i) stage->impact_at({}, Rgba::hex(0xffce73), 0.5);
  ASSERT_EQ(stage->explosions.size(), 48u);
  stage->dust_at({}, 1.0);
  stage->dust_at({}, 0.3, true);
  stage->shot(event(BattleEffect::heal, 0, 1), 1);
  stage->shot(event(BattleEffect::repair, 1, 1), 1);
  stage->shot(event(BattleEffect::arrival, 1, 1), 1);
  EXPECT_EQ(stage->explosions.size(), 48u);
  stage->impact_at({}, Rgba::hex(0xffce73), 0.5);
  EXPECT_EQ(stage->explosions.size(), 52u);
  // The compatibility profile caps impacts at 48.
  make(true);
  for (int i = 0; i < 30; ++i) stage->impact_at({}, Rgba::hex(0xffce73), 1.1);  // flash and one smoke puff
  EXPECT_EQ(stage->explosions.size(), 48u);
}

TEST_F(StageShots, MovementDustBySpeedCategoryAndGround) {
  struct Row {
    const char* map;
    unit_category category;
    double speed;
    bool made;
    std::uint32_t color;
    double strength;
    double opacity;
    double life;
    double rise;
  };
  const double slow = 0.65 + 0.35 * (0.6 / 3.2 < 0.32 ? 0.32 : 0.6 / 3.2);
  const Row rows[] = {
      {"", unit_category::vehicle, 3.2, true, 0xc1ad7e, 0.88, 0.2, 0.68, 0.34},
      {"", unit_category::vehicle, 9.0, true, 0xc1ad7e, 0.88, 0.2, 0.68, 0.34},
      {"", unit_category::vehicle, 0.6, true, 0xc1ad7e, 0.88 * slow, 0.2 * slow, 0.68, 0.34},
      {"", unit_category::infantry, 3.2, true, 0xc1ad7e, 0.38, 0.2, 0.43, 0.34},
      {"", unit_category::vehicle, 0.49, false, 0, 0, 0, 0, 0},
      {"", unit_category::air, 3.2, false, 0, 0, 0, 0, 0},
      {"swamp", unit_category::vehicle, 3.2, true, 0x655b47, 0.88, 0.1, 0.3, 0.12},
      {"pine_forest", unit_category::vehicle, 3.2, true, 0x91826b, 0.88, 0.14, 0.68, 0.34},
      {"military_base", unit_category::infantry, 3.2, true, 0xaaa8a0, 0.38, 0.14, 0.43, 0.34},
  };
  EXPECT_NEAR(slow, 0.762, 1e-9);
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.map << " " << category_name(row.category) << " " << row.speed);
    make(false, false, row.map);
    const bool made = stage->movement_dust_at({1.0, 0.0, 1.0}, {row.speed, 0.0, 0.0}, row.category);
    EXPECT_EQ(made, row.made);
    EXPECT_EQ(stage->movement_dust_count, row.made ? 1 : 0);
    if (!row.made) {
      EXPECT_TRUE(stage->explosions.empty());
      continue;
    }
    ASSERT_EQ(stage->explosions.size(), 1u);
    const ParticleRecord& r = stage->explosions.front();
    EXPECT_TRUE(r.movement);
    EXPECT_EQ(r.color, Rgba::hex(row.color));
    EXPECT_NEAR(r.size, row.strength, 1e-9);
    EXPECT_NEAR(r.opacity, row.opacity, 1e-9);
    EXPECT_NEAR(r.life, row.life, 1e-9);
    EXPECT_NEAR(r.drift.y, row.rise, 1e-9);
    EXPECT_LT(r.drift.x, 0.0);  // away from the travel
    const double back = row.category == unit_category::vehicle ? 0.68 : 0.14;
    EXPECT_NEAR(r.node_position.x, 1.0 - back, 1e-9);
    EXPECT_NEAR(r.node_position.y, 0.07, 1e-9);
    // It ends with its life, and the count with it.
    run(r.life + 2 * FRAME);
    EXPECT_TRUE(stage->explosions.empty());
    EXPECT_EQ(stage->movement_dust_count, 0);
  }
  // Switched off under reduced motion, in the compatibility profile, at
  // detail 0, for a velocity that is not finite, and at its limits.
  make(false, true);
  EXPECT_FALSE(stage->movement_dust_at({}, {3.0, 0.0, 0.0}, unit_category::vehicle));
  make(true);
  EXPECT_FALSE(stage->movement_dust_at({}, {3.0, 0.0, 0.0}, unit_category::vehicle));
  make();
  stage->terrain_detail = 0;
  EXPECT_FALSE(stage->movement_dust_at({}, {3.0, 0.0, 0.0}, unit_category::vehicle));
  stage->terrain_detail = 2;
  EXPECT_FALSE(stage->movement_dust_at({}, {std::nan(""), 0.0, 0.0}, unit_category::vehicle));
  for (int i = 0; i < 10; ++i) stage->movement_dust_at({}, {3.0, 0.0, 0.0}, unit_category::vehicle);
  EXPECT_EQ(stage->movement_dust_count, 8);
  make();
  for (int i = 0; i < 6; ++i) stage->impact_at({}, Rgba::hex(0xffce73), 0.5);
  EXPECT_FALSE(stage->movement_dust_at({}, {3.0, 0.0, 0.0}, unit_category::vehicle));
}

TEST_F(StageShots, ParticleAnimationFollowsItsRecord) {
  make();
  stage->dust_at({0.0, 1.0, 0.0}, 2.0);
  ParticleRecord& r = stage->explosions.front();
  EXPECT_NEAR(scene->get(r.node)->transform.scale.x, 0.05, 1e-6);
  r.attack = 0.2;
  r.gravity = 4.0;
  r.end_color = Rgba::hex(0x000000);
  for (int i = 0; i < 21; ++i) stage->animate(FRAME);  // age 0.35, t = 0.5
  const double age = 21 * FRAME;
  const double t = age / 0.7;
  EXPECT_NEAR(r.node_position.x, 0.12 * age, 1e-9);
  EXPECT_NEAR(r.node_position.y, 1.0 + 0.18 * age - 2.0 * age * age, 1e-9);
  EXPECT_NEAR(scene->get(r.node)->transform.scale.x, 2.0 * (0.35 + 0.65 * t), 1e-5);
  const shader_param* tint = r.mat->param("tint");
  ASSERT_NE(tint, nullptr);
  const rgba c = std::get<rgba>(tint->value);
  EXPECT_NEAR(c.a, (1.0 - t) * 0.24, 1e-5);
  EXPECT_NEAR(c.r, (193.0 / 255.0) * (1.0 - t), 1e-5);
  EXPECT_GT(scene->refreshes(r.mat.get()), 20);
}

// --- paths and models ---

TEST_F(StageShots, OrientationStaysValidStraightUpOrDown) {
  for (const Vec3 d : {Vec3{0.0, 1.0, 0.0}, Vec3{0.0, -1.0, 0.0}, Vec3{1.0, 0.2, 0.0}, Vec3{0.0, 0.0, 1.0}}) {
    const std::optional<quat> q = weapon_effects::facing(d);
    ASSERT_TRUE(q.has_value());
    const vec3 forward = rotate(*q, {0.0f, 0.0f, -1.0f});
    const Vec3 want = normalized(d);
    EXPECT_NEAR(forward.x, want.x, 1e-5);
    EXPECT_NEAR(forward.y, want.y, 1e-5);
    EXPECT_NEAR(forward.z, want.z, 1e-5);
    EXPECT_TRUE(std::isfinite(q->w));
  }
  EXPECT_FALSE(weapon_effects::facing({0.0, 0.0, 0.0}).has_value());
  EXPECT_FALSE(weapon_effects::facing({0.0, 0.0005, 0.0}).has_value());
  make();
  effect_node node = weapon_effects::build(*stage, "rocket", Rgba::hex(0xffce73));
  weapon_effects::orient(*scene, node, {1.0, 0.0, 0.0});
  const quat turned = node.rotation;
  weapon_effects::orient(*scene, node, {});
  EXPECT_EQ(node.rotation, turned);
}

TEST_F(StageShots, ModelsHaveTheirPartsAndCosts) {
  const std::tuple<const char*, std::vector<std::string>> rows[] = {
      {"tracer", {""}},
      {"laser", {"Beam"}},
      {"shell", {"ShellCasing", "ShellNose"}},
      {"rocket", {"Body", "Nose", "Fin0", "Fin1", "Exhaust", "ExhaustCore"}},
      {"bomb", {"Body", "Nose", "Fin0", "Fin1"}},
      {"flame", {"JetCore", "Flame0", "Flame1", "Flame2", "Flame3", "Flame4", "Flame5"}},
  };
  for (const auto& [style, names] : rows) {
    make();
    const effect_node node = weapon_effects::build(*stage, style, Rgba::hex(0xffce73));
    std::vector<std::string> got;
    for (const effect_node& p : node.parts) {
      got.push_back(p.name);
      EXPECT_FALSE(scene->get(p.id)->part.casts_shadows);
      EXPECT_EQ(scene->get(p.id)->parent, node.id);
    }
    EXPECT_EQ(got, names) << style;
    EXPECT_EQ(static_cast<int>(got.size()), weapon_effects::mesh_cost(style, false, false)) << style;
  }
  EXPECT_EQ(weapon_effects::flame_count(false, true), 3);
  EXPECT_EQ(weapon_effects::flame_count(true, false), 4);
  EXPECT_EQ(weapon_effects::mesh_cost("flame", true, true), 3);
  // The exhaust pulses, its cones' bases staying put.
  make();
  effect_node rocket = weapon_effects::build(*stage, "rocket", Rgba::hex(0xffce73));
  for (const double t : {0.0, 0.01, 0.3}) {
    weapon_effects::animate_exhaust(*scene, rocket, t, false);
    const effect_node* exhaust = rocket.part("Exhaust");
    const double p = 1.0 + 0.08 * std::sin(63.0 * t);
    EXPECT_NEAR(exhaust->scale.y, 0.2 * p, 1e-6);
    EXPECT_NEAR(exhaust->position.z - exhaust->scale.y, 0.37, 1e-6);
    EXPECT_NEAR(rocket.part("ExhaustCore")->position.z - rocket.part("ExhaustCore")->scale.y, 0.27, 1e-6);
  }
}

TEST_F(StageShots, RocketTrailIsSpacedAndCappedPerFrame) {
  for (const bool safe : {false, true}) {
    make(safe, false);
    ProjectileRecord rocket;
    rocket.style = "rocket";
    rocket.from = {0.0, 1.0, 0.0};
    rocket.to = {8.0, 1.0, 0.0};
    rocket.launch_direction = {1.0, 0.0, 0.0};
    rocket.life = 0.48;
    rocket.age = 0.2;
    weapon_effects::rocket_trail(*stage, rocket, 0.2);
    EXPECT_EQ(particles("dust"), safe ? 1 : 3);
    EXPECT_NEAR(rocket.trail_age, std::fmod(0.2, safe ? 0.09 : 0.045), 1e-12);
    const ParticleRecord& puff = stage->explosions.back();
    EXPECT_NEAR(puff.opacity, 0.25, 1e-12);
    EXPECT_NEAR(puff.start_scale, 0.23, 1e-12);
    ASSERT_TRUE(puff.origin.has_value());
    EXPECT_LT(puff.origin->x, weapon_effects::position_at(rocket, (rocket.age - rocket.trail_age) / 0.48).x);
  }
  // At the cap no puff is laid, and the next frame tries again.
  make();
  for (int i = 0; i < 12; ++i) stage->impact_at({}, Rgba::hex(0xffce73), 0.5);
  ProjectileRecord rocket;
  rocket.style = "rocket";
  rocket.to = {8.0, 0.0, 0.0};
  rocket.launch_direction = {1.0, 0.0, 0.0};
  rocket.life = 0.48;
  rocket.age = 0.05;
  weapon_effects::rocket_trail(*stage, rocket, 0.05);
  EXPECT_EQ(stage->explosions.size(), 48u);
  stage->explosions.pop_back();
  rocket.age = 0.1;
  weapon_effects::rocket_trail(*stage, rocket, 0.05);
  EXPECT_EQ(particles("dust"), 1);
}

TEST_F(StageShots, FlameJetGrowsFromTheNozzle) {
  make();
  show({{"forge_ember", 0, 400, 600}, {"aegis_rifle", 1, 400, 300}});
  stage->shot(event(BattleEffect::shot, 0, 1), 1);
  ASSERT_EQ(stage->projectiles.size(), 1u);
  ProjectileRecord& flame = stage->projectiles.front();
  ASSERT_TRUE(flame.emitter.has_value());
  ASSERT_EQ(flame.node.parts.size(), 7u);
  for (const double t : {0.0, 0.5, 1.0}) {
    weapon_effects::animate_flame(*scene, flame, t, false);
    const effect_node& core = flame.node.parts.front();
    EXPECT_LE(2.0f * core.scale.z, 0.7f + 1e-6f);
    if (t == 0.0) {
      EXPECT_EQ(core.scale.z, 0.0f);
      for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(flame.node.parts[i].position.z, 0.0f);
    }
    double width = 0.0;
    double alpha = 2.0;
    for (std::size_t i = 1; i < 7; ++i) {
      const effect_node& puff = flame.node.parts[i];
      EXPECT_GT(static_cast<double>(puff.scale.x), width);
      width = static_cast<double>(puff.scale.x);
      const auto a = static_cast<double>(std::get<rgba>(puff.look->param("tint")->value).a);
      EXPECT_LT(a, alpha);
      alpha = a;
    }
  }
  // The jet follows the muzzle; freed, it stays where it was.
  const Vec3 muzzle = flame.emitter->point();
  EXPECT_NEAR(static_cast<double>(flame.node.position.x), muzzle.x, 1e-5);
  stage->actor(0)->release_visuals();
  const vec3 kept = flame.node.position;
  weapon_effects::animate_flame(*scene, flame, 0.7, false);
  EXPECT_EQ(flame.node.position, kept);
}

// --- the effects of sync and a whole battle ---

TEST_F(StageShots, GroundContactPassRaisesDustBehindMovingGroundUnits) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full");
    make(false, reduced);
    // Tanks, soldiers and helicopters driving toward a far target.
    std::vector<Placed> placed;
    for (int i = 0; i < 6; ++i) placed.push_back({i % 3 == 0 ? "forge_anvil" : (i % 3 == 1 ? "forge_line" : "forge_hauler"), 0, 150 + 140 * i, 120});
    placed.push_back({"field_wall", 1, 500, 880});
    show(placed);
    auto sim = battle_sim::create_from_units(testing_support::packaged_maps(), units);
    ASSERT_NE(sim, nullptr);
    stage->populate(sim->units());
    int most_per_pass = 0;
    int most_live = 0;
    int total = 0;
    for (int frame = 0; frame < 60 * 8; ++frame) {
      if (frame % 3 == 0) {
        stage->capture_step(*sim);
        sim->step();
      }
      stage->animate(FRAME);
      const int before = stage->movement_dust_count;
      const std::size_t first = stage->explosions.size();
      stage->sync(*sim, FRAME, (frame % 3 + 1) / 3.0);
      const int made = stage->movement_dust_count - before;
      for (std::size_t i = first; i < stage->explosions.size(); ++i) {
        EXPECT_TRUE(stage->explosions[i].movement);
        EXPECT_NE(stage->explosions[i].size, 0.0);
      }
      most_per_pass = std::max(most_per_pass, made);
      most_live = std::max(most_live, stage->movement_dust_count);
      total += made;
    }
    if (reduced) {
      EXPECT_EQ(total, 0);
      continue;
    }
    EXPECT_GT(total, 10);
    EXPECT_EQ(most_per_pass, 2);
    EXPECT_LE(most_live, 8);
  }
}


BattleSetup read_setup(const std::string& path) {
  std::ifstream in(std::string(BREVANOX_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto setup = battle_setup::parse(*testing_support::packaged_maps(), text.str());
  EXPECT_TRUE(setup.has_value()) << path;
  return setup.value_or(BattleSetup{});
}

TEST_F(StageShots, VehicleDeathAndAircraftCrashBlowUp) {
  make();
  show({{"forge_anvil", 1, 400, 300}, {"forge_hauler", 1, 600, 300}, {"aegis_rifle", 0, 500, 600},
        {"aegis_mine", 0, 300, 600}});
  for (BattleUnit& u : units) u.hp = 0;
  units[2].hp = units[2].max_hp;
  auto sim = battle_sim::create_from_units(testing_support::packaged_maps(), units);
  ASSERT_NE(sim, nullptr);
  stage->sync(*sim, FRAME, 1.0);
  // The tank blows up where it stands, destructively (smoke delayed).
  const std::vector<std::string> first = stage->take_audio_events();
  EXPECT_EQ(std::count(first.begin(), first.end(), "destruction"), 1);
  ASSERT_EQ(particles("glow"), 1);
  const ParticleRecord& blast = stage->explosions.front();
  EXPECT_NEAR(blast.node_position.y, 1.9, 1e-6);
  EXPECT_NEAR(blast.size, 1.1 * 1.7, 1e-9);
  EXPECT_EQ(blast.end_color, Rgba::hex(0xffb757));
  EXPECT_LT(stage->explosions.back().age, 0.0);
  // The aircraft blows up when its fall reaches the ground.
  int crashes = 0;
  for (int i = 0; i < 90; ++i) {
    stage->animate(FRAME);
    stage->sync(*sim, FRAME, 1.0);
    const std::vector<std::string> cues = stage->take_audio_events();
    if (std::count(cues.begin(), cues.end(), "crash") > 0) {
      ++crashes;
      const auto flash = std::find_if(stage->explosions.rbegin(), stage->explosions.rend(),
                                      [](const ParticleRecord& r) { return r.kind == "glow"; });
      ASSERT_NE(flash, stage->explosions.rend());
      EXPECT_NEAR(flash->size, 1.35 * 1.7, 1e-9);
      EXPECT_NEAR(flash->node_position.y, static_cast<double>(stage->actor(1)->position().y) + 0.75, 1e-6);
    }
  }
  EXPECT_EQ(crashes, 1);
}

TEST_F(StageShots, WholeBattlesStayWithinEveryCapAndLandEveryProjectileOnce) {
  struct Run {
    const char* path;
    bool safe;
  };
  for (const Run& run : {Run{"tests/battle_view/every_weapon.json", false}, Run{"tests/battle_view/every_weapon.json", true},
                         Run{"tests/rules/golden/duel_plain_modules.json", false}}) {
    SCOPED_TRACE(std::string(run.path) + (run.safe ? " compatibility" : ""));
    const BattleSetup setup = read_setup(run.path);
    make(run.safe, false, setup.map);
    auto sim = battle_sim::create(testing_support::packaged_maps(), setup.armies, setup.format, setup.map,
                                  setup.seconds, setup.teams);
    ASSERT_NE(sim, nullptr);
    stage->team_ids = sim->team_ids();
    stage->populate(sim->units());
    const std::size_t particle_cap = run.safe ? 48 : 120;
    const std::size_t projectile_cap = run.safe ? 48 : 96;
    const int part_cap = run.safe ? 96 : 256;
    std::set<scene::node> flying;
    std::set<std::string> styles;
    int launched = 0;
    int landed = 0;
    std::size_t most = 0;
    int movement = 0;
    for (int frame = 0; frame < 60 * 200 && (!sim->finished() || !stage->projectiles.empty()); ++frame) {
      std::vector<PendingShot> shots;
      if (frame % 3 == 0 && !sim->finished()) {
        stage->capture_step(*sim);
        sim->step();
        for (const BattleEvent& e : sim->events()) shots.push_back({e, sim->tick()});
      }
      stage->animate(FRAME);
      std::set<scene::node> still;
      for (const ProjectileRecord& p : stage->projectiles) still.insert(p.node.id);
      for (const scene::node id : flying) {
        if (still.count(id) == 0) {
          ++landed;
          EXPECT_FALSE(scene->exists(id));
        }
      }
      flying = still;
      std::vector<BattleEvent> hits;
      for (const PendingShot& s : shots) hits.push_back(s.event);
      stage->queue_hits(hits);
      stage->sync(*sim, FRAME, sim->finished() ? 1.0 : (frame % 3 + 1) / 3.0);
      for (const PendingShot& s : shots) stage->shot(s.event, s.tick);
      for (const ProjectileRecord& p : stage->projectiles) {
        if (flying.insert(p.node.id).second) {
          ++launched;
          styles.insert(p.style);
        }
      }
      int parts = 0;
      for (const ProjectileRecord& p : stage->projectiles) parts += p.cost;
      EXPECT_EQ(parts, stage->projectile_meshes);
      ASSERT_LE(stage->explosions.size(), particle_cap);
      ASSERT_LE(stage->projectiles.size(), projectile_cap);
      ASSERT_LE(stage->projectile_meshes, part_cap);
      EXPECT_LE(stage->movement_dust_count, 8);
      most = std::max(most, stage->explosions.size());
      movement = std::max(movement, stage->movement_dust_count);
      (void)stage->take_audio_events();
    }
    EXPECT_TRUE(sim->finished());
    EXPECT_TRUE(stage->projectiles.empty());
    EXPECT_EQ(landed, launched);
    EXPECT_GT(launched, 100);
    EXPECT_GT(most, 20u);
    if (std::string(run.path).find("every_weapon") != std::string::npos && !run.safe) {
      EXPECT_EQ(styles, (std::set<std::string>{"bomb", "flame", "laser", "rocket", "shell", "tracer"}));
    }
    if (run.safe) {
      EXPECT_EQ(movement, 0);
    }
  }
}

}  // namespace
}  // namespace brevanox
