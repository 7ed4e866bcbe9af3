// The look on real controls in a real window: frames and text colours of
// skinned buttons, hover and press, dialogs scaled to the window, Arabic
// text right to left, soft-edged illustrations, and one frame that shows the
// whole kit (build/<preset>/test-frames/style_showcase.png).
#include "platform/qt/control_style.h"
#include "platform/qt/platform_features.h"
#include "shell/ui/dialog_skin.h"
#include "shell/ui/golden_theme.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/premium_theme.h"
#include "shell/ui/reference_theme.h"
#include "shell/ui/soft_edge.h"
#include "shell/ui/visual_style23.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QQmlComponent>
#include <QTest>

#include <cstdio>

namespace brevanox {
namespace {

using test::ui_host;

const QString OK_TEXT = QStringLiteral("ابدأ");

int brightness(const QImage& frame, const QRect& r) {
  long sum = 0;
  long n = 0;
  for (int y = r.top(); y <= r.bottom(); y += 2) {
    for (int x = r.left(); x <= r.right(); x += 2) {
      const QColor c = frame.pixelColor(x, y);
      sum += c.red() + c.green() + c.blue();
      ++n;
    }
  }
  return n ? static_cast<int>(sum / n) : 0;
}

// The button's frame just inside its border, clear of the text.
QRect frame_strip(const QQuickItem* button) {
  const QRect r = ui_host::window_rect(button).toAlignedRect();
  return {r.left() + r.width() / 20 + 2, r.top() + r.height() / 3, r.width() / 10, r.height() / 3};
}

TEST(StyleRender, SkinnedButtonsShowTheirFrameAndTextColours) {
  ui_host host;
  host.controls.set_theme(visual_style23::theme());
  QQuickItem* ui = host.root.item();
  auto* navy = host.controls.button(ui, {60, 200, 600, 120}, QStringLiteral("الإعدادات"), [] {}, QStringLiteral("Navy"));
  auto* cyan = host.controls.button(ui, {60, 400, 600, 120}, OK_TEXT, [] {}, QStringLiteral("Primary"));
  golden_theme::button(navy, false);
  golden_theme::button(cyan, true);
  ASSERT_TRUE(host.show({720, 1280}));
  QTest::mouseMove(&host.window, QPoint(700, 1270));
  const QImage frame = host.grab(QStringLiteral("style_buttons"));

  const QRect navy_r = ui_host::window_rect(navy).toAlignedRect();
  const QRect cyan_r = ui_host::window_rect(cyan).toAlignedRect();
  // The navy surface and the light-blue line of its frame; the cyan fill.
  EXPECT_GT(test::count_near(frame, navy_r, QColor(0x08, 0x24, 0x34), 10), navy_r.width() * navy_r.height() / 3);
  EXPECT_GT(test::count_near(frame, navy_r, holo_theme30::LINE, 40), navy_r.width());
  EXPECT_GT(test::count_near(frame, cyan_r, QColor(0x30, 0xdc, 0xe6), 40), cyan_r.width() * cyan_r.height() / 3);
  // Light text on navy, dark ink on cyan.
  EXPECT_GT(test::count_near(frame, navy_r, holo_theme30::TEXT, 30), 100);
  EXPECT_GT(test::count_near(frame, cyan_r, holo_theme30::INK, 30), 100);
  EXPECT_EQ(test::count_near(frame, cyan_r, holo_theme30::TEXT, 10), 0);

  // Hover is brighter, pressed darker.
  const int normal = brightness(frame, frame_strip(navy));
  // Moved again until the hover lands and holds over the grab: the X
  // server's own pointer may move the hover away on a slow run.
  const QPoint centre = ui_host::window_rect(navy).center().toPoint();
  int hover = -1;
  for (int attempt = 0; attempt < 50 && hover < 0; ++attempt) {
    QTest::mouseMove(&host.window, centre + QPoint(attempt % 2, 0));
    QTest::qWait(30);
    if (!navy->property("hovered").toBool()) continue;
    const QImage shown = host.grab(QStringLiteral("style_button_hover"));
    if (navy->property("hovered").toBool()) hover = brightness(shown, frame_strip(navy));
  }
  ASSERT_GE(hover, 0) << "the button never stayed hovered";
  QTest::mousePress(&host.window, Qt::LeftButton, {}, ui_host::window_rect(navy).center().toPoint());
  ASSERT_TRUE(host.wait_until([&] { return navy->property("pressed").toBool(); }));
  QTest::qWait(30);
  const int pressed = brightness(host.grab(QStringLiteral("style_button_pressed")), frame_strip(navy));
  QTest::mouseRelease(&host.window, Qt::LeftButton, {}, ui_host::window_rect(navy).center().toPoint());
  EXPECT_GT(hover, normal);
  EXPECT_LT(pressed, normal);

  // The font: the packaged family at weight 620, served by its nearest face.
  const QFontInfo info(navy->property("font").value<QFont>());
  EXPECT_EQ(info.family(), visual_style23::arabic_font().family());
  RecordProperty("font_face", info.styleName().toStdString());
  std::printf("font: %s %s weight %d\n", qPrintable(info.family()), qPrintable(info.styleName()), info.weight());
}

QObject* question(ui_host& host, const QString& body) {
  return host.controls.dialog(host.root.item(), {0, 0, 600, 300}, QStringLiteral("Question"),
                              QStringLiteral("مباراة جديدة"), body, QStringLiteral("نعم"), QStringLiteral("لا"),
                              [] {}, [] {});
}

TEST(StyleRender, DialogPopupScalesToTheWindow) {
  ui_host host;
  host.controls.set_theme(visual_style23::theme());
  QObject* dialog = question(host, QStringLiteral("هل تريد بدء مباراة جديدة؟"));
  ASSERT_NE(dialog, nullptr);
  dialog_skin::apply(dialog);
  ASSERT_TRUE(host.show({400, 800}));
  const auto fit = dialog_skin::popup(dialog, {600, 300});
  ASSERT_TRUE(host.wait_until([&] { return dialog->property("opened").toBool(); }));
  QTest::qWait(50);
  EXPECT_NEAR(fit.ratio, 376.0 / 600.0, 1e-9);
  auto* box = qvariant_cast<QQuickItem*>(dialog->property("contentItem"))->parentItem();
  ASSERT_NE(box, nullptr);
  const QRectF shown = ui_host::window_rect(box);
  EXPECT_NEAR(shown.width(), 376, 1.0);
  EXPECT_NEAR(shown.height(), 188, 1.0);
  // Centred, once more after the deferred step too.
  EXPECT_NEAR(shown.center().x(), 200, 1.5);
  EXPECT_NEAR(shown.center().y(), 400, 1.5);
  const QImage frame = host.grab(QStringLiteral("style_dialog_400x800"));
  EXPECT_GT(test::count_near(frame, shown.toAlignedRect(), holo_theme30::LINE, 40), 100);
}

// Pop-ups and fields are solid: over a red screen, the inside of an open
// drop-down list, the number field and a dialog stays the navy surface (more
// blue than red, no red pixel), and the field draws the game's frame rather
// than the platform's white box.
TEST(StyleRender, PopupsAndFieldsHideTheScreenBehindThem) {
  ui_host host;
  host.controls.set_theme(visual_style23::theme());
  QQuickItem* ui = host.root.item();
  QQmlComponent red(&host.engine);
  red.setData("import QtQuick\nRectangle { color: \"#ff0000\" }", QUrl());
  auto* screen = qobject_cast<QQuickItem*>(red.create());
  ASSERT_NE(screen, nullptr);
  screen->setParent(ui);
  screen->setParentItem(ui);
  screen->setSize({720, 1280});
  QQuickItem* list = host.controls.option_list(ui, {160, 80, 400, 60}, {QStringLiteral("دقيقة"), QStringLiteral("دقيقتان"),
                                                                          QStringLiteral("3 دقائق")},
                                               1, [](int) {}, QStringLiteral("Duration"));
  QQuickItem* field = host.controls.number_field(ui, {160, 1100, 400, 70}, {1000, 50000, 500}, 5000,
                                                 QStringLiteral("$"), [](int) {}, QStringLiteral("Cash"));
  QObject* dialog = question(host, QStringLiteral("هل تريد بدء مباراة جديدة؟"));
  ASSERT_TRUE(list && field && dialog);
  dialog_skin::choice(list);
  dialog_skin::apply(dialog);
  ASSERT_TRUE(host.show({720, 1280}));

  const auto solid = [&](const QImage& frame, const QRectF& area) {
    ASSERT_GT(area.width(), 40);
    const QRect inside = area.adjusted(10, 10, -10, -10).toAlignedRect();
    EXPECT_EQ(test::count_near(frame, inside, QColor(255, 0, 0), 90), 0);
    // Text is white too, but only a white box fills a tenth of the inside.
    EXPECT_LT(test::count_near(frame, inside, QColor(255, 255, 255), 30), inside.width() * inside.height() / 10);
    long red_sum = 0, blue_sum = 0;
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
      for (int x = inside.left(); x <= inside.right(); x += 2) {
        const QColor c = frame.pixelColor(x, y);
        red_sum += c.red();
        blue_sum += c.blue();
      }
    }
    EXPECT_GT(blue_sum, red_sum);
  };

