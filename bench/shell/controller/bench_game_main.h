#pragma once
// The main of the benchmarks that run the whole game: the application named
// as the game's (its data folder), the built package and the Arabic font.
#include "bench_qt_main.h"
#include "platform/core/package.h"
#include "platform/qt/fonts.h"

#include <QGuiApplication>

namespace brevanox::benchmarks {

inline int run_game_benchmarks(int argc, char** argv) {
  return run_qt_benchmarks(argc, argv, [] {
    QGuiApplication::setApplicationName(QStringLiteral("Brevanox"));
    brevanox::package::set_root(BREVANOX_ASSET_ROOT);
    brevanox::fonts::load_arabic();
  });
}

}  // namespace brevanox::benchmarks
