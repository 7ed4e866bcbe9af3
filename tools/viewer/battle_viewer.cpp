// Battle viewer: opens the game's window with the UI root, puts a battle
// board at the battle screen's rectangle with the default display profile,
// and plays one battle set-up (JSON, as the golden battles store them) at
// real speed. Prints the tick, the winner and the wall-clock seconds since
// the start when the battle completes.
//
//   battle_viewer [--step SECONDS] [--frames N] [--viewer SIDE]
//                 [--screenshot FILE.png] [--package DIR] FILE
//
// --step fixes the frame time instead of the window's clock; --frames quits
// after N frames (writing the screenshot first, when asked).
//
// Exit status: 0 shown, 1 bad arguments or unreadable input, 2 refused set-up,
// 3 screenshot not written.
#include "battle_view/arena.h"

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

#include "platform/core/package.h"
#include "tools/map_package.h"
#include "platform/qt/fonts.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_root.h"
#include "rules/battle/battle_setup.h"

namespace {

using namespace brevanox;

int _usage() {
  std::fputs("usage: battle_viewer [--step SECONDS] [--frames N] [--viewer SIDE] [--screenshot FILE.png] "
             "[--package DIR] [--deployment SEAT] FILE\n",
             stderr);
  return 1;
}

bool _number(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  double step = 0.0;
  long frames = 0;
  int viewer = -1;
  int deployment = -1;
  std::string screenshot;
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
  fonts::load_arabic();
  QQmlEngine engine;
  QQuickWindow window;
  window.setTitle(QStringLiteral("Brevanox battle viewer"));
  window.setColor(QColor(0x02, 0x0f, 0x18));
  window.resize(540, 960);
  frame_loop loop;
  ui_root root(window);
  const auto profile = std::make_shared<display_settings>();
  profile->apply_frame_limit(loop);

  auto* board = new arena(loop, engine);
  board->display_profile = profile;
  board->map_data = maps;
  board->setParent(root.item());
  board->setParentItem(root.item());
  board->setPosition({8, 148});
  board->setSize({704, 1050});
  if (!board->stage) {
    std::fputs("battle_viewer: the board did not enter the window\n", stderr);
    return 1;
  }
  board->stage->set_viewer_side(viewer);
  QElapsedTimer shown;
  shown.start();
  QObject::connect(board, &arena::completed, board, [board, &shown](int winner) {
    std::printf("tick %d winner %d after %.1f s\n", board->sim ? board->sim->tick() : -1, winner,
                static_cast<double>(shown.elapsed()) / 1000.0);
    std::fflush(stdout);
  });
  // The shown formation; the drop handler changes it while the window runs.
  std::vector<ArmyGroup> army;
  if (deployment >= 0) {
    if (static_cast<std::size_t>(deployment) >= setup->armies.size()) {
      std::fputs("battle_viewer: the set-up has no army for that seat\n", stderr);
      return 2;
    }
    // The seat's formation with gestures on; a drop moves the group and shows
    // the formation again, as the formation screen does.
    board->camera_enabled = true;
    board->deployment_round = setup->round;
    board->stage->configure(setup->format, setup->map, maps);
    army = setup->armies[static_cast<std::size_t>(deployment)];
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
    board->start_match(setup->armies, setup->format, setup->map, nullptr, setup->seconds, setup->teams);
    if (!board->sim) {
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
