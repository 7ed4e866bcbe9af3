// A referee plays every seat of a room through act_as, and a client installs
// its own seat's view of the match through restore_view: the view hides the
// other seats' cash and armies, so only the viewer's money must balance.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rules/session/match_session.h"
#include "support_match.h"

namespace brevanox {
namespace {

using testing_support::bought;
using testing_support::drafting;
using testing_support::give;

TEST(MatchSessionActAs, SetsOnlyTheActingSeatAndAKnownPhase) {
  const struct {
    int seat;
    const char* phase;
    bool taken;
  } cases[] = {
      {1, "formation", true}, {0, "waiting", true}, {1, "complete", true},
      {2, "draft", false},    {-1, "draft", false}, {0, "battle", false}, {0, "", false},
  };
  for (const auto& c : cases) {
    match_session session = drafting("open", "duel");
    give(session, 0, {bought("aegis_rifle", 0, 3, 1, 3)});
    const match_session before = session;
    EXPECT_EQ(session.act_as(c.seat, c.phase), c.taken) << c.seat << " " << c.phase;
    MatchState expected = before.state();
    if (c.taken) {
      expected.seat = c.seat;
      expected.phase = c.phase;
    }
    EXPECT_EQ(session.state(), expected) << c.seat << " " << c.phase;
  }
}

// Round 2 of a duel, both seats armed, seat 1 with an income building that
// has earned; the view of seat 0 hides seat 1's cash and army.
MatchState round_two() {
  match_session session = drafting("open", "duel");
  give(session, 0, {bought("aegis_rifle", 0, 3, 1, 3)});
  give(session, 1, {bought("aegis_rifle", 4, 2, 1, 2), bought("aegis_income", 3, 1, 1, 1)});
  MatchState state = session.state();
  state.round_number = 2;
  for (std::size_t s = 0; s < 2; ++s) {
    state.cash[s] += session.round_income();
    for (ArmyGroup& group : state.armies[s]) group.purchased = 0;
  }
  state.cash[1] += 400;
  state.income_total[1] = 400;
  state.last_income[1] = 400;
  std::string why;
  EXPECT_TRUE(session.restore(state, &why)) << why;
  return state;
}

TEST(MatchSessionRestoreView, OnlyTheViewersMoneyMustBalance) {
  const struct {
    const char* name;
    int viewer;
    std::function<void(MatchState&)> edit;
    const char* fault;
  } cases[] = {
      {"the whole state", 0, [](MatchState&) {}, ""},
      {"another seat hidden", 0, [](MatchState& m) { m.cash[1] = 0; m.armies[1].clear(); }, ""},
      {"the viewer one short", 0, [](MatchState& m) { m.cash[0] -= 1; }, "money not conserved"},
      {"the viewer one over", 0, [](MatchState& m) { m.cash[0] += 1; }, "money not conserved"},
      {"another seat over its budget", 0, [](MatchState& m) { m.cash[1] += 100000; },
       "seat 1: more money than the match can give"},
      {"income without a building in the viewer's army", 1,
       [](MatchState& m) { m.cash[1] += 250; m.armies[1].pop_back(); }, "seat 1: impossible building income"},
      {"no viewer", 2, [](MatchState&) {}, "viewer out of range"},
  };
  for (const auto& c : cases) {
    MatchState state = round_two();
    c.edit(state);
    match_session target;
    const match_session before = target;
    std::string why;
    EXPECT_EQ(target.restore_view(state, c.viewer, &why), std::string(c.fault).empty()) << c.name;
    EXPECT_EQ(why, c.fault) << c.name;
    if (!why.empty()) {
      EXPECT_EQ(target, before) << c.name;
    }
  }
  // The full restore keeps every seat to the rules.
  MatchState hidden = round_two();
  hidden.cash[1] = 0;
  hidden.armies[1].clear();
  EXPECT_NE(match_session().state_fault(hidden), "");
}

}  // namespace
}  // namespace brevanox
