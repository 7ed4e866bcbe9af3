/*
 * Passes frame and button requests on to holo_theme30; a non-empty surface outranks the primary
 * flag, so a primary button with surface gold turns gold.
 */
#include "shell/ui/golden_theme.h"

#include "shell/ui/holo_theme30.h"

namespace brevanox::golden_theme {

StyleBox frame(const QString& kind, bool) { return holo_theme30::frame(kind); }

void button(QObject* control, bool primary, const QString& surface) {
  const QString kind = !surface.isEmpty() ? surface : primary ? QStringLiteral("cyan") : QStringLiteral("navy");
  holo_theme30::skin(control, kind);
}

}  // namespace brevanox::golden_theme
