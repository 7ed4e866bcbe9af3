/*
 * Keeps one item of design-sized coordinates scaled and placed inside a window. Each width or
 * height change runs refit, which picks the area, derives the scale, resizes the item and then
 * announces it with fitted; to_window uses that same scale and position.
 */
#include "platform/qt/ui_root.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace brevanox {

// The smaller ratio wins, so the whole design fits: twice the design width at the design height
// gives scale 1 and an item twice as wide. The 0.001 floor keeps refit from dividing by zero.
double ui_root::scale_for(const QSizeF& size) {
  return std::max(0.001, std::min(size.width() / DESIGN_WIDTH, size.height() / DESIGN_HEIGHT));
}

ui_root::ui_root(QQuickWindow& window) : window_(&window) {
  item_ = new QQuickItem(window.contentItem());
  item_->setObjectName(QString::fromLatin1(NAME));
  item_->setTransformOrigin(QQuickItem::TopLeft);
  item_->setSize({DESIGN_WIDTH, DESIGN_HEIGHT});
  connect(&window, &QWindow::widthChanged, this, &ui_root::refit);
  connect(&window, &QWindow::heightChanged, this, &ui_root::refit);
  refit();
}

ui_root::~ui_root() = default;

QSizeF ui_root::size() const { return item_ ? item_->size() : QSizeF(DESIGN_WIDTH, DESIGN_HEIGHT); }

QSizeF ui_root::extra() const {
  const auto s = size();
  return {s.width() - DESIGN_WIDTH, s.height() - DESIGN_HEIGHT};
}

QRectF ui_root::to_window(const QRectF& design_rect) const {
  const QPointF origin = item_ ? item_->position() : QPointF();
  return {origin + design_rect.topLeft() * scale_, design_rect.size() * scale_};
}

void ui_root::refit() {
  if (!window_ || !item_) return;
  const QSizeF whole(window_->width(), window_->height());
  const QRectF area = area_ ? area_(whole) : fit(QRectF(QPointF(), whole));
  scale_ = scale_for(area.size());
  item_->setScale(scale_);
  item_->setPosition(area.topLeft());
  // One axis matches the design space exactly; the other grows. A window
  // smaller than the floor allows keeps the design size.
  item_->setSize({std::max(DESIGN_WIDTH, area.width() / scale_),
                  std::max(DESIGN_HEIGHT, area.height() / scale_)});
  emit fitted();
}

}  // namespace brevanox
