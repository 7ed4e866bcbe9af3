// Cost of the obstacle shape tests that the navigation runs for every move.
#include <benchmark/benchmark.h>

#include "rules/maps/terrain_shape42.h"

namespace {

brevanox::FieldObstacle hexagon() {
  brevanox::FieldObstacle o;
  o.x = 500;
  o.y = 400;
  o.obstacle_x = 120;
  o.obstacle_y = 60;
  o.polygon = {{440.0f, 340.0f}, {560.0f, 340.0f}, {620.0f, 400.0f},
               {560.0f, 460.0f}, {440.0f, 460.0f}, {380.0f, 400.0f}};
  return o;
}

void BM_PointHit(benchmark::State& state) {
  const auto o = hexagon();
  int x = 300;
  for (auto _ : state) {
    benchmark::DoNotOptimize(brevanox::terrain_shape42::point_hit({x, 410}, {24, 16}, o));
    x = x >= 700 ? 300 : x + 7;
  }
}
BENCHMARK(BM_PointHit);

void BM_SegmentHit(benchmark::State& state) {
  const auto o = hexagon();
  int y = 250;
  for (auto _ : state) {
    benchmark::DoNotOptimize(brevanox::terrain_shape42::segment_hit({300, y}, {700, 800 - y}, {24, 16}, o));
    y = y >= 550 ? 250 : y + 5;
  }
}
BENCHMARK(BM_SegmentHit);

}  // namespace
