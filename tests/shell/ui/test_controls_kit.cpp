// The controls the screens need beyond the basic atoms: slider, check box,
// horizontal scroll pane with its drag dead zone, a number field held to its
// step, label options, a drawn item, the file dialog and the registry of open
// dialogs that the back action walks.
#include "platform/qt/dialog_registry.h"
#include "platform/qt/drawing_item.h"
#include "shell/ui/visual_style23.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <vector>

namespace brevanox {
namespace {

using test::ui_host;

void drag(ui_host& host, QPoint from, QPoint to) {
  QTest::mousePress(&host.window, Qt::LeftButton, {}, from);
  const int steps = 12;
  for (int i = 1; i <= steps; ++i) {
    QTest::mouseMove(&host.window, from + (to - from) * i / steps);
    QTest::qWait(5);
  }
  QTest::mouseRelease(&host.window, Qt::LeftButton, {}, to);
}

TEST(ControlsKit, SliderCheckBoxAndNumberField) {
  ui_host host;
  host.controls.set_theme(visual_style23::theme());
  QQuickItem* ui = host.root.item();
  std::vector<int> volumes;
  std::vector<bool> ticks;
  std::vector<int> amounts;
  auto* volume = host.controls.slider(ui, {60, 100, 600, 60}, 40, [&](int v) { volumes.push_back(v); },
                                      QStringLiteral("Music"));
  auto* box = host.controls.check_box(ui, {60, 200, 600, 60}, QStringLiteral("تقليل الحركة"), false,
                                      [&](bool on) { ticks.push_back(on); }, QStringLiteral("ReduceMotion"));
  auto* cash = host.controls.number_field(ui, {60, 300, 300, 70}, {1000, 50000, 500}, 5000, QStringLiteral("$"),
                                          [&](int v) { amounts.push_back(v); }, QStringLiteral("Cash"));
  ASSERT_TRUE(volume && box && cash);
  ASSERT_TRUE(host.show({720, 1280}));

  // Right to left: the arrow toward the left end raises the value.
  volume->forceActiveFocus();
  QTest::keyClick(&host.window, Qt::Key_Left);
  QTest::keyClick(&host.window, Qt::Key_Right);
  QTest::keyClick(&host.window, Qt::Key_Left);
  EXPECT_EQ(volumes, (std::vector<int>{41, 40, 41}));
  EXPECT_EQ(volume->property("from").toInt(), 0);
  EXPECT_EQ(volume->property("to").toInt(), 100);
  EXPECT_EQ(volume->property("stepSize").toDouble(), 1.0);

  host.click(box);
  EXPECT_EQ(ticks, (std::vector<bool>{true}));
  const QImage frame = host.grab(QStringLiteral("kit_check"));
  const QRectF ind = ui_host::window_rect(qvariant_cast<QQuickItem*>(box->property("indicator")));
  EXPECT_GT(test::count_near(frame, ind.toAlignedRect(), QColor(0x00, 0xe4, 0xef), 40), 10) << "no tick drawn";

  // Off the step: refused, the value stays; on the step: taken.
  const auto type_value = [&](const QString& text) {
    cash->forceActiveFocus();
    QTest::keyClick(&host.window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar ch : text) QTest::keyClick(&host.window, ch.toLatin1());
    QTest::keyClick(&host.window, Qt::Key_Return);
  };
  type_value(QStringLiteral("5250"));
  EXPECT_EQ(cash->property("value").toInt(), 5000);
  EXPECT_EQ(cash->property("displayText").toString(), QStringLiteral("$5000"));
  type_value(QStringLiteral("5500"));
  EXPECT_EQ(cash->property("value").toInt(), 5500);
  type_value(QStringLiteral("99999"));
  EXPECT_EQ(cash->property("value").toInt(), 5500);
}

// On the game's right-to-left screens sliders and bars fill from the right
// end, and a press near the right end picks a low value.
TEST(ControlsKit, SlidersAndBarsFillFromTheRight) {
  ui_host host;
  host.controls.set_theme(visual_style23::theme());
  QQuickItem* ui = host.root.item();
  std::vector<int> picked;
  auto* slider = host.controls.slider(ui, {60, 100, 600, 60}, 25, [&](int v) { picked.push_back(v); },
                                      QStringLiteral("Music"));
  auto* bar = host.controls.progress_bar(ui, {60, 300, 600, 18}, QStringLiteral("Progress"));
  ASSERT_TRUE(slider && bar);
  bar->setProperty("value", 25.0);
  ASSERT_TRUE(host.show({720, 1280}));
  const QImage frame = host.grab(QStringLiteral("kit_right_to_left"));
  const QColor cyan(0x00, 0xe4, 0xef);
  struct Case {
    const char* name;
    QQuickItem* control;
  };
  for (const Case& c : {Case{"slider", slider}, Case{"bar", bar}}) {
    SCOPED_TRACE(c.name);
    const QRect r = ui_host::window_rect(c.control).toAlignedRect();
    const int band = std::max(2, r.height() / 4);
    const auto cyan_in = [&](double from, double to) {
      const QRect part(r.x() + static_cast<int>(r.width() * from), r.center().y() - band / 2,
                       static_cast<int>(r.width() * (to - from)), band);
      return test::count_near(frame, part, cyan, 40);
    };
    EXPECT_GT(cyan_in(0.80, 0.98), 20);  // the filled quarter, at the right end
    EXPECT_EQ(cyan_in(0.02, 0.60), 0);
  }
  const QRect r = ui_host::window_rect(slider).toAlignedRect();
  host.click_at(QPointF(r.right() - r.width() * 0.1, r.center().y()));
  ASSERT_FALSE(picked.empty());
  EXPECT_LT(picked.back(), 20);
}

// Both panes: a drag inside the 12-unit dead zone leaves the pane still and
// the press clicks; a longer drag from the same card scrolls without a click.
TEST(ControlsKit, PanesDragPastTheirDeadZoneEvenFromAButton) {
  for (const bool horizontal : {true, false}) {
    ui_host host;
    host.controls.set_theme(visual_style23::theme());
    QQuickItem* ui = host.root.item();
    auto* pane = horizontal ? host.controls.hscroll_pane(ui, {0, 400, 720, 200}, QStringLiteral("Cards"))
                            : host.controls.scroll_pane(ui, {0, 200, 720, 400}, QStringLiteral("Cards"));
    QQuickItem* content = ui_factory::content_of(pane);
    ASSERT_NE(content, nullptr);
    int clicks = 0;
    std::vector<QQuickItem*> cards;
    for (int i = 0; i < 8; ++i) {
      const QRectF r = horizontal ? QRectF(i * 240.0, 20, 220, 160) : QRectF(20, i * 240.0, 680, 220);
      cards.push_back(host.controls.button(content, r, QString::number(i), [&] { ++clicks; },
                                           QStringLiteral("Card%1").arg(i)));
    }
    // A 540 × 960 window: the design space is scaled by 0.75, and the dead
    // zone with it.
    ASSERT_TRUE(host.show({540, 960}));
    const char* offset = horizontal ? "contentX" : "contentY";
    const QPoint step = horizontal ? QPoint(1, 0) : QPoint(0, 1);
    const QPoint start = ui_host::window_rect(cards[0]).center().toPoint();

    drag(host, start, start - step * 8);  // 8 px: under 12 × 0.75
    EXPECT_EQ(pane->property(offset).toDouble(), 0.0) << horizontal;
    EXPECT_EQ(clicks, 1) << horizontal;
    drag(host, start, start - step * 200);
    EXPECT_GT(pane->property(offset).toDouble(), 200.0) << horizontal;  // design units
    EXPECT_EQ(clicks, 1) << horizontal;

    // Focus following: focusing the last card scrolls it into view.
    cards.back()->forceActiveFocus();
    const double end = 8 * 240.0 - 20 - (horizontal ? 720.0 : 400.0);
    EXPECT_TRUE(host.wait_until([&] { return pane->property(offset).toDouble() >= end - 1; })) << horizontal;
    pane->setProperty("show_scroll_bar", false);
    EXPECT_FALSE(pane->property("show_scroll_bar").toBool());
  }
}

TEST(ControlsKit, LabelOptionsAndDrawnItem) {
  ui_host host;
  QQuickItem* ui = host.root.item();
  auto* title = host.controls.label(ui, {60, 100, 600, 100}, QStringLiteral("النصر"), 60, QStringLiteral("Title"));
  title->setProperty("outline_size", 4);
  title->setProperty("outline_color", QColor(230, 40, 40));
  auto* tight = host.controls.label(ui, {60, 250, 200, 50}, QStringLiteral("نص طويل جدا لا يتسع في مكانه أبدا"), 24);
  tight->setProperty("wrapMode", 0);
  tight->setProperty("elide", 1);  // Text.ElideLeft
  auto* canvas = host.controls.drawing(ui, {60, 400, 300, 300}, QStringLiteral("Seal"));
  ASSERT_NE(canvas, nullptr);
  canvas->add_circle({150, 150}, 100, QColor(0, 228, 239));
  canvas->add_polygon(QPolygonF({QPointF(0, 0), QPointF(60, 0), QPointF(0, 60)}), QColor(242, 193, 78));
  canvas->add_mesh({{300, 300}, {240, 300}, {300, 240}}, {0, 1, 2, 0, 1, 9}, QColor(120, 200, 80));
  EXPECT_EQ(canvas->shape_count(), 3u);  // the triangle with a bad index is dropped
  ASSERT_TRUE(host.show({720, 1280}));
  const QImage frame = host.grab(QStringLiteral("kit_label_drawing"));

  EXPECT_GT(test::count_near(frame, ui_host::window_rect(title).toAlignedRect().adjusted(-6, -6, 6, 6),
                             QColor(230, 40, 40), 30),
            200);
  EXPECT_TRUE(tight->property("truncated").toBool());
  const QRect c = ui_host::window_rect(canvas).toAlignedRect();
  EXPECT_EQ(test::count_near(frame, QRect(c.center(), QSize(1, 1)), QColor(0, 228, 239), 4), 1);
  EXPECT_EQ(test::count_near(frame, QRect(c.topLeft() + QPoint(10, 10), QSize(1, 1)), QColor(242, 193, 78), 4), 1);
  EXPECT_EQ(test::count_near(frame, QRect(c.bottomRight() - QPoint(8, 8), QSize(1, 1)), QColor(120, 200, 80), 4), 1);
}

TEST(ControlsKit, BackClosesTheNewestOpenDialogFirst) {
  ui_host host;
  QQuickItem* ui = host.root.item();
  std::vector<int> rejected;
  QObject* first = host.controls.dialog(ui, {60, 300, 600, 300}, QStringLiteral("First"), {}, QStringLiteral("أ"),
                                        QStringLiteral("نعم"), QStringLiteral("لا"), [] {},
                                        [&] { rejected.push_back(1); });
  QObject* second = host.controls.dialog(ui, {60, 400, 600, 300}, QStringLiteral("Second"), {}, QStringLiteral("ب"),
                                         QStringLiteral("نعم"), QStringLiteral("لا"), [] {},
                                         [&] { rejected.push_back(2); });
  QObject* files = host.controls.file_dialog(ui, QStringLiteral("PhotoFile"), QStringLiteral("صورة"),
                                             {QStringLiteral("Images (*.png *.jpg)")}, {});
  ASSERT_TRUE(first && second && files);
  EXPECT_GE(files->metaObject()->indexOfProperty("selectedFile"), 0);
  EXPECT_GE(files->metaObject()->indexOfSignal("chosen(QString)"), 0);
  ASSERT_TRUE(host.show({720, 1280}));
  EXPECT_TRUE(dialog_registry::open_newest_first().empty());
  EXPECT_FALSE(dialog_registry::close_newest());

  ui_factory::open_dialog(first);
  ui_factory::open_dialog(second);
  ASSERT_TRUE(host.wait_until([&] { return second->property("opened").toBool(); }));
  EXPECT_EQ(dialog_registry::open_newest_first(), (std::vector<QObject*>{second, first}));
  EXPECT_TRUE(dialog_registry::close_newest());
  EXPECT_EQ(rejected, (std::vector<int>{2}));
  ASSERT_TRUE(host.wait_until([&] { return !second->property("visible").toBool(); }));
  EXPECT_EQ(dialog_registry::open_newest_first(), (std::vector<QObject*>{first}));
  delete second;
  EXPECT_TRUE(dialog_registry::close_newest());
  EXPECT_EQ(rejected, (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace brevanox
