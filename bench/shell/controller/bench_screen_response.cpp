// From a tap on the real screens (found by objectName, pressed with the
// mouse) to the first drawn frame that shows its result, in a window of
// 720 x 1280 driven by the game's own frame loop at full quality: the
// formation's actions, entering the formation from the shop, the battle from
// the formation, a demonstration from home, and the first battle frame of a
// fresh controller. Needs a GL display (xvfb-run -a -s "-screen 0 1280x1280x24").
#include "bench_game_main.h"
#include "platform/core/package.h"
#include "platform/qt/fonts.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "battle_view/arena.h"
#include "rules/catalogue/roster.h"
#include "shell/controller/main.h"
#include "support_silent_audio.h"
#include "rules/maps/map_package.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace brevanox {
namespace {

// A new board on a loaded machine once took minutes: patience is long.
constexpr qint64 PATIENCE_MS = 600000;

std::shared_ptr<const MapData> maps() {
  static const auto loaded = map_package::load(package::read);
  return loaded;
}

// The game in a shown window, its frames driven by the window.
struct live_game {
  QTemporaryDir data;
  QQmlEngine engine;
  QQuickWindow window;
  frame_loop loop;
  std::unique_ptr<main> game;
  // Set on the GUI thread once the tapped change is in place; the render
  // side notes a frame synchronised after it, and its swap ends the wait.
  std::atomic<bool> applied{false};
  std::atomic<bool> synced{false};
  std::atomic<bool> swapped{false};
  bool ok = false;

  live_game() {
    platform_features::Overrides overrides = platform_features::overrides();
    overrides.data_folder = data.path().toStdString();
    platform_features::set_overrides(overrides);
    window.setColor(main::INK);
    window.resize(720, 1280);
    loop.drive(window);
    QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [this] {
      if (applied.load()) synced.store(true);
    }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] {
      if (synced.load()) swapped.store(true);
    }, Qt::DirectConnection);
    GameServices services;
    services.maps = maps();
    services.audio = [] { return std::make_unique<test::silent_backend>(); };
    services.quit = [] {};
    game = std::make_unique<main>(window, engine, loop, std::move(services));
    game->start();
    window.show();
    ok = QTest::qWaitForWindowExposed(&window);
    // Settle the first frames (the home screen) before anything is timed.
    wait_until([] { return true; });
  }
  ~live_game() {
    game.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QQuickItem* find(const QString& name) const {
    QQuickItem* ui = game->ui();
    QQuickItem* item = ui ? ui->findChild<QQuickItem*>(name) : nullptr;
    return item && item->isVisible() ? item : nullptr;
  }

  // Seconds from `act` to the swap of the first frame synchronised once
  // `shown` holds; negative when that never came.
  double wait_until(const std::function<bool()>& shown, const std::function<void()>& act = {}) {
    applied = false;
    synced = false;
    swapped = false;
    QElapsedTimer clock;
    clock.start();
    if (act) act();
    while (!swapped.load() && clock.elapsed() < PATIENCE_MS) {
      if (!applied.load() && shown()) applied = true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return swapped.load() ? static_cast<double>(clock.nsecsElapsed()) * 1e-9 : -1.0;
  }
  double tap(const QString& name, const std::function<bool()>& shown) {
    QQuickItem* item = find(name);
    if (!item) {
      std::fprintf(stderr, "no visible %s on %s\n", qPrintable(name), qPrintable(game->screen));
      return -1.0;
    }
    const QPoint at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).center().toPoint();
    return wait_until(shown, [&] { QTest::mouseClick(&window, Qt::LeftButton, {}, at); });
  }
  brevanox::arena* board() const { return qobject_cast<brevanox::arena*>(game->arena.data()); }
  bool on(const char* screen) const { return game->screen == QLatin1String(screen); }

  // A training match with seat 0's army bought, on the buying screen.
  void open_shop() {
    auto session = std::make_unique<match_session>(maps(), 11, "open", "duel", true, true, 50000);
    session->select_faction("Aegis");
    session->select_faction("Forge");
    // Three groups to place, and buying still open.
    int bought = 0;
    for (const std::string& id : session->offers())
      if (bought < 3 && !roster::get_unit(id).wall && session->max_affordable(id) > 0 && session->choose(id, 1)) ++bought;
    game->mode = QStringLiteral("training");
    game->match_state = std::move(session);
    game->show_draft();
    wait_until([] { return true; });
  }
  int empty_cell() const {
    for (int cell = 0; cell < game->match_state->placement_count(); ++cell)
      if (game->match_state->unit_at(cell) < 0 && find(QStringLiteral("Cell%1").arg(cell))) return cell;
    return -1;
  }
};

