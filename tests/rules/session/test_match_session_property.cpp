// Seeded random sequences of operations, valid and invalid, on sessions of
// every format: after every step the money is conserved, the session passes
// the checks of stored and received matches, and a refused operation left it
// exactly as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/seeded_random.h"
#include "platform/core/text_hash.h"
#include "rules/format/match_format.h"
#include "rules/session/match_session.h"
#include "rules/catalogue/roster.h"
#include "rules/maps/triangular_maps42.h"
#include "rules/catalogue/unit_progression.h"
#include "support_match.h"
#include "support_maps.h"

namespace brevanox {
namespace {

using nlohmann::json;

enum class Outcome { applied, refused, no_result };

Outcome of(bool ok) { return ok ? Outcome::applied : Outcome::refused; }

int pick(seeded_random& rng, int lo, int hi) { return static_cast<int>(rng.range(lo, hi)); }

// A count, index or cell: usually a whole number near the useful range,
// sometimes the same value held as a float.
json outside(seeded_random& rng, int value) {
  return pick(rng, 0, 5) == 0 ? json(static_cast<double>(value)) : json(value);
}

// Plausible battle results, sometimes spoiled in one place.
bool round_results(match_session& session, seeded_random& rng) {
  const int seats = session.state().player_count;
  int winner = pick(rng, 0, 3) == 0 ? -1 : session.state().teams[static_cast<std::size_t>(pick(rng, 0, seats - 1))];
  json rewards = json::array();
  json income = json::array();
  json experience = json::array();
  for (int s = 0; s < seats; ++s) {
    rewards.push_back(pick(rng, 0, 1000));
    income.push_back(session.income_buildings(s) == 1 ? 200 * pick(rng, 0, 15) : 0);
    json groups = json::array();
    for (const ArmyGroup& group : session.state().armies[static_cast<std::size_t>(s)]) {
      const bool veteran = unit_progression::eligible(group.id, upgrade_module::armor);
      json xp = json::array();
      for (int m = 0; m < group.count; ++m) {
        const int grown = veteran ? group.member_xp(m) + pick(rng, 0, 900) : 0;
        xp.push_back(std::min(grown, unit_progression::MAX_XP));
      }
      groups.push_back({{"id", group.id}, {"xp", std::move(xp)}});
    }
    experience.push_back(std::move(groups));
  }
  const int spoil = pick(rng, 0, 9);
  switch (spoil) {
    case 0: rewards[0] = 100.0; break;
    case 1: income.push_back(0); break;
    case 2: winner = 7; break;
    case 3: rewards[0] = -5; break;
    case 4: income[0] = 100; break;
    default: break;
  }
  const bool valid = spoil > 4 && session.state().phase == "ready";
  const bool applied = pick(rng, 0, 1) == 0 ? session.next_round(json(winner), rewards, experience, income)
                                             : session.next_round(json(winner), rewards, json::array(), json::array());
  EXPECT_TRUE(applied || !valid) << "plausible results were refused";
  return applied;
}

Outcome random_operation(match_session& session, seeded_random& rng) {
  const int army_size = session.state().seat < session.state().player_count
                            ? static_cast<int>(session.state().armies[static_cast<std::size_t>(session.state().seat)].size())
                            : 0;
  const int cells = std::max(session.placement_count(), 1);
  const auto index = [&] { return pick(rng, -1, army_size); };
  const auto cell = [&] { return pick(rng, -1, cells); };
  switch (pick(rng, 0, 24)) {
    case 0: return of(session.set_team(outside(rng, pick(rng, -1, 4)), outside(rng, pick(rng, -1, 4))));
    case 1: {
      static constexpr std::array<std::string_view, 5> NAMES = {"Aegis", "Forge", "Dune", "Shared", ""};
      return of(session.select_faction(NAMES[static_cast<std::size_t>(pick(rng, 0, 4))]));
    }
    case 2:
    case 3: {
      const auto offered = session.offers();
      const std::string id = !offered.empty() && pick(rng, 0, 3) > 0
                                 ? offered[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(offered.size()) - 1))]
                                 : std::string(roster::IDS[static_cast<std::size_t>(pick(rng, 0, 45))]);
      const int most = session.max_affordable(id);
      return of(session.choose(id, outside(rng, pick(rng, 0, most + 1))));
    }
    case 4: return of(session.skip());
    case 5: return of(session.finish_buying());
    case 6: return pick(rng, 0, 3) == 0 ? of(session.revise_purchases()) : Outcome::no_result;
    case 7:
      session.auto_buy();
      return Outcome::no_result;
    case 8: return of(session.build_wall(outside(rng, cell())));
    case 9: return of(session.cancel_wall(outside(rng, cell())));
    case 10:
    case 11: return of(session.place_unit(outside(rng, index()), outside(rng, cell())));
    case 12: {
      const int i = index();
      return of(session.reinforce(outside(rng, i), outside(rng, pick(rng, 0, session.max_reinforcement(i) + 1))));
    }
    case 13:
    case 14: {
      static constexpr std::array<std::string_view, 6> KEYS = {"armor", "training", "sentry", "drone", "missiles",
                                                               "shield"};
      const auto key = KEYS[static_cast<std::size_t>(pick(rng, 0, 5))];
      return pick(rng, 0, 1) == 0 ? of(session.upgrade(outside(rng, index()), key))
                                  : of(session.cancel_upgrade(outside(rng, index()), key));
    }
    case 15:
      session.auto_deploy();
      return Outcome::no_result;
    case 16:
    case 17: return of(session.confirm_formation());
    case 18:
      session.begin_second_draft();
      return Outcome::no_result;
    case 19:
    case 20:
    case 21: return of(round_results(session, rng));
    default:
      // A computer seat's whole turn, so that the sequences get through rounds.
      session.auto_buy();
      session.auto_deploy();
      session.confirm_formation();
      return Outcome::no_result;
  }
}

class MatchSessionProperty : public ::testing::TestWithParam<std::string_view> {};

TEST_P(MatchSessionProperty, EveryStepConservesMoneyAndRefusalsChangeNothing) {
  const std::string_view format = GetParam();
  int refused = 0;
  int applied = 0;
  std::int64_t rounds = 0;
  {
    for (const char* rules : {"ranked", "open"}) {
      for (const char* map : {"", "desert_arena", "supplied32_military_base"}) {
        for (std::int64_t seed = 1; seed <= 2; ++seed) {
          match_session session(testing_support::packaged_maps(), seed * 7919, rules, format, seed != 2, seed != 1, 5000,
                                triangular_maps42::resolve(map, format));
          seeded_random rng(seed * 1000003 + text_hash32(format));
          for (int step = 0; step < 600 && session.state().phase != "complete"; ++step) {
            const match_session before = session;
            const Outcome outcome = random_operation(session, rng);
            if (outcome == Outcome::refused) {
              ++refused;
              ASSERT_EQ(session.state_hash(), before.state_hash()) << format << " " << rules << " step " << step;
              ASSERT_EQ(session, before);
            } else if (outcome == Outcome::applied) {
              ++applied;
            }
            ASSERT_TRUE(session.money_conserved()) << format << " " << rules << " " << map << " step " << step;
            ASSERT_EQ(session.state_fault(session.state()), "") << format << " " << rules << " " << map << " step " << step;
          }
          rounds += session.paid_rounds();
        }
      }
    }
  }
  // The sequences reach every part of the match, not only its refusals.
  EXPECT_GT(applied, 100);
  EXPECT_GT(refused, 1000);
  EXPECT_GE(rounds, 4);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, MatchSessionProperty, ::testing::ValuesIn(match_format::IDS),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
}  // namespace brevanox
