// The stage drawn by Quick 3D under a real GL context: the ground fills the
// board, blocks land where the camera model projects them, and the profile's
// shadows show.
#include "support_maps.h"
#include "battle_view/arena.h"
#include "battle_view/core/stage/stage_camera.h"
#include "battle_view/quick3d_scene.h"
#include "tests/qt/support_app.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "rules/maps/supplied_maps32.h"

namespace brevanox {
namespace {

constexpr QRectF BOARD_RECT(8, 148, 704, 1050);
const QColor CLEAR(0x02, 0x0f, 0x18);

double luma(const QColor& c) { return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue(); }

class StageRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::has_gl_display()) GTEST_SKIP() << "Quick 3D needs a GL display (run under xvfb-run, platform xcb)";
  }

  arena& board(std::shared_ptr<display_settings> profile = std::make_shared<display_settings>()) {
    board_ = std::make_unique<arena>(host_.loop, host_.engine);
    board_->display_profile = std::move(profile);
    board_->setPosition(BOARD_RECT.topLeft());
    board_->setSize(BOARD_RECT.size());
    board_->setParentItem(host_.root.item());
    // The sky has its own rendered test; these check the ground and blocks.
    if (auto* scene = dynamic_cast<quick3d_scene*>(board_->stage->host())) scene->show_sky(false);
    return *board_;
  }

  // The window pixel of a viewport pixel (design units of the board).
  QPoint window_pixel(Vec2 p) const {
    const QRectF r = test::ui_host::window_rect(board_.get());
    return QPointF(r.x() + p.x * r.width() / BOARD_RECT.width(), r.y() + p.y * r.height() / BOARD_RECT.height())
        .toPoint();
  }

  QPoint world_pixel(Vec3 world) const {
    return window_pixel(stage_camera::project(board_->stage->camera, {704, 1050}, world));
  }

  QImage render(const QString& name) {
    EXPECT_TRUE(host_.show({720, 1280}));
    QImage frame;
    host_.wait_until([&] {
      frame = host_.grab(name);
      return frame.pixelColor(window_pixel({352, 525})) != CLEAR &&
             frame.pixelColor(window_pixel({352, 525})) != QColor(0x17, 0x2c, 0x38);
    });
    frame = host_.grab(name);
    return frame;
  }

  // Centre of the marker-coloured pixels inside the board.
  QPointF marker_centre(const QImage& frame) const {
    const QRect area = test::ui_host::window_rect(board_.get()).toRect();
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor c = frame.pixelColor(x, y);
        if (c.red() > 150 && c.blue() > 120 && c.green() < 90) {
          sx += x;
          sy += y;
          ++n;
        }
      }
    }
    return n > 0 ? QPointF(sx / n, sy / n) : QPointF(-1000, -1000);
  }

  test::ui_host host_;
  std::unique_ptr<arena> board_;
};

TEST_F(StageRender, ThePlainDuelFieldFillsTheBoard) {
  arena& b = board();
  auto* scene = dynamic_cast<quick3d_scene*>(b.stage->host());
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(scene->surface(), nullptr);
  EXPECT_EQ(scene->surface()->objectName(), QStringLiteral("BattleSurface"));
  EXPECT_EQ(scene->surface()->parentItem(), &b);
  EXPECT_EQ(scene->surface()->acceptedMouseButtons(), Qt::NoButton);
  const QQuick3DObject* root = scene->object(b.stage->world);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->parentItem()->objectName(), QStringLiteral("BattleViewport"));

  const QImage frame = render(QStringLiteral("stage_plain_duel"));
  const QColor centre = frame.pixelColor(window_pixel({352, 525}));
  // The ground's own colour, lit: warm grey, brighter than the background.
  EXPECT_GT(luma(centre), 60.0);
  EXPECT_GE(centre.red(), centre.blue());
  const QRect inside = test::ui_host::window_rect(&b).toRect().adjusted(3, 3, -3, -3);
  EXPECT_EQ(test::count_near(frame, inside, CLEAR, 6), 0) << "nothing blank on the board";
  EXPECT_EQ(test::count_near(frame, inside, QColor(0x17, 0x2c, 0x38), 6), 0) << "the block fills the view";
  EXPECT_GT(test::count_near(frame, inside, centre, 24), inside.width() * inside.height() * 9 / 10);
}

