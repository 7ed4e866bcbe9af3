#pragma once
// Styles of the QML atoms as C++ values: a style box (a nine-slice picture
// with a tint, or a flat box), a control skin (a style box and a text colour
// per state) and an app theme (the skins of every kind of atom), which the
// factory applies to every atom it makes. The atoms draw a nine-slice style
// with a BorderImage over a picture served by the style picture provider.
//
// Tints are done on the CPU: the provider multiplies each channel of the
// cached picture and clamps it, once per picture and tint. A plain multiply
// item could not brighten (a hover tint of 1.15).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>
#include <string_view>

class QObject;
class QQmlEngine;

namespace brevanox {

using Tint = std::array<double, 3>;  // red, green, blue multipliers

struct StyleBox {
  enum class kind { nine_slice, flat };
  kind type = kind::nine_slice;
  // Nine-slice: the package path of the picture and its tint.
  QString image;
  Tint tint{1.0, 1.0, 1.0};
  QMarginsF texture_margins;  // the slices' borders, in picture pixels
  // Flat: the fill, an optional border and the corner radius.
  QColor color = Qt::transparent;
  QColor border_color = Qt::transparent;
  double border_width = 0.0;
  double radius = 0.0;
  // Both: the space kept between the box and the control's content, and how
  // far the drawn box reaches beyond the control.
  QMarginsF content_margins;
  QMarginsF expand_margins;

  // The same box tinted by another tint on top of its own.
  StyleBox tinted(const Tint& by) const;
  // The form the atoms read (a JS object in QML).
  QVariantMap to_variant() const;
};

// One optional style box and one text colour per state of a control.
struct ControlSkin {
  std::optional<StyleBox> normal;
  std::optional<StyleBox> hover;
  std::optional<StyleBox> pressed;
  std::optional<StyleBox> disabled;
  std::optional<StyleBox> focus;
  QColor text_normal{0xf5, 0xf9, 0xfc};
  QColor text_hover{0xf5, 0xf9, 0xfc};
  QColor text_pressed{0xf5, 0xf9, 0xfc};
  QColor text_disabled{0x9f, 0xc5, 0xdc};
  QColor text_focus{0xf5, 0xf9, 0xfc};
  int outline_size = 0;
  QColor outline_color = Qt::transparent;
  QColor shadow_color = Qt::transparent;
};

struct AppTheme {
  QFont font;
  int font_size = 24;
  // Added to the font's own line height (negative tightens).
  int line_spacing = 0;
  ControlSkin button;  // buttons, option buttons, toggle switches, check boxes
  ControlSkin text;    // labels and rich text: colours only
  ControlSkin field;   // text and number fields; normal, focus, disabled (read-only)
  QColor caret{0x00, 0xe4, 0xef};
  QColor selection{0x12, 0x6a, 0x83};
  StyleBox panel;
  // Drop-down lists: the list's panel and its hovered row.
  StyleBox list_panel;
  StyleBox list_hover;
  QColor list_text{0xf5, 0xf9, 0xfc};
  QColor list_hover_text{0x00, 0xe4, 0xef};
  QColor list_disabled_text{0x9f, 0xc5, 0xdc};
  int list_separation = 22;
  // Toggle switches and check boxes.
  QImage toggle_on;
  QImage toggle_off;
  // Scroll bars and sliders.
  StyleBox track;
  StyleBox grab;   // grab area, highlighted and pressed thumb
  StyleBox thumb;  // thumb at rest
  // Progress bars.
  StyleBox progress_background;
  StyleBox progress_fill;
};

// Sets a skin's properties on an atom (button, switch, check box, option
// list, field, dialog button). False when the object is no skinnable atom.
bool apply_skin(QObject* control, const ControlSkin& skin);
// Sets one style box property ("panel_style", "track_style", ...) on an atom.
bool apply_box(QObject* control, const char* property, const StyleBox& box);

namespace picture_cache {

// The packaged picture at `path` ("assets/..."), decoded once for the run; an
// SVG is rasterised at its own size. Null when missing or undecodable.
QImage get(const QString& path);
// An SVG rasterised to `size` (cached per size); other pictures scaled.
QImage at_size(const QString& path, QSize size);
// get(path) with each channel multiplied and clamped, cached per tint.
QImage tinted(const QString& path, const Tint& tint);
// How often a path was decoded from its file, for tests of the cache.
int loads(const QString& path);

// Keeps a picture made at run time (a toggle icon) under `key` and returns
// its address; the same key replaces the earlier picture.
QString put(const QString& key, const QImage& image);

// Registers the provider behind the style boxes' picture addresses.
void install(QQmlEngine& engine);
// The address at which the atoms find a tinted picture.
QString url(const QString& path, const Tint& tint);

}  // namespace picture_cache

}  // namespace brevanox
