// From making the start-up screen on the real package to the first drawn
// frame of the home screen, with every load and the warm-up, in-process.
// Needs a GL display (xvfb-run -a -s "-screen 0 1280x1280x24"). The cold
// run first asks the kernel to drop the package's cached pages.
#include "bench_game_main.h"
#include "battle_view/openal_backend.h"
#include "platform/core/package.h"
#include "platform/qt/fonts.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "shell/controller/boot.h"
#include "shell/core/save_game.h"
#include "shell/controller/main.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace brevanox {
namespace {

// Asks the kernel to forget the package's pages; the count of files it took.
int drop_package_pages() {
  int dropped = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(package::root(), ec)) {
    if (!entry.is_regular_file()) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY);
    if (fd < 0) continue;
    if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0) ++dropped;
    ::close(fd);
  }
  return dropped;
}

void run_start(benchmark::State& state, bool cold) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    state.SkipWithError("needs a GL display (xvfb-run, platform xcb)");
    return;
  }
  for (auto _ : state) {
    if (cold) state.counters["dropped_files"] = drop_package_pages();
    QTemporaryDir data;
    platform_features::Overrides o;
    o.data_folder = data.path().toStdString();
    platform_features::set_overrides(o);
    QQmlEngine engine;
    QQuickWindow window;
    window.setColor(main::INK);
    window.resize(540, 960);
    frame_loop loop;
    loop.drive(window);
    platform_features::watch_video_adapter(window);
    window.show();

    QElapsedTimer clock;
    clock.start();
    auto services = [](std::shared_ptr<const MapData> maps) {
      GameServices made;
      made.audio = [] { return std::make_unique<openal_backend>(); };
      made.maps = maps;
      made.save_progress = &main::write_match;
      return made;
    };
    boot start_up(window, engine, loop, services);
    start_up.start();
    double loaded_ms = 0, controller_ms = 0;
    bool drawn = false;
    QObject::connect(&loop, &frame_loop::frame_drawn, &start_up, [&] {
      if (!start_up.handed_over() || drawn) return;
      QQuickItem* ui = start_up.controller()->ui();
      QQuickItem* training = ui ? ui->findChild<QQuickItem*>(QStringLiteral("Training")) : nullptr;
      drawn = training && training->isVisible();
    });
    while (!drawn && !start_up.failed && clock.elapsed() < 30000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (loaded_ms == 0 && start_up.cursor == start_up.paths.size() && !start_up.paths.empty())
        loaded_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
      if (controller_ms == 0 && start_up.handed_over()) controller_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    const double total = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!drawn) {
      state.SkipWithError(start_up.failed ? "the start-up failed" : "home was never drawn");
      return;
    }
    state.SetIterationTime(total);
    state.counters["files"] = static_cast<double>(start_up.paths.size());
    state.counters["loads_ms"] = loaded_ms;
    state.counters["warmup_and_controller_ms"] = controller_ms - loaded_ms;
    state.counters["first_home_frame_ms"] = total * 1000.0 - controller_ms;
    platform_features::set_overrides({});
  }
}

double worst(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

void BM_StartupToHome(benchmark::State& state) { run_start(state, false); }
BENCHMARK(BM_StartupToHome)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->ComputeStatistics("worst", worst)
    ->Unit(benchmark::kMillisecond);

void BM_StartupToHomeCold(benchmark::State& state) { run_start(state, true); }
BENCHMARK(BM_StartupToHomeCold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox

int main(int argc, char** argv) { return brevanox::benchmarks::run_game_benchmarks(argc, argv); }