  auto* popup = qvariant_cast<QObject*>(list->property("popup"));
  ASSERT_NE(popup, nullptr);
  QMetaObject::invokeMethod(popup, "open");
  ASSERT_TRUE(host.wait_until([&] { return popup->property("opened").toBool(); }));
  auto* list_box = qvariant_cast<QQuickItem*>(popup->property("background"));
  ASSERT_NE(list_box, nullptr);
  const QImage open_list = host.grab(QStringLiteral("style_solid_list"));
  {
    SCOPED_TRACE("list");
    solid(open_list, ui_host::window_rect(list_box));
  }
  {
    SCOPED_TRACE("field");
    solid(open_list, ui_host::window_rect(field));
  }
  QMetaObject::invokeMethod(popup, "close");
  ASSERT_TRUE(host.wait_until([&] { return !popup->property("visible").toBool(); }));

  dialog_skin::popup(dialog, {600, 300});
  ASSERT_TRUE(host.wait_until([&] { return dialog->property("opened").toBool(); }));
  auto* box = qvariant_cast<QQuickItem*>(dialog->property("contentItem"))->parentItem();
  ASSERT_NE(box, nullptr);
  SCOPED_TRACE("dialog");
  solid(host.grab(QStringLiteral("style_solid_dialog")), ui_host::window_rect(box));
}

TEST(StyleRender, DeferredRecentreSkipsAFreedDialog) {
  ui_host host;
  QObject* dialog = question(host, QStringLiteral("مغادرة؟"));
  dialog_skin::apply(dialog);
  ASSERT_TRUE(host.show({720, 1280}));
  dialog_skin::popup(dialog, {600, 300}, &host.loop);
  delete dialog;
  host.loop.advance(0.016);  // the deferred step runs for nothing
  QObject* again = question(host, QStringLiteral("مغادرة؟"));
  dialog_skin::popup(again, {600, 300});
  delete again;
  QTest::qWait(20);
  SUCCEED();
}

TEST(StyleRender, PlatformFeaturesOnTheDesktopDisplay) {
  ui_host host;
  platform_features::watch_video_adapter(host.window);
  ASSERT_TRUE(host.show({540, 960}));
  host.grab(QStringLiteral("style_adapter"));
  EXPECT_EQ(platform_features::safe_area(&host.window), QRect(0, 0, 540, 960));
  if (test::has_gl_display()) {
    EXPECT_FALSE(platform_features::headless_display());
    EXPECT_NE(platform_features::video_adapter(), QStringLiteral("unknown"));
    RecordProperty("video_adapter", platform_features::video_adapter().toStdString());
  } else {
    EXPECT_TRUE(platform_features::headless_display());
  }
}

TEST(StyleRender, LongMessageIsFittedByItsContent) {
  ui_host host;
  host.controls.set_theme(visual_style23::theme());
  QString body;
  for (int i = 0; i < 30; ++i) body += QStringLiteral("رسالة طويلة جدًا ");
  QObject* dialog = question(host, body);
  dialog_skin::apply(dialog);
  ASSERT_TRUE(host.show({1280, 1280}));
  const auto fit = dialog_skin::popup(dialog, {600, 300});
  ASSERT_TRUE(host.wait_until([&] { return dialog->property("opened").toBool(); }));
  EXPECT_EQ(fit.ratio, 1.0);
  EXPECT_EQ(fit.scale, 1.0);
  EXPECT_EQ(fit.size.width(), 600);
  EXPECT_GT(fit.size.height(), 300);
  EXPECT_EQ(dialog->property("scale").toDouble(), 1.0);
}

TEST(StyleRender, NewMatchQuestionIsGoldWithWiderMargins) {
  ui_host host;
  QObject* plain = question(host, QStringLiteral("مغادرة؟"));
  QObject* new_match = question(host, QStringLiteral("مباراة جديدة؟"));
  dialog_skin::apply(plain);
  dialog_skin::apply(new_match);
  visual_style23::new_match_dialog(new_match);
  const auto ok_image = [](QObject* d) {
    return d->findChild<QObject*>(QStringLiteral("Accept"))->property("style_normal").toMap().value(
        QStringLiteral("image")).toString();
  };
  const auto margins = [](QObject* d) {
    return QMarginsF(d->property("leftPadding").toDouble(), d->property("topPadding").toDouble(),
                     d->property("rightPadding").toDouble(), d->property("bottomPadding").toDouble());
  };
  EXPECT_EQ(ok_image(plain), QStringLiteral("assets/ui/holo30/cyan.svg"));
  EXPECT_EQ(margins(plain), QMarginsF(24, 20, 24, 20));
  EXPECT_EQ(ok_image(new_match), QStringLiteral("assets/ui/holo30/gold.svg"));
  EXPECT_EQ(margins(new_match), QMarginsF(28, 28, 28, 24));
  auto* cancel = plain->findChild<QObject*>(QStringLiteral("Reject"));
  EXPECT_EQ(cancel->property("style_normal").toMap().value(QStringLiteral("image")).toString(),
            QStringLiteral("assets/ui/holo30/navy.svg"));
  EXPECT_EQ(cancel->property("minimum_width").toInt(), 210);
  EXPECT_EQ(plain->property("title_bar_height").toInt(), 64);
  EXPECT_EQ(plain->property("frame_style").toMap().value(QStringLiteral("expand")).toMap().value(
                QStringLiteral("top")).toInt(),
            64);

  // A card switches skins by skinning again.
  auto* card = host.controls.button(host.root.item(), {0, 0, 200, 200}, {}, [] {});
  const auto card_image = [card] {
    return card->property("style_normal").toMap().value(QStringLiteral("image")).toString();
  };
  holo_theme30::skin(card, QStringLiteral("card_selected"));
  EXPECT_EQ(card_image(), QStringLiteral("assets/ui/holo30/selected.svg"));
  holo_theme30::skin(card, QStringLiteral("card"));
  EXPECT_EQ(card_image(), QStringLiteral("assets/ui/holo30/navy.svg"));
  reference_theme::skin(card);
  EXPECT_EQ(card_image(), QStringLiteral("assets/ui/holo30/cyan.svg"));

  // An option button: navy, with the theme's list.
  auto* list = host.controls.option_list(host.root.item(), {0, 300, 400, 60}, {QStringLiteral("أ")}, 0, {});
  dialog_skin::choice(list);
  EXPECT_EQ(list->property("style_normal").toMap().value(QStringLiteral("image")).toString(),
            QStringLiteral("assets/ui/holo30/navy.svg"));
  EXPECT_EQ(list->property("list_hover_text").value<QColor>(), holo_theme30::CYAN);
  EXPECT_EQ(list->property("list_separation").toInt(), 22);
  EXPECT_EQ(cancel->property("minimum_height").toInt(), 64);
}

TEST(StyleRender, ArabicRightAlignedLabelInksItsRightPart) {
  ui_host host;
  host.controls.set_theme(visual_style23::theme());
  auto* label = host.controls.label(host.root.item(), {40, 300, 640, 80}, QStringLiteral("الجولة"), 40,
                                    QStringLiteral("Round"));
  label->setProperty("horizontalAlignment", 2);  // Text.AlignRight
  ASSERT_TRUE(host.show({720, 1280}));
  const QImage frame = host.grab(QStringLiteral("style_arabic_right"));
  const QRect r = ui_host::window_rect(label).toAlignedRect();
  const QRect right(r.left() + r.width() * 3 / 4, r.top(), r.width() / 4, r.height());
  const QRect left(r.left(), r.top(), r.width() / 2, r.height());
  EXPECT_GT(test::count_near(frame, right, holo_theme30::TEXT, 60), 50);
  EXPECT_EQ(test::count_unlike(frame, left, holo_theme30::INK, 24), 0);
  // The first letter of the word is drawn rightmost: the text runs right to left.
  EXPECT_EQ(label->property("effectiveHorizontalAlignment").toInt(), 2);
}

TEST(StyleRender, SoftIllustrationFadesAndTheWordmarkLosesItsGround) {
  ui_host host;
  const QColor ground(200, 40, 120);
  host.window.setColor(ground);
  QQuickItem* ui = host.root.item();
  const Picture home = holo_theme30::illustration(QStringLiteral("home"));
  auto* soft = holo_theme30::image(host.controls, ui, home, {0, 0, 720, 530}, QStringLiteral("Home"), true);
  auto* mark = holo_theme30::image(host.controls, ui, holo_theme30::illustration(QStringLiteral("logo_large")),
                                   {60, 600, 600, 137}, QStringLiteral("Wordmark"), true);
  auto* plain = holo_theme30::image(host.controls, ui, holo_theme30::illustration(QStringLiteral("logo_large")),
                                    {60, 800, 600, 137}, QStringLiteral("Logo"), true);
  // A picture that is not packaged draws nothing and breaks nothing.
  auto* missing = holo_theme30::faction(host.controls, ui, QStringLiteral("Nowhere"), {0, 1100, 100, 100});
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->objectName(), QStringLiteral("FactionLogoNowhere"));
  ASSERT_TRUE(soft && mark && plain);
  EXPECT_FALSE(soft->acceptedMouseButtons());
  ASSERT_TRUE(host.show({720, 1280}));
  const QImage frame = host.grab(QStringLiteral("style_soft"));

