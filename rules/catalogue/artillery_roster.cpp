// Long-range artillery of the three factions.
#include "rules/catalogue/artillery_roster.h"

namespace brevanox::artillery_roster {

using enum unit_category;

// The roster index pairs this table with UNITS by position: it takes the price at i for the row at
// i and does not compare the ids, so both tables must keep the same order. The hint texts below
// repeat these prices, so a new price has to be changed in both places.
const std::array<UnitPrice, 3> PRICES = {{
    {"aegis_horizon", 1600},
    {"forge_barrage", 1400},
    {"dune_siege", 1200},
}};

// No row here targets air, and the empty bonus list singles out no category. Going by the healers'
// hint texts, a period of 20 is one second, so aegis_horizon fires every 65 / 20 = 3.25 seconds.
const std::array<UnitSpec, 3> UNITS = {{
    {
        .id = "aegis_horizon",
        .name = "قاذف الأفق",
        .faction = "Aegis",
        .role = "حاملة صواريخ بعيدة المدى",
        .hint = "$1600 · قصف أرضي بعيد المدى · ضرر جماعي · إعادة تلقيم بطيئة",
        .hp = 360, .damage = 135, .period = 65, .reach = 777, .speed = 2, .armor = 2,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({}),
        .splash = 90, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/aegis_horizon.png",
        .artillery = true,
    },
    {
        .id = "forge_barrage",
        .name = "راجمة الشرر",
        .faction = "Forge",
        .role = "راجمة صواريخ مجنزرة",
        .hint = "$1400 · راجمة دعم بعيدة المدى · قصف جماعي للمشاة والآليات",
        .hp = 320, .damage = 75, .period = 48, .reach = 718, .speed = 2, .armor = 2,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({}),
        .splash = 85, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/forge_barrage.png",
        .artillery = true,
    },
    {
        .id = "dune_siege",
        .name = "مدفع الصدع",
        .faction = "Dune",
        .role = "مدفع حصار متحرك",
        .hint = "$1200 · مدفع حصار بعيد المدى · انفجار واسع · درع خفيف",
        .hp = 300, .damage = 100, .period = 60, .reach = 748, .speed = 2, .armor = 1,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({}),
        .splash = 125, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/dune_siege.png",
        .artillery = true,
    },
}};

}  // namespace brevanox::artillery_roster
