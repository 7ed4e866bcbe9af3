#include "rules/catalogue/roster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "rules/catalogue/artillery_roster.h"
#include "rules/catalogue/expanded_roster30.h"
#include "rules/catalogue/forge_healer_roster33.h"
#include "rules/catalogue/fortification_roster.h"
#include "rules/catalogue/special_roster.h"
#include "rules/catalogue/supplied_army30.h"
#include "rules/catalogue/unit_progression.h"

namespace brevanox {
namespace {

using Ids = std::set<std::string_view>;

const Ids STATIONARY = {"aegis_income",  "forge_income",     "dune_income",  "forge_healer",
                        "aegis_bastion", "forge_watchtower", "dune_outpost", "field_wall",
                        "aegis_mine",    "forge_mine",       "dune_mine"};

Ids ids_where(bool (*pred)(const UnitSpec&)) {
  Ids out;
  for (std::string_view id : roster::IDS) {
    if (pred(roster::get_unit(id))) out.insert(id);
  }
  return out;
}

struct Table {
  std::span<const UnitPrice> prices;
  std::span<const UnitSpec> units;
};

std::vector<Table> tables() {
  return {{forge_healer_roster33::PRICES, forge_healer_roster33::UNITS},
          {expanded_roster30::PRICES, expanded_roster30::UNITS},
          {roster::PRICES, roster::UNITS},
          {fortification_roster::PRICES, fortification_roster::UNITS},
          {special_roster::PRICES, special_roster::UNITS},
          {artillery_roster::PRICES, artillery_roster::UNITS}};
}

TEST(Roster, EveryIdStandsInExactlyOneTableWithItsPrice) {
  const Ids all(roster::IDS.begin(), roster::IDS.end());
  ASSERT_EQ(all.size(), 46u) << "IDS holds a duplicate";
  std::multiset<std::string_view> seen;
  for (const Table& table : tables()) {
    ASSERT_EQ(table.prices.size(), table.units.size());
    for (std::size_t i = 0; i < table.units.size(); ++i) {
      const std::string_view id = table.units[i].id;
      EXPECT_EQ(table.prices[i].id, id) << "price map and row map out of step";
      EXPECT_GT(table.prices[i].price, 0) << id;
      EXPECT_EQ(roster::price(id), table.prices[i].price) << id;
      EXPECT_EQ(&roster::get_unit(id), &table.units[i]) << id;
      seen.insert(id);
    }
  }
  EXPECT_EQ(seen, std::multiset<std::string_view>(all.begin(), all.end()));
  // The catalogue's own table is the first 24 ids.
  for (std::size_t i = 0; i < roster::UNITS.size(); ++i) EXPECT_EQ(roster::UNITS[i].id, roster::IDS[i]);
}

TEST(Roster, FactionListsFollowIdsOrder) {
  const auto aegis = roster::for_faction("Aegis");
  const auto forge = roster::for_faction("Forge");
  ASSERT_EQ(aegis.size(), 14u);
  ASSERT_EQ(forge.size(), 16u);
  EXPECT_EQ(roster::for_faction("Dune").size(), 15u);
  EXPECT_EQ(roster::for_faction("Shared"), std::vector<std::string_view>{"field_wall"});
  EXPECT_EQ(aegis.front(), "aegis_rifle");
  EXPECT_EQ(aegis[1], "aegis_at");
  EXPECT_EQ(aegis[12], "aegis_laser");
  EXPECT_EQ(aegis.back(), "aegis_income");
  EXPECT_EQ(forge.back(), "forge_healer");
  for (const char* no_faction : {"", "aegis", "Rezozuz", "Aegis "}) {
    EXPECT_TRUE(roster::for_faction(no_faction).empty()) << no_faction;
  }
  for (std::string_view faction : roster::FACTIONS) {
    for (std::string_view id : roster::for_faction(faction)) {
      EXPECT_TRUE(id.starts_with(faction == "Aegis" ? "aegis_" : faction == "Forge" ? "forge_" : "dune_"))
          << id;
    }
  }
}

TEST(Roster, StationaryRowsAreExactlyTheFixedOnes) {
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.stationary; }), STATIONARY);
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.speed == 0; }), STATIONARY);
  for (std::string_view id : roster::IDS) {
    const bool fixed = STATIONARY.contains(id);
    EXPECT_EQ(roster::group_limit(id), fixed ? 1 : 73) << id;
    if (fixed) {
      EXPECT_EQ(roster::get_unit(id).category, unit_category::vehicle) << id;
    }
  }
  EXPECT_EQ(roster::group_limit("no_such_unit"), 73);
}

