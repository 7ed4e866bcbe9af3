// The profile badge in a real window: photo or avatar portrait, the name
// right-aligned and cut at its end, the level in the accent colour, the
// children placed for the badge's height, and presses reaching the button.
#include "shell/profile/profile_badge.h"
#include "shell/profile/profile_photo_image.h"
#include "tests/qt/support_app.h"

#include "platform/qt/ui_factory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QStyleHints>
#include <QTest>

namespace brevanox {
namespace {

using nlohmann::json;
using test::count_near;
using test::count_unlike;
using test::ui_host;

const QColor GREEN(20, 200, 40);
const QColor ORANGE(240, 130, 20);
const QColor MAGENTA(230, 20, 220);

QImage _solid(QColor colour, QSize size = {64, 64}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

std::string _photo(QColor colour) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "jpeg").write(_solid(colour, {96, 96}));
  return ProfilePhoto::base64_encode({out.constData(), static_cast<std::size_t>(out.size())});
}

json _card(const std::string& name, const std::string& avatar, const std::string& photo, json level = 7) {
  return json{{"name", name}, {"avatar", avatar}, {"photo", photo}, {"level", level}};
}

const portrait_textures TEXTURES{{"aegis_rifle", _solid(GREEN)}, {"dune_ghost", _solid(ORANGE, {64, 128})}};

// The inside of an item's window rectangle, a few pixels in from its edges.
QRect _inner(const QQuickItem* item, int inset = 3) {
  return ui_host::window_rect(item).toAlignedRect().adjusted(inset, inset, -inset, -inset);
}

// Columns of `area` that hold a pixel unlike the badge's navy.
std::pair<int, int> _ink_columns(const QImage& frame, const QRect& area) {
  int first = -1;
  int last = -1;
  for (int x = area.left(); x <= area.right(); ++x) {
    if (count_unlike(frame, QRect(x, area.top(), 1, area.height()), badge_look::NAVY, 60) > 0) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

TEST(ProfileBadge, ShowsPhotoOrAvatarNameAndLevel) {
  ui_host host;
  QQuickItem* root = host.root.item();
  profile_badge photo_badge(host.controls, root, {322, 18, 370, 80}, QStringLiteral("PlayerProfile"));
  photo_badge.setup(_card("قائد", "dune_ghost", _photo(MAGENTA)), TEXTURES);
  profile_badge avatar_badge(host.controls, root, {322, 140, 370, 80}, QStringLiteral("SeatBadge"));
  avatar_badge.setup(_card("قائد الصحراء الكبير جدا جدا جدا جدا", "dune_ghost", "AAAA", 12.0), TEXTURES, ORANGE);
  profile_badge empty_badge(host.controls, root, {322, 260, 370, 80}, QStringLiteral("EmptyBadge"));
  empty_badge.setup(_card("", "forge_line", ""), TEXTURES);
  ASSERT_TRUE(host.show({720, 1280}));
  const QImage frame = host.grab(QStringLiteral("profile_badges"));

  EXPECT_EQ(root->findChild<QQuickItem*>(QStringLiteral("PlayerProfile")), photo_badge.button());
  EXPECT_EQ(photo_badge.button()->findChild<QQuickItem*>(QStringLiteral("portrait")), photo_badge.portrait());
  EXPECT_EQ(photo_badge.level_label()->property("text").toString(), QStringLiteral("المستوى 7"));
  EXPECT_EQ(avatar_badge.level_label()->property("text").toString(), QStringLiteral("المستوى 12"));
  EXPECT_EQ(empty_badge.caption()->property("text").toString(), QStringLiteral("قائد"));

  // The photo's pixels, not the avatar's.
  const QRect photo_area = _inner(photo_badge.portrait());
  EXPECT_GT(count_near(frame, photo_area, MAGENTA, 40), photo_area.width() * photo_area.height() * 9 / 10);
  EXPECT_EQ(count_near(frame, photo_area, ORANGE, 40), 0);
  // An invalid photo falls back to the avatar, its aspect kept: a tall
  // picture fills the middle of the square only.
  const QRect avatar_area = _inner(avatar_badge.portrait());
  EXPECT_GT(count_near(frame, avatar_area, ORANGE, 30), avatar_area.width() * avatar_area.height() / 3);
  EXPECT_EQ(count_near(frame, avatar_area.adjusted(0, 0, -avatar_area.width() * 4 / 5, 0), ORANGE, 30), 0);
  // An avatar without a texture leaves the portrait empty: the frame's own
  // fill, as beside it in the same row (the frame shades from top to bottom).
  const QRect empty_area = _inner(empty_badge.portrait());
  int unlike_fill = 0;
  for (int y = empty_area.top(); y <= empty_area.bottom(); ++y) {
    const QColor fill = frame.pixelColor(empty_area.right() + 40, y);
    unlike_fill += count_unlike(frame, QRect(empty_area.left(), y, empty_area.width(), 1), fill, 12);
  }
  EXPECT_EQ(unlike_fill, 0);

  // Names are drawn, right-aligned; a long one is cut at its end and still
  // starts at the right edge, as Arabic reads.
  for (const profile_badge* badge : {&photo_badge, &avatar_badge, &empty_badge}) {
    const QRect caption = _inner(badge->caption(), 1);
    const auto [first, last] = _ink_columns(frame, caption);
    ASSERT_GE(first, 0) << "caption blank";
    EXPECT_GE(last, caption.right() - 4);
  }
  EXPECT_GT(_ink_columns(frame, _inner(photo_badge.caption(), 1)).first,
            _inner(photo_badge.caption(), 1).center().x())
      << "a short name keeps to the right";
  EXPECT_TRUE(avatar_badge.caption()->property("truncated").toBool());
  EXPECT_FALSE(photo_badge.caption()->property("truncated").toBool());
  // The level line wears the accent colour.
  EXPECT_GT(count_near(frame, _inner(photo_badge.level_label(), 1), badge_look::GOLD, 50), 20);
  EXPECT_GT(count_near(frame, _inner(avatar_badge.level_label(), 1), ORANGE, 50), 20);
  EXPECT_EQ(count_near(frame, _inner(avatar_badge.level_label(), 1), badge_look::GOLD, 50), 0);
}

TEST(ProfileBadge, ArrangesForItsHeightAndPassesPressesToTheButton) {
  ui_host host;
  profile_badge badge(host.controls, host.root.item(), {100, 100, 370, 60});
  badge.setup(json::object(), TEXTURES);
  int presses = 0;
  ASSERT_TRUE(ui_factory::on_clicked(badge.button(), [&] { ++presses; }));
  ASSERT_TRUE(host.show({720, 1280}));
  EXPECT_EQ(badge.portrait()->width(), 44);
  EXPECT_EQ(badge.portrait()->height(), 44);
  EXPECT_EQ(badge.portrait()->x(), 10);
  EXPECT_EQ(badge.portrait()->y(), 8);
  EXPECT_EQ(badge.caption()->x(), 64);
  EXPECT_EQ(badge.caption()->width(), 370 - 44 - 34);
  EXPECT_EQ(badge.caption()->y(), 10);  // 0.15 × 60 is below 10
  EXPECT_EQ(badge.level_label()->property("text").toString(), QStringLiteral("المستوى 1"));

  badge.button()->setHeight(120);
  EXPECT_EQ(badge.portrait()->width(), 80);
  EXPECT_EQ(badge.portrait()->y(), 20);
  EXPECT_DOUBLE_EQ(badge.caption()->y(), 18);
  EXPECT_DOUBLE_EQ(badge.caption()->height(), 0.42 * 120);
  EXPECT_DOUBLE_EQ(badge.level_label()->y(), 0.53 * 120);

  ASSERT_TRUE(host.wait_until([&] { return badge.portrait()->height() == 80; }));
  host.click(badge.portrait());
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);  // two presses, not a double click
  host.click(badge.caption());
  EXPECT_EQ(presses, 2);
  const QImage frame = host.grab(QStringLiteral("profile_badge_default"));
  const QRect portrait = _inner(badge.portrait());
  EXPECT_GT(count_near(frame, portrait, GREEN, 30), portrait.width() * portrait.height() * 9 / 10)
      << "no avatar given: the first avatar";
  badge.button()->setWidth(100);
  EXPECT_EQ(badge.caption()->width(), 40);
}


// The badge wears the navy frame of every navy button: drawn beside a plain
// button of that skin and size, its edges are the same pixels.
TEST(ProfileBadge, WearsTheNavyFrameOfTheStyle) {
  ui_host host;
  QQuickItem* root = host.root.item();
  profile_badge badge(host.controls, root, {40, 40, 370, 80}, QStringLiteral("PlayerProfile"));
  badge.setup(_card("", "aegis_rifle", ""), TEXTURES);
  QQuickItem* plain = host.controls.button(root, {40, 200, 370, 80}, QString(), [] {}, QStringLiteral("Plain"));
  ASSERT_NE(plain, nullptr);
  holo_theme30::skin(plain, QStringLiteral("navy"));
  ASSERT_TRUE(host.show({720, 1280}));
  const QImage frame = host.grab(QStringLiteral("profile_badge_frame"));
  const QRect a = ui_host::window_rect(badge.button()).toAlignedRect();
  const QRect b = ui_host::window_rect(plain).toAlignedRect();
  ASSERT_EQ(a.size(), b.size());
  // The top and bottom bands and the right end hold no portrait or text.
  int compared = 0;
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const bool edge = y < 6 || y >= a.height() - 6 || x >= a.width() - 8;
      if (!edge) continue;
      ++compared;
      const QColor p = frame.pixelColor(a.topLeft() + QPoint(x, y));
      const QColor q = frame.pixelColor(b.topLeft() + QPoint(x, y));
      if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 24) ++differing;
    }
  EXPECT_LT(differing, compared / 50) << differing << " of " << compared;
}

}  // namespace
}  // namespace brevanox
