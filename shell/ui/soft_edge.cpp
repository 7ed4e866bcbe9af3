/*
 * Fades a copy of a picture by scaling each pixel's alpha, by position and, for a wordmark, by
 * brightness as well; the colours stay as they are.
 */
#include "shell/ui/soft_edge.h"

#include <algorithm>
#include <cmath>

namespace brevanox::soft_edge {

double smooth_step(double a, double b, double t) {
  // Equal edges would divide by zero, so they act as a hard step.
  if (a == b) return t < a ? 0.0 : 1.0;
  const double x = std::clamp((t - a) / (b - a), 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

double edge_factor(double px, double py) {
  return smooth_step(0.0, 0.055, px) * smooth_step(0.0, 0.055, 1.0 - px) * smooth_step(0.0, 0.05, py) *
         smooth_step(0.0, 0.15, 1.0 - py);
}

double key_factor(double r, double g, double b) { return smooth_step(0.12, 0.28, std::max({r, g, b})); }

QImage apply(const QImage& picture, bool wordmark) {
  if (picture.isNull()) return {};
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  const int w = out.width();
  const int h = out.height();
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    // Pixel centres keep the position strictly between 0 and 1.
    const double py = (y + 0.5) / h;
    for (int x = 0; x < w; ++x) {
      const QRgb c = row[x];
      double factor = edge_factor((x + 0.5) / w, py);
      if (wordmark) factor *= key_factor(qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0);
      row[x] = qRgba(qRed(c), qGreen(c), qBlue(c), static_cast<int>(std::lround(qAlpha(c) * factor)));
    }
  }
  return out;
}

}  // namespace brevanox::soft_edge
