// Battle viewer: opens the game's window with the UI root and shows one
// battle set-up (JSON, as the golden battles store them) as the battle screen
// shows it: the board at the screen's rectangle with the display profile of
// the settings file, the battle music and sounds, and the wait for the last
// deaths at the round end. Prints the tick, the winner, the wall-clock
// seconds since the start and the round report when the result is due.
//
//   battle_viewer [--step SECONDS] [--frames N] [--viewer SIDE] [--exit]
//                 [--screenshot FILE.png] [--package DIR] [--settings FILE]
//                 [--deployment SEAT] [--warmup] [--frame-times]
//                 [--effects-load] FILE
//
// --step fixes the frame time instead of the window's clock; --frames quits
// after N frames (writing the screenshot first, when asked); --exit quits
// once the round result is printed. Keys: space pauses, S switches between
// normal and double speed, + and - zoom, 0 resets the camera.
// --warmup runs the start-up effect warm-up first and prints its time.
// --frame-times holds the battle still (the effects still play), lifts the
// frame limit and prints the mean frame interval and 3D render time at the
// end; --effects-load keeps every shader-effect cap full meanwhile.
//
// Exit status: 0 shown, 1 bad arguments or unreadable input, 2 refused set-up,
// 3 screenshot not written.
#include "tools/viewer/viewer_screen.h"
#include "battle_view/core/effects/supplied_vfx33.h"
#include "battle_view/effect_shader_warmup.h"
#include "battle_view/quick3d_scene.h"

#include <QElapsedTimer>
#include <QEventLoop>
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
#include "rules/maps/map_package.h"
#include "tools/round_report.h"

namespace {

using namespace brevanox;

int _usage() {
  std::fputs("usage: battle_viewer [--step SECONDS] [--frames N] [--viewer SIDE] [--exit] [--screenshot FILE.png] "
             "[--package DIR] [--settings FILE] [--deployment SEAT] [--warmup] [--frame-times] [--effects-load] FILE\n",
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

// Keeps the shader-effect caps full on the board's stage: fireballs over
// the units, and the first 12 living units healing the next 24.
void _fill_effects(arena& board) {
  if (!board.stage || !board.sim) return;
  supplied_vfx33& vfx = board.stage->vfx();
  std::vector<const BattleUnit*> living;
  for (const BattleUnit& unit : board.sim->units()) {
    const unit_model* a = board.stage->actor(unit.uid);
    if (unit.alive() && a != nullptr && !a->dead) living.push_back(&unit);
  }
  if (living.empty()) return;
  for (std::size_t i = 0; vfx.blasts.size() < static_cast<std::size_t>(supplied_vfx33::blast_cap(false)); ++i) {
    const BattleUnit& u = *living[(vfx.blasts.size() * 7 + i) % living.size()];
    const Vec3 p = board.stage->world_point({static_cast<double>(u.x), static_cast<double>(u.y)});
    vfx.explosion({p.x, 0.6, p.z}, 1.1);
    if (i > 64) break;
  }
  const std::size_t healers = std::min<std::size_t>(12, living.size());
  for (std::size_t i = 0; i < healers; ++i) {
    for (std::size_t k = 0; k < 2; ++k) {
      BattleEvent heal;
      heal.effect = BattleEffect::heal;
      heal.area_heal = true;
      heal.heal_radius = 120;
      heal.source_uid = living[i]->uid;
      heal.from = {static_cast<float>(living[i]->x), static_cast<float>(living[i]->y)};
      heal.target_uid = living[(healers + 2 * i + k) % living.size()]->uid;
      vfx.heal(heal);
    }
  }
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
  bool warmup = false;
  bool frame_times = false;
  bool effects_load = false;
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
    } else if (arg == "--warmup") {
      warmup = true;
    } else if (arg == "--frame-times") {
      frame_times = true;
    } else if (arg == "--effects-load") {
      effects_load = true;
      frame_times = true;
    } else if (path.empty() && !arg.empty() && arg[0] != '-') {
      path = arg;
    } else {
      return _usage();
    }
  }
  if (path.empty() || (step > 0.0 && (warmup || frame_times))) return _usage();

  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "battle_viewer: cannot read %s\n", path.c_str());
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  package::set_root(package_dir);
  const std::shared_ptr<const MapData> maps = map_package::load(package::read);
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
  if (frame_times) loop.set_frame_limit(0);

  // The warm-up needs the window's own frames.
  bool driven = false;
  if (warmup) {
    loop.drive(window);
    driven = true;
    window.show();
    // As the start-up screen does: one drawn frame first, then the warm-up.
    QEventLoop waiting;
    const auto first = QObject::connect(&loop, &frame_loop::frame_drawn, &waiting, &QEventLoop::quit);
    waiting.exec();
    QObject::disconnect(first);
    QElapsedTimer spent;
    spent.start();
    effect_shader_warmup::prepare(root.item(), loop, engine, [&] {
      std::printf("effect warm-up %.1f ms\n", static_cast<double>(spent.nsecsElapsed()) / 1e6);
      std::fflush(stdout);
      waiting.quit();
    });
    waiting.exec();
  }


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
  // The shown formation; the drop handler changes it while the window runs.
  std::vector<ArmyGroup> army;
  if (deployment >= 0) {
    if (static_cast<std::size_t>(deployment) >= setup->armies.size()) {
      std::fputs("battle_viewer: the set-up has no army for that seat\n", stderr);
      return 2;
    }
    // The seat's formation with gestures on; a drop moves the group and shows
    // the formation again, as the formation screen does.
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
  // The frame-time report: a still battle whose effects keep playing,
  // optionally with every shader-effect cap kept full.
  QObject load;
  QElapsedTimer clock;
  double render_ms = 0.0;
  long measured = 0;
  if (frame_times && board->sim) {
    board->playing = false;
    board->result_presentation = true;
    loop.add(&load, frame_loop::CONTROLLER, [&, board](double) {
      if (effects_load) _fill_effects(*board);
    });
    QObject::connect(&loop, &frame_loop::frame_drawn, &load, [&, board] {
      // The first frames prepare shaders and fill the caps.
      if (loop.frames() < 30) return;
      if (!clock.isValid()) {
        clock.start();
        return;
      }
      ++measured;
      auto* scene = dynamic_cast<quick3d_scene*>(board->stage->host());
      QQuickItem* surface = scene ? scene->surface() : nullptr;
      if (QObject* stats = surface ? surface->property("renderStats").value<QObject*>() : nullptr) {
        render_ms += static_cast<double>(stats->property("renderTime").toFloat());
      }
    });
    QObject::connect(&app, &QGuiApplication::aboutToQuit, &load, [&, board] {
      if (measured == 0) return;
      const supplied_vfx33* vfx = board->stage->supplied_vfx.get();
      std::printf("frames %ld: mean frame %.2f ms, mean 3D render %.2f ms; fireballs %zu, rings %zu, crosses %zu\n",
                  measured, static_cast<double>(clock.nsecsElapsed()) / 1e6 / static_cast<double>(measured),
                  render_ms / static_cast<double>(measured), vfx ? vfx->blasts.size() : 0, vfx ? vfx->heals.size() : 0,
                  vfx ? vfx->recipients.size() : 0);
      std::fflush(stdout);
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
  } else if (!driven) {
    loop.drive(window);
  }

  window.show();
  const int code = QGuiApplication::exec();
  return status != 0 ? status : code;
}
