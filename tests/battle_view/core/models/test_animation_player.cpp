// The hand-advanced clip player: nothing moves without advance, the one-shot
// clips hold their end, cross-fades ramp their weight, seek and speed work.
#include "battle_view/core/models/animation_player.h"

#include <gtest/gtest.h>

namespace brevanox {
namespace {

model_channel slide(float length, float to) {
  model_channel c;
  c.node = 0;
  c.path = channel_path::translation;
  c.times = {0.0f, length};
  c.values = {{0, 0, 0, 0}, {to, 0, 0, 0}};
  return c;
}

std::shared_ptr<const model_file> clips() {
  auto m = std::make_shared<model_file>();
  m->nodes.push_back({"Bone", {}, {}, {1, 1, 1}, {}, -1, -1});
  m->roots = {0};
  for (const auto& [name, length, to] : {std::tuple{"Walk", 1.0f, 1.0f}, std::tuple{"Run", 1.0f, -1.0f},
                                         std::tuple{"Fire", 0.5f, 2.0f}, std::tuple{"Death", 1.0f, 3.0f},
                                         std::tuple{"RESET", 0.0f, 0.0f}, std::tuple{"Idle", 2.0f, 4.0f}}) {
    model_animation a;
    a.name = name;
    a.channels.push_back(slide(length, to));
    a.length = length;
    m->animations.push_back(a);
  }
  return m;
}

float x(const animation_player& p) { return p.poses()[0].translation.x; }

TEST(AnimationPlayer, OnlyResetFireAndDeathPlayOnce) {
  for (const auto& [clip, loops] : {std::pair{"RESET", false}, std::pair{"Fire", false}, std::pair{"Death", false},
                                    std::pair{"Idle", true}, std::pair{"Walk", true}, std::pair{"Aim", true}}) {
    EXPECT_EQ(animation_player::loops(clip), loops) << clip;
  }
  animation_player p(clips());
  p.play("Walk");
  p.advance(1.25f);
  EXPECT_NEAR(p.position(), 0.25f, 1e-5f);
  EXPECT_NEAR(x(p), 0.25f, 1e-5f);
  p.play("Fire");
  p.advance(0.8f);
  EXPECT_FLOAT_EQ(p.position(), 0.5f);
  EXPECT_FLOAT_EQ(x(p), 2.0f);  // holds its last pose
  EXPECT_FALSE(p.playing());
  p.advance(0.3f);
  EXPECT_FLOAT_EQ(x(p), 2.0f);
  p.play("Fire");  // a finished one-shot starts again
  EXPECT_TRUE(p.playing());
  EXPECT_FLOAT_EQ(p.position(), 0.0f);
}

TEST(AnimationPlayer, NothingMovesWithoutAdvanceAndSpeedZeroFreezes) {
  animation_player p(clips());
  EXPECT_EQ(p.current(), "");
  p.play("Missing");
  EXPECT_EQ(p.current(), "");
  p.play("Walk");
  EXPECT_FLOAT_EQ(x(p), 0.0f);
  EXPECT_FLOAT_EQ(p.position(), 0.0f);
  p.advance(0.5f);
  EXPECT_NEAR(x(p), 0.5f, 1e-5f);
  p.set_speed(0.0f);
  p.advance(0.3f);
  EXPECT_NEAR(x(p), 0.5f, 1e-5f);
  p.set_speed(2.0f);
  p.advance(0.1f);
  EXPECT_NEAR(p.position(), 0.7f, 1e-5f);
  p.pause();
  p.advance(0.1f);
  EXPECT_NEAR(p.position(), 0.7f, 1e-5f);
  p.resume();
  p.seek(0.25f);
  EXPECT_NEAR(x(p), 0.25f, 1e-5f);
  p.seek(1.5f);  // a looping clip wraps
  EXPECT_NEAR(p.position(), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(p.length(), 1.0f);
}

TEST(AnimationPlayer, CrossFadeRampsTheNewClipsWeight) {
  animation_player p(clips());
  p.play("Walk");
  p.advance(0.5f);  // Walk at x 0.5
  p.play("Run", 0.1f);
  EXPECT_FLOAT_EQ(p.weight(), 0.0f);
  p.advance(0.05f);  // Walk 0.55, Run -0.05, half way
  EXPECT_NEAR(p.weight(), 0.5f, 1e-5f);
  EXPECT_NEAR(x(p), 0.5f * 0.55f + 0.5f * -0.05f, 1e-4f);
  p.advance(0.05f);
  EXPECT_FLOAT_EQ(p.weight(), 1.0f);
  EXPECT_NEAR(x(p), -0.1f, 1e-4f);
  // The hook overrides a pose after sampling.
  p.after_sample = [](std::vector<node_pose>& poses) { poses[0].translation.y = 9.0f; };
  p.advance(0.0f);
  EXPECT_FLOAT_EQ(p.poses()[0].translation.y, 9.0f);
}

}  // namespace
}  // namespace brevanox
