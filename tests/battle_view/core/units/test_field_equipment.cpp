// Upgrade add-ons on actors of a recorded scene: which parts appear for
// which modules, the stars by experience, the sentry's aim and flash, the
// drone's orbit, and the merged meshes shared per seat.
#include "battle_view/core/units/field_equipment.h"
#include "battle_view/core/mesh/mesh_batch.h"
#include "rules/battle/battle_unit.h"
#include "support_actor_stage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brevanox {
namespace {

using test::FRAME;

ModuleRounds modules(std::initializer_list<upgrade_module> list) {
  ModuleRounds m;
  for (const upgrade_module each : list) m.set(each, 1);
  return m;
}

// The merged mesh under a node.
mesh_ref merged(const unit_model& actor, node_id under) {
  const figure_tree& tree = actor.figure().tree;
  for (const node_id child : tree.children(under)) {
    if (tree.at(child).name == "BatchedGeometry") return tree.at(child).mesh;
  }
  return nullptr;
}

TEST(FieldEquipment, PartsFollowTheModulesAndExperience) {
  test::actor_stage s;
  struct row {
    const char* id;
    ModuleRounds mods;
    int xp;
    bool made, armor, sentry, drone;
  };
  const row rows[] = {
      {"forge_anvil", {}, 599, false, false, false, false},
      {"forge_anvil", modules({upgrade_module::training}), 599, true, false, false, false},
      {"forge_anvil", modules({upgrade_module::missiles}), 0, true, false, false, false},
      {"forge_anvil", {}, 600, true, false, false, false},
      {"forge_anvil", modules({upgrade_module::armor, upgrade_module::sentry, upgrade_module::drone}), 0, true, true,
       true, true},
      {"aegis_rifle", modules({upgrade_module::armor, upgrade_module::sentry}), 0, true, true, true, false},
  };
  for (const row& r : rows) {
    auto actor = s.make(r.id);
    actor->configure_progress(r.mods, r.xp);
    const field_equipment* e = actor->equipment();
    ASSERT_EQ(e != nullptr, r.made) << r.id << " " << r.xp;
    if (!e) continue;
    EXPECT_EQ(e->armor != NO_NODE, r.armor);
    EXPECT_EQ(e->sentry != NO_NODE, r.sentry);
    EXPECT_EQ(e->drone != NO_NODE, r.drone);
    EXPECT_EQ(e->rotors.size(), r.drone ? 4u : 0u);
    if (!r.armor && !r.sentry && !r.drone) {
      EXPECT_TRUE(actor->figure().tree.children(e->root).empty());
    }
    // The parts reach the scene, and none casts a shadow.
    for (const node_id id : {e->root, e->armor, e->sentry, e->drone}) {
      if (id == NO_NODE) continue;
      ASSERT_NE(actor->handle(id), 0u);
      for (const node_id part : actor->figure().tree.descendants(id)) {
        EXPECT_FALSE(actor->figure().tree.at(part).casts_shadows);
        EXPECT_NE(actor->handle(part), 0u);
      }
    }
    if (e->sentry != NO_NODE) {
      const node_id mount_on = actor->figure().turret != NO_NODE ? actor->figure().turret : actor->figure().body;
      EXPECT_EQ(s.scene.get(actor->handle(e->sentry))->parent, actor->handle(mount_on));
      EXPECT_FALSE(s.scene.get(actor->handle(e->sentry_flash))->visible);
    }
  }
  // The battle unit's module mask works alike, and a later call only ranks.
  auto masked = s.make("forge_anvil");
  masked->configure_progress(module_bit(upgrade_module::drone), 0);
  ASSERT_NE(masked->equipment(), nullptr);
  EXPECT_NE(masked->equipment()->drone, NO_NODE);
  masked->configure_progress(modules({upgrade_module::sentry}), 1800);
  EXPECT_EQ(masked->equipment()->sentry, NO_NODE);
  EXPECT_EQ(masked->equipment()->current_rank, 2);
}

TEST(FieldEquipment, StarsShowTheLevelAndHideAtZero) {
  test::actor_stage s;
  auto actor = s.make("aegis_rifle");
  actor->configure_progress(modules({upgrade_module::training}), 0);
  field_equipment& e = *actor->equipment();
  EXPECT_EQ(e.badge, 0u);
  struct row {
    int xp;
    int level;
    const char* text;
  };
  for (const row& r : {row{599, 0, ""}, row{600, 1, "\u2605"}, row{1800, 2, "\u2605\u2605"},
                       row{3600, 3, "\u2605\u2605\u2605"}, row{90000, 3, "\u2605\u2605\u2605"}, row{700, 1, "\u2605"},
                       row{-5, 0, ""}}) {
    e.set_rank(r.xp);
    EXPECT_EQ(e.current_rank, r.level) << r.xp;
    if (r.level == 0 && r.xp == 599) {
      EXPECT_EQ(e.badge, 0u);
      continue;
    }
    const auto* badge = s.scene.get(e.badge);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->name, "VeteranStars");
    EXPECT_EQ(badge->label.text, r.text) << r.xp;
    EXPECT_EQ(badge->visible, r.level > 0) << r.xp;
    EXPECT_FLOAT_EQ(badge->label.position.y, 2.05f + 0.27f);
    EXPECT_EQ(badge->label.font_size, 32);
    EXPECT_EQ(badge->label.color, Rgba::hex(0xffcf5f));
  }
}

