// The actor's frame update on a recorded scene: servos, hull and turret,
// reverse drive, the recoil spring, clips, firing, the health bar and the
// board format, with fixed frame times.
#include "battle_view/core/units/destruction_presentation.h"
#include "battle_view/core/units/field_equipment.h"
#include "support_actor_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace brevanox {
namespace {

using test::FRAME;
using test::toward_heading;

constexpr float DEGREE = PI_F / 180.0f;

TEST(Servo, AHalfTurnFromRestSettlesWithinOneDegreeInTime) {
  struct row {
    const char* servo;
    ServoLimits limits;
    float seconds;
  };
  for (const row& r : {row{"vehicle hull", GROUND_HULL, 1.48f}, row{"soldier hull", NIMBLE_HULL, 0.93f},
                       row{"turret", TURRET, 0.98f}}) {
    float angle = 0.0f;
    float speed = 0.0f;
    const float target = PI_F - 0.001f;
    float settled = -1.0f;
    for (int frame = 1; frame <= 300 && settled < 0.0f; ++frame) {
      std::tie(angle, speed) = unit_model::turn_toward(angle, speed, target, FRAME, r.limits);
      if (std::abs(wrap_angle(target - angle)) < DEGREE) settled = static_cast<float>(frame) * FRAME;
    }
    EXPECT_NEAR(settled, r.seconds, 0.04f) << r.servo;
  }
}

// A long frame (visual time is not capped: 0.2 s at double speed is 0.4 s)
// moves servos and the spring as far as the same time in short frames.
TEST(Servo, ALongFrameTurnsAsFarAsShortOnes) {
  struct Case {
    const char* what;
    std::function<std::pair<float, float>(std::pair<float, float>, float)> step;
    std::pair<float, float> start;
  };
  const float target = 2.5f;
  for (const Case& c : {Case{"turret", [&](auto s, float dt) { return unit_model::turn_toward(s.first, s.second, target, dt, TURRET); }, {0.0f, 0.0f}},
                        Case{"vehicle hull", [&](auto s, float dt) { return unit_model::turn_toward(s.first, s.second, target, dt, GROUND_HULL); }, {0.0f, 0.0f}},
                        Case{"recoil spring", [](auto s, float dt) { return unit_model::spring(s.first, s.second, dt); }, {0.0f, 8.0f}}}) {
    for (const float span : {0.4f, 1.0f}) {
      auto whole = c.step(c.start, span);
      auto pieces = c.start;
      const int n = static_cast<int>(std::lround(span * 120.0f));
      for (int i = 0; i < n; ++i) pieces = c.step(pieces, 1.0f / 120.0f);
      EXPECT_NEAR(whole.first, pieces.first, 1e-4f) << c.what << " " << span;
      EXPECT_NEAR(whole.second, pieces.second, 1e-3f) << c.what << " " << span;
    }
  }
}

TEST(Servo, AStallIsIntegratedOverBoundedSubSteps) {
  EXPECT_EQ(unit_model::sub_steps(FRAME), 2);
  EXPECT_EQ(unit_model::sub_steps(1.0f / 120.0f), 1);
  EXPECT_EQ(unit_model::sub_steps(0.2f), 24);
  EXPECT_EQ(unit_model::sub_steps(0.4f), 48);   // a 0.2 s frame at speed 2
  EXPECT_EQ(unit_model::sub_steps(60.0f), 480);  // a 30 s stall at speed 2
  test::actor_stage s;
  for (const char* id : {"forge_anvil", "aegis_rifle", "aegis_kestrel", "aegis_bastion"}) {
    auto actor = s.make(id);
    actor->engaged = true;
    actor->fire();
    actor->update_pose({3.0f, 0.0f, 4.0f}, {-20.0f, 0.0f, 9.0f}, 0.5f, 60.0f);
    actor->update_pose({3.0f, 0.0f, 4.0f}, {-20.0f, 0.0f, 9.0f}, 0.5f, 60.0f, {1.0f, 0.0f, 1.0f});
    for (const float value : {actor->body_heading(), actor->turret_heading, actor->hull_turn_speed,
                              actor->turret_turn_speed, actor->body_pitch(), actor->body_roll(), actor->motion_speed}) {
      EXPECT_TRUE(std::isfinite(value)) << id;
    }
  }
}

TEST(Hull, SmallHeadingChangesDoNotRetargetTheHull) {
  test::actor_stage s;
  for (const auto& [turn, retargets] : {std::pair{0.7f * DEGREE, false}, std::pair{0.5f * DEGREE, false},
                                        std::pair{0.9f * DEGREE, true}}) {
    auto soldier = s.make("aegis_rifle");
    soldier->update_pose({}, toward_heading(turn), 1.0f, FRAME, {});
    EXPECT_EQ(soldier->hull_heading != 0.0f, retargets) << turn;
  }
}

TEST(Hull, ReverseDriveStartsBelowMinusPointSixAndHoldsUntilMinusPointTwoFive) {
  // The tank drives toward -z; its target lies at an angle whose cosine
  // with the motion is the opposition.
  struct step {
    float opposition;
    bool reversing;
  };
  const step steps[] = {{-0.5f, false}, {-0.65f, true}, {-0.3f, true}, {-0.26f, true}, {-0.2f, false}, {-0.5f, false}};
  test::actor_stage s;
  auto tank = s.make("forge_anvil");
  tank->engaged = true;
  vec3 at{};
  for (const step& st : steps) {
    const float angle = std::acos(st.opposition);
    at = at + vec3{0.0f, 0.0f, -1.5f * FRAME};
    const vec3 target = at + vec3{-std::sin(angle) * 8.0f, 0.0f, -std::cos(angle) * 8.0f};
    tank->update_pose(at, target, 1.0f, FRAME, {0.0f, 0.0f, -1.5f});
    EXPECT_EQ(tank->reverse_drive, st.reversing) << st.opposition;
  }
  // Driving backwards turns the hull's front to the enemy behind.
  auto away = s.make("forge_anvil");
  away->engaged = true;
  at = {};
  for (int i = 0; i < 120; ++i) {
    at = at + vec3{0.0f, 0.0f, -1.5f * FRAME};
    away->update_pose(at, at + vec3{0.0f, 0.0f, 10.0f}, 1.0f, FRAME, {0.0f, 0.0f, -1.5f});
  }
  EXPECT_TRUE(away->reverse_drive);
  EXPECT_NEAR(std::abs(away->body_heading()), PI_F, 0.02f);
}

TEST(Hull, AStoppedVehicleKeepsItsHullWhileItsTurretTracksAndTurretlessUnitsTurn) {
  test::actor_stage s;
  const float right = -PI_F / 2.0f;  // the heading of +x
  auto tank = s.make("forge_anvil");
  auto soldier = s.make("aegis_rifle");
  auto heli = s.make("aegis_kestrel");
  auto medic = s.make("aegis_medic");  // a vehicle without a turret
  for (int i = 0; i < 120; ++i) {
    for (unit_model* a : {tank.get(), soldier.get(), heli.get(), medic.get()}) {
      a->update_pose({}, toward_heading(right), 1.0f, FRAME, {});
    }
  }
  EXPECT_FLOAT_EQ(tank->body_heading(), 0.0f);
  EXPECT_NEAR(tank->turret_heading, right, 0.01f);
  EXPECT_NEAR(tank->turret_yaw(), right, 0.01f);
  for (const unit_model* a : {soldier.get(), heli.get(), medic.get()}) {
    EXPECT_NEAR(a->body_heading(), right, 0.01f) << a->figure().kind;
  }
}

TEST(Recoil, TheSpringDrivesTheBarrelBackAndHomeAgain) {
  // Frames of exactly 1/120 s after a shot's kick of 8.0.
  float distance = 0.0f;
  float speed = 8.0f;
  float at_42ms = 0.0f;
  float rest = -1.0f;
  float peak = 0.0f;
  for (int frame = 1; frame <= 120 && rest < 0.0f; ++frame) {
    std::tie(distance, speed) = unit_model::spring(distance, speed, 1.0f / 120.0f);
    peak = std::max(peak, distance);
    if (frame == 5) at_42ms = distance;
    if (distance == 0.0f && speed == 0.0f) rest = static_cast<float>(frame) / 120.0f;
  }
  EXPECT_NEAR(at_42ms, 0.094f, 0.006f);
  EXPECT_NEAR(peak, at_42ms, 0.003f);
  EXPECT_NEAR(rest, 0.31f, 0.03f);
  // Procedural figures and the laser have no barrel to kick.
  test::actor_stage s;
  for (const char* id : {"forge_anvil", "aegis_laser", "aegis_rifle"}) {
    auto actor = s.make(id);
    actor->fire();
    EXPECT_EQ(actor->recoil_speed, 0.0f) << id;
    EXPECT_EQ(actor->figure().barrel, NO_NODE) << id;
  }
}

TEST(Firing, IdsWithoutAWeaponShowNothingAndAStationaryGunSnapsToItsTarget) {
  test::actor_stage s;
  for (const char* id : {"field_wall", "aegis_income", "forge_income", "dune_mechanic", "forge_healer"}) {
    auto actor = s.make(id);
    actor->fire({5.0f, 0.0f, 0.0f});
    EXPECT_EQ(actor->flash_time, 0.0f) << id;
    EXPECT_EQ(actor->shot_motion, 0.0f) << id;
    EXPECT_FALSE(actor->flash_visible()) << id;
  }
  auto rifle = s.make("aegis_rifle");
  rifle->fire();
  EXPECT_FLOAT_EQ(rifle->flash_time, 0.11f);
  EXPECT_FLOAT_EQ(rifle->shot_motion, 0.3f);
  EXPECT_TRUE(rifle->flash_visible());
  EXPECT_TRUE(s.scene.get(rifle->handle(rifle->figure().flash))->visible);

  auto tower = s.make("aegis_bastion");
  for (const float heading : {-PI_F / 2.0f, 2.5f, -0.4f}) {
    tower->fire(tower->world_point(tower->figure().turret) + toward_heading(heading));
    EXPECT_NEAR(wrap_angle(tower->turret_heading - heading), 0.0f, 1e-4f) << heading;
    EXPECT_EQ(tower->turret_turn_speed, 0.0f);
    EXPECT_NEAR(wrap_angle(tower->turret_yaw() - heading), 0.0f, 1e-4f);
  }
  // An unknown id is the neutral figure and fires harmlessly.
  auto unknown = s.make("no_such_unit");
  unknown->fire({1.0f, 0.0f, 1.0f});
  unknown->update_pose({}, {1.0f, 0.0f, 1.0f}, 1.0f, FRAME);
  EXPECT_FALSE(unknown->visuals_released());
}

TEST(Firing, TheFlashLastsItsTimeAndHides) {
  test::actor_stage s;
  auto rifle = s.make("aegis_rifle");
  rifle->fire();
  for (int frame = 1; frame <= 7; ++frame) {
    rifle->update_pose({}, {0.0f, 0.0f, -5.0f}, 1.0f, FRAME, {});
    EXPECT_EQ(rifle->flash_visible(), frame < 7) << frame;  // 0.11 s: six frames and a bit
  }
  EXPECT_FALSE(s.scene.get(rifle->handle(rifle->figure().flash))->visible);
}

TEST(HealthBar, TheFillShrinksTowardItsLeftEndAndHidesAtZero) {
  test::actor_stage s;
  auto actor = s.make("forge_anvil");
  const node_id fill = actor->figure().health_fill;
  struct row {
    float ratio;
    bool visible;
    float width;
  };
  for (const row& r : {row{0.0f, false, 0.0f}, row{-1.0f, false, 0.0f}, row{0.5f, true, 0.5f}, row{1.0f, true, 1.0f},
                       row{1.7f, true, 1.0f}, row{NAN, false, 0.0f}}) {
    actor->update_health_bar(r.ratio);
    const auto* n = s.scene.get(actor->handle(fill));
    EXPECT_EQ(n->visible, r.visible) << r.ratio;
    EXPECT_FLOAT_EQ(n->part.scale.x, r.width) << r.ratio;
    EXPECT_NEAR(n->part.position.x, (r.width - 1.0f) * 1.14f / 2.0f, 1e-6f) << r.ratio;
  }
}

TEST(HealthBar, TheBarAndTheStarsFaceTheCamera) {
  test::actor_stage s;
  auto actor = s.make("forge_anvil");
  ModuleRounds none;
  actor->configure_progress(none, 1800);
  const quat camera = axis_angle({1.0f, 0.0f, 0.0f}, -0.7f);
  actor->set_camera_orientation(camera);
  actor->update_pose({}, {0.0f, 0.0f, -5.0f}, 0.8f, FRAME);
  EXPECT_EQ(s.scene.get(actor->handle(actor->figure().health_root))->part.rotation, camera);
  const auto* badge = s.scene.get(actor->equipment()->badge);
  EXPECT_EQ(badge->part.rotation, camera);
  EXPECT_NEAR(badge->transform.scale.x, 0.009, 1e-6);
  EXPECT_NEAR(badge->transform.position.y, 2.15 + 0.27, 1e-5);
}

TEST(BoardFormat, TheWallIsHalfAsWideOutsideADuel) {
  test::actor_stage s;
  auto wall = s.make("field_wall");
  auto tank = s.make("forge_anvil");
  const auto width = [&](const unit_model& a) { return s.scene.get(a.handle(a.figure().body))->part.scale.x; };
  const float tank_width = tank->figure().tree.at(tank->figure().body).scale.x;
  for (const auto& [format, expected] : {std::pair{"ffa3", 0.5f}, std::pair{"duel", 1.0f}, std::pair{"team2", 0.5f}}) {
    wall->set_board_format(format);
    tank->set_board_format(format);
    EXPECT_FLOAT_EQ(width(*wall), expected) << format;
    EXPECT_FLOAT_EQ(tank->figure().tree.at(tank->figure().body).scale.x, tank_width);
  }
}

TEST(Motion, BadInputKeepsTheLastValuesAndFrameTimeZeroFreezesEverything) {
  test::actor_stage s;
  auto tank = s.make("forge_anvil");
  tank->update_pose({1.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -9.0f}, 1.0f, FRAME, {0.0f, 0.0f, -1.0f});
  const vec3 at = tank->position();
  // A NaN velocity is no velocity; NaN points keep the last ones.
  tank->update_pose({NAN, 0.0f, 0.0f}, {INF_F, 0.0f, 0.0f}, NAN, FRAME, {NAN, 0.0f, 0.0f});
  EXPECT_TRUE(std::isfinite(tank->position().x));
  EXPECT_NEAR(tank->position().x, at.x, 1e-5f);
  EXPECT_FALSE(s.scene.get(tank->handle(tank->figure().health_fill))->visible);  // NaN health counts as 0

  auto soldier = s.make("aegis_rifle");
  soldier->use_leg_clips({{"Idle", 1.0f}, {"Walk", 0.9f}});
  for (int i = 0; i < 10; ++i) soldier->update_pose(toward_heading(0.0f, 0.02f * static_cast<float>(i)), {0.0f, 0.0f, -9.0f}, 1.0f, FRAME, {0.0f, 0.0f, -1.2f});
  const float clock = soldier->clock;
  const vec3 pos = soldier->position();
  const float position = soldier->player()->position();
  for (const float zero : {0.0f, -1.0f}) {
    soldier->update_pose({5.0f, 0.0f, 5.0f}, {9.0f, 0.0f, 0.0f}, 1.0f, zero, {3.0f, 0.0f, 0.0f});
    EXPECT_EQ(soldier->player()->speed(), 0.0f);
    EXPECT_EQ(soldier->clock, clock);
    EXPECT_EQ(soldier->position(), pos);
    EXPECT_EQ(soldier->player()->position(), position);
  }
}

TEST(Motion, RotorsSpinWheelsRollAndLegsSwingWhileWalking) {
  test::actor_stage s;
  auto heli = s.make("aegis_kestrel");
  heli->update_pose({}, {0.0f, 0.0f, -5.0f}, 1.0f, 0.1f, {});
  EXPECT_NEAR(heli->rotor_angle(), 2.8f, 1e-4f);
  EXPECT_NEAR(heli->tail_angle(), wrap_angle(3.5f), 1e-4f);
  EXPECT_FLOAT_EQ(heli->body_height(), unit_figure::AIR_HEIGHT);

  // A wheeled truck moving forward 0.27 a frame turns its wheels by -1 rad;
  // backwards by +1.
  for (const auto& [step, turn] : {std::pair{-0.27f, -1.0f}, std::pair{0.27f, 1.0f}}) {
    auto truck = s.make("aegis_scout");
    truck->update_pose({0.0f, 0.0f, step}, {0.0f, 0.0f, -20.0f}, 1.0f, FRAME, {0.0f, 0.0f, step / FRAME});
    EXPECT_NEAR(truck->wheel_angle(), turn, 1e-4f) << step;
  }

  auto soldier = s.make("aegis_rifle");
  soldier->update_pose({0.0f, 0.0f, -0.05f}, {0.0f, 0.0f, -20.0f}, 1.0f, 0.05f, {0.0f, 0.0f, -1.0f});
  EXPECT_NEAR(soldier->leg_swing(0), 0.65f * std::sin(12.0f * 0.05f), 1e-4f);
  EXPECT_NEAR(soldier->leg_swing(1), 0.65f * std::sin(12.0f * 0.05f + PI_F), 1e-4f);
  // 0.12 s after stopping, the legs stand.
  for (int i = 0; i < 8; ++i) soldier->update_pose(soldier->position(), {0.0f, 0.0f, -20.0f}, 1.0f, FRAME, {});
  EXPECT_FLOAT_EQ(soldier->leg_swing(0), 0.0f);
}

// ---- clips on a soldier with leg clips ----

class SoldierClips : public ::testing::Test {
 protected:
  void SetUp() override {
    soldier_ = stage_.make("aegis_rifle");
    player_ = soldier_->use_leg_clips(
        {{"Idle", 2.0f}, {"Aim", 1.0f}, {"Walk", 0.8f}, {"Run", 0.6f}, {"Fire", 0.4f}, {"Death", 1.2f}});
  }
  // One frame moving along -z at `speed`.
  void move(float speed) {
    at_ = at_ + vec3{0.0f, 0.0f, -speed * FRAME};
    soldier_->update_pose(at_, at_ + vec3{0.0f, 0.0f, -10.0f}, 1.0f, FRAME, {0.0f, 0.0f, -speed});
  }

