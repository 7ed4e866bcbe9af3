#include "shell/buying/roster_ui31.h"

#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "shell/controller/main.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/reference_theme.h"

#include <QQuickItem>

namespace brevanox::roster_ui31 {

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QString kind_line(std::string_view id) {
  const UnitSpec& spec = roster::get_unit(id);
  if (spec.mine) return QStringLiteral("لغم أرضي");
  if (spec.stationary) return QStringLiteral("مبنى");
  switch (spec.category) {
    case unit_category::infantry: return QStringLiteral("مشاة");
    case unit_category::vehicle: return QStringLiteral("آلية");
    case unit_category::air: return QStringLiteral("طيران");
  }
  return QStringLiteral("أرضي");
}

void build(main& game) {
  game._topbar(true);
  main::_named(game._label(QStringLiteral("دليل الجيش"), {40, 96, 640, 64}, 38, main::TEXT), QStringLiteral("Title"));
  for (std::size_t i = 0; i < roster::FACTIONS.size(); ++i) {
    const QString faction = q(roster::FACTIONS[i]);
    const bool shown = faction == game.roster_faction;
    game._button(QString::fromStdString(roster::faction_name(roster::FACTIONS[i])),
                 {40 + static_cast<double>(i) * 216, 170, 208, 64},
                 [&game, faction] {
                   if (game.screen != QLatin1String("roster")) return;
                   game.roster_faction = faction;
                   game.show_roster();
                 },
                 shown, QStringLiteral("Roster") + faction);
  }
  QQuickItem* pane = game.controls().scroll_pane(game.ui(), {32, 252, CARD_WIDTH, 880}, QStringLiteral("RosterScroll"));
  if (pane) {
    pane->setProperty("dead_zone", 12);
    const auto ids = roster::for_faction(game.roster_faction.toStdString());
    auto* list = new QQuickItem(ui_factory::content_of(pane));
    list->setParent(list->parentItem());
    list->setObjectName(QStringLiteral("RosterCards"));
    list->setSize({CARD_WIDTH, ids.empty() ? 0.0 : static_cast<double>(ids.size()) * CARD_STEP - 18});
    for (std::size_t i = 0; i < ids.size(); ++i) unit_card(game, list, ids[i], static_cast<double>(i) * CARD_STEP);
  }
  game._label(QStringLiteral("اختر التشكيلة حسب المدى والدور والميزانية."), {40, 1150, 640, 50}, 22, main::MUTED);
}

void unit_card(main& game, QQuickItem* parent, std::string_view id, double y) {
  const UnitSpec& spec = roster::get_unit(id);
  QQuickItem* card = reference_theme::panel(game.controls(), parent, {0, y, CARD_WIDTH, CARD_HEIGHT});
  if (!card) return;
  card->setObjectName(QStringLiteral("RosterCard_") + q(id));
  card->setAcceptedMouseButtons(Qt::NoButton);
  main::_named(game._texture(std::string(id), {18, 18, 250, 250}, card), QStringLiteral("UnitPortrait"));
  const auto text = [&game, card](const QString& value, const QRectF& rect, int size, const QColor& color,
                                  const QString& name) {
    main::_named(game._label(value, rect, size, color, Qt::AlignRight, card), name);
  };
  text(q(spec.name), {284, 22, 354, 52}, 32, main::TEXT, QStringLiteral("UnitName"));
  text(q(spec.role), {284, 78, 354, 40}, 22, holo_theme30::CYAN, QStringLiteral("UnitRole"));
  text(QStringLiteral("$%1").arg(roster::price(id)), {284, 124, 354, 44}, 28, main::TEXT, QStringLiteral("UnitPrice"));
  text(kind_line(id), {284, 174, 354, 40}, 22, main::MUTED, QStringLiteral("UnitCategory"));
  text(q(spec.hint), {18, 282, 620, 116}, 21, main::MUTED, QStringLiteral("UnitHint"));
  const QString values[] = {QStringLiteral("الصحة %1").arg(spec.hp), QStringLiteral("الضرر %1").arg(spec.damage),
                            QStringLiteral("الدرع %1").arg(spec.armor), QStringLiteral("المدى %1").arg(spec.reach)};
  for (int i = 0; i < 4; ++i) {
    // Read from the right, as the page's text runs.
    main::_named(game._label(values[i], {18 + (3 - i) * 156.0, 412, 150, 52}, 21, main::TEXT, Qt::AlignHCenter, card),
                 QStringLiteral("UnitAttribute%1").arg(i));
  }
}

}  // namespace brevanox::roster_ui31