TEST(FieldEquipment, TheSentryAimsFlashesAndStaysDarkOnADeadUnit) {
  test::actor_stage s;
  auto tank = s.make("forge_anvil");
  tank->configure_progress(modules({upgrade_module::sentry, upgrade_module::drone}), 0);
  field_equipment& e = *tank->equipment();
  const vec3 mount = tank->world_point(e.sentry);
  // Within 0.1 of the mount nothing turns.
  e.aim_at(mount + vec3{0.05f, 0.0f, 0.05f}, FRAME);
  EXPECT_EQ(e.sentry_yaw, 0.0f);
  // Far to the right: a fraction 14 × delta of the way each frame.
  e.aim_at(mount + vec3{10.0f, 0.0f, 0.0f}, FRAME);
  EXPECT_NEAR(e.sentry_yaw, -PI_F / 2.0f * 14.0f * FRAME, 1e-3f);
  for (int i = 0; i < 30; ++i) e.aim_at(mount + vec3{10.0f, 0.0f, 0.0f}, FRAME);
  EXPECT_NEAR(e.sentry_yaw, -PI_F / 2.0f, 1e-3f);

  e.fire();
  const auto flash_shown = [&] { return s.scene.get(tank->handle(e.sentry_flash))->visible; };
  EXPECT_TRUE(flash_shown());
  int frames = 0;
  for (; flash_shown() && frames < 20; ++frames) e.update(FRAME, false);
  EXPECT_EQ(frames, 6);  // 0.09 s: five frames and a bit

  // Under reduced motion the drone hangs still while the sentry works.
  const vec3 drone_at = tank->figure().tree.at(e.drone).position;
  const float rotor = e.rotor_angle;
  e.update(0.5f, true);
  EXPECT_EQ(tank->figure().tree.at(e.drone).position, drone_at);
  EXPECT_EQ(e.rotor_angle, rotor);
  e.aim_at(mount + vec3{0.0f, 0.0f, 10.0f}, 1.0f);
  EXPECT_NEAR(std::abs(e.sentry_yaw), PI_F, 1e-3f);
  e.fire();
  EXPECT_TRUE(flash_shown());
  e.update(0.5f, false);
  EXPECT_NE(tank->figure().tree.at(e.drone).position, drone_at);
  EXPECT_NEAR(e.rotor_angle, wrap_angle(rotor + 16.0f), 1e-3f);
  // The orbit: 1.05 across, 0.75 deep, bobbing around 2.65.
  const vec3 p = tank->figure().tree.at(e.drone).position;
  EXPECT_NEAR(p.x, 1.05f * std::cos(0.7f * e.clock), 1e-5f);
  EXPECT_NEAR(p.y, 2.65f + 0.09f * std::sin(2.0f * e.clock), 1e-5f);
  EXPECT_NEAR(p.z, 0.75f * std::sin(0.7f * e.clock), 1e-5f);

  tank->configure_progress(modules({}), 600);
  tank->die();
  e.fire();
  e.update(FRAME, false);
  EXPECT_FALSE(flash_shown());
  EXPECT_FALSE(s.scene.get(tank->handle(e.drone))->visible);
  EXPECT_FALSE(s.scene.get(e.badge)->visible);

  // Without a sentry, aiming and firing do nothing.
  auto plain = s.make("forge_anvil");
  plain->configure_progress(modules({upgrade_module::drone}), 0);
  plain->equipment()->aim_at({5.0f, 0.0f, 5.0f}, 1.0f);
  plain->equipment()->fire();
  EXPECT_EQ(plain->equipment()->flash_time, 0.0f);
}

TEST(FieldEquipment, MergedMeshesAreSharedPerSeatAndArmourPerKindAndSeat) {
  test::actor_stage s;
  const ModuleRounds all = modules({upgrade_module::armor, upgrade_module::sentry, upgrade_module::drone});
  auto tank = s.make("forge_anvil", 1);
  auto truck = s.make("aegis_scout", 1);
  auto tank_again = s.make("forge_anvil", 1);
  auto other_seat = s.make("forge_anvil", 2);
  for (unit_model* a : {tank.get(), truck.get(), tank_again.get(), other_seat.get()}) a->configure_progress(all, 0);
  const auto sentry = [](const unit_model& a) { return merged(a, a.equipment()->sentry); };
  const auto drone = [](const unit_model& a) { return merged(a, a.equipment()->drone); };
  const auto armor = [](const unit_model& a) { return merged(a, a.equipment()->armor); };
  ASSERT_NE(sentry(*tank), nullptr);
  ASSERT_NE(drone(*tank), nullptr);
  ASSERT_NE(armor(*tank), nullptr);
  EXPECT_EQ(sentry(*tank), sentry(*truck));
  EXPECT_EQ(drone(*tank), drone(*truck));
  EXPECT_NE(armor(*tank), armor(*truck));
  EXPECT_EQ(armor(*tank), armor(*tank_again));
  EXPECT_NE(sentry(*tank), sentry(*other_seat));
  EXPECT_NE(drone(*tank), drone(*other_seat));
  EXPECT_EQ(mesh_batch::cached("equipment-sentry/1"), sentry(*tank));
  EXPECT_EQ(mesh_batch::cached("equipment-armor/forge_anvil1"), armor(*tank));
  // The flash and the blades stay separate parts.
  const field_equipment& e = *tank->equipment();
  EXPECT_EQ(tank->figure().tree.at(e.sentry_flash).kind, figure_node_kind::mesh);
  for (const node_id rotor : e.rotors) EXPECT_EQ(tank->figure().tree.children(rotor).size(), 1u);
  // A soldier's plate sits on its chest; a vehicle's skirts at its sides.
  auto soldier = s.make("aegis_rifle", 1);
  soldier->configure_progress(modules({upgrade_module::armor}), 0);
  const triangle_mesh& plate = *armor(*soldier);
  EXPECT_NEAR(plate.bounds.max.y, 1.25f + 0.19f, 1e-3f);
  EXPECT_NEAR(armor(*tank)->bounds.max.x, 0.83f + 0.05f, 1e-3f);
}

}  // namespace
}  // namespace brevanox
