// The battle screen's own work per frame (the clock, the income line and the
// forwarding of the board's sounds), apart from the board's, and building the
// round and match result layers.
#include "battle_view/arena.h"
#include "battle_view/sound.h"
#include "platform/qt/fonts.h"
#include "platform/qt/frame_loop.h"
#include "platform/core/package.h"
#include "platform/qt/platform_features.h"
#include "shell/controller/main.h"
#include "shell/battle/result_ui.h"
#include "support_silent_audio.h"
#include "rules/maps/map_package.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

using namespace brevanox;

// A controller on a battle screen of two bought armies, in a window that is never shown.
struct screen {
  QTemporaryDir data;
  QQmlEngine engine;
  QQuickWindow window;
  frame_loop loop;
  std::unique_ptr<main> game;

  screen() {
    // Saves and the profile go to a folder of the run's own.
    platform_features::Overrides overrides = platform_features::overrides();
    overrides.data_folder = data.path().toStdString();
    platform_features::set_overrides(overrides);
    window.resize(540, 960);
    GameServices services;
    services.maps = map_package::load(package::read);
    services.audio = [] { return std::make_unique<test::silent_backend>(); };
    services.quit = [] {};
    game = std::make_unique<main>(window, engine, loop, std::move(services));
    game->start();
    auto session = std::make_unique<match_session>(services_maps(), 11, "open", "duel", true, true, 50000);
    session->select_faction("Aegis");
    session->select_faction("Forge");
    for (int i = 0; i < 40 && session->state().phase != "ready"; ++i) {
      if (session->state().phase == "draft") {
        session->auto_buy();
        session->finish_buying();
      } else if (session->state().phase == "formation") {
        session->auto_deploy();
        session->confirm_formation();
      } else if (session->state().phase == "handoff") {
        session->begin_second_draft();
      }
    }
    game->mode = QStringLiteral("training");
    game->match_state = std::move(session);
    game->show_battle();
    loop.advance(1.0 / 60.0);
  }
  static std::shared_ptr<const MapData> services_maps() {
    static const auto maps = map_package::load(package::read);
    return maps;
  }
  brevanox::arena* board() const { return qobject_cast<brevanox::arena*>(game->arena.data()); }
};

void ensure_app() {
  static int argc = 1;
  static char name[] = "bench_battle_screen";
  static char* argv[] = {name, nullptr};
  [[maybe_unused]] static const auto app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    auto made = new QGuiApplication(argc, argv);  // lives to the end of the run
    package::set_root(BREVANOX_ASSET_ROOT);
    fonts::load_arabic();
    return made;
  }();
}

// 1,000 frames of the screen's own work: the clock and income line, and the
// board's audio hand-off with the frame's events.
void BM_BattleScreenFrames(benchmark::State& state) {
  ensure_app();
  screen s;
  brevanox::arena* board = s.board();
  if (!board || !board->sim) {
    state.SkipWithError("no battle");
    return;
  }
  board->playing = false;
  std::vector<PendingShot> events;
  for (int t = 0; t < 40; ++t) board->sim->step();
  for (const BattleEvent& event : board->sim->events()) events.push_back({event, board->sim->tick()});
  constexpr int FRAMES = 1000;
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int frame = 0; frame < FRAMES; ++frame) {
      s.game->_battle_frame();
      emit board->battle_audio(events, board->sim->units(), true);
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  state.counters["units"] = static_cast<double>(board->sim->units().size());
  // A plain number in milliseconds: a rate counter would be shown in seconds.
  state.counters["ms_per_frame"] =
      state.iterations() > 0 ? ms / (static_cast<double>(state.iterations()) * FRAMES) : 0.0;
}
BENCHMARK(BM_BattleScreenFrames)->Unit(benchmark::kMillisecond);

void BM_ResultLayers(benchmark::State& state) {
  ensure_app();
  screen s;
  s.game->death_seconds = [](const brevanox::arena&) { return 0.0; };
  s.game->_on_battle_completed(0);
  s.loop.advance(0.0);
  const bool match = state.range(0) != 0;
  for (auto _ : state) {
    if (match)
      result_ui::build_match(*s.game);
    else
      result_ui::build_round(*s.game, 0);
    state.PauseTiming();
    s.loop.advance(0.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ResultLayers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
