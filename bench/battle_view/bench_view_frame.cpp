// The battle view's work per frame on a crowded battle under way, phase by
// phase, at 500, 2,000, 8,000 and 14,016 mixed units (the largest battle), in the board's frame order:
// `animate` (effects aged, projectiles and particles near their caps),
// `queue_hits`, `sync` (every actor's pose and clip, the markers), `shot`
// for the frame's new events, and the battle audio (`update_battle` and the
// stage's cues) against a recording audio backend. The battle ticks, one in
// three frames as at 60 frames per second, are the rules' cost and are not
// counted.
//
// BM_ViewFrameHeadless draws into the recording scene. BM_ViewFrameQuick
// does the same on the board's Quick 3D scene in a window and draws every
// frame (needs a GL display: xvfb-run -a -s "-screen 0 1280x1280x24";
// elsewhere it reports nothing): p50 and p95 of the whole frame, the part
// spent writing node changes, and the live 3D nodes and models.
//
// Counters are microseconds per frame unless named otherwise.
#include "bench_qt_main.h"
#include "battle_view/arena.h"
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/quick3d_scene.h"
#include "battle_view/sound.h"
#include "bench_battles.h"
#include "support_fake_audio.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/package.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_root.h"

namespace brevanox {
namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr int FRAMES = 120;
constexpr int WARM_TICKS = 40;

using steady = std::chrono::steady_clock;

double micros(steady::time_point a, steady::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

struct Phases {
  double animate = 0, queue_hits = 0, sync = 0, shot = 0, audio = 0;
  double total() const { return animate + queue_hits + sync + shot + audio; }
  Phases& operator+=(const Phases& p) {
    animate += p.animate;
    queue_hits += p.queue_hits;
    sync += p.sync;
    shot += p.shot;
    audio += p.audio;
    return *this;
  }
};

// Drives one stage through the board's frame on a battle it steps itself.
struct frame_driver {
  battle_stage& stage;
  battle_sim& battle;
  sound& audio;
  std::int64_t& audio_now_us;
  int frame = 0;
  double elapsed = 0.0;

  Phases run() {
    std::vector<BattleEvent> hits;
    elapsed += FRAME;
    if (elapsed >= board_clock::TICK_SECONDS && !battle.finished()) {
      elapsed -= board_clock::TICK_SECONDS;
      stage.capture_step(battle);
      battle.step();
      hits = battle.events();
    }
    std::vector<PendingShot> events;
    for (const BattleEvent& e : hits) events.push_back({e, battle.tick()});
    audio_now_us += 16'667;
    ++frame;

    Phases p;
    auto t0 = steady::now();
    stage.animate(FRAME);
    auto t1 = steady::now();
    stage.queue_hits(hits);
    auto t2 = steady::now();
    stage.sync(battle, FRAME, board_clock::fraction(elapsed));
    auto t3 = steady::now();
    for (const BattleEvent& e : hits) stage.shot(e);
    auto t4 = steady::now();
    audio.update_battle(events, battle.units(), true, 1.0, true);
    for (const std::string& key : stage.take_audio_events()) audio.play(key);
    audio.process(FRAME);
    auto t5 = steady::now();
    p.animate = micros(t0, t1);
    p.queue_hits = micros(t1, t2);
    p.sync = micros(t2, t3);
    p.shot = micros(t3, t4);
    p.audio = micros(t4, t5);
    return p;
  }
};

std::unique_ptr<sound> fake_sound(std::int64_t& now_us) {
  return std::make_unique<sound>(std::make_unique<testing::fake_audio>(), [&now_us] { return now_us; });
}

void report(benchmark::State& state, const Phases& sum, int frames) {
  const double n = frames > 0 ? frames : 1;
  state.counters["animate"] = sum.animate / n;
  state.counters["queue_hits"] = sum.queue_hits / n;
  state.counters["sync"] = sum.sync / n;
  state.counters["shot"] = sum.shot / n;
  state.counters["audio"] = sum.audio / n;
  state.counters["view_total"] = sum.total() / n;
}

void BM_ViewFrameHeadless(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto battle = benchmarks::placed_duel(count);
    auto stage = battle_stage::create();
    stage->setup(std::make_unique<recording_scene>(), nullptr, {704, 1050});
    stage->configure("duel");
    stage->team_ids = battle->team_ids();
    stage->populate(battle->units());
    for (int t = 0; t < WARM_TICKS; ++t) battle->step();
    std::int64_t now_us = 1'000'000;
    auto audio = fake_sound(now_us);
    audio->begin_battle(battle->units());
    frame_driver driver{*stage, *battle, *audio, now_us};
    for (int f = 0; f < 30; ++f) driver.run();  // effects up to their caps
    state.ResumeTiming();

    Phases sum;
    for (int f = 0; f < FRAMES; ++f) sum += driver.run();
    report(state, sum, FRAMES);
    state.counters["units"] = count;
    state.counters["goal_1ms_met"] = count == 2000 ? (sum.total() / FRAMES <= 1000.0 ? 1 : 0) : -1;
  }
}
BENCHMARK(BM_ViewFrameHeadless)->Arg(500)->Arg(2000)->Arg(8000)->Arg(14016)->Iterations(1)->Unit(benchmark::kMillisecond);

// Live 3D nodes under an object, and the models among them that are shown.
void count_nodes(const QObject* node, int& nodes, int& models) {
  for (const QObject* child : node->children()) {
    if (child->inherits("QQuick3DNode")) {
      ++nodes;
      if (child->inherits("QQuick3DModel") && child->property("visible").toBool()) ++models;
    }
    count_nodes(child, nodes, models);
  }
}

double percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

void BM_ViewFrameQuick(benchmark::State& state) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    state.SkipWithError("needs a GL display (xvfb-run, platform xcb)");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(540, 960);
    frame_loop loop;
    ui_root root(window);
    auto* board = new arena(loop, engine);
    board->setParent(root.item());
    board->setPosition({8, 148});
    board->setSize({704, 1050});
    board->setParentItem(root.item());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !board->stage) {
      state.SkipWithError("the window never showed");
      return;
    }
    // The board only shows the battle; the driver steps it.
    auto battle = std::shared_ptr<battle_sim>(benchmarks::placed_duel(count));
    board->start_match({}, "duel", "", battle);
    battle_stage& stage = *board->stage;
    for (int t = 0; t < WARM_TICKS; ++t) battle->step();
    std::int64_t now_us = 1'000'000;
    auto audio = fake_sound(now_us);
    audio->begin_battle(battle->units());
    frame_driver driver{stage, *battle, *audio, now_us};
    // Software GL draws a crowded frame in seconds: a few frames warm the
    // shaders and caches, a dozen more are timed.
    for (int f = 0; f < 30; ++f) {
      driver.run();  // effects up to their caps
      if (f >= 24) window.grabWindow();
    }

    Phases sum;
    std::vector<double> frames;
    constexpr int DRAWN = 12;
    for (int f = 0; f < DRAWN; ++f) {
      QElapsedTimer clock;
      clock.start();
      sum += driver.run();
      window.grabWindow();
      frames.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e3);
    }
    report(state, sum, DRAWN);
    int nodes = 0;
    int models = 0;
    const auto* scene = dynamic_cast<const quick3d_scene*>(stage.host());
    const viewport_3d* view = scene != nullptr ? scene->viewport() : nullptr;
    if (const QQuick3DObject* world = view != nullptr ? view->scene() : nullptr) count_nodes(world, nodes, models);
    state.counters["units"] = count;
    state.counters["frame_p50_ms"] = percentile(frames, 0.5) / 1e3;
    state.counters["frame_p95_ms"] = percentile(frames, 0.95) / 1e3;
    state.counters["node_writes_ms"] = (sum.animate + sum.sync + sum.shot) / DRAWN / 1e3;
    state.counters["nodes"] = nodes;
    state.counters["models_shown"] = models;
    board->retire_presentation();
    delete board;
  }
}
BENCHMARK(BM_ViewFrameQuick)->Arg(500)->Arg(2000)->Arg(8000)->Arg(14016)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox

int main(int argc, char** argv) {
  if (qgetenv("ALSOFT_DRIVERS").isEmpty()) qputenv("ALSOFT_DRIVERS", "null");
  return brevanox::benchmarks::run_qt_benchmarks(argc, argv, [] { brevanox::package::set_root(BREVANOX_ASSET_ROOT); });
}
