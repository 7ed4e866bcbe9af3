#pragma once
// The screens of the local match flow: home, the three setup steps (rules,
// settings, battlefield) and the faction choice. Each builds into the
// controller's UI root with its toolkit and calls back into the controller.
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

class QQuickItem;

namespace brevanox {

class main;

namespace command_ui30 {

inline const QStringList FORMAT_TITLES = {QStringLiteral("1 ضد 1"), QStringLiteral("3 لاعبين"),
                                          QStringLiteral("لعب رباعي")};
inline constexpr std::array<std::string_view, 3> FORMATS = {"duel", "ffa3", "ffa4"};

void home(main& game);
void mode(main& game);
void settings(main& game);
void maps(main& game);
void factions(main& game);
// The page title and its subtitle.
void title(main& game, const QString& text, const QString& subtitle);
// The format's commander portraits, one per seat, inside `rect`.
void format_portraits(main& game, QQuickItem* parent, const QString& format, const QRectF& rect);
QString route_hint(const QString& id, const QString& format);
// A preview of the map `id` as played in `format`, named `name`.
QQuickItem* map_preview(main& game, const QString& id, const QString& format, const QRectF& rect,
                        const QString& name, QQuickItem* parent = nullptr);
void set_map_preview(main& game, QQuickItem* preview, const QString& id, const QString& format);

}  // namespace command_ui30
}  // namespace brevanox
