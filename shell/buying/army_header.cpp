// The parts of reference_theme that need the controller: the army-building
// header and the unit portrait stage of the shop and draft cards.
#include "shell/ui/reference_theme.h"

#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "shell/controller/main.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/premium_theme.h"
#include "shell/ui/soft_edge.h"

#include <QQuickItem>

#include <map>

namespace brevanox::reference_theme {

namespace {

// The soft home picture tinted for the stage, made once for the run. It is
// kept at about twice a card's stage size: larger only costs uploads.
const QImage& stage_picture() {
  static const QImage picture = [] {
    const Picture home = holo_theme30::illustration(QStringLiteral("home"));
    if (!home.valid()) return QImage();
    QImage soft = soft_edge::apply(home.pixels(), false).convertToFormat(QImage::Format_ARGB32);
    soft = soft.scaledToWidth(std::min(soft.width(), 480), Qt::SmoothTransformation)
               .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < soft.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(soft.scanLine(y));
      for (int x = 0; x < soft.width(); ++x) {
        const QRgb p = line[x];
        line[x] = qRgba(static_cast<int>(qRed(p) * 0.23), static_cast<int>(qGreen(p) * 0.35),
                        static_cast<int>(qBlue(p) * 0.42), qAlpha(p));
      }
    }
    return soft;
  }();
  return picture;
}

// The cropped portrait's pixels, copied out of the sheet once per unit.
QImage portrait_pixels(const QString& id) {
  static std::map<QString, QImage> copies;
  if (const auto it = copies.find(id); it != copies.end()) return it->second;
  const auto cropped = premium_theme::unit_portrait(id);
  if (!cropped) return QImage();
  return copies.emplace(id, cropped->pixels()).first->second;
}

}  // namespace

void header(main& game) {
  game._topbar(true);
  if (!game.match_state) return;
  const MatchState& state = game.match_state->state();
  const auto seat = static_cast<std::size_t>(state.seat);
  const bool open = state.rules == "open";
  main::_named(game._label(open ? QStringLiteral("ابنِ جيشك") : QStringLiteral("اختر تعزيزاتك"), {30, 88, 660, 78}, 42,
                           main::TEXT),
               QStringLiteral("DraftTitle"));
  const std::string faction = seat < state.factions.size() ? state.factions[seat] : std::string();
  main::_named(game._label(QStringLiteral("%1  •  الجولة %2")
                               .arg(QString::fromStdString(roster::faction_name(faction)).toUpper())
                               .arg(state.round_number),
                           {30, 164, 660, 38}, 22, main::MUTED),
               QStringLiteral("DraftSubtitle"));
  panel(game.controls(), game.ui(), {28, 212, 322, 58});
  panel(game.controls(), game.ui(), {366, 212, 326, 58});
  const int picks = seat < state.picks.size() ? state.picks[seat] : 0;
  main::_named(game._label(open ? QStringLiteral("ستاندرد · شراء مفتوح") : QStringLiteral("اختيار %1 من 3").arg(picks + 1),
                           {42, 216, 292, 48}, 22, main::MUTED),
               QStringLiteral("DraftRules"));
  const std::int64_t cash = seat < state.cash.size() ? state.cash[seat] : 0;
  main::_named(game._label(QStringLiteral("$%1").arg(cash), {380, 213, 298, 56}, 32, holo_theme30::CYAN),
               QStringLiteral("Wallet"));
}

QQuickItem* portrait(main& game, const QString& id, const QRectF& rect, QQuickItem* parent) {
  auto* stage = new QQuickItem(parent);
  stage->setParent(parent);
  stage->setPosition(rect.topLeft());
  stage->setSize(rect.size());
  stage->setClip(true);
  stage->setAcceptedMouseButtons(Qt::NoButton);
  const QRectF whole(QPointF(), rect.size());
  if (QQuickItem* behind = game.controls().picture(stage, whole, stage_picture(), QStringLiteral("UnitStage"))) {
    behind->setProperty("fillMode", 2);  // cover, cropped
    behind->setOpacity(0.46);
    behind->setAcceptedMouseButtons(Qt::NoButton);
  }
  const QImage cropped = portrait_pixels(id);
  QQuickItem* front = nullptr;
  if (!cropped.isNull()) {
    front = game.controls().picture(stage, {8, 2, rect.width() - 16, rect.height() - 4}, cropped,
                                    QStringLiteral("UnitPortrait"));
    if (front) {
      front->setProperty("fillMode", 1);  // whole and centred
      front->setAcceptedMouseButtons(Qt::NoButton);
    }
  } else {
    main::_named(game._texture(id.toStdString(), whole, stage), QStringLiteral("UnitPortrait"));
  }
  return stage;
}

}  // namespace brevanox::reference_theme
