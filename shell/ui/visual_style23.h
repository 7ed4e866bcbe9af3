#pragma once
// The app theme that the start-up screen and the game controller install,
// the shared Arabic font, text cleaning, the toggle-switch picture and the
// base dialog skin.
#include "platform/qt/control_style.h"
#include "shell/ui/holo_theme30.h"

#include <QFont>
#include <QImage>

class QObject;

namespace brevanox::visual_style23 {

inline const QColor INK = holo_theme30::INK;
inline const QColor TEXT = holo_theme30::TEXT;
inline const QColor MUTED = holo_theme30::MUTED;
inline const QColor CYAN = holo_theme30::CYAN;
// The accent and the surface under their older names.
inline const QColor GOLD = holo_theme30::CYAN;
inline const QColor NAVY = holo_theme30::SURFACE;

inline constexpr int FONT_WEIGHT = 620;
// Extra spacing at the top and at the bottom of every line.
inline constexpr int LINE_SPACING_TOP = -6;
inline constexpr int LINE_SPACING_BOTTOM = -6;

// The packaged Arabic font at weight 620, shared for the run. The family has
// static faces only (Regular and Bold), so Qt serves the nearest face.
QFont arabic_font();

// No outline and no shadow on one control.
void clean_text(QObject* control);

// An SVG document drawn into a transparent picture of `size`.
QImage svg_picture(const QString& svg, QSize size);

// 64 × 36: the pill and its knob, on or off.
QImage toggle_icon(bool active);

// A new app theme.
AppTheme theme();

// The base dialog skin; new_match_dialog then gives its OK button gold.
void game_dialog(QObject* dialog);
void new_match_dialog(QObject* dialog);

}  // namespace brevanox::visual_style23
