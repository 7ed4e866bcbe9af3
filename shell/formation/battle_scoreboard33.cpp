#include "shell/formation/battle_scoreboard33.h"

#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "shell/controller/main.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/premium_theme.h"

#include <QQuickItem>

namespace brevanox::battle_scoreboard33 {

namespace {

constexpr int ELIDE_RIGHT = 1;
constexpr int NO_WRAP = 0;

QQuickItem* one_line(main& game, QQuickItem* card, const QString& name, const QString& text, const QRectF& rect,
                     int font_size, const QColor& color) {
  QQuickItem* label = game._label(text, rect, font_size, color, Qt::AlignHCenter, card);
  if (!label) return nullptr;
  label->setObjectName(name);
  label->setProperty("wrapMode", NO_WRAP);
  label->setProperty("elide", ELIDE_RIGHT);
  label->setProperty("maximumLineCount", 1);
  return label;
}

}  // namespace

QString faction_line(const QString& faction, const QString& format, int team) {
  QString line = QString::fromStdString(roster::faction_name(faction.toStdString()));
  if (format == QLatin1String("teams") || format == QLatin1String("ffa4")) line += QStringLiteral(" · ف%1").arg(team + 1);
  return line;
}

QQuickItem* build(main& game, bool compact) {
  QQuickItem* ui = game.ui();
  if (!ui || !game.match_state) return nullptr;
  const MatchState& state = game.match_state->state();
  const int seats = std::max(1, state.player_count);
  // The compact row sits under the top edge; the full row leaves room for a top bar.
  const double top = compact ? TOP : TOP + 96.0;
  auto* row = new QQuickItem();
  row->setObjectName(QString::fromLatin1(NAME));
  row->setPosition({(720.0 - WIDTH) / 2.0, top});
  row->setSize({WIDTH, HEIGHT});
  row->setAcceptedMouseButtons(Qt::NoButton);
  row->setParentItem(ui);
  row->setParent(ui);
  const double slot = WIDTH / seats;
  const double card_w = slot - 2 * INSET;
  const int name_size = seats > 2 ? 13 : 17;
  const QString format = QString::fromStdString(state.format);
  for (int s = 0; s < seats; ++s) {
    const auto at = static_cast<std::size_t>(s);
    QQuickItem* card = game.controls().panel(row, {s * slot + INSET, 0, card_w, HEIGHT}, QStringLiteral("Player%1").arg(s));
    if (!card) continue;
    apply_box(card, "panel_style", holo_theme30::frame(QStringLiteral("navy")));
    card->setAcceptedMouseButtons(Qt::NoButton);
    const QString faction = at < state.factions.size() ? QString::fromStdString(state.factions[at]) : QString();
    if (!faction.isEmpty())
      if (QQuickItem* logo = holo_theme30::faction(game.controls(), card, faction, {6, 22, 44, 44}))
        logo->setObjectName(QStringLiteral("PlayerFactionLogo%1").arg(s));
    const double text_x = 52;
    const double score_w = 46;
    const double text_w = std::max(10.0, card_w - text_x - score_w - 6);
    const QString name = game.player_name(s);
    if (QQuickItem* label = one_line(game, card, QStringLiteral("PlayerName%1").arg(s), name, {text_x, 8, text_w, 34},
                                     name_size, main::TEXT))
      label->setProperty("tooltip", name);
    const int wins = at < state.wins.size() ? state.wins[at] : 0;
    if (QQuickItem* score = one_line(game, card, QStringLiteral("PlayerScore%1").arg(s), QString::number(wins),
                                     {card_w - score_w - 4, 14, score_w, 60}, 34, holo_theme30::CYAN)) {
      QFont font = premium_theme::FONT();
      font.setPixelSize(34);
      score->setProperty("font", font);
      score->setProperty("elide", 3);  // a number is never cut
      score->setProperty("horizontalAlignment", 1);
    }
    const int team = at < state.teams.size() ? state.teams[at] : s;
    one_line(game, card, QStringLiteral("PlayerFaction%1").arg(s), faction_line(faction, format, team),
             {text_x, 50, text_w, 30}, 10, main::MUTED);
  }
  return row;
}

void refresh(main& game) {
  QQuickItem* ui = game.ui();
  if (!ui || !game.match_state) return;
  auto* row = ui->findChild<QQuickItem*>(QString::fromLatin1(NAME), Qt::FindDirectChildrenOnly);
  if (!row) return;
  const std::vector<int>& wins = game.match_state->state().wins;
  for (std::size_t s = 0; s < wins.size(); ++s) {
    auto* card = row->findChild<QQuickItem*>(QStringLiteral("Player%1").arg(s), Qt::FindDirectChildrenOnly);
    if (!card) continue;
    auto* score = card->findChild<QQuickItem*>(QStringLiteral("PlayerScore%1").arg(s), Qt::FindDirectChildrenOnly);
    if (score) score->setProperty("text", QString::number(wins[s]));
  }
}

}  // namespace brevanox::battle_scoreboard33
