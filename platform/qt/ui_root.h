#pragma once
// The UI root: the item named "UI" in the window, in which every screen is
// built at rectangles of the 720 × 1280 design space. It is scaled uniformly
// to fit the window and grown on the other axis so that it covers the whole
// window; where the extra room goes is the layout pass's business.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSizeF>

#include <functional>

namespace brevanox {

class ui_root : public QObject {
  Q_OBJECT

 public:
  static constexpr double DESIGN_WIDTH = 720.0;
  static constexpr double DESIGN_HEIGHT = 1280.0;
  static constexpr const char* NAME = "UI";

  // The usable part of a window; on desktop the whole window.
  static QRectF fit(const QRectF& usable) { return usable; }
  // The design-to-window factor; held at 0.001 so that an empty window never
  // makes it zero.
  static double scale_for(const QSizeF& size);

  // Creates the root inside the window's content item and fits it now and on
  // every resize.
  explicit ui_root(QQuickWindow& window);
  ~ui_root() override;

  QQuickItem* item() const { return item_; }
  double scale() const { return scale_; }
  // Size of the root in design units: 720 × 1280 grown on one axis.
  QSizeF size() const;
  // How much the root is larger than the design space, per axis.
  QSizeF extra() const;
  // Window coordinates (logical pixels) of a design rectangle placed directly
  // in the root.
  QRectF to_window(const QRectF& design_rect) const;

  // Fits the root to the window's current size, or to the part of it that
  // `area` gives (window logical pixels; a phone's safe area, say).
  void refit();
  // What refit fits into; none: the whole window.
  void set_area(std::function<QRectF(const QSizeF& window)> area) { area_ = std::move(area); }

 signals:
  void fitted();

 private:
  QPointer<QQuickWindow> window_;
  QPointer<QQuickItem> item_;
  double scale_ = 1.0;
  std::function<QRectF(const QSizeF&)> area_;
};

}  // namespace brevanox
