#include "platform/qt/platform_features.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QStandardPaths>

#include <system_error>

namespace brevanox::platform_features {
namespace {

Overrides& _overrides() {
  static Overrides value;
  return value;
}

struct _adapter {
  QMutex mutex;
  QString name;
};

_adapter& _adapter_state() {
  static _adapter value;
  return value;
}

}  // namespace

void set_overrides(const Overrides& values) { _overrides() = values; }

const Overrides& overrides() { return _overrides(); }

bool has_feature(std::string_view name) {
  const Overrides& o = _overrides();
  if (name == "mobile") return o.mobile.value_or(false);
  if (name == "android") return o.android.value_or(false);
  return false;
}

QRect safe_area(const QQuickWindow* window) {
  if (const auto& area = _overrides().safe_area) return *area;
  if (window == nullptr) return {};
  return {0, 0, window->width(), window->height()};
}

QString display_server() { return QGuiApplication::platformName(); }

bool headless_display() {
  if (const auto value = _overrides().headless) return *value;
  const QString name = display_server();
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

void watch_video_adapter(QQuickWindow& window) {
  // Emitted on the render thread with the scene graph's context current.
  QObject::connect(
      &window, &QQuickWindow::sceneGraphInitialized, &window,
      [] {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (context == nullptr) return;
        const auto* text = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
        if (text == nullptr) return;
        auto& state = _adapter_state();
        const QMutexLocker lock(&state.mutex);
        state.name = QString::fromUtf8(text);
      },
      Qt::DirectConnection);
}

QString video_adapter() {
  if (const auto& name = _overrides().video_adapter) return *name;
  auto& state = _adapter_state();
  const QMutexLocker lock(&state.mutex);
  return state.name.isEmpty() ? QStringLiteral("unknown") : state.name;
}

std::filesystem::path data_folder() {
  std::filesystem::path folder;
  if (const auto& chosen = _overrides().data_folder) {
    folder = *chosen;
  } else {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (location.isEmpty()) return {};
    folder = std::filesystem::path(location.toStdString());
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return {};
  return folder;
}

std::filesystem::path data_file(std::string_view name) {
  const auto folder = data_folder();
  if (folder.empty()) return {};
  return folder / name;
}

std::filesystem::path picture_start_folder(const std::filesystem::path& pictures, const std::filesystem::path& home) {
  std::error_code ec;
  for (const auto& folder : {pictures, home})
    if (!folder.empty() && std::filesystem::is_directory(folder, ec)) return folder;
  return {};
}

std::filesystem::path picture_start_folder() {
  const auto location = [](QStandardPaths::StandardLocation which) {
    return std::filesystem::path(QStandardPaths::writableLocation(which).toStdString());
  };
  return picture_start_folder(location(QStandardPaths::PicturesLocation), location(QStandardPaths::HomeLocation));
}

}  // namespace brevanox::platform_features