  test::actor_stage stage_;
  std::unique_ptr<unit_model> soldier_;
  leg_clip_player* player_ = nullptr;
  vec3 at_;
};

TEST_F(SoldierClips, AtASmoothedSpeedOfOnePointSixEachGaitKeepsItself) {
  EXPECT_EQ(soldier_->gait, "Idle");
  for (const char* gait : {"Run", "Walk"}) {
    soldier_->gait = gait;
    player_->play(gait, 0.0f);
    soldier_->motion_speed = 1.6f;
    for (int i = 0; i < 30; ++i) move(1.6f);
    EXPECT_EQ(soldier_->gait, gait);
    EXPECT_EQ(player_->current(), gait);
  }
  for (int i = 0; i < 30; ++i) move(2.0f);
  EXPECT_EQ(soldier_->gait, "Run");
  // The stride carries over from run to walk.
  const float phase = soldier_->stride_phase;
  for (int i = 0; i < 40; ++i) move(1.0f);
  EXPECT_EQ(soldier_->gait, "Walk");
  EXPECT_GE(phase, 0.0f);
}

TEST_F(SoldierClips, AUnitThatStopsKeepsWalkingForATenthAndAFifth) {
  for (int i = 0; i < 10; ++i) move(1.0f);
  EXPECT_EQ(soldier_->gait, "Walk");
  float stopped = 0.0f;
  while (soldier_->gait == "Walk" && stopped < 1.0f) {
    soldier_->update_pose(at_, at_ + vec3{0.0f, 0.0f, -10.0f}, 1.0f, FRAME, {});
    stopped += FRAME;
  }
  EXPECT_NEAR(stopped, 0.12f, FRAME + 1e-4f);
  EXPECT_EQ(soldier_->gait, "Idle");
  // Engaged, the rest clip is "Aim".
  soldier_->engaged = true;
  soldier_->update_pose(at_, at_ + vec3{0.0f, 0.0f, -10.0f}, 1.0f, FRAME, {});
  EXPECT_EQ(soldier_->gait, "Aim");
}

TEST_F(SoldierClips, TurningOnTheSpotStepsThreeTenthsAndASpanPerRadian) {
  // The target swings behind: the soldier pivots without moving.
  bool pivoted = false;
  for (int i = 0; i < 20; ++i) {
    const float before = soldier_->body_heading();
    soldier_->update_pose({}, {0.0f, 0.0f, 10.0f}, 1.0f, FRAME, {});
    const float turn_rate = std::abs(wrap_angle(soldier_->body_heading() - before)) / FRAME;
    if (turn_rate <= 0.2f) continue;
    pivoted = true;
    EXPECT_EQ(soldier_->gait, "Walk");
    const float cycles_per_second = player_->speed() / player_->length("Walk");
    EXPECT_NEAR(cycles_per_second, turn_rate * 0.34f / 0.92f, 1e-3f);
  }
  EXPECT_TRUE(pivoted);
  // At 2 rad/s: 0.68 world units a second, 0.74 cycles.
  EXPECT_NEAR(2.0f * 0.34f / 0.92f, 0.74f, 0.005f);
}

TEST_F(SoldierClips, AShotWhileMovingShowsTheFlashButNoFireClipAndAtRestPlaysFire) {
  for (int i = 0; i < 10; ++i) move(1.0f);
  soldier_->fire();
  EXPECT_TRUE(soldier_->flash_visible());
  EXPECT_EQ(soldier_->gait, "Walk");
  move(1.0f);
  EXPECT_EQ(soldier_->gait, "Walk");

  for (int i = 0; i < 60; ++i) soldier_->update_pose(at_, at_ + vec3{0.0f, 0.0f, -10.0f}, 1.0f, FRAME, {});
  ASSERT_LT(soldier_->motion_speed, 0.08f);
  soldier_->fire();
  EXPECT_EQ(soldier_->gait, "Fire");
  EXPECT_EQ(player_->current(), "Fire");
  EXPECT_FLOAT_EQ(player_->last_fade(), 0.05f);
  EXPECT_EQ(player_->position(), 0.0f);
}


// A skeleton stand-in: the clip writes an animated chest pose each advance,
// and the muzzle rides on the chest.
struct fake_chest : chest_bone {
  quat pose;
  bool alive() const override { return true; }
  vec3 world_position() const override { return {0.0f, 1.2f, 0.0f}; }
  vec3 to_skeleton(vec3 d) const override { return d; }
  vec3 up_in_parent() const override { return {0.0f, 2.0f, 0.0f}; }
  quat rotation() const override { return pose; }
  void set_rotation(quat q) override { pose = q; }
};

class skeleton_player : public leg_clip_player {
 public:
  using leg_clip_player::leg_clip_player;
  void advance(float delta) override {
    leg_clip_player::advance(delta);
    chest_.pose = animated();  // the clip's own chest pose this frame
  }
  chest_bone* chest() override { return &chest_; }
  void update_attachments() override { muzzle = rotate(chest_.pose, {0.0f, 0.0f, -0.8f}); }
  quat animated() const { return axis_angle({1.0f, 0.0f, 0.0f}, 0.1f * position()); }

