// The three effect shaders drawn by Quick 3D under a real GL context, one
// effect at a time at a fixed phase, with coarse facts about the grabbed
// pixels: where each is warm, mint, green or clear.
#include "battle_view/quick3d_scene.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>

namespace brevanox {
namespace {

constexpr QRectF VIEW_RECT(160, 340, 400, 400);
constexpr double VIEW_HEIGHT = 6.0;  // world units over the view's height
const QColor BACKGROUND(0, 0, 0);

int chroma(const QColor& c) {
  return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
}

bool clear(const QColor& c) { return std::max({c.red(), c.green(), c.blue()}) <= 6; }

class EffectShaders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::has_gl_display()) GTEST_SKIP() << "Quick 3D needs a GL display (run under xvfb-run, platform xcb)";
    view_ = viewport_3d::create(host_.engine, host_.root.item(), VIEW_RECT, QStringLiteral("EffectView"));
    ASSERT_NE(view_, nullptr);
    view_->drop_defaults();
    view_->environment()->setProperty("clearColor", BACKGROUND);
    scene_ = quick3d_scene::wrap(*view_);
    ASSERT_TRUE(host_.show({720, 1280}));
  }

  // Looking at the origin from the front (billboards) or from above (the ring).
  void look_from(Vec3 position) {
    CameraSpec camera;
    camera.view_height = VIEW_HEIGHT;
    camera.position = position;
    camera.far_plane = 100.0;
    scene_->set_camera(camera);
  }

  // The window pixel of a point given in the camera's right and up axes.
  QPoint pixel(double right, double up) const {
    const QRectF r = test::ui_host::window_rect(view_->view());
    const double f = r.height() / VIEW_HEIGHT;
    return QPointF(r.center().x() + right * f, r.center().y() - up * f).toPoint();
  }

  QImage draw(const EffectLook& look, const QString& name) {
    const scene::node made = scene_->add_effect(0, "Effect", look);
    EXPECT_NE(made, 0u);
    QImage frame;
    // The first frames may still prepare the shader.
    host_.wait_until([&] {
      frame = host_.grab(name);
      return !clear(frame.pixelColor(pixel(0.0, 0.0))) || look.shader == effect_shader::heal_ring;
    });
    frame = host_.grab(name);
    scene_->remove(made);
    return frame;
  }

  test::ui_host host_;
  viewport_3d* view_ = nullptr;
  std::unique_ptr<quick3d_scene> scene_;
};

TEST_F(EffectShaders, AYoungFireballIsWarmInsideAndALateOneSmoke) {
  look_from({0.0, 0.0, 10.0});
  EffectLook young;
  young.shader = effect_shader::fireball;
  young.side = 4.0;
  young.phase = 0.05;
  young.opacity = 1.0;
  const QImage a = draw(young, QStringLiteral("effect_fireball_young"));
  const QColor centre = a.pixelColor(pixel(0.0, 0.0));
  EXPECT_GT(centre.red(), centre.green()) << centre.name().toStdString();
  EXPECT_GT(centre.green(), centre.blue()) << centre.name().toStdString();
  EXPECT_GT(centre.red(), 180);
  for (const double sx : {-0.95, 0.95}) {
    for (const double sy : {-0.95, 0.95}) EXPECT_TRUE(clear(a.pixelColor(pixel(sx * 2.0, sy * 2.0)))) << sx << sy;
  }

  EffectLook late = young;
  late.phase = 0.9;
  late.opacity = 40.0;  // past the fade, to read the colour itself
  const QImage b = draw(late, QStringLiteral("effect_fireball_late"));
  const QColor smoke = b.pixelColor(pixel(0.0, 0.0));
  EXPECT_LT(chroma(smoke), 60) << smoke.name().toStdString();
  EXPECT_LT(smoke.red(), centre.red() / 2) << "darker than the young fire";
  EXPECT_GT(smoke.red(), 40);
}

TEST_F(EffectShaders, ACrossIsMintInsideWithAClearSurround) {
  look_from({0.0, 0.0, 10.0});
  EffectLook cross;
  cross.shader = effect_shader::cross;
  cross.side = 4.0;
  cross.opacity = 1.0;
  const QImage frame = draw(cross, QStringLiteral("effect_cross"));
  const QColor centre = frame.pixelColor(pixel(0.0, 0.0));
  // Mint (0.51, 1.0, 0.76): green strongest, then blue.
  EXPECT_GT(centre.green(), 230);
  EXPECT_GT(centre.green(), centre.blue());
  EXPECT_GT(centre.blue(), centre.red());
  EXPECT_GT(frame.pixelColor(pixel(0.0, 1.1)).green(), 230) << "the upright bar";
  EXPECT_TRUE(clear(frame.pixelColor(pixel(1.2, 1.2)))) << "between the arms, past the outline";
  for (const double sx : {-0.95, 0.95}) {
    for (const double sy : {-0.95, 0.95}) EXPECT_TRUE(clear(frame.pixelColor(pixel(sx * 2.0, sy * 2.0))));
  }
}

TEST_F(EffectShaders, ARingIsGreenAtItsRimWithItsWaveAtTheComputedRadius) {
  // From above; the camera's up is -z.
  look_from({0.0, 10.0, 0.0001});
  EffectLook ring;
  ring.shader = effect_shader::heal_ring;
  ring.side = 5.0;
  ring.opacity = 1.0;
  ring.phase = 0.8;  // wave at 0.18 + 0.77 × fract(0.44) = 0.5188
  const QImage frame = draw(ring, QStringLiteral("effect_ring"));
  const double half = ring.side / 2.0;
  const QColor rim = frame.pixelColor(pixel(0.972 * half, 0.0));
  EXPECT_GT(rim.green(), 180) << rim.name().toStdString();
  EXPECT_GT(rim.green(), rim.blue());
  EXPECT_GT(rim.blue(), rim.red());
  EXPECT_TRUE(clear(frame.pixelColor(pixel(0.0, 0.0)))) << "clear at the centre";
  EXPECT_TRUE(clear(frame.pixelColor(pixel(0.0, 0.35 * half))));
  EXPECT_TRUE(clear(frame.pixelColor(pixel(0.0, 0.7 * half))));
  // The wave: faint green at its radius, on every side.
  for (const auto& [x, y] : {std::pair{0.5188, 0.0}, std::pair{-0.5188, 0.0}, std::pair{0.0, 0.5188}}) {
    const QColor wave = frame.pixelColor(pixel(x * half, y * half));
    EXPECT_GT(wave.green(), 12) << x << " " << y;
    EXPECT_GT(wave.green(), wave.red());
  }
  EXPECT_TRUE(clear(frame.pixelColor(pixel(1.0 * half + 0.1, 0.0)))) << "nothing outside the reach";
}

}  // namespace
}  // namespace brevanox
