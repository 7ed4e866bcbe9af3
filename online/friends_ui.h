#pragma once
// The scroll-body builders of the online screens: controls placed inside a
// scroll pane's content, whose buttons let drags through to the pane.
#include <QRectF>
#include <QString>

#include <functional>

class QQuickItem;

namespace brevanox {

class main;

namespace friends_ui {

inline constexpr int FIELD_SIZE = 22;

QQuickItem* label(main& game, QQuickItem* body, const QString& text, const QRectF& rect, int size = 22);
// Acts on release; a drag that starts on it scrolls the pane.
QQuickItem* button(main& game, QQuickItem* body, const QString& text, const QRectF& rect,
                   std::function<void()> action, const QString& name = {}, bool primary = false);
// A framed panel that ignores the mouse.
QQuickItem* panel(main& game, QQuickItem* body, const QRectF& rect);
// A text field written left to right.
QQuickItem* field(main& game, QQuickItem* body, const QString& text, const QRectF& rect,
                  std::function<void(const QString&)> edited, const QString& name = {});

}  // namespace friends_ui
}  // namespace brevanox
