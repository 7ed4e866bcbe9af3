// Projectiles and particles drawn by Quick 3D under a real GL context: a
// rocket in flight and an impact's flash leave warm, bright pixels where the
// camera model puts them, and the flame puffs and dust show.
#include "support_battle.h"
#include "support_maps.h"
#include "battle_view/arena.h"
#include "battle_view/core/scene/scene_math.h"
#include "battle_view/core/stage/stage_camera.h"
#include "battle_view/quick3d_scene.h"
#include "tests/qt/support_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace brevanox {
namespace {

using namespace scene_math;

constexpr QRectF BOARD_RECT(8, 148, 704, 1050);

double luma(const QColor& c) { return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue(); }

class EffectsRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::has_gl_display()) GTEST_SKIP() << "Quick 3D needs a GL display (run under xvfb-run, platform xcb)";
  }

  arena& board() {
    board_ = std::make_unique<arena>(host_.loop, host_.engine);
    board_->display_profile = std::make_shared<display_settings>();
    board_->setPosition(BOARD_RECT.topLeft());
    board_->setSize(BOARD_RECT.size());
    board_->setParentItem(host_.root.item());
    if (auto* scene = dynamic_cast<quick3d_scene*>(board_->stage->host())) scene->show_sky(false);
    // Visual time stands still: what is put on the stage stays as it is.
    board_->speed = 0.0;
    return *board_;
  }

  QPoint world_pixel(Vec3 world) const {
    const Vec2 p = stage_camera::project(board_->stage->camera, {704, 1050}, world);
    const QRectF r = test::ui_host::window_rect(board_.get());
    return QPointF(r.x() + p.x * r.width() / BOARD_RECT.width(), r.y() + p.y * r.height() / BOARD_RECT.height())
        .toPoint();
  }

  // Two units on the plain duel field, shown; returns the frame before any
  // effect once the probe point has been drawn.
  QImage start(const char* shooter, FieldPointF from, const char* target, FieldPointF to, Vec3 probe,
               const QString& name) {
    arena& b = board();
    std::vector<BattleUnit> units = {
        testing_support::unit_at(shooter, 0, static_cast<int>(from.x), static_cast<int>(from.y)),
        testing_support::unit_at(target, 1, static_cast<int>(to.x), static_cast<int>(to.y))};
    units[1].uid = 1;
    units[1].team = 1;
    b.stage->populate(units);
    EXPECT_TRUE(host_.show({720, 1280}));
    QImage before;
    host_.wait_until([&] {
      before = host_.grab(name);
      return luma(before.pixelColor(world_pixel(probe))) > 20.0;
    });
    shot.source_uid = 0;
    shot.target_uid = 1;
    shot.from = from;
    shot.to = to;
    return before;
  }

  // The brightest pixel within `radius` of a point.
  static QColor brightest(const QImage& frame, QPoint at, int radius) {
    QColor best(0, 0, 0);
    for (int y = at.y() - radius; y <= at.y() + radius; ++y) {
      for (int x = at.x() - radius; x <= at.x() + radius; ++x) {
        if (!frame.rect().contains(x, y)) continue;
        const QColor c = frame.pixelColor(x, y);
        if (luma(c) > luma(best)) best = c;
      }
    }
    return best;
  }

  test::ui_host host_;
  std::unique_ptr<arena> board_;
  BattleEvent shot;  // from the first unit at the second
};

TEST_F(EffectsRender, RocketInFlightAndImpactFlashDrawWarmBrightPixels) {
  const Vec3 blast_point = Vec3{0.0, 0.5, 0.0} + Vec3{(700.0 - 500.0) * battle_stage::FIELD_X, 0.0,
                                                      (650.0 - 450.0) * battle_stage::FIELD_Z};
  const QImage before = start("aegis_at", {250.0f, 780.0f}, "forge_line", {750.0f, 150.0f}, blast_point,
                              QStringLiteral("effects_before"));
  battle_stage& stage = *board_->stage;
  ASSERT_NEAR(stage.world_point({700.0, 650.0}).x, blast_point.x, 1e-9);
  shot.effect = BattleEffect::missile;
  stage.shot(shot, 1);
  ASSERT_EQ(stage.projectiles.size(), 1u);
  stage.animate(stage.projectiles.front().life * 0.5);
  ASSERT_EQ(stage.projectiles.size(), 1u);
  const vec3 nose = stage.projectiles.front().node.position;
  const Vec3 rocket{static_cast<double>(nose.x), static_cast<double>(nose.y), static_cast<double>(nose.z)};
  // Below the strength that adds a shader fireball, whose darker ember
  // would cover the flash's centre.
  stage.impact_at(blast_point, Rgba::hex(0xffce73), 0.6);

  QImage after;
  const QPoint flash_pixel = world_pixel(blast_point);
  host_.wait_until([&] {
    after = host_.grab(QStringLiteral("effects_rocket_and_flash"));
    return luma(after.pixelColor(flash_pixel)) > luma(before.pixelColor(flash_pixel)) + 40.0;
  });
  // The flash adds a warm light over the ground.
  const QColor lit = after.pixelColor(flash_pixel);
  const QColor ground = before.pixelColor(flash_pixel);
  EXPECT_GT(luma(lit), luma(ground) + 40.0);
  EXPECT_GT(lit.red(), lit.blue() + 20);
  // The rocket's pale body and its exhaust stand out where it flies.
  const QPoint rocket_pixel = world_pixel(rocket);
  const QColor body = brightest(after, rocket_pixel, 6);
  EXPECT_GT(luma(body), luma(brightest(before, rocket_pixel, 6)) + 25.0);
  EXPECT_GE(body.red(), body.blue());
}

TEST_F(EffectsRender, FlameJetAndDustShow) {
  const Vec3 dust_point{-200.0 * battle_stage::FIELD_X, 0.3, -150.0 * battle_stage::FIELD_Z};
  const QImage before = start("forge_ember", {450.0f, 520.0f}, "aegis_rifle", {560.0f, 420.0f}, dust_point,
                              QStringLiteral("effects_flame_before"));
  battle_stage& stage = *board_->stage;
  stage.shot(shot, 1);
  ASSERT_EQ(stage.projectiles.size(), 1u);
  stage.dust_at(dust_point, 3.0);
  stage.animate(0.2);
  stage.animate(0.12);  // the jet near its full length, the puff grown
  const ProjectileRecord& flame = stage.projectiles.front();
  const effect_node& mid_puff = flame.node.parts[flame.node.parts.size() / 2];
  const Vec3 jet = stage.host()->world_position(mid_puff.id);
  QImage after;
  host_.wait_until([&] {
    after = host_.grab(QStringLiteral("effects_flame_and_dust"));
    return after.pixelColor(world_pixel(dust_point)) != before.pixelColor(world_pixel(dust_point));
  });
  const QColor fire = after.pixelColor(world_pixel(jet));
  const QColor ground = before.pixelColor(world_pixel(jet));
  EXPECT_GT(fire.red() - fire.blue(), ground.red() - ground.blue() + 30) << "a hot, orange jet over grey ground";
  EXPECT_GT(luma(fire), luma(ground));
  // The dust puff tints the ground.
  EXPECT_NE(after.pixelColor(world_pixel(dust_point)), before.pixelColor(world_pixel(dust_point)));
}

}  // namespace
}  // namespace brevanox
