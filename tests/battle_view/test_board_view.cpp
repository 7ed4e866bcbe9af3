// The board in a real window: a golden battle's units drawn where they stand
// and moving with the battle, and the board's input routing with synthetic
// Qt events (mouse drag onto a cell, touch pan and pinch, the wheel).
#include "support_maps.h"
#include "battle_view/arena.h"
#include "battle_view/core/units/unit_figure.h"
#include "battle_view/quick3d_scene.h"
#include "tests/qt/support_app.h"

#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/battle/battle_setup.h"

namespace brevanox {
namespace {

constexpr QRectF BOARD_RECT(8, 148, 704, 1050);

BattleSetup golden(const char* name) {
  std::ifstream in(std::string(BREVANOX_SOURCE_DIR) + "/tests/rules/golden/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto setup = battle_setup::parse(*testing_support::packaged_maps(), text.str());
  EXPECT_TRUE(setup.has_value()) << name;
  return setup.value_or(BattleSetup{});
}

int difference(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// CIE L*a*b* (D65) of an sRGB pixel: distances in it follow what the eye
// tells apart.
struct Lab {
  double l = 0.0, a = 0.0, b = 0.0;
};

Lab lab(const QColor& c) {
  const auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  const double r = linear(c.red()), g = linear(c.green()), b = linear(c.blue());
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  const double fx = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
  const double fy = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
  const double fz = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double delta_e(const Lab& p, const Lab& q) { return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b); }

// An interface control over the board that counts what reaches it.
class counting_button : public QQuickItem {
 public:
  explicit counting_button(QQuickItem* parent) : QQuickItem(parent) { setAcceptedMouseButtons(Qt::LeftButton); }
  int presses = 0;
  int releases = 0;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    ++presses;
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    ++releases;
    e->accept();
  }
};

class BoardView : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::has_gl_display()) GTEST_SKIP() << "Quick 3D needs a GL display (run under xvfb-run, platform xcb)";
  }
  // A board freed during a frame leaves its hidden view to the window's next
  // synchronisation: the window closes after that.
  void TearDown() override {
    if (!board_) return;
    const auto* scene = board_->stage ? dynamic_cast<quick3d_scene*>(board_->stage->host()) : nullptr;
    const QPointer<QQuickItem> view(scene ? scene->surface() : nullptr);
    board_.reset();
    EXPECT_TRUE(host_.wait_until([&] { return view.isNull(); }, 600000));
  }
  arena& board() {
    board_ = std::make_unique<arena>(host_.loop, host_.engine);
    board_->map_data = testing_support::packaged_maps();
    board_->setPosition(BOARD_RECT.topLeft());
    board_->setSize(BOARD_RECT.size());
    board_->setParentItem(host_.root.item());
    return *board_;
  }
  // The sky's first frame takes seconds to a minute under software GL; the
  // input tests look at no picture.
  void without_sky() {
    if (auto* scene = dynamic_cast<quick3d_scene*>(board_->stage->host())) scene->show_sky(false);
  }
  QPointF window_point(Vec2 p) const {
    const QRectF r = test::ui_host::window_rect(board_.get());
    return {r.x() + p.x * r.width() / BOARD_RECT.width(), r.y() + p.y * r.height() / BOARD_RECT.height()};
  }
  QPointF unit_pixel(const BattleUnit& u) const {
    return window_point(board_->stage->project(board_->stage->world_point({double(u.x), double(u.y)})));
  }
  QImage settled(const QString& name) {
    QImage frame;
    for (int i = 0; i < 6; ++i) {
      QTest::qWait(30);
      frame = host_.grab(name);
    }
    return frame;
  }
  // Share of living units whose pixel differs from the empty field's.
  double painted_share(const QImage& empty, const QImage& frame) const {
    int painted = 0;
    int living = 0;
    for (const BattleUnit& u : board_->sim->units()) {
      if (!u.alive() || !u.active || u.mine) continue;
      ++living;
      const QPoint p = unit_pixel(u).toPoint();
      if (difference(empty.pixelColor(p), frame.pixelColor(p)) > 40) ++painted;
    }
    return living > 0 ? double(painted) / living : 0.0;
  }

  test::ui_host host_;
  std::unique_ptr<arena> board_;
};

