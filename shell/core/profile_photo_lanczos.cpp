#include "shell/core/profile_photo_lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace brevanox::ProfilePhoto {
namespace {

constexpr double LOBES = 3.0;

double _sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double _lanczos(double x) { return std::abs(x) < LOBES ? _sinc(x) * _sinc(x / LOBES) : 0.0; }

// The source taps of one output sample, weights normalised to sum 1.
struct _taps {
  int first = 0;
  std::vector<float> weights;
};

std::vector<_taps> _filter(int source, int target) {
  const double scale = static_cast<double>(source) / target;
  // Downscaling widens the kernel so every source pixel contributes.
  const double stretch = std::max(scale, 1.0);
  const double support = LOBES * stretch;
  std::vector<_taps> taps(static_cast<std::size_t>(target));
  for (int i = 0; i < target; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    const int lo = std::max(0, static_cast<int>(std::floor(centre - support)) + 1);
    const int hi = std::min(source - 1, static_cast<int>(std::ceil(centre + support)) - 1);
    auto& entry = taps[static_cast<std::size_t>(i)];
    entry.first = lo;
    double total = 0.0;
    std::vector<double> raw;
    for (int j = lo; j <= hi; ++j) {
      raw.push_back(_lanczos((j - centre) / stretch));
      total += raw.back();
    }
    if (raw.empty() || total == 0.0) {
      // Too narrow to reach a tap: take the nearest pixel.
      entry.first = std::clamp(static_cast<int>(std::lround(centre)), 0, source - 1);
      entry.weights = {1.0f};
      continue;
    }
    for (const double w : raw) entry.weights.push_back(static_cast<float>(w / total));
  }
  return taps;
}

std::uint8_t _to_byte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

SquareCut centred_square(int width, int height) {
  const int side = std::min(width, height);
  return {(width - side) / 2, (height - side) / 2, side};
}

RgbPicture _lanczos_square(const std::uint8_t* rgba, int stride, SquareCut cut, int edge) {
  const auto taps = _filter(cut.side, edge);
  const auto n = static_cast<std::size_t>(edge);
  const auto side = static_cast<std::size_t>(cut.side);
  // Rows first: the wide source shrinks to `edge` columns before the second pass.
  std::vector<float> across(side * n * 3);
  for (std::size_t y = 0; y < side; ++y) {
    const std::uint8_t* row = rgba + (static_cast<std::size_t>(cut.top) + y) * static_cast<std::size_t>(stride) +
                              static_cast<std::size_t>(cut.left) * 4;
    float* out = &across[y * n * 3];
    for (std::size_t x = 0; x < n; ++x) {
      const auto& t = taps[x];
      float r = 0, g = 0, b = 0;
      const std::uint8_t* p = row + static_cast<std::size_t>(t.first) * 4;
      for (const float w : t.weights) {
        r += w * p[0];
        g += w * p[1];
        b += w * p[2];
        p += 4;
      }
      out[x * 3] = r;
      out[x * 3 + 1] = g;
      out[x * 3 + 2] = b;
    }
  }
  RgbPicture picture{edge, edge, std::vector<std::uint8_t>(n * n * 3)};
  for (std::size_t y = 0; y < n; ++y) {
    const auto& t = taps[y];
    for (std::size_t x = 0; x < n; ++x) {
      float sum[3] = {0, 0, 0};
      std::size_t source_row = static_cast<std::size_t>(t.first);
      for (const float w : t.weights) {
        const float* p = &across[(source_row * n + x) * 3];
        sum[0] += w * p[0];
        sum[1] += w * p[1];
        sum[2] += w * p[2];
        ++source_row;
      }
      for (std::size_t c = 0; c < 3; ++c) picture.rgb[(y * n + x) * 3 + c] = _to_byte(sum[c]);
    }
  }
  return picture;
}

}  // namespace brevanox::ProfilePhoto
