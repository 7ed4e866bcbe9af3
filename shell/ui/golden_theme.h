#pragma once
// A thin forwarder to holo_theme30, kept for its callers (the toolkit skins
// every button it makes through `button`).
#include "platform/qt/control_style.h"

#include <QString>

class QObject;

namespace brevanox::golden_theme {

// frame(kind) of holo_theme30; `compact` changes nothing.
StyleBox frame(const QString& kind = QStringLiteral("navy"), bool compact = false);
// The skin of `surface` when given, else cyan for a primary button and navy.
void button(QObject* control, bool primary, const QString& surface = {});

}  // namespace brevanox::golden_theme