TEST_F(BoardView, GoldenBattleUnitsPaintWhereTheyStandAndMove) {
  const BattleSetup setup = golden("duel_plain_modules.json");
  arena& b = board();
  ASSERT_TRUE(host_.show({720, 1280}));
  b.stage->configure(setup.format, setup.map, b.map_data);
  const QImage empty = settled(QStringLiteral("board_view_empty"));
  b.start_match(setup.armies, setup.format, setup.map, nullptr, setup.seconds, setup.teams);
  ASSERT_NE(b.sim, nullptr);
  b.playing = false;
  const QImage start = settled(QStringLiteral("board_view_start"));
  EXPECT_GT(painted_share(empty, start), 0.8);
  // Play some ticks; the paint follows the units.
  for (int t = 0; t < 60; ++t) {
    b.stage->capture_step(*b.sim);
    b.sim->step();
  }
  const QImage later = settled(QStringLiteral("board_view_later"));
  EXPECT_GT(painted_share(empty, later), 0.8);
  int moved = 0;
  for (const BattleUnit& u : b.sim->units()) {
    if (u.alive() && u.speed > 0) ++moved;
  }
  EXPECT_GT(moved, 0);
}

TEST_F(BoardView, RingsShowTheirSeatsAccentAndFollowTheUnits) {
  auto profile = std::make_shared<display_settings>();
  profile->compatibility = true;
  arena& b = board();
  b.display_profile = profile;
  ASSERT_TRUE(host_.show({720, 1280}));
  std::vector<BattleUnit> units;
  for (int i = 0; i < 4; ++i) {
    BattleUnit u = battle_sim::make_unit("aegis_scout");
    u.owner = static_cast<std::int16_t>(i % 2);
    u.x = 250 + 170 * i;
    u.y = u.owner == 0 ? 560 : 340;
    units.push_back(u);
  }
  b.start_match({}, "duel", "", battle_sim::create_from_units(b.map_data, units));
  ASSERT_NE(b.sim, nullptr);
  b.playing = false;
  // The hue of the most saturated pixel near a world point; -1 for grey.
  const auto hue_at = [&](const QImage& frame, Vec3 world) {
    const QPoint p = window_point(b.stage->project(world)).toPoint();
    int best = -1;
    int best_saturation = 0;
    for (int dy = -3; dy <= 3; ++dy) {
      for (int dx = -3; dx <= 3; ++dx) {
        const QColor c = frame.pixelColor(p + QPoint(dx, dy)).toHsv();
        if (c.hsvSaturation() > best_saturation) {
          best_saturation = c.hsvSaturation();
          best = c.hsvHue();
        }
      }
    }
    return best_saturation > 80 ? best : -1;
  };
  const auto seat_hue = [](int seat, int hue) {
    return seat == 0 ? hue > 150 && hue < 200 : hue >= 0 && (hue < 30 || hue > 340);
  };
  // The ring's near edge, toward the camera, and the middle of the health
  // bar's fill, both drawn by the marker batches.
  const auto check = [&](const QImage& frame) {
    for (const BattleUnit& u : b.sim->units()) {
      const unit_model* a = b.stage->actor(u.uid);
      const Vec3 w = b.stage->world_point({double(u.x), double(u.y)});
      const double r = double(unit_figure::ring_radius(*u.spec)) * 0.93;
      const int ring = hue_at(frame, {w.x, 0.0, w.z + r});
      EXPECT_TRUE(seat_hue(u.owner, ring)) << "seat " << u.owner << " ring hue " << ring << " of unit " << u.uid;
      const double bar = double(a->figure().tree.at(a->figure().health_root).position.y);
      const int fill = hue_at(frame, {w.x, bar, w.z + 0.012});
      EXPECT_TRUE(seat_hue(u.owner, fill)) << "seat " << u.owner << " bar hue " << fill << " of unit " << u.uid;
    }
  };
  // The actors' own rings and bars draw nothing: only the batches do.
  const auto* host = dynamic_cast<quick3d_scene*>(b.stage->host());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(b.stage->marker_batches.groups.size(), 2u + 2u + 1u);
  for (const auto& [key, group] : b.stage->marker_batches.groups) {
    EXPECT_NE(host->object(group.node)->property("instancing").value<QObject*>(), nullptr) << key;
    for (const auto& source : group.sources) {
      EXPECT_EQ(host->object(source.handle)->property("geometry").value<QObject*>(), nullptr) << key;
    }
  }
  check(settled(QStringLiteral("board_view_rings")));
  // A second of the battle; the board keeps drawing frames as a result does.
  const std::vector<BattleUnit> before = b.sim->units();
  for (int t = 0; t < 20; ++t) {
    b.stage->capture_step(*b.sim);
    b.sim->step();
  }
  b.result_presentation = true;
  int moved = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const BattleUnit& u = b.sim->units()[i];
    if (std::abs(u.x - before[i].x) + std::abs(u.y - before[i].y) > 20) ++moved;
  }
  ASSERT_GT(moved, 0) << "the scouts drive toward each other";
  check(settled(QStringLiteral("board_view_rings_moved")));
}

