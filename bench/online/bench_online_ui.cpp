// Online play inside the game: applying a room state that changes no screen,
// and drawing the four-seat waiting room. Run under xvfb-run by hand; CI
// builds it.
#include "online/online_room.h"
#include "shell/controller/bench_game_main.h"
#include "online/online_ui.h"
#include "platform/core/package.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "rules/maps/map_package.h"
#include "shell/controller/main.h"
#include "support_silent_audio.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace brevanox;

// A controller hosting a four-seat room on the local network (any free
// port) with two computer seats, in a window that is never shown.
struct hosted {
  QTemporaryDir data;
  QQmlEngine engine;
  QQuickWindow window;
  frame_loop loop;
  std::unique_ptr<main> game;
  online_ui* online = nullptr;

  hosted() {
    platform_features::Overrides overrides = platform_features::overrides();
    overrides.data_folder = data.path().toStdString();
    platform_features::set_overrides(overrides);
    window.resize(540, 960);
    GameServices services;
    services.maps = map_package::load(package::read);
    services.audio = [] { return std::make_unique<test::silent_backend>(); };
    services.quit = [] {};
    services.make_online = [this](main& g) -> std::unique_ptr<online_link> {
      auto made = std::make_unique<online_ui>(g);
      online = made.get();
      return made;
    };
    game = std::make_unique<main>(window, engine, loop, std::move(services));
    game->start();
    online->connection = "lan";
    online->lan_port = 0;
    online->chosen_format = "ffa4";
    online->connect_room(true);
    for (int seat = 1; seat <= 2; ++seat) {
      frames(3);
      online->command(std::string_view("bot"), nlohmann::json::array({seat, true}));
    }
    frames(3);
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      loop.advance(1.0 / 60.0);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
};

// A lobby state while the account page is open: stored and mirrored, no
// screen drawn. Goal: at most 2 ms.
void BM_ApplyWithoutScreenChange(benchmark::State& state) {
  hosted h;
  nlohmann::json view = h.online->last_state();
  if (view.empty()) {
    state.SkipWithError("no room state");
    return;
  }
  h.game->_clear(QStringLiteral("account"));
  std::int64_t revision = room_number(view, "revision", 0, INT64_MAX, 0);
  for (auto _ : state) {
    view["revision"] = ++revision;
    h.online->apply(view);
  }
  state.counters["bytes"] = static_cast<double>(view.dump().size());
}
BENCHMARK(BM_ApplyWithoutScreenChange)->Unit(benchmark::kMicrosecond);

// The four-seat waiting room with its computer seats and team lists. Goal:
// at most 20 ms.
void BM_WaitingRoomFourSeats(benchmark::State& state) {
  hosted h;
  for (auto _ : state) {
    h.online->waiting(QStringLiteral("بانتظار اللاعبين · 1 / 4"));
    state.PauseTiming();
    h.frames(1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WaitingRoomFourSeats)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return brevanox::benchmarks::run_game_benchmarks(argc, argv); }
