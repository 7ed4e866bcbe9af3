#pragma once
// Shared harness of the Qt tests: one QGuiApplication per test executable
// (made by a gtest environment), a window with the UI root and the control
// factory, clicks and typing through QTest, and frames grabbed to PNG files in
// the build tree.
#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "platform/qt/ui_root.h"

#include <QColor>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QString>

#include <filesystem>
#include <functional>

namespace brevanox::test {

// True when the platform draws with a GL context (xcb under Xvfb); Quick 3D
// draws nothing on the offscreen platform.
bool has_gl_display();

// Folder for grabbed frames, inside the build tree.
std::filesystem::path frames_dir();

// A window holding the UI root, with its engine, factory and frame loop.
struct ui_host {
  QQmlEngine engine;  // outlives the window and every item in it
  QQuickWindow window;
  brevanox::ui_root root{window};
  brevanox::ui_factory controls{engine};
  brevanox::frame_loop loop;

  ui_host();
  // Resizes, shows and waits until the window is on screen and laid out.
  bool show(QSize size);
  // Renders now and returns the picture; also saves it as <name>.png.
  QImage grab(const QString& name);
  // Lets Qt process events until `done` holds or about `msec` have passed.
  bool wait_until(const std::function<bool()>& done, int msec = 5000);

  void click(QQuickItem* item);
  void click_at(QPointF window_point);
  void type(QQuickItem* item, const QString& text);
  // An item's rectangle in window pixels.
  static QRectF window_rect(const QQuickItem* item);
};

// Pixels in `area` whose colour is within `tolerance` (per channel) of `color`.
int count_near(const QImage& image, const QRect& area, QColor color, int tolerance);
// Pixels in `area` farther than `tolerance` from `color` in some channel.
int count_unlike(const QImage& image, const QRect& area, QColor color, int tolerance);

}  // namespace brevanox::test