// A mirror match, the hardest case: both seats field the same kinds, so
// the faction paint is the same on both sides and only the seat colours can
// tell them apart. Unit pixels are those inside a unit's screen rectangle
// that differ from the empty field, less those under the rings and health
// bars; per kind, the mean colours of the two seats' figure pixels must lie
// a clear distance apart in L*a*b*.
TEST_F(BoardView, EachSeatsArmyWearsItsOwnColours) {
  // ΔE76 between the two seats' mean colours. About 2.3 is the least the eye
  // tells apart side by side; the sides must differ at a glance. Same-paint
  // armies tinted only on their tops measure 2 to 8.
  constexpr double APART = 12.0;
  constexpr std::string_view KINDS[] = {"aegis_rifle",   "forge_line", "forge_anvil",     "dune_haze",
                                        "aegis_kestrel", "dune_siege", "forge_watchtower"};
  arena& b = board();
  ASSERT_TRUE(host_.show({720, 1280}));
  b.stage->configure("duel", "", b.map_data);
  const QImage empty = settled(QStringLiteral("board_view_seats_empty"));
  std::vector<BattleUnit> units;
  for (std::size_t i = 0; i < std::size(KINDS); ++i) {
    for (int seat = 0; seat < 2; ++seat) {
      BattleUnit u = battle_sim::make_unit(KINDS[i]);
      u.owner = static_cast<std::int16_t>(seat);
      u.x = static_cast<std::int32_t>(130 + 123 * i);
      u.y = seat == 0 ? 600 : 300;
      units.push_back(u);
    }
  }
  b.start_match({}, "duel", "", battle_sim::create_from_units(b.map_data, units));
  ASSERT_NE(b.sim, nullptr);
  b.playing = false;
  const QImage frame = settled(QStringLiteral("board_view_seats"));
  const QRectF window = test::ui_host::window_rect(board_.get());
  const double scale = window.width() / BOARD_RECT.width();
  // The rings and health bars, drawn thick over where they project.
  QImage markers(frame.size(), QImage::Format_Grayscale8);
  markers.fill(0);
  {
    QPainter paint(&markers);
    paint.setPen(QPen(Qt::white, 6.0));
    for (const BattleUnit& u : b.sim->units()) {
      const Vec3 w = b.stage->world_point({double(u.x), double(u.y)});
      const double r = double(unit_figure::ring_radius(*u.spec)) + 0.03;
      QPolygonF ring;
      for (int i = 0; i <= 96; ++i) {
        const double t = 2.0 * M_PI * i / 96;
        ring << window_point(b.stage->project({w.x + r * std::cos(t), 0.035, w.z + r * std::sin(t)}));
      }
      paint.drawPolyline(ring);
      const unit_model* a = b.stage->actor(u.uid);
      const double bar = double(a->figure().tree.at(a->figure().health_root).position.y);
      paint.drawLine(window_point(b.stage->project({w.x - 0.6, bar, w.z})),
                     window_point(b.stage->project({w.x + 0.6, bar, w.z})));
    }
  }
  for (const std::string_view kind : KINDS) {
    Lab mean[2];
    int count[2] = {0, 0};
    for (const BattleUnit& u : b.sim->units()) {
      if (u.kind != kind) continue;
      const ViewRect r = b.stage->unit_rect(u.uid);
      const QPointF at = window_point({r.x, r.y});
      const QRect area = QRectF(at, QSizeF(r.width * scale, r.height * scale)).toRect() & frame.rect();
      for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
          const QColor c = frame.pixelColor(x, y);
          if (difference(c, empty.pixelColor(x, y)) <= 60 || qGray(markers.pixel(x, y)) != 0) continue;
          const Lab p = lab(c);
          Lab& m = mean[u.owner];
          m.l += p.l;
          m.a += p.a;
          m.b += p.b;
          ++count[u.owner];
        }
      }
    }
    ASSERT_GT(count[0], 30) << kind;
    ASSERT_GT(count[1], 30) << kind;
    for (int s = 0; s < 2; ++s) mean[s] = {mean[s].l / count[s], mean[s].a / count[s], mean[s].b / count[s]};
    const double apart = delta_e(mean[0], mean[1]);
    std::printf("%-17s seat colours %.1f apart (%d and %d pixels)\n", std::string(kind).c_str(), apart, count[0],
                count[1]);
    EXPECT_GT(apart, APART) << kind;
  }
}

