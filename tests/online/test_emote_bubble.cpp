// The emote bubble on its own: the name it shows, plain text only, the exact
// 3.0 s life of both motions counted in frames, a bad id finishing once, and
// a second setup restarting a running bubble.
#include "online/emote_bubble.h"
#include "support_app.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <cmath>

namespace brevanox {
namespace {

// Looks a child up by its object name; findChild gives null when no child of that type has it,
// which is what the icon check below relies on.
QQuickItem* part(emote_bubble& bubble, const char* name) { return bubble.findChild<QQuickItem*>(name); }

// Checks the cleaning rule twice for each row, once through the static clean_name and once through
// a bubble that was set up, so the two cannot drift apart.
TEST(EmoteBubble, ShowsACleanedNameAsPlainText) {
  struct Case {
    QString given;
    QString shown;
  };
  // Eight characters over the limit: 40 go in and the first row expects 32 back.
  const QString forty = QString(40, QChar(0x0645));  // م × 40
  // A name that is empty, or holds nothing but white space and line separators, falls back to the
  // default name. Inner breaks become one space and the outer ones go, so a tab, a word, a
  // newline, a word and U+2028 come out as two words with one space between them.
  const Case cases[] = {
      {forty, QString(32, QChar(0x0645))},
      {QStringLiteral(" \n\r\t\u2028\u2029 "), QStringLiteral("لاعب")},
      {QString(), QStringLiteral("لاعب")},
      {QStringLiteral("\tسامي\nالأول\u2028"), QStringLiteral("سامي الأول")},
      // Markup and direction marks are only characters of the name.
      {QStringLiteral("<b>قائد</b>"), QStringLiteral("<b>قائد</b>")},
      {QStringLiteral("\u202eقائد\u200f"), QStringLiteral("\u202eقائد\u200f")},
      // A character beyond the 16-bit range counts once and is never split.
      {QString(31, QChar('a')) + QString::fromUcs4(U"\U0001F600\U0001F600"),
       QString(31, QChar('a')) + QString::fromUcs4(U"\U0001F600")},
  };
  test::ui_host host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.toStdString());
    EXPECT_EQ(emote_bubble::clean_name(c.given), c.shown);
    emote_bubble bubble(host.controls, host.loop, host.root.item());
    ASSERT_TRUE(bubble.setup(c.given, QStringLiteral("wave"), QColor(0xe9, 0x92, 0x78)));
    EXPECT_EQ(bubble.shown_name(), c.shown);
    EXPECT_EQ(bubble.shown_title(), QStringLiteral("أهلاً!"));
    EXPECT_EQ(bubble.accent_color(), QColor(0xe9, 0x92, 0x78));
    EXPECT_NE(part(bubble, "BubbleIcon"), nullptr);
  }
}

