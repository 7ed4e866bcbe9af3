// The buying page after a purchase must be back within a frame: the open
// shop of a 16-unit faction, whose cards take the new figures in place, and
// a ranked draft page, built and restored from the page it replaces. Qt's
// offscreen platform; the window is never drawn, so the figures are the
// controller's side of a rebuild.
#include "platform/core/package.h"
#include "platform/qt/fonts.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "shell/controller/main.h"
#include "rules/maps/map_package.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>

#include <filesystem>
#include <memory>

namespace brevanox {
namespace {

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "bench_buying_pages";
  static char* argv[] = {name, nullptr};
  // Never freed: the run-wide picture caches hold Qt pictures to the end.
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* made = new QGuiApplication(argc, argv);
    package::set_root(BREVANOX_ASSET_ROOT);
    fonts::load_arabic();
    return made;
  }();
  return *app;
}

// A controller on the buying screen of a training duel.
struct buying {
  QQmlEngine engine;
  QQuickWindow window;
  frame_loop loop;
  std::unique_ptr<main> game;

  explicit buying(const char* rules) {
    platform_features::Overrides overrides = platform_features::overrides();
    overrides.data_folder = std::filesystem::temp_directory_path() / "brevanox_bench_buying";
    platform_features::set_overrides(overrides);
    window.resize(540, 960);
    GameServices services;
    services.maps = map_package::load(package::read);
    services.save_progress = [](main&) { return true; };
    services.quit = [] {};
    game = std::make_unique<main>(window, engine, loop, std::move(services));
    game->start();
    game->starting_cash = 50000;
    game->start_match("training", rules, "duel");
    game->choose_faction("Forge");
    frame();
  }
  ~buying() {
    game.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void frame() {
    loop.advance(1.0 / 60.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// One rebuild: the old page's snapshot, the new page, its restore (which
// finishes in the next frame) and the freeing of the old page.
void rebuild(benchmark::State& state, const char* rules) {
  application();
  buying rig(rules);
  if (rig.game->screen != QLatin1String("draft")) {
    state.SkipWithError("no buying screen");
    return;
  }
  for (auto _ : state) {
    rig.game->show_draft();
    rig.frame();
  }
  state.counters["cards"] = static_cast<double>(rig.game->match_state->offers().size());
}

void BM_ShopPageBuildAndRestore(benchmark::State& state) { rebuild(state, "open"); }
void BM_DraftPageBuildAndRestore(benchmark::State& state) { rebuild(state, "ranked"); }

BENCHMARK(BM_ShopPageBuildAndRestore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DraftPageBuildAndRestore)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox
