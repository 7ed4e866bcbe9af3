// Controls built from C++: found by name, clicked and typed into through
// QTest, and drawn where the UI root's scale puts them.
#include "platform/qt/fonts.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace brevanox {
namespace {

using test::ui_host;

const QColor INK(0x02, 0x0f, 0x18);
const QColor TEXT(0xf5, 0xf9, 0xfc);
const QString TITLE = QStringLiteral("الإعدادات");

TEST(Controls, ArabicLabelAndButtonAreFoundByNameAndTheClickReachesCpp) {
  ui_host host;
  int clicks = 0;
  host.controls.label(host.root.item(), {60, 300, 600, 80}, TITLE, 40, QStringLiteral("Title"));
  host.controls.button(host.root.item(), {260, 600, 200, 70}, QStringLiteral("ابدأ"), [&] { ++clicks; },
                       QStringLiteral("Start"));
  ASSERT_TRUE(host.show({540, 960}));

  auto* title = host.root.item()->findChild<QQuickItem*>(QStringLiteral("Title"));
  auto* start = host.window.contentItem()->findChild<QQuickItem*>(QStringLiteral("Start"));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(title->property("text").toString(), TITLE);
  EXPECT_EQ(title->parentItem(), host.root.item());
  // The packaged font shapes the Arabic text.
  ASSERT_FALSE(fonts::arabic_family().isEmpty());
  EXPECT_EQ(title->property("font").value<QFont>().family(), fonts::arabic_family());

  host.click(start);
  EXPECT_EQ(clicks, 1);
  host.click_at({5, 5});  // not on the button
  EXPECT_EQ(clicks, 1);
}

// Text pixels inside the label's rectangle, computed from scale_for, and
// nothing drawn anywhere else, at two window shapes.
TEST(Controls, LabelTextIsDrawnInsideItsScaledRectangle) {
  const QRectF design(120, 500, 480, 120);
  for (const QSize size : {QSize(540, 960), QSize(1280, 720)}) {
    ui_host host;
    host.controls.label(host.root.item(), design, TITLE, 56, QStringLiteral("Title"));
    ASSERT_TRUE(host.show(size));
    const QImage frame =
        host.grab(QStringLiteral("label_%1x%2").arg(size.width()).arg(size.height()));
    ASSERT_EQ(frame.size(), size * host.window.devicePixelRatio());

    const double f = ui_root::scale_for(QSizeF(size));
    const QRect expected = QRectF(design.x() * f, design.y() * f, design.width() * f, design.height() * f)
                               .toAlignedRect();
    EXPECT_EQ(ui_host::window_rect(host.root.item()->findChild<QQuickItem*>(QStringLiteral("Title"))).toAlignedRect(),
              expected);
    const int inside = test::count_near(frame, expected, TEXT, 60);
    EXPECT_GT(inside, expected.width() * expected.height() / 50) << "no text drawn in the label";
    const int total = test::count_unlike(frame, frame.rect(), INK, 24);
    const int outside = total - test::count_unlike(frame, expected, INK, 24);
    EXPECT_EQ(outside, 0) << "something drawn outside the label";
  }
}

TEST(Controls, FieldListLinkAndDialogReportToCpp) {
  ui_host host;
  QQuickItem* ui = host.root.item();
  QString edited;
  int chosen = -1;
  QString link;
  int accepted = 0;
  int rejected = 0;
  auto* field = host.controls.text_field(ui, {60, 100, 600, 70}, {}, [&](const QString& t) { edited = t; },
                                         QStringLiteral("Name"));
  auto* list = host.controls.option_list(ui, {60, 220, 600, 70},
                                         {QStringLiteral("سهل"), QStringLiteral("عادي"), QStringLiteral("صعب")}, 0,
                                         [&](int i) { chosen = i; }, QStringLiteral("Level"));
  auto* rich = host.controls.rich_text(ui, {60, 340, 600, 80},
                                       QStringLiteral("<a href=\"privacy\">سياسة الخصوصية</a>"),
                                       [&](const QString& l) { link = l; }, QStringLiteral("Links"));
  rich->setProperty("horizontalAlignment", Qt::AlignHCenter);
  rich->setProperty("verticalAlignment", Qt::AlignVCenter);
  QObject* dialog = host.controls.dialog(ui, {80, 500, 560, 230}, QStringLiteral("NavigationConfirm"),
                                         QStringLiteral("الخروج من اللعبة"), QStringLiteral("هل تريد إغلاق اللعبة؟"),
                                         QStringLiteral("خروج"), QStringLiteral("متابعة اللعب"),
                                         [&] { ++accepted; }, [&] { ++rejected; });
  ASSERT_TRUE(field && list && rich && dialog);
  ASSERT_TRUE(host.show({540, 960}));

  host.click(field);
  host.type(field, QStringLiteral("قائد"));
  EXPECT_EQ(edited, QStringLiteral("قائد"));
  field->setProperty("text", QStringLiteral("x"));  // set by the program: no report
  EXPECT_EQ(edited, QStringLiteral("قائد"));

  list->forceActiveFocus();
  QTest::keyClick(&host.window, Qt::Key_Down);
  EXPECT_EQ(chosen, 1);
  list->setProperty("currentIndex", 2);
  EXPECT_EQ(chosen, 1);

  host.click(rich);
  EXPECT_EQ(link, QStringLiteral("privacy"));

  EXPECT_EQ(ui->findChild<QObject*>(QStringLiteral("NavigationConfirm")), dialog);
  ui_factory::open_dialog(dialog);
  ASSERT_TRUE(host.wait_until([&] { return dialog->property("opened").toBool(); }));
  host.grab(QStringLiteral("dialog"));
  auto* accept = dialog->findChild<QQuickItem*>(QStringLiteral("Accept"));
  auto* reject = dialog->findChild<QQuickItem*>(QStringLiteral("Reject"));
  ASSERT_TRUE(accept && reject);
  EXPECT_EQ(accept->property("text").toString(), QStringLiteral("خروج"));
  // Modal: the list under the dialog's shade takes no click.
  host.click(reject);
  EXPECT_EQ(rejected, 1);
  EXPECT_EQ(accepted, 0);
  ASSERT_TRUE(host.wait_until([&] { return !dialog->property("visible").toBool(); }));

  ui_factory::open_dialog(dialog);
  ASSERT_TRUE(host.wait_until([&] { return dialog->property("opened").toBool(); }));
  host.click(accept);
  EXPECT_EQ(accepted, 1);
}

TEST(Controls, SwitchNumberFieldAndProgressBar) {
  ui_host host;
  QQuickItem* ui = host.root.item();
  std::vector<bool> toggles;
  std::vector<int> amounts;
  auto* walls = host.controls.toggle(ui, {40, 100, 640, 70}, QStringLiteral("السماح ببناء الجدران · 200 للمربع"), true,
                                     [&](bool on) { toggles.push_back(on); }, QStringLiteral("AllowWalls"));
  auto* cash = host.controls.number_field(ui, {405, 220, 275, 70}, {1000, 50000, 500}, 5000, QStringLiteral("$"),
                                          [&](int v) { amounts.push_back(v); }, QStringLiteral("StartingCash"));
  auto* bar = host.controls.progress_bar(ui, {60, 400, 600, 8}, QStringLiteral("Progress"));
  ASSERT_TRUE(walls && cash && bar);
  bar->setProperty("value", 50.0);
  ASSERT_TRUE(host.show({540, 960}));

  EXPECT_TRUE(walls->property("checked").toBool());
  host.click(walls);
  host.click(walls);
  EXPECT_EQ(toggles, (std::vector<bool>{false, true}));

  EXPECT_EQ(cash->property("displayText").toString(), QStringLiteral("$5000"));
  cash->forceActiveFocus();
  QTest::keyClick(&host.window, Qt::Key_Up);
  QTest::keyClick(&host.window, Qt::Key_Up);
  EXPECT_EQ(amounts, (std::vector<int>{5500, 6000}));
  cash->setProperty("value", 50000);  // set by the program: no report
  QTest::keyClick(&host.window, Qt::Key_Up);  // held at the top of the range
  EXPECT_EQ(cash->property("value").toInt(), 50000);
  EXPECT_EQ(amounts.size(), 2u);

  const QImage frame = host.grab(QStringLiteral("switch_number_progress"));
  // The bar's first half is filled, its second half not.
  const QRectF r = ui_host::window_rect(bar);
  const QColor filled = frame.pixelColor(QPointF(r.left() + r.width() * 0.25, r.center().y()).toPoint());
  const QColor empty = frame.pixelColor(QPointF(r.left() + r.width() * 0.75, r.center().y()).toPoint());
  EXPECT_NE(filled, empty);
}

TEST(Controls, PicturesPanelsAndScrollPanes) {
  ui_host host;
  QQuickItem* ui = host.root.item();
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(QColor(220, 20, 40));
  host.controls.panel(ui, {0, 0, 720, 400}, QStringLiteral("Back"));
  auto* picture = host.controls.picture(ui, {100, 100, 200, 200}, red, QStringLiteral("Portrait"));
  auto* pane = host.controls.scroll_pane(ui, {0, 500, 720, 300}, QStringLiteral("ShopScroll"));
  QQuickItem* content = ui_factory::content_of(pane);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(ui_factory::content_of(picture), nullptr);
  for (int i = 0; i < 10; ++i) host.controls.label(content, {0, i * 100.0, 720, 90}, QString::number(i));
  ASSERT_TRUE(host.show({720, 1280}));

  const QImage frame = host.grab(QStringLiteral("picture"));
  EXPECT_EQ(frame.pixelColor(200, 200), QColor(220, 20, 40));
  EXPECT_GE(pane->property("contentHeight").toDouble(), 990.0);
  EXPECT_EQ(pane->findChild<QQuickItem*>(QStringLiteral("Portrait")), nullptr);

  // A new picture replaces the old one.
  QImage blue(8, 8, QImage::Format_RGB32);
  blue.fill(QColor(20, 40, 220));
  host.controls.set_image(picture, blue);
  EXPECT_TRUE(host.wait_until([&] { return host.grab(QStringLiteral("picture2")).pixelColor(200, 200) == QColor(20, 40, 220); }));
}

// A second factory on the same engine (the start-up screen's, then the
// controller's) shows its pictures too, and freeing one factory's picture
// leaves the other's alone.
TEST(Controls, TwoFactoriesOnOneEngineBothShowTheirPictures) {
  ui_host host;
  QQuickItem* ui = host.root.item();
  QImage green(8, 8, QImage::Format_RGB32);
  green.fill(QColor(20, 200, 40));
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(QColor(220, 20, 40));
  auto* first = host.controls.picture(ui, {0, 0, 200, 200}, green, QStringLiteral("First"));
  ui_factory second_factory(host.engine);
  second_factory.picture(ui, {300, 0, 200, 200}, red, QStringLiteral("Second"));
  ASSERT_TRUE(host.show({720, 1280}));
  delete first;
  const QImage frame = host.grab(QStringLiteral("two_factories"));
  EXPECT_EQ(frame.pixelColor(400, 100), QColor(220, 20, 40));
}

}  // namespace
}  // namespace brevanox
