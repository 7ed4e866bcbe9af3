#include "support_app.h"

#include "platform/core/package.h"
#include "platform/qt/fonts.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace brevanox::test {
namespace {

class _qt_environment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::filesystem::path build = std::filesystem::path(BREVANOX_ASSET_ROOT).parent_path();
    // Shader caches stay in the build tree.
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME")) {
      qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((build / "cache").string()));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    package::set_root(BREVANOX_ASSET_ROOT);
    fonts::load_arabic();
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "brevanox_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] const auto* _environment = ::testing::AddGlobalTestEnvironment(new _qt_environment);

}  // namespace

bool has_gl_display() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

std::filesystem::path frames_dir() {
  auto dir = std::filesystem::path(BREVANOX_ASSET_ROOT).parent_path() / "test-frames";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

ui_host::ui_host() {
  window.setColor(QColor(0x02, 0x0f, 0x18));
  loop.drive(window);
}

bool ui_host::show(QSize size) {
  window.resize(size);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  return wait_until([&] { return window.width() == size.width() && window.height() == size.height(); });
}

QImage ui_host::grab(const QString& name) {
  QImage image = window.grabWindow();
  image.save(QString::fromStdString((frames_dir() / (name.toStdString() + ".png")).string()));
  return image;
}

bool ui_host::wait_until(const std::function<bool()>& done, int msec) {
  const QDeadlineTimer deadline(msec);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

QRectF ui_host::window_rect(const QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void ui_host::click(QQuickItem* item) { click_at(window_rect(item).center()); }

void ui_host::click_at(QPointF window_point) {
  QTest::mouseClick(&window, Qt::LeftButton, {}, window_point.toPoint());
}

void ui_host::type(QQuickItem* item, const QString& text) {
  item->forceActiveFocus();
  // QTest types only Latin-1 into a QWindow; Arabic goes as key events with text.
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QGuiApplication::sendEvent(&window, &press);
    QGuiApplication::sendEvent(&window, &release);
  }
}

namespace {

template <typename Pred>
int _count(const QImage& image, const QRect& area, Pred pred) {
  const QRect inside = area.intersected(image.rect());
  int n = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (pred(image.pixelColor(x, y))) ++n;
    }
  }
  return n;
}

bool _near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

int count_near(const QImage& image, const QRect& area, QColor color, int tolerance) {
  return _count(image, area, [&](const QColor& c) { return _near(c, color, tolerance); });
}

int count_unlike(const QImage& image, const QRect& area, QColor color, int tolerance) {
  return _count(image, area, [&](const QColor& c) { return !_near(c, color, tolerance); });
}

}  // namespace brevanox::test
