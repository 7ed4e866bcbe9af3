// The crowd of the figure benchmark drawn by Quick 3D: 2,000 mixed actors
// made into scene nodes of one viewport, then drawn. Needs a GL display
// (xvfb-run -a -s "-screen 0 1280x1280x24"); elsewhere it reports nothing.
#include "battle_view/core/unit_figure.h"
#include "battle_view/core/unit_model.h"
#include "battle_view/quick3d_scene.h"
#include "platform/qt/viewport_3d.h"
#include "rules/catalogue/roster.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

namespace brevanox {
namespace {

constexpr int ACTORS = 2000;

void BM_QuickCrowd(benchmark::State& state) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    state.SkipWithError("needs a GL display (xvfb-run, platform xcb)");
    return;
  }
  const auto ids = roster::IDS.size();
  for (auto _ : state) {
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(720, 720);
    viewport_3d* view = viewport_3d::create(engine, window.contentItem(), {0, 0, 720, 720});
    view->set_zoom(8);
    view->set_ground_size(100, 100);
    const auto wrapped = quick3d_scene::wrap(*view);
    quick3d_scene& scene = *wrapped;
    std::vector<std::unique_ptr<unit_model>> actors;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < ACTORS; ++i) {
      auto& actor = actors.emplace_back(std::make_unique<unit_model>(scene, 0));
      actor->build(roster::IDS[static_cast<std::size_t>(i) % ids], i % 4, i);
      scene.object(actor->node())->setProperty("position", QVector3D(static_cast<float>(i % 50) * 1.8f - 45.0f, 0.0f,
                                                                    static_cast<float>(i / 50) * 2.2f - 44.0f));
    }
    const double made_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
      state.SkipWithError("the window never showed");
      return;
    }
    clock.restart();
    window.grabWindow();
    const double first_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    constexpr int FRAMES = 5;
    for (int f = 0; f < FRAMES; ++f) window.grabWindow();
    const double frame_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6 / FRAMES;
    state.counters["build_and_nodes_us_per_actor"] = made_ms * 1000.0 / ACTORS;
    state.counters["first_frame_ms"] = first_ms;
    state.counters["frame_ms"] = frame_ms;
    state.counters["geometries"] = static_cast<double>(scene.geometry_count());
  }
}
BENCHMARK(BM_QuickCrowd)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox

int main(int argc, char** argv) {
  qputenv("XDG_CACHE_HOME", qgetenv("XDG_CACHE_HOME").isEmpty() ? QByteArray("/tmp/brevanox-bench-cache")
                                                                 : qgetenv("XDG_CACHE_HOME"));
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
