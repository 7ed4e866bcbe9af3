// A whole state goes in only through restore(), which runs the one record
// check of the rules: a state the rules could not have made is refused whole,
// with its reason, and the session stays as it was.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "rules/session/match_session.h"
#include "support_match.h"

namespace brevanox {
namespace {

using testing_support::bought;
using testing_support::drafting;
using testing_support::give;

match_session armed() {
  match_session session = drafting("open", "duel");
  give(session, 0, {bought("aegis_rifle", 0, 3, 1, 3)});
  give(session, 1, {bought("aegis_at", 4, 2, 1, 2)});
  return session;
}

TEST(MatchSessionRestore, TakesAWholeStateTheRulesCouldHaveMade) {
  const match_session source = armed();
  match_session target;
  std::string why = "stale";
  ASSERT_TRUE(target.restore(source.state(), &why)) << why;
  EXPECT_EQ(why, "");
  EXPECT_EQ(target, source);
  EXPECT_EQ(target.state_hash(), source.state_hash());
}

TEST(MatchSessionRestore, RefusesWhatTheRulesCouldNotHaveMadeWithTheReason) {
  const struct {
    const char* reason;
    std::function<void(MatchState&)> edit;
  } cases[] = {
      // Fewer cash entries than armies: next_round would index past the end.
      {"a per-seat list does not hold one entry per seat", [](MatchState& m) { m.cash.pop_back(); }},
      {"a per-seat list does not hold one entry per seat", [](MatchState& m) { m.wins.push_back(0); }},
      {"seed out of range", [](MatchState& m) { m.match_seed = std::numeric_limits<std::int64_t>::max(); }},
      {"seed out of range", [](MatchState& m) { m.match_seed = -1; }},
      {"acting seat out of range", [](MatchState& m) { m.seat = 2; }},
      {"unknown phase", [](MatchState& m) { m.phase = "battle"; }},
      {"unknown format", [](MatchState& m) { m.format = "chess"; }},
      {"seats do not fit the format", [](MatchState& m) { m.player_count = 3; }},
      {"unknown rules", [](MatchState& m) { m.rules = "casual"; }},
      {"unknown battlefield", [](MatchState& m) { m.battlefield = "moon"; }},
      {"round out of range", [](MatchState& m) { m.round_number = 8; }},
      {"round length is no preset", [](MatchState& m) { m.round_seconds = 50; }},
      {"opening cash out of range", [](MatchState& m) { m.starting_cash = 5250; }},
      {"teams refused by the format", [](MatchState& m) { m.teams = {0, 0}; }},
      {"seat 0: two groups on cell 0: at most one group per cell",
       [](MatchState& m) { m.armies[0].push_back(bought("aegis_rifle", 0, 73, 1, 73)); }},
      {"seat 0: a group is refused", [](MatchState& m) { m.armies[0][0].count = 74; }},
      {"seat 1: a group stands outside the seat's cells", [](MatchState& m) { m.armies[1][0].cell = 25; }},
      {"seat 1: a unit outside the faction", [](MatchState& m) { m.armies[1][0].id = "forge_line"; }},
      {"seat 0: negative cash", [](MatchState& m) { m.cash[0] = -1; }},
      {"seat 0: rewards out of range", [](MatchState& m) { m.last_rewards[0] = 100; }},
      {"seat 0: more money than the match can give", [](MatchState& m) { m.cash[0] += 25; }},
      {"money not conserved", [](MatchState& m) { m.cash[0] -= 25; }},
  };
  const match_session source = armed();
  for (const auto& c : cases) {
    MatchState state = source.state();
    c.edit(state);
    EXPECT_EQ(source.state_fault(state), c.reason);
    match_session target = source;
    std::string why;
    EXPECT_FALSE(target.restore(state, &why)) << c.reason;
    EXPECT_EQ(why, c.reason);
    EXPECT_EQ(target, source) << c.reason;
  }
}

}  // namespace
}  // namespace brevanox