void record(benchmark::State& state, const char* name, double seconds) {
  if (seconds < 0.0) {
    state.SkipWithError((std::string(name) + " never showed").c_str());
    return;
  }
  state.counters[name] = seconds * 1000.0;
}

bool needs_display(benchmark::State& state) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) return false;
  state.SkipWithError("needs a GL display (xvfb-run, platform xcb)");
  return true;
}

// A fresh controller straight into a battle: its first full-quality frame.
void BM_FirstBattleFrame(benchmark::State& state) {
  if (needs_display(state)) return;
  for (auto _ : state) {
    live_game g;
    double total = -1.0;
    if (g.ok)
      total = g.wait_until([&] { return g.on("battle") && g.board() && g.board()->sim; }, [&] { g.game->start_demo(); });
    record(state, "first_battle_frame_ms", total);
    state.SetIterationTime(std::max(0.0, total));
  }
}
BENCHMARK(BM_FirstBattleFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Home, the demonstration button, then home and the demonstration again.
void BM_DemoFromHome(benchmark::State& state) {
  if (needs_display(state)) return;
  for (auto _ : state) {
    live_game g;
    const auto demo = [&] { return g.on("battle") && g.board() && g.board()->sim; };
    const double first = g.tap(QStringLiteral("Demo"), demo);
    g.wait_until([&] { return g.on("home"); }, [&] { g.game->show_home(); });
    const double second = g.tap(QStringLiteral("Demo"), demo);
    record(state, "first_demo_ms", first);
    record(state, "second_demo_ms", second);
    state.SetIterationTime(std::max(0.0, second));
  }
}
BENCHMARK(BM_DemoFromHome)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The shop's finish button, the formation's actions, and its confirm button.
// The argument caps the number of timed taps (before the board was kept,
// each took as long as a new board).
void BM_FormationRound(benchmark::State& state) {
  if (needs_display(state)) return;
  const auto limit = state.range(0);
  for (auto _ : state) {
    live_game g;
    g.open_shop();
    std::int64_t taps = 0;
    double total = 0.0;
    const auto timed = [&](const char* counter, const QString& name, const std::function<bool()>& shown) {
      if (taps++ >= limit) return;
      const double seconds = g.tap(name, shown);
      total += std::max(0.0, seconds);
      record(state, counter, seconds);
    };
    timed("enter_formation_ms", QStringLiteral("FinishBuying"), [&] { return g.on("formation") && g.board(); });
    // The floor under every figure: a frame with nothing new in it.
    if (limit > 2) record(state, "idle_frame_ms", g.wait_until([] { return true; }));
    // The controller's own share of a rebuild, without drawing it.
    if (limit > 2) {
      QElapsedTimer rebuild;
      rebuild.start();
      g.game->show_formation();
      state.counters["rebuild_work_ms"] = static_cast<double>(rebuild.nsecsElapsed()) * 1e-6;
      g.wait_until([] { return true; });
    }
    // Each action's result: the selection, a placed group, the camera, the mode.
    const int selected = g.game->selected_unit;
    timed("deselect_ms", QStringLiteral("New0"), [&] { return g.game->selected_unit != selected; });
    timed("select_ms", QStringLiteral("New0"), [&] { return g.game->selected_unit == selected; });
    const std::size_t waiting = g.game->match_state->unplaced().size();
    const int cell = g.empty_cell();
    timed("place_ms", QStringLiteral("Cell%1").arg(cell), [&] {
      return g.game->match_state->unplaced().size() < waiting && g.find(QStringLiteral("Cell%1").arg(cell));
    });
    const double zoom = g.board() && g.board()->stage ? g.board()->stage->zoom : 0.0;
    timed("zoom_ms", QStringLiteral("ZoomIn"), [&] { return g.board()->stage->zoom != zoom; });
    timed("auto_place_ms", QStringLiteral("AutoPlace"), [&] { return g.game->match_state->unplaced().empty(); });
    timed("walls_ms", QStringLiteral("BuildWalls"), [&] { return g.game->building_walls; });
    const std::size_t groups = g.game->match_state->state().armies[0].size();
    timed("wall_ms", QStringLiteral("Cell%1").arg(g.empty_cell()),
          [&] { return g.game->match_state->state().armies[0].size() > groups; });
    timed("walls_off_ms", QStringLiteral("BuildWalls"), [&] { return !g.game->building_walls; });
    timed("enter_battle_ms", QStringLiteral("Confirm"), [&] { return g.on("battle") && g.board() && g.board()->sim; });
    state.SetIterationTime(total);
  }
}
BENCHMARK(BM_FormationRound)->Arg(10)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox

int main(int argc, char** argv) { return brevanox::benchmarks::run_game_benchmarks(argc, argv); }
