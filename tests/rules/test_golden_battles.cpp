// Golden battles: fixed set-ups (tests/rules/golden/<name>.json, the battle
// runner's set-up format) fought to their end, with the state hash every
// HASH_EVERY ticks and the final results compared to <name>.expected.json.
// Any change to how a battle plays out fails here; scripts/update_goldens.sh
// rewrites the expected files when such a change is meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/package.h"
#include "rules/battle_setup.h"
#include "rules/battle_sim.h"
#include "rules/battlefields.h"
#include "rules/roster.h"

namespace brevanox {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The runner's `--hash-every` for the goldens; scripts/cross_check.sh uses the same.
constexpr int HASH_EVERY = 10;
constexpr const char* UPDATE_VARIABLE = "BREVANOX_UPDATE_GOLDENS";

// Maps read their manifests once, on first use: the package root must be set
// before any set-up is read, hence here and not in a fixture.
fs::path _golden_dir() {
  static const bool root_set = (package::set_root(BREVANOX_ASSET_ROOT), true);
  (void)root_set;
  return fs::path(BREVANOX_SOURCE_DIR) / "tests" / "rules" / "golden";
}

bool _is_setup(const fs::path& p) {
  const std::string name = p.filename().string();
  return p.extension() == ".json" && !name.ends_with(".expected.json");
}

std::vector<std::string> _golden_names() {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(_golden_dir())) {
    if (e.is_regular_file() && _is_setup(e.path())) names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string _read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string _hash_line(const battle_sim& battle) {
  char line[40];
  std::snprintf(line, sizeof line, "%d %016" PRIx64, battle.tick(), battle.state_hash());
  return line;
}

// The battle fought to its end, as the expected file holds it. Hashes are
// taken where the runner prints them: at the start, every HASH_EVERY ticks
// while the battle runs, and once at the end.
json _fight(const BattleSetup& s) {
  auto battle = battle_sim::create(s.armies, s.format, s.map, s.seconds, s.teams);
  if (!battle) return json{{"refused", true}};
  json hashes = json::array({_hash_line(*battle)});
  while (!battle->finished()) {
    battle->step();
    if (battle->tick() % HASH_EVERY == 0 && !battle->finished()) hashes.push_back(_hash_line(*battle));
  }
  hashes.push_back(_hash_line(*battle));

  json report = json::array();
  for (const RoundStatsRow& r : battle->report()) {
    report.push_back({{"alive", r.alive}, {"total", r.total}, {"hp", r.hp}, {"max_hp", r.max_hp},
                      {"damage", r.damage}, {"healing", r.healing}, {"kills", r.kills},
                      {"kill_reward", r.kill_reward}, {"building_income", r.building_income}});
  }
  json experience = json::array();
  for (const auto& seat : battle->experience()) {
    json groups = json::array();
    for (const GroupExperience& g : seat) groups.push_back({{"id", g.id}, {"xp", g.xp}});
    experience.push_back(std::move(groups));
  }
  return json{{"hash_every", HASH_EVERY},       {"units", battle->units().size()},
              {"tick", battle->tick()},         {"winner", battle->winner()},
              {"report", std::move(report)},    {"kill_rewards", battle->kill_rewards()},
              {"income", battle->income()},     {"experience", std::move(experience)},
              {"hashes", std::move(hashes)}};
}

// Where two runs part: the first hash line that differs, then every other key.
std::string _difference(const json& expected, const json& actual) {
  std::ostringstream out;
  const json& eh = expected.value("hashes", json::array());
  const json& ah = actual.value("hashes", json::array());
  for (std::size_t i = 0; i < std::max(eh.size(), ah.size()); ++i) {
    const std::string e = i < eh.size() ? eh[i].get<std::string>() : "(none)";
    const std::string a = i < ah.size() ? ah[i].get<std::string>() : "(none)";
    if (e != a) {
      out << "first differing hash line #" << i << ": expected \"" << e << "\", got \"" << a << "\"\n";
      break;
    }
  }
  for (const auto& [key, value] : actual.items()) {
    if (key == "hashes") continue;
    if (!expected.contains(key) || expected[key] != value) {
      out << key << ": expected " << (expected.contains(key) ? expected[key].dump() : "(none)") << "\n"
          << std::string(key.size(), ' ') << "       got " << value.dump() << "\n";
    }
  }
  return out.str();
}

class GoldenBattle : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenBattle, PlaysAsRecorded) {
  const fs::path setup_path = _golden_dir() / (GetParam() + ".json");
  const fs::path expected_path = _golden_dir() / (GetParam() + ".expected.json");
  std::string why;
  const std::optional<BattleSetup> setup = battle_setup::parse(_read(setup_path), &why);
  ASSERT_TRUE(setup) << setup_path << ": " << why;
  const json actual = _fight(*setup);
  ASSERT_FALSE(actual.contains("refused")) << setup_path << ": the battle cannot be fought";

