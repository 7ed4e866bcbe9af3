// Golden battles and matches. Battles: fixed set-ups (tests/rules/golden/
// <name>.json, the battle runner's set-up format) fought to their end, with
// the state hash every HASH_EVERY ticks and the final results compared to
// <name>.expected.json. Matches (golden/matches/<name>.json, the match
// runner's options): whole seeded matches of computer seats, every round's
// battle hashes, report and session hash compared the same way.
// Any change to how a battle or a match plays out fails here;
// scripts/update_goldens.sh rewrites the expected files when it is meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/battle/battle_setup.h"
#include "rules/battle/battle_sim.h"
#include "rules/maps/battlefields.h"
#include "rules/session/match_autoplay.h"
#include "rules/session/match_session.h"
#include "rules/catalogue/roster.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"
#include "support_maps.h"

namespace brevanox {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The runner's `--hash-every` for the goldens; scripts/cross_check.sh uses the same.
constexpr int HASH_EVERY = 10;
constexpr const char* UPDATE_VARIABLE = "BREVANOX_UPDATE_GOLDENS";

fs::path _golden_dir() {
  return fs::path(BREVANOX_SOURCE_DIR) / "tests" / "rules" / "golden";
}

bool _is_setup(const fs::path& p) {
  const std::string name = p.filename().string();
  return p.extension() == ".json" && !name.ends_with(".expected.json");
}

fs::path _match_dir() { return _golden_dir() / "matches"; }

std::vector<std::string> _names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && _is_setup(e.path())) names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> _golden_names() { return _names_in(_golden_dir()); }
std::vector<std::string> _match_names() { return _names_in(_match_dir()); }

