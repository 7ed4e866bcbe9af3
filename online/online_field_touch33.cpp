/*
 * Filters a window's input so that a touch on a text field can turn into a scroll or a click. On a
 * press, the field under the finger is switched off before the window delivers the event, which
 * leaves the gesture to the pane. On release or cancel, the fields get their old input flags back
 * at the end of the frame, and a tap is then replayed as a synthetic mouse click. The filter only
 * observes: it passes events on instead of consuming them.
 */
#include "online/online_field_touch33.h"

#include "platform/qt/frame_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QTouchEvent>

#include <cmath>

namespace brevanox {

namespace {

constexpr double DEAD_ZONE = 12.0;

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Every item under `root`, depth first, in child order.
template <typename Visit>
bool walk(QQuickItem* root, const Visit& visit) {
  // The root itself is not visited. The first true from visit ends the whole search, travelling up
  // through the recursion.
  for (QQuickItem* child : root->childItems()) {
    if (visit(child) || walk(child, visit)) return true;
  }
  return false;
}

}  // namespace

online_field_touch33::online_field_touch33(QQuickItem& pane, QQuickWindow& window, frame_loop& loop)
    : QObject(&pane), pane_(&pane), window_(&window), loop_(loop) {
  setObjectName(QStringLiteral("OnlineFieldTouch"));
  window.installEventFilter(this);
}

online_field_touch33::~online_field_touch33() {
  // The window may be destroyed before the pane, and the QPointer is null by then.
  if (window_) window_->removeEventFilter(this);
}

const QPointingDevice* online_field_touch33::synthetic_device() {
  // One static instance, because eventFilter recognises these clicks by comparing the device's
  // address.
  static const QPointingDevice device(QStringLiteral("online field clicks"), DEVICE, QInputDevice::DeviceType::Mouse,
                                      QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
  return &device;
}

bool online_field_touch33::_inside(QPointF scene_point) const {
  const QQuickItem* pane = pane_.data();
  return pane != nullptr && pane->contains(pane->mapFromScene(scene_point));
}

bool online_field_touch33::_popup_open() const {
  if (!pane_) return false;
  return walk(pane_.data(), [](QQuickItem* item) {
    // An item without such a property yields an invalid variant, hence a null pointer, and the
    // search goes on.
    const QVariant popup = item->property("popup");
    auto* shown = popup.value<QObject*>();
    return shown && shown->property("visible").toBool();
  });
}

void online_field_touch33::_take(QQuickItem* item) {
  // The flags must be saved before they are cleared, since finish restores exactly these values.
  taken_.push_back({item, item->acceptedMouseButtons(), item->acceptTouchEvents()});
  item->setAcceptedMouseButtons(Qt::NoButton);
  item->setAcceptTouchEvents(false);
}

bool online_field_touch33::capture(QPointF scene_point) {
  QQuickItem* pane = pane_.data();
  // The pane test comes first because a field scrolled out of view still has a scene position and
  // could match a point outside the pane.
  if (!pane || !_inside(scene_point) || _popup_open()) return false;
  QQuickItem* hit = nullptr;
  walk(pane, [&](QQuickItem* item) {
    if (!item->isVisible() || !item->inherits("QQuickTextInput")) return false;
    if (!item->contains(item->mapFromScene(scene_point))) return false;
    hit = item;
    return true;
  });
  if (!hit) return false;
  // A field inside a spin box answers for the whole box.
  QQuickItem* box = nullptr;
  // There is no break, so with nested spin boxes the outermost one below the pane is kept.
  for (QQuickItem* up = hit->parentItem(); up && up != pane_; up = up->parentItem())
    if (up->inherits("QQuickSpinBox")) box = up;
  _take(hit);
  if (box) _take(box);
  return true;
}

void online_field_touch33::finish(bool tap, QPointF scene_point) {
  // Restoring comes before the click below, which would otherwise meet a field that is still
  // switched off.
  for (const Taken& held : taken_) {
    if (!held.item) continue;
    held.item->setAcceptedMouseButtons(held.buttons);
    held.item->setAcceptTouchEvents(held.touch);
  }
  taken_.clear();
  // This runs at the end of a frame, when the pane may already be hidden or gone.
  if (!tap || !pane_ || !pane_->isVisible() || !window_) return;
  const QPointF global = window_->mapToGlobal(scene_point);
  QMouseEvent press(QEvent::MouseButtonPress, scene_point, scene_point, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier, synthetic_device());
  QCoreApplication::sendEvent(window_.data(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, scene_point, scene_point, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier, synthetic_device());
  QCoreApplication::sendEvent(window_.data(), &release);
}

bool online_field_touch33::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || !pane_ || !pane_->isVisible()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Mouse events the platform makes from a touch; never our own clicks.
      if (mouse->button() == Qt::LeftButton && mouse->device() != synthetic_device() &&
          mouse->source() != Qt::MouseEventNotSynthesized)
        capture(mouse->scenePosition());
      break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      auto* touch = static_cast<QTouchEvent*>(event);
      if (event->type() == QEvent::TouchCancel) {
        if (touch_ >= 0) {
          touch_ = -1;
          const QPointF at = start_;
          loop_.call_end_of_frame(this, [this, at] { finish(false, at); });
        }
        break;
      }
      for (const QEventPoint& point : touch->points()) {
        const QPointF at = point.scenePosition();
        if (point.state() == QEventPoint::Pressed && touch_ < 0 && _inside(at)) {
          // A mouse press made from the same touch may have taken the fields already. Taking them
          // again would save the switched-off flags as the originals.
          if (!taken_.empty() || capture(at)) {
            touch_ = point.id();
            start_ = at;
            dragged_ = false;
          }
        } else if (point.id() == touch_ && point.state() == QEventPoint::Updated) {
          // The flag sticks: a finger that moves 20 units away and comes back to its start is
          // still a drag, not a tap.
          if (distance(at, start_) >= DEAD_ZONE) dragged_ = true;
        } else if (point.id() == touch_ && point.state() == QEventPoint::Released) {
          touch_ = -1;
          const bool tap = !dragged_ && distance(at, start_) < DEAD_ZONE;
          // Deferred so that the window handles this release while the fields are still off. The
          // point and the verdict are copied because the next touch overwrites the members.
          loop_.call_end_of_frame(this, [this, tap, at] { finish(tap, at); });
        }
      }
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace brevanox
