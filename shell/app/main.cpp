// The game: one window driven frame by frame, run by the game controller.
#include "shell/controller/boot.h"
#include "shell/controller/main.h"

#include "battle_view/openal_backend.h"
#include "platform/qt/fonts.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "platform/qt/qt_translations.h"
#include "shell/core/save_game.h"
#if BREVANOX_ONLINE_PLAY
#include "online/online_ui.h"
#endif

#include <QColor>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {
// The game's only log output: the start-up's lines, on stderr.
void log_line(QtMsgType, const QMessageLogContext& context, const QString& message) {
  if (!context.category || std::strcmp(context.category, "brevanox") != 0) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
}
}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(&log_line);
  QGuiApplication app(argc, argv);
  // Names the per-user data folder.
  QGuiApplication::setApplicationName(QStringLiteral("Brevanox"));
  brevanox::fonts::load_arabic();
  brevanox::qt_translations::install_arabic(app);

  // The engine outlives the window, whose items it built.
  QQmlEngine engine;
  QQuickWindow window;
  window.setTitle(QStringLiteral("Brevanox"));
  window.setColor(brevanox::main::INK);
  window.resize(540, 960);

  brevanox::frame_loop loop;
  loop.drive(window);
  brevanox::platform_features::watch_video_adapter(window);

  // The start-up screen loads the package, then makes the controller with these.
  auto services = [](std::shared_ptr<const brevanox::MapData> maps) {
    brevanox::GameServices made;
    made.audio = [] { return std::make_unique<brevanox::openal_backend>(); };
    // The map data every saved match is checked against.
    made.migrate_legacy = [maps](const std::filesystem::path& legacy, const std::filesystem::path& save) {
      brevanox::save_game::migrate_legacy(save, legacy, maps);
    };
    made.maps = maps;
    made.save_progress = &brevanox::main::write_match;
#if BREVANOX_ONLINE_PLAY
    made.make_online = [](brevanox::main& game) -> std::unique_ptr<brevanox::online_link> {
      return std::make_unique<brevanox::online_ui>(game);
    };
#endif
    return made;
  };
  brevanox::boot start_up(window, engine, loop, services);
  window.show();
  // The start-up's first line names the video adapter, known once the
  // window's scene graph is up; a display without one starts at once.
  QObject::connect(&window, &QQuickWindow::sceneGraphInitialized, &start_up, [&start_up] { start_up.start(); },
                   Qt::QueuedConnection);
  QTimer::singleShot(brevanox::platform_features::headless_display() ? 0 : 1500, &start_up,
                     [&start_up] { start_up.start(); });
  return QGuiApplication::exec();
}
