// The sky's light probe prefiltered at build time draws as the one Quick 3D
// filters from the panorama at run time: two views side by side, the same
// spheres (smooth to rough, plain and metal) under each probe, the sky
// behind them, compared pixel by pixel (360 x 360 each). Filtering the panorama takes a
// software renderer a minute or more: this is the one test that does it.
#include "battle_view/core/ground/realistic_materials.h"
#include "platform/core/package.h"
#include "platform/qt/viewport_3d.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace brevanox {
namespace {

// Channel difference allowed per pixel, and on average over a view: the
// two filters run the same sampling, and half floats round either way.
constexpr int PIXEL_TOLERANCE = 8;
constexpr double MEAN_TOLERANCE = 1.0;

constexpr double SIDE = 360.0;  // each view, in design units (the root is 720 x 1280)

viewport_3d* lit_by(test::ui_host& host, std::string_view probe, double x) {
  viewport_3d* view = viewport_3d::create(host.engine, host.root.item(), {x, 0, SIDE, SIDE});
  if (view == nullptr) return nullptr;
  view->drop_defaults();
  view->look_at({0, 2, 10}, {0, 0, 0}, 4.2, 40);
  const auto file = package::resolve(probe);
  if (!file) return nullptr;
  const QString url = QUrl::fromLocalFile(QString::fromStdString(file->string())).toString();
  QQuick3DObject* sky =
      view->create_node(QStringLiteral("Texture { source: \"%1\"; mappingMode: Texture.LightProbe }").arg(url).toUtf8());
  QQuick3DObject* environment = view->environment();
  if (sky == nullptr || environment == nullptr) return nullptr;
  environment->setProperty("backgroundMode", 3);  // the sky box
  environment->setProperty("tonemapMode", 4);     // filmic, as the stage's sky
  environment->setProperty("lightProbe", QVariant::fromValue<QObject*>(sky));
  for (int i = 0; i < 4; ++i) {
    model_options ball;
    ball.source = QStringLiteral("#Sphere");
    ball.scale = {0.009f, 0.009f, 0.009f};
    ball.position = {-1.8f + 1.2f * static_cast<float>(i), i % 2 == 0 ? 0.6f : -0.6f, 0.0f};
    ball.roughness = 0.1f + 0.28f * static_cast<float>(i);
    ball.metalness = i % 2 == 0 ? 1.0f : 0.0f;
    ball.color = QColor(0xd8, 0xcf, 0xc0);
    ball.casts_shadows = false;
    if (view->add_model(ball) == nullptr) return nullptr;
  }
  return view;
}

TEST(SkyProbe, ThePrefilteredProbeDrawsAsTheOneFilteredAtRunTime) {
  if (!test::has_gl_display()) GTEST_SKIP() << "Quick 3D needs a GL display (run under xvfb-run, platform xcb)";
  const std::string baked(realistic_materials::SKY_PROBE);
  const std::string panorama(realistic_materials::SKY_IMAGE);
  ASSERT_TRUE(package::exists(baked)) << baked;
  test::ui_host host;
  viewport_3d* runtime = lit_by(host, panorama, 0);
  viewport_3d* prefiltered = lit_by(host, baked, SIDE);
  ASSERT_NE(runtime, nullptr);
  ASSERT_NE(prefiltered, nullptr);
  ASSERT_TRUE(host.show({720, 1280}));
  const QImage frame = host.grab(QStringLiteral("sky_probe")).convertToFormat(QImage::Format_RGB32);
  const QRect left = test::ui_host::window_rect(runtime->view()).toAlignedRect();
  const QRect right = test::ui_host::window_rect(prefiltered->view()).toAlignedRect();
  ASSERT_EQ(left.size(), right.size());

  int worst = 0;
  double sum = 0.0;
  int lit = 0;
  for (int y = 0; y < left.height(); ++y) {
    for (int x = 0; x < left.width(); ++x) {
      const QColor a = frame.pixelColor(left.x() + x, left.y() + y);
      const QColor b = frame.pixelColor(right.x() + x, right.y() + y);
      const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
      worst = std::max(worst, d);
      sum += d;
      lit += a.value() > 24 ? 1 : 0;
    }
  }
  const double mean = sum / (left.width() * left.height());
  RecordProperty("worst_channel_difference", worst);
  RecordProperty("mean_channel_difference_x100", static_cast<int>(mean * 100.0));
  EXPECT_GT(lit, left.width() * left.height() / 2) << "the sky and the spheres are drawn";
  EXPECT_LE(worst, PIXEL_TOLERANCE);
  EXPECT_LE(mean, MEAN_TOLERANCE);
}

}  // namespace
}  // namespace brevanox