// Without the packaged manifests the maps would silently lose their props,
// layouts and anchors, and every map golden would fight another battle.
std::string _package_faults() {
  return testing_support::packaged_maps()->sizes_error() + testing_support::packaged_maps()->image_layouts_error() + testing_support::packaged_maps()->three_player_layouts_error();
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
json _step_to_end(battle_sim& battle) {
  json hashes = json::array({_hash_line(battle)});
  while (!battle.finished()) {
    battle.step();
    if (battle.tick() % HASH_EVERY == 0 && !battle.finished()) hashes.push_back(_hash_line(battle));
  }
  hashes.push_back(_hash_line(battle));
  return hashes;
}

json _report(const battle_sim& battle) {
  json report = json::array();
  for (const RoundStatsRow& r : battle.report()) {
    report.push_back({{"alive", r.alive}, {"total", r.total}, {"hp", r.hp}, {"max_hp", r.max_hp},
                      {"damage", r.damage}, {"healing", r.healing}, {"kills", r.kills},
                      {"kill_reward", r.kill_reward}, {"building_income", r.building_income}});
  }
  return report;
}

// A golden battle's whole expected record.
json _fight(const BattleSetup& s) {
  auto battle = battle_sim::create(testing_support::packaged_maps(), s.armies, s.format, s.map, s.seconds, s.teams);
  if (!battle) return json{{"refused", true}};
  json hashes = _step_to_end(*battle);
  json report = _report(*battle);
  json experience = json::array();
  for (const auto& seat : battle->experience()) {
    json groups = json::array();
    for (const GroupExperience& g : seat) groups.push_back({{"id", g.id}, {"xp", g.xp}});
    experience.push_back(std::move(groups));
  }
  return json{{"hash_every", HASH_EVERY},
              {"units", battle->units().size()},
              {"tick", battle->tick()},
              {"winner", battle->winner()},
              {"resolving", battle->resolving()},
              {"report", std::move(report)},
              {"kill_rewards", battle->kill_rewards()},
              {"income", battle->income()},
              {"experience", std::move(experience)},
              {"hashes", std::move(hashes)}};
}

// The options of a golden match, as the match runner takes them; every key
// present, nothing else.
struct MatchSetup {
  std::int64_t seed = 1;
  std::string format;
  std::string map;
  std::string rules;
  std::int64_t cash = 5000;
  int seconds = 45;
  bool rewards = true;
  bool walls = true;
};

std::optional<MatchSetup> _read_match(const fs::path& p) {
  const json v = json::parse(_read(p), nullptr, false);
  static const std::set<std::string> KEYS = {"seed",    "format",  "map",    "rules",
                                             "cash",    "seconds", "rewards", "walls"};
  if (!v.is_object() || v.size() != KEYS.size()) return std::nullopt;
  for (const auto& [key, value] : v.items()) {
    if (!KEYS.count(key)) return std::nullopt;
  }
  for (const char* key : {"seed", "cash", "seconds"}) {
    if (!v.at(key).is_number_integer()) return std::nullopt;
  }
  for (const char* key : {"format", "map", "rules"}) {
    if (!v.at(key).is_string()) return std::nullopt;
  }
  if (!v.at("rewards").is_boolean() || !v.at("walls").is_boolean()) return std::nullopt;
  MatchSetup m;
  m.seed = v.at("seed").get<std::int64_t>();
  m.format = v.at("format").get<std::string>();
  m.map = v.at("map").get<std::string>();
  m.rules = v.at("rules").get<std::string>();
  m.cash = v.at("cash").get<std::int64_t>();
  m.seconds = v.at("seconds").get<int>();
  m.rewards = v.at("rewards").get<bool>();
  m.walls = v.at("walls").get<bool>();
  return m;
}

std::string _hex(std::uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// A whole match of computer seats, played as the match runner plays it.
json _play(const MatchSetup& m) {
  const std::string map = triangular_maps42::resolve(m.map, m.format);
  match_session session(testing_support::packaged_maps(), m.seed, m.rules, m.format, m.rewards, m.walls, m.cash, map, m.seconds);
  json out = {{"battlefield", session.state().battlefield}, {"start_hash", _hex(session.state_hash())}};
  if (!match_autoplay::choose_factions(session)) return json{{"refused", "faction choice"}};
  out["factions"] = session.state().factions;
  json rounds = json::array();
  while (session.state().phase != "complete") {
    const int round = session.state().round_number;
    if (!match_autoplay::prepare_round(session)) return json{{"refused", "round " + std::to_string(round)}};
    auto battle = match_autoplay::make_battle(session);
    if (!battle) return json{{"refused", "battle of round " + std::to_string(round)}};
    json fought = {{"round", round}, {"units", battle->units().size()}, {"hashes", _step_to_end(*battle)},
                   {"winner", battle->winner()}, {"report", _report(*battle)}};
    if (!match_autoplay::finish_round(session, *battle)) {
      return json{{"refused", "result of round " + std::to_string(round)}};
    }
    fought["session_hash"] = _hex(session.state_hash());
    fought["phase"] = session.state().phase;
    fought["cash"] = session.state().cash;
    fought["wins"] = session.state().wins;
    fought["money_conserved"] = session.money_conserved();
    rounds.push_back(std::move(fought));
  }
  out["rounds"] = std::move(rounds);
  out["match_winner"] = session.match_winner();
  return out;
}

// Where two runs part: the first hash line that differs, then every other
// key; a list of rounds is followed into its first differing round.
std::string _difference(const json& expected, const json& actual, const std::string& at = "") {
  std::ostringstream out;
  const json& eh = expected.value("hashes", json::array());
  const json& ah = actual.value("hashes", json::array());
  for (std::size_t i = 0; i < std::max(eh.size(), ah.size()); ++i) {
    const std::string e = i < eh.size() ? eh[i].get<std::string>() : "(none)";
    const std::string a = i < ah.size() ? ah[i].get<std::string>() : "(none)";
    if (e != a) {
      out << at << "first differing hash line #" << i << ": expected \"" << e << "\", got \"" << a << "\"\n";
      break;
    }
  }
  for (const auto& [key, value] : actual.items()) {
    if (key == "hashes" || (expected.contains(key) && expected[key] == value)) continue;
    if (key == "rounds" && expected.contains(key) && expected[key].is_array()) {
      const json& er = expected[key];
      for (std::size_t i = 0; i < std::max(er.size(), value.size()); ++i) {
        if (i >= er.size() || i >= value.size()) {
          out << at << "rounds: expected " << er.size() << ", got " << value.size() << "\n";
          break;
        }
        if (er[i] != value[i]) {
          out << _difference(er[i], value[i], at + "round #" + std::to_string(i + 1) + ": ");
          break;
        }
      }
      continue;
    }
    out << at << key << ": expected " << (expected.contains(key) ? expected[key].dump() : "(none)") << "\n"
        << at << std::string(key.size(), ' ') << "       got " << value.dump() << "\n";
  }
  return out.str();
}

// Compares with the expected file, or rewrites it when the update switch is set.
void _check(const fs::path& expected_path, const json& actual, const std::string& name) {
  if (std::getenv(UPDATE_VARIABLE) != nullptr) {
    std::ofstream(expected_path, std::ios::binary) << actual.dump(1) << "\n";
    GTEST_SKIP() << "rewrote " << expected_path;
  }
  ASSERT_TRUE(fs::exists(expected_path)) << expected_path << " is missing; run scripts/update_goldens.sh";
  const json expected = json::parse(_read(expected_path), nullptr, false);
  ASSERT_FALSE(expected.is_discarded()) << expected_path << " is not JSON";
  EXPECT_TRUE(expected == actual) << name << " plays differently:\n"
                                  << _difference(expected, actual)
                                  << "If the change is meant, run scripts/update_goldens.sh and review the diff.";
}

std::string _param_name(const ::testing::TestParamInfo<std::string>& p) { return p.param; }

class GoldenBattle : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenBattle, PlaysAsRecorded) {
  ASSERT_EQ(_package_faults(), "") << "build the package first (target package_assets)";
  const fs::path setup_path = _golden_dir() / (GetParam() + ".json");
  std::string why;
  const std::optional<BattleSetup> setup = battle_setup::parse(*testing_support::packaged_maps(), _read(setup_path), &why);
  ASSERT_TRUE(setup) << setup_path << ": " << why;
  const json actual = _fight(*setup);
  ASSERT_FALSE(actual.contains("refused")) << setup_path << ": the battle cannot be fought";
  _check(_golden_dir() / (GetParam() + ".expected.json"), actual, GetParam());
}

// The worker count shares out work whose results do not depend on it: the
// same battle tick by tick on one, two and seven threads.
TEST_P(GoldenBattle, SameOnEveryThreadCount) {
  ASSERT_EQ(_package_faults(), "") << "build the package first (target package_assets)";
  std::string why;
  const std::optional<BattleSetup> s =
      battle_setup::parse(*testing_support::packaged_maps(), _read(_golden_dir() / (GetParam() + ".json")), &why);
  ASSERT_TRUE(s) << why;
  std::vector<std::unique_ptr<battle_sim>> battles;
  for (const int threads : {1, 2, 7}) {
    battles.push_back(battle_sim::create(testing_support::packaged_maps(), s->armies, s->format, s->map, s->seconds,
                                         s->teams, nullptr, threads));
    ASSERT_TRUE(battles.back());
    EXPECT_EQ(battles.back()->threads(), threads);
  }
  while (!battles[0]->finished()) {
    for (auto& battle : battles) battle->step();
    for (std::size_t b = 1; b < battles.size(); ++b) {
      ASSERT_EQ(battles[b]->state_hash(), battles[0]->state_hash())
          << battles[b]->threads() << " threads, tick " << battles[0]->tick();
      ASSERT_EQ(battles[b]->events(), battles[0]->events()) << battles[0]->tick();
    }
  }
  EXPECT_TRUE(battles[1]->finished() && battles[2]->finished());
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenBattle, ::testing::ValuesIn(_golden_names()), _param_name);

class GoldenMatch : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenMatch, PlaysAsRecorded) {
  ASSERT_EQ(_package_faults(), "") << "build the package first (target package_assets)";
  const fs::path setup_path = _match_dir() / (GetParam() + ".json");
  const std::optional<MatchSetup> setup = _read_match(setup_path);
  ASSERT_TRUE(setup) << setup_path << ": needs exactly seed, format, map, rules, cash, seconds, rewards, walls";
  const json actual = _play(*setup);
  ASSERT_FALSE(actual.contains("refused")) << setup_path << ": refused at " << actual.dump();
  for (const json& round : actual.at("rounds")) {
    EXPECT_TRUE(round.at("money_conserved").get<bool>()) << "round " << round.at("round");
  }
  _check(_match_dir() / (GetParam() + ".expected.json"), actual, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenMatch, ::testing::ValuesIn(_match_names()), _param_name);

// Every expected file belongs to a set-up, so a removed golden leaves nothing stale.
TEST(GoldenSet, EveryExpectedFileHasItsSetUp) {
  for (const fs::path& dir : {_golden_dir(), _match_dir()}) {
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (!name.ends_with(".expected.json")) continue;
      const std::string stem = name.substr(0, name.size() - std::string(".expected.json").size());
      EXPECT_TRUE(fs::exists(dir / (stem + ".json"))) << name << " has no set-up";
    }
  }
}

// The set covers every format, every kind of map and every kind of unit
// behaviour the battle has, so none of them can change unnoticed.
TEST(GoldenSet, CoversEveryFormatMapKindAndUnitBehaviour) {
  ASSERT_EQ(_package_faults(), "") << "build the package first (target package_assets)";
  std::set<std::string> seen;
  for (const std::string& name : _golden_names()) {
    const auto setup = battle_setup::parse(*testing_support::packaged_maps(), _read(_golden_dir() / (name + ".json")));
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
        for (const auto& [module, round] : g.modules.entries()) {
          seen.insert("module " + std::string(module_key(module)));
        }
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
