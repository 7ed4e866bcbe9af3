/*
 * Loads a unit's portrait, trims it to its visible pixels and keeps it, and builds a button skin
 * from flat boxes. unit_portrait gets the sheet from holo_theme30::whole, narrows its region with
 * visible_bounds and stores a success in the table behind _portraits. The Picture keeps the full
 * sheet, and only its region shrinks.
 */
#include "shell/ui/premium_theme.h"

#include "rules/catalogue/supplied_army30.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/visual_style23.h"

#include <QObject>

#include <algorithm>
#include <map>

namespace brevanox::premium_theme {
namespace {

std::map<QString, std::optional<Picture>>& _portraits() {
  static std::map<QString, std::optional<Picture>> table;
  return table;
}

StyleBox _flat(QColor color) {
  StyleBox box;
  box.type = StyleBox::kind::flat;
  box.color = color;
  box.radius = 20;
  return box;
}

}  // namespace

QFont FONT() { return visual_style23::arabic_font(); }

std::optional<QRect> visible_bounds(const QImage& picture, int margin) {
  if (picture.isNull()) return std::nullopt;
  // The row cast below needs 32-bit pixels with alpha, whatever format the file had.
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  // The box starts inside out, so the first visible pixel sets all four sides; right still at -1
  // after the loops means that none was found.
  int left = image.width();
  int top = image.height();
  int right = -1;
  int bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  // Both corners are inclusive. With margin 6, visible columns 2 to 50 grow to -4 to 56, and the
  // clipping below makes that 0 to 56.
  const QRect grown = QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-margin, -margin, margin, margin);
  return grown.intersected(image.rect());
}

std::optional<Picture> unit_portrait(const QString& id) {
  const QString key = QStringLiteral("portrait:") + id;
  auto& table = _portraits();
  if (const auto it = table.find(key); it != table.end()) return it->second;
  std::optional<Picture> result;
  const QString path = QString::fromStdString(supplied_army30::portrait_path(id.toStdString()));
  const Picture whole = holo_theme30::whole(path);
  if (whole.valid()) {
    if (const auto bounds = visible_bounds(whole.source)) {
      Picture cropped = whole;
      cropped.region = *bounds;
      result = cropped;
    }
  }
  // A missing file is looked for again next time; a found one is kept.
  if (result) table.emplace(key, result);
  return result;
}

std::size_t cached_portraits() { return _portraits().size(); }

ControlSkin transparent_skin() {
  ControlSkin s;
  s.normal = _flat(Qt::transparent);
  s.hover = _flat(QColor(255, 255, 255, 18));  // 7 %
  s.pressed = _flat(QColor(0, 0, 0, 61));      // 24 %
  s.disabled = _flat(QColor(0, 0, 0, 102));    // 40 %
  StyleBox focus = _flat(Qt::transparent);
  focus.border_color = holo_theme30::CYAN;
  focus.border_width = 2;
  s.focus = focus;
  return s;
}

void transparent_button(QObject* button) { apply_skin(button, transparent_skin()); }

}  // namespace brevanox::premium_theme
