// The fixed defences of the three factions and the shared field wall.
#include "rules/catalogue/fortification_roster.h"

namespace brevanox::fortification_roster {

using enum unit_category;

// Each price belongs to the row at the same position in UNITS, because the roster index pairs them
// by position without comparing ids. Reordering one table alone would give a unit its neighbour's
// price. The wall's hint repeats its 200.
const std::array<UnitPrice, 4> PRICES = {{
    {"aegis_bastion", 1000},
    {"forge_watchtower", 1200},
    {"dune_outpost", 900},
    {"field_wall", 200},
}};

// All four rows use the vehicle category, so it is the stationary flag that sets them apart from
// vehicles that move; that flag is also what makes group_limit return 1. The wall has no damage
// and no targets, and its faction "Shared" matches none of the playable factions, so
// roster::allowed decides on it by the walls setting instead. The wall's hint repeats its 1000 hp,
// so change both together.
const std::array<UnitSpec, 4> UNITS = {{
    {
        .id = "aegis_bastion",
        .name = "حصن الدرع",
        .faction = "Aegis",
        .role = "منصة صواريخ ثابتة",
        .hint = "دفاع ثابت ضد المدرعات والطيران",
        .hp = 950, .damage = 78, .period = 32, .reach = 414, .speed = 0, .armor = 8,
        .category = vehicle, .targets = {infantry, vehicle, air}, .bonus = category_bonus({{infantry, 65}, {vehicle, 150}, {air, 150}}),
        .splash = 18, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/aegis_bastion.png",
        .stationary = true, .anti_air_priority = true,
    },
    {
        .id = "forge_watchtower",
        .name = "برج الحراسة",
        .faction = "Forge",
        .role = "رشاش دوّار ثابت",
        .hint = "نيران سريعة ضد المشاة والطيران",
        .hp = 1050, .damage = 18, .period = 4, .reach = 391, .speed = 0, .armor = 8,
        .category = vehicle, .targets = {infantry, vehicle, air}, .bonus = category_bonus({{infantry, 130}, {vehicle, 60}, {air, 160}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/forge_watchtower.png",
        .stationary = true, .anti_air_priority = true,
    },
    {
        .id = "dune_outpost",
        .name = "مرصد الصحراء",
        .faction = "Dune",
        .role = "موقع صواريخ ثابت",
        .hint = "صواريخ بعيدة مع أفضلية ضد الطيران",
        .hp = 850, .damage = 48, .period = 18, .reach = 391, .speed = 0, .armor = 5,
        .category = vehicle, .targets = {infantry, vehicle, air}, .bonus = category_bonus({{infantry, 70}, {vehicle, 120}, {air, 180}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/dune_outpost.png",
        .stationary = true, .anti_air_priority = true,
    },
    {
        .id = "field_wall",
        .name = "جدار الحماية",
        .faction = "Shared",
        .role = "حاجز أرضي",
        .hint = "200 للمربع · 1000 تحمّل · يمنع العبور الأرضي حتى تدميره",
        .hp = 1000, .damage = 0, .period = 1, .reach = 0, .speed = 0, .armor = 3,
        .category = vehicle, .targets = {}, .bonus = category_bonus({}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/field_wall.png",
        .stationary = true, .wall = true,
    },
}};

}  // namespace brevanox::fortification_roster
