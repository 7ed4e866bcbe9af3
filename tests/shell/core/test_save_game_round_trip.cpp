// Every state a training or local match can reach through the session's own
// operations saves and reads back as the same session: seeded random matches
// of every format and both rules, with walls, modules, merges, reinforcements,
// revisions and real battles between the rounds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/seeded_random.h"
#include "platform/core/text_hash.h"
#include "rules/battle/battle_sim.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/triangular_maps42.h"
#include "rules/session/match_autoplay.h"
#include "rules/session/match_session.h"
#include "shell/core/save_game.h"
#include "support_save_game.h"

namespace brevanox {
namespace {

int pick(seeded_random& rng, int lo, int hi) { return static_cast<int>(rng.range(lo, hi)); }

template <class List>
auto one_of(seeded_random& rng, const List& list) {
  return list[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(std::size(list)) - 1))];
}

struct Tally {
  int saves = 0;
  int rounds = 0;
  int merges = 0;
  int veterans = 0;
};

// The cell of another placed group of the same unit, for a merge; -1 for none.
int partner_cell(const match_session& s, int group) {
  const auto& army = s.state().armies[static_cast<std::size_t>(s.state().seat)];
  for (std::size_t i = 0; i < army.size(); ++i) {
    const auto& moved = army[static_cast<std::size_t>(group)];
    if (static_cast<int>(i) != group && army[i].id == moved.id && army[i].cell >= 0) return army[i].cell;
  }
  return -1;
}

// One operation a player could choose now, with arguments drawn from what
// the session offers; returns whether the session accepted it.
bool play_one(match_session& s, seeded_random& rng, Tally& tally) {
  const int groups = s.state().seat < s.state().player_count ? static_cast<int>(s.state().armies[static_cast<std::size_t>(s.state().seat)].size()) : 0;
  const int group = groups > 0 ? pick(rng, 0, groups - 1) : 0;
  const int cell = pick(rng, 0, std::max(s.placement_count() - 1, 0));
  if (s.state().phase == "faction") {
    if (s.state().format == "ffa4" && pick(rng, 0, 2) == 0) return s.set_team(pick(rng, 0, 3), pick(rng, 0, 3));
    return s.select_faction(one_of(rng, roster::FACTIONS));
  }
  if (s.state().phase == "draft") {
    switch (pick(rng, 0, 9)) {
      case 0: return s.skip();
      case 1: return s.finish_buying();
      case 2: return pick(rng, 0, 2) == 0 && s.revise_purchases();
      case 3: {
        const match_session before = s;
        s.auto_buy();
        return !(s == before);
      }
      default: {
        const auto offers = s.offers();
        if (offers.empty()) return false;
        const std::string id = one_of(rng, offers);
        const int most = s.max_affordable(id);
        return most > 0 && s.choose(id, pick(rng, 1, std::min(most, 12)));
      }
    }
  }
  if (s.state().phase == "formation") {
    static constexpr std::array<std::string_view, 5> KEYS = {"armor", "training", "sentry", "drone", "missiles"};
    switch (pick(rng, 0, 13)) {
      case 0:
      case 1: return s.place_unit(group, cell);
      case 2: {
        const int partner = groups > 0 ? partner_cell(s, group) : -1;
        if (partner < 0 || !s.place_unit(group, partner)) return false;
        tally.merges += static_cast<int>(s.state().armies[static_cast<std::size_t>(s.state().seat)].size()) < groups ? 1 : 0;
        return true;
      }
      case 3: {
        const int most = s.max_reinforcement(group);
        return most > 0 && s.reinforce(group, pick(rng, 1, most));
      }
      case 4:
      case 5: return s.upgrade(group, one_of(rng, KEYS));
      case 6: return s.cancel_upgrade(group, one_of(rng, KEYS));
      case 7: return s.build_wall(cell);
      case 8: return s.cancel_wall(cell);
      case 9: return pick(rng, 0, 3) == 0 && s.revise_purchases();
      case 10: {
        const match_session before = s;
        s.auto_deploy();
        return !(s == before);
      }
      default: return s.confirm_formation();
    }
  }
  if (s.state().phase == "handoff") {
    if (pick(rng, 0, 5) == 0) return s.revise_purchases();
    s.begin_second_draft();
    return true;
  }
  if (s.state().phase == "ready") {
    auto battle = match_autoplay::make_battle(s);
    return battle && match_autoplay::finish_round(s, *battle);
  }
  return false;
}

