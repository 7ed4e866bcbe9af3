/*
 * Builds the app theme and dresses dialogs in layers. theme() puts together holo_theme30 frames,
 * flat boxes and toggle pictures drawn from SVG text. game_dialog applies that theme, then sets
 * the dialog's own properties and skins its Accept and Reject buttons. new_match_dialog and
 * dialog_skin::apply both start from game_dialog and override parts of it, so their changes have
 * to come after that call.
 */
#include "shell/ui/visual_style23.h"

#include "platform/qt/fonts.h"
#include "platform/qt/ui_factory.h"

#include <QObject>
#include <QPainter>
#include <QSvgRenderer>

namespace brevanox::visual_style23 {
namespace {

StyleBox _flat(QColor color, double radius = 3.0, double margin = 3.0) {
  StyleBox box;
  box.type = StyleBox::kind::flat;
  box.color = color;
  box.radius = radius;
  box.content_margins = {margin, margin, margin, margin};
  return box;
}

// Works on its own copy of the box and leaves the side margins alone, so a holo_theme30 frame
// keeps 18 left and right.
StyleBox _with_vertical_margins(StyleBox box, double margin) {
  box.content_margins.setTop(margin);
  box.content_margins.setBottom(margin);
  return box;
}

void _skin_button(QObject* dialog, const char* name, const QString& kind) {
  QObject* button = dialog->findChild<QObject*>(QString::fromLatin1(name));
  // A dialog without this button is left as it is, so one with only an Accept button can use the
  // same path.
  if (button == nullptr) return;
  holo_theme30::skin(button, kind);
  button->setProperty("minimum_width", 210);
  button->setProperty("minimum_height", 64);
}

}  // namespace

QFont arabic_font() {
  // Built on the first call and kept for the run, so the Arabic family must be known by then; if
  // it is empty, the font stays on the default family.
  static const QFont font = [] {
    QFont f;
    if (!fonts::arabic_family().isEmpty()) f.setFamilies({fonts::arabic_family()});
    f.setWeight(static_cast<QFont::Weight>(FONT_WEIGHT));
    return f;
  }();
  return font;
}

void clean_text(QObject* control) {
  if (control == nullptr) return;
  control->setProperty("outline_size", 0);
  control->setProperty("outline_color", QColor(Qt::transparent));
  // Text items have no drop shadow; a styled outline is the only extra.
  control->setProperty("style", 0);  // Text.Normal
}

QImage svg_picture(const QString& svg, QSize size) {
  QSvgRenderer renderer(svg.toUtf8());
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared before drawing; areas the SVG does not
  // cover stay transparent.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

QImage toggle_icon(bool active) {
  const QString fill = (active ? holo_theme30::SWITCH_ON : holo_theme30::SWITCH_OFF).name();
  // The two centres mirror each other, 18 units from either end of the 64 wide view. With radius
  // 13 the knob spans 33 to 59 when on and 5 to 31 when off.
  const int knob_x = active ? 46 : 18;
  const QString svg = QStringLiteral(
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"36\" viewBox=\"0 0 64 36\">"
                          "<rect x=\"1\" y=\"1\" width=\"62\" height=\"34\" rx=\"17\" fill=\"%1\"/>"
                          "<circle cx=\"%2\" cy=\"18\" r=\"13\" fill=\"%3\"/></svg>")
                          .arg(fill)
                          .arg(knob_x)
                          .arg(holo_theme30::KNOB.name());
  return svg_picture(svg, {64, 36});
}

AppTheme theme() {
  using namespace holo_theme30;
  AppTheme t;
  t.font = arabic_font();
  t.font_size = 24;
  t.line_spacing = LINE_SPACING_TOP + LINE_SPACING_BOTTOM;

  // These states swap whole frames, while holo_theme30::button_skin tints one; pressed looks the
  // same as normal here.
  t.button.normal = frame(QStringLiteral("navy"));
  t.button.pressed = frame(QStringLiteral("navy"));
  t.button.hover = frame(QStringLiteral("selected"));
  t.button.focus = frame(QStringLiteral("selected"));
  t.button.disabled = frame(QStringLiteral("disabled"));
  for (ControlSkin* s : {&t.button, &t.text, &t.field}) {
    s->text_normal = s->text_hover = s->text_pressed = s->text_focus = TEXT;
    s->text_disabled = MUTED;
    s->outline_size = 0;
  }
  // The field's boxes share the vertical margin of 10, so the text does not shift when the field
  // gains focus or turns read-only.
  t.field.normal = _with_vertical_margins(frame(QStringLiteral("navy")), 10);
  t.field.disabled = t.field.normal;  // read-only
  t.field.focus = _with_vertical_margins(frame(QStringLiteral("selected")), 10);
  t.caret = CYAN;
  t.selection = SELECTION;

  t.panel = frame(QStringLiteral("navy"));
  t.list_panel = _with_vertical_margins(frame(QStringLiteral("navy")), 12);
  t.list_hover = frame(QStringLiteral("selected"));
  t.list_text = TEXT;
  t.list_hover_text = CYAN;
  t.list_disabled_text = MUTED;
  t.list_separation = 22;

  t.toggle_on = toggle_icon(true);
  t.toggle_off = toggle_icon(false);

  t.track = _flat(TRACK);
  t.grab = _flat(CYAN);
  t.thumb = _flat(THUMB);

  t.progress_background = _flat(INK, 9.0, 0.0);
  t.progress_background.border_color = MUTED;
  t.progress_background.border_width = 1.0;
  // Copied once the border is set, so the fill has the same radius and outline as the background
  // and differs only in colour.
  t.progress_fill = t.progress_background;
  t.progress_fill.color = CYAN;
  return t;
}

void game_dialog(QObject* dialog) {
  if (dialog == nullptr) return;
  ui_factory::apply_theme(control_kind::dialog, dialog, theme());
  // The body: no background of its own, margins 28, 28, 28, 24.
  dialog->setProperty("leftPadding", 28);
  dialog->setProperty("rightPadding", 28);
  dialog->setProperty("topPadding", 28);
  dialog->setProperty("bottomPadding", 24);
  // The border frame reaches over the title bar.
  StyleBox border = holo_theme30::frame(QStringLiteral("navy"));
  // Matches the title_bar_height of 64 set below; change the two together, or the frame no longer
  // lines up with the bar.
  border.expand_margins.setTop(64);
  apply_box(dialog, "frame_style", border);
  dialog->setProperty("title_font_size", 25);
  dialog->setProperty("title_color", holo_theme30::TEXT);
  dialog->setProperty("title_bar_height", 64);
  dialog->setProperty("button_spacing", 24);
  dialog->setProperty("close_icon", picture_cache::url(QString::fromLatin1(holo_theme30::CLOSE_IMAGE), {1, 1, 1}));
  dialog->setProperty("close_offset", 56);
  dialog->setProperty("body_alignment", 4);  // Text.AlignHCenter; the body wraps at words
  _skin_button(dialog, "Accept", QStringLiteral("cyan"));
  _skin_button(dialog, "Reject", QStringLiteral("navy"));
  // So that popup may shrink it.
  dialog->setProperty("minimum_width", 0);
}

void new_match_dialog(QObject* dialog) {
  if (dialog == nullptr) return;
  game_dialog(dialog);
  // game_dialog has just made Accept cyan, so the gold skin must follow it; Reject stays navy.
  _skin_button(dialog, "Accept", QStringLiteral("gold"));
}

}  // namespace brevanox::visual_style23
