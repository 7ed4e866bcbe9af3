#include "shell/layout/safe_layout.h"

#include "platform/qt/ui_root.h"

#include <QMetaObject>
#include <QQuickItem>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace brevanox::safe_layout {

namespace {

const QStringList LISTED_SCROLLS = {"ShopScroll",    "RosterScroll",      "FriendsScroll",
                                    "AccountScroll", "EpicFriendsScroll", "ProfileScroll",
                                    "CloudProfileScroll"};
const QStringList TALL_SCREENS = {"friends", "roster", "account", "epic_friends", "profile"};

void arrange(QQuickItem* control) {
  if (control->metaObject()->indexOfMethod("arrange()") >= 0) QMetaObject::invokeMethod(control, "arrange");
}

void place(QQuickItem* control, const QRectF& rect) {
  control->setPosition(rect.topLeft());
  control->setSize(rect.size());
}

double y_offset(const QQuickItem* control, const QString& screen, double y, double extra_h) {
  const QVariant weight = control->property(REFERENCE_Y_WEIGHT);
  if (weight.isValid()) return extra_h * weight.toDouble();
  if (field_screen(screen)) return y >= 980 ? extra_h : 0.0;
  if (TALL_SCREENS.contains(screen)) return y >= 1150 ? extra_h : 0.0;
  if (screen == QLatin1String("home")) return y >= 734 ? extra_h : 0.0;
  if (y >= 1150) return extra_h;
  return y >= 90 ? extra_h * 0.5 : 0.0;
}

void round_report(QQuickItem* report, const QSizeF& size, const QSizeF& extra) {
  report->setSize(size);
  for (QQuickItem* item : report->childItems()) {
    // The shade covers the whole root; everything else keeps its size.
    if (item->objectName() == QLatin1String("ReportShade")) {
      place(item, QRectF(QPointF(), size));
      continue;
    }
    const QRectF r = design_rect(item);
    item->setPosition(r.topLeft() + QPointF(extra.width(), extra.height()) * 0.5);
  }
}

}  // namespace

QRectF fit(const QRectF& rect) { return rect; }

double scale_for(const QRectF& rect) {
  return std::max(0.001, std::min(rect.width() / ui_root::DESIGN_WIDTH, rect.height() / ui_root::DESIGN_HEIGHT));
}

bool field_screen(const QString& screen) {
  return screen == QLatin1String("draft") || screen == QLatin1String("formation") ||
         screen == QLatin1String("battle") || screen == QLatin1String("round_result");
}

QRectF design_rect(QQuickItem* control) {
  const QVariant stored = control->property(DESIGN_RECT);
  if (stored.isValid()) return stored.toRectF();
  const QRectF r(control->position(), control->size());
  control->setProperty(DESIGN_RECT, r);
  return r;
}

void apply(QQuickItem* ui, const QString& screen) {
  if (!ui) return;
  const QSizeF size = ui->size();
  const QSizeF extra(size.width() - ui_root::DESIGN_WIDTH, size.height() - ui_root::DESIGN_HEIGHT);
  for (QQuickItem* control : ui->childItems()) {
    const QString name = control->objectName();
    if (name == QLatin1String("ResultCinematic") || name == QLatin1String("SocialHUD")) {
      place(control, QRectF(QPointF(), size));
      arrange(control);
      continue;
    }
    if (name == QLatin1String("LevelUpNotice")) {
      arrange(control);
      continue;
    }
    if (name.startsWith(QLatin1String("Cell")) || name.startsWith(QLatin1String("DeploymentUnit"))) continue;
    QRectF r = design_rect(control);
    if (name == QLatin1String("MenuBackdrop") || name == QLatin1String("MenuShade")) {
      place(control, QRectF(QPointF(), size));
      continue;
    }
    if (name == QLatin1String("RoundReport")) {
      round_report(control, size, extra);
      continue;
    }
    if (name == QLatin1String("ReferenceResult")) {
      place(control, QRectF(extra.width() * 0.5, 0, ui_root::DESIGN_WIDTH, ui_root::DESIGN_HEIGHT + extra.height()));
      arrange(control);
      continue;
    }
    if (name == QLatin1String("Arena")) {
      r.setSize(r.size() + extra);
    } else if (name == QLatin1String("OnlineSetupScroll")) {
      r.translate(extra.width() * 0.5, extra.height() * 0.5);
      r.setHeight(r.height() + extra.height() * 0.5);
    } else if (LISTED_SCROLLS.contains(name)) {
      r.translate(extra.width() * 0.5, 0);
      r.setHeight(r.height() + extra.height());
    } else {
      r.translate(extra.width() * 0.5, y_offset(control, screen, r.y(), extra.height()));
    }
    place(control, r);
  }
}

}  // namespace brevanox::safe_layout
