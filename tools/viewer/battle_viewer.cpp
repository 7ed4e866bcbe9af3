// Battle viewer: opens the game's window with the UI root and shows one
// battle set-up (JSON, as the golden battles store them) as the battle screen
// shows it: the board at the screen's rectangle with the display profile of
// the settings file, the battle music and sounds, and the wait for the last
// deaths at the round end. Prints the tick, the winner, the wall-clock
// seconds since the start and the round report when the result is due.
//
//   battle_viewer [--step SECONDS] [--frames N] [--viewer SIDE] [--exit]
//                 [--screenshot FILE.png] [--package DIR] [--settings FILE]
//                 [--deployment SEAT] FILE
//
// --step fixes the frame time instead of the window's clock; --frames quits
// after N frames (writing the screenshot first, when asked); --exit quits
// once the round result is printed. Keys: space pauses, S switches between
// normal and double speed, + and - zoom, 0 resets the camera.
//
// Exit status: 0 shown, 1 bad arguments or unreadable input, 2 refused set-up,
// 3 screenshot not written.
#include "tools/viewer/viewer_screen.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "battle_view/openal_backend.h"
#include "battle_view/sound.h"
#include "platform/core/package.h"
#include "platform/qt/fonts.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "platform/qt/ui_factory.h"
#include "platform/qt/ui_root.h"
#include "tools/map_package.h"
#include "tools/round_report.h"

namespace {

using namespace brevanox;

int _usage() {
  std::fputs("usage: battle_viewer [--step SECONDS] [--frames N] [--viewer SIDE] [--exit] [--screenshot FILE.png] "
             "[--package DIR] [--settings FILE] [--deployment SEAT] FILE\n",
             stderr);
  return 1;
}

bool _number(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0';
}

void _print_result(const battle_sim& battle, int winner, double seconds) {
  std::printf("tick %d winner %d after %.1f s\n", battle.tick(), winner, seconds);
  round_report::print(battle);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  double step = 0.0;
  long frames = 0;
  int viewer = -1;
  int deployment = -1;
  bool exit_after = false;
  std::string screenshot;
  std::string settings;
  std::string package_dir = BREVANOX_ASSET_ROOT;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    double value = 0.0;
    if (arg == "--step" && more && _number(argv[i + 1], value) && value > 0.0 && value <= 1.0) {
      step = value;
      ++i;
    } else if (arg == "--frames" && more && _number(argv[i + 1], value) && value >= 1.0 && value <= 1e7) {
      frames = static_cast<long>(value);
      ++i;
    } else if (arg == "--viewer" && more && _number(argv[i + 1], value) && value >= -1.0 && value <= 3.0) {
      viewer = static_cast<int>(value);
      ++i;
    } else if (arg == "--deployment" && more && _number(argv[i + 1], value) && value >= 0.0 && value <= 3.0) {
      deployment = static_cast<int>(value);
      ++i;
    } else if (arg == "--exit") {
      exit_after = true;
    } else if (arg == "--settings" && more) {
      settings = argv[++i];
    } else if (arg == "--screenshot" && more) {
      screenshot = argv[++i];
    } else if (arg == "--package" && more) {
      package_dir = argv[++i];
    } else if (path.empty() && !arg.empty() && arg[0] != '-') {
      path = arg;
    } else {
      return _usage();
    }
  }
  if (path.empty()) return _usage();

  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "battle_viewer: cannot read %s\n", path.c_str());
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  package::set_root(package_dir);
  const std::shared_ptr<const MapData> maps = map_package::load();
  std::string why;
  const auto setup = battle_setup::parse(*maps, text.str(), &why);
  if (!setup) {
    std::fprintf(stderr, "battle_viewer: refused set-up: %s\n", why.c_str());
    return 2;
  }

  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Brevanox"));
  fonts::load_arabic();
  QQmlEngine engine;
  QQuickWindow window;
  window.setTitle(QStringLiteral("Brevanox battle viewer"));
  window.setColor(QColor(0x02, 0x0f, 0x18));
  window.resize(540, 960);
  frame_loop loop;
  ui_root root(window);
  ui_factory controls(engine);
  const std::filesystem::path settings_path =
      settings.empty() ? platform_features::data_file(display_settings::PATH) : std::filesystem::path(settings);
  auto profile = std::make_shared<display_settings>();
  profile->read(settings_path);
  profile->apply_frame_limit(loop);
  sound audio(std::make_unique<openal_backend>());
  audio.load_settings(settings_path);

  viewer_screen::Options options;
  options.viewer_side = viewer;
  options.profile = profile;
  viewer_screen screen(loop, engine, root, audio, maps, options, &controls);
  arena* board = screen.board();
  if (board == nullptr || !board->stage) {
    std::fputs("battle_viewer: the board did not enter the window\n", stderr);
    return 1;
  }
  QElapsedTimer shown;
  shown.start();
  QObject::connect(&screen, &viewer_screen::round_presented, &screen, [&](int winner) {
    if (board->sim) _print_result(*board->sim, winner, static_cast<double>(shown.elapsed()) / 1000.0);
    if (exit_after) QTimer::singleShot(0, &screen, [] { QGuiApplication::quit(); });
  });
  if (deployment >= 0) {
    if (static_cast<std::size_t>(deployment) >= setup->armies.size()) {
      std::fputs("battle_viewer: the set-up has no army for that seat\n", stderr);
      return 2;
    }
    // The seat's formation with gestures on; a drop moves the group and shows
    // the formation again, as the formation screen does.
    board->deployment_round = setup->round;
    board->stage->configure(setup->format, setup->map, maps);
    std::vector<ArmyGroup> army = setup->armies[static_cast<std::size_t>(deployment)];
    QObject::connect(board, &arena::deployment_drop, board, [board, &army, deployment](int index, int cell) {
      std::printf("drop group %d on cell %d\n", index, cell);
      std::fflush(stdout);
      if (index < 0 || static_cast<std::size_t>(index) >= army.size()) return;
      for (ArmyGroup& other : army) {
        if (other.cell == cell) other.cell = army[static_cast<std::size_t>(index)].cell;
      }
      army[static_cast<std::size_t>(index)].cell = cell;
      // Redrawn after the drop's routing has returned.
      QTimer::singleShot(0, board,
                         [board, &army, deployment, index] { board->show_deployment(army, deployment, index); });
    });
    board->show_deployment(army, deployment, 0);
  } else {
    if (!screen.start(*setup)) {
      std::fputs("battle_viewer: the battle could not be made from this set-up\n", stderr);
      return 2;
    }
  }

  int status = 0;
  const auto finish = [&] {
    if (!screenshot.empty()) {
      const QImage picture = window.grabWindow();
      if (picture.isNull() || !picture.save(QString::fromStdString(screenshot))) {
        std::fprintf(stderr, "battle_viewer: could not write %s\n", screenshot.c_str());
        status = 3;
      }
    }
    QGuiApplication::quit();
  };
  QObject counter;
  if (frames > 0) {
    loop.add(&counter, frame_loop::CONTROLLER, [&](double) {
      if (static_cast<long>(loop.frames()) == frames) QTimer::singleShot(0, &counter, finish);
    });
  }
  QTimer fixed;
  if (step > 0.0) {
    // Fixed frames as fast as the window draws them.
    QObject::connect(&fixed, &QTimer::timeout, &window, [&] {
      loop.advance(step);
      window.update();
    });
    fixed.start(0);
  } else {
    loop.drive(window);
  }

  window.show();
  const int code = QGuiApplication::exec();
  return status != 0 ? status : code;
}
