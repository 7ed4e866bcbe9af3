#include "shell/home/team_setup41.h"

#include "platform/qt/ui_factory.h"
#include "rules/format/match_format.h"
#include "shell/controller/main.h"
#include "shell/ui/dialog_skin.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <vector>

namespace brevanox::team_setup41 {

void build(main& game) {
  game._topbar(true);
  game._label(QStringLiteral("اللعب الرباعي · اختر الفرق"), {40, 110, 640, 60}, 36, main::TEXT);
  game._label(QStringLiteral("نفس رقم الفريق يعني حلفاء. اختروا فريقين على الأقل."), {40, 170, 640, 50}, 22, main::MUTED);
  if (!game.match_state) return;
  match_session& session = *game.match_state;
  QPointer<QQuickItem> notice = game._label(QStringLiteral("اختر فريقًا منافسًا قبل المتابعة"), {40, 900, 640, 40}, 22,
                                            main::CORAL);
  if (notice) notice->setObjectName(QStringLiteral("TeamsNotice"));
  auto confirm = std::make_shared<QPointer<QQuickItem>>();
  auto refresh = [&game, notice, confirm] {
    if (!game.match_state) return;
    const bool valid = match_format::valid_teams(game.match_state->state().format, game.match_state->state().teams);
    if (notice) notice->setVisible(!valid);
    if (*confirm) (*confirm)->setProperty("enabled", valid);
  };
  QStringList labels;
  for (int t = 1; t <= 4; ++t) labels << QStringLiteral("الفريق %1").arg(t);
  for (int s = 0; s < session.state().player_count && s < 4; ++s) {
    const double y = 250 + s * 150;
    const QColor colour(QStringLiteral("#") + QString::fromLatin1(match_format::COLORS[static_cast<std::size_t>(s)].data(), 6));
    game._label(game.player_name(s), {370, y, 310, 60}, 26, colour, Qt::AlignRight)
        ->setObjectName(QStringLiteral("TeamSeat%1").arg(s + 1));
    const int team = s < static_cast<int>(session.state().teams.size()) ? session.state().teams[static_cast<std::size_t>(s)] : s;
    QQuickItem* list = game.controls().option_list(
        game.ui(), {60, y, 290, 60}, labels, team,
        [&game, s, refresh](int index) {
          if (game.match_state) game.match_state->set_team(s, index);
          refresh();
        },
        QStringLiteral("LocalTeam%1").arg(s + 1));
    if (list) dialog_skin::choice(list);
  }
  *confirm = game._button(QStringLiteral("تأكيد الفرق · اختيار الجيوش"), {110, 960, 500, 90},
                          [&game] {
                            if (game.match_state && match_format::valid_teams(game.match_state->state().format, game.match_state->state().teams))
                              game.show_factions();
                          },
                          true, QStringLiteral("ConfirmTeams"));
  refresh();
}

}  // namespace brevanox::team_setup41
