/*
 * Answers catalogue questions by unit id: the row, the price, the group limit and whether an army
 * may hold it. The first lookup merges six tables into one vector sorted by id, and later lookups
 * binary search that same vector through _find. Its entries point into the tables instead of
 * copying rows, which works because the tables and the index last as long as the program. A miss
 * comes out of _find as null, and the public functions turn it into their default answer. Faction
 * lists walk IDS instead of the index, because they need catalogue order and not alphabetical
 * order.
 */
#include "rules/catalogue/roster.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "rules/catalogue/artillery_roster.h"
#include "rules/catalogue/expanded_roster30.h"
#include "rules/catalogue/forge_healer_roster33.h"
#include "rules/catalogue/fortification_roster.h"
#include "rules/catalogue/special_roster.h"

namespace brevanox::roster {

using enum unit_category;

// The price at i goes to the row at i in UNITS; _add_table does not compare the ids. Swapping only
// the dune_ghost and dune_rover lines here would therefore price dune_ghost at 600 and dune_rover
// at 1500. Both tables follow the first 24 entries of IDS.
const std::array<UnitPrice, 24> PRICES = {{
    {"aegis_rifle", 225},
    {"aegis_at", 300},
    {"aegis_marksman", 600},
    {"aegis_guardian", 900},
    {"aegis_scout", 700},
    {"aegis_medic", 600},
    {"aegis_kestrel", 1500},
    {"aegis_swift", 1400},
    {"forge_line", 300},
    {"forge_lancer", 300},
    {"forge_anvil", 800},
    {"forge_ember", 800},
    {"forge_sentinel", 800},
    {"forge_mortar", 900},
    {"forge_bulwark", 2000},
    {"forge_hauler", 1500},
    {"dune_skirmisher", 150},
    {"dune_spear", 300},
    {"dune_ghost", 1500},
    {"dune_rover", 600},
    {"dune_flak", 700},
    {"dune_salvo", 900},
    {"dune_haze", 600},
    {"dune_sapper", 350},
}};

// Fields a row leaves out keep the defaults of UnitSpec, and the named ones must follow its
// declaration order. A fractional period is written twice, as a quotient and as numerator and
// denominator, and the two must agree: dune_ghost has 40.0 / 3.0 with 40 and 3, since 40/3 has no
// exact binary value. The hint of aegis_medic gives the time scale: its period of 22 stands for
// 1.1 seconds, so 20 make one second. Too many rows fail to compile, but too few leave default
// rows at the end.
const std::array<UnitSpec, 24> UNITS = {{
    {
        .id = "aegis_rifle",
        .name = "جندي الدرع",
        .faction = "Aegis",
        .role = "مضاد للمشاة",
        .hint = "نيران أسرع وضرر إضافي ضد المشاة",
        .hp = 180, .damage = 26, .period = 16, .reach = 173, .speed = 4, .armor = 0,
        .category = infantry, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 160}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/aegis_rifle.png",
    },
    {
        .id = "aegis_at",
        .name = "رامي القذائف",
        .faction = "Aegis",
        .role = "صواريخ ودفاع جوي",
        .hint = "يصيب الأرض والجو؛ أقوى ضد المدرعات",
        .hp = 145, .damage = 44, .period = 30, .reach = 219, .speed = 3, .armor = 0,
        .category = infantry, .targets = {infantry, vehicle, air}, .bonus = category_bonus({{vehicle, 150}, {air, 125}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/aegis_at.png",
    },
    {
        .id = "aegis_marksman",
        .name = "قنّاص الرصد",
        .faction = "Aegis",
        .role = "قناص بعيد",
        .hint = "قناص متخصص بالمشاة · مدى أطول من البنادق · لا يهاجم الآليات",
        .hp = 125, .damage = 75, .period = 19, .reach = 386, .speed = 3, .armor = 0,
        .category = infantry, .targets = {infantry}, .bonus = category_bonus({{infantry, 180}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/aegis_marksman.png",
    },
    {
        .id = "aegis_guardian",
        .name = "مدرعة الحارس",
        .faction = "Aegis",
        .role = "دبابة خط أمامي",
        .hint = "درع ثقيل يحمي وحدات الخلف",
        .hp = 610, .damage = 55, .period = 30, .reach = 311, .speed = 3, .armor = 8,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({{vehicle, 125}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/aegis_guardian.png",
    },
    {
        .id = "aegis_scout",
        .name = "عربة الاستطلاع",
        .faction = "Aegis",
        .role = "مركبة سريعة",
        .hint = "نيران سريعة ضد المشاة؛ بلا ركاب في النموذج",
        .hp = 330, .damage = 24, .period = 14, .reach = 276, .speed = 5, .armor = 3,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 150}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/aegis_scout.png",
    },
    {
        .id = "aegis_medic",
        .name = "عربة الإسناد",
        .faction = "Aegis",
        .role = "دعم علاجي",
        .hint = "ترافق الجيش وتعالج جميع الآليات المتحركة الحليفة ضمن المدى 36 طاقة كل 1.1 ثانية؛ لا تعالج المشاة أو الطائرات أو المباني أو نفسها",
        .hp = 270, .damage = 0, .period = 22, .reach = 260, .speed = 4, .armor = 2,
        .category = vehicle, .targets = {}, .bonus = category_bonus({}),
        .splash = 0, .heal = 36, .suicide = false,
        .portrait = "assets/unit_icons/aegis_medic.png",
        .area_heal_ground = true, .repair_mobile_vehicles = true,
    },
    {
        .id = "aegis_kestrel",
        .name = "مروحية الريح",
        .faction = "Aegis",
        .role = "مروحية هجومية",
        .hint = "رشاش أرضي قوي ضد المشاة؛ ترقية صواريخ إضافية مع استمرار الرشاش مقابل 500 لكل مروحية",
        .hp = 290, .damage = 40, .period = 19.0 / 2.0, .reach = 288, .speed = 6, .armor = 2,
        .category = air, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 200}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/aegis_kestrel.png",
        .weapon_effect = "machine_gun", .period_numerator = 19, .period_denominator = 2,
    },
    {
        .id = "aegis_swift",
        .name = "طائرة السهم",
        .faction = "Aegis",
        .role = "مقاتلة جوية",
        .hint = "تضرب الأرض والجو؛ ضرر إضافي للطائرات",
        .hp = 240, .damage = 80, .period = 35, .reach = 357, .speed = 7, .armor = 1,
        .category = air, .targets = {infantry, vehicle, air}, .bonus = category_bonus({{air, 150}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/aegis_swift.png",
    },
    {
        .id = "forge_line",
        .name = "جندي السِّبك",
        .faction = "Forge",
        .role = "مشاة هجومية",
        .hint = "رامٍ متين لمواجهة المشاة",
        .hp = 190, .damage = 22, .period = 17, .reach = 184, .speed = 4, .armor = 0,
        .category = infantry, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 140}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/forge_line.png",
    },
    {
        .id = "forge_lancer",
        .name = "رامي الرمح",
        .faction = "Forge",
        .role = "صياد الدبابات",
        .hint = "صواريخ مضادة للمدرعات وتصل للطائرات",
        .hp = 155, .damage = 48, .period = 32, .reach = 230, .speed = 3, .armor = 0,
        .category = infantry, .targets = {infantry, vehicle, air}, .bonus = category_bonus({{vehicle, 160}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/forge_lancer.png",
    },
    {
        .id = "forge_anvil",
        .name = "مدرعة السندان",
        .faction = "Forge",
        .role = "دبابة خط أمامي",
        .hint = "تحمل عالٍ ومدفع ضد المركبات",
        .hp = 660, .damage = 58, .period = 32, .reach = 288, .speed = 3, .armor = 9,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({{vehicle, 125}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/forge_anvil.png",
    },
    {
        .id = "forge_ember",
        .name = "مركبة الجمر",
        .faction = "Forge",
        .role = "لهب قريب",
        .hint = "لهب يصيب تجمع المشاة على الأرض",
        .hp = 480, .damage = 24, .period = 12, .reach = 196, .speed = 3, .armor = 5,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 170}}),
        .splash = 110, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/forge_ember.png",
    },
    {
        .id = "forge_sentinel",
        .name = "مدفع الحماية",
        .faction = "Forge",
        .role = "مضاد للطيران",
        .hint = "نيران سريعة ضد الطائرات والمشاة",
        .hp = 390, .damage = 16, .period = 9, .reach = 299, .speed = 4, .armor = 4,
        .category = vehicle, .targets = {infantry, vehicle, air}, .bonus = category_bonus({{air, 170}, {infantry, 150}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/forge_sentinel.png",
    },
    {
        .id = "forge_mortar",
        .name = "مدفع الحصار",
        .faction = "Forge",
        .role = "مدفعية بعيدة",
        .hint = "قذيفة حارقة تصيب تجمعاً أرضياً",
        .hp = 290, .damage = 56, .period = 42, .reach = 643, .speed = 2, .armor = 2,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({}),
        .splash = 130, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/forge_mortar.png",
    },
    {
        .id = "forge_bulwark",
        .name = "مدرعة المتراس",
        .faction = "Forge",
        .role = "دبابة ثقيلة",
        .hint = "أعلى تحمل؛ بطيئة وتحتاج دفاعاً جوياً",
        .hp = 970, .damage = 84, .period = 40, .reach = 322, .speed = 2, .armor = 12,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({{vehicle, 125}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/forge_bulwark.png",
    },
    {
        .id = "forge_hauler",
        .name = "مروحية الإسناد",
        .faction = "Forge",
        .role = "مروحية ثقيلة",
        .hint = "رشاش أرضي قوي ضد المشاة؛ ترقية صواريخ إضافية مع استمرار الرشاش مقابل 500 لكل مروحية",
        .hp = 420, .damage = 38, .period = 12, .reach = 322, .speed = 5, .armor = 3,
        .category = air, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 200}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/forge_hauler.png",
        .weapon_effect = "machine_gun",
    },
    {
        .id = "dune_skirmisher",
        .name = "جندي الرمال",
        .faction = "Dune",
        .role = "مشاة هجومية",
        .hint = "نيران ضد المشاة؛ يحتاج حماية من الدبابات",
        .hp = 170, .damage = 25, .period = 17, .reach = 167, .speed = 4, .armor = 0,
        .category = infantry, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 145}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/dune_skirmisher.png",
    },
    {
        .id = "dune_spear",
        .name = "رامي الحربة",
        .faction = "Dune",
        .role = "جندي صواريخ",
        .hint = "ضربات ضد المدرعات والطائرات",
        .hp = 145, .damage = 43, .period = 29, .reach = 219, .speed = 3, .armor = 0,
        .category = infantry, .targets = {infantry, vehicle, air}, .bonus = category_bonus({{vehicle, 160}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/dune_spear.png",
    },
    {
        .id = "dune_ghost",
        .name = "قنّاص السراب",
        .faction = "Dune",
        .role = "قناص بعيد",
        .hint = "قناص متخصص بالمشاة · مدى أطول من البنادق · لا يهاجم الآليات",
        .hp = 150, .damage = 84, .period = 40.0 / 3.0, .reach = 414, .speed = 3, .armor = 0,
        .category = infantry, .targets = {infantry}, .bonus = category_bonus({{infantry, 180}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/dune_ghost.png",
        .period_numerator = 40, .period_denominator = 3,
    },
    {
        .id = "dune_rover",
        .name = "مدرعة الرحّال",
        .faction = "Dune",
        .role = "دبابة متحركة",
        .hint = "مدفع متوازن ودرع لحماية الرماة",
        .hp = 490, .damage = 55, .period = 27, .reach = 299, .speed = 4, .armor = 6,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({{vehicle, 125}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/dune_rover.png",
    },
    {
        .id = "dune_flak",
        .name = "عربة الدفاع الجوي",
        .faction = "Dune",
        .role = "مدفع رباعي",
        .hint = "يغطي الطائرات والمشاة بنيران متتابعة",
        .hp = 330, .damage = 17, .period = 10, .reach = 299, .speed = 4, .armor = 3,
        .category = vehicle, .targets = {infantry, vehicle, air}, .bonus = category_bonus({{air, 180}, {infantry, 145}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/dune_flak.png",
    },
    {
        .id = "dune_salvo",
        .name = "راجمة الوابل",
        .faction = "Dune",
        .role = "قصف بعيد",
        .hint = "صواريخ متتابعة من الخط الخلفي",
        .hp = 240, .damage = 31, .period = 12, .reach = 613, .speed = 5, .armor = 1,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({{vehicle, 120}}),
        .splash = 0, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/dune_salvo.png",
    },
    {
        .id = "dune_haze",
        .name = "مركبة الحجاب",
        .faction = "Dune",
        .role = "سموم قريبة",
        .hint = "ضرر منطقة قوي ضد تجمع المشاة",
        .hp = 400, .damage = 20, .period = 10, .reach = 161, .speed = 3, .armor = 4,
        .category = vehicle, .targets = {infantry, vehicle}, .bonus = category_bonus({{infantry, 190}}),
        .splash = 105, .heal = 0, .suicide = false,
        .portrait = "assets/unit_icons/dune_haze.png",
    },
    {
        .id = "dune_sapper",
        .name = "خبير الاقتحام",
        .faction = "Dune",
        .role = "تفجير قريب",
        .hint = "يندفع ثم ينفجر؛ يُستهلك حتى الجولة التالية",
        .hp = 77, .damage = 300, .period = 1, .reach = 75, .speed = 7, .armor = 0,
        .category = infantry, .targets = {infantry, vehicle}, .bonus = category_bonus({}),
        .splash = 130, .heal = 0, .suicide = true,
        .portrait = "assets/unit_icons/dune_sapper.png",
    },
}};

namespace {

// What get_unit hands out for an unknown id. It has static storage, so the returned reference
// stays valid. The group limit of 73 for unknown ids depends on stationary being false by default
// in UnitSpec.
constexpr UnitSpec EMPTY_ROW{};
// Must equal the id of the wall's row in fortification_roster. Otherwise allowed would compare the
// wall's faction "Shared" with the seat's and refuse the wall to all three playable factions.
constexpr std::string_view FIELD_WALL = "field_wall";

// One element of the lookup index. It borrows its id and row from a catalogue table and owns
// neither.
struct Entry {
  // The key for sorting and searching.
  std::string_view id;
  // Set to a table row for each entry in the index; get_unit dereferences it without a null check
  // and relies on that.
  const UnitSpec* row = nullptr;
  // Taken from the price table while the index is built, so a lookup finds row and price together.
  int price = 0;
};

// Appends one table's rows to the index, skipping ids already there. The shared N makes a price
// table and a row table of different lengths a compile error, but it cannot notice a different
// order.
template <std::size_t N>
void _add_table(std::vector<Entry>& index, const std::array<UnitPrice, N>& prices,
                const std::array<UnitSpec, N>& rows) {
  for (std::size_t i = 0; i < N; ++i) {
    // The index is still in insertion order at this point, so the check has to scan it from the
    // start. For 46 distinct ids that adds up to 1035 comparisons, spent once.
    const bool held = std::any_of(index.begin(), index.end(),
                                  [&](const Entry& entry) { return entry.id == rows[i].id; });
    // The id comes from the row and only the amount from the price table, so position alone ties
    // them together. The stored address stays good because callers pass the static tables, not
    // temporaries.
    if (!held) index.push_back({rows[i].id, &rows[i], prices[i].price});
  }
}

// Every row by id, sorted for binary search. The tables are added in lookup
// order and the first table holding an id keeps it (no id stands in two).
const std::vector<Entry>& _index() {
  // C++ runs this initialiser exactly once, even when several threads make the first call
  // together, and the vector is const afterwards, so readers need no lock. Keep the first lookup
  // out of static initialisers in other files: the language fixes no order between files for
  // tables that need run-time initialisation.
  static const std::vector<Entry> index = [] {
    std::vector<Entry> out;
    // Room for one entry per catalogue id, which avoids regrowth while the tables are added.
    out.reserve(IDS.size());
    // A new table needs a call in this list and its ids in IDS. With the call alone, known and
    // price would find its units, but for_faction would leave them out.
    _add_table(out, forge_healer_roster33::PRICES, forge_healer_roster33::UNITS);
    _add_table(out, expanded_roster30::PRICES, expanded_roster30::UNITS);
    _add_table(out, PRICES, UNITS);
    _add_table(out, fortification_roster::PRICES, fortification_roster::UNITS);
    _add_table(out, special_roster::PRICES, special_roster::UNITS);
    _add_table(out, artillery_roster::PRICES, artillery_roster::UNITS);
    // Has to follow the last _add_table call, since _find relies on the whole vector being
    // ordered. The comparison is bytewise, so "aegis_at" comes before "aegis_rifle". As ids are
    // unique here, it does not matter that std::sort is not stable.
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return a.id < b.id; });
    return out;
  }();
  return index;
}

// The common path of the lookups: the entry for the id, or null when there is none. The index does
// not change once built, so the pointer stays valid for the rest of the program. Matching is
// exact, including case.
const Entry* _find(std::string_view id) {
  const auto& index = _index();
  // Finds the first entry whose id is not less than the key, in at most about six comparisons for
  // 46 entries. That entry need not be a match: "aegis_zzz" lands on "dune_bike".
  const auto it = std::lower_bound(index.begin(), index.end(), id,
                                   [](const Entry& entry, std::string_view key) {
                                     // Must be the same ordering the index was sorted with.
                                     // std::lower_bound passes the element first and the key
                                     // second, which is why the two parameter types differ.
                                     return entry.id < key;
                                   });
  // The end check has to come first, because an id sorting after the last entry, such as "zebra",
  // gives an iterator that must not be dereferenced. The equality test then rejects a mere
  // neighbour.
  return it != index.end() && it->id == id ? &*it : nullptr;
}

}  // namespace

// Returns a reference into the static tables, so nothing is copied and the address for an id is
// the same on each call. A caller that must tell a missing unit from a real one asks known, as the
// default row carries no error signal.
const UnitSpec& get_unit(std::string_view id) {
  const Entry* entry = _find(id);
  return entry != nullptr ? *entry->row : EMPTY_ROW;
}

// A 0 for an unknown id looks like a free unit, so code that charges for units should check known
// or allowed first.
int price(std::string_view id) {
  const Entry* entry = _find(id);
  return entry != nullptr ? entry->price : 0;
}

// Tests the merged index, not IDS, so an id listed in IDS without a row in some table counts as
// unknown.
bool known(std::string_view id) { return _find(id) != nullptr; }

// Builds a new vector on each call, with one index lookup per catalogue id. The views in it come
// from IDS and stay valid after the call.
std::vector<std::string_view> for_faction(std::string_view faction) {
  std::vector<std::string_view> out;
  // Walking IDS gives the order the draft depends on: the Forge list starts with forge_line, while
  // the sorted index would put forge_anvil first.
  for (std::string_view id : IDS) {
    // The row's faction text decides, not the prefix of the id, which is how field_wall ends up
    // under "Shared".
    if (get_unit(id).faction == faction) out.push_back(id);
  }
  return out;
}

// Reads only the stationary flag, not the speed, so a row with speed 0 but without the flag would
// still get 73. For example, forge_healer gives 1 and aegis_rifle gives 73.
int group_limit(std::string_view id) { return get_unit(id).stationary ? 1 : MAX_GROUP; }

// Checks membership only; price and group size are left to the caller. The steps run from unknown
// id to wall to faction, and the wall has to be settled before the faction comparison, which it
// would fail for a playable faction.
bool allowed(std::string_view id, std::string_view faction, bool walls) {
  // Without this, an unknown id would go on to the last line with the default row's faction, and a
  // caller passing that same text would be told yes.
  if (!known(id)) return false;
  // The wall follows the match's walls setting alone, whatever faction text
  // the caller passes.
  if (id == FIELD_WALL) return walls;
  // An exact text match, so forge_line is refused to "Dune" whatever the walls setting is.
  return get_unit(id).faction == faction;
}

// Returns an owned string, so the result does not depend on how long the caller's text lives.
std::string faction_name(std::string_view faction) {
  // Compares the internal faction id, not the display name: "Dune" gives "Disaster", while
  // "Disaster" itself finds no pair.
  for (const auto& [id, name] : FACTION_NAMES) {
    if (id == faction) return std::string(name);
  }
  // Reached by "Shared" too, since the wall's faction has no display name in the table.
  return std::string(faction);
}

}  // namespace brevanox::roster
