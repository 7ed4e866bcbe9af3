#pragma once
// The army guide: every unit of one faction as a large card with its
// portrait, name, role, price, kind, description and base values, one tab
// per faction. It only reads the catalogue.
#include <QString>

#include <string_view>

class QQuickItem;

namespace brevanox {

class main;

namespace roster_ui31 {

inline constexpr double CARD_HEIGHT = 482;
inline constexpr double CARD_STEP = 500;
inline constexpr double CARD_WIDTH = 656;

// "مبنى", "مشاة", "آلية", "طيران" or "أرضي"; "لغم أرضي" for a mine.
QString kind_line(std::string_view id);

void build(main& game);
void unit_card(main& game, QQuickItem* parent, std::string_view id, double y);

}  // namespace roster_ui31
}  // namespace brevanox
