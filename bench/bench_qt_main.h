#pragma once
// The main of the benchmarks that run Qt: a GUI application (the view's
// benchmarks draw under xvfb-run), a shader cache of their own unless one is
// set, `prepare` once the application exists, then the benchmarks.
#include <QByteArray>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace brevanox::benchmarks {

inline int run_qt_benchmarks(int argc, char** argv, void (*prepare)() = nullptr) {
  if (qgetenv("XDG_CACHE_HOME").isEmpty()) qputenv("XDG_CACHE_HOME", "/tmp/brevanox-bench-cache");
  QGuiApplication app(argc, argv);
  if (prepare != nullptr) prepare();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace brevanox::benchmarks
