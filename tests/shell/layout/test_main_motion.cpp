// Page reveals, pulses and fades stepped frame by frame, and where the
// keyboard focus lands.
#include "platform/qt/platform_features.h"
#include "shell/controller/main.h"
#include "shell/layout/ui_experience.h"
#include "support_app.h"
#include "support_game_host.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace brevanox {
namespace {

using test::game_host;
using test::pages;

void step(game_host& host, double seconds) {
  for (double t = 0; t < seconds; t += 1.0 / 60.0) host.frame(1.0 / 60.0);
}

std::vector<QQuickItem*> revealed(main& game) {
  std::vector<QQuickItem*> out;
  for (QQuickItem* c : game.ui()->childItems())
    if (c->objectName() != "MenuBackdrop" && c->objectName() != "MenuShade") out.push_back(c);
  return out;
}

struct motion_host {
  pages p;
  game_host host{{}, [this](main& g) { p.install(g); }};
  main& game = *host.game;
  ui_experience& motion = *game.ui_experience;
  motion_host() {
    EXPECT_TRUE(host.show({540, 960}));
    host.window.requestActivate();
    // A loaded display server (sanitizer runs in parallel) can take a while.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&host.window, 20000));
  }
  QQuickItem* focused() const { return motion.focused_control(); }
};

TEST(PageMotion, OnlyTheLastPageOfAFrameIsRevealedAndFocused) {
  motion_host m;
  m.game.show_page("audio");
  m.game.show_page("about");
  m.host.frame();
  ASSERT_FALSE(m.motion.page_controls.empty());
  for (const auto& pc : m.motion.page_controls) EXPECT_EQ(pc.control->parentItem(), m.game.ui());
  ASSERT_NE(m.focused(), nullptr);
  EXPECT_EQ(m.focused()->objectName(), "About");
  QQuickItem* title = m.host.find("Title");
  EXPECT_NEAR(title->opacity(), 0.68, 1e-9);
  step(m.host, 0.5);
  EXPECT_DOUBLE_EQ(title->opacity(), 1.0);
  EXPECT_TRUE(m.motion.page_tween.empty());

  // A battle-like screen ends the motion at once and takes no focus.
  m.game.show_page("help");
  m.host.frame(0.05);
  m.game._clear("battle");
  m.host.frame();
  EXPECT_TRUE(m.motion.page_controls.empty());
  EXPECT_TRUE(m.motion.page_tween.empty());
  EXPECT_EQ(m.focused(), nullptr);
}

TEST(PageMotion, StillSettingsShowPagesAtOnceButPlaceFocus) {
  for (int still = 0; still < 3; ++still) {
    motion_host m;
    auto& d = *m.game.display_settings;
    d.reduce_motion = still == 0;
    d.compatibility = still == 1;
    d.quality = still == 2 ? 0 : 1;
    m.game.show_page("audio");
    m.host.frame();
    for (QQuickItem* c : revealed(m.game)) EXPECT_DOUBLE_EQ(c->opacity(), 1.0) << still;
    EXPECT_TRUE(m.motion.page_tween.empty());
    ASSERT_NE(m.focused(), nullptr) << still;
    QQuickItem* mark = m.host.find("Title");
    m.motion.selection(mark);
    m.motion.preview_changed(mark);
    EXPECT_DOUBLE_EQ(mark->scale(), 1.0);
    EXPECT_DOUBLE_EQ(mark->opacity(), 1.0);
  }
}

TEST(PageMotion, FadesReturnToTheirOwnOpacityAndPulsesToTheirOwnScale) {
  motion_host m;
  m.game.page_builders["help"] = [](main& g) {
    g._label("نصف", {100, 300, 520, 60})->setObjectName("Half");
    g._button("زر", {100, 600, 520, 70}, {}, true, "Only");
    g.ui()->findChild<QQuickItem*>("Half")->setOpacity(0.5);
  };
  m.game.show_page("help");
  m.host.frame();
  QQuickItem* half = m.host.find("Half");
  EXPECT_NEAR(half->opacity(), 0.34, 1e-9);
  step(m.host, 0.5);
  EXPECT_NEAR(half->opacity(), 0.5, 1e-9);

  // A second pulse starts from the scale before the first.
  QQuickItem* mark = m.host.find("Only");
  m.motion.selection(mark);
  step(m.host, 0.05);
  EXPECT_GT(mark->scale(), 0.8);
  m.motion.selection(mark);
  EXPECT_NEAR(mark->scale(), 0.8, 1e-9);
  step(m.host, 0.1);
  EXPECT_GT(mark->scale(), 1.0);  // the overshoot
  step(m.host, 0.3);
  EXPECT_DOUBLE_EQ(mark->scale(), 1.0);
  EXPECT_TRUE(m.motion.accents.empty());

  // Reduced motion switched on mid-reveal: full opacity at once.
  m.game.show_page("audio");
  m.host.frame();
  m.host.frame(0.05);
  m.game.display_settings->reduce_motion = true;
  m.motion.settings_changed();
  for (QQuickItem* c : revealed(m.game)) EXPECT_DOUBLE_EQ(c->opacity(), 1.0);
}

TEST(PageMotion, FocusFollowsTheKeyboardAndReturnsWithAParkedPage) {
  motion_host m;
  m.game.show_page("audio");
  m.host.frame();
  QQuickItem* help = m.host.find("Help");
  help->forceActiveFocus(Qt::TabFocusReason);
  m.game.show_page("about");
  m.host.frame();
  EXPECT_EQ(m.focused()->objectName(), "About");
  m.host.key(Qt::Key_Escape);
  m.host.frame();
  ASSERT_EQ(m.game.screen, "audio");
  EXPECT_EQ(m.focused(), help);

  // A path that no longer resolves falls back to the default button.
  help->setVisible(false);
  m.game.show_page("about");
  m.host.frame();
  m.host.key(Qt::Key_Escape);
  m.host.frame();
  ASSERT_NE(m.focused(), nullptr);
  EXPECT_NE(m.focused(), help);
}

TEST(PageMotion, TouchDevicesFocusOnlyAfterAKeyPress) {
  platform_features::Overrides o = platform_features::overrides();
  o.mobile = true;
  platform_features::set_overrides(o);
  {
    motion_host m;
    EXPECT_FALSE(m.motion.keyboard_navigation);
    m.game.show_page("audio");
    m.host.frame();
    EXPECT_EQ(m.focused(), nullptr);
    QTest::keyClick(&m.host.window, Qt::Key_Tab);
    EXPECT_TRUE(m.motion.keyboard_navigation);
    m.game.show_page("help");
    m.host.frame();
    EXPECT_NE(m.focused(), nullptr);
    QTest::mousePress(&m.host.window, Qt::LeftButton, {}, QPoint(5, 900));
    QTest::mouseRelease(&m.host.window, Qt::LeftButton, {}, QPoint(5, 900));
    EXPECT_FALSE(m.motion.keyboard_navigation);
  }
  o.mobile.reset();
  platform_features::set_overrides(o);
}

}  // namespace
}  // namespace brevanox
