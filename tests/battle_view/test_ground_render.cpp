// The ground of every battlefield family drawn by Quick 3D: the plain
// field's camp beside the field under the sky, the older maps' gravel and meadow, the
// image map's picture, and both three-player grounds, with nothing blank.
#include "support_maps.h"
#include "battle_view/arena.h"
#include "battle_view/core/stage/stage_camera.h"
#include "battle_view/quick3d_scene.h"
#include "tests/qt/support_app.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>

#include "platform/core/package.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox {
namespace {

constexpr QRectF BOARD_RECT(8, 148, 704, 1050);
const QColor CLEAR(0x02, 0x0f, 0x18);
const QColor PLAIN(0x17, 0x2c, 0x38);

class GroundRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::has_gl_display()) GTEST_SKIP() << "Quick 3D needs a GL display (run under xvfb-run, platform xcb)";
  }

  arena& board(const std::string& format, const std::string& map) {
    board_.reset();
    board_ = std::make_unique<arena>(host_.loop, host_.engine);
    board_->display_profile = std::make_shared<display_settings>();
    board_->setPosition(BOARD_RECT.topLeft());
    board_->setSize(BOARD_RECT.size());
    board_->setParentItem(host_.root.item());
    // Only the plain field renders the sky: prefiltering it is slow under
    // software GL.
    if (!format.empty()) {
      if (auto* scene = dynamic_cast<quick3d_scene*>(board_->stage->host())) scene->show_sky(false);
      board_->stage->configure(format, map, testing_support::packaged_maps());
    }
    return *board_;
  }

  QPoint world_pixel(Vec3 world) const {
    const Vec2 p = stage_camera::project(board_->stage->camera, {704, 1050}, world);
    const QRectF r = test::ui_host::window_rect(board_.get());
    return QPointF(r.x() + p.x * r.width() / BOARD_RECT.width(), r.y() + p.y * r.height() / BOARD_RECT.height())
        .toPoint();
  }

  QImage render(const QString& name, Vec3 probe) {
    EXPECT_TRUE(host_.show({720, 1280}));
    QImage frame;
    host_.wait_until([&] {
      frame = host_.grab(name);
      const QColor c = frame.pixelColor(world_pixel(probe));
      return c != CLEAR && c != PLAIN;
    });
    return host_.grab(name);
  }

  test::ui_host host_;
  std::unique_ptr<arena> board_;
};

TEST_F(GroundRender, EachFamilyShowsItsGround) {
  const auto& maps = *testing_support::packaged_maps();
  package::set_root(BREVANOX_ASSET_ROOT);

  // The plain field: gravel, the camp's sandbag walls beside the field and
  // the seat-coloured flags.
  arena& plain = board("", "");
  QImage frame = render(QStringLiteral("ground_plain"), {0, 0, 0});
  const QRect inside = test::ui_host::window_rect(&plain).toRect().adjusted(3, 3, -3, -3);
  EXPECT_EQ(test::count_near(frame, inside, CLEAR, 6), 0) << "nothing blank";
  const QColor gravel = frame.pixelColor(world_pixel({0, 0, 0}));
  EXPECT_GT(gravel.lightness(), 90);
  EXPECT_LT(std::abs(gravel.red() - gravel.blue()), 40) << "grey-brown gravel";
  int walls = 0;
  for (const double z : {-18.0, -9.0, 0.0, 9.0, 18.0}) {
    const QColor wall = frame.pixelColor(world_pixel({11.5, 0.4, z}));
    const QColor beside = frame.pixelColor(world_pixel({9.5, 0.0, z}));
    walls += std::abs(wall.lightness() - beside.lightness()) + std::abs(wall.hue() - beside.hue()) > 12 ? 1 : 0;
  }
  EXPECT_GE(walls, 4) << "sandbag walls stand beside the field";

  // A meadow: green off the paths.
  board("duel", "pine_forest");
  frame = render(QStringLiteral("ground_meadow"), {6, 0, 6});
  const QColor meadow = frame.pixelColor(world_pixel({6, 0, 6}));
  EXPECT_GT(meadow.green(), meadow.red());
  EXPECT_GT(meadow.green(), meadow.blue());

  // An older prop map keeps the gravel block.
  board("ffa4", "military_base");
  frame = render(QStringLiteral("ground_props"), {4, 0, 4});
  const QColor block = frame.pixelColor(world_pixel({4, 0, 4}));
  EXPECT_LT(std::abs(block.red() - block.blue()), 40);

  // The image map shows its picture's colours at the field centre.
  const std::string image_map = std::string(supplied_maps32::IDS[3]);
  board("duel", image_map);
  frame = render(QStringLiteral("ground_image"), {0, 0, 0});
  const QImage picture(QString::fromStdString(package::resolve(supplied_maps32::image_path(maps, image_map))->string()));
  ASSERT_FALSE(picture.isNull());
  const QColor painted = picture.pixelColor(picture.width() * 3 / 10, picture.height() * 7 / 10);
  const Vec3 at = board_->stage->world_point({board_->stage->map_bounds.x * 0.3, board_->stage->map_bounds.y * 0.7});
  const QColor shown = frame.pixelColor(world_pixel(at));
  EXPECT_NEAR(shown.red(), painted.red(), 40);
  EXPECT_NEAR(shown.green(), painted.green(), 40);
  EXPECT_NEAR(shown.blue(), painted.blue(), 40);

  // Older three-player map: its base picture.
  board("ffa3", "triangular41_painted_forest");
  frame = render(QStringLiteral("ground_triangular41"), {0, 0, 0});
  EXPECT_GT(frame.pixelColor(world_pixel({0, 0, 0})).green(), frame.pixelColor(world_pixel({0, 0, 0})).blue());

  // Current three-player map: the artwork inside its triangle, the plain
  // background outside it.
  board("ffa3", "triangular42_desert_arena");
  const Vec3 centroid = board_->stage->world_point({1500, 950});
  frame = render(QStringLiteral("ground_triangular42"), centroid);
  const QColor art = frame.pixelColor(world_pixel(centroid));
  EXPECT_GT(art.red(), art.blue() + 30) << "desert artwork";
  const QColor outside = frame.pixelColor(world_pixel(board_->stage->world_point({150, 250})));
  EXPECT_NEAR(outside.red(), PLAIN.red(), 8);
  EXPECT_NEAR(outside.green(), PLAIN.green(), 8);
  EXPECT_NEAR(outside.blue(), PLAIN.blue(), 8);
  board_.reset();
}

}  // namespace
}  // namespace brevanox
