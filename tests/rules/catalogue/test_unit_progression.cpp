#include "rules/catalogue/unit_progression.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "rules/catalogue/roster.h"
#include "support_numbers.h"

namespace brevanox {
namespace {

namespace up = unit_progression;
using nlohmann::json;

ModuleRounds modules_of(std::initializer_list<std::pair<upgrade_module, int>> entries) {
  ModuleRounds out;
  for (const auto& [module, round] : entries) out.set(module, round);
  return out;
}

ArmyGroup group_of(std::string id, int count, int bought_round, int purchased, std::vector<int> xp = {},
                   ModuleRounds modules = {}) {
  ArmyGroup g;
  g.id = std::move(id);
  g.count = count;
  g.bought_round = bought_round;
  g.purchased = purchased;
  g.xp = std::move(xp);
  g.modules = modules;
  return g;
}

TEST(UnitProgression, LevelsAtTheThresholds) {
  const std::vector<std::pair<int, int>> cases = {{0, 0},    {599, 0},  {600, 1},  {1799, 1},
                                                  {1800, 2}, {3599, 2}, {3600, 3}, {-5, 0}};
  for (const auto& [xp, level] : cases) EXPECT_EQ(up::level(xp), level) << xp;
}

TEST(UnitProgression, ModuleTextsInWorkshopOrder) {
  for (std::size_t i = 0; i < UPGRADE_MODULES.size(); ++i) {
    EXPECT_EQ(up::KEYS[i], module_key(UPGRADE_MODULES[i]));
    EXPECT_EQ(module_from_key(up::KEYS[i]), UPGRADE_MODULES[i]);
  }
  EXPECT_EQ(up::NAMES[0], "تدريع إضافي");
  EXPECT_EQ(up::HINTS[2], "رشاش مستقل ضد المشاة · مدى 207");
  EXPECT_NE(up::HINTS[2].find(std::to_string(up::SENTRY_REACH)), std::string_view::npos);
  EXPECT_FALSE(module_from_key("Armor"));
  EXPECT_FALSE(module_from_key(""));
}

// The extra weapons' fixed values, and the workshop texts that quote them
// (20 ticks make one second).
TEST(UnitProgression, ExtraWeaponsKeepTheValuesTheirHintsQuote) {
  EXPECT_EQ(up::SENTRY_DAMAGE, 12);
  EXPECT_EQ(up::SENTRY_REACH, 207);
  EXPECT_EQ(up::SENTRY_PERIOD, 18);
  EXPECT_EQ(up::DRONE_REPAIR, 3);
  EXPECT_EQ(up::DRONE_PERIOD, 20);
  EXPECT_EQ(up::MISSILE_DAMAGE, 60);
  EXPECT_EQ(up::MISSILE_VEHICLE_BONUS, 150);
  EXPECT_EQ(up::MISSILE_PERIOD, 20);
  const auto quotes = [](std::size_t index, const std::string& text) {
    return up::HINTS[index].find(text) != std::string_view::npos;
  };
  EXPECT_TRUE(quotes(3, std::to_string(up::DRONE_REPAIR) + " طاقة كل ثانية"));
  EXPECT_TRUE(quotes(4, std::to_string(up::MISSILE_DAMAGE) + " ضرر كل ثانية"));
  EXPECT_TRUE(quotes(4, "+" + std::to_string(up::MISSILE_VEHICLE_BONUS - 100) + "% ضد الآليات"));

  // The armour and training hints quote the effect table: a level-0 member
  // with both modules has +20 % hit points, +2 armour and +15 % damage.
  EXPECT_EQ(up::HINTS[0], "+20% طاقة و+2 درع");
  EXPECT_EQ(up::HINTS[1], "+15% ضرر السلاح الأساسي");
  const UnitSpec& row = roster::get_unit("forge_line");
  const MemberSpec both = up::effective(
      "forge_line", 0, modules_of({{upgrade_module::armor, 1}, {upgrade_module::training, 1}}));
  EXPECT_EQ(both.hp, row.hp * 120 / 100);
  EXPECT_EQ(both.armor, row.armor + 2);
  EXPECT_EQ(both.damage, row.damage * 115 / 100);
}

TEST(UnitProgression, EligibilityAndPrices) {
  struct Case {
    const char* id;
    std::vector<int> prices;  // armor, training, sentry, drone, missiles; 0 = not eligible
  };
  const std::vector<Case> cases = {
      {"aegis_rifle", {125, 150, 0, 0, 0}},     {"aegis_guardian", {200, 150, 300, 400, 0}},
      {"aegis_medic", {200, 0, 300, 400, 0}},   {"dune_mechanic", {125, 0, 0, 0, 0}},
      {"aegis_kestrel", {0, 0, 0, 0, 500}},     {"forge_hauler", {0, 0, 0, 0, 500}},
      {"forge_jet", {0, 0, 0, 0, 0}},           {"aegis_swift", {0, 0, 0, 0, 0}},
      {"dune_sapper", {0, 0, 0, 0, 0}},         {"aegis_mine", {0, 0, 0, 0, 0}},
      {"forge_watchtower", {0, 0, 0, 0, 0}},    {"field_wall", {0, 0, 0, 0, 0}},
      {"dune_income", {0, 0, 0, 0, 0}},         {"forge_healer", {0, 0, 0, 0, 0}},
      {"aegis_infiltrator", {125, 150, 0, 0, 0}}, {"dune_bike", {200, 150, 300, 400, 0}},
      {"no_such_unit", {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < UPGRADE_MODULES.size(); ++i) {
      EXPECT_EQ(up::price(c.id, up::KEYS[i]), c.prices[i]) << c.id << " " << up::KEYS[i];
      EXPECT_EQ(up::eligible(c.id, up::KEYS[i]), c.prices[i] > 0) << c.id << " " << up::KEYS[i];
    }
  }
  EXPECT_FALSE(up::eligible("aegis_rifle", "shield"));
  EXPECT_EQ(up::price("aegis_rifle", "shield"), 0);

  // Across the catalogue: missiles only for the two rotorcraft; armour for
  // exactly the mobile, non-air units that survive their attack.
  for (std::string_view id : roster::IDS) {
    const UnitSpec& row = roster::get_unit(id);
    EXPECT_EQ(up::eligible(id, upgrade_module::missiles), id == "aegis_kestrel" || id == "forge_hauler");
    EXPECT_EQ(up::eligible(id, upgrade_module::armor),
              !row.stationary && !row.suicide && row.category != unit_category::air)
        << id;
  }
}

TEST(UnitProgression, MemberCostAddsModulePrices) {
  EXPECT_EQ(up::member_cost(group_of("aegis_rifle", 1, 1, 1)), 225);
  EXPECT_EQ(up::member_cost(group_of("aegis_rifle", 4, 1, 0, {},
                                     modules_of({{upgrade_module::armor, 1}, {upgrade_module::training, 1}}))),
            500);
  // A module the unit cannot take adds nothing.
  EXPECT_EQ(up::member_cost(group_of("aegis_rifle", 1, 1, 1, {}, modules_of({{upgrade_module::sentry, 1}}))),
            225);
  EXPECT_EQ(up::member_cost(group_of("aegis_guardian", 1, 1, 1, {},
                                     modules_of({{upgrade_module::armor, 1},
                                                 {upgrade_module::training, 1},
                                                 {upgrade_module::sentry, 1},
                                                 {upgrade_module::drone, 1}}))),
            900 + 200 + 150 + 300 + 400);
  EXPECT_EQ(up::member_cost(group_of("no_such_unit", 1, 1, 1)), 0);
}

TEST(UnitProgression, EffectiveScalesOncePerMember) {
  struct Case {
    const char* id;
    int xp;
    ModuleRounds modules;
    int hp, damage, armor, rank;
  };
  const ModuleRounds armor = modules_of({{upgrade_module::armor, 1}});
  const ModuleRounds training = modules_of({{upgrade_module::training, 2}});
  const ModuleRounds both = modules_of({{upgrade_module::armor, 1}, {upgrade_module::training, 2}});
  const std::vector<Case> cases = {
      {"aegis_at", 0, {}, 145, 44, 0, 0},
      {"aegis_at", 600, {}, 159, 47, 0, 1},        // 145 * 110 / 100, 44 * 108 / 100
      {"aegis_at", 1800, {}, 174, 51, 0, 2},       // 145 * 120 / 100, 44 * 116 / 100
      {"aegis_at", 3600, training, 188, 61, 0, 3},  // 145 * 130 / 100, 44 * 139 / 100
      {"aegis_guardian", 0, armor, 732, 55, 10, 0},
      {"aegis_guardian", 1800, both, 854, 72, 10, 2},  // hp * 140 / 100, damage * 131 / 100
      {"aegis_guardian", 3600, armor, 915, 68, 10, 3},
      {"aegis_medic", 599, both, 324, 0, 4, 0},
  };
  for (const Case& c : cases) {
    const MemberSpec m = up::effective(c.id, c.xp, c.modules);
    EXPECT_EQ(m.hp, c.hp) << c.id << " " << c.xp;
    EXPECT_EQ(m.damage, c.damage) << c.id << " " << c.xp;
    EXPECT_EQ(m.armor, c.armor) << c.id << " " << c.xp;
    EXPECT_EQ(m.rank, c.rank) << c.id << " " << c.xp;
    EXPECT_EQ(m.xp, c.xp);
    EXPECT_EQ(m.modules, c.modules);
    EXPECT_EQ(m.reach, roster::get_unit(c.id).reach);
    EXPECT_EQ(m.id, c.id);
  }
  // The catalogue row itself never changes.
  EXPECT_EQ(roster::get_unit("aegis_guardian").hp, 610);
  EXPECT_TRUE(up::effective("nobody", 600, armor).empty());
}

TEST(UnitProgression, EnsureAndRecruitsKeepOneEntryPerMember) {
  ArmyGroup g = group_of("aegis_rifle", 3, 1, 3);
  EXPECT_FALSE(g.has_veterancy());
  up::ensure(g);
  EXPECT_EQ(g.xp, (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(g.has_veterancy());
  g.xp[0] = 700;
  up::ensure(g);
  EXPECT_EQ(g.xp, (std::vector<int>{700, 0, 0}));
  up::append_recruits(g, 2);
  EXPECT_EQ(g.xp, (std::vector<int>{700, 0, 0, 0, 0}));
  ArmyGroup fresh = group_of("aegis_rifle", 2, 1, 2);
  up::append_recruits(fresh, 1);
  EXPECT_EQ(fresh.xp, (std::vector<int>{0, 0, 0}));
}

TEST(UnitProgression, CompatibleAcrossRounds) {
  const auto with = [](ModuleRounds modules) { return group_of("aegis_guardian", 1, 1, 0, {}, modules); };
  const ArmyGroup a2 = with(modules_of({{upgrade_module::armor, 2}}));
  const ArmyGroup a3 = with(modules_of({{upgrade_module::armor, 3}}));
  const ArmyGroup none = with({});
  const ArmyGroup t2 = with(modules_of({{upgrade_module::training, 2}}));
  EXPECT_TRUE(up::compatible(a2, a3, 4));
  EXPECT_FALSE(up::compatible(a2, a3, 3));
  EXPECT_FALSE(up::compatible(a3, a2, 3));
  EXPECT_TRUE(up::compatible(a3, a3, 3));
  for (int round = 1; round <= 7; ++round) {
    EXPECT_FALSE(up::compatible(a2, none, round));
    EXPECT_FALSE(up::compatible(none, a2, round));
    EXPECT_FALSE(up::compatible(a2, t2, round));
    EXPECT_TRUE(up::compatible(none, none, round));
  }
}

TEST(UnitProgression, MergePutsVeteransFirst) {
  const ArmyGroup target = group_of("aegis_rifle", 3, 2, 1, {600, 700, 0});
  ArmyGroup source = group_of("aegis_rifle", 2, 1, 1, {1800, 0});
  source.cell = 9;
  ArmyGroup placed = target;
  placed.cell = 4;
  const auto merged = up::merge(placed, source, 3);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->xp, (std::vector<int>{600, 700, 1800, 0, 0}));
  EXPECT_EQ(merged->count, 5);
  EXPECT_EQ(merged->purchased, 2);
  EXPECT_EQ(merged->bought_round, 1);
  EXPECT_EQ(merged->cell, 4);

  // Groups without experience get it first; everything bought now stays last.
  const auto fresh = up::merge(group_of("aegis_rifle", 2, 3, 2), group_of("aegis_rifle", 1, 1, 0, {900}), 3);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->xp, (std::vector<int>{900, 0, 0}));
  EXPECT_EQ(fresh->purchased, 2);

  EXPECT_FALSE(up::merge(group_of("aegis_rifle", 70, 1, 0), group_of("aegis_rifle", 4, 1, 0), 2));
  EXPECT_TRUE(up::merge(group_of("aegis_rifle", 70, 1, 0), group_of("aegis_rifle", 3, 1, 0), 2));
  EXPECT_FALSE(up::merge(group_of("aegis_rifle", 1, 1, 0), group_of("aegis_at", 1, 1, 0), 2));
  EXPECT_FALSE(up::merge(group_of("aegis_mine", 1, 1, 0), group_of("aegis_mine", 1, 1, 0), 2));
  EXPECT_FALSE(up::merge(group_of("aegis_rifle", 1, 1, 0, {}, modules_of({{upgrade_module::armor, 2}})),
                         group_of("aegis_rifle", 1, 1, 0), 2));
}

TEST(UnitProgression, ValidReadsOutsideValuesStrictly) {
  const json base = {{"id", "aegis_rifle"}, {"cell", 0}, {"count", 2}, {"bought_round", 2}, {"purchased", 0}};
  const auto with = [&](json extra) {
    json g = base;
    for (auto& [key, value] : extra.items()) g[key] = value;
    return g;
  };
  struct Case {
    json group;
    bool expected;
    const char* why;
  };
  const std::vector<Case> cases = {
      {base, true, "no veterancy data"},
      {with({{"xp", json::array()}}), true, "empty list"},
      {with({{"xp", {0.0, 3600.0}}}), true, "integral floats, 3600 included"},
      {with({{"count", 3}, {"xp", {0.0, 600.0, 3600.0}}}), true, "one whole float per member"},
      {with({{"bought_round", 1.0}, {"modules", {{"armor", 1.0}}}}), true, "a module of round 1.0"},
      {with({{"count", 2.0}, {"xp", {1, 2}}}), true, "count as integral float"},
      {with({{"xp", {0.5, 0}}}), false, "fraction"},
      {with({{"xp", {3601, 0}}}), false, "above 3600"},
      {with({{"xp", {-1, 0}}}), false, "below 0"},
      {with({{"xp", {0}}}), false, "one entry short"},
      {with({{"xp", {true, 0}}}), false, "boolean"},
      {with({{"xp", {"0", 0}}}), false, "text"},
      {with({{"xp", json::object()}}), false, "xp no list"},
      {with({{"xp", nullptr}}), false, "xp null"},
      {with({{"id", "forge_watchtower"}, {"count", 1}, {"xp", {600}}}), false, "xp on an ineligible unit"},
      {with({{"id", "forge_watchtower"}, {"count", 1}, {"xp", {0}}}), true, "zeros on an ineligible unit"},
      {with({{"modules", {{"armor", 2}, {"training", 3.0}}}}), true, "modules in range"},
      {with({{"modules", {{"armor", 1}}}}), false, "bought before the group"},
      {with({{"modules", {{"armor", 4}}}}), false, "bought after the round"},
      {with({{"modules", {{"armor", true}}}}), false, "boolean round"},
      {with({{"modules", {{"armor", 2.5}}}}), false, "fractional round"},
      {with({{"modules", {{"sentry", 2}}}}), false, "ineligible key"},
      {with({{"modules", {{"shield", 2}}}}), false, "no such module"},
      {with({{"modules", json::array()}}), false, "modules no map"},
      {with({{"modules", {{"armor", 2}, {"training", 2}, {"sentry", 2}, {"drone", 2}, {"missiles", 2}}}}),
       false, "five modules"},
      {[&] {
         json g = with({{"modules", {{"armor", 1}}}});
         g.erase("bought_round");
         return g;
       }(),
       true, "absent bought round counts 1"},
      {with({{"count", true}}), false, "boolean count"},
      {json::array(), false, "no object"},
  };
  for (const Case& c : cases) EXPECT_EQ(up::valid(c.group, 3), c.expected) << c.why;

  // Each experience value, each module round and `integer` take whole
  // numbers: integers and floats without a fraction.
  for (const auto& probe : testing_support::number_probes(600, 0, 3600)) {
    EXPECT_EQ(up::valid(with({{"xp", {0, probe.value}}}), 3), probe.whole.has_value()) << probe.value.dump();
  }
  for (const auto& probe : testing_support::number_probes(2, 1, 3)) {
    const json group = with({{"bought_round", 1}, {"modules", {{"armor", probe.value}}}});
    EXPECT_EQ(up::valid(group, 3), probe.whole.has_value()) << probe.value.dump();
  }
  for (const auto& probe : testing_support::number_probes(3, 0, 7)) {
    EXPECT_EQ(up::integer(probe.value, 0, 7), probe.whole.has_value()) << probe.value.dump();
  }
  EXPECT_FALSE(up::integer(json(true), 0, 7));
  EXPECT_FALSE(up::integer(json(8), 0, 7));
  EXPECT_FALSE(up::integer(json("3"), 0, 7));
}

TEST(UnitProgression, RestoreNormalisesOrRefusesWhole) {
  const json base = {{"id", "aegis_guardian"}, {"cell", 3}, {"count", 2}, {"bought_round", 1}};
  const auto with = [&](json extra) {
    json g = base;
    for (auto& [key, value] : extra.items()) g[key] = value;
    return g;
  };

  const auto plain = up::restore(base, 2);
  ASSERT_TRUE(plain);
  ArmyGroup expected = group_of("aegis_guardian", 2, 1, 0);
  expected.cell = 3;
  EXPECT_EQ(*plain, expected);
  EXPECT_FALSE(plain->has_veterancy());

  const auto bought_now = up::restore(base, 1);
  ASSERT_TRUE(bought_now);
  EXPECT_EQ(bought_now->purchased, 2);

  const auto empty_xp = up::restore(with({{"xp", json::array()}}), 2);
  ASSERT_TRUE(empty_xp);
  EXPECT_EQ(empty_xp->xp, (std::vector<int>{0, 0}));

  const json stored = with({{"xp", {1.0, 600.0}}, {"modules", {{"drone", 2.0}}}, {"cell", -1.0}});
  const auto floats = up::restore(stored, 2);
  ASSERT_TRUE(floats);
  EXPECT_EQ(floats->xp, (std::vector<int>{1, 600}));
  EXPECT_EQ(floats->modules, modules_of({{upgrade_module::drone, 2}}));
  EXPECT_EQ(floats->cell, -1);
  // The count and every experience value are read as their whole numbers.
  for (const auto& probe : testing_support::number_probes(3, 1, 73)) {
    const json counted = {{"id", "aegis_rifle"}, {"cell", 0}, {"count", probe.value}, {"bought_round", 1}};
    const auto group = up::restore(counted, 2);
    EXPECT_EQ(group ? std::optional<std::int64_t>(group->count) : std::nullopt, probe.whole) << probe.value.dump();
  }
  for (const auto& probe : testing_support::number_probes(600, 0, 3600)) {
    const auto group = up::restore(with({{"id", "aegis_rifle"}, {"xp", {probe.value, 0}}}), 2);
    EXPECT_EQ(group ? std::optional<std::int64_t>(group->xp[0]) : std::nullopt, probe.whole) << probe.value.dump();
  }

  const auto modules_only = up::restore(with({{"modules", {{"armor", 1}}}}), 2);
  ASSERT_TRUE(modules_only);
  EXPECT_EQ(modules_only->xp, (std::vector<int>{0, 0}));

  const std::vector<std::pair<json, const char*>> refused = {
      {with({{"extra", 1}}), "unknown key"},
      {[&] {
         json g = base;
         g.erase("cell");
         return g;
       }(),
       "missing cell"},
      {with({{"id", "aegis_nobody"}}), "unknown id"},
      {with({{"id", 5}}), "id no text"},
      {with({{"cell", -2}}), "cell below -1"},
      {with({{"count", 0}}), "no members"},
      {with({{"count", 74}, {"xp", json::array()}}), "above the group limit"},
      {with({{"id", "forge_watchtower"}}), "two of a stationary unit"},
      {with({{"bought_round", 3}}), "bought after the round"},
      {with({{"bought_round", 0}}), "round 0"},
      {with({{"purchased", 2}}), "older group with all members bought now"},
      {with({{"purchased", -1}}), "negative purchases"},
      {with({{"purchased", 1.5}}), "fractional purchases"},
      {with({{"xp", {0.5, 0}}}), "invalid veterancy"},
      {with({{"count", false}}), "boolean count"},
      {json("group"), "no object"},
  };
  for (const auto& [group, why] : refused) EXPECT_FALSE(up::restore(group, 2)) << why;
  EXPECT_FALSE(up::restore(with({{"purchased", 1}}), 1)) << "group bought now with fewer purchases";
  EXPECT_TRUE(up::restore(with({{"purchased", 1}}), 2));
}

TEST(UnitProgression, StoredGroupsRoundTrip) {
  const ArmyGroup plain = group_of("dune_rover", 4, 2, 1);
  const json stored = up::to_json(plain);
  EXPECT_EQ(stored.dump(), R"({"bought_round":2,"cell":-1,"count":4,"id":"dune_rover","purchased":1})");
  EXPECT_EQ(up::restore(stored, 3), plain);

  ArmyGroup veteran = group_of("dune_rover", 2, 1, 0, {1800, 5}, modules_of({{upgrade_module::sentry, 2}}));
  veteran.cell = 7;
  const json vet_stored = up::to_json(veteran);
  EXPECT_EQ(vet_stored.dump(),
            R"({"bought_round":1,"cell":7,"count":2,"id":"dune_rover","modules":{"sentry":2},"purchased":0,"xp":[1800,5]})");
  EXPECT_EQ(up::restore(vet_stored, 3), veteran);
}

}  // namespace
}  // namespace brevanox