TEST_F(StageRender, TheCompatibilityProfileRendersAtSeventyPercent) {
  auto profile = std::make_shared<display_settings>();
  profile->compatibility = true;
  arena& b = board(profile);
  auto* scene = dynamic_cast<quick3d_scene*>(b.stage->host());
  ASSERT_NE(scene, nullptr);
  QQuickItem* surface = scene->surface();
  ASSERT_NE(surface, nullptr);
  // The texture follows the board's design size times the 3D scale, and the
  // item is scaled back over the whole board.
  EXPECT_NEAR(surface->width(), 704 * 0.7, 1e-6);
  EXPECT_NEAR(surface->height(), 1050 * 0.7, 1e-6);
  EXPECT_NEAR(surface->scale(), 1 / 0.7, 1e-6);
  const QImage frame = render(QStringLiteral("stage_compatibility"));
  const QRect inside = test::ui_host::window_rect(&b).toRect().adjusted(3, 3, -3, -3);
  EXPECT_EQ(test::count_near(frame, inside, CLEAR, 6), 0) << "the scaled picture still covers the board";
}

TEST_F(StageRender, BlocksLandWhereTheCameraModelProjectsThem) {
  for (const bool tilted : {false, true}) {
    arena& b = board();
    if (tilted) {
      b.stage->configure("duel", std::string(supplied_maps32::IDS[0]), testing_support::packaged_maps());
      ASSERT_TRUE(b.stage->tilted());
    }
    const double w = b.stage->map_bounds.x;
    const double h = b.stage->map_bounds.y;
    const Vec3 corner = b.stage->world_point({w * 0.08, h * 0.9});
    b.stage->block({0.7, 0.02, 0.7}, {corner.x, 0.01, corner.z}, Rgba{240 / 255.0, 20 / 255.0, 200 / 255.0, 1.0});
    const QImage frame = render(tilted ? QStringLiteral("stage_corner_tilted") : QStringLiteral("stage_corner_45"));
    const QPointF seen = marker_centre(frame);
    const QPoint expected = world_pixel(corner);
    EXPECT_NEAR(seen.x(), expected.x(), 3.0) << (tilted ? "tilted" : "45 degrees");
    EXPECT_NEAR(seen.y(), expected.y(), 3.0) << (tilted ? "tilted" : "45 degrees");
    board_.reset();
  }
}

TEST_F(StageRender, TheProfilesShadowsDarkenTheGroundBesideABlock) {
  double darkest[2] = {0, 0};
  double open[2] = {0, 0};
  for (const int quality : {1, 0}) {
    auto profile = std::make_shared<display_settings>();
    profile->quality = quality;
    arena& b = board(profile);
    EXPECT_EQ(b.stage->sun.shadows, quality > 0);
    b.stage->block({1.2, 4.0, 1.2}, {0, 2.0, 0}, Rgba::hex(0x4060a0));
    const QImage frame = render(QStringLiteral("stage_shadow_q%1").arg(quality));
    // The sun shines towards +x and -z: the shadow falls right of the block
    // and behind it, where the block itself does not hide the ground.
    double low = 1e9;
    for (const double x : {1.1, 1.4, 1.7}) {
      for (const double z : {-1.8, -2.2, -2.6}) low = std::min(low, luma(frame.pixelColor(world_pixel({x, 0.0, z}))));
    }
    const int i = quality > 0 ? 0 : 1;
    darkest[i] = low;
    open[i] = luma(frame.pixelColor(world_pixel({6.0, 0.0, 10.0})));
    board_.reset();
  }
  EXPECT_LT(darkest[0], 0.8 * open[0]) << "shadows on: a shadow beside the block";
  EXPECT_GT(darkest[1], 0.92 * open[1]) << "shadows off: the ground stays lit";
}

}  // namespace
}  // namespace brevanox
