/*
 * Turns kind names into nine-slice frames and button skins, and file paths into picture controls
 * that may be cropped or soft-edged. A skin is built from resolve_kind through frame_image and
 * frame to button_skin, and skin puts it on the control. A picture starts in art, whole or icon,
 * which pair a cached source with a region; image then creates the control and set_image_texture
 * gives it the pixels. The soft flags are stored as properties on the control, so a later
 * set_image_texture repeats the same treatment. Baked soft pictures stay in a static map for the
 * run.
 */
#include "shell/ui/holo_theme30.h"

#include "platform/qt/ui_factory.h"
#include "shell/ui/soft_edge.h"

#include <QQuickItem>
#include <QVariant>

#include <array>
#include <map>
#include <tuple>
#include <utility>

namespace brevanox {

// An invalid picture reports the full unit square, which also keeps a null image's zero width and
// height out of the divisions. A region of (50, 20, 100, 40) on a 200 by 100 sheet gives (0.25,
// 0.2, 0.5, 0.4).
QRectF Picture::fraction() const {
  if (!valid()) return {0, 0, 1, 1};
  const double w = source.width();
  const double h = source.height();
  return {region.x() / w, region.y() / h, region.width() / w, region.height() / h};
}

namespace holo_theme30 {
namespace {

constexpr const char* SOFT_PROPERTY = "soft_edge";
constexpr const char* WORDMARK_PROPERTY = "wordmark";
constexpr const char* REGION_PROPERTY = "region";

struct _named {
  const char* id;
  const char* sheet;
  QRect region;
};

// The home row must stay first, because illustration falls back to entry 0 for an unknown id. The
// rectangles are x, y, width and height in sheet pixels, and the ids are matched with their case.
const std::array<_named, 6> ILLUSTRATIONS = {{
    {"home", "01_Home", {0, 385, 830, 610}},
    {"logo", "03_Game_Mode", {30, 34, 295, 79}},
    {"logo_large", "01_Home", {99, 190, 625, 143}},
    {"Aegis", "06_Faction_Selection", {33, 361, 483, 329}},
    {"Forge", "06_Faction_Selection", {32, 740, 485, 317}},
    {"Dune", "06_Faction_Selection", {34, 1096, 483, 323}},
}};

// Baked soft pictures, per sheet, region and wordmark.
QImage _soft(const Picture& picture, bool wordmark) {
  static std::map<std::tuple<QString, int, int, int, int, bool>, QImage> baked;
  // The region is spelled out as four ints because QRect has no ordering for a map key. The
  // wordmark flag belongs to the key, since the same region bakes to different pixels with and
  // without it.
  const auto key = std::make_tuple(picture.path, picture.region.x(), picture.region.y(), picture.region.width(),
                                   picture.region.height(), wordmark);
  if (const auto it = baked.find(key); it != baked.end()) return it->second;
  // pixels() crops before the fade is applied, so the soft edges are measured on the region and
  // not on the whole sheet.
  return baked.emplace(key, soft_edge::apply(picture.pixels(), wordmark)).first->second;
}

// A picture kept whole and centred in the rectangle.
QQuickItem* _whole_image(ui_factory& factory, QQuickItem* parent, const Picture& picture, const QRectF& rect,
                         const QString& name) {
  // image sets the cropping fill mode itself, so the fit mode has to be written after it returns.
  QQuickItem* item = image(factory, parent, picture, rect, name);
  if (item) item->setProperty("fillMode", 1);  // Image.PreserveAspectFit
  return item;
}

}  // namespace

QString resolve_kind(const QString& kind) {
  static const std::array<const char*, 5> KINDS = {"navy", "cyan", "selected", "gold", "disabled"};
  if (kind == QLatin1String("card") || kind == QLatin1String("card_purple")) return QStringLiteral("navy");
  if (kind == QLatin1String("card_selected")) return QStringLiteral("selected");
  for (const char* k : KINDS) {
    if (kind == QLatin1String(k)) return kind;
  }
  // The fallback keeps frame_image to the five known names: a misspelt kind draws navy instead of
  // asking for a file of that name.
  return QStringLiteral("navy");
}

QString frame_image(const QString& kind) {
  return QString::fromLatin1(FOLDER) + resolve_kind(kind) + QStringLiteral(".svg");
}

StyleBox frame(const QString& kind) {
  StyleBox box;
  box.type = StyleBox::kind::nine_slice;
  box.image = frame_image(kind);
  box.texture_margins = {FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN};
  box.content_margins = {18, 4, 18, 4};
  // Loaded through the cache now, so every frame shares one decoded picture.
  texture(box.image);
  return box;
}

ControlSkin button_skin(const QString& kind) {
  ControlSkin s;
  // The normal box comes first, because hover and pressed are tinted from it.
  s.normal = frame(kind);
  s.hover = s.normal->tinted(HOVER_TINT);
  s.pressed = s.normal->tinted(PRESSED_TINT);
  s.disabled = frame(QStringLiteral("disabled"));
  StyleBox focus;
  focus.image = QString::fromLatin1(FOCUS_IMAGE);
  focus.texture_margins = {FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN};
  s.focus = focus;
  // The kind as given, before aliases: only cyan and gold are light enough.
  const bool dark = kind == QLatin1String("cyan") || kind == QLatin1String("gold");
  // An unknown kind fails both tests and gets light text, which suits the navy frame that
  // resolve_kind picks for it.
  const QColor text = dark ? INK : TEXT;
  s.text_normal = s.text_hover = s.text_pressed = s.text_focus = text;
  s.text_disabled = DISABLED_TEXT;
  s.outline_size = 0;
  s.shadow_color = Qt::transparent;
  return s;
}

void skin(QObject* button, const QString& kind) { apply_skin(button, button_skin(kind)); }

QImage texture(const QString& path) { return picture_cache::get(path); }

Picture art(const QString& sheet, const QRect& region) {
  Picture p;
  p.path = QStringLiteral("assets/ui/holo30/references/") + sheet + QStringLiteral(".png");
  p.source = texture(p.path);
  // Clipping keeps the region inside the sheet: on a sheet 100 wide, x 80 with width 50 becomes 20
  // wide. If the sheet did not load, its rectangle is empty, so the region is empty too and
  // valid() is false.
  p.region = region.intersected(p.source.rect());
  return p;
}

Picture whole(const QString& path) {
  Picture p;
  p.path = path;
  p.source = texture(path);
  p.region = p.source.rect();
  return p;
}

Picture illustration(const QString& id) {
  if (id == QLatin1String("mode_open")) return whole(QStringLiteral("assets/ui/feedback31/mode_open.png"));
  if (id == QLatin1String("mode_ranked")) return whole(QStringLiteral("assets/ui/feedback31/mode_ranked.png"));
  for (const auto& named : ILLUSTRATIONS) {
    if (id == QLatin1String(named.id)) return art(QString::fromLatin1(named.sheet), named.region);
  }
  return art(QStringLiteral("01_Home"), ILLUSTRATIONS[0].region);
}

QQuickItem* image(ui_factory& factory, QQuickItem* parent, const Picture& picture, const QRectF& rect,
                  const QString& name, bool soft) {
  QQuickItem* item = factory.create_item(control_kind::picture, parent, name, rect);
  if (item == nullptr) return nullptr;
  item->setProperty("fillMode", 2);  // Image.PreserveAspectCrop
  item->setClip(true);
  item->setAcceptedMouseButtons(Qt::NoButton);
  if (soft) {
    item->setProperty(SOFT_PROPERTY, true);
    item->setProperty(WORDMARK_PROPERTY,
                      name == QLatin1String("Wordmark") || name == QLatin1String("GoldenTitle"));
  }
  // This comes last because it reads the two flags set above; called earlier, it would show the
  // picture without its fade.
  set_image_texture(factory, item, picture);
  return item;
}

void set_image_texture(ui_factory& factory, QQuickItem* control, const Picture& picture) {
  if (control == nullptr) return;
  // A control made without soft has no such property, and the missing value reads as false.
  const bool soft = control->property(SOFT_PROPERTY).toBool();
  control->setProperty(REGION_PROPERTY, picture.fraction());
  // A missing picture shows nothing.
  if (!picture.valid()) {
    factory.set_image(control, QImage());
    return;
  }
  factory.set_image(control, soft ? _soft(picture, control->property(WORDMARK_PROPERTY).toBool()) : picture.pixels());
}

QQuickItem* icon(ui_factory& factory, QQuickItem* parent, const QString& id, const QRectF& rect) {
  const QString path = QString::fromLatin1(FOLDER) + QStringLiteral("icon_") + id + QStringLiteral(".svg");
  // Rasterised at twice the design size, so the icon stays sharp when the
  // window is larger than the design space.
  const int side = static_cast<int>(std::max(rect.width(), rect.height()) * 2.0);
  Picture p;
  p.path = path;
  // The raster is a square on the longer side: a 40 by 24 rectangle asks for 80 by 80, and a
  // square result is then drawn 24 by 24 in the middle.
  p.source = picture_cache::at_size(path, {side, side});
  p.region = p.source.rect();
  return _whole_image(factory, parent, p, rect, QStringLiteral("Icon_") + id);
}

QQuickItem* faction(ui_factory& factory, QQuickItem* parent, const QString& faction_id, const QRectF& rect) {
  // Only the file name is lowered; the control's name keeps the id's own case.
  const Picture p = whole(QStringLiteral("assets/ui/factions/") + faction_id.toLower() + QStringLiteral(".png"));
  return _whole_image(factory, parent, p, rect, QStringLiteral("FactionLogo") + faction_id);
}

}  // namespace holo_theme30
}  // namespace brevanox