TEST_F(BoardView, MouseDragDropsAGroupAndTheButtonUnderItGetsNoClick) {
  arena& b = board();
  without_sky();
  b.camera_enabled = true;
  ASSERT_TRUE(host_.show({720, 1280}));
  b.stage->configure("duel", "", b.map_data);
  std::vector<ArmyGroup> army(2);
  army[0].id = "aegis_rifle";
  army[0].cell = 7;
  army[1].id = "aegis_rifle";
  army[1].cell = 12;
  b.show_deployment(army, 0, 0);
  auto* button = new counting_button(host_.root.item());
  button->setPosition(BOARD_RECT.topLeft());
  button->setSize(BOARD_RECT.size());
  button->setZ(10);
  std::vector<std::pair<int, int>> drops;
  QObject::connect(&b, &arena::deployment_drop, [&](int index, int cell) { drops.emplace_back(index, cell); });
  QTest::qWait(50);

  const auto centre = [&](int cell) {
    const ViewRect r = b.stage->cell_rect(cell);
    return window_point({r.x + r.width / 2.0, r.y + r.height / 2.0}).toPoint();
  };
  const QPoint from = window_point(b.stage->project(b.stage->placement_point(7))).toPoint();
  QTest::mousePress(&host_.window, Qt::LeftButton, {}, from);
  QTest::mouseMove(&host_.window, from + QPoint(20, 0));
  QTest::mouseMove(&host_.window, centre(3));
  QTest::mouseRelease(&host_.window, Qt::LeftButton, {}, centre(3));
  EXPECT_EQ(drops, (std::vector<std::pair<int, int>>{{0, 3}}));
  EXPECT_EQ(button->releases, 0) << "the drop is no click on the cell under it";
  EXPECT_TRUE(b.input_camera->blocked(QDateTime::currentMSecsSinceEpoch()));
  // A tap still reaches the button.
  QTest::mouseClick(&host_.window, Qt::LeftButton, {}, centre(5));
  EXPECT_EQ(button->releases, 1);
  EXPECT_EQ(drops.size(), 1u);
}

TEST_F(BoardView, ADropHandlerThatRetiresTheBoardEndsTheRouting) {
  arena& b = board();
  without_sky();
  b.camera_enabled = true;
  ASSERT_TRUE(host_.show({720, 1280}));
  b.stage->configure("duel", "", b.map_data);
  std::vector<ArmyGroup> army(1);
  army[0].id = "aegis_scout";
  army[0].cell = 7;
  b.show_deployment(army, 0, 0);
  int drops = 0;
  // As the controller does: the formation is redrawn on a new board.
  QObject::connect(&b, &arena::deployment_drop, [&](int, int) {
    ++drops;
    b.retire_presentation();
  });
  QTest::qWait(50);
  const ViewRect r = b.stage->cell_rect(3);
  const QPoint to = window_point({r.x + r.width / 2.0, r.y + r.height / 2.0}).toPoint();
  const QPoint from = window_point(b.stage->project(b.stage->placement_point(7))).toPoint();
  QTest::mousePress(&host_.window, Qt::LeftButton, {}, from);
  QTest::mouseMove(&host_.window, from + QPoint(20, 0));
  QTest::mouseMove(&host_.window, to);
  QTest::mouseRelease(&host_.window, Qt::LeftButton, {}, to);
  EXPECT_EQ(drops, 1);
  EXPECT_TRUE(b.retired);
  // The old stage's actors go once the event is over.
  EXPECT_TRUE(host_.wait_until([&] { return b.stage->actors.empty() && b.stage->disposed(); }));
  // The retired board takes no further input.
  QTest::mousePress(&host_.window, Qt::LeftButton, {}, from);
  QTest::mouseMove(&host_.window, to);
  QTest::mouseRelease(&host_.window, Qt::LeftButton, {}, to);
  EXPECT_EQ(drops, 1);
}

