// The emote overlay's `receive` in the game's window: a relayed emote made
// into a bubble on a full stack (the oldest leaves), and one a muted overlay
// ignores. Needs a display (xvfb-run -a -s "-screen 0 1280x1280x24").
#include "online/social_hud.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "shell/controller/bench_game_main.h"
#include "shell/controller/main.h"
#include "support_fixed_room.h"
#include "support_silent_audio.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace brevanox {
namespace {

using nlohmann::json;

struct overlay_game {
  QTemporaryDir data;
  QQmlEngine engine;
  QQuickWindow window;
  frame_loop loop;
  std::unique_ptr<main> game;
  social_hud* hud = nullptr;

  overlay_game() {
    platform_features::Overrides overrides = platform_features::overrides();
    overrides.data_folder = data.path().toStdString();
    platform_features::set_overrides(overrides);
    window.resize(720, 1280);
    GameServices services;
    services.audio = [] { return std::make_unique<test::silent_backend>(); };
    services.quit = [] {};
    services.online = std::make_unique<test::fixed_room_link>();
    game = std::make_unique<main>(window, engine, loop, std::move(services));
    game->start();
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    game->mode = QStringLiteral("online");
    game->screen = QStringLiteral("battle");
    game->ensure_social_hud();
    hud = game->ui()->findChild<social_hud*>(QStringLiteral("SocialHUD"));
  }
  void settle() {
    loop.advance(1.0 / 60.0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

json event(int seat, int n) {
  return {{"type", "emote_event"}, {"id", std::string(emote_catalog::IDS[static_cast<std::size_t>(n) % 24])},
          {"seat", seat},          {"name", "قائد الشمال"}, {"level", 3}, {"match_id", 1}, {"event", n + 1}};
}

void BM_ReceiveWithBubble(benchmark::State& state) {
  overlay_game g;
  if (!g.hud) {
    state.SkipWithError("no overlay");
    return;
  }
  for (int i = 0; i < 3; ++i) g.hud->receive(event(1, i), 0);
  int n = 3;
  for (auto _ : state) {
    g.hud->receive(event(n % 4, n), 0);
    ++n;
    state.PauseTiming();
    g.settle();
    state.ResumeTiming();
  }
  if (g.hud->bubbles().size() != 3) state.SkipWithError("the stack should stay at three");
}
BENCHMARK(BM_ReceiveWithBubble)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_BubbleAlone(benchmark::State& state) {
  overlay_game g;
  for (auto _ : state) {
    auto* b = new emote_bubble(g.game->controls(), g.loop, g.game->ui());
    b->setup(QStringLiteral("قائد"), QStringLiteral("wave"));
    state.PauseTiming();
    delete b;
    g.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BubbleAlone)->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_ReceiveMuted(benchmark::State& state) {
  overlay_game g;
  if (!g.hud || !g.game->profile->set_muted(true)) {
    state.SkipWithError("no overlay");
    return;
  }
  int n = 0;
  for (auto _ : state) g.hud->receive(event(1, n++), 0);
}
BENCHMARK(BM_ReceiveMuted)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brevanox

int main(int argc, char** argv) { return brevanox::benchmarks::run_game_benchmarks(argc, argv); }
