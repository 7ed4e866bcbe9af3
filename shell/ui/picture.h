#pragma once
// A picture as the screens use it: a whole packaged picture or a clipped
// region of one (an illustration cut from a reference sheet, a cropped
// portrait). The sheet is shared through the picture cache.
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

namespace brevanox {

struct Picture {
  QString path;   // package path of the sheet or picture
  QImage source;  // the whole sheet
  QRect region;   // the shown part, in sheet pixels

  bool valid() const { return !source.isNull() && !region.isEmpty(); }
  // The shown pixels only: nothing outside the region bleeds in.
  QImage pixels() const { return valid() ? source.copy(region) : QImage(); }
  // The region as fractions of the sheet (0, 0, 1, 1 for a whole picture).
  QRectF fraction() const;
};

}  // namespace brevanox
