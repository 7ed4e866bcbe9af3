#pragma once
// The side-by-side layout of wide desktop windows: on the field screens the
// battle board fills the left and the screen's controls sit in a 720-wide
// sidebar on the right. Every screen with the menu backdrop shows the wide
// picture.
#include <QSizeF>

namespace brevanox {
class main;
}

namespace brevanox::desktop_layout33 {

inline constexpr double SIDEBAR_WIDTH = 720.0;
inline constexpr const char* WIDE_BACKDROP = "assets/ui/feedback31/mode_open.png";
// The mark on the backdrop holding its own (portrait) picture's path.
inline constexpr const char* PORTRAIT_TEXTURE = "portrait_texture";

bool enabled(const QSizeF& size, bool mobile = false);
void apply(main& game);

}  // namespace brevanox::desktop_layout33