TEST(Roster, RowsKeepTheirStatedGroups) {
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.damage == 0; }),
            (Ids{"aegis_income", "forge_income", "dune_income", "aegis_medic", "dune_mechanic",
                 "forge_healer", "field_wall"}));
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.targets.empty(); }),
            ids_where([](const UnitSpec& r) { return r.damage == 0; }));
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.reach == 0; }),
            (Ids{"aegis_income", "forge_income", "dune_income", "field_wall"}));
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.heal > 0; }),
            (Ids{"aegis_medic", "dune_mechanic", "forge_healer"}));
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.category == unit_category::air; }),
            (Ids{"aegis_kestrel", "aegis_swift", "forge_hauler", "forge_jet"}));
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.targets.contains(unit_category::air); }),
            (Ids{"aegis_at", "aegis_swift", "aegis_bastion", "aegis_laser", "forge_lancer",
                 "forge_sentinel", "forge_watchtower", "dune_spear", "dune_flak", "dune_outpost"}));
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.suicide; }),
            (Ids{"dune_sapper", "aegis_mine", "forge_mine", "dune_mine"}));
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.income > 0; }),
            (Ids{"aegis_income", "forge_income", "dune_income"}));
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.anti_air_priority; }),
            (Ids{"aegis_laser", "aegis_bastion", "forge_watchtower", "dune_outpost"}));
  EXPECT_EQ(ids_where([](const UnitSpec& r) { return r.fractional_period(); }),
            (Ids{"aegis_kestrel", "dune_ghost"}));

  // Heal radii come from the station's table.
  EXPECT_EQ(roster::get_unit("aegis_medic").reach, forge_healer_roster33::MOBILE_HEAL_RADIUS);
  EXPECT_EQ(roster::get_unit("forge_healer").reach, forge_healer_roster33::STATION_HEAL_RADIUS);
  EXPECT_EQ(forge_healer_roster33::STATION_HEAL_RADIUS, 520);

  // The wall costs what building one costs.
  EXPECT_EQ(roster::price("field_wall"), 200);
}

TEST(Roster, MinesInfiltratorsAndIncomeBuildingsAgreeAcrossFactions) {
  const auto same_but_texts = [](const UnitSpec& a, const UnitSpec& b) {
    const auto values = [](const UnitSpec& r) {
      return std::tuple(r.hp, r.damage, r.period, r.reach, r.speed, r.armor, r.category, r.targets,
                        r.bonus, r.splash, r.heal, r.suicide, r.stationary, r.mine, r.income,
                        r.ambush, r.weapon_effect, r.period_numerator, r.period_denominator);
    };
    return values(a) == values(b);
  };
  for (std::string_view role : {"mine", "infiltrator", "income"}) {
    const UnitSpec& aegis = roster::get_unit("aegis_" + std::string(role));
    for (std::string_view faction : {"forge_", "dune_"}) {
      const std::string id = std::string(faction) + std::string(role);
      EXPECT_TRUE(same_but_texts(aegis, roster::get_unit(id))) << id;
      EXPECT_EQ(roster::price(id), roster::price(aegis.id)) << id;
    }
  }
}

// Amounts that a hint quotes must match the row and the rule it describes.
TEST(Roster, HintsQuoteTheRowsOwnNumbers) {
  const std::regex dollars(R"(\$(\d+))");
  int quoted = 0;
  for (std::string_view id : roster::IDS) {
    const std::string hint(roster::get_unit(id).hint);
    for (auto it = std::sregex_iterator(hint.begin(), hint.end(), dollars); it != std::sregex_iterator();
         ++it) {
      EXPECT_EQ(std::stoi((*it)[1]), roster::price(id)) << id;
      ++quoted;
    }
  }
  EXPECT_EQ(quoted, 9);  // the mines, the infiltrators and the artillery

  const auto hint = [](std::string_view id) { return std::string(roster::get_unit(id).hint); };
  for (std::string_view id : {"aegis_income", "forge_income", "dune_income"}) {
    const UnitSpec& row = roster::get_unit(id);
    EXPECT_TRUE(hint(id).starts_with("+" + std::to_string(row.income) + " كل 3 ثوانٍ")) << id;
  }
  for (std::string_view id : {"aegis_kestrel", "forge_hauler"}) {
    EXPECT_NE(hint(id).find(std::to_string(unit_progression::price(id, "missiles")) + " لكل مروحية"),
              std::string::npos)
        << id;
  }
  for (std::string_view id : {"aegis_infiltrator", "forge_infiltrator", "dune_infiltrator"}) {
    EXPECT_NE(hint(id).find("بعد 3 ثوانٍ"), std::string::npos) << id;
  }
  // Heal amounts and pulses: heal every period / 20 seconds.
  const UnitSpec& medic = roster::get_unit("aegis_medic");
  EXPECT_NE(hint("aegis_medic").find(std::to_string(medic.heal) + " طاقة كل 1.1 ثانية"), std::string::npos);
  EXPECT_EQ(medic.period, 22.0);
  const UnitSpec& mechanic = roster::get_unit("dune_mechanic");
  EXPECT_NE(hint("dune_mechanic").find(std::to_string(mechanic.heal) + " طاقة كل 1.2 ثانية"),
            std::string::npos);
  EXPECT_EQ(mechanic.period, 24.0);
  const UnitSpec& station = roster::get_unit("forge_healer");
  EXPECT_NE(hint("forge_healer").find(std::to_string(station.heal) + " طاقة كل ثانية"), std::string::npos);
  EXPECT_EQ(station.period, 20.0);
  const UnitSpec& wall = roster::get_unit("field_wall");
  EXPECT_TRUE(hint("field_wall").starts_with(std::to_string(roster::price("field_wall")) + " للمربع · " +
                                             std::to_string(wall.hp) + " تحمّل"));
}

