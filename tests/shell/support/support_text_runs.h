#pragma once
// How a test sees the words of a line of text in a grabbed frame: the runs
// of light pixels across the line's rectangle, left to right, split where at
// least four columns stay dark.
#include <QColor>
#include <QImage>
#include <QRect>

#include <utility>
#include <vector>

namespace brevanox::test {

inline std::vector<std::pair<int, int>> light_runs(const QImage& frame, const QRect& area) {
  const QRect row = area.intersected(frame.rect());
  std::vector<std::pair<int, int>> runs;
  int gap = 99;
  for (int x = row.left(); x <= row.right(); ++x) {
    bool lit = false;
    for (int y = row.top(); y <= row.bottom() && !lit; ++y) lit = frame.pixelColor(x, y).lightness() > 170;
    if (lit && gap >= 4) runs.emplace_back(x, x);
    if (lit) runs.back().second = x;
    gap = lit ? 0 : gap + 1;
  }
  return runs;
}

}  // namespace brevanox::test