void check_round_trip(const match_session& live, const std::string& mode, Tally& tally) {
  const auto bytes = save_game::encode(live, mode);
  if (!match_format::valid_teams(live.state().format, live.state().teams, true)) {
    ASSERT_FALSE(bytes) << "teams without opponents are not saved";
    return;
  }
  ASSERT_TRUE(bytes);
  const auto saved = save_game::decode(*bytes, testing_support::packaged_maps());
  ASSERT_TRUE(saved) << "a reachable state must read back:\n" << *bytes;
  ASSERT_EQ(saved->mode, mode);
  ASSERT_EQ(saved->session, live) << *bytes;
  ASSERT_EQ(save_game::encode(saved->session, mode), bytes);
  ++tally.saves;
}

class SaveGameRoundTrip : public ::testing::TestWithParam<std::string_view> {
 protected:
  static void SetUpTestSuite() { testing_support::use_source_package(); }
};

TEST_P(SaveGameRoundTrip, EveryReachableStateReadsBackEqual) {
  const std::string_view format = GetParam();
  constexpr std::array<std::string_view, 3> MAPS = {"", "supplied32_desert_arena", "supplied32_swamp_huts"};
  constexpr std::array<int, 3> CASH = {1000, 5000, 12500};
  Tally tally;
  testing_support::save_folder folder;
  const auto target = folder / "match-multiplayer-progress.json";
  for (const char* rules : {"ranked", "open"}) {
    for (std::int64_t seed = 1; seed <= 2; ++seed) {
      seeded_random rng(seed * 7727 + text_hash32(format) + (rules[0] == 'o' ? 1 : 0));
      const std::string map = triangular_maps42::resolve(one_of(rng, MAPS), format);
      const std::string mode = pick(rng, 0, 1) == 0 ? "training" : "local";
      match_session live(testing_support::packaged_maps(), rng.range(0, match_session::MAX_SEED), rules, format, pick(rng, 0, 1) == 0,
                         pick(rng, 0, 3) != 0, one_of(rng, CASH), map, one_of(rng, round_duration::PRESETS));
      std::string phase = live.state().phase;
      for (int step = 0; step < 1500 && live.state().phase != "complete"; ++step) {
        const int round = live.state().round_number;
        if (!play_one(live, rng, tally)) continue;
        check_round_trip(live, mode, tally);
        if (::testing::Test::HasFatalFailure()) {
          FAIL() << format << " " << rules << " seed " << seed << " step " << step << " phase " << live.state().phase;
        }
        tally.rounds += live.state().round_number - round;
        if (live.state().phase != phase && (live.state().phase == "ready" || live.state().phase == "complete") &&
            save_game::write(live, mode, target)) {
          // The same through the file before every battle and at the end.
          const auto saved = save_game::read(target, testing_support::packaged_maps());
          ASSERT_TRUE(saved);
          ASSERT_EQ(saved->session, live);
        }
        phase = live.state().phase;
        for (const auto& army : live.state().armies) {
          for (const ArmyGroup& g : army) {
            tally.veterans += g.has_veterancy() ? 1 : 0;
          }
        }
      }
    }
  }
  // The matches reach rounds, veterancy and groups mixed from two rounds.
  EXPECT_GT(tally.saves, 300);
  EXPECT_GE(tally.rounds, 6);
  EXPECT_GT(tally.veterans, 0);
  EXPECT_GT(tally.merges, 0);
  RecordProperty("saves", tally.saves);
  RecordProperty("rounds", tally.rounds);
  RecordProperty("merges", tally.merges);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, SaveGameRoundTrip, ::testing::ValuesIn(match_format::IDS),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
}  // namespace brevanox