TEST(Roster, SpotValues) {
  const UnitSpec& kestrel = roster::get_unit("aegis_kestrel");
  EXPECT_EQ(kestrel.period, 9.5);
  EXPECT_EQ(kestrel.period_numerator, 19);
  EXPECT_EQ(kestrel.period_denominator, 2);
  EXPECT_EQ(kestrel.shot_effect(), "machine_gun");
  const UnitSpec& ghost = roster::get_unit("dune_ghost");
  EXPECT_EQ(ghost.period, 40.0 / 3.0);
  EXPECT_EQ(ghost.period_numerator, 40);
  EXPECT_EQ(ghost.period_denominator, 3);
  EXPECT_EQ(ghost.shot_effect(), "shot");

  const UnitSpec& laser = roster::get_unit("aegis_laser");
  EXPECT_EQ(laser.bonus_percent(unit_category::infantry), 60);
  EXPECT_EQ(laser.bonus_percent(unit_category::vehicle), 50);
  EXPECT_EQ(laser.bonus_percent(unit_category::air), 160);
  EXPECT_EQ(laser.targets.list(),
            (std::vector{unit_category::infantry, unit_category::vehicle, unit_category::air}));
  const UnitSpec& marksman = roster::get_unit("aegis_marksman");
  EXPECT_EQ(marksman.targets.list(), std::vector{unit_category::infantry});
  EXPECT_EQ(marksman.bonus_percent(unit_category::vehicle), 100);

  const UnitSpec& healer = roster::get_unit("forge_healer");
  EXPECT_TRUE(healer.support_only && healer.area_heal_ground && healer.stationary);
  EXPECT_EQ(healer.name, "مبنى العلاج");
  EXPECT_EQ(roster::get_unit("field_wall").faction, "Shared");
  EXPECT_TRUE(roster::get_unit("field_wall").wall);
  EXPECT_EQ(roster::get_unit("aegis_rifle").name, "جندي الدرع");

  EXPECT_EQ(roster::price("dune_skirmisher"), 150);
  EXPECT_EQ(roster::price("forge_healer"), 1000);
  EXPECT_EQ(roster::price(""), 0);
  int cheapest = 1 << 30;
  int dearest = 0;
  int longest = 0;
  for (std::string_view id : roster::IDS) {
    cheapest = std::min(cheapest, roster::price(id));
    dearest = std::max(dearest, roster::price(id));
    longest = std::max(longest, roster::get_unit(id).reach);
  }
  EXPECT_EQ(cheapest, 150);
  EXPECT_EQ(dearest, roster::price("forge_bulwark"));
  EXPECT_EQ(dearest, 2000);
  EXPECT_EQ(longest, roster::get_unit("aegis_horizon").reach);
  EXPECT_EQ(longest, 777);
}

std::uint64_t fnv1a(std::string_view text, std::uint64_t hash) {
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// One hash over every value and text of every row, in IDS order. The table
// was checked entry by entry when this value was recorded; a change to any
// row changes it.
TEST(Roster, WholeCatalogueMatchesItsRecordedFingerprint) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::string_view id : roster::IDS) {
    const UnitSpec& r = roster::get_unit(id);
    std::string line;
    for (std::string_view text : {r.id, r.name, r.faction, r.role, r.hint, r.portrait, r.weapon_effect,
                                  category_name(r.category)}) {
      line += text;
      line += '|';
    }
    for (int value : {roster::price(id), r.hp, r.damage, r.reach, r.speed, r.armor, r.splash, r.heal,
                      r.income, r.period_numerator, r.period_denominator, int(r.targets.bits()),
                      r.bonus[0], r.bonus[1], r.bonus[2], int(r.period * 1000)}) {
      line += std::to_string(value);
      line += '|';
    }
    for (bool flag : {r.suicide, r.stationary, r.wall, r.mine, r.support_only, r.artillery,
                      r.artillery_priority, r.anti_air_priority, r.ambush, r.area_heal_ground,
                      r.repair_mobile_vehicles}) {
      line += flag ? '1' : '0';
    }
    hash = fnv1a(line + "\n", hash);
  }
  EXPECT_EQ(hash, 11864328865047404433ull);
}

