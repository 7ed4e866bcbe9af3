// Whole battles through the battle viewer's wiring at fixed 1/60 s frames, as
// fast as the machine runs them, with the board's own clock and its limits
// of 8 ticks and 8 ms of ticking per frame: how far battle time falls behind
// real time, and how often each limit cut a frame short. On the two crowded
// golden battles and on synthetic armies of about 2,000 (a duel) and 7,300
// units (four full seats, the most the plain field's cells hold).
//
// BM_WholeBattle draws into the recording scene, so it runs anywhere;
// BM_WholeBattleRealTime does too, with frames as long as the machine takes
// (then lag_s and the cuts show real falling behind).
// BM_WholeBattleDrawn shows the board in a window and draws every frame with
// Quick 3D (needs xvfb-run -a -s "-screen 0 1280x1280x24"; elsewhere it
// reports nothing). Counters:
//   ticks_per_s   battle ticks per second of frame time (20 × speed when on pace)
//   lag_s         frame time minus battle time at the end
//   tick_cut      frames stopped by the 8-tick limit with a tick still due
//   time_cut      frames stopped by the 8 ms limit with a tick still due
//   wall_fps      frames per second of wall-clock time
#include "bench_qt_main.h"
#include "tools/viewer/viewer_screen.h"
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/sound.h"
#include "bench_battles.h"
#include "bench_maps.h"
#include "support_fake_audio.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_root.h"
#include "rules/battle/battle_setup.h"

namespace brevanox {
namespace {

constexpr double FRAME = 1.0 / 60.0;

BattleSetup golden(const char* name) {
  std::ifstream in(std::string(BREVANOX_SOURCE_DIR) + "/tests/rules/golden/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return battle_setup::parse(*benchmarks::packaged_maps(), text.str()).value_or(BattleSetup{});
}

BattleSetup setup_of(int which) {
  switch (which) {
    case 0: return golden("duel_plain_crowd.json");
    case 1: return golden("ffa4_legacy_crowd.json");
    case 2: {
      BattleSetup s;
      s.format = "duel";
      s.armies = benchmarks::grouped_armies(2000, 2);
      return s;
    }
    default: {
      BattleSetup s;
      s.format = "ffa4";
      s.armies = benchmarks::grouped_armies(8000, 4);
      return s;
    }
  }
}

const char* name_of(int which) {
  static const char* const NAMES[] = {"duel_plain_crowd", "ffa4_legacy_crowd", "synthetic_duel_2000",
                                      "synthetic_ffa4_7300"};
  return NAMES[which];
}

// `real_time`: each frame advances by the wall-clock time the previous one
// took, as the viewer does, instead of 1/60 s.
void whole_battle(benchmark::State& state, bool drawn, bool real_time) {
  if (drawn && QGuiApplication::platformName() != QLatin1String("xcb")) {
    state.SkipWithError("needs a GL display (xvfb-run, platform xcb)");
    return;
  }
  const int which = static_cast<int>(state.range(0));
  const BattleSetup setup = setup_of(which);
  state.SetLabel(name_of(which));
  for (auto _ : state) {
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(540, 960);
    frame_loop loop;
    ui_root root(window);
    std::int64_t audio_us = 0;
    sound audio(std::make_unique<testing::fake_audio>(), [&audio_us] { return audio_us; });
    viewer_screen::Options options;
    if (!drawn) options.make_scene = [](arena&) { return std::make_unique<recording_scene>(); };
    viewer_screen screen(loop, engine, root, audio, benchmarks::packaged_maps(), options);
    arena* board = screen.board();
    if (drawn) {
      window.show();
      if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window never showed");
        return;
      }
    }
    if (board == nullptr || !screen.start(setup)) {
      state.SkipWithError("the set-up was refused");
      return;
    }
    const double units = static_cast<double>(board->sim->units().size());
    bool presented = false;
    QObject::connect(&screen, &viewer_screen::round_presented, &screen, [&] { presented = true; });

    long frames = 0;
    double frame_time = 0.0;  // the frame times handed to the loop so far
    double finished_at = 0.0;
    int tick_cut = 0;
    int time_cut = 0;
    int finished_tick = 0;
    long finished_frame = 0;
    QElapsedTimer wall;
    wall.start();
    QElapsedTimer since;
    since.start();
    // At the most five minutes of frames, or two in real time; a battle cut
    // short reports the ticks it reached.
    const double most = real_time ? 120.0 : 300.0;
    while (!presented && frame_time < most) {
      const int before = board->sim->tick();
      const double step = real_time && frames > 0 ? static_cast<double>(since.nsecsElapsed()) / 1e9 : FRAME;
      since.restart();
      frame_time += step;
      audio_us += static_cast<std::int64_t>(step * 1e6);
      loop.advance(step);
      if (drawn) window.grabWindow();
      ++frames;
      if (board->sim->finished()) {
        if (finished_frame == 0) {
          finished_tick = board->sim->tick();
          finished_frame = frames;
          finished_at = frame_time;
        }
        continue;
      }
      if (board->elapsed >= board_clock::TICK_SECONDS) {
        (board->sim->tick() - before >= board_clock::MAX_FRAME_TICKS ? tick_cut : time_cut) += 1;
      }
    }
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    if (finished_frame == 0) {
      finished_tick = board->sim->tick();
      finished_at = frame_time;
    }
    state.counters["finished"] = finished_frame > 0 ? 1 : 0;
    // Frame time until the battle ended, against the battle time it covered.
    state.counters["units"] = units;
    state.counters["ticks"] = finished_tick;
    state.counters["ticks_per_s"] = finished_at > 0 ? finished_tick / finished_at : 0.0;
    // Rounded to the millisecond: whole frames against whole ticks.
    state.counters["lag_s"] = std::round((finished_at - finished_tick * board_clock::TICK_SECONDS) * 1000.0) / 1000.0;
    state.counters["tick_cut"] = tick_cut;
    state.counters["time_cut"] = time_cut;
    state.counters["wall_fps"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
  }
}

void BM_WholeBattle(benchmark::State& state) { whole_battle(state, false, false); }
BENCHMARK(BM_WholeBattle)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond);

void BM_WholeBattleRealTime(benchmark::State& state) { whole_battle(state, false, true); }
BENCHMARK(BM_WholeBattleRealTime)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond);

void BM_WholeBattleDrawn(benchmark::State& state) { whole_battle(state, true, false); }
BENCHMARK(BM_WholeBattleDrawn)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace brevanox

int main(int argc, char** argv) { return brevanox::benchmarks::run_qt_benchmarks(argc, argv); }
