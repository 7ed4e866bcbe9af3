#pragma once
// The online screens outside the match: the landing ("online_setup"), the
// create-room form ("online_create") and the waiting room ("online_wait", or
// "online_request" while a join request awaits the host). Drawn with the game
// controller's toolkit in the 720 × 1280 design space.
#include <QString>

#include <functional>

class QQuickItem;

namespace brevanox {

class main;
class online_ui;

namespace online_menu33 {

inline constexpr int CODE_LIMIT = 100;
inline constexpr double CONTENT_WIDTH = 704;
inline constexpr double DEAD_ZONE = 12;

void landing(online_ui& online, const QString& message);
void create_room(online_ui& online);
void waiting(online_ui& online, const QString& title);
// A right-aligned title above design y, then an option list `id` under it.
QQuickItem* choice(online_ui& online, const QString& title, const QStringList& items, int index, double y,
                   std::function<void(int)> callback, const QString& id);
// Moves every control of the UI root whose top lies at y or below into a
// scroll pane `id` at y, `height` high, with content "OnlineContent".
QQuickItem* wrap_content(main& game, const QString& id, double y, double height, double content_height);
// Lets the pointer through a control and its children to the pane under
// them; buttons act on release.
void pass_gestures(QQuickItem* node);

}  // namespace online_menu33
}  // namespace brevanox
