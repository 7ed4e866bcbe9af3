// The profile's records and checks that other modules share: the level
// curve, names, match keys, the record, the public card and the snapshot.
#include "shell/core/player_profile.h"
#include "support_numbers.h"
#include "support_profile_pictures.h"

#include "platform/core/compact_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brevanox {
namespace {

using nlohmann::json;

json _record() {
  return json{{"version", 1},         {"display_name", "قائد جديد"}, {"avatar_id", "forge_line"},
              {"photo", ""},          {"xp", 250},                   {"player_id", "0123456789abcdef0123456789abcdef"},
              {"muted_emotes", true}, {"completed_matches", 3},      {"wins", 2},
              {"recent_matches", {"local:ab", "online:cd:1"}}};
}

TEST(PlayerProfileLevel, CurveMatchesTheTable) {
  struct Case {
    std::int64_t xp;
    int level;
    std::int64_t current;
    std::int64_t required;
  };
  for (const Case c : {Case{0, 1, 0, 100}, Case{100, 2, 0, 150}, Case{249, 2, 149, 150}, Case{250, 3, 0, 200},
                       Case{2700, 10, 0, 550}, Case{252449, 99, 4999, 5000}, Case{252450, 100, 0, 0},
                       Case{-5, 1, 0, 100}, Case{999999, 100, 0, 0}}) {
    const auto p = PlayerProfile::progress_of(c.xp);
    EXPECT_EQ(p.level, c.level) << c.xp;
    EXPECT_EQ(p.current, c.current) << c.xp;
    EXPECT_EQ(p.required, c.required) << c.xp;
  }
  EXPECT_DOUBLE_EQ(PlayerProfile::progress_of(252450).ratio, 1.0);
  EXPECT_DOUBLE_EQ(PlayerProfile::progress_of(249).ratio, 149.0 / 150.0);
}

TEST(PlayerProfileChecks, Names) {
  struct Case {
    std::string name;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{
           {"قائد جديد", true},
           {"ab", true},
           {"a", false},
           {std::string(24, 'x'), true},
           {std::string(25, 'x'), false},
           {"قائدقائدقائدقائدقائدقائد", true},  // 24 code points, 48 bytes
           {" ab", false},
           {"ab ", false},
           {"a\tb", false},
           {"a<b", false},
           {"a]b", false},
           {"a\u00adb", false},
           {"a\u061cb", false},
           {"a\u200fb", false},
           {"a\u202eb", false},
           {"a\ufeffb", false},
           {"a\uffffb", false},
           {"a\xf0\x9f\xbf\xbe", false},  // U+1FFFE
           {"a\u00a0b", true},  // spaces beyond U+0020 are allowed anywhere
           {"\u00a0ab", true},
           {"ab\u00a0", true},
           {"\u3000\u3000", true},
           {"ab\u2007", true},
           {"\u1680ab", true},
           {"ab\u202f", true},
           {"\u205fab", true},
           {"ab\x1f", false},  // a control is refused at the edge too
           {"\x7f" "ab", false},
           {"a\xed\xa0\x80", false},  // an encoded surrogate is not UTF-8
           {"a\xc0\xaf" "b", false},  // overlong
       }) {
    EXPECT_EQ(PlayerProfile::valid_name(c.name), c.ok) << c.name;
  }
}

TEST(PlayerProfileChecks, IdsKeysAndWholeNumbers) {
  EXPECT_TRUE(PlayerProfile::_valid_id("0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(PlayerProfile::_valid_id(std::string(32, '0')));
  EXPECT_FALSE(PlayerProfile::_valid_id("0123456789ABCDEF0123456789abcdef"));
  EXPECT_FALSE(PlayerProfile::_valid_id("0123456789abcdef0123456789abcde"));
  EXPECT_TRUE(PlayerProfile::valid_match_key("!"));
  EXPECT_TRUE(PlayerProfile::valid_match_key(std::string(128, '~')));
  EXPECT_FALSE(PlayerProfile::valid_match_key(std::string(129, 'a')));
  EXPECT_FALSE(PlayerProfile::valid_match_key(""));
  EXPECT_FALSE(PlayerProfile::valid_match_key("local: x"));
  EXPECT_FALSE(PlayerProfile::valid_match_key("local:\x7f"));
  EXPECT_TRUE(PlayerProfile::_whole_number(json(7.0), 1, 100));
  EXPECT_FALSE(PlayerProfile::_whole_number(json(true), 0, 1));
  EXPECT_FALSE(PlayerProfile::_whole_number(json("7"), 0, 10));
}

TEST(PlayerProfileRecord, EveryBadValueRefusesTheWholeRecord) {
  ASSERT_TRUE(ProfileRecord::from_json(_record()));
  auto as_float = _record();
  as_float["version"] = 1.0;
  as_float["xp"] = 250.0;
  const auto read = ProfileRecord::from_json(as_float);
  ASSERT_TRUE(read);
  EXPECT_EQ(compact_dump(read->to_json()), compact_dump(_record())) << "whole numbers print without a fraction";

  struct Case {
    const char* key;
    json value;
  };
  for (const Case& c : std::vector<Case>{
           {"version", 2},
           {"version", 1.5},
           {"extra", 1},
           {"xp", 252451},
           {"xp", -1},
           {"wins", 4},
           {"completed_matches", 1000001},
           {"muted_emotes", 0},
           {"recent_matches", {"local:a b"}},
           {"recent_matches", {"local:a", "local:a"}},
           {"recent_matches", json::array({1})},
           {"photo", "AAAA"},
           {"avatar_id", "tank"},
           {"display_name", "x"},
           {"player_id", std::string(32, '0')},
       }) {
    auto value = _record();
    value[c.key] = c.value;
    EXPECT_FALSE(ProfileRecord::from_json(value)) << c.key << " = " << c.value.dump();
  }
  std::vector<std::string> many;
  for (int i = 0; i < 129; ++i) many.push_back("k" + std::to_string(i));
  auto too_many = _record();
  too_many["recent_matches"] = many;
  EXPECT_FALSE(ProfileRecord::from_json(too_many));
  auto missing = _record();
  missing.erase("wins");
  EXPECT_FALSE(ProfileRecord::from_json(missing));
  auto with_photo = _record();
  with_photo["photo"] = profile_test::photo_string();
  EXPECT_TRUE(ProfileRecord::from_json(with_photo));
}

// The record's and the card's numbers are whole numbers: 1.0 counts as 1.
TEST(PlayerProfileRecord, NumbersAreWholeNumbers) {
  for (const auto& probe : testing_support::number_probes(250, 0, PlayerProfile::MAX_XP)) {
    auto value = _record();
    value["xp"] = probe.value;
    const auto record = ProfileRecord::from_json(value);
    EXPECT_EQ(record ? std::optional(record->xp) : std::nullopt, probe.whole) << probe.value.dump();
  }
  for (const auto& probe : testing_support::number_probes(7, 1, PlayerProfile::MAX_LEVEL)) {
    const json card{{"name", "قائد"}, {"avatar", "dune_ghost"}, {"photo", ""}, {"level", probe.value}};
    EXPECT_EQ(PlayerProfile::validate_card(card), probe.whole.has_value()) << probe.value.dump();
  }
}

TEST(PlayerProfileRecord, CardsAndSnapshots) {
  const json card{{"name", "قائد"}, {"avatar", "dune_ghost"}, {"photo", ""}, {"level", 7.0}};
  EXPECT_TRUE(PlayerProfile::validate_card(card));
  for (const json& level : {json(0), json(101), json(5.5), json("7"), json(nullptr)}) {
    auto bad = card;
    bad["level"] = level;
    EXPECT_FALSE(PlayerProfile::validate_card(bad)) << level.dump();
  }
  auto extra = card;
  extra["seat"] = 1;
  EXPECT_FALSE(PlayerProfile::validate_card(extra));
  EXPECT_FALSE(PlayerProfile::validate_card(json::array()));

  auto snapshot = _record();
  EXPECT_FALSE(PlayerProfile::valid_snapshot(snapshot)) << "it carries player_id";
  snapshot.erase("player_id");
  EXPECT_TRUE(PlayerProfile::valid_snapshot(snapshot));
  snapshot["xp"] = 252451;
  EXPECT_FALSE(PlayerProfile::valid_snapshot(snapshot));
}

}  // namespace
}  // namespace brevanox
