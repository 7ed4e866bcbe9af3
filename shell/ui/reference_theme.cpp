/*
 * Forwards frames and skins to holo_theme30, and draws factory panels with its frame.
 */
#include "shell/ui/reference_theme.h"

#include "platform/qt/ui_factory.h"
#include "shell/ui/holo_theme30.h"

#include <QQuickItem>

namespace brevanox::reference_theme {

StyleBox frame(const QString& kind, bool) { return holo_theme30::frame(kind); }

void skin(QObject* button, const QString& kind) { holo_theme30::skin(button, kind); }

QQuickItem* panel(ui_factory& factory, QQuickItem* parent, const QRectF& rect, const QString& kind) {
  QQuickItem* item = factory.panel(parent, rect);
  // When the factory gives no panel, the box is skipped and null goes back to the caller.
  if (item) apply_box(item, "panel_style", holo_theme30::frame(kind));
  return item;
}

}  // namespace brevanox::reference_theme
