#pragma once
// Text fields inside a scroll pane on a touch screen: a drag that starts on
// a field scrolls the pane instead of selecting text, and a tap on it
// becomes an ordinary click that focuses it.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>

#include <utility>
#include <vector>

class QPointingDevice;
class QQuickWindow;

namespace brevanox {

class frame_loop;

class online_field_touch33 final : public QObject {
  Q_OBJECT

 public:
  // The device number of the clicks it makes, which it never captures.
  static constexpr qint64 DEVICE = -3;

  // Watches `window`'s input while `pane` is visible; lives as long as the pane.
  online_field_touch33(QQuickItem& pane, QQuickWindow& window, frame_loop& loop);
  ~online_field_touch33() override;

  // The device of the synthetic clicks.
  static const QPointingDevice* synthetic_device();
  // Takes over the fields under a scene point; true when it took some.
  bool capture(QPointF scene_point);
  void finish(bool tap, QPointF scene_point);
  bool following() const { return touch_ >= 0; }
  std::size_t taken() const { return taken_.size(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Taken {
    QPointer<QQuickItem> item;
    Qt::MouseButtons buttons;
    bool touch = false;
  };
  bool _inside(QPointF scene_point) const;
  bool _popup_open() const;
  void _take(QQuickItem* item);

  QPointer<QQuickItem> pane_;
  QPointer<QQuickWindow> window_;
  frame_loop& loop_;
  int touch_ = -1;
  QPointF start_;
  bool dragged_ = false;
  std::vector<Taken> taken_;
};

}  // namespace brevanox