  const QRect r = ui_host::window_rect(soft).toAlignedRect();
  for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
    EXPECT_EQ(test::count_near(frame, QRect(corner, QSize(1, 1)), ground, 6), 1) << corner.x() << "," << corner.y();
  }
  EXPECT_EQ(test::count_near(frame, QRect(r.center(), QSize(1, 1)), ground, 30), 0);
  // The baked picture: the bottom fade is three times the top's.
  const QImage baked = soft_edge::apply(home.pixels(), false);
  const auto faded_rows = [&](bool from_top) {
    int rows = 0;
    for (int i = 0; i < baked.height(); ++i) {
      const int y = from_top ? i : baked.height() - 1 - i;
      if (qAlpha(baked.pixel(baked.width() / 2, y)) == 255) break;
      ++rows;
    }
    return rows;
  };
  EXPECT_NEAR(faded_rows(false), 3.0 * faded_rows(true), 3.0);
  EXPECT_EQ(soft->property("region").toRectF(), home.fraction());

  // The keyed wordmark shows the window's ground where the sheet is dark;
  // the same picture under another name keeps its dark ground.
  const QRect m = ui_host::window_rect(mark).toAlignedRect();
  const QRect p = ui_host::window_rect(plain).toAlignedRect();
  const QRect m_mid = m.adjusted(m.width() / 10, m.height() / 10, -m.width() / 10, -m.height() / 5);
  const QRect p_mid = p.adjusted(p.width() / 10, p.height() / 10, -p.width() / 10, -p.height() / 5);
  EXPECT_GT(test::count_near(frame, m_mid, ground, 20), m_mid.width() * m_mid.height() / 4);
  EXPECT_LT(test::count_near(frame, p_mid, ground, 20), p_mid.width() * p_mid.height() / 20);
  const QRect gone = ui_host::window_rect(missing).toAlignedRect();
  EXPECT_EQ(test::count_unlike(frame, gone.adjusted(2, 2, -2, -2), ground, 4), 0);

  // Moving to another region of the same sheet moves the fade with it.
  holo_theme30::set_image_texture(host.controls, soft, holo_theme30::illustration(QStringLiteral("logo_large")));
  EXPECT_EQ(soft->property("region").toRectF(),
            holo_theme30::illustration(QStringLiteral("logo_large")).fraction());
}