TEST(Roster, UnknownIdsGetNeutralAnswers) {
  for (const char* id : {"", "aegis", "Aegis_rifle", "aegis_rifle ", "field_wall2"}) {
    const UnitSpec& row = roster::get_unit(id);
    EXPECT_TRUE(row.empty()) << id;
    EXPECT_EQ(&row, &roster::get_unit("nothing"));
    EXPECT_EQ(roster::price(id), 0) << id;
    EXPECT_FALSE(roster::known(id)) << id;
    for (std::string_view faction : {"Aegis", "Forge", "Dune", "Shared", ""}) {
      EXPECT_FALSE(roster::allowed(id, faction, true)) << id;
    }
  }
  EXPECT_EQ(&roster::get_unit("dune_bike"), &roster::get_unit(std::string("dune_") + "bike"));
  UnitSpec copy = roster::get_unit("dune_bike");
  copy.hp = 1;
  EXPECT_EQ(roster::get_unit("dune_bike").hp, 190);
  EXPECT_NE(copy.hp, roster::get_unit("dune_bike").hp);
}

TEST(Roster, AllowedAndFactionNames) {
  struct Case {
    const char* id;
    const char* faction;
    bool walls;
    bool expected;
  };
  for (const Case& c : std::vector<Case>{{"field_wall", "Dune", false, false},
                                         {"field_wall", "Dune", true, true},
                                         {"field_wall", "", true, true},
                                         {"field_wall", "Shared", false, false},
                                         {"forge_line", "Aegis", true, false},
                                         {"forge_line", "Forge", false, true},
                                         {"forge_healer", "Forge", true, true},
                                         {"dune_income", "Dune", false, true},
                                         {"dune_income", "", true, false}}) {
    EXPECT_EQ(roster::allowed(c.id, c.faction, c.walls), c.expected) << c.id << " " << c.faction;
  }
  EXPECT_EQ(roster::faction_name("Aegis"), "Rezozuz");
  EXPECT_EQ(roster::faction_name("Forge"), "Dragon");
  EXPECT_EQ(roster::faction_name("Dune"), "Disaster");
  EXPECT_EQ(roster::faction_name(""), "");
  EXPECT_EQ(roster::faction_name("Shared"), "Shared");
  EXPECT_EQ(roster::faction_name("forge"), "forge");
}

TEST(SuppliedArmy, ModelAndPortraitPaths) {
  EXPECT_EQ(supplied_army30::IDS.size(), 42u);
  const Ids supplied(supplied_army30::IDS.begin(), supplied_army30::IDS.end());
  EXPECT_EQ(supplied.size(), 42u);
  for (std::string_view id : roster::IDS) {
    if (!supplied.contains(id)) {
      EXPECT_TRUE(id == "field_wall" || id.ends_with("_mine")) << id;
      EXPECT_EQ(supplied_army30::model_path(id), "");
      EXPECT_EQ(supplied_army30::portrait_path(id), roster::get_unit(id).portrait);
    }
    const std::string expected_portrait = id == "forge_healer"
                                              ? "assets/models/forge33/portraits/forge_healer.png"
                                              : "assets/unit_icons/" + std::string(id) + ".png";
    EXPECT_EQ(roster::get_unit(id).portrait, expected_portrait);
    EXPECT_FALSE(supplied_army30::portrait_path(id).empty());
  }
  struct Case {
    const char* id;
    const char* model;
    const char* portrait;
  };
  for (const Case& c : std::vector<Case>{
           {"field_wall", "", "assets/unit_icons/field_wall.png"},
           {"aegis_mine", "", "assets/unit_icons/aegis_mine.png"},
           {"forge_mine", "", "assets/unit_icons/forge_mine.png"},
           {"dune_haze", "assets/models/dune31/dune_haze.glb", "assets/models/dune31/portraits/dune_haze.png"},
           {"forge_sentinel", "assets/models/forge31/forge_sentinel.glb",
            "assets/models/forge31/portraits/forge_sentinel.png"},
           {"forge_healer", "assets/models/forge33/forge_healer.glb",
            "assets/models/forge33/portraits/forge_healer.png"},
           {"aegis_income", "assets/models/aegis30/aegis_income.glb",
            "assets/models/aegis30/portraits/aegis_income.png"},
           {"dune_bike", "assets/models/dune30/dune_bike.glb", "assets/models/dune30/portraits/dune_bike.png"},
           {"nobody", "", "assets/unit_icons/nobody.png"},
       }) {
    EXPECT_EQ(supplied_army30::model_path(c.id), c.model) << c.id;
    EXPECT_EQ(supplied_army30::portrait_path(c.id), c.portrait) << c.id;
  }
}

}  // namespace
}  // namespace brevanox
