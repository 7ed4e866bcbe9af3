// The crowd of the figure benchmark drawn by Quick 3D: 2,000 mixed actors
// made into scene nodes of one viewport, then drawn. Needs a GL display
// (xvfb-run -a -s "-screen 0 1280x1280x24"); elsewhere it reports nothing.
#include "bench_qt_main.h"
#include "battle_view/core/units/unit_figure.h"
#include "battle_view/core/units/unit_model.h"
#include "battle_view/quick3d_scene.h"
#include "platform/qt/viewport_3d.h"
#include "rules/catalogue/roster.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuaternion>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVector3D>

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

// One frame's pose writes into the crowd's Quick 3D nodes, every node of
// every actor: by property name (0) against the scene's writes through the
// node class (1). The window is not shown, so only the writes are timed.
void BM_QuickPoseWrites(benchmark::State& state) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    state.SkipWithError("needs a GL display (xvfb-run, platform xcb)");
    return;
  }
  const bool by_node = state.range(0) == 1;
  QQmlEngine engine;
  QQuickWindow window;
  window.resize(720, 720);
  viewport_3d* view = viewport_3d::create(engine, window.contentItem(), {0, 0, 720, 720});
  const auto wrapped = quick3d_scene::wrap(*view);
  quick3d_scene& scene = *wrapped;
  std::vector<std::unique_ptr<unit_model>> actors;
  std::vector<scene::node> nodes;
  for (int i = 0; i < ACTORS; ++i) {
    auto& actor = actors.emplace_back(std::make_unique<unit_model>(scene, 0));
    actor->build(roster::IDS[static_cast<std::size_t>(i) % roster::IDS.size()], i % 4, i);
    for (const node_id id : actor->figure().tree.descendants(figure_tree::ROOT))
      if (const scene::node n = actor->handle(id); n != 0) nodes.push_back(n);
  }
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.01f;  // every pose changes, as in a battle
    const vec3 position{t, 0.5f, -t};
    const quat rotation{std::cos(t), 0.0f, std::sin(t), 0.0f};
    const vec3 scale{1.0f, 1.0f, 1.0f};
    for (const scene::node n : nodes) {
      if (by_node) {
        scene.set_pose(n, position, rotation, scale);
      } else if (QQuick3DObject* o = scene.object(n)) {
        o->setProperty("position", QVector3D(position.x, position.y, position.z));
        o->setProperty("rotation", QQuaternion(rotation.w, rotation.x, rotation.y, rotation.z));
        o->setProperty("scale", QVector3D(scale.x, scale.y, scale.z));
      }
    }
  }
  state.counters["nodes"] = static_cast<double>(nodes.size());
  state.counters["seconds_per_node"] =
      benchmark::Counter(static_cast<double>(nodes.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_QuickPoseWrites)->ArgName("by_node")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox

int main(int argc, char** argv) { return brevanox::benchmarks::run_qt_benchmarks(argc, argv); }
