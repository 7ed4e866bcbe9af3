// The controller's buying actions and the army guide: a purchase, a skipped
// pick or the end of buying goes to the session (or, online, to the room),
// and the next screen is the buying page again or the formation.
#include "shell/controller/main.h"
#include "shell/buying/roster_ui31.h"

namespace brevanox {

namespace {

// After an accepted buying action: the formation once buying is over,
// else the buying page again, where the player left it.
void after_buying(main& game) {
  if (game.match_state->state().phase != "formation") {
    game.show_draft();
    return;
  }
  const std::vector<int> unplaced = game.match_state->unplaced();
  game.selected_unit = unplaced.empty() ? -1 : unplaced.front();
  game.reinforcement_page = 0;
  game.formation_hint = QStringLiteral("اضغط للاختيار، ثانية للإلغاء؛ خانة فارغة للوضع، واسحب للنقل.");
  game.show_formation();
}

// Online the room judges the action; locally the session does, and only
// from the buying screen. True when the session took it.
bool buying_action(main& game, const nlohmann::json& command, const std::function<bool(match_session&)>& apply) {
  if (!game.match_state) return false;
  if (game.mode == QLatin1String("online")) {
    if (game.online) game.online->command(command);
    return false;
  }
  return game.screen == QLatin1String("draft") && apply(*game.match_state);
}

}  // namespace

void main::choose_unit(const QString& id, int count) {
  const std::string unit = id.toStdString();
  if (buying_action(*this, {{"kind", "buy"}, {"args", nlohmann::json::array({unit, count})}},
                    [&unit, count](match_session& session) { return session.choose(unit, count); })) {
    play_pick();
    after_buying(*this);
  }
}

void main::skip_choice() {
  if (buying_action(*this, {{"kind", "skip"}}, [](match_session& session) { return session.skip(); }))
    after_buying(*this);
}

void main::finish_shopping() {
  if (buying_action(*this, {{"kind", "finish"}}, [](match_session& session) { return session.finish_buying(); }))
    after_buying(*this);
}

void main::show_roster() {
  _clear(QStringLiteral("roster"));
  roster_ui31::build(*this);
}

}  // namespace brevanox
