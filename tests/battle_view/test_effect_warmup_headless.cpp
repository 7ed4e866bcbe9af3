// The effect warm-up on the offscreen platform, where Quick 3D draws
// nothing: it completes at once and adds nothing to its host.
#include "battle_view/effect_shader_warmup.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace brevanox {
namespace {

// Before the test environment makes the application.
[[maybe_unused]] const bool OFFSCREEN = qputenv("QT_QPA_PLATFORM", "offscreen");

TEST(EffectWarmupHeadless, CompletesAtOnceAndAddsNothing) {
  test::ui_host host;
  ASSERT_TRUE(effect_shader_warmup::headless());
  QQuickItem screen(host.root.item());
  int completions = 0;
  effect_shader_warmup::prepare(&screen, host.loop, host.engine, [&] { ++completions; });
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(screen.childItems().isEmpty());
  EXPECT_TRUE(screen.children().isEmpty());
}

}  // namespace
}  // namespace brevanox
