#pragma once
// A slanted orthographic battle view under a real GL context, for the tests
// that draw unit figures and check their colours in the grabbed frame.
#include "battle_view/core/mesh/mesh_math.h"
#include "battle_view/figure_nodes.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace brevanox::test {

inline constexpr double ZOOM = 30.0;      // design units per world unit
inline constexpr float PITCH = 60.0f;     // the camera looks down at this angle
inline constexpr QSize WINDOW{450, 800};
inline constexpr float SPACING = 3.4f;

inline const QColor GROUND(0x5a, 0x64, 0x70);

inline QColor qt(rgba c) { return QColor::fromRgbF(c.r, c.g, c.b); }

// Pixels near `color`'s hue and saturation, bright enough not to be a shadow.
inline int count_hue(const QImage& image, const QRect& area, const QColor& color) {
  const QRect inside = area.intersected(image.rect());
  const float hue = color.hsvHueF();
  const float sat = color.hsvSaturationF();
  int n = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.valueF() < 0.2f || c.hsvHueF() < 0.0f) continue;
      float dh = std::abs(c.hsvHueF() - hue);
      dh = std::min(dh, 1.0f - dh);
      if (dh < 0.035f && std::abs(c.hsvSaturationF() - sat) < 0.12f) ++n;
    }
  }
  return n;
}

class figure_view : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!has_gl_display()) GTEST_SKIP() << "Quick 3D needs a GL display (run under xvfb-run, platform xcb)";
    view_ = viewport_3d::create(host_.engine, host_.root.item(), {0, 0, 720, 1280});
    ASSERT_NE(view_, nullptr);
    host_.window.resize(WINDOW);
    view_->set_pixel_scale(host_.root.scale());
    view_->set_zoom(ZOOM);
    view_->set_ground_size(200, 200);
    // A blue-grey ground, far in hue from every paint.
    view_->set_ground_color(GROUND);
    // Looking down at a slant from +z, as the battle camera does.
    const float pitch = PITCH * PI_F / 180.0f;
    view_->camera()->setProperty("eulerRotation", QVector3D(-PITCH, 0, 0));
    view_->camera()->setProperty("position", QVector3D(0, 500.0f * std::sin(pitch), 500.0f * std::cos(pitch)));
    nodes_ = new figure_nodes(*view_);
  }

  // Window pixel of a world point under the slanted orthographic camera.
  QPointF pixel(vec3 p) const {
    const float pitch = PITCH * PI_F / 180.0f;
    const vec3 up{0.0f, std::cos(pitch), -std::sin(pitch)};
    const double f = host_.root.scale();
    const QRectF rect = ui_host::window_rect(view_->view());
    return {rect.center().x() + static_cast<double>(p.x) * ZOOM * f,
            rect.center().y() - static_cast<double>(dot(p, up)) * ZOOM * f};
  }
  QRect around(vec3 p, float half) const {
    const double f = host_.root.scale() * ZOOM * static_cast<double>(half);
    return QRectF(pixel(p) - QPointF(f, f), QSizeF(2 * f, 2 * f)).toRect();
  }

  ui_host host_;
  viewport_3d* view_ = nullptr;
  figure_nodes* nodes_ = nullptr;
};

}  // namespace brevanox::test
