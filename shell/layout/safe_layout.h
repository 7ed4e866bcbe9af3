#pragma once
// Re-anchors the top-level controls of the UI root from the rectangles the
// screen built them at, so extra room goes where each screen wants it:
// split evenly left and right, bottom bars down, long lists taller.
#include <QRectF>
#include <QString>

class QQuickItem;

namespace brevanox::safe_layout {

// The mark on each control: the rectangle it was built at, in design units.
inline constexpr const char* DESIGN_RECT = "design_rect";
// Optional share of the extra height a control moves down by.
inline constexpr const char* REFERENCE_Y_WEIGHT = "reference_y_weight";

QRectF fit(const QRectF& rect);
// The design-to-window factor, never below 0.001.
double scale_for(const QRectF& rect);

bool field_screen(const QString& screen);
// The control's design rectangle, stored on first sight.
QRectF design_rect(QQuickItem* control);

void apply(QQuickItem* ui, const QString& screen);

}  // namespace brevanox::safe_layout