// The life is counted in time, not frames, so the same 3.0 s must hold at any step size and in
// both motions.
TEST(EmoteBubble, LivesExactlyThreeSecondsInBothMotions) {
  struct Case {
    bool reduced;
    double step;
  };
  // These steps make 180, 180, 90, 60 and 432 frames.
  const Case cases[] = {{false, 1.0 / 60}, {true, 1.0 / 60}, {false, 1.0 / 30}, {true, 0.05}, {false, 1.0 / 144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reduced " << c.reduced << " step " << c.step);
    test::ui_host host;
    // Made with new and held by no smart pointer, because the bubble deletes itself once it has
    // finished; an owner here would delete it a second time.
    auto* bubble = new emote_bubble(host.controls, host.loop, host.root.item());
    int finished = 0;
    QObject::connect(bubble, &emote_bubble::finished, [&finished] { ++finished; });
    ASSERT_TRUE(bubble->setup(QStringLiteral("ليلى"), QStringLiteral("heart"), emote_bubble::CYAN, c.reduced));
    // Rounded, not truncated: 3.0 divided by a binary fraction such as 1.0 / 60 may land just
    // under the whole number, and a plain cast would then lose a frame.
    const auto frames = static_cast<int>(std::llround(3.0 / c.step));
    QPointer<emote_bubble> alive(bubble);
    // One frame short of the full life: the bubble must still be visible and must not have
    // reported its end.
    for (int i = 0; i < frames - 1; ++i) host.loop.advance(c.step);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(alive && alive->isVisible());
    host.loop.advance(c.step);
    EXPECT_EQ(finished, 1);
    for (int i = 0; i < 10; ++i) host.loop.advance(c.step);
    EXPECT_EQ(finished, 1);
    // No event loop runs in the test, so a deferred delete would stay queued; delivering it by
    // hand lets the QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the bubble removes itself";
  }
}

// Samples the pose as a pure function of time, without a bubble or a clock. The pop overshoots to
// 1.06 at 0.24 s, rests at exactly 1.0 in the middle, and drifts up to a lift of -12 while it
// fades out.
TEST(EmoteBubble, MotionStartsSmallAndLowAndEndsFaded) {
  const auto start = emote_bubble::pose(0.0, false);
  EXPECT_DOUBLE_EQ(start.opacity, 0.0);
  EXPECT_DOUBLE_EQ(start.scale, 0.76);
  EXPECT_DOUBLE_EQ(start.lift, 10.0);
  const auto popped = emote_bubble::pose(0.24, false);
  EXPECT_NEAR(popped.scale, 1.06, 1e-9);
  EXPECT_NEAR(popped.lift, 0.0, 1e-9);
  const auto held = emote_bubble::pose(1.5, false);
  EXPECT_DOUBLE_EQ(held.opacity, 1.0);
  EXPECT_DOUBLE_EQ(held.scale, 1.0);
  EXPECT_DOUBLE_EQ(held.icon_angle, 0.0);
  const auto end = emote_bubble::pose(3.0, false);
  EXPECT_NEAR(end.opacity, 0.0, 1e-9);
  EXPECT_NEAR(end.lift, -12.0, 1e-9);
  EXPECT_NEAR(emote_bubble::pose(0.14, false).icon_angle, -0.12, 1e-9);
  // Reduced motion only fades.
  for (double t : {0.0, 0.1, 1.0, 2.8}) {
    const auto p = emote_bubble::pose(t, true);
    EXPECT_DOUBLE_EQ(p.scale, 1.0);
    EXPECT_DOUBLE_EQ(p.lift, 0.0);
    EXPECT_DOUBLE_EQ(p.icon_angle, 0.0);
  }
}

TEST(EmoteBubble, ABadIdShowsNothingAndFinishesOnceInTheTree) {
  test::ui_host host;
  // The last id differs from a real one by its capital letter alone, so ids are matched by case.
  for (const QString& id : {QStringLiteral("dance"), QString(), QStringLiteral("Wave")}) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_TRUE(emote_bubble::icon(id.toStdString()).isNull());
    // Without a parent item the end has to be held back: the frame below must not report it, and
    // the signal comes after the bubble enters the tree.
    auto* bubble = new emote_bubble(host.controls, host.loop);  // not in the tree yet
    int finished = 0;
    QObject::connect(bubble, &emote_bubble::finished, [&finished] { ++finished; });
    EXPECT_FALSE(bubble->setup(QStringLiteral("x"), id));
    EXPECT_FALSE(bubble->isVisible());
    host.loop.advance(0.016);
    EXPECT_EQ(finished, 0) << "outside the tree it waits";
    QPointer<emote_bubble> alive(bubble);
    bubble->setParentItem(host.root.item());
    // Three frames where one could do, to show that the signal is not repeated.
    for (int i = 0; i < 3; ++i) host.loop.advance(0.016);
    EXPECT_EQ(finished, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
  }
  for (const std::string_view id : emote_catalog::IDS) EXPECT_EQ(emote_bubble::icon(id).size(), QSize(76, 76)) << id;
}

TEST(EmoteBubble, ASecondSetupRestartsWithTheNewContent) {
  test::ui_host host;
  auto* bubble = new emote_bubble(host.controls, host.loop, host.root.item());
  int finished = 0;
  QObject::connect(bubble, &emote_bubble::finished, [&finished] { ++finished; });
  ASSERT_TRUE(bubble->setup(QStringLiteral("أ"), QStringLiteral("fire")));
  // 120 frames are 2 s of the first life. If the second setup did not reset the clock, the bubble
  // would end 60 frames later, in the middle of the next loop.
  for (int i = 0; i < 120; ++i) host.loop.advance(1.0 / 60);
  ASSERT_TRUE(bubble->setup(QStringLiteral("ب"), QStringLiteral("rocket")));
  EXPECT_DOUBLE_EQ(bubble->elapsed(), 0.0);
  EXPECT_EQ(bubble->shown_title(), QStringLiteral("انطلق!"));
  EXPECT_EQ(bubble->shown_name(), QStringLiteral("ب"));
  // 179 frames and then one more make 180, a whole new life counted from the second setup.
  for (int i = 0; i < 179; ++i) host.loop.advance(1.0 / 60);
  EXPECT_EQ(finished, 0);
  host.loop.advance(1.0 / 60);
  EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace brevanox
