// The Forge healing station.
#include "rules/catalogue/forge_healer_roster33.h"

namespace brevanox::forge_healer_roster33 {

using enum unit_category;

// Kept in step with UNITS by position, since the roster index does not compare the ids.
const std::array<UnitPrice, 1> PRICES = {{
    {"forge_healer", 1000},
}};

// The reach of 520 is a literal equal to STATION_HEAL_RADIUS, twice the 260 of aegis_medic, so
// these figures and the hint must change together. Being stationary also limits its group to one.
const std::array<UnitSpec, 1> UNITS = {{
    {
        .id = "forge_healer",
        .name = "مبنى العلاج",
        .faction = "Forge",
        .role = "علاج أرضي حول المبنى",
        .hint = "مدى العلاج ضعف عربة الإسناد. يعالج المشاة والآليات المتحركة الحليفة 12 طاقة كل ثانية. لا يعالج نفسه أو الطيران أو المباني؛ لا يمنع هزيمة الجيش وحده.",
        .hp = 650, .damage = 0, .period = 20, .reach = 520, .speed = 0, .armor = 4,
        .category = vehicle, .targets = {}, .bonus = category_bonus({}),
        .splash = 0, .heal = 12, .suicide = false,
        .portrait = "assets/models/forge33/portraits/forge_healer.png",
        .stationary = true, .support_only = true, .area_heal_ground = true,
    },
}};

}  // namespace brevanox::forge_healer_roster33
