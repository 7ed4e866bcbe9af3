#pragma once
// Frame, skin and framed panel of the shop and draft screens. Its skin's
// default kind is cyan, unlike holo_theme30's navy.
#include "platform/qt/control_style.h"

#include <QRectF>
#include <QString>

class QObject;
class QQuickItem;

namespace brevanox {

class main;
class ui_factory;

namespace reference_theme {

// frame(kind) of holo_theme30; `card` changes nothing.
StyleBox frame(const QString& kind = QStringLiteral("navy"), bool card = false);
void skin(QObject* button, const QString& kind = QStringLiteral("cyan"));
// The toolkit's panel at `rect`, drawn with frame(kind).
QQuickItem* panel(ui_factory& factory, QQuickItem* parent, const QRectF& rect,
                  const QString& kind = QStringLiteral("navy"));

// The army-building header of the shop and draft screens, for the acting
// seat of the controller's session. Built with the controller (shell_game).
void header(main& game);
// The unit portrait stage of a shop or draft card: a clipped stage the
// pointer passes through, the tinted home picture behind, the cropped
// portrait (or the controller's unit picture) in front.
QQuickItem* portrait(main& game, const QString& id, const QRectF& rect, QQuickItem* parent);

}  // namespace reference_theme
}  // namespace brevanox
