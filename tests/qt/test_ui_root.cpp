// Fitting the 720 × 1280 design space into windows of every shape.
#include "platform/qt/ui_root.h"
#include "support_app.h"

#include <gtest/gtest.h>

namespace brevanox {
namespace {

TEST(UiRoot, ScaleForTakesTheTighterAxisAndNeverReachesZero) {
  struct row {
    QSizeF size;
    double factor;
  };
  const row rows[] = {
      {{720, 1280}, 1.0},    {{540, 960}, 0.75},        {{1080, 2400}, 1.5},  {{1536, 2048}, 1.6},
      {{1920, 1080}, 0.84375}, {{1280, 720}, 0.5625},   {{1280, 1200}, 0.9375}, {{0, 0}, 0.001},
      {{720, 0}, 0.001},     {{0.5, 0.5}, 0.001},       {{-10, 500}, 0.001},
  };
  for (const auto& r : rows) {
    EXPECT_DOUBLE_EQ(ui_root::scale_for(r.size), r.factor) << r.size.width() << "x" << r.size.height();
  }
  EXPECT_EQ(ui_root::fit(QRectF(3, 4, 50, 60)), QRectF(3, 4, 50, 60));
}

TEST(UiRoot, CoversTheWindowGrownOnOneAxisAndRefitsOnResize) {
  struct row {
    QSize window;
    double factor;
    QSizeF extra;
  };
  const row rows[] = {
      {{540, 960}, 0.75, {0, 0}},
      {{1080, 2400}, 1.5, {0, 320}},
      {{1536, 2048}, 1.6, {240, 0}},
      {{1280, 720}, 0.5625, {1280 / 0.5625 - 720, 0}},
  };
  QQuickWindow window;
  ui_root root(window);
  EXPECT_EQ(root.item()->objectName(), QStringLiteral("UI"));
  EXPECT_EQ(root.item()->parentItem(), window.contentItem());
  for (const auto& r : rows) {
    window.resize(r.window);
    EXPECT_DOUBLE_EQ(root.scale(), r.factor);
    EXPECT_DOUBLE_EQ(root.item()->scale(), r.factor);
    EXPECT_NEAR(root.extra().width(), r.extra.width(), 1e-9);
    EXPECT_NEAR(root.extra().height(), r.extra.height(), 1e-9);
    EXPECT_EQ(root.item()->position(), QPointF(0, 0));
    // The root, scaled, covers the window exactly.
    EXPECT_NEAR(root.size().width() * r.factor, r.window.width(), 1e-9);
    EXPECT_NEAR(root.size().height() * r.factor, r.window.height(), 1e-9);
    EXPECT_EQ(root.to_window(QRectF(100, 200, 40, 80)),
              QRectF(100 * r.factor, 200 * r.factor, 40 * r.factor, 80 * r.factor));
  }
  // A window too small for the floor keeps the design size.
  window.resize(0, 0);
  EXPECT_DOUBLE_EQ(root.scale(), 0.001);
  EXPECT_EQ(root.size(), QSizeF(720, 1280));
}

}  // namespace
}  // namespace brevanox