TEST_F(BoardView, TouchPanPinchAndWheelMoveTheCamera) {
  arena& b = board();
  without_sky();
  b.camera_enabled = true;
  ASSERT_TRUE(host_.show({720, 1280}));
  b.stage->configure("duel", "", b.map_data);
  QPointingDevice* screen = QTest::createTouchDevice();
  int changes = 0;
  QObject::connect(&b, &arena::camera_changed, [&] { ++changes; });
  // One finger 8 units: nothing; then 60 more: a pan.
  QTest::touchEvent(&host_.window, screen).press(0, {300, 600});
  QTest::touchEvent(&host_.window, screen).move(0, {300, 607});
  EXPECT_EQ(b.stage->pan, Vec2{});
  QTest::touchEvent(&host_.window, screen).move(0, {300, 667});
  const Vec2 panned = b.stage->pan;
  EXPECT_NE(panned, Vec2{});
  EXPECT_GT(changes, 0);
  QTest::touchEvent(&host_.window, screen).release(0, {300, 667});
  EXPECT_TRUE(b.input_camera->touches.empty());
  // Two fingers spreading from 100 to 200 apart double the zoom.
  QTest::touchEvent(&host_.window, screen).press(0, {300, 600}).press(1, {400, 600});
  QTest::touchEvent(&host_.window, screen).move(0, {300, 600}).move(1, {500, 600});
  EXPECT_NEAR(b.stage->zoom, 2.0, 1e-6);
  QTest::touchEvent(&host_.window, screen).release(0, {300, 600}).release(1, {500, 600});
  // The wheel zooms out by one step and does not reach the window's items.
  const QPointF at(360, 700);
  QWheelEvent wheel(at, host_.window.mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&host_.window, &wheel);
  EXPECT_NEAR(b.stage->zoom, 2.0 / 1.15, 1e-6);
}

// The render thread may be drawing a frame of a board's 3D view when the
// board is freed: the view is then hidden at once and stays in the window
// until the window has synchronised without drawing it. Either way it is
// gone after the next synchronisation.
TEST_F(BoardView, AFreedBoardsViewOutlivesTheFrameInFlight) {
  arena& b = board();
  without_sky();
  std::atomic<bool> drawing = false;
  const QObject listening;
  QObject::connect(&host_.window, &QQuickWindow::afterSynchronizing, &listening, [&] { drawing = true; },
                   Qt::DirectConnection);
  QObject::connect(&host_.window, &QQuickWindow::frameSwapped, &listening, [&] { drawing = false; },
                   Qt::DirectConnection);
  ASSERT_TRUE(host_.show({720, 1280}));
  b.stage->configure("duel", "", b.map_data);
  const auto* scene = dynamic_cast<quick3d_scene*>(b.stage->host());
  ASSERT_NE(scene, nullptr);
  const QPointer<QQuickItem> view(scene->surface());
  ASSERT_FALSE(view.isNull());
  bool drawn = false;
  const auto frame = QObject::connect(&host_.loop, &frame_loop::frame_drawn, [&] { drawn = true; });
  ASSERT_TRUE(host_.wait_until([&] { return drawn; }, 120000)) << "a frame of the board";
  QObject::disconnect(frame);
  bool synchronised = false;
  QObject::connect(&host_.window, &QQuickWindow::afterSynchronizing, &listening, [&] { synchronised = true; },
                   Qt::QueuedConnection);
  host_.window.update();
  const bool in_flight = drawing;
  board_.reset();
  if (in_flight) {
    ASSERT_FALSE(view.isNull()) << "freed while a frame draws it";
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->window(), &host_.window);
  }
  EXPECT_TRUE(host_.wait_until([&] { return synchronised && view.isNull(); }, 120000));
}

}  // namespace
}  // namespace brevanox
