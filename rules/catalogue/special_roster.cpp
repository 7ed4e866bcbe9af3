// Mines and infiltrators of the three factions.
#include "rules/catalogue/special_roster.h"

namespace brevanox::special_roster {

using enum unit_category;

const std::array<UnitPrice, 6> PRICES = {{
    {"aegis_mine", 200},
    {"aegis_infiltrator", 650},
    {"forge_mine", 200},
    {"forge_infiltrator", 650},
    {"dune_mine", 200},
    {"dune_infiltrator", 650},
}};

const std::array<UnitSpec, 6> UNITS = {{
    {
        .id = "aegis_mine",
        .name = "لغم الدرع",
        .faction = "Aegis",
        .role = "لغم أرضي",
        .hint = "$200 · ينفجر مرة واحدة قرب المشاة والآليات · لا يضر الحلفاء أو الطائرات",
        .hp = 65, .damage = 240, .period = 1, .reach = 63, .speed = 0, .armor = 1,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 100}, {vehicle, 145}}),
        .splash = 100, .heal = 0, .suicide = true,
        .portrait = "assets/unit_icons/aegis_mine.png",
        .stationary = true, .mine = true,
    },
    {
        .id = "aegis_infiltrator",
        .name = "متسلل الدرع",
        .faction = "Aegis",
        .role = "التفاف خلفي",
        .hint = "$650 · يظهر خلف صفوف العدو بعد 3 ثوانٍ · يتجاوز خط الدفاع الأول",
        .hp = 140, .damage = 20, .period = 16, .reach = 167, .speed = 9, .armor = 2,
        .category = infantry, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 130}, {vehicle, 55}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/aegis_infiltrator.png",
        .ambush = true,
    },
    {
        .id = "forge_mine",
        .name = "لغم الحدادة",
        .faction = "Forge",
        .role = "لغم أرضي",
        .hint = "$200 · ينفجر مرة واحدة قرب المشاة والآليات · لا يضر الحلفاء أو الطائرات",
        .hp = 65, .damage = 240, .period = 1, .reach = 63, .speed = 0, .armor = 1,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 100}, {vehicle, 145}}),
        .splash = 100, .heal = 0, .suicide = true,
        .portrait = "assets/unit_icons/forge_mine.png",
        .stationary = true, .mine = true,
    },
    {
        .id = "forge_infiltrator",
        .name = "متسلل الحدادة",
        .faction = "Forge",
        .role = "التفاف خلفي",
        .hint = "$650 · يظهر خلف صفوف العدو بعد 3 ثوانٍ · يتجاوز خط الدفاع الأول",
        .hp = 140, .damage = 20, .period = 16, .reach = 167, .speed = 9, .armor = 2,
        .category = infantry, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 130}, {vehicle, 55}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/forge_infiltrator.png",
        .ambush = true,
    },
    {
        .id = "dune_mine",
        .name = "لغم الصحراء",
        .faction = "Dune",
        .role = "لغم أرضي",
        .hint = "$200 · ينفجر مرة واحدة قرب المشاة والآليات · لا يضر الحلفاء أو الطائرات",
        .hp = 65, .damage = 240, .period = 1, .reach = 63, .speed = 0, .armor = 1,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 100}, {vehicle, 145}}),
        .splash = 100, .heal = 0, .suicide = true,
        .portrait = "assets/unit_icons/dune_mine.png",
        .stationary = true, .mine = true,
    },
    {
        .id = "dune_infiltrator",
        .name = "متسلل الصحراء",
        .faction = "Dune",
        .role = "التفاف خلفي",
        .hint = "$650 · يظهر خلف صفوف العدو بعد 3 ثوانٍ · يتجاوز خط الدفاع الأول",
        .hp = 140, .damage = 20, .period = 16, .reach = 167, .speed = 9, .armor = 2,
        .category = infantry, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 130}, {vehicle, 55}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/dune_infiltrator.png",
        .ambush = true,
    },
}};

}  // namespace brevanox::special_roster
