// Laying the formation screen's cell buttons and unit tokens over the board
// again, as every camera change does: 48 cells and 48 placed groups on the
// real board. Needs a GL display (xvfb-run -a -s "-screen 0 1280x1280x24");
// elsewhere it reports nothing.
#include "bench_qt_main.h"
#include "platform/qt/frame_loop.h"
#include "rules/catalogue/roster.h"
#include "rules/maps/battlefields.h"
#include "rules/catalogue/unit_progression.h"
#include "shell/controller/main.h"
#include "bench_maps.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <memory>

namespace brevanox {
namespace {

constexpr int GROUPS = 48;

void BM_ReprojectCells(benchmark::State& state) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    state.SkipWithError("needs a GL display (xvfb-run, platform xcb)");
    return;
  }
  QQmlEngine engine;
  QQuickWindow window;
  frame_loop loop;
  window.resize(540, 960);
  GameServices services;
  services.maps = benchmarks::packaged_maps();
  auto game = std::make_unique<main>(window, engine, loop, std::move(services));
  game->save_path.clear();
  // The light profile: the projection is the same, and llvmpipe would spend
  // minutes on the first full-quality frame of the board.
  game->display_settings->compatibility = true;
  game->start();
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    state.SkipWithError("the window never showed");
    return;
  }
  // The battlefield and format with the most cells of seat 0, up to 48.
  std::unique_ptr<match_session> session;
  for (const std::string_view format : {"duel", "ffa3", "ffa4"}) {
    for (const std::string_view id : battlefields::SELECTABLE_IDS) {
      auto candidate = std::make_unique<match_session>(game->maps, 3, "open", format, true, true, 50000, id);
      while (candidate->state().phase == "faction") candidate->select_faction("Aegis");
      if (!session || candidate->placement_count() > session->placement_count()) session = std::move(candidate);
    }
  }
  const int groups = std::min(GROUPS, session->placement_count());
  MatchState placed = session->state();
  placed.armies[0].clear();
  for (int i = 0; i < groups; ++i) {
    ArmyGroup group;
    group.id = "aegis_rifle";
    group.cell = i;
    group.count = 1;
    group.purchased = 1;
    placed.armies[0].push_back(group);
    placed.cash[0] -= unit_progression::member_cost(group);
  }
  placed.phase = "formation";
  std::string why;
  if (!session->restore(placed, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  game->mode = "training";
  game->match_state = std::move(session);
  game->show_formation();
  for (int i = 0; i < 3; ++i) {
    loop.advance(1.0 / 60.0);
    QCoreApplication::processEvents();
  }
  int buttons = 0;
  for (QQuickItem* child : game->ui()->childItems())
    buttons += child->objectName().startsWith("Cell") || child->objectName().startsWith("DeploymentUnit") ? 1 : 0;
  for (auto _ : state) game->_reproject_cells();
  state.counters["buttons"] = buttons;
  state.counters["cells"] = game->match_state->placement_count();
  state.SetLabel(game->match_state->state().battlefield + " " + game->match_state->state().format);
}
BENCHMARK(BM_ReprojectCells)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brevanox

int main(int argc, char** argv) { return brevanox::benchmarks::run_qt_benchmarks(argc, argv); }