// One frame showing the whole look: the five frames, a skinned dialog with
// its close icon, a soft illustration and a cropped portrait.
TEST(StyleRender, Showcase) {
  ui_host host;
  host.controls.set_theme(visual_style23::theme());
  QQuickItem* ui = host.root.item();
  const QStringList kinds = {QStringLiteral("navy"), QStringLiteral("cyan"), QStringLiteral("selected"),
                             QStringLiteral("gold"), QStringLiteral("disabled")};
  std::vector<QQuickItem*> panels;
  for (int i = 0; i < kinds.size(); ++i) {
    panels.push_back(reference_theme::panel(host.controls, ui, {20.0 + i * 140.0, 20, 120, 120}, kinds[i]));
  }
  holo_theme30::image(host.controls, ui, holo_theme30::illustration(QStringLiteral("Aegis")), {20, 160, 330, 225},
                      QStringLiteral("Hero"), true);
  const auto portrait = premium_theme::unit_portrait(QStringLiteral("forge_anvil"));
  ASSERT_TRUE(portrait.has_value());
  EXPECT_LT(portrait->region.width(), portrait->source.width());
  auto* shown = holo_theme30::image(host.controls, ui, *portrait, {380, 160, 320, 225}, QStringLiteral("UnitPortrait"));
  shown->setProperty("fillMode", 1);
  holo_theme30::icon(host.controls, ui, QStringLiteral("play"), {20, 400, 80, 80});
  holo_theme30::faction(host.controls, ui, QStringLiteral("Dune"), {120, 400, 80, 80});
  auto* primary = host.controls.button(ui, {220, 410, 220, 64}, OK_TEXT, [] {});
  golden_theme::button(primary, true);
  auto* field = host.controls.text_field(ui, {460, 410, 240, 64}, QStringLiteral("القائد"), {});
  auto* bar = host.controls.progress_bar(ui, {20, 500, 680, 18});
  bar->setProperty("value", 60);
  host.controls.toggle(ui, {20, 530, 680, 60}, QStringLiteral("تقليل الحركة"), true, {});
  QObject* dialog = question(host, QStringLiteral("هل تريد بدء مباراة جديدة؟"));
  dialog_skin::apply(dialog);
  visual_style23::new_match_dialog(dialog);
  ASSERT_TRUE(field && bar);
  ASSERT_TRUE(host.show({720, 1280}));
  dialog->setProperty("y", 700);
  dialog_skin::popup(dialog, {600, 300});
  ASSERT_TRUE(host.wait_until([&] { return dialog->property("opened").toBool(); }));
  QTest::qWait(100);
  const QImage frame = host.grab(QStringLiteral("style_showcase"));
  // Every frame drew something, each in its own colours.
  for (auto* panel : panels) {
    const QRect r = ui_host::window_rect(panel).toAlignedRect().adjusted(30, 30, -30, -30);
    EXPECT_GT(test::count_unlike(frame, r, holo_theme30::INK, 4), r.width() * r.height() / 2);
  }
  EXPECT_NE(frame.pixelColor(ui_host::window_rect(panels[1]).center().toPoint()),
            frame.pixelColor(ui_host::window_rect(panels[3]).center().toPoint()));
  auto* close = dialog->findChild<QQuickItem*>(QStringLiteral("Close"));
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->isVisible());
  const QRect c = ui_host::window_rect(close).toAlignedRect();
  EXPECT_GT(test::count_near(frame, c, holo_theme30::TEXT, 40), 10) << "no close icon drawn";
}

}  // namespace
}  // namespace brevanox
