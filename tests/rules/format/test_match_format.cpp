#include "rules/format/match_format.h"
#include "rules/maps/battlefields.h"
#include "rules/format/round_duration.h"

#include <limits>

#include <gtest/gtest.h>
#include "support_maps.h"
#include "support_numbers.h"

namespace brevanox {
namespace {

using nlohmann::json;

TEST(MatchFormat, SeatsAndDefaultTeams) {
  EXPECT_EQ(match_format::count("duel"), 2);
  EXPECT_EQ(match_format::count("ffa3"), 3);
  EXPECT_EQ(match_format::count("ffa4"), 4);
  EXPECT_EQ(match_format::count("teams"), 4);
  EXPECT_EQ(match_format::count(""), 4);
  EXPECT_EQ(match_format::count("nonsense"), 4);
  EXPECT_EQ(match_format::teams("duel"), (std::vector<int>{0, 1}));
  EXPECT_EQ(match_format::teams("ffa3"), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(match_format::teams("teams"), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(match_format::teams("other"), (std::vector<int>{0, 1, 2, 3}));
}

TEST(MatchFormat, ValidTeams) {
  struct Case {
    const char* format;
    const char* teams;
    bool require_opponents;
    bool valid;
  };
  const Case cases[] = {
      {"duel", "[0, 1]", true, true},
      {"duel", "[0.0, 1.0]", true, true},
      {"duel", "[1, 0]", true, false},
      {"duel", "[0, 1, 2]", true, false},
      {"duel", "[false, true]", true, false},
      {"duel", "[0, true]", true, false},
      {"duel", "[\"0\", 1]", true, false},
      {"duel", "{\"a\": 0, \"b\": 1}", true, false},
      {"duel", "null", true, false},
      {"teams", "[0, 0, 1, 1]", true, true},
      {"teams", "[0, 1, 0, 1]", true, false},
      {"ffa3", "[0, 1, 2]", true, true},
      {"ffa3", "[0, 1, 1]", true, false},
      {"ffa4", "[2, 2, 2, 2]", true, false},
      {"ffa4", "[2, 2, 2, 2]", false, true},
      {"ffa4", "[0, 1, 1, 3]", true, true},
      {"ffa4", "[0, 1, 1, 4]", true, false},
      {"ffa4", "[0, 1, 1, -1]", true, false},
      {"ffa4", "[0, 1, 1, 1.5]", true, false},
      {"ffa4", "[0, 1, 1, 1.5]", false, false},
      {"ffa4", "[0, 1, 2]", false, false},
      {"ffa4", "[0, 1, 1, 18446744073709551615]", true, false},
      {"ffa4", "[0, 1, 1, 1e300]", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_format::valid_teams(c.format, json::parse(c.teams), c.require_opponents), c.valid)
        << c.format << " " << c.teams << " " << c.require_opponents;
  }
  EXPECT_FALSE(match_format::valid_teams("ffa4", json(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_FALSE(
      match_format::valid_teams("ffa4", json::array({0, std::numeric_limits<double>::infinity(), 1, 1})));
  // Every entry is a whole number below the seat count.
  for (const auto& probe : testing_support::number_probes(2, 0, 3)) {
    EXPECT_EQ(match_format::valid_teams("ffa4", json::array({0, 1, 1, probe.value})), probe.whole.has_value())
        << probe.value.dump();
  }
  // Typed lists from inside the program convert to the same check.
  EXPECT_TRUE(match_format::valid_teams("teams", std::vector<int>{0, 0, 1, 1}));
}

TEST(MatchFormat, TitlesAndColours) {
  EXPECT_EQ(match_format::title("ffa3"), "ثلاثي · كل لاعب لنفسه");
  EXPECT_EQ(match_format::title("teams"), "2 ضد 2 · مباراة محفوظة");
  EXPECT_EQ(match_format::title("nope"), "");
  EXPECT_EQ(match_format::selectable_titles(),
            (std::vector<std::string_view>{"1 ضد 1", "ثلاثي · كل لاعب لنفسه", "لعب رباعي · اختر فريقك"}));
  EXPECT_EQ(match_format::COLORS[2], "b6a0ee");
}

TEST(MatchFormat, PlainFieldGeometry) {
  struct Case {
    const char* format;
    int cell;
    int owner;
    FieldPoint point;
  };
  const Case cases[] = {
      {"duel", 0, 0, {100, 510}},     {"duel", 24, 1, {900, 70}},  {"duel", 7, 0, {500, 590}},
      {"ffa3", 0, 2, {500, 480}},     {"ffa4", 7, 3, {1050, 400}}, {"ffa4", 0, 2, {150, 480}},
      {"teams", 24, 1, {1250, 1140}}, {"ffa3", 3, 0, {450, 820}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_format::spawn(c.format, c.cell, c.owner), c.point)
        << c.format << " " << c.cell << " " << c.owner;
  }
  EXPECT_EQ(match_format::bounds("duel"), (FieldPoint{1000, 900}));
  EXPECT_EQ(match_format::bounds("ffa3"), (FieldPoint{1400, 1300}));
  EXPECT_EQ(match_format::bounds("teams"), (FieldPoint{1400, 1300}));
}

TEST(MatchFormat, MapsGoToTheCatalogue) {
  EXPECT_EQ(match_format::bounds(*testing_support::packaged_maps(), "duel", "military_base"), (FieldPoint{1400, 1200}));
  EXPECT_EQ(match_format::bounds(*testing_support::packaged_maps(), "ffa4", "military_base"), (FieldPoint{1900, 1700}));
  EXPECT_EQ(match_format::spawn(*testing_support::packaged_maps(), "duel", 9, 0, "swamp"), battlefields::spawn(*testing_support::packaged_maps(), "duel", 9, 0, "swamp"));
  EXPECT_EQ(match_format::spawn(*testing_support::packaged_maps(), "duel", 9, 0, "swamp"), (FieldPoint{271, 874}));
}

// A round length is a whole number that is a preset: 180.0 is 180.
TEST(RoundDuration, ValidAndNormalizeTakeWholeNumbersThatArePresets) {
  for (const auto& probe : testing_support::number_probes(180, 45, 300)) {
    EXPECT_EQ(round_duration::valid(probe.value), probe.whole.has_value()) << probe.value.dump();
    EXPECT_EQ(round_duration::normalize(probe.value, 7), probe.whole.value_or(7)) << probe.value.dump();
  }
  const std::pair<json, bool> others[] = {
      {90, false},     {90.0, false},   {44.999999, false}, {false, false}, {json::array({45}), false},
      {-45, false},    {0, false},      {-0.0, false},      {std::numeric_limits<double>::infinity(), false},
      {60.0, true},    {120.0, true},   {json(18446744073709551615ull), false},
  };
  for (const auto& [value, valid] : others) EXPECT_EQ(round_duration::valid(value), valid) << value.dump();
}

TEST(RoundDuration, NormalizeAndLabel) {
  EXPECT_EQ(round_duration::normalize(90), 120);
  EXPECT_EQ(round_duration::normalize(90, 45), 45);
  EXPECT_EQ(round_duration::normalize(180.0), 180);
  EXPECT_EQ(round_duration::normalize("60", round_duration::OFFLINE), 45);
  EXPECT_EQ(round_duration::normalize(true, 7), 7);
  EXPECT_EQ(round_duration::label(60), "دقيقة واحدة");
  EXPECT_EQ(round_duration::label(45), "٤٥ ثانية");
  EXPECT_EQ(round_duration::label(300), "٥ دقائق");
  EXPECT_EQ(round_duration::label(91), "دقيقتان");
  EXPECT_EQ(round_duration::label("garbage"), "دقيقتان");
}

}  // namespace
}  // namespace brevanox
