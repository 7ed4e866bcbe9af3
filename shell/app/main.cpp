// The game: one window driven frame by frame, run by the game controller.
#include "shell/main.h"

#include "battle_view/openal_backend.h"
#include "platform/qt/fonts.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "shell/core/save_game.h"
#include "tools/map_package.h"

#include <QColor>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Names the per-user data folder.
  QGuiApplication::setApplicationName(QStringLiteral("Brevanox"));
  brevanox::fonts::load_arabic();

  // The engine outlives the window, whose items it built.
  QQmlEngine engine;
  QQuickWindow window;
  window.setTitle(QStringLiteral("Brevanox"));
  window.setColor(brevanox::main::INK);
  window.resize(540, 960);

  brevanox::frame_loop loop;
  loop.drive(window);
  brevanox::platform_features::watch_video_adapter(window);

  brevanox::GameServices services;
  services.audio = [] { return std::make_unique<brevanox::openal_backend>(); };
  // The map data every saved match is checked against.
  const std::shared_ptr<const brevanox::MapData> maps = brevanox::map_package::load();
  services.migrate_legacy = [maps](const std::filesystem::path& legacy, const std::filesystem::path& save) {
    brevanox::save_game::migrate_legacy(save, legacy, maps);
  };
  services.maps = maps;
  services.save_progress = &brevanox::main::write_match;
  brevanox::main game(window, engine, loop, std::move(services));
  game.start();

  window.show();
  // Checking what a player sees on a display without a screenshot tool:
  // BREVANOX_GRAB_FRAME=<file.png> saves the window after two seconds.
  const QString grab_to = qEnvironmentVariable("BREVANOX_GRAB_FRAME");
  if (!grab_to.isEmpty()) QTimer::singleShot(2000, &window, [&window, grab_to] { window.grabWindow().save(grab_to); });
  return QGuiApplication::exec();
}