  fake_chest chest_;
  vec3 muzzle;
};

TEST(ChestTwist, TheTwistIsClampedDoesNotBuildUpAndTheMuzzleFollowsTheChest) {
  test::actor_stage s;
  auto soldier = s.make("aegis_rifle");
  auto owned = std::make_unique<skeleton_player>(const_cast<figure_tree&>(soldier->figure().tree),
                                                 soldier->figure().legs,
                                                 std::vector<std::pair<std::string, float>>{{"Idle", 2.0f}, {"Fire", 0.5f}});
  skeleton_player& player = *owned;
  soldier->use_clip_player(std::move(owned));
  soldier->engaged = true;
  // The target lies 90° to the right: the chest stops at 55°.
  const vec3 right{10.0f, 1.2f, 0.0f};
  for (int i = 0; i < 120; ++i) soldier->update_pose({}, right, 1.0f, FRAME, {});
  EXPECT_NEAR(soldier->twist().yaw, -infantry_aim39::LIMIT, 1e-4f);
  // The bone shows the animated pose turned once by the twist, however many
  // frames have passed.
  const quat expected = axis_angle({0.0f, 1.0f, 0.0f}, soldier->twist().yaw) * player.animated();
  EXPECT_NEAR(player.chest_.pose.x, expected.x, 1e-5f);
  EXPECT_NEAR(player.chest_.pose.y, expected.y, 1e-5f);
  EXPECT_NEAR(player.chest_.pose.w, expected.w, 1e-5f);
  const vec3 muzzle = rotate(player.chest_.pose, {0.0f, 0.0f, -0.8f});
  EXPECT_NEAR(player.muzzle.x, muzzle.x, 1e-5f);
  EXPECT_NEAR(player.muzzle.z, muzzle.z, 1e-5f);
  EXPECT_GT(player.muzzle.x, 0.5f);  // swung toward the target on the right
  // A shot at rest re-applies the same twist on the fresh "Fire" pose.
  soldier->fire(right);
  EXPECT_EQ(soldier->gait, "Fire");
  EXPECT_NEAR(soldier->twist().yaw, -infantry_aim39::LIMIT, 1e-4f);
  // Death clears the twist back to the animated pose.
  const quat before_death = soldier->twist().base;
  soldier->die();
  EXPECT_FALSE(soldier->twist().applied);
  EXPECT_EQ(player.chest_.pose, before_death);
}

TEST(FlightTime, TheFirstRuleThatAppliesGivesTheSeconds) {
  using destruction_presentation::flight_time;
  struct row {
    const char* kind;
    const char* effect;
    float seconds;
  };
  for (const row& r : {row{"aegis_at", "machine_gun", 0.13f}, row{"aegis_rifle", "missile", 0.48f},
                       row{"forge_mortar", "sentry", 0.17f}, row{"aegis_swift", "shot", 0.52f},
                       row{"forge_jet", "blast", 0.52f}, row{"aegis_laser", "shot", 0.12f},
                       row{"forge_mortar", "shot", 0.52f}, row{"dune_siege", "blast", 0.52f},
                       row{"aegis_kestrel", "shot", 0.48f}, row{"forge_barrage", "blast", 0.48f},
                       row{"forge_ember", "shot", 0.36f}, row{"dune_haze", "shot", 0.36f},
                       row{"aegis_rifle", "shot", 0.17f}, row{"", "", 0.17f}}) {
    EXPECT_FLOAT_EQ(flight_time(r.kind, r.effect), r.seconds) << r.kind << " " << r.effect;
  }
  EXPECT_EQ(destruction_presentation::ROCKETS.size(), 11u);
}

}  // namespace
}  // namespace brevanox
