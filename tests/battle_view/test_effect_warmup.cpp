// The start-up effect warm-up in a real window under a GL context: the
// hidden view exists only until its frame has been drawn, the warm-up
// completes once, leaves nothing behind and can run again, and a host freed
// on the way ends it quietly.
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/effect_shader_warmup.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <map>
#include <memory>
#include <string>

namespace brevanox {
namespace {

class EffectWarmup : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::has_gl_display()) GTEST_SKIP() << "Quick 3D needs a GL display (run under xvfb-run, platform xcb)";
    ASSERT_TRUE(host_.show({720, 1280}));
    screen_ = new QQuickItem(host_.root.item());
    screen_->setSize({720, 1280});
  }

  QQuickItem* warmup_view() const {
    for (QQuickItem* child : screen_->childItems()) {
      if (child->objectName() == QLatin1String(effect_shader_warmup::VIEW_NAME)) return child;
    }
    return nullptr;
  }

  test::ui_host host_;
  QQuickItem* screen_ = nullptr;
};

TEST_F(EffectWarmup, DrawsOnceOutOfSightAndLeavesNothingBehind) {
  std::map<std::string, const plain_material*, std::less<>> kept;
  for (int run = 0; run < 2; ++run) {
    int completions = 0;
    effect_shader_warmup::prepare(screen_, host_.loop, host_.engine, [&] { ++completions; });
    EXPECT_EQ(completions, 0) << "completes only after its frame";
    QQuickItem* view = warmup_view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width() * view->scale(), 64.0);
    const QRectF seen = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    EXPECT_FALSE(seen.intersects(QRectF(0, 0, host_.window.width(), host_.window.height()))) << "out of sight";
    ASSERT_TRUE(host_.wait_until([&] { return completions > 0; })) << run;
    EXPECT_EQ(warmup_view(), nullptr);
    EXPECT_TRUE(screen_->childItems().isEmpty()) << "nothing left under the host";
    // A few more frames: it completed once.
    const auto frames = host_.loop.frames();
    host_.wait_until([&] { return host_.loop.frames() > frames + 3; });
    EXPECT_EQ(completions, 1);
    // The first material of each particle kind stays for the run; a second
    // warm-up draws again but keeps the first ones.
    const auto& keepalive = battle_stage::effect_shader_keepalive();
    for (const char* kind : {"dust", "glow", "spark", "smoke"}) {
      const auto it = keepalive.find(kind);
      ASSERT_NE(it, keepalive.end()) << kind;
      if (run == 0) kept[kind] = it->second.get();
      EXPECT_EQ(it->second.get(), kept[kind]) << kind;
    }
    EXPECT_EQ(keepalive.size(), 4u);
  }
}

TEST_F(EffectWarmup, AHostFreedBeforeTheFrameEndsItQuietly) {
  bool completed = false;
  effect_shader_warmup::prepare(screen_, host_.loop, host_.engine, [&] { completed = true; });
  ASSERT_NE(warmup_view(), nullptr);
  delete screen_;
  screen_ = nullptr;
  const auto frames = host_.loop.frames();
  EXPECT_TRUE(host_.wait_until([&] { return host_.loop.frames() > frames + 4; }));
  EXPECT_FALSE(completed);
}

TEST_F(EffectWarmup, WithoutAHostItCompletesAtOnce) {
  bool completed = false;
  effect_shader_warmup::prepare(nullptr, host_.loop, host_.engine, [&] { completed = true; });
  EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace brevanox
