#pragma once
// The core of the game's look: the palette, the five frame kinds with their
// nine-slice images, the button skin, the run-wide picture cache, and the
// picture functions (illustrations cut from the reference sheets, soft-edged
// pictures, icons and faction logos).
#include "platform/qt/control_style.h"
#include "shell/ui/picture.h"

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>

class QObject;
class QQuickItem;

namespace brevanox {

class ui_factory;

namespace holo_theme30 {

inline const QColor INK{0x02, 0x0f, 0x18};
inline const QColor SURFACE{0x06, 0x1d, 0x2b};
inline const QColor LINE{0x78, 0xaf, 0xca};
inline const QColor TEXT{0xf5, 0xf9, 0xfc};
inline const QColor MUTED{0x9f, 0xc5, 0xdc};
inline const QColor CYAN{0x00, 0xe4, 0xef};

inline const QColor SELECTION{0x12, 0x6a, 0x83};
inline const QColor TRACK{0x10, 0x2d, 0x3c};
inline const QColor THUMB{0x34, 0x7c, 0x94};
inline const QColor DISABLED_TEXT{0xad, 0xc2, 0xce};
inline const QColor SWITCH_ON{0x00, 0xdc, 0xe9};
inline const QColor SWITCH_OFF{0x3b, 0x56, 0x67};
inline const QColor KNOB{0xf4, 0xfb, 0xff};

inline constexpr const char* FOLDER = "assets/ui/holo30/";
inline constexpr const char* FOCUS_IMAGE = "assets/ui/holo30/focus.svg";
inline constexpr const char* CLOSE_IMAGE = "assets/ui/holo30/dialog_close.svg";
inline constexpr double FRAME_MARGIN = 18.0;

inline constexpr Tint HOVER_TINT{1.08, 1.15, 1.15};
inline constexpr Tint PRESSED_TINT{0.7, 0.85, 0.9};

// One of navy, cyan, selected, gold and disabled: "card" and "card_purple"
// read as navy, "card_selected" as selected, any other name as navy.
QString resolve_kind(const QString& kind);
// "assets/ui/holo30/<resolved kind>.svg".
QString frame_image(const QString& kind);

// A new nine-slice style of the kind: texture margins 18, content margins
// 18 left and right and 4 top and bottom.
StyleBox frame(const QString& kind = QStringLiteral("navy"));

// The skin of a button of the kind (hover and pressed tinted copies of the
// frame, the disabled frame, the focus ring); dark text on "cyan" and "gold".
ControlSkin button_skin(const QString& kind = QStringLiteral("navy"));
// Puts button_skin(kind) on a button; calling it again replaces the skin.
void skin(QObject* button, const QString& kind = QStringLiteral("navy"));

// The run-wide picture cache: one load per path.
QImage texture(const QString& path);

// A clipped region of "assets/ui/holo30/references/<sheet>.png".
Picture art(const QString& sheet, const QRect& region);
// A whole packaged picture.
Picture whole(const QString& path);
// A named illustration; an unknown id gives "home".
Picture illustration(const QString& id);

// A picture control at `rect` in `parent` that covers the rectangle with the
// picture's aspect kept and the overflow cropped, and lets the pointer pass.
// With `soft` it fades at its edges, and keys out a dark ground when named
// "Wordmark" or "GoldenTitle".
QQuickItem* image(ui_factory& factory, QQuickItem* parent, const Picture& picture, const QRectF& rect,
                  const QString& name = {}, bool soft = false);
// Shows another picture in such a control; a soft control's fade moves to
// the new region.
void set_image_texture(ui_factory& factory, QQuickItem* control, const Picture& picture);

// "assets/ui/holo30/icon_<id>.svg", whole and centred in the rectangle.
QQuickItem* icon(ui_factory& factory, QQuickItem* parent, const QString& id, const QRectF& rect);
// "assets/ui/factions/<faction in lower case>.png", named "FactionLogo" + the
// faction id, whole and centred.
QQuickItem* faction(ui_factory& factory, QQuickItem* parent, const QString& faction_id, const QRectF& rect);

}  // namespace holo_theme30
}  // namespace brevanox
