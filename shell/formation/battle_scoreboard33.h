#pragma once
// The row of score cards across the top of the formation and battle screens:
// per seat its faction logo, player name, won rounds and faction line. Only
// the win counts change while a row is shown (`refresh`); the next field
// screen builds a new row from the session.
#include <QString>

class QQuickItem;

namespace brevanox {
class main;
}

namespace brevanox::battle_scoreboard33 {

inline constexpr const char* NAME = "BattleScoreboard";
inline constexpr double WIDTH = 680.0;
inline constexpr double HEIGHT = 92.0;
inline constexpr double TOP = 16.0;
inline constexpr double INSET = 2.0;

// The faction line of a seat: the faction's name, with " · ف%d" (team + 1)
// in the team formats.
QString faction_line(const QString& faction, const QString& format, int team);

// Adds the row for the controller's session to the UI root; none without a session.
QQuickItem* build(main& game, bool compact);
// Sets every seat's win count in place; a missing row or label is skipped.
void refresh(main& game);

}  // namespace brevanox::battle_scoreboard33