  if (std::getenv(UPDATE_VARIABLE) != nullptr) {
    std::ofstream(expected_path, std::ios::binary) << actual.dump(1) << "\n";
    GTEST_SKIP() << "rewrote " << expected_path;
  }
  ASSERT_TRUE(fs::exists(expected_path)) << expected_path << " is missing; run scripts/update_goldens.sh";
  const json expected = json::parse(_read(expected_path), nullptr, false);
  ASSERT_FALSE(expected.is_discarded()) << expected_path << " is not JSON";
  EXPECT_TRUE(expected == actual) << GetParam() << " plays differently:\n"
                                  << _difference(expected, actual)
                                  << "If the change is meant, run scripts/update_goldens.sh and review the diff.";
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenBattle, ::testing::ValuesIn(_golden_names()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// Every expected file belongs to a set-up, so a removed golden leaves nothing stale.
TEST(GoldenSet, EveryExpectedFileHasItsSetUp) {
  for (const fs::directory_entry& e : fs::directory_iterator(_golden_dir())) {
    const std::string name = e.path().filename().string();
    if (!name.ends_with(".expected.json")) continue;
    const std::string stem = name.substr(0, name.size() - std::string(".expected.json").size());
    EXPECT_TRUE(fs::exists(_golden_dir() / (stem + ".json"))) << name << " has no set-up";
  }
}

// The set covers every format, every kind of map and every kind of unit
// behaviour the battle has, so none of them can change unnoticed.
TEST(GoldenSet, CoversEveryFormatMapKindAndUnitBehaviour) {
  std::set<std::string> seen;
  for (const std::string& name : _golden_names()) {
    const auto setup = battle_setup::parse(_read(_golden_dir() / (name + ".json")));
    ASSERT_TRUE(setup) << name;
    seen.insert("format " + setup->format);
    switch (battlefields::kind(setup->map)) {
      case battlefields::Kind::plain: seen.insert("map plain"); break;
      case battlefields::Kind::legacy: seen.insert("map legacy"); break;
      case battlefields::Kind::supplied: seen.insert("map image"); break;
      case battlefields::Kind::triangular_older: seen.insert("map triangular41"); break;
      case battlefields::Kind::triangular_current: seen.insert("map triangular42"); break;
      case battlefields::Kind::unknown: break;
    }
    for (const auto& army : setup->armies) {
      for (const ArmyGroup& g : army) {
        const UnitSpec& u = roster::get_unit(g.id);
        if (u.wall) seen.insert("wall");
        if (u.mine) seen.insert("mine");
        if (u.stationary && !u.wall && !u.mine && u.income == 0 && u.heal == 0) seen.insert("turret");
        if (u.income > 0) seen.insert("income");
        if (u.ambush) seen.insert("ambush");
        if (u.heal > 0) seen.insert(u.stationary ? "area healer" : "healer");
        if (u.suicide) seen.insert("suicide");
        if (u.artillery) seen.insert("artillery");
        if (u.splash > 0) seen.insert("splash");
        if (u.category == unit_category::air) seen.insert("air");
        if (!g.xp.empty() && *std::max_element(g.xp.begin(), g.xp.end()) > 0) seen.insert("veterans");
        for (const auto& [module, round] : g.modules.entries()) seen.insert("module " + std::string(module_key(module)));
      }
    }
  }
  for (const char* wanted :
       {"format duel", "format ffa3", "format ffa4", "format teams", "map plain", "map legacy", "map image",
        "map triangular41", "map triangular42", "wall", "mine", "turret", "income", "ambush", "healer",
        "area healer", "suicide", "artillery", "splash", "air", "veterans", "module armor", "module training",
        "module sentry", "module drone", "module missiles"}) {
    EXPECT_TRUE(seen.count(wanted)) << "no golden battle has: " << wanted;
  }
}

}  // namespace
}  // namespace brevanox
