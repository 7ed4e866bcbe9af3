#pragma once
// Unit portraits cropped to their visible pixels, the transparent button
// skin of the draft carousel, and the score cards' number font.
#include "platform/qt/control_style.h"
#include "shell/ui/picture.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

class QObject;

namespace brevanox::premium_theme {

inline constexpr int PORTRAIT_MARGIN = 6;

// The score cards' number font: the shared Arabic font.
QFont FONT();

// The smallest rectangle holding every pixel that is not fully transparent,
// grown by the margin and clipped to the picture; none for a picture without
// one.
std::optional<QRect> visible_bounds(const QImage& picture, int margin = PORTRAIT_MARGIN);

// The unit's packaged portrait cropped to visible_bounds, kept for the run
// under "portrait:" + id; none when the file is missing or wholly
// transparent (the caller then shows the controller's unit picture).
std::optional<Picture> unit_portrait(const QString& id);
// How many portraits the run keeps.
std::size_t cached_portraits();

// No background at rest; flat hover (white 7 %), pressed (black 24 %) and
// disabled (black 40 %) boxes of radius 20; focus as a cyan border 2 wide.
ControlSkin transparent_skin();
void transparent_button(QObject* button);

}  // namespace brevanox::premium_theme
