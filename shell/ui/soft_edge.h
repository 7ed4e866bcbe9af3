#pragma once
// The soft-edge effect: pictures fade into the dark background at their
// edges (5.5 % of the width at the sides, 5 % of the height at the top and
// 15 % at the bottom), and with `wordmark` a logo's dark ground vanishes. The
// factors are static per picture and region, so the effect is baked into a
// copy of the picture on the CPU, once per picture, region and wordmark.
#include <QImage>

namespace brevanox::soft_edge {

// The standard smooth step from a to b.
double smooth_step(double a, double b, double t);
// Opacity factor at p (0 to 1 across the region on each axis, y down).
double edge_factor(double px, double py);
// Opacity factor of a colour (channels 0 to 1) with the wordmark key on.
double key_factor(double r, double g, double b);

// The picture with its opacity multiplied by both factors.
QImage apply(const QImage& picture, bool wordmark);

}  // namespace brevanox::soft_edge
